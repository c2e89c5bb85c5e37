#include "sim/protection_sim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/mailbox_engine.h"
#include "sim/model.h"

namespace sim {
namespace {

constexpr uint16_t kStatusProtected = 11;  // a wrong password: the library reads 7
constexpr uint16_t kStatusNotFound = 3;
constexpr uint16_t kStatusWaveEnd = 9;     // no page left: the library reads 5
constexpr uint32_t kKeyArea = 1616;
constexpr uint32_t kMessageEntry = 444;
constexpr uint32_t kWavePage = 125;

void put_be16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
uint32_t be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
int32_t arg(const MailboxCall& c, int i) { return static_cast<int32_t>(c.args[i]); }

MailboxAnswer refusal(uint16_t status) {
    MailboxAnswer a;
    a.status = status;
    return a;
}

// The text of a password field: its bytes up to the first zero byte.
std::string field_text(const std::vector<uint8_t>& payload, size_t at, size_t n) {
    std::string s;
    for (size_t i = at; i < at + n && i < payload.size() && payload[i] != 0; ++i) s.push_back(static_cast<char>(payload[i]));
    return s;
}

void put_text(uint8_t* p, const std::string& t, size_t n) {
    std::memcpy(p, t.data(), std::min(n, t.size()));
}

// The wire record of a cb parameter the store does not hold.
std::vector<uint8_t> cb_record(int32_t number, int32_t axis) {
    uint32_t size = 8;
    if (number >= 2000 && number < 3000 && axis <= 0) size = 132;
    if (number >= 3000 && number < 4000) size = 12;
    if (number >= 4000 && number < 5000) size = axis > 0 ? 12 : 260;
    std::vector<uint8_t> r(size, 0);
    put_be16(r.data(), static_cast<uint16_t>(number));
    put_be16(r.data() + 2, static_cast<uint16_t>(axis));
    for (uint32_t at = 4, i = 0; at + 4 <= size; at += 4, ++i) put_be32(r.data() + at, static_cast<uint32_t>(number) * 1000u + i);
    return r;
}

struct Ctx {
    std::shared_ptr<MaintenanceSim> s;
    // The command's refusal or the answer as built, with its count as set.
    MailboxAnswer shape(uint16_t command, MailboxAnswer a) const {
        auto r = s->refuse.find(command);
        if (r != s->refuse.end()) return refusal(r->second);
        auto c = s->answer_count.find(command);
        if (c != s->answer_count.end()) {
            a.count = static_cast<int16_t>(c->second);
            if (c->second >= 0) a.payload.resize(static_cast<size_t>(c->second), 0xEE);
        }
        return a;
    }
};

const GuidanceAlarm* find_alarm(const MaintenanceSim& s, uint32_t number) {
    for (const GuidanceAlarm& a : s.alarms)
        if (a.number == number) return &a;
    return nullptr;
}

// Message i of the processing order in its 444-byte form.
std::vector<uint8_t> message_entry(uint32_t i) {
    std::vector<uint8_t> m(kMessageEntry, 0);
    put_be32(m.data(), 1000 + i);
    put_be16(m.data() + 4, static_cast<uint16_t>(i));
    put_text(m.data() + 8, "ABCD", 4);  // a full 4-byte field without a zero byte
    put_text(m.data() + 24, "MSG " + std::to_string(i), 20);
    put_text(m.data() + 44, "CHECK THE UNIT", 100);
    put_text(m.data() + 144, "REPLACE THE PART", 300);
    return m;
}

void install_protection(MailboxEngine& m, const Ctx& ctx) {
    auto s = ctx.s;
    m.on(0, 0x106F, [ctx, s](const MailboxCall& c) { return ctx.shape(c.command, answer_u32({s->operation_level})); });
    m.on(0, 0x1070, [ctx, s](const MailboxCall& c) {
        if (field_text(c.payload, 0, 8) != s->protect_password) return refusal(kStatusProtected);
        s->protect_unlocked = true;
        return ctx.shape(c.command, {});
    });
    m.on(0, 0x1071, [ctx, s](const MailboxCall& c) {
        s->protect_unlocked = false;
        return ctx.shape(c.command, {});
    });
    // The old password, then the new one twice.
    m.on(0, 0x1072, [ctx, s](const MailboxCall& c) {
        if (field_text(c.payload, 0, 8) != s->protect_password || field_text(c.payload, 8, 8) != field_text(c.payload, 16, 8))
            return refusal(kStatusProtected);
        s->protect_password = field_text(c.payload, 8, 8);
        return ctx.shape(c.command, {});
    });
    m.on(0, 0x1073, [ctx, s](const MailboxCall& c) {
        s->protect_password.clear();
        s->protect_unlocked = false;
        return ctx.shape(c.command, {});
    });
    m.on(0, 0x1074, [ctx, s](const MailboxCall& c) {
        const auto it = s->protect_levels.find(arg(c, 0));
        const auto v = it == s->protect_levels.end() ? std::pair<uint16_t, uint16_t>{1, 2} : it->second;
        return ctx.shape(c.command, answer_u32({v.first, v.second}));
    });
    m.on(0, 0x1075, [ctx, s](const MailboxCall& c) {
        s->level_writes.push_back({arg(c, 0), arg(c, 1), arg(c, 2)});
        return ctx.shape(c.command, {});
    });
    m.on(0, 0x1076, [ctx, s](const MailboxCall& c) { return ctx.shape(c.command, answer_u32({s->protect_data})); });

    m.on(1, 0x21C5, [ctx, s](const MailboxCall& c) {
        MddEntry& e = s->mdd[arg(c, 0)];
        if (field_text(c.payload, 0, 16) != e.password) return refusal(kStatusProtected);
        e.unlocked = true;
        return ctx.shape(c.command, {});
    });
    m.on(1, 0x21C6, [ctx, s](const MailboxCall& c) {
        s->mdd[arg(c, 0)].unlocked = false;
        return ctx.shape(c.command, {});
    });
    // A new password only while the data is unlocked (or has none yet).
    m.on(1, 0x21C7, [ctx, s](const MailboxCall& c) {
        MddEntry& e = s->mdd[arg(c, 0)];
        if (!e.unlocked && !e.password.empty()) return refusal(kStatusProtected);
        e.password = field_text(c.payload, 0, 16);
        return ctx.shape(c.command, {});
    });
    m.on(1, 0x21C8, [ctx, s](const MailboxCall& c) {
        s->mdd[arg(c, 0)].registered = true;
        return ctx.shape(c.command, {});
    });
    m.on(1, 0x21C9, [ctx, s](const MailboxCall& c) {
        return ctx.shape(c.command, answer_u32(std::vector<uint32_t>(s->mdd_info.begin(), s->mdd_info.end())));
    });
    m.on(1, 0x21CA, [ctx, s](const MailboxCall& c) {
        s->mdd[arg(c, 0)].switch_value = static_cast<uint16_t>(c.args[1]);
        return ctx.shape(c.command, {});
    });
    // The two bytes as the library keeps them: the value's low byte first.
    m.on(1, 0x21CB, [ctx, s](const MailboxCall& c) {
        const uint16_t v = s->mdd[arg(c, 0)].switch_value;
        MailboxAnswer a = answer_bytes({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
        a.type = 4;
        return ctx.shape(c.command, a);
    });
}

void install_guidance(MailboxEngine& m, const Ctx& ctx) {
    auto s = ctx.s;
    m.on(1, 0x21DB, [ctx, s](const MailboxCall& c) {
        return ctx.shape(c.command, answer_u32({static_cast<uint32_t>(s->alarms.size())}));
    });
    m.on(1, 0x21DC, [ctx, s](const MailboxCall& c) {
        const int32_t start = arg(c, 0), count = arg(c, 1);
        if (start < 0 || static_cast<size_t>(start) >= s->alarms.size()) return refusal(kStatusNotFound);
        std::vector<uint8_t> out;
        for (int32_t i = start; i < count + start && static_cast<size_t>(i) < s->alarms.size(); ++i) {
            uint8_t e[12] = {};
            const GuidanceAlarm& a = s->alarms[static_cast<size_t>(i)];
            put_be32(e, a.number);
            for (int w = 0; w < 3; ++w) put_be16(e + 4 + 2 * w, a.words[w]);
            out.insert(out.end(), e, e + 12);
        }
        return ctx.shape(c.command, answer_bytes(out));
    });
    // The key-carrying reads answer in the key area: the key, then the fields.
    auto keyed = [ctx, s](uint16_t command, void (*fill)(uint8_t*, const GuidanceAlarm&)) {
        return [ctx, s, command, fill](const MailboxCall& c) {
            if (c.payload.size() < 12) return refusal(kStatusNotFound);
            const GuidanceAlarm* a = find_alarm(*s, be32(c.payload.data()));
            if (a == nullptr) return refusal(kStatusNotFound);
            std::vector<uint8_t> area(kKeyArea, 0);
            std::copy_n(c.payload.begin(), 12, area.begin());
            fill(area.data(), *a);
            return ctx.shape(command, answer_bytes(area));
        };
    };
    m.on(1, 0x21DD, keyed(0x21DD, [](uint8_t* p, const GuidanceAlarm& a) {
        const std::vector<uint8_t> e = message_entry(a.number % 100);
        std::copy(e.begin(), e.end(), p + 12);
        put_be32(p + 12, a.number + 5);
    }));
    m.on(1, 0x21DE, keyed(0x21DE, [](uint8_t* p, const GuidanceAlarm& a) {
        put_be16(p + 12, a.words[0]);
        put_be16(p + 14, a.words[1]);
        put_be16(p + 16, a.words[2]);
        put_text(p + 20, "CHECK THE FLOW", 400);
        put_be16(p + 420, 0x1234);
        put_be16(p + 422, 0x5678);
    }));
    m.on(1, 0x21DF, keyed(0x21DF, [](uint8_t* p, const GuidanceAlarm& a) {
        put_text(p + 12, "DETAIL OF THE ALARM", 1600);
        put_be32(p + 1612, a.number * 2);
    }));
    m.on(1, 0x21E4, keyed(0x21E4, [](uint8_t* p, const GuidanceAlarm& a) { put_be32(p + 12, a.number + 7); }));
    m.on(1, 0x21E5, keyed(0x21E5, [](uint8_t* p, const GuidanceAlarm& a) { put_be16(p + 12, a.words[1]); }));
    m.on(1, 0x21E0, [ctx, s](const MailboxCall& c) { return ctx.shape(c.command, answer_u32({s->messages})); });
    m.on(1, 0x21E1, [ctx](const MailboxCall& c) { return ctx.shape(c.command, answer_u32({c.args[1] + 1})); });
    m.on(1, 0x21E2, [ctx, s](const MailboxCall& c) {
        const int32_t start = arg(c, 1);
        int32_t count = arg(c, 2);
        if (s->messages_per_answer >= 0) count = std::min(count, s->messages_per_answer);
        std::vector<uint8_t> out;
        for (int64_t i = start; i < int64_t{start} + count && i < static_cast<int64_t>(s->messages); ++i) {
            const std::vector<uint8_t> e = message_entry(static_cast<uint32_t>(i));
            out.insert(out.end(), e.begin(), e.end());
        }
        return ctx.shape(c.command, answer_bytes(out));
    });
    m.on(1, 0x21E3, [ctx, s](const MailboxCall& c) {
        std::vector<uint8_t> out(24, 0);
        if (!s->alarms.empty()) {
            put_be32(out.data(), s->alarms[0].number);
            for (int w = 0; w < 3; ++w) put_be16(out.data() + 4 + 2 * w, s->alarms[0].words[w]);
        }
        put_be16(out.data() + 12, 0x0102);
        put_be32(out.data() + 16, 0x01020304);
        put_be32(out.data() + 20, 0x05060708);
        return ctx.shape(c.command, answer_bytes(out));
    });
    m.on(1, 0x21E6, [ctx](const MailboxCall& c) {
        std::vector<uint8_t> out(52, 0);
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i + 1);
        if (arg(c, 0) == 201) {
            std::fill(out.begin() + 4, out.begin() + 40, 0);
            put_text(out.data() + 4, "SPINDLE UNIT", 36);
        }
        return ctx.shape(c.command, answer_bytes(out));
    });
    m.on(1, 0x21E7, [ctx, s](const MailboxCall& c) {
        const uint32_t page = c.args[2];
        const size_t from = page >= 1 ? (page - 1) * size_t{kWavePage} : 0;
        if (page < 1 || from >= s->wave.size()) return ctx.shape(c.command, refusal(kStatusWaveEnd));
        const size_t n = std::min<size_t>(kWavePage, s->wave.size() - from);
        std::vector<uint8_t> out(516, 0);
        for (size_t i = 0; i < n; ++i) put_be32(out.data() + 4 * i, s->wave[from + i]);
        put_be16(out.data() + 500, static_cast<uint16_t>(0x100 + page));
        put_be16(out.data() + 502, static_cast<uint16_t>(n));
        for (uint16_t i = 0; i < 5; ++i) put_be16(out.data() + 504 + 2 * i, static_cast<uint16_t>(i + 1));
        out[514] = 0xA5;
        out[515] = 0x5A;
        return ctx.shape(c.command, answer_bytes(out));
    });
    m.on(1, 0x21E8, [ctx, s](const MailboxCall& c) { return ctx.shape(c.command, answer_u32({s->monitor_state})); });
    m.on(1, 0x21E9, [ctx, s](const MailboxCall& c) {
        s->monitor_state = 0;
        return ctx.shape(c.command, {});
    });
}

std::vector<uint8_t> diagnosis_area(uint32_t selector) {
    std::vector<uint8_t> a(52, 0);
    put_be32(a.data(), 0x11223344);
    put_be32(a.data() + 4, 0x55667788 + selector);
    put_be16(a.data() + 8, 0x99AA);
    put_be16(a.data() + 10, 0xBBCC);
    for (int i = 0; i < 36; ++i) a[static_cast<size_t>(12 + i)] = static_cast<uint8_t>(i);
    put_be16(a.data() + 48, 0x0102);
    a[50] = 0xDD;
    a[51] = 0xEE;
    return a;
}

void install_remote_diagnosis(MailboxEngine& m, const Ctx& ctx) {
    auto s = ctx.s;
    m.on(1, 0x20F1, [ctx, s](const MailboxCall& c) {
        s->diagnosis_running = true;
        return ctx.shape(c.command, answer_bytes(diagnosis_area(c.args[0])));
    });
    m.on(1, 0x20F2, [ctx, s](const MailboxCall& c) {
        s->diagnosis_running = false;
        return ctx.shape(c.command, {});
    });
    m.on(1, 0x20F3, [ctx](const MailboxCall& c) { return ctx.shape(c.command, answer_bytes(diagnosis_area(c.args[0]))); });
    m.on(1, 0x20F4, [ctx](const MailboxCall& c) { return ctx.shape(c.command, {}); });
}

void install_slave_manager(NodeSim& node, MailboxEngine& m, const Ctx& ctx) {
    auto s = ctx.s;
    // Data table 97: the alarm word, then the blocks every u32 and u16 of
    // which differs from the others.
    add_table(node, 97, 380);
    table_put_u32(node, 97, 0, 0x0A0B0C0D);
    for (uint32_t at = 4; at < 172; at += 4) table_put_u32(node, 97, at, 0x01000000u + at);
    for (uint32_t at = 172; at < 252; at += 2) table_put_u16(node, 97, at, static_cast<uint16_t>(0x0200 + at));
    for (uint32_t at = 252; at < 292; ++at) table_put_bytes(node, 97, at, &at, 1);
    for (uint32_t at = 292; at < 372; at += 2) table_put_u16(node, 97, at, static_cast<uint16_t>(0x0300 + at));
    table_put_u32(node, 97, 372, 0x11223344);
    table_put_u32(node, 97, 376, 0x55667788);
    m.on(1, 0x20C4, [ctx, s](const MailboxCall& c) {
        std::vector<uint8_t> out(4 + 4 * s->init_values.size(), 0);
        put_be32(out.data(), s->init_count != 0xFFFFFFFF ? s->init_count : static_cast<uint32_t>(s->init_values.size()));
        for (size_t i = 0; i < s->init_values.size(); ++i) put_be32(out.data() + 4 + 4 * i, s->init_values[i]);
        return ctx.shape(c.command, answer_bytes(out));
    });
    m.on(1, 0x20C5, [ctx](const MailboxCall& c) {
        return ctx.shape(c.command, answer_bytes({0xF0, 0xF1, 0xF2, 0xF3, 'S', 'Y', 'S', '1', 'V', '0', '0', '2'}));
    });
    m.on(1, 0x20C6, [ctx, s](const MailboxCall& c) {
        s->get_pair = {payload_u32(c, 0), payload_u32(c, 1)};
        return ctx.shape(c.command, {});
    });
    m.on(1, 0x20C7, [ctx](const MailboxCall& c) { return ctx.shape(c.command, {}); });
    m.on(1, 0x20C8, [ctx, s](const MailboxCall& c) {
        std::vector<uint8_t> out;
        const int32_t n = std::max<int32_t>(c.count, 0) + s->page_extra;
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t number = c.args[1] + static_cast<uint32_t>(i);
            std::array<uint8_t, 8> e{};
            const auto it = s->params.find(number);
            if (it != s->params.end()) {
                e = it->second;
            } else {
                put_be32(e.data(), number);
                put_be16(e.data() + 4, static_cast<uint16_t>(number * 3));
                e[6] = 0x61;
                e[7] = 0x62;
            }
            out.insert(out.end(), e.begin(), e.end());
        }
        return ctx.shape(c.command, answer_bytes(out));
    });
    // A written entry reads back; the answer is the entry as stored.
    m.on(1, 0x20C9, [ctx, s](const MailboxCall& c) {
        std::array<uint8_t, 8> e{};
        std::copy_n(c.payload.begin(), std::min<size_t>(8, c.payload.size()), e.begin());
        s->params[be32(e.data())] = e;
        return ctx.shape(c.command, answer_bytes(std::vector<uint8_t>(e.begin(), e.end())));
    });
    auto transfer = [ctx, s](const MailboxCall& c) {
        s->last_transfer = c.payload;
        return ctx.shape(c.command, {});
    };
    m.on(1, 0x20CA, transfer);
    m.on(1, 0x20CB, transfer);
    m.on(3, 0x302B, transfer);
    m.on(3, 0x302C, transfer);
    m.on(1, 0x20E3, [ctx, s](const MailboxCall& c) {
        std::vector<uint8_t> out(4);
        put_be32(out.data(), s->io_channel);
        return ctx.shape(c.command, answer_bytes(out));
    });
}

void install_cb(NodeSim& node, MailboxEngine& m, const Ctx& ctx) {
    auto s = ctx.s;
    add_table(node, 149, 4);
    table_put_u32(node, 149, 0, link_address(kCbAreaSpace, kCbAreaOffset));
    // Records from the first asked while they fit the bytes asked.
    m.on(0, 0x105A, [ctx, s](const MailboxCall& c) {
        const int32_t first = arg(c, 0), last = arg(c, 1), axis = arg(c, 2);
        std::vector<uint8_t> out;
        for (int32_t n = first; n <= last; ++n) {
            const auto it = s->cb_params.find({n, axis});
            const std::vector<uint8_t> r = it != s->cb_params.end() ? it->second : cb_record(n, axis);
            if (out.size() + r.size() > static_cast<size_t>(std::max<int16_t>(c.count, 0))) break;
            out.insert(out.end(), r.begin(), r.end());
        }
        return ctx.shape(c.command, answer_bytes(out));
    });
    m.on(1, 0x2070, [ctx, s](const MailboxCall& c) {
        s->cb_written.insert(s->cb_written.end(), c.payload.begin(), c.payload.end());
        MailboxAnswer a;
        a.type = 8;
        a.count = static_cast<int16_t>(c.payload.size());
        return ctx.shape(c.command, a);
    });
}

}  // namespace

bool carries_secret(uint32_t cls, uint16_t command) {
    return (cls == 0 && (command == 0x1070 || command == 0x1072)) || (cls == 1 && (command == 0x21C5 || command == 0x21C7));
}

std::string describe_call(const MailboxCall& call) {
    char head[96];
    std::snprintf(head, sizeof head, "c%u %04X (%d, %d, %d) t%u n%d", call.cls, call.command,
                  static_cast<int>(call.args[0]), static_cast<int>(call.args[1]), static_cast<int>(call.args[2]),
                  call.type, call.count);
    std::string out = head;
    if (call.payload.empty()) return out;
    if (carries_secret(call.cls, call.command)) return out + " [" + std::to_string(call.payload.size()) + " bytes]";
    out += " :";
    for (uint8_t b : call.payload) {
        char x[4];
        std::snprintf(x, sizeof x, " %02X", b);
        out += x;
    }
    return out;
}

std::shared_ptr<MaintenanceSim> install_maintenance_sim(NodeSim& node) {
    auto s = std::make_shared<MaintenanceSim>();
    node.keep(s);
    for (uint32_t i = 0; i < 3; ++i) s->alarms.push_back({5000 + i, {static_cast<uint16_t>(i + 1), 2, 3}});
    for (uint32_t i = 0; i < 165; ++i) s->wave.push_back(0x10000 + i);
    for (uint32_t i = 0; i < 11; ++i) s->mdd_info[i] = 0x00010000u * (i + 1) + i;
    const Ctx ctx{s};
    MailboxEngine& m = node.mailboxes;
    if (table_address(node, 153) == 0) add_table(node, 153, 8);
    install_protection(m, ctx);
    install_guidance(m, ctx);
    install_remote_diagnosis(m, ctx);
    install_slave_manager(node, m, ctx);
    install_cb(node, m, ctx);
    return s;
}

}  // namespace sim
