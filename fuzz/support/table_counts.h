// The counts and lengths the controller's data tables state, set by the
// input: a word of a table (2 or 4 bytes, at an even offset) becomes a value
// near what callers' buffers hold (one or two past what it said, all ones,
// the sign bit, a common limit and one past it, ...), so that a reader that
// trusts a table's count over its caller's room is seen.
#pragma once

#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "sim/sim.h"

namespace fz {

// A data table of the node (or the display area): its link address and the
// bytes up to the next one.
struct DataTable {
    int number;
    uint32_t link;
    uint32_t bytes;
};

// The node's data tables in link order, each up to the next (the last 256
// bytes), then the display emulation's area: its tables, registers, key
// queue, rings, descriptors and file block.
std::vector<DataTable> data_tables(const sim::NodeSim& node);

// Bytes of the node as they were before the input changed them.
struct SavedBytes {
    uint16_t space;
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

// What a table's word of `width` bytes that held `natural` now states.
uint32_t count_value(FuzzedDataProvider& in, uint32_t natural, int width);

// The word of `width` bytes at `at` of the table (link address `link`)
// becomes `value`; what it held is returned for the restore.
SavedBytes state_count(sim::NodeSim& node, uint32_t link, uint32_t at, int width, uint32_t value);

// One word the input set: where, how wide, what it held and what it states.
struct StatedCount {
    uint32_t link;
    int width;
    uint32_t natural;
    uint32_t value;
};

// Up to six words of the tables set by the input (the caller holds the
// controller's lock); what they held is appended to `saved`.
std::vector<StatedCount> state_counts(FuzzedDataProvider& in, sim::NodeSim& node, const std::vector<DataTable>& tables,
                                      std::vector<SavedBytes>& saved);

// A count or length the library reads from a data table by name: the word of
// `width` bytes at `at` of table `table` (per path `stride` apart when
// nonzero) and what it counts.
struct NamedCount {
    const char* name;
    uint32_t table;
    uint32_t at;
    uint32_t stride;  // 0: one word for the node
    int width;
    const char* counts;
};

// Every named count the readers bound their walks by.
const std::vector<NamedCount>& named_counts();

// The link address of a named count for `path` (0 when its table is absent
// or the word lies past the table).
uint32_t named_count_link(const sim::NodeSim& node, const std::vector<DataTable>& tables, const NamedCount& c,
                          uint32_t path);

// Up to four named counts set by the input to values near and past what
// they held (the caller holds the controller's lock); what they held is
// appended to `saved`.
std::vector<StatedCount> state_named_counts(FuzzedDataProvider& in, sim::NodeSim& node,
                                            const std::vector<DataTable>& tables, std::vector<SavedBytes>& saved);

}  // namespace fz
