// Magazine and pot properties: the caller's records have the wire layout in
// host byte order; the wire records are big-endian.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/record_codec.h"
#include "src/frame/session.h"
#include "src/tools/common.h"
#include "src/tools/tools.h"

namespace tools {
namespace {

using frame::codec::Field;
using frame::codec::Kind;

constexpr uint16_t kCmdMagRead = 0x10C9;
constexpr uint16_t kCmdMagWrite = 0x2164;
constexpr uint16_t kCmdMagDelete = 0x2166;
constexpr uint16_t kCmdPotRead = 0x10CA;
constexpr uint16_t kCmdPotWrite = 0x2165;
constexpr uint16_t kCmdPotDelete = 0x2167;

constexpr int32_t kAllMagazines = -1;
constexpr int32_t kMagSlots = 8;
constexpr uint32_t kMagBytes = sizeof(MagPropertyRecord);
constexpr uint32_t kMagPayload = kMagSlots * kMagBytes;
constexpr uint32_t kMagNumberSlot = 4;
constexpr int32_t kPotPerRequest = 20;
constexpr uint32_t kPotBytes = sizeof(PotPropertyRecord);

constexpr Field kMagNumber[] = {{0, 2, 0, 2, Kind::Unsigned}};
constexpr Field kMagWritten[] = {
    {0, 2, 0, 2, Kind::Unsigned},   {4, 1, 4, 1, Kind::Unsigned},   {12, 4, 12, 4, Kind::Unsigned},
    {16, 4, 16, 4, Kind::Unsigned}, {20, 4, 20, 4, Kind::Unsigned}, {24, 4, 24, 4, Kind::Unsigned},
};
constexpr Field kMagRead[] = {
    {0, 2, 0, 2, Kind::Unsigned},   {4, 1, 4, 1, Kind::Unsigned},   {8, 2, 8, 2, Kind::Unsigned},
    {10, 2, 10, 2, Kind::Unsigned}, {12, 4, 12, 4, Kind::Unsigned}, {16, 4, 16, 4, Kind::Unsigned},
    {20, 4, 20, 4, Kind::Unsigned}, {24, 4, 24, 4, Kind::Unsigned},
};
#define NCL_POT_VALUE(i) {static_cast<uint16_t>(8 + 4 * (i)), 4, static_cast<uint16_t>(8 + 4 * (i)), 4, Kind::Unsigned}
constexpr Field kPotFields[] = {
    {0, 2, 0, 2, Kind::Unsigned}, {2, 2, 2, 2, Kind::Unsigned}, {4, 1, 4, 1, Kind::Unsigned},
    {5, 1, 5, 1, Kind::Unsigned}, NCL_POT_VALUE(0), NCL_POT_VALUE(1), NCL_POT_VALUE(2), NCL_POT_VALUE(3),
    NCL_POT_VALUE(4), NCL_POT_VALUE(5), NCL_POT_VALUE(6), NCL_POT_VALUE(7), NCL_POT_VALUE(8), NCL_POT_VALUE(9),
};
#undef NCL_POT_VALUE

constexpr auto kMagNumberTable = frame::codec::table(kMagNumber);
constexpr auto kMagWrittenTable = frame::codec::table(kMagWritten);
constexpr auto kMagReadTable = frame::codec::table(kMagRead);
constexpr auto kPotTable = frame::codec::table(kPotFields);

bool valid_mag_count(int32_t c) { return c == kAllMagazines || (c >= 1 && c <= kMagSlots); }
int32_t mag_records(int32_t c) { return c == kAllMagazines ? kMagSlots : c; }
// An answer count with its sign inverted: the records deleted, which the
// controller cannot make fewer than none nor more than were asked for.
int16_t deleted_of(int16_t answered, int32_t asked) {
    return static_cast<int16_t>(std::clamp(-static_cast<int32_t>(answered), 0, asked));
}

int32_t pot_list(LibHandle* h, bool write, int16_t selector, int16_t start, int16_t* count,
                 PotPropertyRecord* records) {
    frame::reset_call_context(h);
    if (*count < 1) return frame::kBadLength;
    const int32_t total = *count;
    *count = 0;
    uint8_t buffer[kPotPerRequest * kPotBytes];
    int32_t done_count = 0;
    const int16_t r = list::run_requests(
        {kPotPerRequest, !write, true}, total, &done_count, [&](int32_t done, int32_t m, int32_t* got) -> int32_t {
            std::memset(buffer, 0, sizeof buffer);
            const uint32_t bytes = static_cast<uint32_t>(m) * kPotBytes;
            if (write)
                for (int32_t i = 0; i < m; ++i)
                    frame::codec::encode(kPotTable, &records[done + i], kPotBytes, buffer + i * kPotBytes, kPotBytes);
            int16_t answered = 0;
            uint32_t held = 0;
            const int16_t res = exchange_in_buffer(h, write ? kClass1 : kClass0, write ? kCmdPotWrite : kCmdPotRead,
                                                   sign_extend16(selector), static_cast<uint32_t>(m),
                                                   sign_extend16(start) + static_cast<uint32_t>(done), kTypeBytes,
                                                   static_cast<int32_t>(bytes), buffer, bytes, &held, &answered);
            if (write) {
                *got = records_reported(answered, kPotBytes);
                return res;
            }
            if (res != frame::kOk) return res;
            *got = std::min(records_in(held, kPotBytes), m);
            for (int32_t i = 0; i < *got; ++i)
                frame::codec::decode(kPotTable, buffer + i * kPotBytes, kPotBytes, &records[done + i], kPotBytes);
            return res;
        });
    *count = static_cast<int16_t>(done_count);
    return r;
}

}  // namespace

int32_t read_mag_properties(LibHandle* h, int16_t* count, MagPropertyRecord records[8]) {
    frame::reset_call_context(h);
    const int32_t c = *count;
    if (!valid_mag_count(c)) return frame::kBadLength;
    const int32_t n = mag_records(c);
    *count = 0;
    uint8_t buffer[kMagPayload] = {};
    if (c != kAllMagazines)
        for (int32_t i = 0; i < n; ++i)
            frame::codec::encode(kMagNumberTable, &records[i], kMagBytes, buffer + i * kMagBytes, kMagBytes);
    uint32_t held = 0;
    const int16_t r = exchange_in_buffer(h, kClass0, kCmdMagRead, 0, static_cast<uint32_t>(c), 0, kTypeBytes,
                                         kMagPayload, buffer, kMagPayload, &held);
    if (r != frame::kOk) return r;
    const int32_t m = std::min(records_in(held, kMagBytes), n);
    for (int32_t i = 0; i < m; ++i)
        frame::codec::decode(kMagReadTable, buffer + i * kMagBytes, kMagBytes, &records[i], kMagBytes);
    *count = static_cast<int16_t>(m);
    return frame::kOk;
}

int32_t write_mag_properties(LibHandle* h, int16_t* count, const MagPropertyRecord records[8]) {
    frame::reset_call_context(h);
    const int32_t c = *count;
    if (!valid_mag_count(c)) return frame::kBadLength;
    const int32_t n = mag_records(c);
    *count = 0;
    uint8_t buffer[kMagPayload] = {};
    for (int32_t i = 0; i < n; ++i)
        frame::codec::encode(kMagWrittenTable, &records[i], kMagBytes, buffer + i * kMagBytes, kMagBytes);
    int16_t answered = 0;
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdMagWrite, 0, static_cast<uint32_t>(c), 0, kTypeBytes,
                                         kMagPayload, buffer, kMagPayload, nullptr, &answered);
    if (r != frame::kOk) return r;
    *count = static_cast<int16_t>(std::min(records_reported(answered, kMagBytes), n));
    return frame::kOk;
}

