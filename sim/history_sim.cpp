#include "sim/history_sim.h"

#include <algorithm>
#include <cstring>

#include "sim/exec_tables.h"
#include "sim/mailbox_engine.h"
#include "sim/model.h"

namespace sim {
namespace {

constexpr uint16_t kStatusNotAvailable = 3;
constexpr uint16_t kStatusPastEnd = 12;
constexpr uint32_t kNewRoom = 1984;
constexpr uint32_t kAlarmWire = 112;
constexpr uint32_t kThirdFormWords = 124;
constexpr int kKeyRingTable = 147;

void put16(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    b[off] = static_cast<uint8_t>(v >> 8);
    b[off + 1] = static_cast<uint8_t>(v);
}
void put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
uint32_t be_word(const std::string& s, size_t i) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < s.size() ? static_cast<uint8_t>(s[i + k]) : 0);
    return w;
}
// Text as 32-bit values whose big-endian bytes are the characters.
void put_text_words(std::vector<uint32_t>& w, size_t at, const std::string& s, size_t bytes) {
    for (size_t i = 0; i < bytes; i += 4) w[at + i / 4] = be_word(s, i);
}
void put_text(std::vector<uint8_t>& b, size_t off, const std::string& s, size_t bytes) {
    for (size_t i = 0; i < bytes && i < s.size(); ++i) b[off + i] = static_cast<uint8_t>(s[i]);
}

// The value tables: big-endian at `base` of a newer record, or as the older
// form's pairs and groups of values from word `at`.
void put_tables(std::vector<uint8_t>& b, size_t base, int32_t seed) {
    const size_t values[4] = {0, 52, 104, 264}, partners[4] = {40, 92, 232, 392};
    const int n[4] = {10, 10, 32, 32};
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < n[t]; ++i) {
            put32(b, base + values[t] + 4 * static_cast<size_t>(i), static_cast<uint32_t>(history_table_value(seed, t, i)));
            b[base + partners[t] + static_cast<size_t>(i)] = history_table_partner(seed, t, i);
        }
}
void put_table_words(std::vector<uint32_t>& w, size_t at, int32_t seed) {
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 10; ++i) {
            w[at++] = static_cast<uint32_t>(history_table_value(seed, t, i));
            w[at++] = history_table_partner(seed, t, i);
        }
    for (int i = 0; i < 32; ++i) {
        w[at++] = static_cast<uint32_t>(history_table_value(seed, 2, i));
        w[at++] = history_table_partner(seed, 2, i);
        w[at++] = static_cast<uint32_t>(history_table_value(seed, 3, i));
        w[at++] = history_table_partner(seed, 3, i);
    }
}

MailboxAnswer refusal(uint16_t status) {
    MailboxAnswer a;
    a.status = status;
    return a;
}

MailboxAnswer quads(const std::vector<uint32_t>& values) {
    MailboxAnswer a = answer_u32(values);
    a.type = 6;
    a.count = static_cast<int16_t>(values.size() / 4);
    return a;
}

struct Context {
    std::shared_ptr<HistorySim> s;
    const HistoryFault* fault(uint16_t command) const {
        s->requests[command]++;
        auto it = s->faults.find(command);
        return it == s->faults.end() ? nullptr : &it->second;
    }
};

// Shapes a byte answer by the fault.
MailboxAnswer bytes_answer(const HistoryFault* f, std::vector<uint8_t> b) {
    if (f != nullptr) {
        if (f->empty) b.clear();
        b.resize(b.size() - std::min<size_t>(b.size(), f->truncate));
    }
    return answer_bytes(b);
}
MailboxAnswer words_answer(const HistoryFault* f, std::vector<uint32_t> w) {
    if (f != nullptr) {
        if (f->empty) w.clear();
        w.resize(w.size() - std::min<size_t>(w.size(), f->truncate));
    }
    return answer_u32(w);
}

// The first `n` records of the range asked, plus the fault's extra ones.
uint32_t records_asked(const MailboxCall& c, const HistoryFault* f, size_t available, uint32_t per) {
    const uint32_t first = c.args[0];
    const uint32_t asked = c.args[1] >= first ? std::min(c.args[1] - first + 1, per) : 0;
    uint32_t n = first < available ? std::min<uint32_t>(asked, static_cast<uint32_t>(available - first)) : 0;
    if (f != nullptr && f->extra > 0) n = std::min<uint32_t>(n + static_cast<uint32_t>(f->extra), static_cast<uint32_t>(available - std::min<size_t>(available, first)));
    return n;
}

