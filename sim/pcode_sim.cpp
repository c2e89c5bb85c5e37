/*
 * Places the simulated controller's P-code variables in node memory, publishes their addresses in
 * data tables and answers the mailbox requests that read or write them by number. Values live in
 * two stores: requests read the vars map, while the put and get functions work on node memory
 * alone. A write request in set 0 updates both, but put_pcode does not reach the map, so a later
 * read request does not see its value. install_pcode_sim must run first, because the other
 * functions use the addresses it records.
 */
#include "sim/pcode_sim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/mailbox_engine.h"
#include "sim/model.h"

namespace sim {
namespace {

constexpr uint16_t kSpace = 7;
constexpr uint32_t kBase = 0xA00000;  // above the custom macro areas
// All bits set is a NaN as a double, and a NaN compares unequal even to itself. Vacancy is
// therefore tested on the bit pattern, and the value must be moved by bits, not by arithmetic.
constexpr uint64_t kVacant = ~uint64_t{0};

uint64_t bits_of(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}

double from_bits(uint64_t b) {
    double v;
    std::memcpy(&v, &b, 8);
    return v;
}

void push32(MailboxAnswer& a, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) a.payload.push_back(static_cast<uint8_t>(v >> s));
}

// Bytes missing from a short payload make the whole word 0 instead of reading past the end.
uint32_t be32(const std::vector<uint8_t>& p, size_t at) {
    if (p.size() < at + 4) return 0;
    return (uint32_t{p[at]} << 24) | (uint32_t{p[at + 1]} << 16) | (uint32_t{p[at + 2]} << 8) | p[at + 3];
}

bool vacant(double v) { return bits_of(v) == kVacant; }

// The controller's {value, decimals} of a double, vacant {0, 1}.
std::pair<int32_t, int32_t> to_pair(double v) {
    if (vacant(v)) return {0, 1};
    // Takes the fewest decimals that make the value whole: 1.25 fails as 1.25 and 12.5, then gives
    // {125, 2}. Zero stops at once as {0, 0}, which keeps it apart from the vacant {0, 1}.
    for (int d = 0; d < 8; ++d) {
        const double scaled = v * std::pow(10.0, d);
        // The tolerance absorbs binary rounding, since a decimal fraction seldom scales to an
        // exact whole number.
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 || std::fabs(scaled) > 1e9) {
            return {static_cast<int32_t>(std::llround(scaled)), d};
        }
    }
    // Reached when seven decimals are still not enough: 0.123456789 becomes {12345679, 8}.
    return {static_cast<int32_t>(std::llround(v * 1e8)), 8};
}

double from_pair(int32_t v, int32_t d) {
    // Only this exact pair means vacant; {0, 0} is a real zero.
    if (v == 0 && d == 1) return from_bits(kVacant);
    return static_cast<double>(v) * std::pow(10.0, -d);
}

// Where a memory-held variable lies: {link address, element size}.
std::pair<uint32_t, uint32_t> place(const PcodeSim& s, uint32_t number) {
    const PcodeModel& m = s.model;
    // Any element size but 2 counts as 8. Number 10005 lies 40 bytes into the area with doubles
    // and 10 bytes in with 16-bit words.
    if (number >= 10000 && number < 10000 + m.area1_count) {
        const uint32_t size = m.area1_size == 2 ? 2 : 8;
        return {s.area1 + size * (number - 10000), size};
    }
    if (number >= 20000 && number < 20000 + m.area2_count) {
        const uint32_t size = m.area2_size == 2 ? 2 : 8;
        return {s.area2 + size * (number - 20000), size};
    }
    if (number >= 90000 && number < 98000 && s.area90000 != 0) return {s.area90000 + 8 * (number - 90000), 8};
    // Address 0 means that no memory holds the number; put_pcode and get_pcode test for it before
    // they touch the node.
    return {0, 0};
}

