/*
 * Builds a simulated option board: it lays out the directory and mailbox blocks in node memory,
 * then plays the board's side of the mailbox exchange. The server has no thread; on_read, chained
 * into the controller's after_read hook, moves each area forward in response to the library's own
 * reads. A request goes from posted to taken to answered, and the library frees the area by
 * writing its state word back to 0. The handler runs when a request is taken, and its reply is
 * held until the policy lets it be written. The second half registers handlers that return
 * recognisable filler and keep written settings in shared state, so that later reads return them.
 * Build the directory first, attach its layout to the server, then install the hook.
 */
#include "sim/board_sim.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "sim/pmc_sim.h"

namespace sim {
namespace {

constexpr uint32_t kLinkBit = 0x80000000u;
constexpr uint32_t kDirInfoRecord = 0x40;    // from the directory
constexpr uint32_t kDirBoardTable = 0x200;   // from the directory
constexpr uint32_t kDirExtension = 0x400;    // from the board table
constexpr uint32_t kBoardTableBytes = 464;
constexpr uint32_t kExtensionBytes = 512;
// Columns are 112 bytes apart, room for seven 16-byte rows, and the last one ends at 352 + 112 =
// 464, the size of the table. The closing 0 is no column: area 6 is entered in the extension
// instead.
constexpr uint32_t kAreaColumn[5] = {16, 128, 240, 352, 0};

// Request and answer block offsets.
constexpr uint32_t kReqBoardNo = 0;
constexpr uint32_t kReqState = 2;
constexpr uint32_t kReqPathNo = 4;
constexpr uint32_t kReqFunction = 6;
constexpr uint32_t kReqArgs = 8;
constexpr uint32_t kReqReserved = 24;
constexpr uint32_t kReqDataLen = 30;
// Payload starts at the same offset in the request block and in the answer block.
constexpr uint32_t kData = 32;
// Same offset as kReqState but in the answer block, which lies kBoardBlockBytes after the request
// block.
constexpr uint32_t kAnsResult = 2;
constexpr uint32_t kAnsDetail1 = 4;
constexpr uint32_t kAnsDetail2 = 6;
constexpr uint32_t kAnsDataLen = 30;

constexpr uint16_t kStateFree = 0;
constexpr uint16_t kStatePosted = 1;
// Serves two words: in the request's state it means taken, in the answer's result it means no
// answer yet.
constexpr uint16_t kStateTaken = 0xFFFF;
constexpr int16_t kResultNoSuchFunction = 1;

// Tells whether a transfer touches either byte of the 16-bit word at the given offset, which is
// how a read counts as a poll. For a word at offset 2, a 4-byte read from 0 covers it (4 > 0 and 2
// < 4), while a 2-byte read from 0 does not (2 < 2 fails).
bool read_covers(const Transfer& t, uint32_t at) {
    const uint32_t link_byte = at;  // a 16-bit word at an even address: both link bytes
    const uint32_t start = t.address & 0x3FFFFFFu;
    return link_byte + 2 > start && link_byte < start + t.length;
}

// Copies the request out of node memory, so later changes to the block do not alter what the
// handler and the log see.
BoardRequestLog read_request(NodeSim& n, uint32_t node, int area, uint32_t a) {
    const uint16_t space = space_of(a);
    const uint32_t off = offset_of(a);
    BoardRequestLog r;
    r.node = node;
    r.area = area;
    r.board_no = n.get_u16(space, off + kReqBoardNo);
    r.path_no = n.get_u16(space, off + kReqPathNo);
    r.function = n.get_u16(space, off + kReqFunction);
    for (uint32_t i = 0; i < 4; ++i) r.args[i] = n.get_u32(space, off + kReqArgs + 4 * i);
    r.reserved = n.get_u16(space, off + kReqReserved);
    r.data_len = n.get_u16(space, off + kReqDataLen);
    // The copy is clipped to the block's payload size, while data_len keeps the length the request
    // stated, so the two can differ.
    r.data.resize(std::min<uint32_t>(r.data_len, kBoardDataBytes));
    n.get_bytes(space, off + kData, r.data.data(), static_cast<uint32_t>(r.data.size()));
    return r;
}

void write_answer(NodeSim& n, uint32_t a, const BoardReply& reply) {
    const uint16_t space = space_of(a);
    const uint32_t off = offset_of(a) + kBoardBlockBytes;
    n.put_u16(space, off + kAnsDetail1, reply.detail1);
    n.put_u16(space, off + kAnsDetail2, reply.detail2);
    // A negative stated_length means the real payload size; any other value is sent as it is, so a
    // reply can state a length that differs from its data.
    const uint32_t stated =
        reply.stated_length < 0 ? static_cast<uint32_t>(reply.data.size()) : static_cast<uint32_t>(reply.stated_length);
    n.put_u16(space, off + kAnsDataLen, static_cast<uint16_t>(stated));
    // Clipping keeps a large reply from running past the answer block.
    const uint32_t copied = std::min<uint32_t>(static_cast<uint32_t>(reply.data.size()), kBoardDataBytes);
    n.put_bytes(space, off + kData, reply.data.data(), copied);
    // The result last: any value but 0xFFFF tells the library the answer is there.
    n.put_u16(space, off + kAnsResult, static_cast<uint16_t>(reply.result));
}

// Forgets the request, its policy, poll counts and stale mark. The address must survive, because
// an area with address 0 is treated as absent everywhere else.
void reset_area(BoardServer::Area& x) {
    const uint32_t address = x.address;
    x = BoardServer::Area{};
    x.address = address;
}

}  // namespace

// Writes the directory entries, zeroes the tables and links each area the model has. Areas left
// out keep link 0 in both the table and the returned layout.
BoardLayout build_board_directory(NodeSim& node, const BoardModel& m) {
    BoardLayout out;
    const uint32_t dir = kControllerDirectoryOffset;
    node.put_u32(0, dir + kCtrlDirBoardCount, m.count);
    node.put_u32(0, dir + kCtrlDirBoardInfo, kDirInfoRecord);
    node.put_u32(0, dir + kCtrlDirBoardTable, kDirBoardTable);
    node.put_u32(0, dir + kCtrlDirBoardExtension, kDirExtension);
    node.put_u16(0, dir + kDirInfoRecord, 1);
    node.put_u32(0, dir + kDirInfoRecord + 4, m.info_word);

    const uint32_t table = dir + kDirBoardTable;
    // The extension's offset counts from the board table, not the directory: 0x200 + 0x400 puts it
    // 0x600 past the directory.
    const uint32_t ext = table + kDirExtension;
    std::vector<uint8_t> zeros(std::max(kBoardTableBytes, kExtensionBytes), 0);
    node.put_bytes(0, table, zeros.data(), kBoardTableBytes);
    node.put_bytes(0, ext, zeros.data(), kExtensionBytes);
    node.put_u16(0, table, m.board_table_word);
    // Board numbers start at 1. Board 2 gets row offset 16, so its entry in the second column lies
    // at 128 + 16 = 144 in the table.
    const uint32_t row = 16u * static_cast<uint32_t>(m.board - 1);
    // Covers the request block and the answer block behind it, so each area starts with state 0,
    // which is free.
    std::vector<uint8_t> block(2 * kBoardBlockBytes, 0);
    for (int i = 0; i < 5; ++i) {
        const int area = kBoardAreaNumbers[i];
        if (!m.areas[area]) continue;
        const uint32_t offset = kBoardAreaBase + kBoardAreaStride * static_cast<uint32_t>(area);
        const uint32_t a = link_address(kBoardSpace, offset);
        node.put_bytes(kBoardSpace, offset, block.data(), static_cast<uint32_t>(block.size()));
        if (area == 6) {
            node.put_u32(0, ext + 128 + row, a);
        } else {
            node.put_u32(0, table + kAreaColumn[i] + row, a);
        }
        out.area[area] = a;
    }
    return out;
}

BoardReply board_reply(std::vector<uint8_t> data, int16_t result) {
    BoardReply r;
    r.result = result;
    r.data = std::move(data);
    return r;
}

// Replaces everything known about the node, including requests in progress. A node number out of
// range is ignored.
void BoardServer::attach(uint32_t node, const BoardLayout& layout) {
    if (node >= static_cast<uint32_t>(kNodes)) return;
    Node& n = nodes[node];
    n = Node{};
    // Starts at the largest value so that the first area found sets the lower bound.
    n.low = UINT32_MAX;
    for (int area = 1; area < kBoardAreas; ++area) {
        const uint32_t a = layout.area[area];
        n.areas[area].address = a;
        // Only areas in the board's space make the node served and widen the low..high window that
        // on_read uses to pick out relevant reads.
        if (a == 0 || space_of(a) != kBoardSpace) continue;
        n.served = true;
        n.low = std::min(n.low, offset_of(a));
        n.high = std::max(n.high, offset_of(a) + 2 * kBoardBlockBytes);
    }
}

// Registering a function number again replaces both its handler and its policy, so the last
// registration wins.
void BoardServer::on(uint16_t function, BoardHandler handler, BoardPolicy policy) {
    entries[function] = Entry{std::move(handler), policy};
}

// Affects requests noticed from now on; one already pending keeps the policy copied when it was
// noticed. An unregistered number gets an entry without a handler, which run_handler passes over.
void BoardServer::set_policy(uint16_t function, BoardPolicy policy) { entries[function].policy = policy; }

// Makes an area look occupied by a request that this server will not serve. on_read skips it until
// the state word is seen as free again.
void BoardServer::leave_busy(Controller& c, uint32_t node, int area, uint16_t value) {
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    Area& x = nodes[node].areas[area];
    if (x.address == 0) return;
    c.nodes[node].put_u16(space_of(x.address), offset_of(x.address) + kReqState, value);
    // A taken request must also show no result yet, or an older answer in the block would be read
    // as the reply.
    if (value == kStateTaken) {
        c.nodes[node].put_u16(space_of(x.address), offset_of(x.address) + kBoardBlockBytes + kAnsResult,
                              static_cast<uint16_t>(kStateTaken));
    }
    reset_area(x);
    // Set after the reset, which would otherwise clear it.
    x.stale = true;
}

// Tries the registered handler, then the fallback, and otherwise replies with result 1 and no
// data.
BoardReply BoardServer::run_handler(NodeSim& n, const BoardRequestLog& r) {
    auto it = entries.find(r.function);
    if (it != entries.end() && it->second.handler) return it->second.handler(n, r);
    if (fallback) return fallback(n, r);
    BoardReply reply;
    reply.result = kResultNoSuchFunction;
    return reply;
}

// Completes a request by hand, whatever its policy says, for instance one marked never_answer. It
// works only on a request on_read has already noticed, and does nothing once that one is answered.
void BoardServer::answer_late(Controller& c, uint32_t node, int area) {
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    Area& x = nodes[node].areas[area];
    // The pending check matters because x.request is filled only when on_read sees the posted
    // state.
    if (x.address == 0 || !x.pending || x.answered) return;
    NodeSim& n = c.nodes[node];
    // If the request was taken earlier, the reply stored then is used, so a handler with side
    // effects runs once per request.
    if (!x.taken) {
        n.put_u16(space_of(x.address), offset_of(x.address) + kReqState, kStateTaken);
        x.taken = true;
        ++takes;
        x.reply = run_handler(n, x.request);
    }
    write_answer(n, x.address, x.reply);
    x.answered = true;
    ++answers;
}

// Frees the areas from the board's side. Only the state word is written in memory; old request and
// answer contents stay in the blocks.
void BoardServer::free_blocks(Controller& c, uint32_t node) {
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    for (Area& x : nodes[node].areas) {
        if (x.address == 0) continue;
        c.nodes[node].put_u16(space_of(x.address), offset_of(x.address) + kReqState, kStateFree);
        reset_area(x);
    }
}

// An absent area gives 0, the same value as a free one.
uint16_t BoardServer::state(Controller& c, uint32_t node, int area) {
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    const uint32_t a = nodes[node].areas[area].address;
    return a == 0 ? 0 : c.nodes[node].get_u16(space_of(a), offset_of(a) + kReqState);
}

// Advances every area of the node by at most one step per transfer: noticing and taking can share
// a call, but taking and answering cannot.
void BoardServer::on_read(Controller& c, const Transfer& t) {
    if (t.node >= static_cast<uint32_t>(kNodes)) return;
    Node& nd = nodes[t.node];
    if (!nd.served) return;
    NodeSim& n = c.nodes[t.node];
    // Reads outside the window still reach the loop, so posted and freed areas are noticed there,
    // but they never cause a take or an answer.
    const bool here = (t.address & kLinkBit) != 0 && space_of(t.address) == kBoardSpace &&
                      offset_of(t.address) + t.length > nd.low && offset_of(t.address) < nd.high;
    int in_use = 0;
    for (int area = 1; area < kBoardAreas; ++area) {
        Area& x = nd.areas[area];
        if (x.address == 0) continue;
        const uint16_t space = space_of(x.address);
        const uint32_t off = offset_of(x.address);
        const uint16_t st = n.get_u16(space, off + kReqState);
        // The library has released the area; this also ends a stale mark, so the next post is
        // served normally.
        if (st == kStateFree) {
            reset_area(x);
            continue;
        }
        if (x.stale) continue;
        // Counts an answered request too, as long as its state word has not been freed.
        ++in_use;
        // Posted anew over a request the board had taken: the old one is
        // over, and this is a request of its own.
        if (x.pending && x.taken && st == kStatePosted) reset_area(x);
        if (!x.pending) {
            if (st != kStatePosted) continue;  // not ours to serve
            x.pending = true;
            x.request = read_request(n, t.node, area, x.address);
            log.push_back(x.request);
            auto it = entries.find(x.request.function);
            // The policy is copied here, so changing it later cannot alter a request halfway
            // through.
            x.policy = it != entries.end() ? it->second.policy : BoardPolicy{};
        }
        if (!here) continue;
        if (!x.taken && st == kStatePosted) {
            // Only reads that cover the state word count as polls, not other reads of the block.
            if (read_covers(t, off + kReqState)) {
                ++x.polls;
                ++state_polls;
            }
            // The count includes the current read. With take_after 2, the first state poll makes
            // it 1 and nothing happens; the second makes it 2 and the state becomes 0xFFFF.
            if (!x.policy.never_take && x.polls >= x.policy.take_after) {
                n.put_u16(space, off + kReqState, kStateTaken);
                x.taken = true;
                ++takes;
                // The handler runs now, not when the answer is written, so the reply reflects the
                // board's state at the time of taking.
                x.reply = run_handler(n, x.request);
            }
        } else if (x.taken && !x.answered) {
            // After the take, polling moves to the result word in the answer block and has its own
            // count, compared with answer_after.
            if (read_covers(t, off + kBoardBlockBytes + kAnsResult)) {
                ++x.answer_polls;
                ++result_polls;
            }
            if (!x.policy.never_answer && x.answer_polls >= x.policy.answer_after) {
                write_answer(n, x.address, x.reply);
                x.answered = true;
                ++answers;
            }
        }
    }
    // Adds one for each transfer during which two or more areas are in use, not one per
    // overlapping pair.
    if (in_use > 1) ++overlaps;
}

// Chains the server behind any hook already there. The hook holds a reference, so the server must
// outlive it or be uninstalled first. Install a server once: a second time, previous would be its
// own hook and call itself without end.
void install_board_server(Controller& c, BoardServer& server) {
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    server.previous = c.after_read;
    c.after_read = [&server](Controller& ctl, const Transfer& t) {
        if (server.previous) server.previous(ctl, t);
        server.on_read(ctl, t);
    };
}

// Puts back the hook saved at install. With several servers, uninstall in reverse order, since
// this overwrites whatever hook was set later.
void uninstall_board_server(Controller& c, BoardServer& server) {
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    c.after_read = server.previous;
    server.previous = nullptr;
}

// ---- a plausible board ----------------------------------------------------

namespace {

// Board payloads are big-endian, high byte first: 0x0102 is stored as 01 02. The caller must have
// sized the vector to hold both bytes.
void put_be16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = static_cast<uint8_t>(x >> 8);
    v[at + 1] = static_cast<uint8_t>(x);
}

void put_be32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    put_be16(v, at, static_cast<uint16_t>(x >> 16));
    put_be16(v, at + 2, static_cast<uint16_t>(x));
}

