// Cutting conditions and the controller's parameter services.
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/frame/answer_records.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/settings/params.h"
#include "src/settings/requests.h"

namespace settings {
namespace {

using frame::kOk;

constexpr FixedRequest kExtendedValues{1, 0x2099, 0};
constexpr FixedRequest kPresetParams{1, 0x2144, frame::kPayloadBytes};
constexpr FixedRequest kValidateParams{1, 0x2145, frame::kPayloadU32};
constexpr FixedRequest kCancelParams{1, 0x2146, frame::kPayloadU32};
constexpr FixedRequest kToolLifeWrite{1, 0x2111, 0};
constexpr FixedRequest kCncId{1, 0x2188, frame::kPayloadU32};
constexpr FixedRequest kSramStatus{1, 0x218E, frame::kPayloadBytes};

constexpr uint32_t kCutCndArg = 0;
constexpr uint32_t kSmoothArg = 1;
constexpr uint32_t kPresetRecordBytes = 12;
// What one request's payload may hold; a longer list is refused.
constexpr uint32_t kPresetMaxBytes = 32767;
constexpr uint32_t kSramRecordsPerRequest = 30;
constexpr uint32_t kSramRecordBytes = 32;

// Cutting-condition parameters.
constexpr uint16_t kPrmCutCndOption = 9909;
constexpr uint16_t kPrmCutCndOptionB = 9925;
constexpr uint16_t kPrmCutCndOptionC = 9972;
constexpr int16_t kPrmListNumberA = 13628;
constexpr int16_t kPrmListNumberB = 13629;
constexpr int16_t kPrmAutoLevel = 13634;
constexpr uint16_t kCutCndBaseFlags = 0x01E3;
constexpr uint16_t kCutCndOptionalFlags = 0x001C;
constexpr uint16_t kCutCndListAFlag = 0x0200;
constexpr uint16_t kCutCndListBFlag = 0x0400;

struct CutCndClass {
    int16_t levels[9];
    int16_t list_a;
    int16_t list_b;
};
constexpr CutCndClass kCutCndClasses[3] = {
    {{13610, 13612, 13614, 13616, 13618, 13620, 13622, 13624, 13626}, 13630, 13631},
    {{13611, 13613, 13615, 13617, 13619, 13621, 13623, 13625, 13627}, 13632, 13633},
    {{1660, 1772, 1788, 1789, 1790, 1737, 1769, 1783, 1432}, 0, 0},  // lists named by 13628, 13629
};

bool cutcnd_available(LibHandle* h) {
    uint8_t a = 0, b = 0, c = 0;
    if (dt::test_prm_bit(h, kPrmCutCndOption, 0x08, &a) != dt::kPrmReaderDone || !a) return false;
    const bool has_b = dt::test_prm_bit(h, kPrmCutCndOptionB, 0x08, &b) == dt::kPrmReaderDone && b;
    const bool has_c = dt::test_prm_bit(h, kPrmCutCndOptionC, 0x80, &c) == dt::kPrmReaderDone && c;
    return has_b || has_c;
}

// One read into a cleared local record; the result is not examined: a
// parameter that cannot be read leaves its place untouched.
bool read_one(uint16_t handle, int16_t number, int16_t axis, int16_t length, ParamDataRecord* record) {
    std::memset(record, 0, sizeof *record);
    return cnc_rdparam(handle, number, axis, length, record) == kOk;
}

void read_reals(uint16_t handle, int16_t number, ScaledValue* out32) {
    ParamDataRecord r;
    if (read_one(handle, number, -1, 260, &r)) std::memcpy(out32, r.u.Reals, 32 * sizeof(ScaledValue));
}

void read_list(uint16_t handle, int16_t number, CutCondList* list) {
    list->wNumber = static_cast<uint16_t>(number);
    list->cAxis = -1;
    list->cType = 3;
    ParamDataRecord r;
    if (read_one(handle, number, -1, 132, &r)) std::memcpy(list->iValues, r.u.iValues, 32 * sizeof(int32_t));
}

int32_t dword_of(uint16_t handle, int16_t number) {
    ParamDataRecord r;
    return read_one(handle, number, 0, 12, &r) ? r.u.iValues[0] : 0;
}

}  // namespace

int16_t set_cutcnd_exval(LibHandle* h) {
    uint8_t answer[kDiscardBytes];
    return exchange_fixed(h, kExtendedValues, kCutCndArg, 0, 0, 0, answer, sizeof answer);
}

int16_t set_smth_exval(LibHandle* h) {
    uint8_t answer[kDiscardBytes];
    return exchange_fixed(h, kExtendedValues, kSmoothArg, 0, 0, 0, answer, sizeof answer);
}

int16_t preset_prm(LibHandle* h, uint16_t count, const void* records) {
    const uint32_t bytes = static_cast<uint32_t>(count) * kPresetRecordBytes;
    if (bytes > kPresetMaxBytes) return frame::kBadLength;
    // Records past the mailbox would run into the next one.
    frame::reset_call_context(h);
    const frame::MailboxRequest room_of = frame::make_request(kPresetParams.cls, kPresetParams.command);
    if (bytes > mailbox_room(h, room_of)) return frame::kBadLength;
    // The exchange delivers the answer into the payload buffer: use a copy.
    static thread_local uint8_t payload[kPresetMaxBytes + kDiscardBytes];
    std::memcpy(payload, records, bytes);
    return exchange_fixed(h, kPresetParams, count, 0, 0, static_cast<int16_t>(bytes), payload, sizeof payload);
}

int16_t validate_prm(LibHandle* h, uint16_t value) {
    uint8_t answer[kDiscardBytes];
    return exchange_fixed(h, kValidateParams, value, 0, 0, 0, answer, sizeof answer);
}

int16_t cancel_prm(LibHandle* h, uint16_t value) {
    uint8_t answer[kDiscardBytes];
    return exchange_fixed(h, kCancelParams, value, 0, 0, 0, answer, sizeof answer);
}

int16_t write_ftl(LibHandle* h, int16_t value, uint8_t value2) {
    uint8_t answer[kDiscardBytes];
    return exchange_fixed(h, kToolLifeWrite, static_cast<uint32_t>(static_cast<int32_t>(value)), value2, 0, 0, answer,
                          sizeof answer);
}

int16_t read_cnc_id(LibHandle* h, uint32_t* words) {
    uint32_t answer[NCL_CNC_ID_WORDS] = {};
    frame::MailboxRequest q{};
    const int16_t r = exchange_fixed(h, kCncId, 0, 0, 0, 0, answer, sizeof answer, &q);
    if (r != kOk) return r;
    const uint32_t got = frame::answer_records(q, sizeof(uint32_t), NCL_CNC_ID_WORDS);
    std::memcpy(words, answer, got * sizeof(uint32_t));
    return kOk;
}

int16_t read_sram_status(LibHandle* h, SramStatusRecord* records, int16_t start, int16_t* count) {
    if (*count < 1) return frame::kBadNumber;
    if (start < 0) return frame::kBadData;
    const uint32_t end = static_cast<uint32_t>(start) + static_cast<uint32_t>(*count);
    uint32_t received = 0;
    uint32_t i = static_cast<uint32_t>(start);
    auto* out = reinterpret_cast<uint8_t*>(records);
    while (i < end) {
        const uint32_t ask = end - i < kSramRecordsPerRequest ? end - i : kSramRecordsPerRequest;
        frame::MailboxRequest q{};
        // The answer goes straight to the caller's records: its room is what
        // the caller asked for.
        const int16_t r = exchange_fixed(h, kSramStatus, i + 1, end, ask, 0, out + received * kSramRecordBytes,
                                         ask * kSramRecordBytes, &q);
        if (r != kOk) {
            if (received == 0 && i == static_cast<uint32_t>(start)) return r;
            break;
        }
        const uint32_t got = frame::answer_records(q, kSramRecordBytes, ask);
        received += got;
        if (got < ask) break;
        i += got;
    }
    for (uint32_t k = 0; k < received; ++k) records[k].wWord0 = frame::swap_word(records[k].wWord0);
    *count = static_cast<int16_t>(received);
    return kOk;
}

}  // namespace settings