std::vector<uint8_t> alarm_wire(const AlarmEvent& a) {
    std::vector<uint8_t> b(kAlarmWire, 0);
    const uint32_t w[11] = {0, a.type, a.number, a.axis, a.year, a.month, a.day, a.hour, a.minute, a.second, a.word};
    for (size_t i = 0; i < 11; ++i) put32(b, 4 * i, w[i]);
    const uint32_t len = a.wire_length >= 0 ? static_cast<uint32_t>(a.wire_length)
                                            : static_cast<uint32_t>(std::min<size_t>(a.message.size(), 64));
    put32(b, 44, len);
    put_text(b, 48, a.message, 64);
    return b;
}

std::vector<uint32_t> alarm_words(const AlarmEvent& a) {
    return {0, a.type, a.number, a.axis, a.year, a.month, a.day, a.hour, a.minute, a.second, a.word};
}

std::vector<uint32_t> alarm_extended(const AlarmEvent& a) {
    const size_t n = a.kind == 13 ? 198 : a.kind == 12 ? 182 : 11;
    std::vector<uint32_t> w(n, 0);
    const std::vector<uint32_t> head = alarm_words(a);
    std::copy(head.begin(), head.end(), w.begin());
    w[0] = static_cast<uint32_t>(a.kind) << 2;
    if (a.kind == 12 || a.kind == 13) {
        for (size_t i = 0; i < 3; ++i) w[11 + i] = a.extra[i];
        if (a.kind == 13) put_text_words(w, 14, a.message, 64);
        put_table_words(w, a.kind == 13 ? 30 : 14, a.table_seed);
    }
    return w;
}

std::vector<uint32_t> om_words(const OmEvent& m) {
    std::vector<uint32_t> w(73, 0);
    const uint32_t head[9] = {0, m.word1, m.word2, m.year, m.month, m.day, m.hour, m.minute, m.second};
    std::copy(std::begin(head), std::end(head), w.begin());
    put_text_words(w, 9, m.message, 256);
    return w;
}

uint32_t third_form_words(uint32_t w0) {
    switch (static_cast<int32_t>(w0) >> 2) {
        case 0: return 4;
        case 4: return 6;
        case 5: return 11;
        case 6: return 8;
        default: return 0;
    }
}

}  // namespace

int32_t history_table_value(int32_t seed, int table, int i) { return seed * 1000 + table * 100 + i - 50; }
uint8_t history_table_partner(int32_t seed, int table, int i) {
    return static_cast<uint8_t>(seed + 7 * table + i);
}

