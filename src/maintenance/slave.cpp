// The slave-controller manager. Byte payloads carry their numbers
// big-endian; the answers are taken no further than their receive areas.
#include "src/frame/diag_common.h"
#include "src/maintenance/slave.h"

#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace maintenance {
namespace {

using frame::load_be16;
using frame::load_be32;
using frame::swap_dword;
using frame::swap_word;

constexpr uint16_t kClass1 = 1;
constexpr uint16_t kClass3 = 3;
constexpr uint16_t kTypeBytes = frame::kPayloadBytes;

constexpr uint16_t kCmdInit = 0x20C4;
constexpr uint16_t kCmdSystem = 0x20C5;
constexpr uint16_t kCmdGetStart = 0x20C6;
constexpr uint16_t kCmdGetEnd = 0x20C7;
constexpr uint16_t kCmdPage = 0x20C8;
constexpr uint16_t kCmdWrite = 0x20C9;
constexpr uint16_t kCmdTransferRead = 0x20CA;
constexpr uint16_t kCmdTransferWrite = 0x20CB;
constexpr uint16_t kCmdTransferReadC3 = 0x302B;
constexpr uint16_t kCmdTransferWriteC3 = 0x302C;
constexpr uint16_t kCmdIoChannel = 0x20E3;

constexpr uint32_t kInitArea = 4 + 4 * NCL_WVT_INIT_VALUES;
constexpr uint32_t kSystemArea = 12;
constexpr uint32_t kEntryBytes = 8;
constexpr uint32_t kPageArea = kEntryBytes * NCL_WVT_PAGE_ENTRIES;
constexpr uint32_t kTransferPayload = 144;

// One request; `buffer` holds what goes out and receives the answer.
int16_t request(LibHandle* h, uint16_t cls, uint16_t command, uint32_t a1, uint32_t a2, uint32_t a3, int32_t count,
                uint8_t* buffer, uint32_t capacity, uint32_t* bytes = nullptr) {
    frame::reset_call_context(h);
    return frame::exchange_in_buffer(h, cls, command, a1, a2, a3, kTypeBytes, static_cast<uint32_t>(count), buffer,
                                     capacity, bytes);
}

void put_entry(uint8_t* wire, const WvtParamEntry& e) {
    frame::store_be32(wire, e.dwNumber);
    frame::store_be16(wire + 4, e.wValue);
    wire[6] = e.cByte1;
    wire[7] = e.cByte2;
}

WvtParamEntry get_entry(const uint8_t* wire) {
    return WvtParamEntry{load_be32(wire), load_be16(wire + 4), wire[6], wire[7]};
}

int16_t transfer(LibHandle* h, const uint8_t* record, uint16_t command, uint16_t command_c3) {
    uint8_t payload[kTransferPayload] = {};
    uint32_t v = 0;
    std::memcpy(&v, record, 4);
    frame::store_be32(payload, v);
    std::memcpy(&v, record + 4, 4);
    frame::store_be32(payload + 4, v);
    std::memcpy(payload + 8, record + 8, kWvtTransferBytes - 8);
    uint16_t selector = 0;
    if (dt::read_dt_transfer_channel(&selector, h) != dt::kDone) selector = 0;
    return selector != 0 ? request(h, kClass3, command_c3, 0, 0, 0, kTransferPayload, payload, sizeof payload)
                         : request(h, kClass1, command, 0, 0, 0, kTransferPayload, payload, sizeof payload);
}

}  // namespace

int16_t init_wvt(LibHandle* h, uint32_t unit, int32_t* out) {
    uint8_t area[kInitArea] = {};
    uint32_t bytes = 0;
    const int16_t r = request(h, kClass1, kCmdInit, unit, 0, 0, 0, area, sizeof area, &bytes);
    if (r != frame::kOk) return r;
    // Only the values the answer holds, and never more than the area.
    const uint32_t held = bytes >= 4 ? (bytes - 4) / 4 : 0;
    const uint32_t n = std::min<uint32_t>(load_be32(area), held);
    out[0] = static_cast<int32_t>(n);
    for (uint32_t i = 0; i < n; ++i) out[1 + i] = static_cast<int32_t>(load_be32(area + 4 + 4 * i));
    return frame::kOk;
}

int16_t check_wvt_alarm(LibHandle* h, uint32_t, uint32_t* alarm) {
    frame::reset_call_context(h);
    uint32_t word = 0;
    if (dt::read_dt_wvt_alarm(&word, h) != dt::kDone) return frame::kControllerData;
    *alarm = word;
    return frame::kOk;
}

