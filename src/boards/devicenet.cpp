// DeviceNet records pass without any byte exchange: fields move unchanged
// between the board's data and the caller's record, at fixed offsets that
// differ between the two sides for some records.
#include "src/boards/devicenet.h"

#include "src/boards/front.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/session.h"

namespace boards {
namespace {

using K = FieldKind;

constexpr uint16_t kDnmRefusal = 1;
constexpr int16_t kKindBus = 1;
constexpr int16_t kKindNode = 2;
constexpr int16_t kNodeCount = 64;

// Kind 1 at the same offsets on both sides.
constexpr FieldMap kDnmBusParam[] = {{0, 0, 8, K::Raw}, {8, 8, 2, K::Raw}, {10, 10, 14, K::Raw}};
// Kinds 2 and -2.
constexpr FieldMap kDnmNodeParam[] = {{0, 0, 4, K::Raw},   {16, 16, 2, K::Raw}, {18, 18, 2, K::Raw},
                                      {24, 24, 2, K::Raw}, {26, 26, 4, K::Raw}, {32, 32, 2, K::Raw},
                                      {34, 34, 4, K::Raw}};
// Write data: the prefix, then kind 1's fields moved up (other kinds send the
// record's first 40 bytes).
constexpr FieldMap kDnmWritePrefix[] = {{0, 0, 16, K::Raw}};
constexpr FieldMap kDnmWriteBus[] = {{0, 16, 8, K::Raw}, {8, 24, 2, K::Raw}, {10, 26, 6, K::Raw}};
constexpr FieldMap kDnmWriteNode[] = {{0, 16, 40, K::Raw}};
constexpr uint16_t kDnmWriteBusLength = 32;
constexpr uint16_t kDnmWriteNodeLength = 56;

constexpr FieldMap kDnmNodeTable[] = {{0, 0, 64, K::Raw}};
constexpr FieldMap kDnmNodeInfo[] = {{0, 0, 12, K::Raw}};
constexpr FieldMap kDnmFirmInfo[] = {{0, 0, 16, K::Raw}};
constexpr FieldMap kDnmErrorRecord[] = {{0, 0, 32, K::Raw}};

// The slave's parameters, at the same offsets in the answer and the record;
// a write sends them 16 bytes up, behind the prefix.
constexpr FieldMap kDnsParam[] = {{0, 0, 6, K::Raw},   {8, 8, 2, K::Raw},   {10, 10, 4, K::Raw},
                                  {16, 16, 2, K::Raw}, {18, 18, 4, K::Raw}, {24, 24, 2, K::Raw},
                                  {26, 26, 4, K::Raw}};
constexpr FieldMap kDnsWritePrefix[] = {{0, 0, 9, K::Raw}};
constexpr int32_t kDnsWriteRecord = 16;
constexpr uint16_t kDnsWriteLength = 48;

// The slave information: the board's byte +52 comes first, then its bytes
// +48 to +51.
constexpr FieldMap kDnsInfo[] = {{0, 0, 6, K::Raw},    {6, 6, 2, K::Raw},   {8, 8, 4, K::Raw},
                                 {12, 12, 36, K::Text}, {48, 52, 1, K::Raw}, {49, 48, 4, K::Raw}};

}  // namespace

bool check_dnm_kind_node(int16_t kind, int16_t node) {
    if (kind == kKindBus) return true;
    if (kind == kKindNode || kind == -kKindNode) return node >= 0 && node < kNodeCount;
    return false;
}

int16_t read_dnm_param(LibHandle* h, int16_t kind, int16_t node, DnmParamRecord* param) {
    frame::reset_call_context(h);
    if (!check_dnm_kind_node(kind, node)) return refuse(h, kDnmRefusal);
    const uint32_t args[] = {board_arg(kind), board_arg(node)};
    if (kind == kKindBus) return read_board_record(h, kDnmReadParam, args, kDnmBusParam, record_side(param));
    return read_board_record(h, kDnmReadParam, args, kDnmNodeParam, record_side(param));
}

int16_t write_dnm_param(LibHandle* h, int16_t kind, int16_t node, const DnmParamPrefix* prefix,
                        const DnmParamRecord* param) {
    frame::reset_call_context(h);
    if (!check_dnm_kind_node(kind, node)) return refuse(h, kDnmRefusal);
    BoardCall call(h, kDnmWriteParam);
    call.request.arg1 = board_arg(kind);
    call.request.arg2 = board_arg(node);
    pack_fields(kDnmWritePrefix, call.request_data(), record_source(prefix));
    if (kind == kKindBus) {
        pack_fields(kDnmWriteBus, call.request_data(), record_source(param));
        call.request.data_len = kDnmWriteBusLength;
    } else {
        pack_fields(kDnmWriteNode, call.request_data(), record_source(param));
        call.request.data_len = kDnmWriteNodeLength;
    }
    return call.run(h);
}

int16_t read_dnm_node_table(LibHandle* h, DnmNodeTable* table) {
    frame::reset_call_context(h);
    return read_board_record(h, kDnmReadNodeTable, {}, kDnmNodeTable, record_side(table));
}

int16_t read_dnm_node_info(LibHandle* h, int16_t node, DnmNodeInfo* info) {
    frame::reset_call_context(h);
    if (!check_dnm_kind_node(-kKindNode, node)) return refuse(h, kDnmRefusal);
    const uint32_t args[] = {board_arg(node)};
    return read_board_record(h, kDnmReadNodeInfo, args, kDnmNodeInfo, record_side(info));
}

int16_t read_dnm_firm_info(LibHandle* h, DnmFirmInfo* info) {
    frame::reset_call_context(h);
    return read_board_record(h, kDnmReadFirmInfo, {}, kDnmFirmInfo, record_side(info));
}

int16_t read_dnm_error_record(LibHandle* h, DnmErrorRecord* record) {
    frame::reset_call_context(h);
    return read_board_record(h, kDnmReadErrorRecord, {}, kDnmErrorRecord, record_side(record));
}

int16_t clear_dnm_error_record(LibHandle* h) {
    frame::reset_call_context(h);
    return send_board_function(h, kDnmClearErrorRecord);
}

int16_t read_dns_param(LibHandle* h, DnsParamRecord* param) {
    frame::reset_call_context(h);
    return read_board_record(h, kDnsReadParam, {}, kDnsParam, record_side(param));
}

int16_t write_dns_param(LibHandle* h, const DnsParamPrefix* prefix, const DnsParamRecord* param) {
    frame::reset_call_context(h);
    BoardCall call(h, kDnsWriteParam);
    pack_fields(kDnsWritePrefix, call.request_data(), record_source(prefix));
    pack_fields(kDnsParam, call.request_data(kDnsWriteRecord), record_source(param));
    call.request.data_len = kDnsWriteLength;
    return call.run(h);
}

int16_t read_dns_info(LibHandle* h, DnsInfoRecord* info) {
    frame::reset_call_context(h);
    return read_board_record(h, kDnsReadInfo, {}, kDnsInfo, record_side(info));
}

int16_t restart_dns(LibHandle* h) {
    frame::reset_call_context(h);
    return send_board_function(h, kDnsRestart);
}

}  // namespace boards

