/*
 * Simulates the controller's work offset, work shift, fixture offset, group, volumetric and jog
 * data for one node. Installing builds data tables in the node and registers mailbox handlers that
 * answer requests against them or against a WorkOffsetStore. Offsets and shifts live in node
 * memory as reals and are reached through link addresses read back from the tables, so handlers
 * and test accessors share one address calculation. The other data lives in the store, which
 * handlers reach through a raw pointer and tests through a registry keyed by the node's address.
 * Install must come before the accessors.
 */
#include "sim/work_offset_sim.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace sim {
namespace {

constexpr int kZofs = 76;
constexpr int kZofsBg = 121;
constexpr int kShift = 93;
constexpr int kShiftBg = 122;
constexpr int kBanks = 170;
constexpr int kVolComp = 19;
// Points are numbered from 1 and take three values each, so the store's flat array holds 46875 of
// them.
constexpr uint32_t kVolcPoints = 15625;
constexpr uint32_t kMgrpEntries = 500;

std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
// Shared ownership keeps a store alive here as well as in its node. A second install at the same
// node address replaces the entry.
std::unordered_map<const NodeSim*, std::shared_ptr<WorkOffsetStore>>& registry() {
    static std::unordered_map<const NodeSim*, std::shared_ptr<WorkOffsetStore>> r;
    return r;
}

// Read from data table 0 rather than from the model. It must agree with the row width
// lay_out_tables uses, or numbers in the additional area resolve to the wrong row.
uint32_t axis_width(const NodeSim& node) { return table_get_u32(node, 0, 4); }

// Link address of the real of (number, node axis) in the foreground table.
uint32_t zofs_slot(const NodeSim& node, uint32_t number, uint32_t node_axis) {
    // Standard numbers go through their own row address, additional ones are computed from the
    // area's start in word 0. With 6 standard rows and width 4, number 8 on axis 2 is word 0 + 2 *
    // 32 + 16. The caller keeps the number below standard plus additional.
    const uint32_t s = table_get_u32(node, kZofs, 12);
    const uint32_t row = number < s ? table_get_u32(node, kZofs, 24 + 8 * number)
                                    : table_get_u32(node, kZofs, 0) + (number - s) * axis_width(node) * 8;
    return row + 8 * node_axis;
}

// Here the numbers of one axis lie side by side, so the axis is reached by the stride in word 4.
// With 6 standard and 48 additional numbers the stride is 432, and number 8 on axis 2 is word 0 +
// 16 + 864.
uint32_t zofs_slot_bg(const NodeSim& node, uint32_t number, uint32_t node_axis) {
    const uint32_t s = table_get_u32(node, kZofsBg, 12);
    const uint32_t row = number < s ? table_get_u32(node, kZofsBg, 20 + 8 * number)
                                    : table_get_u32(node, kZofsBg, 0) + (number - s) * 8;
    return row + table_get_u32(node, kZofsBg, 4) * node_axis;
}

// Kind 0 takes the first set, any other kind the second. A nonzero bank moves on by the count in
// the bank table, which is in reals and not bytes, hence the factor 8.
uint32_t shift_slot(const NodeSim& node, uint32_t kind, uint32_t bank, uint32_t node_axis) {
    const uint32_t base = table_get_u32(node, kShift, kind == 0 ? 4 : 12);
    return base + 8 * (bank ? table_get_u16(node, kBanks, 10) : 0) + 8 * node_axis;
}

// The link carries both the space and the offset. The double is stored as its 64-bit pattern, and
// get_real must undo exactly that.
void put_real(NodeSim& node, uint32_t link, double v) {
    node.put_u64(space_of(link), offset_of(link), std::bit_cast<uint64_t>(v));
}
double get_real(const NodeSim& node, uint32_t link) {
    return std::bit_cast<double>(node.get_u64(space_of(link), offset_of(link)));
}

// The node-wide axis of a path's axis, from data table 41.
uint32_t node_axis_of(const NodeSim& node, const NodeModel& model, uint32_t path, uint32_t axis) {
    // Rows have at least 32 entries even when the model has fewer axes: path 1, axis 2 is then
    // entry 34, at byte 136. Only the low byte of the entry is the axis number.
    const uint32_t row_axes = static_cast<uint32_t>(std::max(model.axis_max, 32));
    return table_get_u32(node, 41, 4 * (row_axes * path + axis)) & 0xFF;
}

// The real a written {value, decimal places} stands for: 8 decimal places.
double real_of(int32_t value, int32_t decimals) { return static_cast<double>(value) * std::pow(10.0, 8 - decimals); }

// The controller keeps offsets in millimetres: on a path whose unit flag is
// set, a written value of an axis whose attribute's bit 0 is clear is inch.
double stored_real(const NodeSim& node, uint32_t path, uint32_t node_axis, uint32_t value, uint32_t decimals) {
    // An inch value of 10000 with 4 decimals gives 1e8 and is stored as 2.54e9, that is 25.4 mm.
    // The value is read as signed, so negative offsets survive the unsigned payload word.
    double r = real_of(static_cast<int32_t>(value), static_cast<int32_t>(decimals));
    const bool inch = table_get_u32(node, 40, 56 * path + 20) != 0 && (table_get_u32(node, 2, 4 * node_axis) & 1) == 0;
    return inch ? r * 25.4 : r;
}

// Member order is the word order in the payload, four words an entry: entry 2 is words 8 to 11.
struct Entry {
    uint32_t value, decimals, number, axis;
};
Entry entry_at(const MailboxCall& c, uint32_t i) {
    return Entry{payload_u32(c, 4 * i), payload_u32(c, 4 * i + 1), payload_u32(c, 4 * i + 2), payload_u32(c, 4 * i + 3)};
}

// Most significant byte first: 0x01020304 is appended as 01 02 03 04.
void push_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// An answer of u32 words with the element type and count the request family uses.
MailboxAnswer words_answer(const std::vector<uint32_t>& words, uint16_t type, int16_t count) {
    // The count is in elements, not words: answers of type 6 here carry four words an element,
    // those of type 5 two.
    MailboxAnswer a = answer_u32(words);
    a.type = type;
    a.count = count;
    return a;
}

// A path the model does not have falls back to path 0, which keeps the later table lookups inside
// the model's paths.
uint32_t path_of(const MailboxCall& c, const NodeModel& model) {
    return c.path < model.paths.size() ? c.path : 0;
}

void lay_out_tables(NodeSim& node, const NodeModel& model, const WorkOffsetModel& wm) {
    const uint32_t w = static_cast<uint32_t>(std::max(model.axis_max, 1));
    const uint32_t s = wm.standard, a = wm.additional;
    // Sizes and addresses depend on the model, so these tables are dropped and built afresh at
    // each install.
    for (int t : {kZofs, kZofsBg, kShift, kShiftBg, kBanks}) remove_table(node, t);
    // Foreground: header, row addresses, the standard rows, then the additional area.
    const uint32_t rows_at = 24 + 8 * s;
    // With 6 standard and 48 additional numbers and 4 axes, the rows begin at 72, the table takes
    // 72 + 1728 + 8 = 1808 bytes, and word 0 points 264 bytes in, just past the standard rows.
    const uint32_t fg = add_table(node, kZofs, rows_at + 8 * w * (s + a) + 8);
    table_put_u32(node, kZofs, 0, fg + rows_at + 8 * w * s);
    table_put_u32(node, kZofs, 12, s);
    table_put_u32(node, kZofs, 16, a);
    for (uint32_t n = 0; n < s; ++n) table_put_u32(node, kZofs, 24 + 8 * n, fg + rows_at + 8 * w * n);
    // Background: numbers side by side, one axis slot after the other.
    const uint32_t bg_at = 20 + 8 * s;
    // One axis slot holds the standard and then the additional numbers, so word 0 below, the first
    // additional real of axis 0, serves every axis once the stride is added.
    const uint32_t stride = 8 * (s + a);
    const uint32_t bg = add_table(node, kZofsBg, bg_at + stride * w + 8);
    table_put_u32(node, kZofsBg, 0, bg + bg_at + 8 * s);
    table_put_u32(node, kZofsBg, 4, stride);
    table_put_u32(node, kZofsBg, 12, s);
    table_put_u32(node, kZofsBg, 16, a);
    for (uint32_t n = 0; n < s; ++n) table_put_u32(node, kZofsBg, 20 + 8 * n, bg + bg_at + 8 * n);
    // Work shift: two sets of two banks.
    const uint16_t bank = wm.second_bank ? wm.second_bank : static_cast<uint16_t>(w);
    // The bank is the distance in reals from the first bank to the second; a model value of 0
    // packs them directly. With 4 axes a set is then 64 bytes, with a bank of 10 it is 112.
    const uint32_t set_bytes = 8 * (static_cast<uint32_t>(bank) + w);
    const uint32_t sh = add_table(node, kShift, 16 + 2 * set_bytes);
    table_put_u32(node, kShift, 4, sh + 16);
    table_put_u32(node, kShift, 12, sh + 16 + set_bytes);
    add_table(node, kBanks, 12);
    // The marker changes only what the table reports; the sets above are sized with the real
    // distance either way.
    table_put_u16(node, kBanks, 10, wm.second_bank_missing ? 0xFFFF : bank);
    const uint32_t shbg = add_table(node, kShiftBg, 8 + 16 * w);
    table_put_u32(node, kShiftBg, 0, shbg + 8);
    // Slots are 16 bytes apart though a real takes 8, so a reader has to use this stride instead
    // of assuming packed reals.
    table_put_u32(node, kShiftBg, 4, 16);
    if (wm.volccomp) {
        add_table(node, kVolComp, 12);
        for (uint32_t i = 0; i < 3; ++i) table_put_u32(node, kVolComp, 4 * i, 100 + i);
    }
}

void install_offset_writes(NodeSim& node, const NodeModel& model) {
    MailboxEngine& m = node.mailboxes;
    // The handlers keep this pointer, so the node must stay at its address while they are
    // registered. The model is copied into them, and later changes to the caller's model have no
    // effect.
    NodeSim* n = &node;
    auto offsets = [n, model](bool additional) {
        return [n, model, additional](const MailboxCall& c) {
            const uint32_t s = table_get_u32(*n, kZofs, 12);
            const uint32_t path = path_of(c, model);
            // The clamp comes before the cast: a negative count would otherwise turn into a huge
            // unsigned loop bound. It means no entries instead.
            for (uint32_t i = 0; i < static_cast<uint32_t>(std::max<int16_t>(c.count, 0)); ++i) {
                const Entry e = entry_at(c, i);
                // Additional requests number from the start of their own area: with 6 standard
                // offsets, entry number 2 is table number 8.
                const uint32_t number = additional ? s + e.number : e.number;
                const uint32_t axis = node_axis_of(*n, model, path, e.axis);
                put_real(*n, zofs_slot(*n, number, axis), stored_real(*n, path, axis, e.value, e.decimals));
            }
            return MailboxAnswer{};
        };
    };
    m.on(1, 0x2015, offsets(false));
    m.on(1, 0x2016, offsets(true));
    auto shift = [n, model](uint32_t kind) {
        return [n, model, kind](const MailboxCall& c) {
            const uint32_t path = path_of(c, model);
            for (uint32_t i = 0; i < static_cast<uint32_t>(std::max<int16_t>(c.count, 0)); ++i) {
                const Entry e = entry_at(c, i);
                const uint32_t axis = node_axis_of(*n, model, path, e.axis);
                // Flag bit 0x20 selects the second bank for the whole request. The entry's number
                // is not used, since a shift has only kind, bank and axis.
                put_real(*n, shift_slot(*n, kind, (c.flags & 0x20) ? 1 : 0, axis),
                         stored_real(*n, path, axis, e.value, e.decimals));
            }
            return MailboxAnswer{};
        };
    };
    m.on(1, 0x2073, shift(0));
    m.on(1, 0x20E8, shift(1));
    // Answers a lower and an upper limit with 3 decimals that widen with the first argument, so a
    // test can tell which one was asked for: argument 1 gives -2000 and 2000.
    auto range = [](const MailboxCall& c) {
        const int32_t width = 1000 * static_cast<int32_t>(c.args[0] + 1);
        return words_answer({static_cast<uint32_t>(-width), 3, 1, 0, static_cast<uint32_t>(width), 3, 2, 0}, 6, 2);
    };
    for (uint16_t command : {0x1079, 0x107A, 0x107B}) m.on(0, command, range);
}

void install_fixtures(NodeSim& node, WorkOffsetStore* store) {
    MailboxEngine& m = node.mailboxes;
    m.on(0, 0x101F, [store](const MailboxCall& c) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < static_cast<uint32_t>(std::max<int16_t>(c.count, 0)); ++i) {
            // A read request carries full entries too, but only number and axis count; both are
            // echoed in the answer. A fixture never written reads as 0 with 3 decimals.
            const Entry e = entry_at(c, i);
            const auto it = store->fixtures.find({e.number, e.axis});
            const std::pair<int32_t, int32_t> v = it == store->fixtures.end() ? std::pair<int32_t, int32_t>{0, 3} : it->second;
            out.insert(out.end(), {static_cast<uint32_t>(v.first), static_cast<uint32_t>(v.second), e.number, e.axis});
        }
        return words_answer(out, 6, c.count);
    });
    m.on(1, 0x201F, [store](const MailboxCall& c) {
        for (uint32_t i = 0; i < static_cast<uint32_t>(std::max<int16_t>(c.count, 0)); ++i) {
            const Entry e = entry_at(c, i);
            // Value and decimals are kept as sent, without scaling or inch conversion, so a read
            // returns the same pair. For a repeated key the last entry wins.
            store->fixtures[{e.number, e.axis}] = {static_cast<int32_t>(e.value), static_cast<int32_t>(e.decimals)};
        }
        return MailboxAnswer{};
    });
    m.on(0, 0x0025, [store](const MailboxCall&) {
        // The number goes out low byte first, unlike the words push_u32 writes.
        return answer_bytes({static_cast<uint8_t>(store->active_fixture), static_cast<uint8_t>(store->active_fixture >> 8), 0xAA, 0xBB});
    });
    m.on(0, 0x0026, [store](const MailboxCall& c) {
        std::vector<uint32_t> out;
        // The axis range is inclusive, and the extra lets a test make the answer longer or shorter
        // than asked: axes 1 to 3 with an extra of 1 give 4 pairs. A total below zero answers no
        // pairs.
        const int32_t pairs = static_cast<int32_t>(c.args[1]) - static_cast<int32_t>(c.args[0]) + 1 + store->extra_active_pairs;
        for (int32_t i = 0; i < pairs; ++i) {
            const uint32_t axis = c.args[0] + static_cast<uint32_t>(i);
            const auto it = store->fixtures.find({store->active_fixture, axis});
            out.push_back(static_cast<uint32_t>(it == store->fixtures.end() ? 0 : it->second.first));
            out.push_back(3);
        }
        return words_answer(out, 5, static_cast<int16_t>(std::max(pairs, 0)));
    });
}