using frame::guarded;
using settings::kCutCndClasses;

extern "C" {

NCL_API int16_t cnc_rdcdslctprmm(uint16_t handle, int16_t cls, uint16_t* flags, CutCondRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdcdslctprmm), [&](LibHandle* h) -> int16_t {
        if (!settings::cutcnd_available(h)) return frame::kNoCapability;
        if (cls < 1 || cls > 3) return frame::kBadAttribute;
        if (flags == nullptr || record == nullptr) return frame::kBadData;
        uint8_t optional = 0;
        uint16_t f = settings::kCutCndBaseFlags;
        if (dt::test_prm_bit(h, settings::kPrmCutCndOption, 0x10, &optional) == dt::kPrmReaderDone && optional) {
            f |= settings::kCutCndOptionalFlags;
        }
        const int32_t list_a = settings::dword_of(handle, settings::kPrmListNumberA);
        const int32_t list_b = settings::dword_of(handle, settings::kPrmListNumberB);
        if (list_a != 0) f |= settings::kCutCndListAFlag;
        if (list_b != 0) f |= settings::kCutCndListBFlag;
        *flags = f;

        const settings::CutCndClass& c = kCutCndClasses[cls - 1];
        if (cls != 3) {
            settings::read_list(handle, c.list_a, &record->ListA);
            settings::read_list(handle, c.list_b, &record->ListB);
        } else {
            for (auto [number, list] : {std::pair{list_a, &record->ListA}, std::pair{list_b, &record->ListB}}) {
                int16_t first = static_cast<int16_t>(number & 0xFFFF), last = first, length = sizeof(CutCondList);
                cnc_rdparar(handle, &first, -1, &last, &length, list);
            }
        }
        ParamDataRecord r;
        settings::read_reals(handle, c.levels[0], record->L0);
        if (settings::read_one(handle, c.levels[1], 0, 12, &r)) record->iL1 = r.u.cValues[0];
        if (f & 0x04) settings::read_reals(handle, c.levels[2], record->L2);
        if (f & 0x08) settings::read_reals(handle, c.levels[3], record->L3);
        if ((f & 0x10) && settings::read_one(handle, c.levels[4], 0, 12, &r)) record->cL4 = r.u.cValues[0];
        settings::read_reals(handle, c.levels[5], record->L5);
        if (settings::read_one(handle, c.levels[6], -1, 68, &r)) std::memcpy(record->wL6, r.u.wValues, sizeof record->wL6);
        settings::read_reals(handle, c.levels[7], record->L7);
        settings::read_reals(handle, c.levels[8], record->L8);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_cdautoset(uint16_t handle, int16_t reserved, int16_t level) {
    return guarded(handle, NCL_GUARD(cnc_cdautoset), [&](LibHandle* h) -> int16_t {
        if (!settings::cutcnd_available(h)) return frame::kNoCapability;
        if (level < 1 || level > 10) return frame::kBadAttribute;
        if (reserved != 0) return frame::kBadData;
        ParamDataRecord r{};
        r.wNumber = settings::kPrmAutoLevel;
        r.wAxis = 0;
        r.u.cValues[0] = static_cast<int8_t>(level);
        if (cnc_wrparam(handle, 5, &r) != frame::kOk) return frame::kSystemError;
        return cnc_set_cutcnd_exval(handle);
    });
}

NCL_API int16_t cnc_set_cutcnd_exval(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_set_cutcnd_exval), [](LibHandle* h) { return settings::set_cutcnd_exval(h); });
}

