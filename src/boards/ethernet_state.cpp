// The Ethernet board's state, log and client records: big-endian answers
// converted by tables, with the consistency tests on the answers' own
// device, path and count words. Also the exported fronts of the family.
#include <cstring>

#include "src/boards/ethernet.h"
#include "src/boards/front.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace boards {
namespace {

using K = FieldKind;

constexpr uint16_t kPing = 0x08;
constexpr uint16_t kPingResult = 0x09;
constexpr uint16_t kLsiState = 0x0B;
constexpr uint16_t kTaskState = 0x0D;
constexpr uint16_t kLog = 0x0E;
constexpr uint16_t kType = 0x10;
constexpr uint16_t kDsState = 0x11;
constexpr uint16_t kUnsolicState = 0x1F;
constexpr uint16_t kType2 = 0x23;
constexpr uint16_t kWqClients = 0x24;
constexpr uint16_t kMbsClients = 0x28;

constexpr uint16_t kPingHostNumber = 1;
constexpr uint16_t kPingHostRefusal = 601;
constexpr uint16_t kPingCountRefusal = 602;
constexpr uint32_t kPingMaxCount = 10;
constexpr uint32_t kPingDefaultCount = 3;
constexpr uint16_t kPingHostBytes = 64;

constexpr FieldMap kCountWord[] = {{0, 0, 2, K::Word}};
constexpr FieldMap kPingEntry[] = {{0, 0, 2, K::Word}, {2, 4, 64, K::Text}};
constexpr int32_t kPingFirst = 4;
constexpr int32_t kPingHostStride = 66;
constexpr int32_t kPingAnswerStride = 68;

constexpr FieldMap kLsi[] = {{0, 0, 10, K::Word}, {10, 16, 10, K::Word}, {20, 32, 10, K::Word}};
constexpr FieldMap kLsiDevice3[] = {{30, 42, 2, K::Word}};
constexpr uint16_t kLsiLongDevice = 3;

constexpr FieldMap kTaskHead[] = {{0, 0, 4, K::Word}};
constexpr FieldMap kTaskEntry[] = {{0, 0, 2, K::Word}, {2, 2, 30, K::Text}};
constexpr int32_t kTaskFirst = 16, kTaskStride = 32, kTaskEntries = 32;

constexpr FieldMap kLogEntry[] = {{0, 0, 4, K::Word}, {4, 4, 6, K::Raw}, {12, 12, 84, K::Text}};
constexpr int32_t kLogFirst = 16, kLogStride = 96;
constexpr uint16_t kLogTypeRefusal = 4, kLogStartRefusal = 5, kLogCountRefusal = 6;
constexpr int16_t kLogEntries = 300, kLogMaxCount = 15;
constexpr uint16_t kLogGroupTypes[] = {0, 20, 40, 60, 80};

constexpr FieldMap kType1[] = {{0, 0, 8, K::Word}};
constexpr FieldMap kType2Map[] = {{0, 0, 2, K::Word}, {4, 4, 20, K::Long}};
constexpr FieldMap kDsStateMap[] = {{0, 0, 2, K::Word}, {4, 4, 4, K::Word}, {8, 8, 4, K::Long}, {12, 12, 4, K::Word}};
constexpr FieldMap kUnsolicStateMap[] = {{0, 0, 64, K::Text}, {64, 64, 2, K::Word}};

constexpr FieldMap kWqEntry[] = {{0, 0, 64, K::Text}, {64, 64, 8, K::Long}};
constexpr FieldMap kMbsEntry[] = {{0, 0, 64, K::Text}, {64, 64, 4, K::Long}};
constexpr int32_t kClientFirst = 4, kWqStride = 72, kMbsStride = 68;
constexpr int16_t kMaxClients = 10;
constexpr uint16_t kClientCountRefusal = 0;

uint16_t first_word(const BoardCall& call) { return get_be16(call.answer.data); }

// One request with arg1 (and path_no); the conversion only after a success.
int16_t exchange(LibHandle* h, BoardCall& call, uint32_t arg1 = 0) {
    call.request.path_no = h->wPathNo;
    call.request.arg1 = arg1;
    return call.run(h);
}

// A function for one device whose answer names the device it is for.
int16_t device_exchange(LibHandle* h, BoardCall& call, uint16_t device) {
    if (!valid_device(device)) return refuse(h, kDeviceRefusal);
    const int16_t r = exchange(h, call, device);
    if (r != frame::kOk) return r;
    return first_word(call) == device ? r : refuse(h, kDeviceRefusal);
}

template <typename T>
int16_t read_simple(LibHandle* h, uint16_t function, uint32_t arg1, std::span<const FieldMap> map, T* record) {
    frame::reset_call_context(h);
    BoardCall call(h, function);
    const int16_t r = exchange(h, call, arg1);
    if (r == frame::kOk) unpack_fields(map, record_side(record), call.answer_data());
    return r;
}

template <typename T>
int16_t read_client_list(LibHandle* h, uint16_t function, std::span<const FieldMap> entry, int32_t stride, T* list) {
    frame::reset_call_context(h);
    BoardCall call(h, function);
    const int16_t r = exchange(h, call);
    if (r != frame::kOk) return r;
    std::memset(list, 0, sizeof *list);
    unpack_fields(kCountWord, record_side(list), call.answer_data());
    const int16_t n = list->wCount;
    if (n < 0 || n > kMaxClients) return refuse(h, kClientCountRefusal);
    unpack_list(entry, record_side(list), call.answer_data(), kClientFirst, stride, n);
    return r;
}

bool valid_log_type(uint16_t type) {
    for (uint16_t t : kLogGroupTypes) {
        if (t == type) return true;
    }
    return check_eth_param_kind(static_cast<int16_t>(type));
}

}  // namespace

