/*
 * Plays the controller for macro variables: values lie as raw 8-byte doubles in simulated memory,
 * and data tables tell a reader where. install_macro_sim() lays out the areas, fills the tables
 * with their addresses and registers mailbox handlers that share one MacroSim, so later reads see
 * what a request wrote. place() turns a variable number into its address for put_macro() and
 * get_macro(), while numbers from 1000 live in the `system` map as value and decimals.
 * install_rtm_sim() registers a second group of handlers, which work on the vectors of a shared
 * RtmSim and not on node memory.
 */
#include "sim/macro_sim.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "sim/mailbox_engine.h"
#include "sim/model.h"

namespace sim {
namespace {

constexpr uint16_t kSpace = 7;
constexpr uint32_t kArea = 0x800000;  // above what the parameter simulator uses
// A local slot is 16 bytes, the double at +0 and its decimal shift byte at +8; a common variable
// is the bare 8-byte double with no room for a shift.
constexpr uint32_t kLocalStride = 16, kShiftAt = 8, kCommonStride = 8;
constexpr uint32_t kSlot = 16, kFrameSlots = 33, kFrames = 11;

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

// Where a variable's double lies, 0 when the model has no such variable.
uint32_t place(const MacroSim& s, uint32_t number) {
    const MacroModel& m = s.model;
    // Checked against the laid-out area as well as the model, so a local_count above 33 cannot
    // reach past the 33 slots. #3 lies at local_area + 32.
    if (number >= 1 && number <= m.local_count && number <= 33) return s.local_area + kLocalStride * (number - 1);
    if (number >= 100 && number <= m.last100 && number < 500) {
        const uint32_t i = number - 100;
        // #150 lies 8 * 50 = 400 bytes into its area.
        return s.area100 + kCommonStride * i;
    }
    if (number >= 500 && number <= m.last500 && number < 1000) {
        const uint32_t i = number - 500;
        return s.area500 + kCommonStride * i;
    }
    return 0;
}

// Reads four big-endian bytes; a payload too short for them gives 0 instead of a read past its
// end.
int32_t be32(const std::vector<uint8_t>& p, size_t at) {
    if (p.size() < at + 4) return 0;
    return static_cast<int32_t>((uint32_t{p[at]} << 24) | (uint32_t{p[at + 1]} << 16) | (uint32_t{p[at + 2]} << 8) |
                                p[at + 3]);
}

uint64_t be64(const std::vector<uint8_t>& p, size_t at) {
    // The low half goes through uint32_t first: a negative int32_t would sign-extend and fill the
    // upper half with ones.
    return (static_cast<uint64_t>(static_cast<uint32_t>(be32(p, at))) << 32) | static_cast<uint32_t>(be32(p, at + 4));
}

// Appends the bytes only; the caller sets type and count to match them.
void push32(MailboxAnswer& a, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) a.payload.push_back(static_cast<uint8_t>(v >> s));
}

// {1234, 2} becomes 12.34. {0, 1} is the vacant mark and not a zero, so a real zero has to carry
// other decimals, such as {0, 0}.
double pair_to_double(int32_t v, int32_t d) {
    if (v == 0 && d == 1) return from_bits(kVacantBits);
    return static_cast<double>(v) * std::pow(10.0, -d);
}

// System variables keep the pair as sent, so the decimals survive a read back; lower numbers go to
// memory as one double with shift 0.
void store(NodeSim& node, MacroSim& s, uint32_t number, int32_t v, int32_t d) {
    if (number >= 1000) {
        s.system[number] = {v, d};
        return;
    }
    put_macro(node, s, number, pair_to_double(v, d));
}

}  // namespace

// A number the model lacks is dropped silently, which lets install_macro_sim() run over whole
// number ranges.
void put_macro(NodeSim& node, const MacroSim& s, uint32_t number, double value, uint8_t shift) {
    const uint32_t a = place(s, number);
    if (a == 0) return;
    node.put_u64(kSpace, offset_of(a), bits_of(value));
    // At a common variable, +8 is already the next variable's double, so the shift is written for
    // locals only.
    if (number < 100) node.poke(kSpace, offset_of(a) + kShiftAt, shift);
}

// Returns the stored double without applying a local variable's shift byte. A missing variable
// gives 0.0, a vacant one a NaN, which compares unequal even to itself.
double get_macro(const NodeSim& node, const MacroSim& s, uint32_t number) {
    const uint32_t a = place(s, number);
    return a == 0 ? 0.0 : from_bits(node.get_u64(kSpace, offset_of(a)));
}

