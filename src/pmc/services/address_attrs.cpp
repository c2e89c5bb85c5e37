#include "src/pmc/services/address_attrs.h"

#include <cstring>

#include "src/pmc/core/addresses.h"
#include "src/pmc/core/byte_order.h"
#include "src/pmc/core/results.h"
#include "src/pmc/core/signals.h"
#include "src/pmc/services/address_text.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {

static_assert(sizeof(::PmcAreaRecord) == sizeof(pmc::PmcAreaRecord), "the caller's area record is the controller's");

int16_t check_area_attr(LibHandle* h, uint32_t pmc_adr, AreaAttr attr) {
    ServiceCall call(h);
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    const int16_t rc = find_pmc_adr_map(call.hwa(), pmc_adr, 1, &r, &offset);
    if (rc != kOk) return rc;
    return (r->wAttributes & static_cast<uint16_t>(attr)) != 0 ? kNoSuchArea : kOk;
}

int16_t is_effective_pmc_adr(LibHandle* h, uint32_t pmc_adr) {
    ServiceCall call(h);
    if (!path_below_count(call.hwa(), adr_path(pmc_adr))) return kNotConfigured;
    return check_effective_adr(call.hwa(), pmc_adr);
}

int16_t convert_pmc_to_vio(LibHandle* h, uint32_t pmc_adr, uint32_t* vio_adr, uint32_t* path) {
    ServiceCall call(h);
    if (vio_adr == nullptr || path == nullptr) return kBadData;
    if (!path_below_count(call.hwa(), adr_path(pmc_adr))) return kNotConfigured;
    return pmc_to_vio_adr(call.hwa(), pmc_adr, vio_adr, path);
}

int16_t convert_vio_to_pmc(LibHandle* h, uint32_t vio_adr, int32_t path, uint32_t* pmc_adr) {
    ServiceCall call(h);
    if (pmc_adr == nullptr) return kBadData;
    return vio_to_pmc_adr(call.hwa(), vio_adr, path, pmc_adr);
}

int16_t rd_instr_monitor(LibHandle* h, uint32_t kind, const uint8_t* request, uint8_t* status) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (request == nullptr || status == nullptr) return kBadData;
    if (!current_path_valid(hwa)) return kNotConfigured;
    uint8_t param[kMonitorBytes];
    std::memcpy(param, request, sizeof param);
    swap_monitor_request(param, kind);
    int16_t rc = kOk;
    {
        ServiceExchange x(hwa, kCmdInstructionMonitor, hwa->wCurrentPath, kind);
        x.send(param, sizeof param).receive(status, kMonitorBytes);
        rc = x.run();
    }
    if (rc == kOk) swap_monitor_reply(status, kind);
    return rc;
}

int16_t get_pmc_adr_map(LibHandle* h, uint32_t unit_type, uint16_t letter, uint32_t byte, ::PmcAreaRecord* record) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (record == nullptr) return kBadData;
    const int32_t path = find_path_by_unit(hwa, unit_type);
    if (path < 0) return kNotConfigured;
    if (letter == 0) return kNoSuchArea;
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    const int16_t rc = search_pmc_map(hwa, static_cast<uint32_t>(path), letter, byte, 0, &r, &offset);
    if (rc != kOk) return rc;
    *record = ::PmcAreaRecord{r->wPath,          r->wLetter,        r->dwFirstByte, r->dwByteCount,
                              r->dwStatedAddress, r->dwLinkAddress,  r->wAttributes, r->cReserved22,
                              r->cVioType,        r->dwVioFirstByte, r->dwReserved28, r->dwBitImageAddress};
    return kOk;
}

namespace {

int16_t timer_range(LibHandle* h, uint16_t first, uint16_t last, void* types, bool write) {
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    const uint32_t from = kTimerTypeBase + 2u * first;
    const uint32_t to = kTimerTypeBase + 2u * last + 1u;
    const uint32_t room = 2u * (uint32_t{last} - first + 1u);
    return access_pmc_range(hwa, kTimerAreaCode, kTimerDataType, from, to, room, types, write);
}

}  // namespace

int16_t set_timer_type(LibHandle* h, uint16_t first, uint16_t last, const int16_t* types) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (types == nullptr) return kBadData;
    if (!current_path_valid(hwa)) return kNotConfigured;
    if (first > last) return kOutOfRange;
    for (uint32_t i = 0; i <= uint32_t{last} - first; ++i) {
        if (types[i] < 0 || types[i] > kMaxTimerType) {
            hwa->wDetailNumber = static_cast<uint16_t>(first + i);
            return kBadData;
        }
    }
    return timer_range(h, first, last, const_cast<int16_t*>(types), true);
}

int16_t get_timer_type(LibHandle* h, uint16_t first, uint16_t last, int16_t* types) {
    ServiceCall call(h);
    if (types == nullptr) return kBadData;
    if (!current_path_valid(call.hwa())) return kNotConfigured;
    if (first > last) return kOutOfRange;
    return timer_range(h, first, last, types, false);
}

int16_t get_pmc_ptr(LibHandle* h, uint16_t area_code, uint32_t first, uint32_t length, PmcPtrRecord* record) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (record == nullptr) return kBadData;
    *record = PmcPtrRecord{0, 0};
    if (!current_path_valid(hwa)) return kNotConfigured;
    const uint8_t letter = range_code_letter(area_code);
    if (letter == 0) return kNoSuchArea;
    if (length == 0) return kTooLong;
    const PmcAreaRecord* r = nullptr;
    uint32_t offset = 0;
    if (search_pmc_map(hwa, hwa->wCurrentPath, letter, first, length, &r, &offset) != kOk) return kOutOfRange;
    if ((r->wAttributes & kAttrHidden) != 0) return kOutOfRange;
    uint32_t flags = 0x80000000u | (length & 0xFFFFu);
    if ((r->wAttributes & kAttrReadOnly) == 0) flags |= 0x40000000u;
    *record = PmcPtrRecord{flags, r->dwLinkAddress + offset};
    return kOk;
}

int16_t query_barred_p_address(LibHandle* h, uint32_t pmc_adr) {
    ServiceCall call(h);
    return check_barred_p_address(call.hwa(), pmc_adr);
}

int16_t pmc_query_barred_p_address_front(uint16_t handle, uint32_t pmc_adr) {
    return pmc_front(handle, [&](LibHandle* h) { return query_barred_p_address(h, pmc_adr); });
}

}  // namespace pmc