int16_t start_eth_ping(LibHandle* h, uint16_t device, const char* host, uint32_t* count) {
    frame::reset_call_context(h);
    if (!valid_device(device)) return refuse(h, kDeviceRefusal);
    // The board reads 64 bytes: a longer host could not end within them.
    if (host == nullptr || strnlen(host, kPingHostBytes) >= kPingHostBytes) {
        h->DetailError = LibDetailError{kPingHostNumber, kPingHostRefusal};
        return frame::kBadData;
    }
    if (*count > kPingMaxCount) return refuse(h, kPingCountRefusal);
    const uint32_t used = *count == 0 ? kPingDefaultCount : *count;
    BoardCall call(h, kPing);
    call.request.arg2 = used;
    copy_text(call.request.data, kPingHostBytes, reinterpret_cast<const uint8_t*>(host), kPingHostBytes);
    call.request.data_len = kPingHostBytes;
    const int16_t r = exchange(h, call, device);
    if (r == frame::kOk) *count = used;
    return r;
}

int16_t read_eth_ping_result(LibHandle* h, uint16_t device, EthPingResult* result) {
    frame::reset_call_context(h);
    BoardCall call(h, kPingResult);
    const int16_t r = device_exchange(h, call, device);
    if (r != frame::kOk) return r;
    // No run has more than 10 pings; a larger or negative count is no
    // answer to one.
    const int16_t n = static_cast<int16_t>(get_be16(call.answer.data + 2));
    if (n < 0 || n > static_cast<int16_t>(kPingMaxCount)) return frame::kControllerData;
    const FieldMap head[] = {{0, 0, 4, K::Word}};
    unpack_fields(head, record_side(result), call.answer_data());
    for (int32_t i = 0; i < n; ++i) {
        unpack_fields(kPingEntry, record_side(result, kPingFirst + kPingHostStride * i),
                      call.answer_data(kPingFirst + kPingAnswerStride * i));
    }
    return r;
}

int16_t read_eth_lsi_state(LibHandle* h, uint16_t device, EthLsiState* state) {
    frame::reset_call_context(h);
    BoardCall call(h, kLsiState);
    const int16_t r = device_exchange(h, call, device);
    if (r != frame::kOk) return r;
    unpack_fields(kLsi, record_side(state), call.answer_data());
    if (device == kLsiLongDevice) unpack_fields(kLsiDevice3, record_side(state), call.answer_data());
    return r;
}