void put_macro_name(NodeSim& node, const MacroSim& s, uint32_t number, const char* name) {
    const uint32_t size = s.model.name_size != 0 ? s.model.name_size : 32;
    std::vector<uint8_t> bytes(size, 0);
    // A name as long as the entry fills it with no terminating zero; a shorter one is padded with
    // zeros.
    std::memcpy(bytes.data(), name, std::min<size_t>(std::strlen(name), size));
    node.put_bytes(kSpace, offset_of(s.name_area) + size * (number - 500), bytes.data(), size);
}

void put_local_frame(NodeSim& node, const MacroSim& s, uint32_t frame, uint32_t number, double value, uint8_t shift) {
    // Frames follow each other with 33 slots of 16 bytes each: frame 1, variable 2 lies at 528 +
    // 16 = 544.
    const uint32_t a = offset_of(s.frame_area) + kSlot * kFrameSlots * frame + kSlot * (number - 1);
    node.put_u64(kSpace, a, bits_of(value));
    node.poke(kSpace, a + kShiftAt, shift);
}

std::shared_ptr<MacroSim> install_macro_sim(NodeSim& node, const MacroModel& model) {
    auto s = std::make_shared<MacroSim>();
    node.keep(s);
    // The model has to be in place before the first put_macro(), because place() checks numbers
    // against it.
    s->model = model;
    uint32_t next = kArea;
    // Lays out one area and moves `next` up to a 256-byte boundary: the 528 bytes of locals take
    // 0x300, so the #100 area starts at 0x800300.
    auto take = [&](uint32_t bytes, const char* name) {
        const uint32_t a = link_address(kSpace, next);
        node.lay_out(kSpace, next, bytes, name);
        next += (bytes + 0xFF) & ~0xFFu;
        return a;
    };
    s->local_area = take(kLocalStride * 33, "the local macro variables");
    s->area100 = take(kCommonStride * 400, "the common macro variables #100");
    s->area500 = take(kCommonStride * 500, "the common macro variables #500");
    s->name_area = take(32 * 50, "the macro variable names");
    s->frame_area = take(kSlot * kFrameSlots * kFrames, "the macro frames");
    // Marks the model's variables vacant. The runs overlap and go past the areas (1 to 500, 100 to
    // 599, 500 to 999); place() filters out the numbers that do not exist.
    for (uint32_t n : {1u, 100u, 500u}) {
        for (uint32_t k = n; k < n + 500; ++k) put_macro(node, *s, k, from_bits(kVacantBits));
    }

    // The strides and the shift offset in this table have to match what place() and put_macro()
    // use, or a reader would compute other addresses.
    add_table(node, 83, 52);
    table_put_u16(node, 83, 0, kLocalStride);
    table_put_u16(node, 83, 2, kCommonStride);
    table_put_u32(node, 83, 4, model.shared100);
    table_put_u32(node, 83, 8, model.shared500);
    const uint8_t flags[2] = {static_cast<uint8_t>(model.areas ? 1 : 0), static_cast<uint8_t>(model.has150 ? 1 : 0)};
    table_put_bytes(node, 83, 12, flags, 2);
    table_put_u16(node, 83, 14, kShiftAt);
    table_put_u32(node, 83, 20, s->local_area);
    table_put_u32(node, 83, 24, model.local_count);
    // One path: its entry is also the one the shared parts are read through.
    table_put_u32(node, 83, 32, s->area100);
    table_put_u32(node, 83, 36, model.last100);
    table_put_u32(node, 83, 44, s->area500);
    table_put_u32(node, 83, 48, model.last500);
    if (model.names) {
        add_table(node, 154, 28);
        table_put_u16(node, 154, 0, model.name_size);
        table_put_u32(node, 154, 8, s->name_area);
    }
    if (model.frames) {
        add_table(node, 132, 8);
        table_put_bytes(node, 132, 0, &model.level, 1);
        table_put_u32(node, 132, 4, s->frame_area);
        // Slot size and shift offset describe the layout that put_local_frame() writes.
        add_table(node, 133, 16);
        table_put_u32(node, 133, 0, 0);
        table_put_u32(node, 133, 4, kSlot);
        table_put_u32(node, 133, 8, 0);
        table_put_u32(node, 133, 12, kShiftAt);
    }

    MailboxEngine& m = node.mailboxes;
    m.on(0, 0x0016, [s](const MailboxCall&) { return answer_u32({s->model.lowest, s->model.highest_local}); });
    m.on(0, 0x0017, [s](const MailboxCall&) {
        if (s->model.layout_kind == 65535) return answer_u32({}, 3);
        return answer_u32({s->model.layout_kind});
    });
    // Looks the number up at each request, so changes to `system` after installation show at once.
    // A number not in the map is answered with status 12.
    auto pair_answer = [s](const MailboxCall& c) {
        auto it = s->system.find(c.args[0]);
        if (it == s->system.end()) return answer_u32({}, 12);
        MailboxAnswer a;
        a.type = 5;
        a.count = 1;
        push32(a, static_cast<uint32_t>(it->second.first));
        push32(a, static_cast<uint32_t>(it->second.second));
        return a;
    };
    m.on(0, 0x1006, pair_answer);
    m.on(0, 0x10CD, pair_answer);
    m.on(0, 0x106C, [s](const MailboxCall& c) {
        auto it = s->system.find(c.args[0]);
        if (it == s->system.end()) return answer_u32({}, 12);
        MailboxAnswer a;
        // Type 2 is one 8-byte double: the pair is converted here, and a vacant pair goes out as
        // the all-ones pattern.
        a.type = 2;
        a.count = 1;
        const uint64_t b = bits_of(pair_to_double(it->second.first, it->second.second));
        push32(a, static_cast<uint32_t>(b >> 32));
        push32(a, static_cast<uint32_t>(b));
        return a;
    });
    // Each variable takes 8 payload bytes, value then decimals, for consecutive numbers from
    // argument 0. store() chooses the target per number, so a run may cross 1000.
    auto pair_write = [s, &node](const MailboxCall& c) {
        for (int16_t i = 0; i < c.count; ++i) {
            store(node, *s, c.args[0] + static_cast<uint32_t>(i), be32(c.payload, 8u * i), be32(c.payload, 8u * i + 4));
        }
        return MailboxAnswer{};
    };
    m.on(1, 0x2008, pair_write);
    m.on(1, 0x216B, pair_write);
    m.on(1, 0x208D, [s, &node](const MailboxCall& c) {
        for (int16_t i = 0; i < c.count; ++i) {
            const uint32_t number = c.args[0] + static_cast<uint32_t>(i);
            const double v = from_bits(be64(c.payload, 8u * i));
            // The bounds below are open because the cast cuts the fraction: -2147483648.5 still
            // becomes -2147483648, while 2147483648.0 does not fit.
            if (number >= 1000) {
                // A system variable holds an integer: a value beyond its range (or
                // not a number) is stored as 0, never converted unchecked.
                const bool fits = v > -2147483649.0 && v < 2147483648.0;
                // Decimals of 0 keep a stored 0 apart from the vacant pair {0, 1}.
                s->system[number] = {fits ? static_cast<int32_t>(v) : 0, 0};
            } else {
                put_macro(node, *s, number, v);
            }
        }
        return MailboxAnswer{};
    });
    return s;
}

