#include "src/pmc/services/logic_ops.h"

#include "src/pmc/core/addresses.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {
namespace {

// The bit-image address of bit 0 of the byte and the record that holds it.
struct Target {
    uint32_t bits = 0;
    const PmcAreaRecord* record = nullptr;
};

int16_t resolve_pmc_target(PmcHandleWorkArea* hwa, uint32_t byte_adr, Target* t) {
    return resolve_pmc_bit_adr(hwa, byte_adr, &t->bits, &t->record);
}

int16_t resolve_vio_target(PmcHandleWorkArea* hwa, uint32_t byte_adr, Target* t) {
    uint32_t offset = 0;
    const int16_t rc = search_vio_map(hwa, byte_adr, hwa->wCurrentPath, 1, &t->record, &offset);
    if (rc == kOk) t->bits = t->record->dwBitImageAddress + 8 * offset;
    return rc;
}

int16_t rd_pmc_byte(PmcHandleWorkArea* hwa, uint32_t adr, uint8_t* b) { return rd_pmc_adr_value(hwa, adr, b, kWidthByte); }
int16_t rd_vio_byte(PmcHandleWorkArea* hwa, uint32_t adr, uint8_t* b) { return rd_vio_adr_value(hwa, adr, b, kWidthByte); }

struct Kind {
    int16_t (*resolve)(PmcHandleWorkArea*, uint32_t, Target*);
    int16_t (*read)(PmcHandleWorkArea*, uint32_t, uint8_t*);
};
constexpr Kind kPmcKind{resolve_pmc_target, rd_pmc_byte};
constexpr Kind kVioKind{resolve_vio_target, rd_vio_byte};

int16_t logic_bits(LibHandle* h, const Kind& k, LogicOp op, uint32_t adr, uint8_t mask, uint8_t* byte) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (byte == nullptr) return kBadData;
    if (hwa == nullptr) return kNotConfigured;
    const uint32_t byte_adr = adr & ~7u;
    Target t;
    int16_t rc = k.resolve(hwa, byte_adr, &t);
    if (rc != kOk) return rc;
    const uint16_t attr = t.record->wAttributes;
    if (is_range_write_locked(attr) || (attr & kAttrNoBitAccess) != 0) return kNoSuchArea;

    uint8_t first = 0;
    if (op == LogicOp::Xor) {
        rc = k.read(hwa, byte_adr, byte);
        if (rc != kOk) return rc;
        first = *byte;
    }
    for (uint32_t i = 0; i < 8; ++i) {
        const bool in_mask = ((mask >> i) & 1u) != 0;
        switch (op) {
            case LogicOp::Or:
                if (in_mask) wr_pmc_bit_image(hwa, t.bits + i, true);
                break;
            case LogicOp::And:
                if (!in_mask) wr_pmc_bit_image(hwa, t.bits + i, false);
                break;
            case LogicOp::Xor:
                if (in_mask) wr_pmc_bit_image(hwa, t.bits + i, ((first >> i) & 1u) == 0);
                break;
        }
    }
    return k.read(hwa, byte_adr, byte);
}

}  // namespace

int16_t logic_pmc_adr_bits(LibHandle* h, LogicOp op, uint32_t pmc_adr, uint8_t mask, uint8_t* byte) {
    return logic_bits(h, kPmcKind, op, pmc_adr, mask, byte);
}

int16_t logic_vio_adr_bits(LibHandle* h, LogicOp op, uint32_t vio_adr, uint8_t mask, uint8_t* byte) {
    return logic_bits(h, kVioKind, op, vio_adr, mask, byte);
}

}  // namespace pmc