void install_groups(NodeSim& node, WorkOffsetStore* store) {
    MailboxEngine& m = node.mailboxes;
    m.on(0, 0x1069, [store](const MailboxCall& c) {
        std::vector<uint8_t> out;
        // The arguments are first entry and count. A range running past the last entry is cut
        // short; one that yields nothing gets status 3 below.
        for (uint32_t e = c.args[0]; e < c.args[0] + c.args[1] && e < kMgrpEntries; ++e) {
            const std::string name = e == 0 ? store->mgrp_name_of_0 : "M" + std::to_string(e);
            push_u32(out, e);
            push_u32(out, static_cast<uint32_t>(store->mgrp_values[e]));
            // Each record is 84 bytes: three words and a zero-padded text of 72. The length word
            // is that of the full name, even where the text is cut.
            push_u32(out, static_cast<uint32_t>(name.size()));
            std::vector<uint8_t> text(72, 0);
            std::copy_n(name.begin(), std::min<size_t>(name.size(), 72), text.begin());
            out.insert(out.end(), text.begin(), text.end());
        }
        if (out.empty()) {
            MailboxAnswer beyond;
            beyond.status = 3;  // no such entry
            return beyond;
        }
        return answer_bytes(out);
    });
    m.on(1, 0x2089, [store](const MailboxCall& c) {
        // Values beyond the last entry are dropped and the write still succeeds.
        for (uint32_t i = 0; i < c.args[1] && c.args[0] + i < kMgrpEntries; ++i) {
            store->mgrp_values[c.args[0] + i] = static_cast<int32_t>(payload_u32(c, i));
        }
        return MailboxAnswer{};
    });
    m.on(0, 0x106E, [store](const MailboxCall& c) {
        // The count covers all sets together: sets 1 to 2 with count 6 give 3 positions a set. The
        // last set must not lie below the first, as the divisor is the number of sets.
        const uint32_t width = static_cast<uint32_t>(std::max<int16_t>(c.count, 0)) / (c.args[1] - c.args[0] + 1);
        std::vector<uint32_t> out;
        for (uint32_t set = c.args[0]; set <= c.args[1]; ++set) {
            for (uint32_t j = 0; j < width; ++j) {
                // A negative third argument means positions from 0 up; otherwise it names the one
                // position used in each set.
                const uint32_t position = static_cast<int32_t>(c.args[2]) < 0 ? j : c.args[2];
                const auto it = store->intchk.find({set, position});
                out.push_back(static_cast<uint32_t>(it == store->intchk.end() ? 0 : it->second.first));
                out.push_back(static_cast<uint32_t>(it == store->intchk.end() ? 3 : it->second.second));
            }
        }
        return words_answer(out, 5, c.count);
    });
    m.on(1, 0x2090, [store](const MailboxCall& c) {
        const uint32_t width = static_cast<uint32_t>(std::max<int16_t>(c.count, 0)) / (c.args[1] - c.args[0] + 1);
        uint32_t k = 0;
        for (uint32_t set = c.args[0]; set <= c.args[1]; ++set) {
            // The payload index runs on across sets: with width 3, position 1 of the second set is
            // pair 4, words 8 and 9.
            for (uint32_t j = 0; j < width; ++j, ++k) {
                const uint32_t position = static_cast<int32_t>(c.args[2]) < 0 ? j : c.args[2];
                store->intchk[{set, position}] = {static_cast<int32_t>(payload_u32(c, 2 * k)),
                                                  static_cast<int32_t>(payload_u32(c, 2 * k + 1))};
            }
        }
        return MailboxAnswer{};
    });
}