// Numbers a request may name in set `set`.
bool served(const PcodeSim& s, uint32_t set, uint32_t number) {
    // The bound on set comes first because it guards the index into the three-element array.
    if (set > 2 || !s.model.sets[set]) return false;
    // Without wide500 the #500 variables end at 549, so a probe of #999 is refused.
    if (number >= 550 && number < 1000 && !s.model.wide500) return false;
    return number >= 1 && number < 4000000;
}

double value_of(const PcodeSim& s, uint32_t set, uint32_t number) {
    auto it = s.vars.find({set, number});
    return it == s.vars.end() ? from_bits(kVacant) : it->second;
}

}  // namespace

// A number with no place in memory is ignored here and reads as 0.0 in get_pcode. In a 16-bit area
// the fraction is dropped, so 12.7 is stored as 12.
void put_pcode(NodeSim& node, const PcodeSim& s, uint32_t number, double value) {
    const auto [a, size] = place(s, number);
    if (a == 0) return;
    if (size == 2) {
        node.put_u16(kSpace, offset_of(a), static_cast<uint16_t>(static_cast<int16_t>(value)));
    } else {
        node.put_u64(kSpace, offset_of(a), bits_of(value));
    }
}

double get_pcode(const NodeSim& node, const PcodeSim& s, uint32_t number) {
    const auto [a, size] = place(s, number);
    if (a == 0) return 0.0;
    if (size == 2) return static_cast<int16_t>(node.get_u16(kSpace, offset_of(a)));
    return from_bits(node.get_u64(kSpace, offset_of(a)));
}

// The index counts doubles from the start of the area, not from 90000, and is not checked: it must
// stay below 8000, and the model must have the background area.
void put_pcode_bg(NodeSim& node, const PcodeSim& s, uint32_t index, double value) {
    node.put_u64(kSpace, offset_of(s.background) + 8 * index, bits_of(value));
}

double get_pcode_bg(const NodeSim& node, const PcodeSim& s, uint32_t index) {
    return from_bits(node.get_u64(kSpace, offset_of(s.background) + 8 * index));
}

void put_pcode_word(NodeSim& node, const PcodeSim& s, uint32_t index, uint16_t value) {
    node.put_u16(kSpace, offset_of(s.ext) + 2 * index, value);
}

uint16_t get_pcode_word(const NodeSim& node, const PcodeSim& s, uint32_t index) {
    return node.get_u16(kSpace, offset_of(s.ext) + 2 * index);
}