OpEvent op_event(int kind, uint32_t seed, bool last255) {
    auto v = [seed](uint32_t i) { return seed * 16 + i; };
    const uint32_t year = 7, t[5] = {1 + seed % 12, 2 + seed % 27, 3, 4 + seed % 50, 5};
    static const uint16_t kLength[14] = {20, 0, 0, 0, 40, 36, 32, 28, 32, 276, 40, 36, 456, 520};
    OpEvent e;
    e.wire.assign(kLength[kind], 0);
    put16(e.wire, 0, kLength[kind]);
    put16(e.wire, 2, static_cast<uint32_t>(kind) << 2);
    auto& b = e.wire;
    std::vector<uint32_t> w;
    switch (kind) {
        case 0:
            put16(b, 4, v(1));
            put16(b, 6, v(2));
            for (uint32_t i = 0; i < 5; ++i) put16(b, 8 + 2 * i, v(3 + i));
            w = {0, v(2) << 3, v(1), v(3), v(4), v(5), v(6), v(7)};
            break;
        case 4: {
            const uint32_t a = 0x10000 + seed, d = v(3) & 0xFF, f = v(4) & 0xFF;
            put32(b, 4, a);
            put16(b, 8, v(1));
            put16(b, 10, v(2));
            b[12] = static_cast<uint8_t>(d);
            b[13] = static_cast<uint8_t>(f);
            for (uint32_t i = 0; i < 3; ++i) put16(b, 14 + 2 * i, v(5 + i));
            w = {4u << 2, (v(1) - 1) << 2, a, d ^ f, f, v(2), v(5), v(6), v(7)};
            break;
        }
        case 5:
            put32(b, 4, 1000 + seed);
            put16(b, 8, v(1));
            put16(b, 10, v(2));
            put16(b, 12, year);
            for (uint32_t i = 0; i < 5; ++i) put16(b, 14 + 2 * i, t[i]);
            put16(b, 24, v(3));
            w = {5u << 2, v(1), 1000 + seed, v(2) - 1, year, t[0], t[1], t[2], t[3], t[4], v(3)};
            break;
        case 6:
            put16(b, 4, v(1));
            put16(b, 6, year);
            for (uint32_t i = 0; i < 5; ++i) put16(b, 8 + 2 * i, t[i]);
            w = {6u << 2, v(1) << 1, year, t[0], t[1], t[2], t[3], t[4]};
            break;
        case 7: {
            const uint32_t u1 = 0x20000 + seed, u2 = 0x30000 + seed, b1 = v(6) & 0x7F, b2 = v(7) & 0x7F;
            for (uint32_t i = 0; i < 5; ++i) put16(b, 4 + 2 * i, v(1 + i));
            put32(b, 16, u1);
            put32(b, 20, u2);
            put16(b, 24, b1);
            put16(b, 26, b2);
            w = {7u << 2, v(1), v(2), v(3), v(4), v(5), u1, u2, b1, b2};
            break;
        }
        case 8: {
            const uint32_t m1 = 0x40000 + seed, m2 = 0x50000 + seed;
            const uint32_t l1 = last255 ? 255 : v(8), l2 = last255 ? 255 : v(9);
            for (uint32_t i = 0; i < 6; ++i) put16(b, 4 + 2 * i, v(1 + i));
            put32(b, 16, v(7));
            put32(b, 20, m1);
            put32(b, 24, m2);
            put16(b, 28, l1);
            put16(b, 30, l2);
            w = {8u << 2, v(1), v(2), v(3), v(4), v(5), v(6), v(7), m1, m2, l1, l2};
            break;
        }
        case 9: {
            const std::string text = "OPERATOR MESSAGE " + std::to_string(seed);
            put16(b, 4, v(1));
            put16(b, 6, v(2));
            put16(b, 8, year);
            for (uint32_t i = 0; i < 5; ++i) put16(b, 10 + 2 * i, t[i]);
            put_text(b, 20, text, 256);
            w.assign(73, 0);
            const uint32_t head[9] = {9u << 2, v(1), v(2), year, t[0], t[1], t[2], t[3], t[4]};
            std::copy(std::begin(head), std::end(head), w.begin());
            put_text_words(w, 9, text, 256);
            break;
        }
        case 10:
        case 11: {
            const uint32_t n = kind == 10 ? 4 : 5;  // words between +10 and the first 32-bit value
            const uint32_t u1 = 0x60000 + seed, u2 = 0x70000 + seed;
            const uint32_t l1 = last255 ? 255 : v(9) & 0x7F, l2 = last255 ? 255 : v(10) & 0x7F;
            const size_t at = kind == 10 ? 20 : 24;
            put32(b, 4, v(2));
            put16(b, 8, v(1));
            for (uint32_t i = 0; i < n; ++i) put16(b, 10 + 2 * i, v(3 + i));
            put32(b, at, u1);
            put32(b, at + 4, u2);
            put16(b, at + 8, l1);
            put16(b, at + 10, l2);
            w = {static_cast<uint32_t>(kind) << 2, v(1), v(2)};
            for (uint32_t i = 0; i < n; ++i) w.push_back(v(3 + i));
            w.insert(w.end(), {u1, u2, l1, l2});
            break;
        }
        case 12:
        case 13: {
            const uint32_t number = 2000 + seed, type = v(1), axis = v(2), z = v(3);
            const uint32_t h[8] = {t[0], t[1], t[2], t[3], t[4], v(4), v(5), v(6)};
            put32(b, 4, number);
            put16(b, 8, type);
            put16(b, 10, axis);
            put16(b, 12, year);
            for (uint32_t i = 0; i < 8; ++i) put16(b, 14 + 2 * i, h[i]);
            put16(b, 30, z);
            w.assign(kind == 12 ? 182 : 198, 0);
            w[0] = static_cast<uint32_t>(kind) << 2;
            w[1] = type;
            w[2] = number;
            w[3] = axis - 1;
            w[4] = year;
            for (uint32_t i = 0; i < 8; ++i) w[5 + i] = h[i];
            w[13] = z - 1;
            const int32_t ts = static_cast<int32_t>(seed);
            if (kind == 12) {
                put_tables(b, 32, ts);
                put_table_words(w, 14, ts);
            } else {
                const std::string text = "EXTENDED ALARM " + std::to_string(seed);
                put_text(b, 32, text, 64);
                put_text_words(w, 14, text, 64);
                put_tables(b, 96, ts);
                put_table_words(w, 30, ts);
            }
            break;
        }
        default:
            return op_unknown(kind, 8);
    }
    e.words = w;
    return e;
}

