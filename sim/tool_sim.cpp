/*
 * Plays the controller side of tool management requests. install_tool_sim creates one shared
 * ToolSim, registers a handler for each command and returns the sim, so that a caller can fill or
 * inspect the same containers the handlers use. Each handler first asks its Context for a fault,
 * which also counts the request, and then reads or changes the sim. The helpers numbered, listed
 * and text choose the bytes, and records turns them into an answer bent by the fault. Requests
 * affect each other through the shared containers: a tool written by 0x20B4 is read by 0x1082, and
 * tool-in requests fill the history that 0x10B1 lists.
 */
#include "sim/tool_sim.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "sim/mailbox_engine.h"
#include "sim/model.h"

namespace sim {
namespace {

constexpr uint16_t kStatusPastEnd = 12;  // "number out of range": the library reads 3
constexpr uint32_t kToolWire = 220;
// A history record is a 16-byte header followed by one tool record: 16 + 220 = 236. history()
// relies on this sum.
constexpr uint32_t kHistoryWire = 236;
constexpr uint32_t kSortedWire = 224;
constexpr uint32_t kLifeWire = 24;
constexpr uint32_t kMagWire = 6;
constexpr uint32_t kMagProp = 28;
constexpr uint32_t kPotProp = 48;
constexpr uint32_t kGeom = 5;
constexpr uint32_t kNameEntry = 17;
// kFreeOne and kFreePaths are data table numbers; an entry in either is eight 16-bit words, hence
// 16 bytes.
constexpr int kFreeOne = 190;
constexpr int kFreePaths = 210;
constexpr uint32_t kFreeBytes = 16;

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void put_be16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// Reads the argument as signed, so 0xFFFFFFFF becomes the -1 that the magazine property requests
// take to mean no explicit count.
int32_t arg(const MailboxCall& c, int i) { return static_cast<int32_t>(c.args[i]); }

// Each handler holds its own copy, but the copies point at the same ToolSim, so request counters,
// faults and stored data are shared. fault() is not const, which is why the handlers are mutable.
struct Context {
    std::shared_ptr<ToolSim> s;
    // The fault of this request of the command, or null.
    const ToolSimFault* fault(uint16_t command) {
        // Requests are counted from 0 whether or not a fault is set. A fault with after = 2 lets
        // two requests through and applies from the third on, without an end. The pointer leads
        // into the fault map, so it is good only while that entry exists.
        const int32_t n = s->requests[command]++;
        auto it = s->faults.find(command);
        if (it == s->faults.end() || n < it->second.after) return nullptr;
        return &it->second;
    }
};

MailboxAnswer refusal(uint16_t status) {
    MailboxAnswer a;
    a.status = status;
    return a;
}

// A refusal that reports `at_most` records of `size` bytes taken (a write
// the controller did in part).
MailboxAnswer refused(const ToolSimFault* f, uint32_t size) {
    MailboxAnswer a = refusal(f->status);
    // With at_most 2 and 220-byte records the answer carries the error status and also a count of
    // 440. With at_most zero or negative it is a plain refusal.
    if (f->at_most > 0) {
        a.type = 8;
        a.payload.assign(static_cast<size_t>(f->at_most) * size, 0);
        a.count = static_cast<int16_t>(a.payload.size());
    }
    return a;
}

// An answer of records of `size` bytes shaped by the fault.
MailboxAnswer records(const ToolSimFault* f, std::vector<uint8_t> bytes, uint32_t size, uint16_t type = 8) {
    // The order matters: cut first, then pad, so the extra records come on top of the cut. Five
    // 5-byte records with at_most 3 and extra 1 give 15 + 5 = 20 bytes. A negative at_most means
    // no cut, while 0 removes every record.
    if (f != nullptr) {
        if (f->at_most >= 0) bytes.resize(std::min<size_t>(bytes.size(), static_cast<size_t>(f->at_most) * size));
        bytes.insert(bytes.end(), static_cast<size_t>(std::max(f->extra, 0)) * size, 0xEE);
    }
    MailboxAnswer a = answer_bytes(bytes);
    a.type = type;
    // This comes last, so it drops the extra records too; the type set above stays.
    if (f != nullptr && f->count_zero) {
        a.count = 0;
        a.payload.clear();
    }
    return a;
}

// Numbered records first..first+asked-1 while they exist; 3 when the first
// is past the last one.
template <typename Map>
MailboxAnswer numbered(const ToolSimFault* f, const Map& store, int32_t first, int32_t asked, uint32_t size) {
    // The highest key decides what is past the end, so the store must be an ordered map. With keys
    // 1, 2 and 5, asking from 6 is refused, while asking from 3 gives an answer without records.
    if (store.empty() || first < 1 || static_cast<uint32_t>(first) > store.rbegin()->first)
        return refusal(kStatusPastEnd);
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < asked; ++i) {
        // The sum is made in 64 bits because first + i could overflow a signed 32-bit number near
        // its top.
        auto it = store.find(static_cast<uint32_t>(int64_t{first} + i));
        // The run stops at the first gap: with keys 1, 2 and 5, three records asked from 2 return
        // record 2 alone.
        if (it == store.end()) break;
        out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return records(f, out, size);
}

// Records start..start+asked-1 (from 1) of a list; 3 past its end.
template <typename List>
MailboxAnswer listed(const ToolSimFault* f, const List& list, int32_t start, int32_t asked, uint32_t size) {
    // An empty list refuses any start, since even 1 is past its end.
    if (start < 1 || static_cast<size_t>(start) > list.size()) return refusal(kStatusPastEnd);
    std::vector<uint8_t> out;
    // Asking for 5 records from 9 in a list of 10 returns records 9 and 10; the short answer is
    // not an error.
    for (int32_t i = start - 1; i < std::min<int32_t>(static_cast<int32_t>(list.size()), start - 1 + asked); ++i)
        out.insert(out.end(), list[static_cast<size_t>(i)].begin(), list[static_cast<size_t>(i)].end());
    return records(f, out, size);
}

MailboxAnswer text(const ToolSimFault* f, const std::string& t) {
    std::vector<uint8_t> bytes(t.begin(), t.end());
    // The closing zero is part of the answer. The record size is 1, so a fault cuts by characters:
    // at_most 3 turns the name TL7 into an answer without its terminator.
    bytes.push_back(0);
    return records(f, bytes, 1, 4);
}

// A history record from a tool-in or tool-out request: header words 1 and 2
// say which request and the first word sent; the tool part is what came.
std::vector<uint8_t> history(uint16_t kind, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> rec(kHistoryWire, 0);
    put_be16(rec.data(), kind);
    // The first two payload bytes go to bytes 2 and 3 of the header; a shorter payload leaves them
    // zero.
    if (payload.size() >= 2) std::copy_n(payload.begin(), 2, rec.begin() + 2);
    const size_t tool = std::min<size_t>(payload.size(), kToolWire);
    // The tool part is copied only when a whole tool record was sent. A shorter payload leaves it
    // zero, but the event still gets its record.
    if (tool == kToolWire) std::copy_n(payload.begin(), tool, rec.begin() + 16);
    return rec;
}

}  // namespace

// Builds a recognisable tool record: the first field in bytes 0 to 3, then forty counting words
// that start at byte 60 and end exactly at 220. With fill 1000 the word at byte 68 is 1002.
std::vector<uint8_t> tool_wire(uint32_t first_field, uint32_t fill) {
    std::vector<uint8_t> rec(kToolWire, 0);
    put_be32(rec.data(), first_field);
    for (uint32_t i = 0; i < 40; ++i) put_be32(rec.data() + 60 + 4 * i, fill + i);
    std::fill(rec.begin() + 50, rec.begin() + 60, 0);
    return rec;
}

// Fills one entry; entry 2 starts at byte 32. It does not add the table, so that has to be done
// first.
void put_tool_free_words(NodeSim& node, int table, uint32_t entry, const uint16_t words[8]) {
    for (uint32_t i = 0; i < 8; ++i) table_put_u16(node, table, entry * kFreeBytes + 2 * i, words[i]);
}

std::shared_ptr<ToolSim> install_tool_sim(NodeSim& node, uint32_t paths, bool free_tables) {
    auto s = std::make_shared<ToolSim>();
    // The node keeps a reference as well, so the sim does not depend on the caller holding the
    // returned pointer.
    node.keep(s);
    Context ctx{s};
    MailboxEngine& m = node.mailboxes;
    // Five entries of 8 bytes. The literal's own terminator is the last byte of the fifth, which
    // makes 40, so causes must not be larger than that or the copy would read past the end.
    const char kCauses[] = "CAUSE1\0\0CAUSE2\0\0CAUSE3\0\0CAUSE4\0\0CAUSE5\0";
    std::memcpy(s->causes.data(), kCauses, sizeof s->causes);
    // Each path has 32 bytes, split into eight groups of four. Group 2 of path 1 starts at byte 32
    // + 8 = 40 and holds C2 followed by two zeros.
    s->spindle_wait.assign(32 * paths, 0);
    for (uint32_t p = 0; p < paths; ++p)
        for (uint32_t g = 0; g < 8; ++g) {
            s->spindle_wait[32 * p + 4 * g] = static_cast<uint8_t>('A' + g);
            s->spindle_wait[32 * p + 4 * g + 1] = static_cast<uint8_t>('1' + p);
        }

    // Tools.
    m.on(1, 0x20B4, [ctx](const MailboxCall& c) mutable {
        // This write uses refused rather than refusal, so a fault can report part of the tools as
        // taken. A fault without a status has no effect here.
        if (const ToolSimFault* f = ctx.fault(0x20B4); f && f->status) return refused(f, kToolWire);
        const int32_t first = arg(c, 0), n = arg(c, 1);
        // Tool numbers are signed 32-bit: a range past the largest is refused.
        if (first < 1 || int64_t{first} + n - 1 > INT32_MAX) return refusal(kStatusPastEnd);
        // Stops at the last whole record in the payload: a request for 3 tools that carries 440
        // bytes stores 2. Existing tools with these numbers are replaced.
        for (int32_t i = 0; i < n && (static_cast<size_t>(i) + 1) * kToolWire <= c.payload.size(); ++i)
            ctx.s->tools[static_cast<uint32_t>(first + i)] =
                std::vector<uint8_t>(c.payload.begin() + i * kToolWire, c.payload.begin() + (i + 1) * kToolWire);
        return MailboxAnswer{};
    });
    m.on(1, 0x20B5, [ctx](const MailboxCall& c) mutable {
        if (const ToolSimFault* f = ctx.fault(0x20B5); f && f->status) return refusal(f->status);
        // Erases the stored tools of the range: a count of millions costs no more.
        if (arg(c, 1) > 0) {
            const int64_t first = arg(c, 0), last = int64_t{arg(c, 0)} + arg(c, 1);  // last excluded
            auto& t = ctx.s->tools;
            for (auto it = t.begin(); it != t.end();) {
                // Keys are unsigned but are compared as signed, to match the request's range. A
                // key of 0xFFFFFFFF, which 0x20B6 can store, compares as -1.
                const int64_t n = static_cast<int32_t>(it->first);
                it = n >= first && n < last ? t.erase(it) : std::next(it);
            }
        }
        return MailboxAnswer{};
    });
    m.on(0, 0x1082, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x1082);
        if (f && f->status) return refusal(f->status);
        return numbered(f, ctx.s->tools, arg(c, 0), arg(c, 1), kToolWire);
    });
    m.on(1, 0x20B6, [ctx](const MailboxCall& c) mutable {
        if (const ToolSimFault* f = ctx.fault(0x20B6); f && f->status) return refusal(f->status);
        // Starts from zeros, so a short payload still gives a full 220-byte record and the missing
        // tail is cleared, not kept from the tool stored before.
        std::vector<uint8_t> rec(kToolWire, 0);
        std::copy_n(c.payload.begin(), std::min<size_t>(c.payload.size(), kToolWire), rec.begin());
        ctx.s->tools[c.args[0]] = rec;
        return MailboxAnswer{};
    });
    m.on(1, 0x20B7, [ctx](const MailboxCall& c) mutable {
        if (const ToolSimFault* f = ctx.fault(0x20B7); f && f->status) return refusal(f->status);
        // The payload is only remembered here; the stored tools do not change.
        ctx.s->last_item = c.payload;
        return MailboxAnswer{};
    });

    // Magazines: a record is found by its first word.
    m.on(1, 0x20B8, [ctx](const MailboxCall& c) mutable {
        if (const ToolSimFault* f = ctx.fault(0x20B8); f && f->status) return refusal(f->status);
        for (size_t i = 0; (i + 1) * kMagWire <= c.payload.size(); ++i) {
            std::array<uint8_t, 6> r{};
            std::copy_n(c.payload.begin() + static_cast<long>(i * kMagWire), kMagWire, r.begin());
            // Records are appended without looking for the same number, so duplicates can exist;
            // 0x1083 and 0x20BA then act on the first one.
            ctx.s->magazines.push_back(r);
        }
        return MailboxAnswer{};
    });
    m.on(1, 0x20B9, [ctx](const MailboxCall& c) mutable {
        if (const ToolSimFault* f = ctx.fault(0x20B9); f && f->status) return refusal(f->status);
        for (size_t i = 0; (i + 1) * 4 <= c.payload.size(); ++i) {
            const uint8_t* k = c.payload.data() + 4 * i;
            auto& v = ctx.s->magazines;
            // The key is 4 bytes, the first two words of a record, so a record that shares only
            // its first word stays. All records that match the key go, duplicates included.
            v.erase(std::remove_if(v.begin(), v.end(),
                                   [k](const std::array<uint8_t, 6>& r) { return std::memcmp(r.data(), k, 4) == 0; }),
                    v.end());
        }
        return MailboxAnswer{};
    });
    m.on(0, 0x1083, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x1083);
        if (f && f->status) return refusal(f->status);
        std::vector<uint8_t> out;
        // The request carries whole 6-byte records, but only their first word is used. Results
        // follow the order of the request, and numbers that are not found are skipped; it is
        // refused only when none is found.
        for (size_t i = 0; (i + 1) * kMagWire <= c.payload.size(); ++i) {
            const uint8_t* key = c.payload.data() + kMagWire * i;
            for (const auto& r : ctx.s->magazines)
                if (be16(r.data()) == be16(key)) {
                    out.insert(out.end(), r.begin(), r.end());
                    break;
                }
        }
        if (out.empty()) return refusal(kStatusPastEnd);
        return records(f, out, kMagWire);
    });
    m.on(1, 0x20BA, [ctx](const MailboxCall& c) mutable {
        if (const ToolSimFault* f = ctx.fault(0x20BA); f && f->status) return refusal(f->status);
        std::array<uint8_t, 6> r{};
        // The record is built from the low 16 bits of the first three arguments. It replaces the
        // first record with the same first word or is added at the end.
        for (int i = 0; i < 3; ++i) put_be16(r.data() + 2 * i, static_cast<uint16_t>(c.args[i]));
        for (auto& x : ctx.s->magazines)
            if (be16(x.data()) == be16(r.data())) {
                x = r;
                return MailboxAnswer{};
            }
        ctx.s->magazines.push_back(r);
        return MailboxAnswer{};
    });

    // Names and customisation data.
    m.on(0, 0x1084, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x1084);
        if (f && f->status) return refusal(f->status);
        auto it = ctx.s->ct_names.find(arg(c, 0));
        // A number without a stored name gets a made-up one, so 7 reads as CT7 and the request
        // succeeds.
        return text(f, it != ctx.s->ct_names.end() ? it->second : "CT" + std::to_string(arg(c, 0)));
    });
    m.on(0, 0x1085, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x1085);
        if (f && f->status) return refusal(f->status);
        auto it = ctx.s->tl_names.find(arg(c, 0));
        return text(f, it != ctx.s->tl_names.end() ? it->second : "TL" + std::to_string(arg(c, 0)));
    });
    m.on(0, 0x109C, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x109C);
        if (f && f->status) return refusal(f->status);
        std::vector<uint8_t> out;
        for (uint16_t w : ctx.s->dsp_cstms) {
            out.push_back(static_cast<uint8_t>(w >> 8));
            out.push_back(static_cast<uint8_t>(w));
        }
        return records(f, out, 2);
    });
    m.on(0, 0x109D, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x109D);
        if (f && f->status) return refusal(f->status);
        // One record is the 32 bytes of a path, so a fault's at_most and extra count paths here.
        return records(f, ctx.s->spindle_wait, 32, 4);
    });
    m.on(0, 0x109E, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x109E);
        if (f && f->status) return refusal(f->status);
        return records(f, {ctx.s->cstm_dec_fig.begin(), ctx.s->cstm_dec_fig.end()}, 40, 4);
    });
    m.on(0, 0x109F, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x109F);
        if (f && f->status) return refusal(f->status);
        return answer_u32({ctx.s->new_status});
    });

    // Tool-life views.
    m.on(1, 0x2117, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x2117);
        if (f && f->status) return refusal(f->status);
        // Answers built straight from words skip records(), so of a fault only its status and its
        // request count matter here.
        return answer_u32({ctx.s->life_count});
    });
    m.on(1, 0x2119, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x2119);
        if (f && f->status) return refusal(f->status);
        return answer_u32({ctx.s->life_d_count});
    });
    // These two lists end with an empty answer, as the controller ends them.
    m.on(1, 0x2118, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x2118);
        if (f && f->status) return refusal(f->status);
        // Without this check listed() would refuse a start past the end. A start below 1 still
        // reaches listed() and is refused.
        if (arg(c, 0) > static_cast<int32_t>(ctx.s->life_records.size())) return records(f, {}, kLifeWire);
        return listed(f, ctx.s->life_records, arg(c, 0), arg(c, 1), kLifeWire);
    });
    m.on(1, 0x211A, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x211A);
        if (f && f->status) return refusal(f->status);
        // The start is argument 1 and the count argument 2, one place later than in 0x2118.
        if (arg(c, 1) > static_cast<int32_t>(ctx.s->life_d_records.size())) return records(f, {}, kLifeWire);
        return listed(f, ctx.s->life_d_records, arg(c, 1), arg(c, 2), kLifeWire);
    });
    m.on(1, 0x211F, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x211F);
        if (f && f->status) return refusal(f->status);
        return records(f, {ctx.s->tcode_record.begin(), ctx.s->tcode_record.end()}, kLifeWire);
    });
    m.on(1, 0x2120, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x2120);
        if (f && f->status) return refusal(f->status);
        return records(f, {ctx.s->check_answer.begin(), ctx.s->check_answer.end()}, 8);
    });

    // Geometry, pot search, interference.
    m.on(0, 0x10A7, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x10A7);
        if (f && f->status) return refusal(f->status);
        std::vector<uint8_t> out;
        for (int32_t i = 0; i < arg(c, 1); ++i) {
            // Unlike numbered(), a missing first number is not refused: the answer just has no
            // records.
            auto it = ctx.s->geometry.find(static_cast<uint32_t>(arg(c, 0) + i));
            if (it == ctx.s->geometry.end()) break;
            out.insert(out.end(), it->second.begin(), it->second.end());
        }
        return records(f, out, kGeom);
    });
    m.on(1, 0x2107, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x2107);
        if (f && f->status) return refused(f, kGeom);
        // Whole records only; leftover bytes at the end of the payload are not stored.
        for (size_t i = 0; (i + 1) * kGeom <= c.payload.size(); ++i) {
            std::array<uint8_t, 5> r{};
            std::copy_n(c.payload.begin() + static_cast<long>(i * kGeom), kGeom, r.begin());
            ctx.s->geometry[static_cast<uint32_t>(arg(c, 0)) + static_cast<uint32_t>(i)] = r;
        }
        // The answer has as many zero bytes as were sent, which reports the data as taken. A fault
        // that cuts this answer does not undo the writes above.
        return records(f, std::vector<uint8_t>(c.payload.size(), 0), kGeom);
    });
    m.on(1, 0x2110, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x2110);
        if (f && f->status) return refusal(f->status);
        std::vector<uint8_t> out(8, 0);
        // The found pot goes in the second word of an 8-byte record; the other words stay zero.
        put_be16(out.data() + 2, ctx.s->pot_found);
        return records(f, out, 8);
    });
    m.on(0, 0x10AD, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x10AD);
        if (f && f->status) return refusal(f->status);
        return records(f, {ctx.s->interference.begin(), ctx.s->interference.end()}, 5);
    });

    // Tool in and out feed the histories.
    m.on(1, 0x2125, [ctx](const MailboxCall& c) mutable {
        if (const ToolSimFault* f = ctx.fault(0x2125); f && f->status) return refusal(f->status);
        // A whole tool record is stored under the number in its first four bytes, highest byte
        // first: 00 00 01 02 is tool 258. The first byte is widened to unsigned before the shift
        // by 24, because a set top bit would not fit a signed int.
        if (c.payload.size() >= kToolWire) {
            ctx.s->tools[(static_cast<uint32_t>(c.payload[0]) << 24) | (c.payload[1] << 16) | (c.payload[2] << 8) |
                         c.payload[3]] = std::vector<uint8_t>(c.payload.begin(), c.payload.begin() + kToolWire);
        }
        // 0x2125, 0x21BC and 0x2171 share one history and differ by the kind in its first word, 1,
        // 2 or 3. Of the three, only 0x2125 changes the stored tools.
        ctx.s->in_history.push_back(history(1, c.payload));
        std::vector<uint8_t> out(2);
        put_be16(out.data(), ctx.s->tool_in_answer);
        return answer_bytes(out);
    });
    m.on(1, 0x21BC, [ctx](const MailboxCall& c) mutable {
        if (const ToolSimFault* f = ctx.fault(0x21BC); f && f->status) return refusal(f->status);
        ctx.s->in_history.push_back(history(2, c.payload));
        return MailboxAnswer{};
    });
    m.on(1, 0x2171, [ctx](const MailboxCall& c) mutable {
        if (const ToolSimFault* f = ctx.fault(0x2171); f && f->status) return refusal(f->status);
        ctx.s->in_history.push_back(history(3, c.payload));
        return MailboxAnswer{};
    });
    m.on(1, 0x2126, [ctx](const MailboxCall& c) mutable {
        if (const ToolSimFault* f = ctx.fault(0x2126); f && f->status) return refusal(f->status);
        // For tool-out the kind is the low 16 bits of the request's first argument. The tool
        // itself stays in the store.
        ctx.s->out_history.push_back(history(static_cast<uint16_t>(c.args[0]), c.payload));
        return MailboxAnswer{};
    });
    m.on(0, 0x10B1, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x10B1);
        if (f && f->status) return refusal(f->status);
        // Records are appended as requests come in, so record 1 is the oldest.
        return listed(f, ctx.s->in_history, arg(c, 0), arg(c, 1), kHistoryWire);
    });
    m.on(0, 0x10B2, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x10B2);
        if (f && f->status) return refusal(f->status);
        return listed(f, ctx.s->out_history, arg(c, 0), arg(c, 1), kHistoryWire);
    });
    m.on(0, 0x10B3, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x10B3);
        if (f && f->status) return refusal(f->status);
        return records(f, {ctx.s->causes.begin(), ctx.s->causes.end()}, 8, 4);
    });

    // Sorted list, names, decimal figures.
    m.on(0, 0x10BE, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x10BE);
        if (f && f->status) return refusal(f->status);
        // The number of sorted records is the first of eight words; it is taken at each request,
        // so it follows changes to the list.
        return answer_u32({static_cast<uint32_t>(ctx.s->sorted.size()), 0, 0, 0, 0, 0, 0, 0});
    });
    m.on(0, 0x10BF, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x10BF);
        if (f && f->status) return refusal(f->status);
        return listed(f, ctx.s->sorted, arg(c, 0), arg(c, 1), kSortedWire);
    });
    m.on(0, 0x10CB, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x10CB);
        if (f && f->status) return refusal(f->status);
        std::vector<uint8_t> out;
        // Argument 2 is the number of names wanted, and the list starts from the first name
        // whatever the other arguments say.
        for (int32_t i = 0; i < std::min<int32_t>(arg(c, 2), static_cast<int32_t>(ctx.s->tlmgr_names.size())); ++i) {
            std::vector<uint8_t> e(kNameEntry, 0);
            const std::string& n = ctx.s->tlmgr_names[static_cast<size_t>(i)];
            // A name of 17 characters or more fills its entry and leaves no terminator; a shorter
            // one is padded with zeros.
            std::copy_n(n.begin(), std::min<size_t>(n.size(), kNameEntry), e.begin());
            out.insert(out.end(), e.begin(), e.end());
        }
        return records(f, out, kNameEntry, 4);
    });
    m.on(0, 0x10CC, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x10CC);
        if (f && f->status) return refusal(f->status);
        std::vector<uint8_t> out(ctx.s->figures.begin(),
                                 ctx.s->figures.begin() +
                                     std::min<long>(arg(c, 2), static_cast<long>(ctx.s->figures.size())));
        return records(f, out, 1, 4);
    });

    // Magazine and pot properties.
    m.on(0, 0x10C9, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x10C9);
        if (f && f->status) return refusal(f->status);
        std::vector<uint8_t> out;
        // A count of -1 lists stored records up to eight. Otherwise the payload holds 28-byte
        // records whose first word names a magazine; unknown ones are skipped, which can leave the
        // answer without records but does not refuse it.
        if (arg(c, 1) == -1) {
            for (const auto& [n, r] : ctx.s->mag_props) {
                if (out.size() >= 8 * kMagProp) break;
                out.insert(out.end(), r.begin(), r.end());
            }
        } else {
            for (int32_t i = 0; i < arg(c, 1) && (static_cast<size_t>(i) + 1) * kMagProp <= c.payload.size(); ++i) {
                auto it = ctx.s->mag_props.find(be16(c.payload.data() + i * kMagProp));
                if (it != ctx.s->mag_props.end()) out.insert(out.end(), it->second.begin(), it->second.end());
            }
        }
        return records(f, out, kMagProp);
    });
    m.on(1, 0x2164, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x2164);
        if (f && f->status) return refusal(f->status);
        // Here -1 stands for eight records, the same limit as in the read. The loop still ends at
        // the last whole record in the payload.
        const int32_t n = arg(c, 1) == -1 ? 8 : arg(c, 1);
        for (int32_t i = 0; i < n && (static_cast<size_t>(i) + 1) * kMagProp <= c.payload.size(); ++i) {
            std::array<uint8_t, 28> r{};
            std::copy_n(c.payload.begin() + i * kMagProp, kMagProp, r.begin());
            // The key is the first word of the record itself, so the order in the payload does not
            // matter, and a later duplicate wins.
            ctx.s->mag_props[be16(r.data())] = r;
        }
        return records(f, std::vector<uint8_t>(static_cast<size_t>(n) * kMagProp, 0), kMagProp);
    });
    m.on(1, 0x2166, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x2166);
        if (f && f->status) return refusal(f->status);
        int16_t deleted = 0;
        // Here -1 removes all records, not just eight as in the read and the write.
        if (arg(c, 1) == -1) {
            deleted = static_cast<int16_t>(ctx.s->mag_props.size());
            ctx.s->mag_props.clear();
        } else {
            for (int32_t i = 0; i < arg(c, 1) && (static_cast<size_t>(i) + 1) * 4 <= c.payload.size(); ++i)
                deleted = static_cast<int16_t>(deleted + ctx.s->mag_props.erase(be16(c.payload.data() + 4 * i)));
        }
        MailboxAnswer a;
        a.type = 8;
        // The number deleted is reported as a negative count, without payload: three deletions
        // give -3.
        a.count = static_cast<int16_t>(-deleted);
        return a;
    });
    m.on(0, 0x10CA, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x10CA);
        if (f && f->status) return refusal(f->status);
        // The first pot is argument 2 and the count argument 1.
        return numbered(f, ctx.s->pots, arg(c, 2), arg(c, 1), kPotProp);
    });
    m.on(1, 0x2165, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x2165);
        if (f && f->status) return refusal(f->status);
        // Pots are numbered by position from argument 2, not by anything in the record: the second
        // record sent from 5 becomes pot 6.
        for (int32_t i = 0; i < arg(c, 1) && (static_cast<size_t>(i) + 1) * kPotProp <= c.payload.size(); ++i) {
            std::array<uint8_t, 48> r{};
            std::copy_n(c.payload.begin() + i * kPotProp, kPotProp, r.begin());
            ctx.s->pots[static_cast<uint32_t>(arg(c, 2) + i)] = r;
        }
        return records(f, std::vector<uint8_t>(c.payload.size(), 0), kPotProp);
    });
    m.on(1, 0x2167, [ctx](const MailboxCall& c) mutable {
        const ToolSimFault* f = ctx.fault(0x2167);
        if (f && f->status) return refusal(f->status);
        int16_t deleted = 0;
        // The stored pots of the range, however large the count.
        const int64_t first = arg(c, 2), last = int64_t{arg(c, 2)} + arg(c, 1);  // last excluded
        for (auto it = ctx.s->pots.begin(); it != ctx.s->pots.end();) {
            const int64_t n = static_cast<int32_t>(it->first);
            // A request for 3 pots from 5 removes 5, 6 and 7 where they exist. Missing ones are
            // passed over without an error.
            if (n >= first && n < last) {
                it = ctx.s->pots.erase(it);
                deleted = static_cast<int16_t>(deleted + 1);
            } else {
                ++it;
            }
        }
        MailboxAnswer a;
        a.count = static_cast<int16_t>(-deleted);
        return a;
    });

    // Move, storage, searches.
    for (uint16_t command : {uint16_t{0x2193}}) {
        // Only the request count and a possible fault matter; no stored tool or pot moves.
        m.on(1, command, [ctx, command](const MailboxCall&) mutable {
            if (const ToolSimFault* f = ctx.fault(command); f && f->status) return refusal(f->status);
            return MailboxAnswer{};
        });
    }
    m.on(0, 0x10D2, [ctx](const MailboxCall&) mutable {
        if (const ToolSimFault* f = ctx.fault(0x10D2); f && f->status) return refusal(f->status);
        return MailboxAnswer{};
    });
    m.on(0, 0x10D7, [ctx](const MailboxCall&) mutable {
        const ToolSimFault* f = ctx.fault(0x10D7);
        if (f && f->status) return refusal(f->status);
        std::vector<uint8_t> out(24, 0);
        // The three search words fill the first 6 bytes of a single 24-byte record, and the rest
        // is zero.
        for (int i = 0; i < 3; ++i) put_be16(out.data() + 2 * i, ctx.s->search_words[i]);
        return records(f, out, 24);
    });

    // The free-minimum-number words.
    if (!free_tables) return s;
    add_table(node, kFreeOne, kFreeBytes);
    // At least one entry is made, even for a path count of 0.
    add_table(node, kFreePaths, kFreeBytes * std::max<uint32_t>(paths, 1));
    // The first word repeats the table number, and in the per-path table the second is the path. A
    // reader that picks the wrong table or entry can be told by these two words: path 1 reads 210,
    // 1, 2 and so on.
    const uint16_t one[8] = {190, 1, 2, 3, 4, 5, 6, 7};
    put_tool_free_words(node, kFreeOne, 0, one);
    for (uint32_t p = 0; p < paths; ++p) {
        const uint16_t words[8] = {210, static_cast<uint16_t>(p), 2, 3, 4, 5, 6, 7};
        put_tool_free_words(node, kFreePaths, p, words);
    }
    return s;
}

}  // namespace sim