int16_t read_eth_task_state(LibHandle* h, uint16_t device, EthTaskState* state) {
    frame::reset_call_context(h);
    BoardCall call(h, kTaskState);
    const int16_t r = device_exchange(h, call, device);
    if (r != frame::kOk) return r;
    unpack_fields(kTaskHead, record_side(state), call.answer_data());
    unpack_list(kTaskEntry, record_side(state), call.answer_data(), kTaskFirst, kTaskStride, kTaskEntries);
    return r;
}

int16_t read_eth_log(LibHandle* h, uint16_t type, int16_t start, int16_t count, EthLogRecord* log) {
    frame::reset_call_context(h);
    if (!valid_log_type(type)) return refuse(h, kLogTypeRefusal);
    if (start < 0 || start >= kLogEntries) return refuse(h, kLogStartRefusal);
    if (count < 1 || count > kLogMaxCount) return refuse(h, kLogCountRefusal);
    if (start + count > kLogEntries) return refuse(h, kLogStartRefusal);
    BoardCall call(h, kLog);
    call.request.arg2 = board_arg(start);
    call.request.arg3 = board_arg(count);
    const int16_t r = exchange(h, call, type);
    if (r != frame::kOk) return r;
    // More entries than were asked for is no answer to this request (and
    // could not fit the record); a negative count is none.
    const int16_t n = static_cast<int16_t>(first_word(call));
    if (n < 0 || n > count) return frame::kControllerData;
    unpack_fields(kCountWord, record_side(log), call.answer_data());
    unpack_list(kLogEntry, record_side(log), call.answer_data(), kLogFirst, kLogStride, n);
    return r;
}

int16_t read_eth_type(LibHandle* h, EthTypeRecord* type) { return read_simple(h, kType, 0, kType1, type); }

int16_t read_eth_type2(LibHandle* h, EthType2Record* type) { return read_simple(h, kType2, 0, kType2Map, type); }

int16_t read_eth_ds_state(LibHandle* h, uint16_t path, DsStateRecord* state) {
    frame::reset_call_context(h);
    BoardCall call(h, kDsState);
    call.request.path_no = path;
    const int16_t r = call.run(h);
    if (r != frame::kOk) return r;
    if (first_word(call) != path) {
        h->DetailError = LibDetailError{0, 0};
        return frame::kBadPath;
    }
    unpack_fields(kDsStateMap, record_side(state), call.answer_data());
    return r;
}

int16_t read_eth_unsolic_state(LibHandle* h, int16_t device, UnsolicStateRecord* state) {
    return read_simple(h, kUnsolicState, board_arg(device), kUnsolicStateMap, state);
}

int16_t read_eth_wq_clients(LibHandle* h, WqClientList* list) {
    return read_client_list(h, kWqClients, kWqEntry, kWqStride, list);
}

int16_t read_eth_mbs_clients(LibHandle* h, MbsClientList* list) {
    return read_client_list(h, kMbsClients, kMbsEntry, kMbsStride, list);
}

}  // namespace boards