int16_t read_wvt_system_data(LibHandle* h, uint32_t unit, uint32_t value, uint8_t record[12]) {
    uint8_t area[kSystemArea] = {};
    const int16_t r = request(h, kClass1, kCmdSystem, unit, value, 0, 0, area, sizeof area);
    if (r != frame::kOk) return r;
    std::memcpy(record + 4, area + 4, 8);
    return frame::kOk;
}

int16_t start_wvt_get(LibHandle* h, uint32_t unit, uint32_t first, uint32_t second, const uint32_t pair[2]) {
    uint8_t payload[8];
    frame::store_be32(payload, pair[0]);
    frame::store_be32(payload + 4, pair[1]);
    return request(h, kClass1, kCmdGetStart, unit, first, second, sizeof payload, payload, sizeof payload);
}

int16_t get_wvt_data(LibHandle* h, uint32_t, uint32_t, uint32_t kind, WvtDataRecord* out) {
    frame::reset_call_context(h);
    dt::WvtData d{};
    if (dt::read_dt_wvt_data(static_cast<int32_t>(kind), &d, h) != dt::kDone) return frame::kControllerData;
    switch (kind) {
        case 0:
        case 1:
            out->dwValue1 = swap_dword(d.dwWord4);
            out->dwValue2 = swap_dword(d.dwWord8);
            break;
        case 2:
            for (int i = 0; i < 20; ++i) {
                out->dwList1[i] = swap_dword(d.dwWords12[i]);
                out->dwList2[i] = swap_dword(d.dwWords92[i]);
                out->wList3[i] = swap_word(d.wWords172[i]);
                out->wList4[i] = swap_word(d.wWords212[i]);
            }
            break;
        case 3:
            std::memcpy(out->cList5, d.cBytes252, sizeof out->cList5);
            for (int i = 0; i < 40; ++i) out->wList6[i] = swap_word(d.wWords292[i]);
            break;
        default: break;
    }
    out->dwValue3 = swap_dword(d.dwWord372);
    out->dwValue4 = swap_dword(d.dwWord376);
    return frame::kOk;
}

int16_t end_wvt_get(LibHandle* h, uint32_t unit, uint32_t first, uint32_t second) {
    return request(h, kClass1, kCmdGetEnd, unit, first, second, 0, nullptr, 0);
}

int16_t read_wvt_param_page(LibHandle* h, uint32_t unit, uint32_t first, uint32_t second, int16_t count,
                            WvtParamEntry* out) {
    // The request's element count says how many entries are wanted; the
    // bytes it declares go out as zeros. A page holds 20 entries: no more
    // are asked for, so what goes out stays within the mailbox.
    const uint32_t wanted = std::clamp<int32_t>(count, 0, NCL_WVT_PAGE_ENTRIES);
    uint8_t area[kPageArea] = {};
    uint32_t bytes = 0;
    const int16_t r = request(h, kClass1, kCmdPage, unit, first, second, static_cast<int32_t>(wanted), area,
                              sizeof area, &bytes);
    if (r != frame::kOk) return r;
    const uint32_t n = std::min<uint32_t>(wanted, bytes / kEntryBytes);
    for (uint32_t i = 0; i < n; ++i) out[i] = get_entry(area + kEntryBytes * i);
    return frame::kOk;
}

int16_t write_wvt_param(LibHandle* h, uint32_t unit, uint32_t first, uint32_t second, WvtParamEntry* entry) {
    uint8_t payload[kEntryBytes];
    put_entry(payload, *entry);
    const int16_t r = request(h, kClass1, kCmdWrite, unit, first, second, kEntryBytes, payload, sizeof payload);
    if (r == frame::kOk) *entry = get_entry(payload);
    return r;
}

int16_t read_wvt_param_tp(LibHandle* h, const uint8_t record[kWvtTransferBytes]) {
    return transfer(h, record, kCmdTransferRead, kCmdTransferReadC3);
}

int16_t write_wvt_param_tp(LibHandle* h, const uint8_t record[kWvtTransferBytes]) {
    return transfer(h, record, kCmdTransferWrite, kCmdTransferWriteC3);
}

int16_t read_wvt_io_channel(LibHandle* h, uint32_t* channel) {
    uint8_t area[4] = {};
    const int16_t r = request(h, kClass1, kCmdIoChannel, 0, 0, 0, sizeof area, area, sizeof area);
    if (r == frame::kOk) *channel = load_be32(area);
    return r;
}

}  // namespace maintenance

namespace {

using frame::guarded;

constexpr int32_t kUnits = 4;
inline bool bad_unit(int32_t unit) { return unit < 0 || unit >= kUnits; }

}  // namespace

