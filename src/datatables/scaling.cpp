// Position scaling by the per-axis words of data table 65.
#include "src/datatables/readers.h"

namespace dt {
namespace {

constexpr uint32_t kAxisWords = 65;
constexpr uint32_t kHalveBit = 1u << 28;
constexpr uint32_t kDoubleBit = 1u << 29;
constexpr uint32_t kMachineHalveBit = 1u << 30;
constexpr uint32_t kMachineDoubleBit = 1u << 31;

}  // namespace

int32_t scale_by_axis_word(int32_t value, uint32_t word, bool machine) {
    const uint32_t halve = machine ? kMachineHalveBit : kHalveBit;
    const uint32_t twice = machine ? kMachineDoubleBit : kDoubleBit;
    // Halving rounds toward minus infinity, as an arithmetic shift does;
    // doubling wraps in 32 bits.
    if (word & halve) return value >= 0 ? value / 2 : -((-(value + 1)) / 2) - 1;
    if (word & twice) return static_cast<int32_t>(static_cast<uint32_t>(value) << 1);
    return value;
}

int32_t apply_axis_scaling(int32_t* value, int32_t node_axis, bool machine, LibHandle* h) {
    const uint32_t t = locate_data_table(kAxisWords, h);
    if (t == 0) return kAbsent;
    const uint32_t word = fetch_one_u32(t + 4u * static_cast<uint32_t>(node_axis), h);
    *value = scale_by_axis_word(*value, word, machine);
    return kDone;
}

}  // namespace dt