std::shared_ptr<RtmSim> install_rtm_sim(NodeSim& node, const RtmSim& model) {
    // The handlers work on this copy, so later changes have to go through the returned pointer and
    // not through `model`.
    auto s = std::make_shared<RtmSim>(model);
    node.keep(s);
    MailboxEngine& m = node.mailboxes;
    m.on(0, 0x0069, [s](const MailboxCall&) {
        if (!s->present) return answer_u32({}, 3);
        return answer_u32({s->count1, s->count2});
    });
    // Values a1..a2 of a set; numbers past its end end the answer with status 5.
    auto read_set = [s](std::vector<double> RtmSim::*set) {
        // The pointer to member lets one body serve both sets, and the vector is looked up anew at
        // each request.
        return [s, set](const MailboxCall& c) {
            const std::vector<double>& v = (*s).*set;
            MailboxAnswer a;
            a.type = 2;
            for (uint32_t n = c.args[0]; n <= c.args[1]; ++n) {
                // With 10 values, asking for 8 to 11 answers two values with count 2 and status 5.
                if (n >= v.size()) {
                    a.status = 5;
                    break;
                }
                const uint64_t b = bits_of(v[n]);
                push32(a, static_cast<uint32_t>(b >> 32));
                push32(a, static_cast<uint32_t>(b));
                ++a.count;
            }
            return a;
        };
    };
    // Answers the negated number of values taken. With take_limit at 32, a write of 40 values
    // stores the first 32 and answers count -32.
    auto write_set = [s](std::vector<double> RtmSim::*set) {
        return [s, set](const MailboxCall& c) {
            std::vector<double>& v = (*s).*set;
            MailboxAnswer a;
            const int16_t n = std::min(c.count, s->take_limit);
            for (int16_t i = 0; i < n; ++i) {
                const uint32_t at = c.args[0] + static_cast<uint32_t>(i);
                // With 10 values, a write of 5 from number 8 stores two and answers status 5 with
                // count -2.
                if (at >= v.size()) {
                    a.status = 5;
                    a.count = static_cast<int16_t>(-i);
                    return a;
                }
                v[at] = from_bits(be64(c.payload, 8u * static_cast<uint32_t>(i)));
            }
            a.count = static_cast<int16_t>(-n);
            return a;
        };
    };
    m.on(0, 0x10A1, read_set(&RtmSim::set1));
    m.on(0, 0x10A2, read_set(&RtmSim::set2));
    m.on(1, 0x20FD, write_set(&RtmSim::set1));
    m.on(1, 0x20FE, write_set(&RtmSim::set2));
    // Joins the entries end to end. A count past the end is cut there, and a start past the end
    // gives an empty payload.
    auto entries = [](const std::vector<std::vector<uint8_t>>& list, uint32_t start, uint32_t count) {
        std::vector<uint8_t> out;
        for (uint32_t i = start; i < start + count && i < list.size(); ++i) out.insert(out.end(), list[i].begin(), list[i].end());
        return answer_bytes(out);
    };
    m.on(1, 0x210F, [s, entries](const MailboxCall& c) { return entries(s->info, c.args[0], c.args[1]); });
    m.on(0, 0x10AB, [s, entries](const MailboxCall& c) { return entries(s->ranges, c.args[0], c.args[1]); });
    m.on(1, 0x210A, [s](const MailboxCall& c) {
        size_t i = 0;
        for (; i * 16 < c.payload.size(); ++i) {
            const size_t at = c.args[0] + i;
            if (at >= 4096) break;  // the controller's table ends: it takes the entries before
            // A write past the present end fills the gap with zero entries, which 0x10AC then
            // counts too: entry 5 written into an empty list makes it 6 long.
            if (s->ranges.size() <= at) s->ranges.resize(at + 1, std::vector<uint8_t>(16, 0));
            s->ranges[at].assign(c.payload.begin() + static_cast<long>(16 * i), c.payload.begin() + static_cast<long>(16 * i + 16));
        }
        MailboxAnswer a;
        // The answer counts bytes, not entries: three entries written from 4094 store two and give
        // -32.
        a.count = static_cast<int16_t>(-static_cast<int32_t>(std::min(c.payload.size(), 16 * i)));
        return a;
    });
    m.on(0, 0x10AC, [s](const MailboxCall&) { return answer_u32({static_cast<uint32_t>(s->ranges.size())}); });
    // Answers bytes argument 1 to argument 2 inclusive. With 100 bytes, asking for 98 to 101 gives
    // the two that exist and status 6.
    m.on(0, 0x10A9, [s](const MailboxCall& c) {
        std::vector<uint8_t> out;
        for (uint32_t i = c.args[1]; i <= c.args[2] && i < s->enable.size(); ++i) out.push_back(s->enable[i]);
        MailboxAnswer a = answer_bytes(out, c.args[2] < s->enable.size() ? 0 : 6);
        a.type = 4;
        return a;
    });
    m.on(1, 0x2108, [s](const MailboxCall& c) {
        // Bytes past the end of `enable` are ignored; unlike `ranges`, it does not grow.
        for (size_t i = 0; i < c.payload.size() && c.args[1] + i < s->enable.size(); ++i) s->enable[c.args[1] + i] = c.payload[i];
        MailboxAnswer a;
        a.count = static_cast<int16_t>(-static_cast<int32_t>(c.payload.size()));
        return a;
    });
    m.on(0, 0x10AA, [s](const MailboxCall& c) {
        // A byte past the end reads as 0, and the bit number is taken modulo 8. Bit 5 of 0x24
        // gives 1, and so does bit 13.
        const uint8_t b = c.args[1] < s->enable.size() ? s->enable[c.args[1]] : 0;
        MailboxAnswer a = answer_bytes({static_cast<uint8_t>((b >> (c.args[2] & 7)) & 1)});
        a.type = 4;
        return a;
    });
    m.on(1, 0x2109, [s](const MailboxCall& c) {
        // Sends the first four request words back with bit_result as the fifth; words the payload
        // lacks come back as 0.
        return answer_u32({payload_u32(c, 0), payload_u32(c, 1), payload_u32(c, 2), payload_u32(c, 3), s->bit_result});
    });
    return s;
}

}  // namespace sim