int32_t delete_mag_properties(LibHandle* h, int16_t* count, const uint32_t numbers[8]) {
    frame::reset_call_context(h);
    const int32_t c = *count;
    if (!valid_mag_count(c)) return frame::kBadLength;
    *count = 0;
    uint8_t buffer[kMagSlots * kMagNumberSlot] = {};
    if (c != kAllMagazines)
        for (int32_t i = 0; i < c; ++i) frame::store_be16(buffer + i * kMagNumberSlot, static_cast<uint16_t>(numbers[i]));
    int16_t answered = 0;
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdMagDelete, 0, static_cast<uint32_t>(c), 0, kTypeBytes,
                                         sizeof buffer, buffer, sizeof buffer, nullptr, &answered);
    if (r != frame::kOk) return r;
    *count = deleted_of(answered, mag_records(c));
    return frame::kOk;
}

int32_t read_pot_properties(LibHandle* h, int16_t selector, int16_t start, int16_t* count, PotPropertyRecord* records) {
    return pot_list(h, false, selector, start, count, records);
}

int32_t write_pot_properties(LibHandle* h, int16_t selector, int16_t start, int16_t* count,
                             const PotPropertyRecord* records) {
    return pot_list(h, true, selector, start, count, const_cast<PotPropertyRecord*>(records));
}

int32_t delete_pot_properties(LibHandle* h, int16_t selector, int16_t start, int16_t* count) {
    frame::reset_call_context(h);
    const int32_t c = *count;
    if (c < 1) return frame::kBadLength;
    *count = 0;
    int16_t answered = 0;
    const int16_t r = exchange_in_buffer(h, kClass1, kCmdPotDelete, sign_extend16(selector), static_cast<uint32_t>(c),
                                         sign_extend16(start), kTypeNone, 0, nullptr, 0, nullptr, &answered);
    if (r != frame::kOk) return r;
    *count = deleted_of(answered, c);
    return frame::kOk;
}

}  // namespace tools

