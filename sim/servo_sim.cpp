#include "sim/servo_sim.h"

#include <algorithm>
#include <cstring>

#include "sim/mailbox_engine.h"
#include "sim/model.h"

namespace sim {
namespace {

constexpr uint16_t kStatusPastEnd = 12;  // "number out of range"
constexpr uint32_t kAmpWire = 42;
constexpr uint32_t kModuleWire = 60;
constexpr uint32_t kAxisWire = 32;
constexpr uint32_t kMainteWire = 58;
constexpr uint32_t kServoIdWire = 129;
constexpr uint32_t kSpindleIdWire = 128;
constexpr int kLrnTable = 146;
constexpr uint32_t kLrnEntries = 8;
constexpr int kFtrqTable = 171;
constexpr uint32_t kFtrqStride = 40;
constexpr uint32_t kFtrqCounts = 8;  // two count words per path behind the records

void put_be16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
int32_t arg(const MailboxCall& c, int i) { return static_cast<int32_t>(c.args[i]); }

MailboxAnswer refusal(uint16_t status, std::pair<int16_t, int16_t> w = {}) {
    MailboxAnswer a;
    a.status = status;
    a.word1 = w.first;
    a.word2 = w.second;
    return a;
}

// Records first..first+asked-1 (from 1) of a list; "past the end" when the
// first is not in it.
MailboxAnswer listed(const std::vector<std::vector<uint8_t>>& list, int32_t first, int32_t asked) {
    if (first < 1 || static_cast<size_t>(first) > list.size()) return refusal(kStatusPastEnd);
    std::vector<uint8_t> out;
    const int32_t last = std::min<int32_t>(static_cast<int32_t>(list.size()), first - 1 + std::max(asked, 0));
    for (int32_t i = first - 1; i < last; ++i)
        out.insert(out.end(), list[static_cast<size_t>(i)].begin(), list[static_cast<size_t>(i)].end());
    return answer_bytes(out);
}

std::vector<uint8_t> id_record(uint32_t size, const char* tag) {
    std::vector<uint8_t> r(size, 0);
    const size_t n = std::min<size_t>(std::strlen(tag), size);
    std::memcpy(r.data(), tag, n);
    return r;
}

}  // namespace

std::vector<uint8_t> vrex_wire(uint32_t size, uint32_t number) {
    std::vector<uint8_t> r(size, 0);
    for (uint32_t i = 0; i < size; ++i) r[i] = static_cast<uint8_t>(number * 7 + i);
    put_be16(r.data(), static_cast<uint16_t>(number));
    return r;
}

void put_ftrq(NodeSim& node, uint32_t path, uint8_t present, const FtrqSlot& slot0, const FtrqSlot& slot1) {
    const uint32_t base = table_address(node, kFtrqTable);
    if (base == 0) return;
    const uint32_t rec = kFtrqStride * path;
    table_put_bytes(node, kFtrqTable, rec, &present, 1);
    const FtrqSlot* slots[2] = {&slot0, &slot1};
    // The count words lie behind the records of every path (10 paths' room).
    const uint32_t counts = kFtrqStride * 10 + kFtrqCounts * path;
    for (uint32_t s = 0; s < 2; ++s) {
        table_put_bytes(node, kFtrqTable, rec + 2 + s, &slots[s]->width_code, 1);
        table_put_bytes(node, kFtrqTable, rec + 4 + s, &slots[s]->size_code, 1);
        table_put_u32(node, kFtrqTable, rec + 24 + 4 * s, slots[s]->store_base);
        table_put_u32(node, kFtrqTable, counts + 4 * s, slots[s]->count);
        table_put_u32(node, kFtrqTable, rec + 32 + 4 * s, slots[s]->has_count ? base + counts + 4 * s : 0);
    }
}

std::shared_ptr<ServoSim> install_servo_sim(NodeSim& node, uint32_t paths, uint32_t axes) {
    auto s = std::make_shared<ServoSim>();
    node.keep(s);
    MailboxEngine& m = node.mailboxes;
    for (uint32_t l = 1; l <= 2; ++l) {
        ServoBusLine line;
        for (uint32_t i = 1; i <= (l == 1 ? 10u : 100u); ++i) line.amps.push_back(vrex_wire(kAmpWire, 100 * l + i));
        for (uint32_t i = 1; i <= (l == 1 ? 4u : 20u); ++i) line.modules.push_back(vrex_wire(kModuleWire, 100 * l + i));
        s->lines.push_back(line);
    }
    for (uint32_t a = 1; a <= axes; ++a) {
        s->axes.push_back(vrex_wire(kAxisWire, a));
        s->maintes.push_back(vrex_wire(kMainteWire, a));
    }
    s->servo_ids[{1, 1}] = id_record(kServoIdWire, "SERVO-1");
    s->spindle_ids[{1, 1}] = id_record(kSpindleIdWire, "SPINDLE-1");
    const char info[] = "LEARNING";
    std::memcpy(s->lrn_info.data(), info, sizeof info);
    for (int i = 0; i < 6; ++i) put_be16(s->lrn_info.data() + 52 + 2 * i, static_cast<uint16_t>(0x101 * (i + 1)));
    for (uint8_t i = 0; i < 4; ++i) {
        std::array<uint8_t, 72> r{};
        r[0] = static_cast<uint8_t>(i + 1);
        s->lrn_list.push_back(r);
    }
    for (uint8_t i = 0; i < 10; ++i) {
        std::array<uint8_t, 20> r{};
        r[0] = static_cast<uint8_t>(i + 1);
        r[1] = 'C';
        r[2] = static_cast<uint8_t>('0' + i);
        r[18] = 0;
        s->comments.push_back(r);
    }
    for (int i = 0; i < 10; ++i) {
        put_be16(s->conversion_info.data() + 2 * i, static_cast<uint16_t>(i + 1));
        put_be32(s->conversion_info.data() + 20 + 4 * i, 0x10000u * static_cast<uint32_t>(i + 1));
        put_be16(s->conversion_info.data() + 60 + 2 * i, static_cast<uint16_t>(0x100 + i));
    }
    put_be32(s->conversion_alarm.data(), 4711);
    std::memcpy(s->conversion_alarm.data() + 4, "CONVERSION", 11);
    std::memcpy(s->conversion_alarm.data() + 246, "TABLE", 6);
    for (uint32_t i = 0; i < 300; ++i) s->servo_data.push_back(static_cast<uint8_t>('a' + i % 26));

    // Every handler first answers the status knob of its command.
    auto on = [&m, s](uint32_t cls, uint16_t command, std::function<MailboxAnswer(const MailboxCall&)> f) {
        m.on(cls, command, [s, command, f](const MailboxCall& c) {
            auto it = s->status.find(command);
            if (it != s->status.end() && it->second != 0) return refusal(it->second, s->words[command]);
            return f(c);
        });
    };
    auto plain = [](const MailboxCall&) { return MailboxAnswer{}; };

    // The bus layout of the node open.
    m.on(0, 0x1067, [s](const MailboxCall&) {
        if (s->layout_status != 0) return refusal(s->layout_status);
        const size_t n = s->report_lines < 0 ? s->lines.size()
                                             : std::min<size_t>(s->lines.size(), static_cast<size_t>(s->report_lines));
        std::vector<uint8_t> out(2 + 4 * n, 0);
        put_be16(out.data(), static_cast<uint16_t>(s->report_lines < 0 ? n : static_cast<size_t>(s->report_lines)));
        for (size_t i = 0; i < n; ++i) {
            put_be16(out.data() + 2 + 4 * i, static_cast<uint16_t>(s->lines[i].amps.size()));
            put_be16(out.data() + 4 + 4 * i, static_cast<uint16_t>(s->lines[i].modules.size()));
        }
        return answer_bytes(out);
    });
    auto line_of = [s](const MailboxCall& c) -> ServoBusLine* {
        const int32_t l = arg(c, 2);
        return l >= 1 && static_cast<size_t>(l) <= s->lines.size() ? &s->lines[static_cast<size_t>(l - 1)] : nullptr;
    };
    on(0, 0x1063, [line_of](const MailboxCall& c) {
        ServoBusLine* l = line_of(c);
        return l ? listed(l->amps, arg(c, 0), arg(c, 1)) : refusal(4);
    });
    on(0, 0x1064, [line_of](const MailboxCall& c) {
        ServoBusLine* l = line_of(c);
        return l ? listed(l->modules, arg(c, 0), arg(c, 1)) : refusal(4);
    });
    on(0, 0x1065, [s](const MailboxCall& c) { return listed(s->axes, arg(c, 0), arg(c, 1)); });
    on(0, 0x1066, [s](const MailboxCall& c) { return listed(s->maintes, arg(c, 0), arg(c, 1)); });
    on(1, 0x207C, [s, line_of](const MailboxCall& c) {
        ServoBusLine* l = line_of(c);
        if (l == nullptr) return refusal(4);
        for (int32_t i = 0; i < c.count; ++i) s->axis_numbers[{c.args[2], c.args[0] + static_cast<uint32_t>(i)}] =
                                                 payload_u32(c, static_cast<size_t>(i));
        return MailboxAnswer{};
    });
    on(1, 0x207D, [s](const MailboxCall& c) {
        for (uint32_t i = 0; i < c.args[2]; ++i) {
            const size_t at = static_cast<size_t>(c.args[0]) - 1 + i;
            if (at >= s->axes.size() || kAxisWire * (i + 1) > c.payload.size()) return refusal(4);
            // The settings words are the writable part of an axis record.
            std::copy_n(c.payload.begin() + kAxisWire * i + 16, 14, s->axes[at].begin() + 16);
        }
        s->last_payload[0x207D] = c.payload;
        return MailboxAnswer{};
    });
    on(1, 0x207E, [s](const MailboxCall& c) {
        s->last_autoset = arg(c, 0);
        return MailboxAnswer{};
    });
    on(1, 0x207F, [s](const MailboxCall& c) {
        s->last_reset = arg(c, 0);
        return MailboxAnswer{};
    });

    // Identification.
    auto id_answer = [](const std::vector<uint8_t>* r, uint32_t size) {
        return r ? answer_bytes(*r) : answer_bytes(std::vector<uint8_t>(size, 0));
    };
    on(0, 0x1098, [s, id_answer](const MailboxCall& c) {
        auto it = s->servo_ids.find({arg(c, 0), arg(c, 1)});
        return id_answer(it == s->servo_ids.end() ? nullptr : &it->second, kServoIdWire);
    });
    on(0, 0x1099, [s, id_answer](const MailboxCall& c) {
        auto it = s->spindle_ids.find({arg(c, 0), arg(c, 1)});
        return id_answer(it == s->spindle_ids.end() ? nullptr : &it->second, kSpindleIdWire);
    });
    on(0, 0x109A, [s, id_answer](const MailboxCall& c) {
        auto it = s->from_servo_ids.find(arg(c, 0));
        return id_answer(it == s->from_servo_ids.end() ? nullptr : &it->second, kServoIdWire);
    });
    on(0, 0x109B, [s, id_answer](const MailboxCall& c) {
        auto it = s->from_spindle_ids.find(arg(c, 0));
        return id_answer(it == s->from_spindle_ids.end() ? nullptr : &it->second, kSpindleIdWire);
    });
    on(1, 0x20F9, [s](const MailboxCall& c) {
        s->from_servo_ids[arg(c, 0)] = c.payload;
        return MailboxAnswer{};
    });
    on(1, 0x20FA, [s](const MailboxCall& c) {
        s->from_spindle_ids[arg(c, 0)] = c.payload;
        return MailboxAnswer{};
    });
    on(1, 0x219E, [s](const MailboxCall&) {
        s->from_servo_ids.clear();
        s->from_spindle_ids.clear();
        return MailboxAnswer{};
    });

    // ftrq commands and servo tuning.
    for (uint16_t cmd : {0x219B, 0x219C, 0x219D}) on(1, cmd, plain);
    on(1, 0x21AC, [s](const MailboxCall& c) {
        s->tuning = arg(c, 0);
        return MailboxAnswer{};
    });
    on(1, 0x21AD, [s](const MailboxCall&) {
        s->tuning = -1;
        return MailboxAnswer{};
    });

    // Learning control.
    on(1, 0x212C, [s](const MailboxCall&) { return answer_bytes({s->lrn_info.begin(), s->lrn_info.end()}); });
    for (uint16_t cmd : {0x212D, 0x213E, 0x213F, 0x214D})
        on(1, cmd, [s, cmd](const MailboxCall& c) {
            s->last_payload[cmd] = c.payload;
            return MailboxAnswer{};
        });
    for (uint16_t cmd : {0x212E, 0x213C, 0x213D, 0x2140, 0x2141}) on(1, cmd, plain);
    on(1, 0x2147, [s](const MailboxCall&) {
        std::vector<uint8_t> out;
        for (const auto& r : s->lrn_list) out.insert(out.end(), r.begin(), r.end());
        return answer_bytes(out);
    });
    on(1, 0x214C, [s](const MailboxCall& c) {
        std::vector<uint8_t> out;
        const int32_t first = arg(c, 0);
        for (int32_t i = 0; i < arg(c, 2); ++i) {
            const int32_t n = first + i;
            if (n < 1 || static_cast<size_t>(n) > s->comments.size()) break;
            out.insert(out.end(), s->comments[static_cast<size_t>(n - 1)].begin(),
                       s->comments[static_cast<size_t>(n - 1)].end());
        }
        return answer_bytes(out);
    });

    // Servo data: the start requests, the streams, the ends and the stop.
    for (uint16_t cmd : {0x2152, 0x2154, 0x2155, 0x2157, 0x2158}) on(1, cmd, plain);
    auto upload = [s](uint16_t cmd) {
        StreamSpec plan;
        plan.upload = true;
        plan.build = [s, cmd](const MailboxCall&) {
            StreamSpec p;
            p.upload = true;
            p.rate = s->rate;
            p.data = s->servo_data;
            auto it = s->refuse_stream.find(cmd);
            if (it != s->refuse_stream.end() && it->second != 0) {
                p.refuse = true;
                p.refusal.status = it->second;
            }
            return p;
        };
        return plan;
    };
    auto download = [s](uint16_t cmd, std::vector<uint8_t> ServoSim::*into) {
        StreamSpec plan;
        plan.upload = false;
        plan.build = [s, cmd, into](const MailboxCall&) {
            StreamSpec p;
            p.upload = false;
            p.rate = s->rate;
            p.finish = [s, into](const std::vector<uint8_t>& received) {
                (*s).*into = received;
                return MailboxAnswer{};
            };
            auto it = s->refuse_stream.find(cmd);
            if (it != s->refuse_stream.end() && it->second != 0) {
                p.refuse = true;
                p.refusal.status = it->second;
            }
            return p;
        };
        return plan;
    };
    m.stream(1, 0x2153, upload(0x2153));
    m.stream(3, 0x304D, upload(0x304D));
    m.stream(1, 0x2156, download(0x2156, &ServoSim::written));
    m.stream(3, 0x304E, download(0x304E, &ServoSim::written));
    m.stream(3, 0x306C, download(0x306C, &ServoSim::pt_download));

    // pt tables.
    on(0, 0x10C1, [s](const MailboxCall& c) {
        s->last_payload[0x10C1] = c.payload;
        return MailboxAnswer{};
    });
    on(0, 0x10C2, [s](const MailboxCall&) {
        return answer_bytes({s->conversion_info.begin(), s->conversion_info.end()});
    });
    on(0, 0x10C3, [s](const MailboxCall&) {
        return answer_bytes({s->conversion_alarm.begin(), s->conversion_alarm.end()});
    });
    on(0, 0x10C4, [s](const MailboxCall&) {
        std::vector<uint8_t> out(4);
        put_be32(out.data(), s->exec_dist_alarm);
        return answer_bytes(out);
    });
    on(1, 0x21A5, plain);
    on(1, 0x21A6, plain);

    // Data tables: learning transfer data and the ftrq records.
    add_table(node, kLrnTable, 8 * kLrnEntries);
    for (uint32_t e = 0; e < kLrnEntries; ++e)
        for (uint32_t w = 0; w < 3; ++w) table_put_u16(node, kLrnTable, 8 * e + 2 * w, static_cast<uint16_t>(0x1000 * (e + 1) + w));
    add_table(node, kFtrqTable, (kFtrqStride + kFtrqCounts) * 10);
    for (uint32_t p = 0; p < paths && p < 10; ++p)
        put_ftrq(node, p, 1, FtrqSlot{1, 3, 0x00400000u, true, 5}, FtrqSlot{2, 1, 0x00500000u, true, 0});
    return s;
}

}  // namespace sim