std::shared_ptr<PcodeSim> install_pcode_sim(NodeSim& node, const PcodeModel& model) {
    auto s = std::make_shared<PcodeSim>();
    node.keep(s);
    s->model = model;
    uint32_t next = kBase;
    // Each area starts on a 4 KiB boundary: 808 bytes for 100 variables move next on by 0x1000,
    // and the 64000 bytes of #90000 move it by 0x10000.
    auto take = [&](uint32_t bytes, const char* name) {
        const uint32_t a = link_address(kSpace, next);
        node.lay_out(kSpace, next, bytes, name);
        next += (bytes + 0xFFF) & ~0xFFFu;
        return a;
    };
    // Room is taken for doubles even when the elements are 16-bit words, and the spare element
    // keeps the size above zero for a count of 0.
    s->area1 = take(8 * model.area1_count + 8, "the P-code variables #10000");
    s->area2 = take(8 * model.area2_count + 8, "the P-code variables #20000");
    // An area the model leaves out keeps address 0, which place treats as absent and which table
    // 82 then states.
    if (model.area90000) s->area90000 = take(8 * 8000, "the P-code variables #90000");
    if (model.background) s->background = take(8 * 8000, "the background P-code variables");
    if (model.ext) s->ext = take(2 * model.ext_count + 2, "the extended P-code words");

    add_table(node, 123, 4);
    uint8_t present[4] = {};
    // The flags run backwards: set 0 is in byte 2, set 1 in byte 1 and set 2 in byte 0. Byte 3
    // stays 0.
    for (int k = 0; k < 3; ++k) present[2 - k] = model.sets[k] ? 1 : 0;
    table_put_bytes(node, 123, 0, present, 4);

    add_table(node, 82, 40);
    const uint32_t areas[2][3] = {{s->area1, model.area1_count, model.area1_size},
                                  {s->area2, model.area2_count, model.area2_size}};
    // Each area has a 16-byte record, so area 2 starts at byte 16 and the #90000 address follows
    // both in the last word, at 36.
    for (uint32_t k = 0; k < 2; ++k) {
        table_put_u32(node, 82, 16 * k, 1);  // presence word
        table_put_u32(node, 82, 16 * k + 4, areas[k][0]);
        table_put_u32(node, 82, 16 * k + 8, areas[k][1]);
        table_put_u16(node, 82, 16 * k + 12, static_cast<uint16_t>(areas[k][2]));
    }
    table_put_u32(node, 82, 36, s->area90000);
    if (model.background) {
        add_table(node, 107, 8);
        table_put_u32(node, 107, 4, s->background);
    }
    // Table 168 exists even without the extended area, its fields then left unset, whereas table
    // 107 is added only with the background area.
    add_table(node, 168, 24);
    if (model.ext) {
        table_put_u32(node, 168, 12, s->ext);
        table_put_u32(node, 168, 16, model.ext_count);
        const uint8_t numbering = model.ext_numbering ? 1 : 0;
        table_put_bytes(node, 168, 22, &numbering, 1);
    }

    MailboxEngine& m = node.mailboxes;
    // Reads answer the numbers asked until one the set does not serve.
    auto read = [s](bool doubles) {
        return [s, doubles](const MailboxCall& c) {
            MailboxAnswer a;
            a.type = doubles ? 2 : 5;
            // Both ends are included. A refused number ends the answer but keeps what came before
            // it: 540 to 560 without wide500 gives the ten values up to 549 and status 12.
            for (uint32_t n = c.args[0]; n <= c.args[1]; ++n) {
                if (!served(*s, c.args[2], n)) {
                    a.status = 12;
                    break;
                }
                const double v = value_of(*s, c.args[2], n);
                if (doubles) {
                    const uint64_t b = bits_of(v);
                    push32(a, static_cast<uint32_t>(b >> 32));
                    push32(a, static_cast<uint32_t>(b));
                } else {
                    const auto [value, decimals] = to_pair(v);
                    push32(a, static_cast<uint32_t>(value));
                    push32(a, static_cast<uint32_t>(decimals));
                }
                ++a.count;
            }
            return a;
        };
    };
    m.on(0, 0x105D, read(false));
    m.on(0, 0x108A, read(true));
    NodeSim* at_node = &node;
    auto write = [s, at_node](bool doubles) {
        return [s, at_node, doubles](const MailboxCall& c) {
            MailboxAnswer a;
            // A request with more values than take_limit is cut short without an error status; the
            // caller learns from the count how far it got.
            const int16_t n = std::min(c.count, s->model.take_limit);
            for (int16_t i = 0; i < n; ++i) {
                const uint32_t number = c.args[0] + static_cast<uint32_t>(i);
                if (!served(*s, c.args[2], number)) {
                    a.status = 12;
                    break;
                }
                // Both formats take 8 bytes per value, either a double with its high word first or
                // a value and its decimals.
                const size_t at = 8u * static_cast<size_t>(i);
                s->vars[{c.args[2], number}] =
                    doubles ? from_bits((uint64_t{be32(c.payload, at)} << 32) | be32(c.payload, at + 4))
                            : from_pair(static_cast<int32_t>(be32(c.payload, at)),
                                        static_cast<int32_t>(be32(c.payload, at + 4)));
                // A memory-held variable is read from memory: the write lands there too.
                if (c.args[2] == 0) put_pcode(*at_node, *s, number, s->vars[{c.args[2], number}]);
                // The count goes down by one per stored value, where a read counts up. Values
                // stored before a refused number stay stored and counted.
                --a.count;
            }
            return a;
        };
    };
    m.on(1, 0x2072, write(false));
    m.on(1, 0x20E2, write(true));
    return s;
}

}  // namespace sim
