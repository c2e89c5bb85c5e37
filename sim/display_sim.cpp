/*
 * Plays the controller's part in the display area: it places the area's address, answers the start
 * and stop call and feeds file requests through one block of node memory. The script hangs on the
 * controller's after_read hook, so it advances only when the node is read. Each request is
 * written, flagged, answered and collected before the next goes out.
 */
#include "sim/display_sim.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kAreaPointer = 0x68;
// Offsets from here on count from the file block. Flags, count and position are accessed as
// controller words, the other fields in link byte order.
constexpr uint32_t kRequestFlag = 0;
constexpr uint32_t kReplyFlag = 2;
constexpr uint32_t kRequestCode = 21;
constexpr uint32_t kReplyCode = 24;
constexpr uint32_t kDataCount = 38;
constexpr uint32_t kDataPosition = 40;
constexpr uint32_t kFileSize = 54;
constexpr uint32_t kFileName = 64;
constexpr uint32_t kWindow = 256;
constexpr uint32_t kEntry = 277;
constexpr uint32_t kEntryEnd = 299;

// Little-endian over link bytes: 78 56 34 12 gives 0x12345678, where NodeSim::get_u32 would give
// 0x56781234.
uint32_t link_u32(const NodeSim& n, uint16_t space, uint32_t offset) {
    uint8_t b[4];
    get_display_link_bytes(n, space, offset, b, 4);
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

}  // namespace

// The swap puts a byte for odd offset 21 at controller offset 20.
void put_display_link_bytes(NodeSim& node, uint16_t space, uint32_t offset, const void* data, uint32_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < n; ++i) node.poke(space, (offset + i) ^ 1u, p[i]);
}

void get_display_link_bytes(const NodeSim& node, uint16_t space, uint32_t offset, void* data, uint32_t n) {
    auto* p = static_cast<uint8_t*>(data);
    for (uint32_t i = 0; i < n; ++i) p[i] = node.peek(space, (offset + i) ^ 1u);
}

void place_display_area(NodeSim& node, uint32_t entry1, uint16_t space, uint32_t offset) {
    // Space 6 with offset 0x200000 gives 0x18200000; bit 31 stays clear.
    const uint32_t address = space == 0 && offset == 0 ? 0 : (uint32_t{space} << 26) | (offset & 0x3FFFFFFu);
    node.put_u32(static_cast<uint16_t>((entry1 >> 26) & 0x1F), (entry1 & 0x3FFFFFFu) + kAreaPointer, address);
}

void add_display_handlers(NodeSim& node, AnswerPolicy stop_policy) {
    node.mailboxes.on(
        0, 0x104B,
        [](const MailboxCall& call) {
            MailboxAnswer a;
            // Any args[0] other than 1 counts as a stop, and any other args[1] gets the default
            // answer.
            if (call.args[1] == 2) a.status = call.args[0] == 1 ? 5 : 4;
            return a;
        },
        stop_policy);
}

void DisplayFileScript::on_read(Controller& c) {
    NodeSim& n = c.nodes[node];
    const uint32_t b = offset + kDisplayFileBlock;
    const uint16_t request = n.get_u16(space, b + kRequestFlag);
    const uint16_t reply = n.get_u16(space, b + kReplyFlag);
    // With both flags up the answer is complete.
    if (posted && request != 0 && reply == 1) {
        DisplayFileReply r;
        r.code = current.code;
        r.reply = link_u32(n, space, b + kReplyCode);
        r.position = n.get_u16(space, b + kDataPosition);
        r.size = link_u32(n, space, b + kFileSize);
        if (current.code == 6) {
            // The window holds 32768 bytes, so a count of 40000 is cut to that.
            r.window.resize(std::min<uint32_t>(current.count, 32768));
            get_display_link_bytes(n, space, b + kWindow, r.window.data(), static_cast<uint32_t>(r.window.size()));
        }
        if (current.code == 36 || current.code == 37) {
            r.entry.resize(kEntryEnd - kEntry);
            get_display_link_bytes(n, space, b + kEntry, r.entry.data(), static_cast<uint32_t>(r.entry.size()));
        }
        replies.push_back(std::move(r));
        // Lowered only after everything is copied out, as the block may be reused from then on.
        n.put_u16(space, b + kRequestFlag, 0);
        posted = false;
        return;
    }
    // The reply flag must be back at 0 too, or the old answer would be taken for the new
    // request's.
    if (posted || request != 0 || reply != 0 || requests.empty()) return;
    current = requests.front();
    requests.pop_front();
    put_display_link_bytes(n, space, b + kRequestCode, &current.code, 1);
    // All 192 bytes are written, so nothing of a longer earlier name remains; at most 191
    // characters are copied, leaving a terminator.
    char name[192] = {};
    std::memcpy(name, current.name.data(), std::min<size_t>(current.name.size(), sizeof name - 1));
    put_display_link_bytes(n, space, b + kFileName, name, sizeof name);
    n.put_u16(space, b + kDataCount, current.count);
    if (!current.data.empty())
        put_display_link_bytes(n, space, b + kWindow, current.data.data(),
                               static_cast<uint32_t>(std::min<size_t>(current.data.size(), 32768)));
    // Raised last, when the fields it announces are in place.
    n.put_u16(space, b + kRequestFlag, 1);
    posted = true;
}

// The hook refers to script, which must stay alive until uninstalled. The earlier hook is chained,
// so nested scripts are uninstalled in reverse order.
void install_display_script(Controller& c, DisplayFileScript& script) {
    script.previous = c.after_read;
    c.after_read = [&script](Controller& ctl, const Transfer& t) {
        if (script.previous) script.previous(ctl, t);
        if (t.node == script.node) script.on_read(ctl);
    };
}

void uninstall_display_script(Controller& c, DisplayFileScript& script) {
    c.after_read = script.previous;
    script.previous = nullptr;
}

}  // namespace sim
