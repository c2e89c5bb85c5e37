#include "src/pmc/services/sfc_monitor.h"

#include <algorithm>
#include <cstring>

#include "src/frame/memio.h"
#include "src/pmc/core/byte_order.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {
namespace {

constexpr uint16_t kCmdDiagramMemory = 145;
constexpr uint16_t kCmdMaxTimeCount = 146;
constexpr uint16_t kCmdSetTime = 147;
constexpr uint16_t kCmdStatus = 148;
constexpr uint16_t kCmdTimeInformation = 149;
constexpr uint16_t kCmdResetTime = 150;
constexpr uint16_t kCmdDeleteTime = 151;
constexpr uint32_t kDiagramMemoryBytes = 16;
constexpr uint32_t kDiagramFirst = 8;
constexpr uint32_t kDiagramSecond = 0;
constexpr uint32_t kCountBytes = 4;
constexpr uint32_t kNumberBytes = 2;
constexpr uint32_t kStatusRecord = 8;
constexpr uint32_t kTimeInfoRecord = 12;

// One request on the current PMC path.
template <typename After>
int16_t sfc_request(LibHandle* h, uint16_t command, uint32_t p1, uint32_t p2, uint32_t p3, After&& after) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (!path_below_count(hwa, hwa->wCurrentPath)) return kNotConfigured;
    ServiceExchange x(hwa, command, hwa->wCurrentPath, p1, p2, p3);
    return after(x);
}

int16_t plain_request(LibHandle* h, uint16_t command, uint32_t p1, uint32_t p2 = 0, uint32_t p3 = 0) {
    return sfc_request(h, command, p1, p2, p3, [](ServiceExchange& x) { return x.run(); });
}

// Whole records of a reply kept in the exchange buffer go to the entries,
// at most `count` of them; the count becomes their number (0 on failure).
template <typename Convert>
int16_t read_records(ServiceExchange& x, uint32_t* count, uint32_t record, Convert&& convert) {
    const int16_t rc = x.run();
    if (rc != kOk) {
        *count = 0;
        return rc;
    }
    uint32_t length = 0;
    const uint8_t* reply = x.reply(&length);
    if (reply == nullptr) length = 0;
    const uint32_t n = std::min(length / record, *count);
    for (uint32_t i = 0; i < n; ++i) convert(i, reply + record * i);
    *count = n;
    return kOk;
}

// The list requests' own checks: 5 for a missing pointer, 0 at once for a
// count of 0 (nothing sent), else kGoOn.
constexpr int16_t kGoOn = -32768;
int16_t before_records(LibHandle* h, const void* entries, const uint32_t* count) {
    if (count != nullptr && entries != nullptr && *count != 0) return kGoOn;
    ServiceCall call(h);
    return count == nullptr || (entries == nullptr && *count != 0) ? kBadData : kOk;
}

}  // namespace

uint32_t put_sfc_status_numbers(uint8_t* buffer, uint32_t room, SfcStatusRequest* request) {
    if (room < kCountBytes) return 0;
    uint32_t n = request->count;
    if (uint64_t{kNumberBytes} * n > room - kCountBytes) n = (room - kCountBytes) / kNumberBytes;
    std::memcpy(buffer, &n, kCountBytes);
    for (uint32_t i = 0; i < n; ++i) {
        std::memcpy(buffer + kCountBytes + kNumberBytes * i, &request->entries[i].wNumber, kNumberBytes);
    }
    return kCountBytes + kNumberBytes * n;
}

int16_t get_sfc_diagram_memory(LibHandle* h, uint64_t* first, uint32_t* second) {
    if (first == nullptr || second == nullptr) {
        ServiceCall call(h);
        return kBadData;
    }
    return sfc_request(h, kCmdDiagramMemory, 0, 0, 0, [&](ServiceExchange& x) -> int16_t {
        uint8_t reply[kDiagramMemoryBytes];
        x.receive(reply, sizeof reply);
        const int16_t rc = x.run();
        if (rc != kOk) return rc;
        if (x.length() != kDiagramMemoryBytes) return kFailed;
        *first = frame::load_be32(reply + kDiagramFirst);
        *second = frame::load_be32(reply + kDiagramSecond);
        return kOk;
    });
}