void install_volumetric(NodeSim& node, WorkOffsetStore* store) {
    MailboxEngine& m = node.mailboxes;
    store->volc.assign(3 * kVolcPoints, 0);
    m.on(0, 0x100D, [store](const MailboxCall& c) {
        std::vector<uint32_t> out;
        // Start and end are clamped to the existing points, so a range wholly outside gives an
        // answer without words, whereas a write outside is refused.
        for (uint32_t p = c.args[1] < 1 ? 1 : c.args[1]; p <= c.args[2] && p <= kVolcPoints; ++p) {
            for (uint32_t a = 0; a < 3; ++a) out.push_back(static_cast<uint32_t>(store->volc[3 * (p - 1) + a]));
        }
        return answer_u32(out);
    });
    m.on(1, 0x2014, [store](const MailboxCall& c) {
        // The controller refuses a point it does not have.
        if (c.args[0] < 1 || c.args[0] > kVolcPoints) {
            MailboxAnswer refused;
            refused.status = 3;
            return refused;
        }
        // The payload starts at the first axis asked for, not at axis 0: axes 1 to 2 take words 0
        // and 1. Axes above 2 are ignored.
        for (uint32_t a = c.args[1], i = 0; a <= c.args[2] && a < 3; ++a, ++i) {
            store->volc[3 * (c.args[0] - 1) + a] = static_cast<int32_t>(payload_u32(c, i));
        }
        return MailboxAnswer{};
    });
    // These commands are acknowledged and change nothing in the store.
    for (auto [cls, command] : {std::pair<uint32_t, uint16_t>{1, 0x20E1}, {1, 0x20E0}, {3, 0x302E}, {3, 0x302D}}) {
        m.on(cls, command, [](const MailboxCall&) { return MailboxAnswer{}; });
    }
}