// Copies the closing zero too, so the vector needs room for the text length plus one.
void put_text(std::vector<uint8_t>& v, size_t at, const char* text) { std::memcpy(v.data() + at, text, std::strlen(text) + 1); }

// Filler in which each byte shows its position, so a shifted or misplaced field stands out. Values
// wrap after 255.
std::vector<uint8_t> counting(size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

// What the board keeps: written settings read back.
struct BoardState {
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> dnm_params;  // (kind, node) -> answer data
    std::vector<uint8_t> dnm_errors = counting(32, 0x40);
    std::vector<uint8_t> dns_param = counting(30, 0x10);
    std::vector<uint8_t> flnt_param;
    std::vector<uint8_t> flnt_log;
    bool flnt_messages = true;
    uint32_t usb_log_entries = 20;
    bool usb_formatted = false;

    BoardState() {
        flnt_param = counting(148, 0x20);
        put_text(flnt_param, 0, "BOARD-A");
        put_text(flnt_param, 16, "CELL LINE 1");
        put_text(flnt_param, 56, "NODE");
        flnt_log.assign(68, 0);
        // Seventeen 4-byte counters, each with its own value, fill the 68 bytes exactly.
        for (uint32_t i = 0; i < 17; ++i) put_be32(flnt_log, 4 * i, 0x01000000u + i);
    }
};

BoardHandler ok() {
    return [](NodeSim&, const BoardRequestLog&) { return BoardReply{}; };
}

// The handler owns a copy of the data and gives the same reply to each request.
BoardHandler bytes(std::vector<uint8_t> data) {
    return [data](NodeSim&, const BoardRequestLog&) { return board_reply(data); };
}

// Reads the argument as signed, so 0xFFFFFFFF becomes -1, which function 0x10B tests for.
int32_t arg(const BoardRequestLog& r, int i) { return static_cast<int32_t>(r.args[i]); }

}  // namespace

