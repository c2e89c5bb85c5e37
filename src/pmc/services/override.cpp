#include "src/pmc/services/override.h"

#include <cstring>
#include <initializer_list>

#include "nclink_pmc.h"
#include "src/pmc/core/addresses.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/memory.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"

namespace pmc {
namespace {

constexpr uint32_t kAreaX = 1;
constexpr uint32_t kAreaY = 2;
constexpr uint32_t kOverrideBaseStep = 200;  // block k covers from byte 200 k
constexpr uint32_t kByteField = 0x1FFFFu << 3;

enum MaskItem { kOrMask = 0, kAndMask = 1, kMachineSignal = 2 };

// Opens a PMC call for its scope.
struct PmcCall {
    LibHandle* h;
    explicit PmcCall(LibHandle* handle) : h(handle) { begin_pmc_call(h); }
    ~PmcCall() { end_pmc_call(h); }
};

// The next byte, the byte number wrapping within its 17 bits.
uint32_t next_byte(uint32_t pmc_adr) { return (pmc_adr & ~kByteField) | ((pmc_adr + 8u) & kByteField); }

bool path_usable(PmcHandleWorkArea* hwa, uint32_t path) { return path < usable_path_count(hwa->pNodeArea); }

uint8_t rd8(PmcHandleWorkArea* hwa, uint32_t a) { return rd_pmcmem_u8(hwa, a); }
void wr8(PmcHandleWorkArea* hwa, uint32_t a, uint8_t v) { wr_pmcmem_u8(hwa, a, v); }

// The permission on the path's override object, then the path: 0, 19, 1.
int16_t check_override_permission(PmcHandleWorkArea* hwa, uint32_t id, uint32_t path) {
    if (check_perm_work(hwa, path, id, kOverrideTarget) != kPermOk) return kPermissionRefused;
    return path_usable(hwa, path) ? kOk : kNotConfigured;
}

// The permission, the path and the byte's masks of an edit.
int16_t locate_for_edit(PmcHandleWorkArea* hwa, uint32_t id, uint32_t pmc_adr, OverrideBytes* b) {
    const int16_t rc = check_override_permission(hwa, id, adr_path(pmc_adr));
    return rc != kOk ? rc : find_override_bytes(hwa, pmc_adr, b);
}

// Sets `set` and clears `clear` in the byte at a (one read, one write).
void modify(PmcHandleWorkArea* hwa, uint32_t a, uint8_t set, uint8_t clear) {
    const uint8_t v = rd8(hwa, a);
    wr8(hwa, a, static_cast<uint8_t>((v | set) & ~clear));
}

}  // namespace

int16_t find_override_bytes(PmcHandleWorkArea* hwa, uint32_t pmc_adr, OverrideBytes* out) {
    const uint32_t type = adr_area_type(pmc_adr);
    if (type != kAreaX && type != kAreaY) return kNoSuchArea;
    const uint32_t path = adr_path(pmc_adr);
    if (!path_usable(hwa, path)) return kNotConfigured;
    const PmcOverrideBlock* table = hwa->pNodeArea->Override[path] + (type == kAreaX ? 0 : kOverrideGroups);
    const int64_t byte = adr_byte(pmc_adr);
    for (uint32_t k = 0; k < static_cast<uint32_t>(kOverrideGroups); ++k) {
        const PmcOverrideBlock& b = table[k];
        const int64_t base = int64_t{kOverrideBaseStep} * k;
        if (byte < base || byte >= base + int64_t{b.dwSize}) continue;
        const uint32_t offset = static_cast<uint32_t>(byte - base);
        *out = {b.dwAddress[kOrMask] + offset, b.dwAddress[kAndMask] + offset, b.dwAddress[kMachineSignal] + offset,
                b.dwSize};
        return kOk;
    }
    return kOutOfRange;
}

int16_t can_apply_override(LibHandle* h, uint32_t pmc_adr) {
    PmcCall call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!path_usable(hwa, adr_path(pmc_adr))) return kNotConfigured;
    OverrideBytes b;
    return find_override_bytes(hwa, pmc_adr, &b);
}