NCL_API int16_t cnc_set_smth_exval(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_set_smth_exval), [](LibHandle* h) { return settings::set_smth_exval(h); });
}

NCL_API int16_t cnc_preset_prm(uint16_t handle, uint16_t count, const void* records) {
    return guarded(handle, NCL_GUARD(cnc_preset_prm), [&](LibHandle* h) -> int16_t {
        if (records == nullptr) return frame::kBadData;
        return settings::preset_prm(h, count, records);
    });
}

NCL_API int16_t cnc_validate_prm(uint16_t handle, uint16_t value) {
    return guarded(handle, NCL_GUARD(cnc_validate_prm), [&](LibHandle* h) { return settings::validate_prm(h, value); });
}

NCL_API int16_t cnc_cancel_prm(uint16_t handle, uint16_t value) {
    return guarded(handle, NCL_GUARD(cnc_cancel_prm), [&](LibHandle* h) { return settings::cancel_prm(h, value); });
}

NCL_API int16_t cnc_wrftl(uint16_t handle, int16_t value, uint8_t value2) {
    return guarded(handle, NCL_GUARD(cnc_wrftl), [&](LibHandle* h) { return settings::write_ftl(h, value, value2); });
}

NCL_API int16_t cnc_rdcncid(uint16_t handle, uint32_t* words) {
    return guarded(handle, NCL_GUARD(cnc_rdcncid), [&](LibHandle* h) -> int16_t {
        if (words == nullptr) return frame::kBadData;
        return settings::read_cnc_id(h, words);
    });
}

NCL_API int16_t cnc_sramstat(uint16_t handle, int16_t start, int16_t* count, SramStatusRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_sramstat), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        return settings::read_sram_status(h, records, start, count);
    });
}

}  // extern "C"