// The handlers share one state object through st, which lives at least as long as any of them.
// Passing a keeper hands it a reference as well; null is allowed.
void add_standard_board_handlers(BoardServer& s, NodeSim* keeper) {
    auto st = std::make_shared<BoardState>();
    if (keeper != nullptr) keeper->keep(st);

    // DeviceNet master.
    s.on(0x0401, [st](NodeSim&, const BoardRequestLog& r) {
        // Kind 1 is stored under node 0 whatever the second argument says; any other kind is
        // stored as 2 with its node.
        const auto key = std::make_pair(arg(r, 0) == 1 ? 1 : 2, arg(r, 0) == 1 ? 0 : arg(r, 1));
        // Until something is written, the filler starts at the node number: node 5 gives 40 bytes
        // from 5 to 44.
        auto it = st->dnm_params.find(key);
        return board_reply(it != st->dnm_params.end() ? it->second : counting(40, static_cast<uint8_t>(key.second)));
    });
    s.on(0x0402, [st](NodeSim&, const BoardRequestLog& r) {
        const bool bus = arg(r, 0) == 1;
        const auto key = std::make_pair(bus ? 1 : 2, bus ? 0 : arg(r, 1));
        std::vector<uint8_t> answer = counting(40, static_cast<uint8_t>(key.second));
        std::vector<uint8_t> d = r.data;
        // Pads short data with zeros so the fixed copies below stay in bounds: 16 leading bytes
        // plus 40 of settings is 56.
        d.resize(56, 0);
        if (bus) {
            // The three copies move bytes 16 to 31 to the front of the answer; its other 24 bytes
            // stay filler.
            std::memcpy(answer.data(), d.data() + 16, 8);
            std::memcpy(answer.data() + 8, d.data() + 24, 2);
            std::memcpy(answer.data() + 10, d.data() + 26, 6);
        } else {
            std::memcpy(answer.data(), d.data() + 16, 40);
        }
        st->dnm_params[key] = answer;
        return BoardReply{};
    });
    std::vector<uint8_t> nodes(64, 0);
    // Marks nodes 0, 3, 6 and so on up to 63, 22 of the 64.
    for (size_t i = 0; i < nodes.size(); i += 3) nodes[i] = 1;
    s.on(0x0403, bytes(nodes));
    s.on(0x0404, [](NodeSim&, const BoardRequestLog& r) { return board_reply(counting(12, static_cast<uint8_t>(arg(r, 0)))); });
    s.on(0x0405, bytes(counting(16, 0x30)));
    s.on(0x0406, [st](NodeSim&, const BoardRequestLog&) { return board_reply(st->dnm_errors); });
    s.on(0x0407, [st](NodeSim&, const BoardRequestLog&) {
        st->dnm_errors.assign(32, 0);
        return BoardReply{};
    });

    // DeviceNet slave.
    s.on(0x0501, [st](NodeSim&, const BoardRequestLog&) { return board_reply(st->dns_param); });
    s.on(0x0502, [st](NodeSim&, const BoardRequestLog& r) {
        std::vector<uint8_t> d = r.data;
        d.resize(48, 0);
        // Skips the 16 leading bytes and keeps 30, the size that 0x0501 returns.
        st->dns_param.assign(d.begin() + 16, d.begin() + 46);
        return BoardReply{};
    });
    std::vector<uint8_t> info = counting(56, 0x50);
    put_text(info, 12, "SLAVE UNIT");
    s.on(0x0503, bytes(info));
    s.on(0x0504, ok());

    // FL-net.
    s.on(0x0301, [st](NodeSim&, const BoardRequestLog&) { return board_reply(st->flnt_param); });
    s.on(0x0302, [st](NodeSim&, const BoardRequestLog& r) {
        std::vector<uint8_t> d = r.data;
        // The fixed size makes the copy fit: 180 - 48 = 132 bytes fill positions 16 to 147 of the
        // 148-byte block.
        d.resize(180, 0);
        // The board keeps its own first text; the rest is the write's.
        std::copy(d.begin() + 48, d.end(), st->flnt_param.begin() + 16);
        return BoardReply{};
    });
    std::vector<uint8_t> entry = counting(36, 0x60);
    s.on(0x0303, bytes(entry));
    s.on(0x0304, [](NodeSim&, const BoardRequestLog& r) {
        const uint8_t node = r.data.empty() ? 0 : r.data[0];
        std::vector<uint8_t> v = counting(52, node);
        put_text(v, 0, "NODE");
        put_text(v, 12, "MAKER");
        put_text(v, 24, "TYPE");
        return board_reply(v);
    });
    s.on(0x0305, bytes(counting(10, 0x70)));
    s.on(0x0306, ok());
    s.on(0x0307, [st](NodeSim&, const BoardRequestLog&) { return board_reply(st->flnt_log); });
    s.on(0x0308, [st](NodeSim&, const BoardRequestLog&) {
        st->flnt_log.assign(68, 0);
        return BoardReply{};
    });
    s.on(0x0309, [st](NodeSim&, const BoardRequestLog& r) {
        std::vector<uint8_t> v(616, 0);
        // The wanted count is big-endian in data bytes 4 and 5; shorter data counts as 0.
        const uint16_t wanted = r.data.size() >= 6 ? static_cast<uint16_t>((r.data[4] << 8) | r.data[5]) : 0;
        const uint16_t n = st->flnt_messages ? wanted : 0;
        put_be16(v, 0, n);
        // Fifteen records are the most that fit: 16 + 40 * 15 = 616.
        for (uint16_t i = 0; i < n && i < 15; ++i) {
            const size_t at = 16 + 40u * i;
            put_be16(v, at, static_cast<uint16_t>(0x100 + i));
            put_text(v, at + 8, "MESSAGE");
        }
        return board_reply(v);
    });
    s.on(0x030A, [st](NodeSim&, const BoardRequestLog&) {
        st->flnt_messages = false;
        return BoardReply{};
    });

    // USB memory.
    std::vector<uint8_t> usb(200, 0);
    for (uint16_t i = 0; i < 4; ++i) put_be16(usb, 2 * i, static_cast<uint16_t>(0x0101 * (i + 1)));
    put_text(usb, 8, "USB MEMORY");
    put_text(usb, 72, "VENDOR");
    put_text(usb, 136, "SERIAL");
    s.on(0x0701, bytes(usb));
    s.on(0x0702, [st](NodeSim&, const BoardRequestLog& r) {
        const int32_t start = arg(r, 1);
        const int32_t count = arg(r, 2);
        // A start past the end leaves 0 entries rather than a negative number. With 20 entries,
        // start 18 and count 10, two are left, so the answer has 16 + 96 * 2 = 208 bytes, numbered
        // 18 and 19.
        const int32_t left = std::max<int32_t>(0, static_cast<int32_t>(st->usb_log_entries) - start);
        const int32_t n = std::min(count, left);
        std::vector<uint8_t> v(16 + 96u * static_cast<uint32_t>(std::max(n, 0)), 0);
        put_be16(v, 0, static_cast<uint16_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const size_t at = 16 + 96u * static_cast<uint32_t>(i);
            put_be16(v, at, static_cast<uint16_t>(start + i));
            put_be16(v, at + 2, 0x0A0B);
            put_text(v, at + 12, "INSERTED");
        }
        return board_reply(v);
    });
    s.on(0x0703, [st](NodeSim&, const BoardRequestLog&) {
        st->usb_log_entries = 0;
        return BoardReply{};
    });
    s.on(0x0704, [st](NodeSim&, const BoardRequestLog&) {
        st->usb_formatted = true;
        return BoardReply{};
    });
    s.on(0x0705, [st](NodeSim&, const BoardRequestLog&) {
        std::vector<uint8_t> v(2, 0);
        put_be16(v, 0, st->usb_formatted ? 1 : 0);
        return board_reply(v);
    });

    // The returned state is dropped here, but the handlers keep it alive. A caller that wants to
    // adjust it can call the function itself, which registers those handlers again with fresh
    // state.
    add_ethernet_profibus_handlers(s);
}