int16_t set_override(LibHandle* h, uint32_t id, uint32_t pmc_adr, uint8_t mask) {
    PmcCall call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    OverrideBytes b;
    if (const int16_t rc = locate_for_edit(hwa, id, pmc_adr, &b); rc != kOk) return rc;
    const uint8_t or_mask = rd8(hwa, b.or_mask);
    // Newly overridden bits keep the value they have on the machine side
    // now; bits already overridden keep their forced value.
    const uint8_t fresh = static_cast<uint8_t>(or_mask & mask);
    const uint8_t machine = rd8(hwa, b.machine);
    const uint8_t and_mask = rd8(hwa, b.and_mask);
    wr8(hwa, b.and_mask, static_cast<uint8_t>((and_mask & ~fresh) | (machine & fresh)));
    wr8(hwa, b.or_mask, static_cast<uint8_t>(or_mask & ~mask));
    return kOk;
}

int16_t reset_override(LibHandle* h, uint32_t id, uint32_t pmc_adr, uint8_t mask) {
    PmcCall call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    OverrideBytes b;
    if (const int16_t rc = locate_for_edit(hwa, id, pmc_adr, &b); rc != kOk) return rc;
    modify(hwa, b.or_mask, mask, 0);
    modify(hwa, b.and_mask, 0, mask);
    return kOk;
}

int16_t reset_all_override(LibHandle* h, uint32_t id) {
    PmcCall call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    const uint32_t path = hwa->wCurrentPath;
    const int16_t rc = check_override_permission(hwa, id, path);
    if (rc != kOk) return rc;
    const PmcOverrideBlock* blocks = hwa->pNodeArea->Override[path];
    for (uint32_t k = 0; k < static_cast<uint32_t>(kOverrideGroups); ++k) {
        for (const PmcOverrideBlock* b : {&blocks[k], &blocks[kOverrideGroups + k]}) {
            for (uint32_t i = 0; i < b->dwSize; ++i) {
                modify(hwa, b->dwAddress[kOrMask] + i, 0xFF, 0);
                modify(hwa, b->dwAddress[kAndMask] + i, 0, 0xFF);
            }
        }
    }
    return kOk;
}

int16_t get_override_status(LibHandle* h, uint32_t pmc_adr, uint32_t count, uint8_t* status) {
    PmcCall call(h);
    if (status == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!path_usable(hwa, adr_path(pmc_adr))) return kNotConfigured;
    for (uint32_t i = 0; i < count; ++i, pmc_adr = next_byte(pmc_adr)) {
        OverrideBytes b;
        const int16_t rc = find_override_bytes(hwa, pmc_adr, &b);
        if (rc != kOk) {
            std::memset(status + i, 0, count - i);
            return rc;
        }
        status[i] = static_cast<uint8_t>(~rd8(hwa, b.or_mask));
    }
    return kOk;
}

