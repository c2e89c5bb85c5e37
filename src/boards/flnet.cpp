// FL-net records are big-endian on the board's side: 16- and 32-bit fields
// are byte-exchanged on their way, bytes pass unchanged, texts are copied
// zero-terminated within their room.
#include "src/boards/flnet.h"

#include "src/boards/front.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace boards {
namespace {

using K = FieldKind;

// The parameters at the same offsets in the answer and the record. A write
// sends every field but the first text, from the write record (the record
// without that text) to the record's offset + 32 in the data.
constexpr FieldMap kFlntParam[] = {
    {0, 0, 16, K::Text},    {16, 16, 40, K::Text},  {56, 56, 12, K::Text},  {68, 68, 8, K::Word},
    {76, 76, 2, K::Raw},    {80, 80, 2, K::Raw},    {82, 82, 2, K::Word},   {84, 84, 2, K::Raw},
    {86, 86, 2, K::Word},   {88, 88, 2, K::Raw},    {90, 90, 6, K::Word},   {96, 96, 2, K::Raw},
    {98, 98, 6, K::Word},   {104, 104, 2, K::Raw},  {106, 106, 4, K::Word}, {112, 112, 2, K::Raw},
    {114, 114, 2, K::Word}, {116, 116, 2, K::Raw},  {118, 118, 2, K::Word}, {120, 120, 2, K::Raw},
    {122, 122, 6, K::Word}, {128, 128, 2, K::Raw},  {130, 130, 4, K::Word}, {136, 136, 2, K::Raw},
    {138, 138, 4, K::Word}, {144, 144, 4, K::Word},
};
constexpr size_t kFlntParamWriteFields = 1;  // the write starts at the second field
constexpr int32_t kFlntWriteHostBase = -16;
constexpr int32_t kFlntWriteDataBase = 32;
constexpr FieldMap kFlntWritePrefix[] = {{0, 0, 29, K::Raw}};
constexpr uint16_t kFlntWriteLength = 180;

constexpr FieldMap kFlntEntry[] = {{0, 0, 1, K::Raw}, {4, 4, 32, K::Long}};
constexpr FieldMap kFlntNode[] = {
    {0, 0, 12, K::Text}, {12, 12, 12, K::Text}, {24, 24, 12, K::Text}, {36, 36, 12, K::Word}, {48, 48, 4, K::Raw}};
constexpr FieldMap kFlntNetwork[] = {{0, 0, 2, K::Raw}, {2, 2, 8, K::Word}};
constexpr FieldMap kFlntLog[] = {{0, 0, 68, K::Long}};
constexpr FieldMap kFlntMessageHead[] = {{0, 0, 2, K::Word}};
constexpr FieldMap kFlntMessageEntry[] = {{0, 0, 2, K::Word}, {2, 2, 6, K::Raw}, {8, 8, 32, K::Text}};
constexpr int32_t kFlntMessageEntries = 15;
constexpr int32_t kFlntMessageFirst = 16;
constexpr int32_t kFlntMessageStride = 40;

constexpr uint16_t kFlntNodeRefusal = 201;
constexpr uint16_t kFlntNodeFirst = 1;
constexpr uint16_t kFlntNodeLast = 254;

struct MessageCheck {
    int16_t low, high;
    uint16_t refusal;
};
constexpr MessageCheck kFlntMessageChecks[3] = {{0, 1, 301}, {0, 249, 302}, {1, 15, 303}};

}  // namespace

int16_t read_flnt_param(LibHandle* h, FlntParamRecord* param) {
    frame::reset_call_context(h);
    return read_board_record(h, kFlntReadParam, {}, kFlntParam, record_side(param));
}

int16_t write_flnt_param(LibHandle* h, const FlntParamPrefix* prefix, const FlntParamWriteRecord* param) {
    frame::reset_call_context(h);
    BoardCall call(h, kFlntWriteParam);
    pack_fields(kFlntWritePrefix, call.request_data(), record_source(prefix));
    pack_fields(std::span(kFlntParam).subspan(kFlntParamWriteFields), call.request_data(kFlntWriteDataBase),
                record_source(param, kFlntWriteHostBase));
    call.request.data_len = kFlntWriteLength;
    return call.run(h);
}

int16_t read_flnt_entry(LibHandle* h, FlntEntryRecord* entry) {
    frame::reset_call_context(h);
    return read_board_record(h, kFlntReadEntry, {}, kFlntEntry, record_side(entry));
}