// Returns the state the handlers read, so a caller can change counts and sizes between requests
// and see the next replies follow.
std::shared_ptr<EthProfibusBoard> add_ethernet_profibus_handlers(BoardServer& s) {
    auto st = std::make_shared<EthProfibusBoard>();
    st->pbs_param = counting(18, 0x21);

    // Ethernet: parameter sets by kind, in the board's layout.
    s.on(0x01, [st](NodeSim&, const BoardRequestLog& r) {
        auto it = st->eth_sets.find(arg(r, 0));
        // A written set comes back exactly as stored; otherwise the reply is zeros with the kind
        // in its second word.
        if (it != st->eth_sets.end()) return board_reply(it->second);
        std::vector<uint8_t> v(16 + 1024, 0);
        put_be16(v, 2, static_cast<uint16_t>(arg(r, 0)));
        return board_reply(v);
    });
    s.on(0x02, [st](NodeSim&, const BoardRequestLog& r) {
        const int32_t kind = arg(r, 0);
        // Kinds 9, 29, 49 and so on carry a 96-byte mask, the others 32. Data shorter than its
        // mask is refused with result 3.
        const size_t mask = kind % 20 == 9 ? 96 : 32;
        if (r.data.size() < mask) return board_reply({}, 3);
        bool any = false;
        for (size_t i = 0; i < mask; ++i) any = any || r.data[i] != 0;
        // An all-zero mask selects nothing, so the write succeeds and the stored set stays. With
        // any byte set, everything after the mask replaces the whole set.
        if (any) st->eth_sets[kind].assign(r.data.begin() + static_cast<std::ptrdiff_t>(mask), r.data.end());
        return BoardReply{};
    });
    // Makes handlers that answer with one fixed big-endian word.
    auto word = [](uint16_t v) {
        return [v](NodeSim&, const BoardRequestLog&) {
            std::vector<uint8_t> d(2);
            put_be16(d, 0, v);
            return board_reply(d);
        };
    };
    for (uint16_t f : {0x04, 0x05, 0x07, 0x08, 0x0A, 0x0C, 0x0F, 0x13, 0x15, 0x17, 0x1C, 0x1E, 0x20, 0x21, 0x22, 0x25,
                       0x26}) {
        s.on(f, ok());
    }
    s.on(0x03, word(2));
    s.on(0x06, [](NodeSim&, const BoardRequestLog&) {
        std::vector<uint8_t> v(20);
        for (uint16_t i = 0; i < 10; ++i) put_be16(v, 2 * i, static_cast<uint16_t>(0x0100 + i));
        return board_reply(v);
    });
    s.on(0x09, [st](NodeSim&, const BoardRequestLog& r) {
        std::vector<uint8_t> v(2016, 0);
        put_be16(v, 0, static_cast<uint16_t>(arg(r, 0)));
        put_be16(v, 2, static_cast<uint16_t>(st->ping_entries));
        // The size test stops at 29 records: 4 + 68 * 29 = 1976 fits in 2016, one more would not.
        for (int32_t i = 0; i < st->ping_entries && 4 + 68 * (i + 1) <= 2016; ++i) {
            put_be16(v, 4 + 68 * i, static_cast<uint16_t>(0x0200 + i));
            put_text(v, 8 + 68 * i, "REPLY");
        }
        return board_reply(v);
    });
    s.on(0x0B, [](NodeSim&, const BoardRequestLog& r) {
        std::vector<uint8_t> v(44, 0);
        for (size_t i = 2; i < 44; i += 2) put_be16(v, i, static_cast<uint16_t>(0x0B00 + i));
        put_be16(v, 0, static_cast<uint16_t>(arg(r, 0)));
        return board_reply(v);
    });
    s.on(0x0D, [](NodeSim&, const BoardRequestLog& r) {
        std::vector<uint8_t> v(1040, 0);
        put_be16(v, 0, static_cast<uint16_t>(arg(r, 0)));
        put_be16(v, 2, 0x0D0D);
        // Thirty-two 32-byte records after a 16-byte header fill the 1040 bytes exactly.
        for (size_t i = 0; i < 32; ++i) {
            put_be16(v, 16 + 32 * i, static_cast<uint16_t>(i));
            put_text(v, 18 + 32 * i, "TASK");
        }
        return board_reply(v);
    });
    s.on(0x0E, [st](NodeSim&, const BoardRequestLog& r) {
        // A negative log_entries means the board has as many entries as the request asks for; 0 or
        // more fixes the number.
        const int32_t n = st->log_entries < 0 ? arg(r, 2) : st->log_entries;
        std::vector<uint8_t> v(2016, 0);
        put_be16(v, 0, static_cast<uint16_t>(n));
        // At most 20 records fit, since 16 + 96 * 20 = 1936. They are numbered on from the
        // requested start.
        for (int32_t i = 0; i < n && 16 + 96 * (i + 1) <= 2016; ++i) {
            put_be16(v, 16 + 96 * i, static_cast<uint16_t>(arg(r, 1) + i));
            put_text(v, 28 + 96 * i, "LOGGED");
        }
        return board_reply(v);
    });
    s.on(0x10, bytes(counting(8, 0x10)));
    s.on(0x11, [](NodeSim&, const BoardRequestLog& r) {
        std::vector<uint8_t> v = counting(16, 0x11);
        // Echoes the path from the request header rather than an argument, which shows whether the
        // path word was sent properly.
        put_be16(v, 0, r.path_no);
        return board_reply(v);
    });
    s.on(0x12, word(0x1212));
    s.on(0x14, [](NodeSim&, const BoardRequestLog&) {
        std::vector<uint8_t> v(32, 0);
        put_text(v, 0, "//M198/DIR");
        return board_reply(v);
    });
    s.on(0x16, [](NodeSim&, const BoardRequestLog&) {
        std::vector<uint8_t> v(32, 0);
        put_be16(v, 0, 7);
        put_text(v, 2, "DSHOST");
        return board_reply(v);
    });
    s.on(0x18, word(1));
    s.on(0x19, [](NodeSim&, const BoardRequestLog& r) {
        std::vector<uint8_t> v(2);
        put_be16(v, 0, static_cast<uint16_t>(0x1900 + arg(r, 0)));
        return board_reply(v);
    });
    s.on(0x1A, word(0x1A1A));
    s.on(0x1B, word(0x1B1B));
    s.on(0x1D, word(0x1D1D));
    s.on(0x1F, [](NodeSim&, const BoardRequestLog&) {
        std::vector<uint8_t> v(66, 0);
        put_text(v, 0, "UNSOLICITED");
        put_be16(v, 64, 0x1F1F);
        return board_reply(v);
    });
    s.on(0x23, bytes(counting(24, 0x23)));
    // Shared by two functions whose records differ only in stride. Each has text at 0 and a 4-byte
    // value at 64, so the stride must be at least 68.
    auto clients = [](int16_t n, size_t stride) {
        std::vector<uint8_t> v(2016, 0);
        put_be16(v, 0, static_cast<uint16_t>(n));
        for (int32_t i = 0; i < n && 4 + stride * static_cast<size_t>(i + 1) <= 2016; ++i) {
            put_text(v, 4 + stride * static_cast<size_t>(i), "CLIENT");
            put_be32(v, 4 + stride * static_cast<size_t>(i) + 64, 0x01020304u + static_cast<uint32_t>(i));
        }
        return board_reply(v);
    };
    s.on(0x24, [st, clients](NodeSim&, const BoardRequestLog&) { return clients(st->wq_clients, 72); });
    s.on(0x28, [st, clients](NodeSim&, const BoardRequestLog&) { return clients(st->mbs_clients, 68); });

    // PROFIBUS master.
    s.on(0x101, [st](NodeSim&, const BoardRequestLog& r) {
        auto it = st->pbm_params.find(arg(r, 0));
        // A kind that was never written reads as 392 zero bytes.
        return board_reply(it != st->pbm_params.end() ? it->second : std::vector<uint8_t>(392, 0));
    });
    s.on(0x102, [st](NodeSim&, const BoardRequestLog& r) {
        const int32_t kind = arg(r, 0);
        // Kinds 0 and 21 have a 32-byte lead before the parameters, the others 16.
        const size_t block = kind == 0 || kind == 21 ? 32 : 16;
        std::vector<uint8_t> image(392, 0);
        // Data shorter than the lead leaves nothing to copy, so the image stays zero. For kind 5
        // with 100 bytes, 84 are copied and the other 308 are zero.
        const size_t at = std::min(block, r.data.size());
        std::copy_n(r.data.begin() + static_cast<std::ptrdiff_t>(at), std::min(image.size(), r.data.size() - at),
                    image.begin());
        st->pbm_params[kind] = image;
        return BoardReply{};
    });
    s.on(0x103, ok());
    s.on(0x104, bytes(counting(800, 0)));
    s.on(0x105, ok());
    s.on(0x106, bytes(counting(3, 0x61)));
    s.on(0x107, bytes(counting(16, 0x70)));
    s.on(0x108, [](NodeSim&, const BoardRequestLog& r) {
        std::vector<uint8_t> v(4, 0);
        v[0] = static_cast<uint8_t>(arg(r, 0));
        put_be16(v, 2, 0x0808);
        return board_reply(v);
    });
    s.on(0x109, bytes(counting(6, 0x90)));
    s.on(0x10B, [st](NodeSim&, const BoardRequestLog& r) {
        // A node_table_bytes of 0 or more forces the reply size. Otherwise argument -1 gives 126
        // bytes, and any other value gives 1.
        const int32_t n = st->node_table_bytes >= 0 ? st->node_table_bytes : arg(r, 0) == -1 ? 126 : 1;
        return board_reply(counting(static_cast<size_t>(n), 1));
    });
    s.on(0x10C, [st](NodeSim&, const BoardRequestLog& r) {
        // The natural size is 8 bytes for each item asked for; node_info_bytes of 0 or more
        // overrides it, so a reply can be shorter or longer than expected.
        const int32_t n = st->node_info_bytes >= 0 ? st->node_info_bytes : arg(r, 1) * 8;
        return board_reply(counting(static_cast<size_t>(n), 0x0C));
    });
    s.on(0x10D, word(4));
    s.on(0x10E, [st](NodeSim&, const BoardRequestLog& r) {
        const int32_t n = st->slot_info_bytes >= 0 ? st->slot_info_bytes : arg(r, 1) * 16;
        return board_reply(counting(static_cast<size_t>(n), 0x0E));
    });

    // PROFIBUS slave: the shorter form is the longer one's first 14 bytes.
    s.on(0x201, [st](NodeSim&, const BoardRequestLog&) {
        return board_reply(std::vector<uint8_t>(st->pbs_param.begin(), st->pbs_param.begin() + 14));
    });
    s.on(0x205, [st](NodeSim&, const BoardRequestLog&) { return board_reply(st->pbs_param); });
    auto write_pbs = [st](size_t bytes) {
        return [st, bytes](NodeSim&, const BoardRequestLog& r) {
            const auto from = r.data.begin() + 16;
            if (r.data.size() >= 16 + bytes) std::copy(from, from + static_cast<std::ptrdiff_t>(bytes), st->pbs_param.begin());
            return BoardReply{};
        };
    };
    // The short write replaces the first 14 bytes and leaves the last 4 of the 18 that 0x205
    // returns.
    s.on(0x202, write_pbs(14));
    s.on(0x206, write_pbs(18));
    s.on(0x203, ok());
    s.on(0x204, bytes(counting(6, 0x24)));
    s.on(0x207, bytes(counting(7, 0x27)));
    return st;
}

}  // namespace sim