extern "C" {

NCL_API int16_t cnc_wvtinit(uint16_t handle, int32_t unit, int32_t* values) {
    return guarded(handle, NCL_GUARD(cnc_wvtinit), [&](LibHandle* h) -> int16_t {
        if (bad_unit(unit)) return frame::kBadNumber;
        if (values == nullptr) return frame::kBadData;
        return maintenance::init_wvt(h, static_cast<uint32_t>(unit), values);
    });
}

NCL_API int16_t cnc_wvtchkalm(uint16_t handle, int32_t unit, uint32_t* alarm) {
    return guarded(handle, NCL_GUARD(cnc_wvtchkalm), [&](LibHandle* h) -> int16_t {
        if (bad_unit(unit)) return frame::kBadNumber;
        if (alarm == nullptr) return frame::kBadData;
        return maintenance::check_wvt_alarm(h, static_cast<uint32_t>(unit), alarm);
    });
}

NCL_API int16_t cnc_wvtsysdt(uint16_t handle, int32_t unit, uint32_t value, WvtSystemRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wvtsysdt), [&](LibHandle* h) -> int16_t {
        if (bad_unit(unit)) return frame::kBadNumber;
        if (record == nullptr) return frame::kBadData;
        return maintenance::read_wvt_system_data(h, static_cast<uint32_t>(unit), value,
                                                 reinterpret_cast<uint8_t*>(record));
    });
}

NCL_API int16_t cnc_wvtgetstart(uint16_t handle, int32_t unit, uint32_t first, uint32_t second, const uint32_t* pair) {
    return guarded(handle, NCL_GUARD(cnc_wvtgetstart), [&](LibHandle* h) -> int16_t {
        if (bad_unit(unit)) return frame::kBadNumber;
        if (pair == nullptr) return frame::kBadData;
        return maintenance::start_wvt_get(h, static_cast<uint32_t>(unit), first, second, pair);
    });
}

NCL_API int16_t cnc_wvtget(uint16_t handle, int32_t unit, uint32_t value, uint32_t kind, WvtDataRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wvtget), [&](LibHandle* h) -> int16_t {
        if (bad_unit(unit)) return frame::kBadNumber;
        if (record == nullptr) return frame::kBadData;
        return maintenance::get_wvt_data(h, static_cast<uint32_t>(unit), value, kind, record);
    });
}

NCL_API int16_t cnc_wvtgetend(uint16_t handle, int32_t unit, uint32_t first, uint32_t second) {
    return guarded(handle, NCL_GUARD(cnc_wvtgetend), [&](LibHandle* h) -> int16_t {
        if (bad_unit(unit)) return frame::kBadNumber;
        return maintenance::end_wvt_get(h, static_cast<uint32_t>(unit), first, second);
    });
}

NCL_API int16_t cnc_wvtprmpage(uint16_t handle, int32_t unit, uint32_t first, uint32_t second, uint16_t count,
                               WvtParamEntry* entries) {
    return guarded(handle, NCL_GUARD(cnc_wvtprmpage), [&](LibHandle* h) -> int16_t {
        if (bad_unit(unit)) return frame::kBadNumber;
        if (entries == nullptr) return frame::kBadData;
        // A page holds no more than 20 entries, whatever the count asks.
        return maintenance::read_wvt_param_page(h, static_cast<uint32_t>(unit), first, second,
                                                static_cast<int16_t>(std::min<uint16_t>(count, NCL_WVT_PAGE_ENTRIES)),
                                                entries);
    });
}

NCL_API int16_t cnc_wrwvtprm(uint16_t handle, int32_t unit, uint32_t first, uint32_t second, WvtParamEntry* entry) {
    return guarded(handle, NCL_GUARD(cnc_wrwvtprm), [&](LibHandle* h) -> int16_t {
        if (bad_unit(unit)) return frame::kBadNumber;
        if (entry == nullptr) return frame::kBadData;
        return maintenance::write_wvt_param(h, static_cast<uint32_t>(unit), first, second, entry);
    });
}

NCL_API int16_t cnc_rdwvtprmtp(uint16_t handle, const WvtTransferRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdwvtprmtp), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (bad_unit(record->iUnit)) return frame::kBadNumber;
        return maintenance::read_wvt_param_tp(h, reinterpret_cast<const uint8_t*>(record));
    });
}

NCL_API int16_t cnc_wrwvtprmtp(uint16_t handle, const WvtTransferRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrwvtprmtp), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (bad_unit(record->iUnit)) return frame::kBadNumber;
        return maintenance::write_wvt_param_tp(h, reinterpret_cast<const uint8_t*>(record));
    });
}

NCL_API int16_t cnc_wvtiochanl(uint16_t handle, uint32_t* value) {
    return guarded(handle, NCL_GUARD(cnc_wvtiochanl), [&](LibHandle* h) -> int16_t {
        if (value == nullptr) return frame::kBadData;
        return maintenance::read_wvt_io_channel(h, value);
    });
}

}  // extern "C"