void install_services(NodeSim& node, WorkOffsetStore* store) {
    MailboxEngine& m = node.mailboxes;
    for (uint16_t command : {0x2053, 0x2054, 0x2055}) {
        m.on(1, command, [](const MailboxCall&) { return MailboxAnswer{}; });
    }
    m.on(0, 0x1081, [store](const MailboxCall&) { return answer_bytes(store->jog_block); });
    m.on(1, 0x209A, [store](const MailboxCall& c) {
        // The text ends at the first zero byte, or at the end of the payload if there is none.
        store->jog_text.assign(c.payload.begin(), std::find(c.payload.begin(), c.payload.end(), uint8_t{0}));
        return MailboxAnswer{};
    });
    m.on(1, 0x209B, [store](const MailboxCall&) {
        store->jog_text.clear();
        return MailboxAnswer{};
    });
}

// The block must already hold at least 638 bytes, since the copies overwrite in place and do not
// grow it. Two 12-byte records start it, "G01" with 100 and 200, then "H01" with 101 and 201.
void fill_jog_block(WorkOffsetStore& store) {
    std::vector<uint8_t>& b = store.jog_block;
    for (uint32_t k = 0; k < 2; ++k) {
        const uint8_t head[4] = {static_cast<uint8_t>('G' + k), '0', '1', 0};
        std::copy(head, head + 4, b.begin() + 12 * k);
        std::vector<uint8_t> words;
        push_u32(words, 100 + k);
        push_u32(words, 200 + k);
        std::copy(words.begin(), words.end(), b.begin() + 12 * k + 4);
    }
    for (uint32_t i = 0; i < 6; ++i) {
        std::vector<uint8_t> v;
        push_u32(v, 1000 + i);
        // Six words from 608 end exactly at 632, where the six single bytes begin.
        std::copy(v.begin(), v.end(), b.begin() + 608 + 4 * i);
        b[632 + i] = static_cast<uint8_t>(i + 1);
    }
}

}  // namespace