extern "C" {

NCL_API int16_t eth_rdembdev(uint16_t handle, uint16_t* device) {
    return boards::board_call(handle, NCL_GUARD(eth_rdembdev), boards::read_eth_embedded_device, device);
}
NCL_API int16_t eth_wrembdev(uint16_t handle, uint16_t device) {
    return boards::board_call(handle, NCL_GUARD(eth_wrembdev), boards::write_eth_embedded_device, device);
}
NCL_API int16_t eth_embrestart(uint16_t handle, uint16_t device) {
    return boards::board_call(handle, NCL_GUARD(eth_embrestart), boards::restart_eth_embedded_device, device);
}
NCL_API int16_t eth_rddsmode(uint16_t handle, uint16_t* modes) {
    return boards::board_call(handle, NCL_GUARD(eth_rddsmode), boards::read_eth_ds_modes, modes);
}
NCL_API int16_t eth_wrdsmode(uint16_t handle, uint16_t path, int16_t mode) {
    return boards::board_call(handle, NCL_GUARD(eth_wrdsmode), boards::write_eth_ds_mode, path, mode);
}
// The host is the implementation's to check (after the device).
NCL_API int16_t eth_ping(uint16_t handle, uint16_t device, const char* host, uint32_t* count) {
    return frame::guarded(handle, NCL_GUARD(eth_ping), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return boards::kNullRecord;
        return boards::start_eth_ping(h, device, host, count);
    });
}
NCL_API int16_t eth_ping_result(uint16_t handle, uint16_t device, EthPingResult* result) {
    return boards::board_call(handle, NCL_GUARD(eth_ping_result), boards::read_eth_ping_result, device, result);
}
NCL_API int16_t eth_ping_cancel(uint16_t handle, uint16_t device) {
    return boards::board_call(handle, NCL_GUARD(eth_ping_cancel), boards::cancel_eth_ping, device);
}
NCL_API int16_t eth_rdlsistate(uint16_t handle, uint16_t device, EthLsiState* state) {
    return boards::board_call(handle, NCL_GUARD(eth_rdlsistate), boards::read_eth_lsi_state, device, state);
}
NCL_API int16_t eth_clrlsistate(uint16_t handle, uint16_t device) {
    return boards::board_call(handle, NCL_GUARD(eth_clrlsistate), boards::clear_eth_lsi_state, device);
}
NCL_API int16_t eth_rdtaskstate(uint16_t handle, uint16_t device, EthTaskState* state) {
    return boards::board_call(handle, NCL_GUARD(eth_rdtaskstate), boards::read_eth_task_state, device, state);
}
NCL_API int16_t eth_rdlog(uint16_t handle, uint16_t type, int16_t start, int16_t count, EthLogRecord* log) {
    return boards::board_call(handle, NCL_GUARD(eth_rdlog), boards::read_eth_log, type, start, count, log);
}
NCL_API int16_t eth_clrlog(uint16_t handle, uint16_t device) {
    return boards::board_call(handle, NCL_GUARD(eth_clrlog), boards::clear_eth_log, device);
}
NCL_API int16_t eth_rdtype(uint16_t handle, EthTypeRecord* type) {
    return boards::board_call(handle, NCL_GUARD(eth_rdtype), boards::read_eth_type, type);
}
NCL_API int16_t eth_rddsstate(uint16_t handle, uint16_t path, DsStateRecord* state) {
    return boards::board_call(handle, NCL_GUARD(eth_rddsstate), boards::read_eth_ds_state, path, state);
}
NCL_API int16_t eth_rdhost(uint16_t handle, int16_t device, uint16_t* value) {
    return boards::board_call(handle, NCL_GUARD(eth_rdhost), boards::read_eth_host, device, value);
}
NCL_API int16_t eth_wrhost(uint16_t handle, uint16_t device, uint16_t value) {
    return boards::board_call(handle, NCL_GUARD(eth_wrhost), boards::write_eth_host, device, value);
}
NCL_API int16_t eth_rddsm198dir(uint16_t handle, uint16_t path, char* directory) {
    return boards::board_call(handle, NCL_GUARD(eth_rddsm198dir), boards::read_eth_ds_m198_dir, path, directory);
}
NCL_API int16_t eth_wrdsm198dir(uint16_t handle, uint16_t path, const char* directory) {
    return boards::board_call(handle, NCL_GUARD(eth_wrdsm198dir), boards::write_eth_ds_m198_dir, path, directory);
}
NCL_API int16_t eth_rddsm198host(uint16_t handle, uint16_t path, uint16_t* number, char* name) {
    return boards::board_call(handle, NCL_GUARD(eth_rddsm198host), boards::read_eth_ds_m198_host, path, number, name);
}
NCL_API int16_t eth_wrdsm198host(uint16_t handle, uint16_t path, uint16_t number, const char* name) {
    return boards::board_call(handle, NCL_GUARD(eth_wrdsm198host), boards::write_eth_ds_m198_host, path, number, name);
}
NCL_API int16_t eth_rddsformat(uint16_t handle, uint16_t* value) {
    return boards::board_call(handle, NCL_GUARD(eth_rddsformat), boards::read_eth_ds_format, value);
}
NCL_API int16_t eth_dsformat(uint16_t handle, uint16_t type, uint16_t* value) {
    return boards::board_call(handle, NCL_GUARD(eth_dsformat), boards::format_eth_ds, type, value);
}
NCL_API int16_t eth_dschkdsk(uint16_t handle, uint16_t* value) {
    return boards::board_call(handle, NCL_GUARD(eth_dschkdsk), boards::check_eth_ds_disk, value);
}
NCL_API int16_t eth_rdrmdinquiry(uint16_t handle, int16_t device, uint16_t* value) {
    return boards::board_call(handle, NCL_GUARD(eth_rdrmdinquiry), boards::read_eth_rmd_inquiry, device, value);
}
NCL_API int16_t eth_wrrmdinquiry(uint16_t handle, uint16_t device, uint16_t value) {
    return boards::board_call(handle, NCL_GUARD(eth_wrrmdinquiry), boards::write_eth_rmd_inquiry, device, value);
}
NCL_API int16_t eth_rdunsolicmode(uint16_t handle, int16_t device, uint16_t* mode) {
    return boards::board_call(handle, NCL_GUARD(eth_rdunsolicmode), boards::read_eth_unsolic_mode, device, mode);
}
NCL_API int16_t eth_wrunsolicmode(uint16_t handle, uint16_t device, int16_t mode) {
    return boards::board_call(handle, NCL_GUARD(eth_wrunsolicmode), boards::write_eth_unsolic_mode, device, mode);
}
NCL_API int16_t eth_rdunsolicstate(uint16_t handle, int16_t device, UnsolicStateRecord* state) {
    return boards::board_call(handle, NCL_GUARD(eth_rdunsolicstate), boards::read_eth_unsolic_state, device, state);
}
NCL_API int16_t eth_applyunsolicprm(uint16_t handle, uint16_t device) {
    return boards::board_call(handle, NCL_GUARD(eth_applyunsolicprm), boards::apply_eth_unsolic_param, device);
}
// A missing name is the implementation's refusal (after the kind).
NCL_API int16_t net_backup_param(uint16_t handle, uint16_t kind, const char* name) {
    return frame::guarded(handle, NCL_GUARD(net_backup_param),
                          [&](LibHandle* h) { return boards::backup_net_param(h, kind, name); });
}
NCL_API int16_t net_restore_param(uint16_t handle, uint16_t kind, const char* name) {
    return frame::guarded(handle, NCL_GUARD(net_restore_param),
                          [&](LibHandle* h) { return boards::restore_net_param(h, kind, name); });
}
NCL_API int16_t eth_rdtype2(uint16_t handle, EthType2Record* type) {
    return boards::board_call(handle, NCL_GUARD(eth_rdtype2), boards::read_eth_type2, type);
}
NCL_API int16_t eth_rdwqclntinfo(uint16_t handle, WqClientList* list) {
    return boards::board_call(handle, NCL_GUARD(eth_rdwqclntinfo), boards::read_eth_wq_clients, list);
}
NCL_API int16_t eth_disconwqclnt(uint16_t handle, uint32_t client) {
    return boards::board_call(handle, NCL_GUARD(eth_disconwqclnt), boards::disconnect_eth_wq_client, client);
}
NCL_API int16_t eth_disconwqclntall(uint16_t handle) {
    return boards::board_call(handle, NCL_GUARD(eth_disconwqclntall), boards::disconnect_eth_wq_clients);
}
NCL_API int16_t eth_rdmbsclntinfo(uint16_t handle, MbsClientList* list) {
    return boards::board_call(handle, NCL_GUARD(eth_rdmbsclntinfo), boards::read_eth_mbs_clients, list);
}

}  // extern "C"
