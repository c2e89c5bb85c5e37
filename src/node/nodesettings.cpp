// Node settings and path records read once per node fill: values the
// implementations consult on every call, from requests, data tables and
// parameters.
#include <cstring>
#include <iterator>

#include "src/datatables/catalogue.h"
#include "src/datatables/modal_readers.h"
#include "src/datatables/readers.h"
#include "src/frame/answer_records.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/node/nodeinit.h"
#include "src/datatables/queries.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace frame {
namespace {

constexpr uint16_t kCmdVrexConfig = 0x1067;
constexpr uint16_t kCmdNodeReady = 0x0074;
constexpr uint16_t kCmdOffsetKind = 0x0012;
constexpr uint16_t kCmdCount13 = 0x0013;
constexpr uint16_t kCmdCount14 = 0x0014;
constexpr uint16_t kCmdPair16 = 0x0016;
constexpr uint16_t kCmdWord17 = 0x0017;
constexpr uint16_t kCmdRange1035 = 0x1035;
constexpr uint16_t kCmdWord5B = 0x005B;
constexpr uint16_t kCmdPcodeKind = 0x108A;
constexpr uint16_t kCmdPair69 = 0x0069;
constexpr uint16_t kCmdFlag70 = 0x0070;
constexpr uint16_t kCmdMessageTypes = 0x0038;
constexpr uint8_t kFlagPcode = 0x80;
constexpr uint16_t kOffsetKindTen = 10;
constexpr uint32_t kParamScanLast = 29999;
constexpr int32_t kDiagStarts[kDiagRangeStarts] = {0, 200, 400, 600, 800, 1000, 3000, 5000, 8000};
constexpr uint32_t kRangeCapacity = 8;
constexpr uint32_t kAnswerWords = 68;  // the message-type table: 17 entries of four words

// One class-0 request whose answer is a list of u32 words.
struct Answer {
    int16_t result;
    alignas(8) uint32_t words[kAnswerWords];  // some answers (the 0x108A probes) carry doubles
    int16_t count;
};

Answer ask(LibHandle* h, uint16_t command, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0, uint8_t flags = 0) {
    MailboxRequest r{};
    r.dwArg1 = a1;
    r.dwArg2 = a2;
    r.dwArg3 = a3;
    r.wCommand = command;
    r.wType = kPayloadU32;
    r.cFlags = flags;
    Answer a{};
    a.result = exchange_request(h, &r, a.words, sizeof a.words);
    a.count = r.wType == kPayloadU32 ? r.wCount : 0;
    return a;
}

uint32_t word(const Answer& a, int k) { return (a.result == kOk && k < a.count && k >= 0) ? a.words[k] : 0; }

// A parameter bit; a parameter that cannot be read gives 0.
uint8_t bit(LibHandle* h, uint16_t number, uint8_t mask) {
    uint8_t r = 0;
    return dt::test_prm_bit(h, number, mask, &r) == dt::kPrmReaderDone ? r : 0;
}

// The first byte of a parameter.
bool first_byte(LibHandle* h, uint16_t number, uint8_t* value) {
    uint8_t values[dt::kPrmMapSlots] = {};
    if (dt::read_prm_byte_array(h, number, values, dt::kPrmMapSlots) != dt::kPrmReaderDone) return false;
    *value = values[0];
    return true;
}

int16_t read_vrex(LibHandle* h, NodeContext* ctx) {
    MailboxRequest r{};
    r.wCommand = kCmdVrexConfig;
    r.wType = kPayloadBytes;
    uint8_t bytes[256] = {};
    ctx->wVrexLines = 0;
    if (exchange_request(h, &r, bytes, sizeof bytes) != kOk) return kOk;
    const uint32_t got = answer_records(r, 1, sizeof bytes);
    if (got < 2) return kOk;
    uint16_t w = 0;
    std::memcpy(&w, bytes, 2);
    // The configuration holds eight lines; more than the answer carries or
    // the record holds are not copied.
    uint32_t lines = swap_word(w);
    if (lines > kMaxVrexLines) lines = kMaxVrexLines;
    if (2 + 4 * lines > got) lines = (got - 2) / 4;
    for (uint32_t i = 0; i < lines; ++i) {
        uint16_t s = 0, m = 0;
        std::memcpy(&s, bytes + 2 + 4 * i, 2);
        std::memcpy(&m, bytes + 4 + 4 * i, 2);
        ctx->Vrex[i] = VrexLine{swap_word(s), swap_word(m)};
    }
    ctx->wVrexLines = static_cast<uint16_t>(lines);
    return kOk;
}

bool read_ranges(LibHandle* h, int32_t record, uint32_t settings_only, uint32_t* out) {
    uint32_t count = 0, first = 0, last = 0;
    if (dt::read_prm_count_record(&count, &first, &last, record, h) != dt::kPrmDone) return false;
    uint32_t scan_count = 0, scan_first = 0, scan_last = kParamScanLast;
    if (dt::scan_prm_numbers(&scan_count, &scan_first, &scan_last, settings_only, h) != dt::kPrmDone) return false;
    const uint32_t v[6] = {count, scan_count, first, scan_first, last, scan_last};
    std::memcpy(out, v, sizeof v);
    return true;
}

}  // namespace