namespace {

using frame::guarded;
namespace list = settings::list;

constexpr int32_t kPotPerCall = 20;

bool mag_count_ok(int16_t* count) {
    if (*count == -1 || (*count >= 1 && *count <= 8)) return true;
    *count = 0;
    return false;
}

int16_t pot_front(LibHandle* h, bool write, int16_t selector, int16_t start, int16_t* count,
                  PotPropertyRecord* records) {
    if (count == nullptr || records == nullptr) return frame::kBadData;
    if (*count < 1) {
        *count = 0;
        return frame::kBadLength;
    }
    PotPropertyRecord buffer[kPotPerCall];
    const int32_t total = *count;
    *count = 0;
    const list::FrontResult res = list::run_calls(
        {kPotPerCall, list::NextStart::ByAsked, list::FailureCount::DoneAndK, !write}, start, total,
        [&](int32_t next, int32_t done, int32_t n, int32_t* k) -> int32_t {
            int16_t c = static_cast<int16_t>(n);
            if (write) {
                std::memcpy(buffer, records + done, sizeof(PotPropertyRecord) * static_cast<size_t>(n));
                const int32_t r = tools::write_pot_properties(h, selector, static_cast<int16_t>(next), &c, buffer);
                *k = c;
                return r;
            }
            const int32_t r = tools::read_pot_properties(h, selector, static_cast<int16_t>(next), &c, buffer);
            if (r != frame::kOk) {
                *k = 0;  // nothing of this call reached the caller
                return r;
            }
            *k = std::clamp<int32_t>(c, 0, n);
            std::memcpy(records + done, buffer, sizeof(PotPropertyRecord) * static_cast<size_t>(*k));
            return r;
        });
    if (res.write_count) *count = static_cast<int16_t>(res.count);
    return res.result;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdmag_property(uint16_t handle, int16_t* count, MagPropertyRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdmag_property), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        if (!mag_count_ok(count)) return frame::kBadLength;
        int16_t k = *count;
        *count = 0;
        MagPropertyRecord buffer[8] = {};
        if (k != -1)
            for (int16_t i = 0; i < k; ++i) buffer[i].wMagazine = records[i].wMagazine;
        const int16_t r = static_cast<int16_t>(tools::read_mag_properties(h, &k, buffer));
        if (r != frame::kOk) return r;
        for (int16_t i = 0; i < k; ++i) {
            MagPropertyRecord& out = records[i];
            out.wMagazine = buffer[i].wMagazine;
            out.cValue1 = buffer[i].cValue1;
            out.wValue2 = buffer[i].wValue2;
            out.wValue3 = buffer[i].wValue3;
            std::memcpy(out.dwValues4to7, buffer[i].dwValues4to7, sizeof out.dwValues4to7);
        }
        *count = k;
        return r;
    });
}

NCL_API int16_t cnc_wrmag_property(uint16_t handle, int16_t* count, const MagPropertyRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrmag_property), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        if (!mag_count_ok(count)) return frame::kBadLength;
        int16_t k = *count;
        MagPropertyRecord buffer[8] = {};
        std::memcpy(buffer, records, sizeof(MagPropertyRecord) * static_cast<size_t>(k == -1 ? 8 : k));
        *count = 0;
        const int16_t r = static_cast<int16_t>(tools::write_mag_properties(h, &k, buffer));
        if (r == frame::kOk) *count = k;
        return r;
    });
}

NCL_API int16_t cnc_delmag_property(uint16_t handle, int16_t* count, const uint32_t* numbers) {
    return guarded(handle, NCL_GUARD(cnc_delmag_property), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || (numbers == nullptr && *count != -1)) return frame::kBadData;
        if (!mag_count_ok(count)) return frame::kBadLength;
        int16_t k = *count;
        *count = 0;
        uint32_t buffer[8] = {};
        if (k != -1)
            for (int16_t i = 0; i < k; ++i) buffer[i] = numbers[i] & 0xFFFFu;
        const int16_t r = static_cast<int16_t>(tools::delete_mag_properties(h, &k, buffer));
        if (r == frame::kOk) *count = k;
        return r;
    });
}

NCL_API int16_t cnc_rdpot_property(uint16_t handle, int16_t selector, int16_t start, int16_t* count,
                                   PotPropertyRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdpot_property),
                   [&](LibHandle* h) { return pot_front(h, false, selector, start, count, records); });
}

NCL_API int16_t cnc_wrpot_property(uint16_t handle, int16_t selector, int16_t start, int16_t* count,
                                   const PotPropertyRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrpot_property), [&](LibHandle* h) {
        return pot_front(h, true, selector, start, count, const_cast<PotPropertyRecord*>(records));
    });
}

NCL_API int16_t cnc_delpot_property(uint16_t handle, int16_t selector, int16_t start, int16_t* count) {
    return guarded(handle, NCL_GUARD(cnc_delpot_property), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        if (*count < 1) {
            *count = 0;
            return frame::kBadLength;
        }
        int16_t k = *count;
        *count = 0;
        const int16_t r = static_cast<int16_t>(tools::delete_pot_properties(h, selector, start, &k));
        if (r == frame::kOk) *count = k;
        return r;
    });
}

}  // extern "C"
