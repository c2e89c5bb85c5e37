#include "src/pmc/core/memory.h"

#include <cstring>

#include "src/frame/link.h"
#include "src/frame/memio.h"

namespace pmc {
namespace {

constexpr uint32_t kSpaceShift = 26;
constexpr uint32_t kSpaceMask = 0x1F;
constexpr uint32_t kOffsetMask = 0x3FFFFFFu;

uint16_t space_of(uint32_t a) { return static_cast<uint16_t>((a >> kSpaceShift) & kSpaceMask); }
uint32_t offset_of(uint32_t a) { return a & kOffsetMask; }
LibHandle* owner(PmcHandleWorkArea* hwa) { return hwa->pOwner; }

// The link counts 16- and 32-bit elements in 32 bits of bytes: a count that
// does not fit is not a transfer the library makes.
bool raw_fits(uint32_t count, uint32_t width) { return count != 0 && count <= 0xFFFFFFFFu / width; }

// The controller byte at a is the link byte at a XOR 1.
uint32_t byte_address(uint32_t a) { return a ^ 1u; }

// Family 1: every width as the link presents it.
uint8_t link_rd_u8(PmcHandleWorkArea* w, uint32_t a) { return frame::link_read_u8(owner(w), space_of(a), offset_of(a)); }
uint16_t link_rd_u16(PmcHandleWorkArea* w, uint32_t a) {
    return frame::link_read_u16(owner(w), space_of(a), offset_of(a));
}
uint32_t link_rd_u32(PmcHandleWorkArea* w, uint32_t a) {
    return frame::link_read_u32(owner(w), space_of(a), offset_of(a));
}
void link_wr_u8(PmcHandleWorkArea* w, uint32_t a, uint8_t v) {
    frame::link_write_u8(owner(w), space_of(a), offset_of(a), v);
}
void link_wr_u16(PmcHandleWorkArea* w, uint32_t a, uint16_t v) {
    frame::link_write_u16(owner(w), space_of(a), offset_of(a), v);
}
void link_wr_u32(PmcHandleWorkArea* w, uint32_t a, uint32_t v) {
    frame::link_write_u32(owner(w), space_of(a), offset_of(a), v);
}

// Single controller bytes, shared by both ordered families.
uint8_t ctl_rd_u8(PmcHandleWorkArea* w, uint32_t a) { return link_rd_u8(w, byte_address(a)); }
void ctl_wr_u8(PmcHandleWorkArea* w, uint32_t a, uint8_t v) { link_wr_u8(w, byte_address(a), v); }

// Swaps the two bytes of each 16-bit half.
constexpr uint32_t swap_in_halves(uint32_t v) { return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu); }

// Family 3: the controller byte at the lower address is the least significant.
uint16_t le_rd_u16(PmcHandleWorkArea* w, uint32_t a) {
    if (a & 1u) {
        const uint8_t lo = ctl_rd_u8(w, a);
        const uint8_t hi = ctl_rd_u8(w, a + 1);
        return static_cast<uint16_t>((hi << 8) | lo);
    }
    return frame::swap_word(link_rd_u16(w, a));
}

void le_wr_u16(PmcHandleWorkArea* w, uint32_t a, uint16_t v) {
    if (a & 1u) {
        ctl_wr_u8(w, a, static_cast<uint8_t>(v));
        ctl_wr_u8(w, a + 1, static_cast<uint8_t>(v >> 8));
        return;
    }
    link_wr_u16(w, a, frame::swap_word(v));
}

uint32_t le_rd_u32(PmcHandleWorkArea* w, uint32_t a) {
    if (a & 1u) {
        const uint32_t b0 = ctl_rd_u8(w, a);
        const uint32_t mid = le_rd_u16(w, a + 1);
        const uint32_t b3 = ctl_rd_u8(w, a + 3);
        return (b3 << 24) | (mid << 8) | b0;
    }
    if (a & 2u) {
        const uint32_t lo = le_rd_u16(w, a);
        const uint32_t hi = le_rd_u16(w, a + 2);
        return (hi << 16) | lo;
    }
    return swap_in_halves(link_rd_u32(w, a));
}

void le_wr_u32(PmcHandleWorkArea* w, uint32_t a, uint32_t v) {
    if (a & 1u) {
        ctl_wr_u8(w, a, static_cast<uint8_t>(v));
        le_wr_u16(w, a + 1, static_cast<uint16_t>(v >> 8));
        ctl_wr_u8(w, a + 3, static_cast<uint8_t>(v >> 24));
        return;
    }
    if (a & 2u) {
        le_wr_u16(w, a, static_cast<uint16_t>(v));
        le_wr_u16(w, a + 2, static_cast<uint16_t>(v >> 16));
        return;
    }
    link_wr_u32(w, a, swap_in_halves(v));
}

// Family 4: the controller byte at the lower address is the most significant.
uint16_t be_rd_u16(PmcHandleWorkArea* w, uint32_t a) {
    if (a & 1u) {
        const uint8_t hi = ctl_rd_u8(w, a);
        const uint8_t lo = ctl_rd_u8(w, a + 1);
        return static_cast<uint16_t>((hi << 8) | lo);
    }
    return link_rd_u16(w, a);
}

void be_wr_u16(PmcHandleWorkArea* w, uint32_t a, uint16_t v) {
    if (a & 1u) {
        ctl_wr_u8(w, a, static_cast<uint8_t>(v >> 8));
        ctl_wr_u8(w, a + 1, static_cast<uint8_t>(v));
        return;
    }
    link_wr_u16(w, a, v);
}

uint32_t be_rd_u32(PmcHandleWorkArea* w, uint32_t a) {
    if (a & 1u) {
        const uint32_t b0 = ctl_rd_u8(w, a);
        const uint32_t mid = be_rd_u16(w, a + 1);
        const uint32_t b3 = ctl_rd_u8(w, a + 3);
        return (b0 << 24) | (mid << 8) | b3;
    }
    if (a & 2u) {
        const uint32_t hi = be_rd_u16(w, a);
        const uint32_t lo = be_rd_u16(w, a + 2);
        return (hi << 16) | lo;
    }
    return frame::swap_halves(link_rd_u32(w, a));
}

void be_wr_u32(PmcHandleWorkArea* w, uint32_t a, uint32_t v) {
    if (a & 1u) {
        ctl_wr_u8(w, a, static_cast<uint8_t>(v >> 24));
        be_wr_u16(w, a + 1, static_cast<uint16_t>(v >> 8));
        ctl_wr_u8(w, a + 3, static_cast<uint8_t>(v));
        return;
    }
    if (a & 2u) {
        be_wr_u16(w, a, static_cast<uint16_t>(v >> 16));
        be_wr_u16(w, a + 2, static_cast<uint16_t>(v));
        return;
    }
    link_wr_u32(w, a, frame::swap_halves(v));
}

}  // namespace

