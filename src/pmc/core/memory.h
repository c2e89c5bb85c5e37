// Controller memory as the PMC part uses it, in three byte orders on top of
// the link's transfers:
//   link order (family 1)  the PMC signal memory, as the link presents it;
//   little-endian (3)      the control tables of data tables and extra relays;
//   big-endian (4)         directories, the request window, object data.
// Addresses are 32-bit link addresses of the handle's node (bit 31 ignored).
// Ordered values at unaligned addresses move in several smaller transfers,
// never in one that straddles the alignment. Nothing here takes a lock;
// a read over a dead link raises frame::LinkDownException.
#pragma once

#include <cstdint>

#include "src/frame/work_areas.h"

namespace pmc {

struct PmcMemFamily {
    uint8_t (*rd_u8)(PmcHandleWorkArea* hwa, uint32_t address);
    uint16_t (*rd_u16)(PmcHandleWorkArea* hwa, uint32_t address);
    uint32_t (*rd_u32)(PmcHandleWorkArea* hwa, uint32_t address);
    void (*wr_u8)(PmcHandleWorkArea* hwa, uint32_t address, uint8_t value);
    void (*wr_u16)(PmcHandleWorkArea* hwa, uint32_t address, uint16_t value);
    void (*wr_u32)(PmcHandleWorkArea* hwa, uint32_t address, uint32_t value);
};

extern const PmcMemFamily kLinkOrderFamily;
extern const PmcMemFamily kLittleEndianFamily;
extern const PmcMemFamily kBigEndianFamily;

constexpr uint32_t kLinkAddressBit = 0x80000000u;

// A stored controller address becomes a link address.
uint32_t rd_family_ptr(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address);
// Element by element through the family's own single members; n = 0 moves
// nothing. Blocks of 16- and 32-bit elements hold host values.
void rd_family_blk8(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t n);
void rd_family_blk16(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t n);
void rd_family_blk32(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t n);
void wr_family_blk8(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t n);
void wr_family_blk16(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t n);
void wr_family_blk32(const PmcMemFamily& f, PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t n);

// Signal memory in one driver transfer each, bytes as the link delivers them.
void rd_pmcmem_raw_blk(PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t bytes);
void rd_pmcmem_raw_blk16(PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t words);
void rd_pmcmem_raw_blk32(PmcHandleWorkArea* hwa, uint32_t address, void* dst, uint32_t dwords);
void wr_pmcmem_raw_blk(PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t bytes);
void wr_pmcmem_raw_blk16(PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t words);
void wr_pmcmem_raw_blk32(PmcHandleWorkArea* hwa, uint32_t address, const void* src, uint32_t dwords);

// The members under the names the services use.
#define PMC_MEMORY_FAMILY(suffix, family)                                                                          \
    inline uint8_t rd_pmcmem##suffix##u8(PmcHandleWorkArea* w, uint32_t a) { return family.rd_u8(w, a); }          \
    inline uint16_t rd_pmcmem##suffix##u16(PmcHandleWorkArea* w, uint32_t a) { return family.rd_u16(w, a); }       \
    inline uint32_t rd_pmcmem##suffix##u32(PmcHandleWorkArea* w, uint32_t a) { return family.rd_u32(w, a); }       \
    inline void wr_pmcmem##suffix##u8(PmcHandleWorkArea* w, uint32_t a, uint8_t v) { family.wr_u8(w, a, v); }      \
    inline void wr_pmcmem##suffix##u16(PmcHandleWorkArea* w, uint32_t a, uint16_t v) { family.wr_u16(w, a, v); }   \
    inline void wr_pmcmem##suffix##u32(PmcHandleWorkArea* w, uint32_t a, uint32_t v) { family.wr_u32(w, a, v); }   \
    inline uint32_t rd_pmcmem##suffix##ptr(PmcHandleWorkArea* w, uint32_t a) { return rd_family_ptr(family, w, a); } \
    inline void rd_pmcmem##suffix##blk8(PmcHandleWorkArea* w, uint32_t a, void* d, uint32_t n) {                   \
        rd_family_blk8(family, w, a, d, n);                                                                        \
    }                                                                                                              \
    inline void rd_pmcmem##suffix##blk16(PmcHandleWorkArea* w, uint32_t a, void* d, uint32_t n) {                  \
        rd_family_blk16(family, w, a, d, n);                                                                       \
    }                                                                                                              \
    inline void rd_pmcmem##suffix##blk32(PmcHandleWorkArea* w, uint32_t a, void* d, uint32_t n) {                  \
        rd_family_blk32(family, w, a, d, n);                                                                       \
    }                                                                                                              \
    inline void wr_pmcmem##suffix##blk8(PmcHandleWorkArea* w, uint32_t a, const void* s, uint32_t n) {             \
        wr_family_blk8(family, w, a, s, n);                                                                        \
    }                                                                                                              \
    inline void wr_pmcmem##suffix##blk16(PmcHandleWorkArea* w, uint32_t a, const void* s, uint32_t n) {            \
        wr_family_blk16(family, w, a, s, n);                                                                       \
    }                                                                                                              \
    inline void wr_pmcmem##suffix##blk32(PmcHandleWorkArea* w, uint32_t a, const void* s, uint32_t n) {            \
        wr_family_blk32(family, w, a, s, n);                                                                       \
    }

PMC_MEMORY_FAMILY(_, kLinkOrderFamily)
PMC_MEMORY_FAMILY(_le_, kLittleEndianFamily)
PMC_MEMORY_FAMILY(_be_, kBigEndianFamily)

#undef PMC_MEMORY_FAMILY

}  // namespace pmc
