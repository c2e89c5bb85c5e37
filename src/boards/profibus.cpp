// The PROFIBUS master's parameters: one element table per kind drives the
// read's conversion, the write's selection block and image, and the length
// checks of both. The master's other functions and the slave's follow.
#include "src/boards/profibus.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "src/boards/front.h"
#include "src/boards/profibus_kinds.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace boards {
namespace {

using K = FieldKind;

enum class PbmType : uint8_t {
    U8,
    U16,
    U32,
    Text,     // 32 bytes, zero-terminated
    Counted,  // a u16 length and up to `max` bytes behind it
};

struct PbmElement {
    uint16_t offset;
    PbmType type;
    int8_t sel;           // selection byte; -1: a write never sends it
    uint16_t max = 0;     // Counted: most bytes
    uint16_t code = 0;    // Counted: detail code of a length above max
    int8_t data_sel = -1; // Counted: selection byte of the bytes
};

constexpr PbmElement U8(uint16_t o, int8_t s) { return {o, PbmType::U8, s}; }
constexpr PbmElement U16(uint16_t o, int8_t s) { return {o, PbmType::U16, s}; }
constexpr PbmElement Counted(uint16_t o, int8_t s, uint16_t max, uint16_t code, int8_t ds) {
    return {o, PbmType::Counted, s, max, code, ds};
}

constexpr PbmElement kKind0[] = {
    U8(0, 0),   U8(1, 1),   U16(2, 2),   U16(4, 3),   U16(6, 4),   U8(8, 5),
    U8(9, 6),   {12, PbmType::U32, 7},   U8(16, 8),   U8(17, 9),   U8(18, 10),
    U8(19, 11), U16(20, 12), U16(22, 13), U16(24, 14), {32, PbmType::Text, -1},
    Counted(64, 24, 62, 130, 25)};
constexpr PbmElement kKind1[] = {U8(0, 0), U8(1, 1), U16(2, 2), U8(4, -1)};
constexpr PbmElement kKind20[] = {U8(0, 0), U8(1, 1), U8(2, 2), U8(3, 3)};
constexpr PbmElement kKind21[] = {U8(0, 0),   U8(1, 1),   U8(2, 2),   U8(3, 3),   U8(16, 16),
                                  U8(17, 17), U8(18, 18), U8(19, 19), U16(20, 20), U8(22, 21),
                                  Counted(24, 22, 201, 190, 23), Counted(228, -1, 128, 200, -1),
                                  Counted(358, 26, 30, 210, 27)};
constexpr PbmElement kKind22[] = {U8(0, 0), U8(1, 1), U8(2, 2), U8(3, 3), U16(4, 4), U8(6, 5)};
constexpr PbmElement kKind40[] = {U8(0, 0), U8(1, 1), Counted(2, 2, 128, 232, 3)};
constexpr PbmElement kKind41[] = {U8(0, 0),  U8(1, 1),  U8(2, 2), U8(3, 3), U8(4, 4),  U8(5, 5),
                                  U16(6, 6), U16(8, 7), U8(10, 8), U8(11, 9), U8(12, -1)};

struct PbmKind {
    int16_t kind;
    std::span<const PbmElement> elements;
    uint8_t selector_bytes;  // selector bytes a read sends
};
constexpr PbmKind kPbmKinds[] = {{0, kKind0, 0},   {1, kKind1, 0},   {20, kKind20, 1}, {21, kKind21, 1},
                                 {22, kKind22, 1}, {40, kKind40, 2}, {41, kKind41, 2}};

const PbmKind* pbm_kind(int16_t kind) {
    for (const PbmKind& k : kPbmKinds) {
        if (k.kind == kind) return &k;
    }
    return nullptr;
}

constexpr uint16_t kPbmReadParam = 0x101, kPbmWriteParam = 0x102, kPbmInitParam = 0x103;
constexpr uint16_t kPbmSlaveTable = 0x104, kPbmSubfunc = 0x105, kPbmSubParam = 0x106, kPbmErrorCode = 0x107;
constexpr uint16_t kPbmMode = 0x108, kPbmComInfo = 0x109, kPbmNodeTable = 0x10B, kPbmNodeInfo = 0x10C;
constexpr uint16_t kPbmSlot = 0x10D, kPbmSlotInfo = 0x10E;

constexpr uint16_t kKindRefusal = 3;
constexpr uint16_t kSubKindRefusal = 5;
constexpr uint16_t kMissingNumber = 3;
constexpr uint16_t kRangeNumber = 2;
constexpr uint16_t kPbmTextBytes = 32;
constexpr uint16_t kNoSlots = 0xFFFF;

// {number, data number} with the given result, before any board traffic.
int16_t refuse_as(LibHandle* h, uint16_t number, uint16_t data_number, int16_t result) {
    h->DetailError = LibDetailError{number, data_number};
    return result;
}
int16_t missing(LibHandle* h) { return refuse_as(h, kMissingNumber, 0, frame::kBadAttribute); }
int16_t out_of_range(LibHandle* h, uint16_t n) { return refuse_as(h, kRangeNumber, n, frame::kBadAttribute); }
int16_t bad_answer_length(LibHandle* h) { return refuse_as(h, 0, 0, frame::kBadData); }

uint16_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

template <size_t N>
bool one_of(int16_t v, const int16_t (&list)[N]) {
    return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

// Board image to record; 0 or the last detail code of a length too long.
uint16_t unpack_pbm(const PbmKind& k, uint8_t* rec, const uint8_t* data) {
    uint16_t code = 0;
    for (const PbmElement& e : k.elements) {
        uint8_t* to = rec + e.offset;
        const uint8_t* from = data + e.offset;
        switch (e.type) {
            case PbmType::U8: *to = *from; break;
            case PbmType::U16: store16(to, get_be16(from)); break;
            case PbmType::U32: {
                const uint32_t v = (uint32_t{get_be16(from)} << 16) | get_be16(from + 2);
                std::memcpy(to, &v, 4);
                break;
            }
            case PbmType::Text: copy_text(to, kPbmTextBytes, from, kPbmTextBytes); break;
            case PbmType::Counted: {
                const uint16_t n = get_be16(from);
                store16(to, n);
                if (n > e.max) {
                    code = e.code;
                } else {
                    std::memcpy(to + 2, from + 2, n);
                }
                break;
            }
        }
    }
    return code;
}

// 0 or the last detail code of a selected length too long.
uint16_t check_pbm(const PbmKind& k, const uint8_t* sel, const uint8_t* rec) {
    uint16_t code = 0;
    for (const PbmElement& e : k.elements) {
        const bool selected = e.sel >= 0 && sel[e.sel] != 0;
        if (e.type == PbmType::Counted && selected && load16(rec + e.offset) > e.max) code = e.code;
    }
    return code;
}

void pack_pbm(const PbmKind& k, uint8_t* data, uint16_t select_bytes, const uint8_t* sel, const uint8_t* rec) {
    uint8_t* image = data + select_bytes;
    for (const PbmElement& e : k.elements) {
        if (e.sel < 0) continue;
        data[e.sel] = sel[e.sel];
        if (e.data_sel >= 0) data[e.data_sel] = sel[e.data_sel];
        uint8_t* to = image + e.offset;
        const uint8_t* from = rec + e.offset;
        switch (e.type) {
            case PbmType::U8: *to = *from; break;
            case PbmType::U16: put_be16(to, load16(from)); break;
            case PbmType::U32: {
                uint32_t v;
                std::memcpy(&v, from, 4);
                put_be16(to, static_cast<uint16_t>(v >> 16));
                put_be16(to + 2, static_cast<uint16_t>(v));
                break;
            }
            case PbmType::Text: break;  // never sent
            case PbmType::Counted: {
                const uint16_t n = load16(from);
                put_be16(to, n);
                std::memcpy(to + 2, from + 2, std::min(n, e.max));
                break;
            }
        }
    }
}

constexpr int16_t kInitKinds[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 260, 270, 271, 272, 999};
constexpr int16_t kInitSelectorKinds[] = {270, 271, 272};
constexpr int16_t kSubfuncKinds[] = {0, 1, 10, 20, 21, 100};
constexpr int16_t kSubfuncArgKinds[] = {0, 1, 10};
constexpr int16_t kSubParamKinds[] = {0, 1, 10, 11, 20, 100};
constexpr int16_t kSubParamLongKind = 100;
constexpr uint16_t kSubParamLongBytes = 3;

constexpr FieldMap kSlaveEntry[] = {{0, 0, 6, K::Raw}, {6, 6, 2, K::Word}, {8, 8, 2, K::Raw}};
constexpr int32_t kSlaveEntries = 80, kSlaveStride = 10;
constexpr FieldMap kErrorCodes[] = {{0, 0, 16, K::Word}};
constexpr FieldMap kModeAnswer[] = {{0, 0, 1, K::Raw}, {2, 2, 2, K::Word}};
constexpr FieldMap kNodeInfoEntry[] = {{0, 0, 6, K::Raw}, {6, 6, 2, K::Word}};
constexpr FieldMap kSlotInfoEntry[] = {
    {0, 0, 8, K::Raw}, {8, 8, 4, K::Word}, {12, 12, 2, K::Raw}, {14, 14, 2, K::Word}};

constexpr int16_t kAllStations = -1;
constexpr int16_t kLastStation = 125;
constexpr uint16_t kStations = 126;
constexpr uint16_t kStationRefusal = 1, kNodeCountRefusal = 9, kSlotRefusal = 2, kSlotCountRefusal = 10;
constexpr int16_t kMaxNodeCount = 126, kLastSlot = 127, kMaxSlotCount = 128;
constexpr uint16_t kNodeInfoBytes = 8, kSlotInfoBytes = 16;

BoardCall& with_args(BoardCall& call, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
    call.request.arg1 = a1;
    call.request.arg2 = a2;
    call.request.arg3 = a3;
    return call;
}

// Slave records: host and board order their elements differently; the one
// table serves both directions.
constexpr FieldMap kPbsParam[] = {
    {0, 0, 1, K::Raw}, {2, 12, 2, K::Raw}, {4, 4, 4, K::Raw}, {8, 8, 2, K::Word}, {10, 10, 2, K::Word}};
constexpr FieldMap kPbsParam2[] = {{0, 0, 1, K::Raw},   {2, 12, 2, K::Raw},  {4, 4, 4, K::Raw},
                                   {8, 8, 2, K::Word},  {10, 10, 2, K::Word}, {12, 14, 2, K::Raw},
                                   {14, 16, 2, K::Word}};
// Selection bytes (host) to the selection block (board order).
constexpr FieldMap kPbsSelect[] = {{0, 0, 1, K::Raw}, {4, 2, 6, K::Raw}, {2, 8, 2, K::Raw}};
constexpr FieldMap kPbsSelect2[] = {{0, 0, 1, K::Raw}, {4, 2, 6, K::Raw}, {2, 8, 2, K::Raw}, {10, 10, 3, K::Raw}};
constexpr FieldMap kPbsComInfo[] = {{0, 0, 3, K::Raw}, {4, 4, 2, K::Word}};
constexpr FieldMap kPbsComInfo2[] = {{0, 0, 3, K::Raw}, {4, 4, 2, K::Word}, {6, 6, 1, K::Raw}};
constexpr int32_t kPbsSelectBlock = 16;
constexpr uint16_t kPbsParamImage = 14, kPbsParam2Image = 18;

constexpr uint16_t kPbsReadParam = 0x201, kPbsWriteParam = 0x202, kPbsInitParam = 0x203, kPbsComInfoCode = 0x204;
constexpr uint16_t kPbsReadParam2 = 0x205, kPbsWriteParam2 = 0x206, kPbsComInfo2Code = 0x207;

template <typename Select, typename Record>
int16_t write_pbs(LibHandle* h, uint16_t function, std::span<const FieldMap> select_map, std::span<const FieldMap> map,
                  uint16_t image_bytes, const Select* select, const Record* param) {
    frame::reset_call_context(h);
    BoardCall call(h, function);
    pack_fields(select_map, call.request_data(), record_source(select));
    pack_fields(map, call.request_data(kPbsSelectBlock), record_source(param));
    call.request.data_len = static_cast<uint16_t>(kPbsSelectBlock + image_bytes);
    return call.run(h);
}

}  // namespace

int16_t read_pbm_param(LibHandle* h, int16_t kind, const uint8_t* selector, PbmParamRecord* param) {
    frame::reset_call_context(h);
    const PbmKind* k = pbm_kind(kind);
    if (k == nullptr) return refuse(h, kKindRefusal);
    if (k->selector_bytes > 0 && selector == nullptr) return missing(h);
    BoardCall call(h, kPbmReadParam);
    with_args(call, board_arg(kind), k->selector_bytes > 0 ? selector[0] : 0, k->selector_bytes > 1 ? selector[1] : 0);
    const int16_t r = call.run(h);
    if (r != frame::kOk) return r;
    std::memset(param, 0, sizeof *param);
    const uint16_t code = unpack_pbm(*k, param->cBytes, call.answer.data);
    return code != 0 ? refuse(h, code) : r;
}

int16_t write_pbm_param(LibHandle* h, int16_t kind, const PbmParamSelect* select, const PbmParamRecord* param) {
    frame::reset_call_context(h);
    const PbmKind* k = pbm_kind(kind);
    const PbmKindSize* size = find_pbm_kind_size(kind);
    if (k == nullptr || size == nullptr) return refuse(h, kKindRefusal);
    const uint16_t code = check_pbm(*k, select->cSelect, param->cBytes);
    if (code != 0) return refuse(h, code);
    BoardCall call(h, kPbmWriteParam);
    with_args(call, board_arg(kind));
    pack_pbm(*k, call.request.data, size->select_bytes, select->cSelect, param->cBytes);
    call.request.data_len = static_cast<uint16_t>(size->select_bytes + size->record_bytes);
    return call.run(h);
}

int16_t init_pbm_param(LibHandle* h, int16_t kind, const uint8_t* selector) {
    frame::reset_call_context(h);
    if (!one_of(kind, kInitKinds)) return refuse(h, kKindRefusal);
    const bool selects = one_of(kind, kInitSelectorKinds);
    if (selects && selector == nullptr) return missing(h);
    BoardCall call(h, kPbmInitParam);
    with_args(call, board_arg(kind), selects ? selector[0] : 0);
    return call.run(h);
}

int16_t read_pbm_slave_table(LibHandle* h, PbmSlaveTable* table) {
    frame::reset_call_context(h);
    BoardCall call(h, kPbmSlaveTable);
    const int16_t r = call.run(h);
    if (r == frame::kOk) {
        unpack_list(kSlaveEntry, record_side(table), call.answer_data(), 0, kSlaveStride, kSlaveEntries);
    }
    return r;
}

int16_t exec_pbm_subfunc(LibHandle* h, int16_t kind, const uint8_t* arguments) {
    frame::reset_call_context(h);
    if (!one_of(kind, kSubfuncKinds)) return refuse(h, kSubKindRefusal);
    const bool takes = one_of(kind, kSubfuncArgKinds);
    if (takes && arguments == nullptr) return missing(h);
    BoardCall call(h, kPbmSubfunc);
    with_args(call, board_arg(kind), takes ? arguments[0] : 0, takes ? arguments[1] : 0);
    return call.run(h);
}

int16_t read_pbm_sub_param(LibHandle* h, int16_t kind, const uint8_t* arguments, uint8_t* answer) {
    frame::reset_call_context(h);
    if (!one_of(kind, kSubParamKinds)) return refuse(h, kSubKindRefusal);
    const bool takes = kind == kSubParamLongKind;
    if (takes && arguments == nullptr) return missing(h);
    BoardCall call(h, kPbmSubParam);
    with_args(call, board_arg(kind), takes ? arguments[0] : 0, takes ? arguments[1] : 0);
    const int16_t r = call.run(h);
    if (r == frame::kOk) std::memcpy(answer, call.answer.data, takes ? kSubParamLongBytes : 1);
    return r;
}

int16_t read_pbm_error_code(LibHandle* h, PbmErrorCode* codes) {
    frame::reset_call_context(h);
    return read_board_record(h, kPbmErrorCode, {}, kErrorCodes, record_side(codes));
}

int16_t change_pbm_mode(LibHandle* h, uint8_t mode, PbmModeAnswer* answer) {
    frame::reset_call_context(h);
    const uint32_t args[] = {mode};
    return read_board_record(h, kPbmMode, args, kModeAnswer, record_side(answer));
}

int16_t read_pbm_com_info(LibHandle* h, int16_t kind, uint8_t* info) {
    frame::reset_call_context(h);
    BoardCall call(h, kPbmComInfo);
    with_args(call, board_arg(kind));
    const int16_t r = call.run(h);
    if (r != frame::kOk) return r;
    // Kind 1's three words stay in the board's byte order.
    if (kind == 0) info[0] = call.answer.data[0];
    if (kind == 1) std::memcpy(info, call.answer.data, 6);
    return r;
}

int16_t read_pbm_node_table(LibHandle* h, int16_t station, uint8_t* table) {
    frame::reset_call_context(h);
    if (station != kAllStations && (station < 0 || station > kLastStation)) return out_of_range(h, kStationRefusal);
    BoardCall call(h, kPbmNodeTable);
    with_args(call, board_arg(station));
    const int16_t r = call.run(h);
    if (r != frame::kOk) return r;
    const uint16_t n = call.answer.data_len;
    if (station == kAllStations ? n < kStations : n != 1) return bad_answer_length(h);
    std::memcpy(table, call.answer.data, std::min(n, kStations));
    return r;
}

int16_t read_pbm_node_info(LibHandle* h, int16_t station, int16_t count, PbmNodeInfo* info) {
    frame::reset_call_context(h);
    if (station < 0 || station > kLastStation) return out_of_range(h, kStationRefusal);
    if (count < 1 || count > kMaxNodeCount) return out_of_range(h, kNodeCountRefusal);
    BoardCall call(h, kPbmNodeInfo);
    with_args(call, board_arg(station), board_arg(count));
    const int16_t r = call.run(h);
    if (r != frame::kOk) return r;
    if (call.answer.data_len != count * kNodeInfoBytes) return bad_answer_length(h);
    RecordSide side{reinterpret_cast<uint8_t*>(info), static_cast<size_t>(count) * kNodeInfoBytes};
    unpack_list(kNodeInfoEntry, side, call.answer_data(), 0, kNodeInfoBytes, count);
    return r;
}

int16_t read_pbm_slot(LibHandle* h, uint16_t* slots) {
    frame::reset_call_context(h);
    BoardCall call(h, kPbmSlot);
    const int16_t r = call.run(h);
    *slots = r == frame::kOk ? get_be16(call.answer.data) : kNoSlots;
    return r;
}

int16_t read_pbm_slot_info(LibHandle* h, int16_t first, int16_t count, PbmSlotInfo* info) {
    frame::reset_call_context(h);
    if (first < 0 || first > kLastSlot) return out_of_range(h, kSlotRefusal);
    if (count < 1 || count > kMaxSlotCount) return out_of_range(h, kSlotCountRefusal);
    BoardCall call(h, kPbmSlotInfo);
    with_args(call, board_arg(first), board_arg(count));
    const int16_t r = call.run(h);
    if (r != frame::kOk) return r;
    if (call.answer.data_len != count * kSlotInfoBytes) return bad_answer_length(h);
    RecordSide side{reinterpret_cast<uint8_t*>(info), static_cast<size_t>(count) * kSlotInfoBytes};
    unpack_list(kSlotInfoEntry, side, call.answer_data(), 0, kSlotInfoBytes, count);
    return r;
}

int16_t read_pbs_param(LibHandle* h, PbsParamRecord* param) {
    frame::reset_call_context(h);
    return read_board_record(h, kPbsReadParam, {}, kPbsParam, record_side(param));
}

int16_t write_pbs_param(LibHandle* h, const PbsParamSelect* select, const PbsParamRecord* param) {
    return write_pbs(h, kPbsWriteParam, kPbsSelect, kPbsParam, kPbsParamImage, select, param);
}

int16_t init_pbs_param(LibHandle* h, int16_t value) {
    frame::reset_call_context(h);
    BoardCall call(h, kPbsInitParam);
    with_args(call, board_arg(value));
    return call.run(h);
}

int16_t read_pbs_com_info(LibHandle* h, PbsComInfo* info) {
    frame::reset_call_context(h);
    return read_board_record(h, kPbsComInfoCode, {}, kPbsComInfo, record_side(info));
}

int16_t read_pbs_param2(LibHandle* h, PbsParam2Record* param) {
    frame::reset_call_context(h);
    return read_board_record(h, kPbsReadParam2, {}, kPbsParam2, record_side(param));
}

int16_t write_pbs_param2(LibHandle* h, const PbsParam2Select* select, const PbsParam2Record* param) {
    return write_pbs(h, kPbsWriteParam2, kPbsSelect2, kPbsParam2, kPbsParam2Image, select, param);
}

int16_t read_pbs_com_info2(LibHandle* h, PbsComInfo2* info) {
    frame::reset_call_context(h);
    return read_board_record(h, kPbsComInfo2Code, {}, kPbsComInfo2, record_side(info));
}

}  // namespace boards