const PmcMemFamily kLinkOrderFamily = {link_rd_u8, link_rd_u16, link_rd_u32, link_wr_u8, link_wr_u16, link_wr_u32};
const PmcMemFamily kLittleEndianFamily = {ctl_rd_u8, le_rd_u16, le_rd_u32, ctl_wr_u8, le_wr_u16, le_wr_u32};
const PmcMemFamily kBigEndianFamily = {ctl_rd_u8, be_rd_u16, be_rd_u32, ctl_wr_u8, be_wr_u16, be_wr_u32};

uint32_t rd_family_ptr(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address) {
    return f.rd_u32(hwa, address) | kLinkAddressBit;
}

void rd_family_blk8(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t n) {
    auto* out = static_cast<uint8_t*>(dst);
    for (uint32_t i = 0; i < n; ++i) out[i] = f.rd_u8(hwa, address + i);
}

void rd_family_blk16(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t n) {
    auto* out = static_cast<uint8_t*>(dst);
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t v = f.rd_u16(hwa, address + 2 * i);
        std::memcpy(out + 2 * size_t{i}, &v, sizeof v);
    }
}

void rd_family_blk32(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t n) {
    auto* out = static_cast<uint8_t*>(dst);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = f.rd_u32(hwa, address + 4 * i);
        std::memcpy(out + 4 * size_t{i}, &v, sizeof v);
    }
}

void wr_family_blk8(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t n) {
    const auto* in = static_cast<const uint8_t*>(src);
    for (uint32_t i = 0; i < n; ++i) f.wr_u8(hwa, address + i, in[i]);
}

void wr_family_blk16(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t n) {
    const auto* in = static_cast<const uint8_t*>(src);
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t v = 0;
        std::memcpy(&v, in + 2 * size_t{i}, sizeof v);
        f.wr_u16(hwa, address + 2 * i, v);
    }
}

void wr_family_blk32(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t n) {
    const auto* in = static_cast<const uint8_t*>(src);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v = 0;
        std::memcpy(&v, in + 4 * size_t{i}, sizeof v);
        f.wr_u32(hwa, address + 4 * i, v);
    }
}

void rd_pmcmem_raw_blk(PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t bytes) {
    if (raw_fits(bytes, 1)) frame::link_read_block(owner(hwa), space_of(address), offset_of(address), dst, bytes);
}
void rd_pmcmem_raw_blk16(PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t words) {
    if (raw_fits(words, 2)) frame::link_read_block_u16(owner(hwa), space_of(address), offset_of(address), dst, words);
}
void rd_pmcmem_raw_blk32(PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t dwords) {
    if (raw_fits(dwords, 4)) frame::link_read_block_u32(owner(hwa), space_of(address), offset_of(address), dst, dwords);
}
void wr_pmcmem_raw_blk(PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t bytes) {
    if (raw_fits(bytes, 1)) frame::link_write_block(owner(hwa), space_of(address), offset_of(address), src, bytes);
}
void wr_pmcmem_raw_blk16(PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t words) {
    if (raw_fits(words, 2)) frame::link_write_block_u16(owner(hwa), space_of(address), offset_of(address), src, words);
}
void wr_pmcmem_raw_blk32(PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t dwords) {
    if (raw_fits(dwords, 4)) {
        frame::link_write_block_u32(owner(hwa), space_of(address), offset_of(address), src, dwords);
    }
}

}  // namespace pmc