int16_t read_node_settings(LibHandle* h) {
    NodeContext* ctx = h->pNodeContext;
    read_vrex(h, ctx);
    if (!read_ranges(h, dt::kPrmRecordParameters, 0, ctx->ParamRanges)) return kControllerData;
    if (!read_ranges(h, dt::kPrmRecordSettings, 1, ctx->SettingRanges)) return kControllerData;
    if (dt::read_dt_diag_header(&ctx->DiagHeader[0], &ctx->DiagHeader[1], &ctx->DiagHeader[2], h) != dt::kDone) {
        return kControllerData;
    }
    ctx->wDiagRangeCount = 0;
    int32_t from = 0;
    for (int32_t start : kDiagStarts) {
        dt::DiagRangeInfo info{};
        const int32_t r = dt::find_dt_diag_range(start, from, &info, h);
        if (r == dt::kAbsent || r == dt::kCountTooLarge) return kControllerData;
        if (r != dt::kDone) continue;
        ctx->DiagRanges[ctx->wDiagRangeCount++] = DiagRangeEntry{info.iFirstNumber, info.iRecord};
        from = info.iRecord;
    }
    if (dt::read_dt_tofs_memory_map(h, h->wPathIndex, &ctx->ToolOffsetMap) != dt::kDone) return kControllerData;
    if (dt::read_dt_tofs_memory_map_bg(h, h->wPathIndex, &ctx->ToolOffsetMapBg) != dt::kDone) {
        ctx->ToolOffsetMapBg = ToolOffsetMemoryMap{};
    }
    uint32_t first[kRangeCapacity] = {}, last[kRangeCapacity] = {};
    uint16_t kinds[kRangeCapacity] = {};
    uint16_t count = kRangeCapacity;
    const int32_t ranges = dt::read_dt_number_ranges(&count, first, last, kinds, h);
    if (ranges == dt::kCountTooLarge) return kControllerData;
    if (ranges != dt::kDone) count = 0;
    ctx->wNumberRangeCount = count;
    for (uint16_t i = 0; i < count && i < kMaxNumberRanges; ++i) ctx->NumberRanges[i] = NumberRange{first[i], last[i], kinds[i]};

    uint8_t capability = 0, copy = 0;
    if (!first_byte(h, 9968, &capability) || !first_byte(h, 9968, &copy)) return kControllerData;
    ctx->wCapability = capability;
    ctx->wCapabilityCopy = copy;
    ctx->cMacroWriteRemap = bit(h, 10339, 0x80);
    ctx->cFlag10Option = bit(h, 9918, 0x01);
    ctx->cDncFlag = ctx->dwParamFlags == 2 ? 1 : 0;
    ctx->ToolManagementFlag = (bit(h, 9995, 0x80) || bit(h, 9906, 0x18)) ? 1 : 0;
    uint16_t selector = 0;
    dt::read_dt_transfer_channel(&selector, h);
    ctx->wTransferSelector = selector;
    const Answer ready = ask(h, kCmdNodeReady);
    ctx->dwNodeReady &= word(ready, 0);
    uint8_t status_byte = 0;
    ctx->cStatusParamByte = first_byte(h, 13104, &status_byte) ? status_byte : 0;
    return kOk;
}

