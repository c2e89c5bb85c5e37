// PMC records of a gateway batch. The command table is not filled yet: every
// record selects its PMC path and answers as an unknown command does.
#include <cstring>
#include <initializer_list>

#include "nclink_pmc.h"
#include "src/pmc/core/byte_order.h"
#include "src/pmc/core/work_areas.h"
#include "src/pmc/services/selection.h"

namespace {

constexpr uint32_t kResponseHeader = 16;
constexpr int16_t kNoRoom = 1;
constexpr int16_t kUnknownCommand = 1;

uint16_t get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
void swap16_at(uint8_t* p) { put16(p, pmc::swap_pmc_word(get16(p))); }
void swap32_at(uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    v = pmc::swap_pmc_dword(v);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

NCL_API int16_t PmcProcessCB(void* work, void* request, void* response, uint32_t room) {
    if (room < kResponseHeader) return kNoRoom;
    LibHandle* h = static_cast<LibHandle*>(work);
    uint8_t* rq = static_cast<uint8_t*>(request);
    uint8_t* rs = static_cast<uint8_t*>(response);
    for (uint32_t off : {2u, 4u, 6u, 24u, 26u}) swap16_at(rq + off);
    for (uint32_t off : {8u, 12u, 16u, 20u}) swap32_at(rq + off);

    // The path word names the PMC unit type; the selection stays for later
    // records, and its refusal is the record's result.
    int16_t result = pmc::select_pmc_unit(h, get16(rq + 4));
    if (result == 0) result = kUnknownCommand;

    const pmc::PmcHandleWorkArea* hwa = pmc::get_pmc_handle_area(h);
    const uint16_t words[8] = {static_cast<uint16_t>(kResponseHeader),
                               get16(rq + 2),
                               get16(rq + 4),
                               get16(rq + 6),
                               static_cast<uint16_t>(result),
                               hwa != nullptr ? hwa->wDetailNumber : uint16_t{0},
                               hwa != nullptr ? hwa->wDetailData : uint16_t{0},
                               0};
    for (int i = 0; i < 8; ++i) put16(rs + 2 * i, pmc::swap_pmc_word(words[i]));
    return 0;
}