int16_t read_machine_signal(LibHandle* h, uint32_t pmc_adr, uint32_t count, uint8_t* buffer) {
    PmcCall call(h);
    if (buffer == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    OverrideBytes first{};
    const bool in_block = find_override_bytes(hwa, pmc_adr, &first) == kOk && first.block_count > 0;
    for (uint32_t i = 0; i < count; ++i, pmc_adr = next_byte(pmc_adr)) {
        if (in_block) {
            OverrideBytes b;
            if (find_override_bytes(hwa, pmc_adr, &b) != kOk) return kOutOfRange;
            buffer[i] = rd8(hwa, b.machine);
        } else {
            const int16_t rc = rd_pmc_adr_value(hwa, pmc_adr, &buffer[i], kWidthByte);
            if (rc != kOk) return rc;
        }
    }
    return kOk;
}

int16_t force_status_bit(LibHandle* h, uint32_t pmc_adr, uint8_t value) {
    PmcCall call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!path_usable(hwa, adr_path(pmc_adr))) return kNotConfigured;
    OverrideBytes b;
    if (find_override_bytes(hwa, pmc_adr, &b) != kOk) return wr_pmc_adr_value(hwa, pmc_adr, &value, kWidthBit);
    const uint8_t m = static_cast<uint8_t>(1u << adr_bit(pmc_adr));
    if ((rd8(hwa, b.or_mask) & m) == 0) {
        // Overridden: only the forced value changes.
        value != 0 ? modify(hwa, b.and_mask, m, 0) : modify(hwa, b.and_mask, 0, m);
        return kOk;
    }
    if (adr_area_type(pmc_adr) == kAreaX) {
        value != 0 ? modify(hwa, b.machine, m, 0) : modify(hwa, b.machine, 0, m);
        return kOk;
    }
    return wr_pmc_adr_value(hwa, pmc_adr, &value, kWidthBit);
}

int16_t force_status_byte(LibHandle* h, uint32_t pmc_adr, uint8_t value) {
    PmcCall call(h);
    PmcHandleWorkArea* hwa = get_pmc_handle_area(h);
    if (!path_usable(hwa, adr_path(pmc_adr))) return kNotConfigured;
    OverrideBytes b;
    if (find_override_bytes(hwa, pmc_adr, &b) != kOk) return wr_pmc_adr_value(hwa, pmc_adr, &value, kWidthByte);
    const uint8_t or_mask = rd8(hwa, b.or_mask);
    const uint8_t and_mask = rd8(hwa, b.and_mask);
    const bool x = adr_area_type(pmc_adr) == kAreaX;
    uint8_t source = 0;
    if (x) {
        source = rd8(hwa, b.machine);
    } else if (const int16_t rc = rd_pmc_adr_value(hwa, pmc_adr, &source, kWidthByte); rc != kOk) {
        return rc;
    }
    // Free bits take the value on the source side, overridden bits as their
    // forced value.
    const uint8_t new_source = static_cast<uint8_t>((source & ~or_mask) | (value & or_mask));
    const uint8_t new_and = static_cast<uint8_t>((and_mask & or_mask) | (value & ~or_mask));
    if (new_source != source) {
        if (x) {
            wr8(hwa, b.machine, new_source);
        } else if (const int16_t rc = wr_pmc_adr_value(hwa, pmc_adr, &new_source, kWidthByte); rc != kOk) {
            return rc;
        }
    }
    if (new_and != and_mask) wr8(hwa, b.and_mask, new_and);
    return kOk;
}

}  // namespace pmc

extern "C" {

int16_t pmc_can_apply_override(uint16_t handle, uint32_t address) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::can_apply_override(h, address); });
}
int16_t pmc_set_override(uint16_t handle, uint32_t id, uint32_t address, uint8_t mask) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::set_override(h, id, address, mask); });
}
int16_t pmc_reset_override(uint16_t handle, uint32_t id, uint32_t address, uint8_t mask) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::reset_override(h, id, address, mask); });
}
int16_t pmc_reset_all_override(uint16_t handle, uint32_t id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::reset_all_override(h, id); });
}
int16_t pmc_get_override_status(uint16_t handle, uint32_t address, uint32_t count, uint8_t* status) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_override_status(h, address, count, status); });
}
int16_t pmc_force_status_bit(uint16_t handle, uint32_t address, uint8_t value) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::force_status_bit(h, address, value); });
}
int16_t pmc_force_status_byte(uint16_t handle, uint32_t address, uint8_t value) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::force_status_byte(h, address, value); });
}
int16_t pmc_read_machine_signal(uint16_t handle, uint32_t address, uint32_t count, uint8_t* buffer) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_machine_signal(h, address, count, buffer); });
}

}  // extern "C"