int16_t get_max_sfc_monitor_time_count(LibHandle* h, uint32_t* count) {
    if (count == nullptr) {
        ServiceCall call(h);
        return kBadData;
    }
    return sfc_request(h, kCmdMaxTimeCount, 0, 0, 0, [&](ServiceExchange& x) -> int16_t {
        x.receive(count, kCountBytes);
        const int16_t rc = x.run();
        if (rc != kOk) return rc;
        if (x.length() != kCountBytes) return kFailed;
        *count = swap_pmc_dword(*count);
        return kOk;
    });
}

int16_t set_sfc_monitor_time(LibHandle* h, uint32_t number, const SfcMonitorTime* record) {
    if (record == nullptr) {
        ServiceCall call(h);
        return kBadData;
    }
    return plain_request(h, kCmdSetTime, number - 1, record->dwValue1, record->dwValue2);
}

int16_t get_sfc_monitor_status(LibHandle* h, SfcMonitorStatus* entries, uint32_t* count) {
    if (const int16_t rc = before_records(h, entries, count); rc != kGoOn) return rc;
    SfcStatusRequest request{*count, entries};
    return sfc_request(h, kCmdStatus, 0, 0, 0, [&](ServiceExchange& x) {
        x.produce([](uint8_t* b, uint32_t room, ComReq* r) {
            return put_sfc_status_numbers(b, room, static_cast<SfcStatusRequest*>(get_comreq_producer_arg(r)));
        }, &request);
        return read_records(x, count, kStatusRecord, [&](uint32_t i, const uint8_t* r) {
            entries[i].wNumber = frame::load_be16(r);
            entries[i].cValue1 = r[2];
            entries[i].cValue2 = r[3];
            entries[i].dwValue = frame::load_be32(r + 4);
        });
    });
}

int16_t get_sfc_monitor_time_information(LibHandle* h, uint32_t selector, SfcMonitorTimeInfo* entries,
                                         uint32_t* count) {
    if (const int16_t rc = before_records(h, entries, count); rc != kGoOn) return rc;
    return sfc_request(h, kCmdTimeInformation, selector, *count, 0, [&](ServiceExchange& x) {
        return read_records(x, count, kTimeInfoRecord, [&](uint32_t i, const uint8_t* r) {
            entries[i].wValue = frame::load_be16(r);
            entries[i].cValue1 = r[2];
            entries[i].cValue2 = r[3];
            entries[i].dwValue1 = frame::load_be32(r + 4);
            entries[i].dwValue2 = frame::load_be32(r + 8);
        });
    });
}

int16_t reset_sfc_monitor_time(LibHandle* h, uint32_t number) { return plain_request(h, kCmdResetTime, number); }
int16_t delete_sfc_monitor_time(LibHandle* h, uint32_t number) { return plain_request(h, kCmdDeleteTime, number); }

}  // namespace pmc

extern "C" {

int16_t pmc_get_sfc_diagram_memory(uint16_t handle, uint64_t* first, uint32_t* second) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_sfc_diagram_memory(h, first, second); });
}
int16_t pmc_get_max_sfc_monitor_time_count(uint16_t handle, uint32_t* count) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_max_sfc_monitor_time_count(h, count); });
}
int16_t pmc_set_sfc_monitor_time(uint16_t handle, uint32_t number, SfcMonitorTime* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::set_sfc_monitor_time(h, number, record); });
}
int16_t pmc_get_sfc_monitor_status(uint16_t handle, SfcMonitorStatus* entries, uint32_t* count) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_sfc_monitor_status(h, entries, count); });
}
int16_t pmc_get_sfc_monitor_time_information(uint16_t handle, uint32_t selector, SfcMonitorTimeInfo* entries,
                                             uint32_t* count) {
    return pmc::pmc_front(
        handle, [&](LibHandle* h) { return pmc::get_sfc_monitor_time_information(h, selector, entries, count); });
}
int16_t pmc_reset_sfc_monitor_time(uint16_t handle, uint32_t number) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::reset_sfc_monitor_time(h, number); });
}
int16_t pmc_delete_sfc_monitor_time(uint16_t handle, uint32_t number) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::delete_sfc_monitor_time(h, number); });
}

}  // extern "C"