int16_t read_flnt_node_info(LibHandle* h, uint16_t node, FlntNodeRecord* info) {
    frame::reset_call_context(h);
    if (node < kFlntNodeFirst || node > kFlntNodeLast) return refuse(h, kFlntNodeRefusal);
    BoardCall call(h, kFlntReadNodeInfo);
    call.request.data[0] = static_cast<uint8_t>(node);
    call.request.data_len = 1;
    const int16_t r = call.run(h);
    if (r == frame::kOk) unpack_fields(kFlntNode, record_side(info), call.answer_data());
    return r;
}

int16_t read_flnt_network(LibHandle* h, FlntNetworkRecord* network) {
    frame::reset_call_context(h);
    return read_board_record(h, kFlntReadNetwork, {}, kFlntNetwork, record_side(network));
}

int16_t send_flnt_function_306(LibHandle* h) {
    frame::reset_call_context(h);
    return send_board_function(h, kFlntFunction306);
}

int16_t read_flnt_log(LibHandle* h, FlntLogRecord* log) {
    frame::reset_call_context(h);
    return read_board_record(h, kFlntReadLog, {}, kFlntLog, record_side(log));
}

int16_t clear_flnt_log(LibHandle* h) {
    frame::reset_call_context(h);
    return send_board_function(h, kFlntClearLog);
}

int16_t read_flnt_message(LibHandle* h, int16_t first, int16_t second, int16_t third, FlntMessageRecord* message) {
    frame::reset_call_context(h);
    const int16_t values[3] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        const MessageCheck& c = kFlntMessageChecks[i];
        if (values[i] < c.low || values[i] > c.high) return refuse(h, c.refusal);
    }
    BoardCall call(h, kFlntReadMessage);
    for (int i = 0; i < 3; ++i) put_be16(call.request.data + 2 * i, static_cast<uint16_t>(values[i]));
    call.request.data_len = 6;
    const int16_t r = call.run(h);
    if (r != frame::kOk) return r;
    // All entries, whatever the answer holds: the answer image is zeroed
    // beyond what the board sent, and every entry lies within it.
    unpack_fields(kFlntMessageHead, record_side(message), call.answer_data());
    unpack_list(kFlntMessageEntry, record_side(message), call.answer_data(), kFlntMessageFirst, kFlntMessageStride,
                kFlntMessageEntries);
    return r;
}

int16_t clear_flnt_message(LibHandle* h) {
    frame::reset_call_context(h);
    return send_board_function(h, kFlntClearMessage);
}

}  // namespace boards

extern "C" {

NCL_API int16_t flnt_rdparam(uint16_t handle, FlntParamRecord* param) {
    return boards::board_call(handle, NCL_GUARD(flnt_rdparam), boards::read_flnt_param, param);
}

NCL_API int16_t flnt_wrparam(uint16_t handle, const FlntParamPrefix* prefix, const FlntParamWriteRecord* param) {
    return boards::board_call(handle, NCL_GUARD(flnt_wrparam), boards::write_flnt_param, prefix, param);
}

NCL_API int16_t flnt_rdentry(uint16_t handle, FlntEntryRecord* entry) {
    return boards::board_call(handle, NCL_GUARD(flnt_rdentry), boards::read_flnt_entry, entry);
}

NCL_API int16_t flnt_rdnodeinfo(uint16_t handle, uint16_t node, FlntNodeRecord* info) {
    return boards::board_call(handle, NCL_GUARD(flnt_rdnodeinfo), boards::read_flnt_node_info, node, info);
}

NCL_API int16_t flnt_rdnetwork(uint16_t handle, FlntNetworkRecord* network) {
    return boards::board_call(handle, NCL_GUARD(flnt_rdnetwork), boards::read_flnt_network, network);
}

NCL_API int16_t flnt_rdlog(uint16_t handle, FlntLogRecord* log) {
    return boards::board_call(handle, NCL_GUARD(flnt_rdlog), boards::read_flnt_log, log);
}

NCL_API int16_t flnt_clrlog(uint16_t handle) {
    return boards::board_call(handle, NCL_GUARD(flnt_clrlog), boards::clear_flnt_log);
}

NCL_API int16_t flnt_rdmsg(uint16_t handle, int16_t first, int16_t second, int16_t third, FlntMessageRecord* message) {
    return boards::board_call(handle, NCL_GUARD(flnt_rdmsg), boards::read_flnt_message, first, second, third, message);
}

NCL_API int16_t flnt_clrmsg(uint16_t handle) {
    return boards::board_call(handle, NCL_GUARD(flnt_clrmsg), boards::clear_flnt_message);
}

}  // extern "C"