OpEvent op_unknown(int kind, uint16_t length) {
    OpEvent e;
    e.wire.assign(std::max<uint16_t>(length, 4), 0xA5);  // a length word below 4 still has its kind word
    put16(e.wire, 0, length);
    put16(e.wire, 2, static_cast<uint32_t>(kind) << 2);
    e.words = {static_cast<uint32_t>(kind) << 2};
    return e;
}

std::shared_ptr<HistorySim> install_history_sim(NodeSim& node) {
    auto s = std::make_shared<HistorySim>();
    node.keep(s);
    Context ctx{s};
    MailboxEngine& m = node.mailboxes;

    // Recording, clear and counts.
    m.on(0, 0x0051, [ctx](const MailboxCall& c) {
        if (const HistoryFault* f = ctx.fault(0x0051); f && f->status) return refusal(f->status);
        ctx.s->recording = c.args[0] == 1;
        return MailboxAnswer{};
    });
    m.on(1, 0x2042, [ctx](const MailboxCall& c) {
        if (const HistoryFault* f = ctx.fault(0x2042); f && f->status) return refusal(f->status);
        ctx.s->last_clear = static_cast<int32_t>(c.args[0]);
        if (c.args[0] == 3) {
            ctx.s->messages.clear();
        } else {
            ctx.s->ops.clear();
            ctx.s->alarms.clear();
        }
        return MailboxAnswer{};
    });
    const uint16_t kCounts[5] = {0x1042, 0x1043, 0x1096, 0x1097, 0x108B};
    for (size_t i = 0; i < 5; ++i) {
        const uint16_t command = kCounts[i];
        m.on(0, command, [ctx, i, command](const MailboxCall&) {
            if (const HistoryFault* f = ctx.fault(command); f && f->status) return refusal(f->status);
            const HistorySim& h = *ctx.s;
            const size_t n = i == 4 ? h.messages.size() : (i % 2 == 0 ? h.ops.size() : h.alarms.size());
            return answer_u32({h.count_override[i] != 0 ? h.count_override[i] : static_cast<uint32_t>(n)});
        });
    }

    // Operation history: the newer form, the older one, the third form.
    m.on(1, 0x21A4, [ctx](const MailboxCall& c) {
        const HistoryFault* f = ctx.fault(0x21A4);
        if (f && f->status) return refusal(f->status);
        const auto& ops = ctx.s->ops;
        if (c.args[0] >= ops.size()) return refusal(kStatusPastEnd);
        const uint32_t room = std::min(c.args[2], kNewRoom);
        std::vector<uint8_t> out;
        uint32_t i = c.args[0];
        for (; i <= c.args[1] && i < ops.size() && out.size() + ops[i].wire.size() <= room; ++i)
            out.insert(out.end(), ops[i].wire.begin(), ops[i].wire.end());
        for (int32_t k = 0; f && k < f->extra && i < ops.size(); ++k, ++i)
            out.insert(out.end(), ops[i].wire.begin(), ops[i].wire.end());
        if (f && f->zero_length && out.size() >= 2) out[0] = out[1] = 0;
        return bytes_answer(f, out);
    });
    m.on(0, 0x108E, [ctx](const MailboxCall& c) {
        const HistoryFault* f = ctx.fault(0x108E);
        if (f && f->status) return refusal(f->status);
        if (c.args[0] >= ctx.s->ops.size()) return refusal(kStatusPastEnd);
        return words_answer(f, ctx.s->ops[c.args[0]].words);
    });
    m.on(0, 0x1044, [ctx](const MailboxCall& c) {
        const HistoryFault* f = ctx.fault(0x1044);
        if (f && f->status) return refusal(f->status);
        const auto& ops = ctx.s->ops;
        if (c.args[0] >= ops.size()) return refusal(kStatusPastEnd);
        const uint32_t n = records_asked(c, f, ops.size(), 11);
        std::vector<uint32_t> out;
        for (uint32_t i = c.args[0]; i < c.args[0] + n; ++i) {
            const auto& w = ops[i].words;
            const uint32_t k = third_form_words(w[0]);
            const size_t take = k != 0 ? k : w.size();
            if (out.size() + take > kThirdFormWords) break;
            out.insert(out.end(), w.begin(), w.begin() + static_cast<std::ptrdiff_t>(std::min(take, w.size())));
        }
        return words_answer(f, out);
    });

    // Alarms.
    auto alarm_range = [ctx](uint16_t command, uint32_t per, bool wire) {
        return [ctx, command, per, wire](const MailboxCall& c) {
            const HistoryFault* f = ctx.fault(command);
            if (f && f->status) return refusal(f->status);
            const auto& alarms = ctx.s->alarms;
            if (c.args[0] >= alarms.size()) return refusal(kStatusPastEnd);
            const uint32_t n = records_asked(c, f, alarms.size(), per);
            if (wire) {
                std::vector<uint8_t> out;
                for (uint32_t i = c.args[0]; i < c.args[0] + n; ++i) {
                    const auto rec = alarm_wire(alarms[i]);
                    out.insert(out.end(), rec.begin(), rec.end());
                }
                return bytes_answer(f, out);
            }
            std::vector<uint32_t> out;
            for (uint32_t i = c.args[0]; i < c.args[0] + n; ++i) {
                const auto rec = command == 0x1045 ? alarm_words(alarms[i]) : alarm_extended(alarms[i]);
                out.insert(out.end(), rec.begin(), rec.end());
            }
            return words_answer(f, out);
        };
    };
    m.on(1, 0x218A, alarm_range(0x218A, 17, true));
    m.on(1, 0x2172, alarm_range(0x2172, 8, true));
    m.on(0, 0x1045, alarm_range(0x1045, 11, false));
    m.on(1, 0x218B, alarm_range(0x218B, 2, false));
    m.on(0, 0x108D, alarm_range(0x108D, 1, false));
    m.on(0, 0x1046, [ctx](const MailboxCall& c) {
        const HistoryFault* f = ctx.fault(0x1046);
        if (f && f->status) return refusal(f->status);
        for (const AlarmEvent& a : ctx.s->alarms)
            if (a.type == c.args[0] && a.number == c.args[1])
                return bytes_answer(f, std::vector<uint8_t>(a.message.begin(), a.message.end()));
        return refusal(kStatusNotAvailable);
    });

    // Operator messages.
    auto om_range = [ctx](uint16_t command, uint32_t per) {
        return [ctx, command, per](const MailboxCall& c) {
            const HistoryFault* f = ctx.fault(command);
            if (f && f->status) return refusal(f->status);
            const auto& msgs = ctx.s->messages;
            if (c.args[0] >= msgs.size()) return refusal(kStatusPastEnd);
            const uint32_t n = records_asked(c, f, msgs.size(), per);
            std::vector<uint32_t> out;
            for (uint32_t i = c.args[0]; i < c.args[0] + n; ++i) {
                const auto rec = om_words(msgs[i]);
                out.insert(out.end(), rec.begin(), rec.end());
            }
            return words_answer(f, out);
        };
    };
    m.on(1, 0x218C, om_range(0x218C, 6));
    m.on(1, 0x2173, om_range(0x2173, 3));
    m.on(0, 0x108C, om_range(0x108C, 1));

    // Signal-history settings.
    m.on(0, 0x1047, [ctx](const MailboxCall& c) {
        if (const HistoryFault* f = ctx.fault(0x1047); f && f->status) return refusal(f->status);
        std::vector<uint32_t> out;
        for (uint32_t i = c.args[0]; i <= c.args[1] && i < 60; ++i)
            out.insert(out.end(), ctx.s->signals[i].begin(), ctx.s->signals[i].end());
        return quads(out);
    });
    m.on(1, 0x2043, [ctx](const MailboxCall& c) {
        if (const HistoryFault* f = ctx.fault(0x2043); f && f->status) return refusal(f->status);
        for (uint32_t i = c.args[0], k = 0; i <= c.args[1] && i < 60; ++i, ++k)
            for (size_t j = 0; j < 4; ++j) ctx.s->signals[i][j] = payload_u32(c, 4 * k + j);
        return MailboxAnswer{};
    });

    // The key-history ring and its consumer.
    build_key_ring(node, 0, 0);
    m.memory_watchers.push_back([s](NodeSim& n, bool write, uint16_t, uint32_t, uint32_t) {
        if (!write || !s->consume_keys || table_address(n, kKeyRingTable) == 0) return;
        table_put_u16(n, kKeyRingTable, 0, table_get_u16(n, kKeyRingTable, 2));
    });
    return s;
}

}  // namespace sim