WorkOffsetStore& install_work_offset_sim(NodeSim& node, const NodeModel& model, const WorkOffsetModel& wm) {
    auto store = std::make_shared<WorkOffsetStore>();
    // The node takes a share of the store before any handler is registered, because the handlers
    // hold only the raw pointer.
    node.keep(store);
    fill_jog_block(*store);
    lay_out_tables(node, model, wm);
    MailboxEngine& m = node.mailboxes;
    // The model is captured by value, so the counts answered stay those the tables were laid out
    // with.
    m.on(0, 0x0013, [wm](const MailboxCall&) { return answer_u32({wm.standard}); });
    m.on(0, 0x0014, [wm](const MailboxCall&) { return answer_u32({wm.additional}); });
    m.on(0, 0x005B, [wm](const MailboxCall&) { return answer_u32({wm.intchk_sets}); });
    install_offset_writes(node, model);
    install_fixtures(node, store.get());
    install_groups(node, store.get());
    install_volumetric(node, store.get());
    install_services(node, store.get());
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry()[&node] = store;
    return *store;
}

// Throws std::out_of_range for a node without an install. The lock covers the lookup only, not
// later use of the store.
WorkOffsetStore& work_offset_store(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    return *registry().at(&node);
}

// The real is written as given, in units of 8 decimal places and without inch conversion: 1 mm is
// 1e8. Mailbox writes reach the foreground only, so background values have to be set here.
void put_work_offset_real(NodeSim& node, uint32_t number, uint32_t node_axis, double real, bool background) {
    put_real(node, background ? zofs_slot_bg(node, number, node_axis) : zofs_slot(node, number, node_axis), real);
}

double get_work_offset_real(const NodeSim& node, uint32_t number, uint32_t node_axis) {
    return get_real(node, zofs_slot(node, number, node_axis));
}

void put_work_shift_real(NodeSim& node, uint32_t kind, uint32_t bank, uint32_t node_axis, double real) {
    put_real(node, shift_slot(node, kind, bank, node_axis), real);
}

double get_work_shift_real(const NodeSim& node, uint32_t kind, uint32_t bank, uint32_t node_axis) {
    return get_real(node, shift_slot(node, kind, bank, node_axis));
}

// The background has a single set without banks, so neither kind nor bank is taken.
void put_work_shift_real_bg(NodeSim& node, uint32_t node_axis, double real) {
    const uint32_t base = table_get_u32(node, kShiftBg, 0);
    put_real(node, base + table_get_u32(node, kShiftBg, 4) * node_axis, real);
}

}  // namespace sim