int16_t read_path_settings(LibHandle* h) {
    PathRecord& p = h->pNodeContext->Paths[h->wPathIndex];
    const int32_t path = h->wPathIndex;

    const Answer kind = ask(h, kCmdOffsetKind);
    if (kind.result == kOk) {
        const uint32_t k = word(kind, 0);
        p.cOffsetKind10 = k == kOffsetKindTen ? 1 : 0;
        p.wOffsetKind = static_cast<uint16_t>(k == kOffsetKindTen ? 4 : k);
        p.dwOffsetWord = word(kind, 1);
        p.cDualKind = word(kind, 2) == 2 ? 1 : 0;
        p.cOffsetFlag2 = word(kind, 3) != 0 ? 1 : 0;
        p.cOffsetFlag3 = word(kind, 4) != 0 ? 1 : 0;
    }
    if (dt::read_dt_tofs_path_layout(h, path, &p.ToolOffsets) != dt::kDone) return kControllerData;
    p.dwCount13 = word(ask(h, kCmdCount13), 0);
    p.dwCount14 = word(ask(h, kCmdCount14), 0);
    const Answer pair16 = ask(h, kCmdPair16);
    p.dwPair16[0] = word(pair16, 0);
    p.dwPair16[1] = word(pair16, 1);
    const Answer w17 = ask(h, kCmdWord17);
    p.wWord17 = w17.result == kOk ? static_cast<uint16_t>(word(w17, 0)) : 0xFFFF;
    const Answer range = ask(h, kCmdRange1035);
    if (range.result == kOk) {
        p.dwRange1035[0] = word(range, 0);
        p.dwRange1035[1] = word(range, 1);
        p.dwRange1035[2] = 999;
        p.dwRange1035[3] = 99999999;
    }
    uint8_t b9928 = 0;
    if (first_byte(h, 9928, &b9928)) {
        p.cParam9928Flag = (b9928 & 0x80) ? 1 : 0;
        p.wParam9928Word = ((b9928 & 0xA0) == 0xA0) ? 16 : 0;
    }
    dt::CommandAddressEntry entries[kCommandAddressSlots] = {};
    int32_t entry_count = kCommandAddressSlots;
    if (dt::read_dt_cmd_addresses(&entry_count, entries, h, path) != dt::kDone) return kControllerData;
    if (entry_count < 0) entry_count = 0;
    if (entry_count > kCommandAddressSlots) entry_count = kCommandAddressSlots;
    p.dwCommandAddressCount = static_cast<uint32_t>(entry_count);
    static_assert(sizeof(CommandAddressSlot) == sizeof(dt::CommandAddressEntry), "command address slots");
    std::memcpy(p.CommandAddresses, entries, sizeof(CommandAddressSlot) * static_cast<size_t>(entry_count));
    p.cPathTypeFlag = (bit(h, 9820, 0x40) && p.cOffsetKind10) ? 1 : 0;
    if (p.cPathTypeFlag) dt::read_dt_path_type(&p.cPathTypeCache, h, path);
    p.dwWord5B = word(ask(h, kCmdWord5B), 0);
    p.cEightDigitPrograms = bit(h, 11317, 0x01);
    // Every kind's flag first, then the limits of the kinds it set.
    for (uint32_t k = 0; k < 3; ++k) {
        uint8_t present = 0;
        if (dt::read_dt_pmacro_kind_flag(h, path, static_cast<int32_t>(k), &present) != dt::kDone || !present) continue;
        if (ask(h, kCmdPcodeKind, 1, 1, k, kFlagPcode).result == kOk) p.cPcodeKinds[k] = 1;
    }
    for (uint32_t k = 0; k < 3; ++k) {
        if (!p.cPcodeKinds[k]) continue;
        p.dwPcodeLimits[k][0] = 33;
        p.dwPcodeLimits[k][1] = 100;
        p.dwPcodeLimits[k][2] = ask(h, kCmdPcodeKind, 999, 999, k, kFlagPcode).result == kOk ? 500 : 50;
    }
    dt::PcodeAreas areas{};
    if (dt::read_dt_pmacro_areas(h, path, &areas) == dt::kDone) {
        p.dwPcodeAreaCounts[0] = areas.dwCounts[0];
        p.dwPcodeAreaCounts[1] = areas.dwCounts[1];
        p.wPcodeAreaWords[0] = areas.wWords[0];
        p.wPcodeAreaWords[1] = areas.wWords[1];
    }
    const Answer pair69 = ask(h, kCmdPair69);
    p.cAnswer69 = pair69.result == kOk ? 1 : 0;
    p.iPair69[0] = static_cast<int32_t>(word(pair69, 0));
    p.iPair69[1] = static_cast<int32_t>(word(pair69, 1));
    p.cFlag70 = word(ask(h, kCmdFlag70), 0) != 0 ? 1 : 0;
    dt::PcodeExtArea ext{};
    if (dt::read_dt_pmacro_ext_area(h, path, &ext) == dt::kDone) {
        p.cPcodeExt = 1;
        p.cPcodeExtByte = ext.cByte != 0 ? 1 : 0;
        p.dwPcodeExtCount = ext.dwCount;
        p.wPcodeExtWord = ext.wWord;
    }
    const Answer messages = ask(h, kCmdMessageTypes);
    p.cMessageTypes[0] = word(messages, 0) != 0 ? 1 : 0;
    p.cMessageTypes[1] = word(messages, 16) != 0 ? 1 : 0;
    p.cMessageFlag = 1;
    uint8_t message_bit = 0;
    if (dt::test_prm_bit(h, 11931, 0x02, &message_bit) == dt::kPrmReaderDone) p.cMessageFlag = message_bit;
    // Every axis a path can have, not only the first 32.
    for (uint32_t axis = 1; axis <= 72 && axis <= 32 * std::size(p.dwAxisMask1006); ++axis) {
        uint8_t r = 0;
        if (dt::test_prm_bit_axis(h, 1006, 0x08, &r, axis) == dt::kPrmReaderDone && r) {
            p.dwAxisMask1006[(axis - 1) / 32] |= 1u << ((axis - 1) % 32);
        }
    }
    struct PunchBit {
        uint16_t number;
        uint8_t mask;
    };
    constexpr PunchBit kPunch[6] = {{9957, 0x01}, {9957, 0x10}, {16282, 0x20}, {9957, 0x04}, {9982, 0x01}, {16500, 0x01}};
    for (int i = 0; i < 6; ++i) p.PunchPathFlags[i] = bit(h, kPunch[i].number, kPunch[i].mask);
    const bool tool_option = bit(h, 9995, 0x80) || bit(h, 9906, 0x08) || bit(h, 9906, 0x10);
    p.ToolFreeTableFlag = (tool_option && bit(h, 9906, 0x02)) ? bit(h, 13210, 0x04) : 0;
    return kOk;
}

int16_t read_settings_at_open(LibHandle* h) {
    NodeContext* ctx = h->pNodeContext;
    select_path(h, 1);
    h->cOpenDone = 0;
    int16_t r = read_node_settings(h);
    h->cOpenDone = 1;
    if (r != kOk) return r;
    for (uint16_t p = 1; p <= ctx->wPathCount; ++p) {
        select_path(h, p);
        ctx->Paths[p - 1] = PathRecord{};
        h->cOpenDone = 0;
        r = read_path_settings(h);
        h->cOpenDone = 1;
        if (r != kOk) return r;
    }
    return kOk;
}

}  // namespace frame