extern "C" {

// Selectors and argument arrays may be null for some kinds: the
// implementations decide.
NCL_API int16_t pbm_rd_param(uint16_t handle, int16_t kind, const uint8_t* selector, PbmParamRecord* param) {
    return frame::guarded(handle, NCL_GUARD(pbm_rd_param), [&](LibHandle* h) -> int16_t {
        return param == nullptr ? boards::kNullRecord : boards::read_pbm_param(h, kind, selector, param);
    });
}
NCL_API int16_t pbm_wr_param(uint16_t handle, int16_t kind, const PbmParamSelect* select, const PbmParamRecord* param) {
    return boards::board_call(handle, NCL_GUARD(pbm_wr_param), boards::write_pbm_param, kind, select, param);
}
NCL_API int16_t pbm_ini_prm(uint16_t handle, int16_t kind, const uint8_t* selector) {
    return frame::guarded(handle, NCL_GUARD(pbm_ini_prm),
                          [&](LibHandle* h) { return boards::init_pbm_param(h, kind, selector); });
}
NCL_API int16_t pbm_rd_allslvtbl(uint16_t handle, PbmSlaveTable* table) {
    return boards::board_call(handle, NCL_GUARD(pbm_rd_allslvtbl), boards::read_pbm_slave_table, table);
}
NCL_API int16_t pbm_exe_subfunc(uint16_t handle, int16_t kind, const uint8_t* arguments) {
    return frame::guarded(handle, NCL_GUARD(pbm_exe_subfunc),
                          [&](LibHandle* h) { return boards::exec_pbm_subfunc(h, kind, arguments); });
}
NCL_API int16_t pbm_rd_subprm(uint16_t handle, int16_t kind, const uint8_t* arguments, uint8_t* answer) {
    return frame::guarded(handle, NCL_GUARD(pbm_rd_subprm), [&](LibHandle* h) -> int16_t {
        return answer == nullptr ? boards::kNullRecord : boards::read_pbm_sub_param(h, kind, arguments, answer);
    });
}
NCL_API int16_t pbm_rd_errcode(uint16_t handle, PbmErrorCode* codes) {
    return boards::board_call(handle, NCL_GUARD(pbm_rd_errcode), boards::read_pbm_error_code, codes);
}
NCL_API int16_t pbm_chg_mode(uint16_t handle, uint8_t mode, PbmModeAnswer* answer) {
    return boards::board_call(handle, NCL_GUARD(pbm_chg_mode), boards::change_pbm_mode, mode, answer);
}
NCL_API int16_t pbm_rd_cominfo(uint16_t handle, int16_t kind, uint8_t* info) {
    return boards::board_call(handle, NCL_GUARD(pbm_rd_cominfo), boards::read_pbm_com_info, kind, info);
}
NCL_API int16_t pbm_rd_nodetable(uint16_t handle, int16_t station, uint8_t* table) {
    return boards::board_call(handle, NCL_GUARD(pbm_rd_nodetable), boards::read_pbm_node_table, station, table);
}
NCL_API int16_t pbm_rd_nodeinfo(uint16_t handle, int16_t station, int16_t count, PbmNodeInfo* info) {
    return boards::board_call(handle, NCL_GUARD(pbm_rd_nodeinfo), boards::read_pbm_node_info, station, count, info);
}
NCL_API int16_t pbm_rd_slot(uint16_t handle, uint16_t* slots) {
    return boards::board_call(handle, NCL_GUARD(pbm_rd_slot), boards::read_pbm_slot, slots);
}
NCL_API int16_t pbm_rd_slotinfo(uint16_t handle, int16_t first, int16_t count, PbmSlotInfo* info) {
    return boards::board_call(handle, NCL_GUARD(pbm_rd_slotinfo), boards::read_pbm_slot_info, first, count, info);
}

NCL_API int16_t pbs_rd_param(uint16_t handle, PbsParamRecord* param) {
    return boards::board_call(handle, NCL_GUARD(pbs_rd_param), boards::read_pbs_param, param);
}
NCL_API int16_t pbs_wr_param(uint16_t handle, const PbsParamSelect* select, const PbsParamRecord* param) {
    return boards::board_call(handle, NCL_GUARD(pbs_wr_param), boards::write_pbs_param, select, param);
}
NCL_API int16_t pbs_ini_prm(uint16_t handle, int16_t value) {
    return boards::board_call(handle, NCL_GUARD(pbs_ini_prm), boards::init_pbs_param, value);
}
NCL_API int16_t pbs_rd_cominfo(uint16_t handle, PbsComInfo* info) {
    return boards::board_call(handle, NCL_GUARD(pbs_rd_cominfo), boards::read_pbs_com_info, info);
}
NCL_API int16_t pbs_rd_param2(uint16_t handle, PbsParam2Record* param) {
    return boards::board_call(handle, NCL_GUARD(pbs_rd_param2), boards::read_pbs_param2, param);
}
NCL_API int16_t pbs_wr_param2(uint16_t handle, const PbsParam2Select* select, const PbsParam2Record* param) {
    return boards::board_call(handle, NCL_GUARD(pbs_wr_param2), boards::write_pbs_param2, select, param);
}
NCL_API int16_t pbs_rd_cominfo2(uint16_t handle, PbsComInfo2* info) {
    return boards::board_call(handle, NCL_GUARD(pbs_rd_cominfo2), boards::read_pbs_com_info2, info);
}

}  // extern "C"