extern "C" {

NCL_API int16_t dnm_rdparam(uint16_t handle, int16_t kind, int16_t node, DnmParamRecord* param) {
    return boards::board_call(handle, NCL_GUARD(dnm_rdparam), boards::read_dnm_param, kind, node, param);
}

NCL_API int16_t dnm_wrparam(uint16_t handle, int16_t kind, int16_t node, const DnmParamPrefix* prefix,
                            const DnmParamRecord* param) {
    return boards::board_call(handle, NCL_GUARD(dnm_wrparam), boards::write_dnm_param, kind, node, prefix, param);
}

NCL_API int16_t dnm_rdnodetable(uint16_t handle, DnmNodeTable* table) {
    return boards::board_call(handle, NCL_GUARD(dnm_rdnodetable), boards::read_dnm_node_table, table);
}

NCL_API int16_t dnm_rdnodeinfo(uint16_t handle, int16_t node, DnmNodeInfo* info) {
    return boards::board_call(handle, NCL_GUARD(dnm_rdnodeinfo), boards::read_dnm_node_info, node, info);
}

NCL_API int16_t dnm_rdfirminfo(uint16_t handle, DnmFirmInfo* info) {
    return boards::board_call(handle, NCL_GUARD(dnm_rdfirminfo), boards::read_dnm_firm_info, info);
}

NCL_API int16_t dnm_rderrorrecord(uint16_t handle, DnmErrorRecord* record) {
    return boards::board_call(handle, NCL_GUARD(dnm_rderrorrecord), boards::read_dnm_error_record, record);
}

NCL_API int16_t dnm_clrerrorrecord(uint16_t handle) {
    return boards::board_call(handle, NCL_GUARD(dnm_clrerrorrecord), boards::clear_dnm_error_record);
}

NCL_API int16_t dns_rdparam(uint16_t handle, DnsParamRecord* param) {
    return boards::board_call(handle, NCL_GUARD(dns_rdparam), boards::read_dns_param, param);
}

NCL_API int16_t dns_wrparam(uint16_t handle, const DnsParamPrefix* prefix, const DnsParamRecord* param) {
    return boards::board_call(handle, NCL_GUARD(dns_wrparam), boards::write_dns_param, prefix, param);
}

NCL_API int16_t dns_rdinfo(uint16_t handle, DnsInfoRecord* info) {
    return boards::board_call(handle, NCL_GUARD(dns_rdinfo), boards::read_dns_info, info);
}

NCL_API int16_t dns_restart(uint16_t handle) {
    return boards::board_call(handle, NCL_GUARD(dns_restart), boards::restart_dns);
}

}  // extern "C"
