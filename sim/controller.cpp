/*
 * Answers the link's read, write and control calls from memory in this process. The backend
 * callbacks hand each call to a Controller, which numbers it, applies the fault settings, decodes
 * the address and runs the node's mailboxes around the memory access. A node's memory is a sparse
 * set of 4096-byte pages in the controller's big-endian order, and byte access from the link swaps
 * the two bytes of each word. NodeSim::save starts noting pages before they change, so that
 * restore puts back just those pages. The serve calls run under the controller's recursive mutex,
 * and hooks run inside it.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sim/sim.h"
#include "src/link/link_backend.h"
#include "src/platform/platform.h"

namespace sim {
namespace {

// The space goes above bit 32 and the page number below: space 6, offset 0x201234 gives
// 0x600000201.
constexpr uint64_t page_key(uint16_t space, uint32_t offset) {
    return (static_cast<uint64_t>(space) << 32) | (offset >> 12);
}

// Bit 31 clear means a raw address, kept whole in offset. Otherwise bits 26 to 30 are the space
// and the low 26 bits the offset: 0x98200010 is space 6, offset 0x200010.
void decode(uint32_t address, bool* raw, uint16_t* space, uint32_t* offset) {
    *raw = (address & 0x80000000u) == 0;
    *space = static_cast<uint16_t>((address >> 26) & 0x1F);
    *offset = *raw ? address : (address & 0x3FFFFFFu);
}

// Matches exact addresses only. For a null result serve_read delivers 0 and serve_write drops the
// word.
uint16_t* raw_register(NodeSim& n, uint32_t address) {
    switch (address) {
        case kRawLinkRegister: return &n.reg_link;
        case kRawBoardReady: return &n.reg_board_ready;
        case kRawBoardState: return &n.reg_board_state;
        default: return nullptr;
    }
}

}  // namespace

// A 16-byte read at 0x98200010 becomes "R16 @98200010". A sleep carries its milliseconds in
// length, so 5 ms is "S5".
std::string describe(const Transfer& t) {
    char buf[64];
    switch (t.op) {
        case Op::Read: std::snprintf(buf, sizeof buf, "R%u @%08X", t.length, t.address); break;
        case Op::Write: std::snprintf(buf, sizeof buf, "W%u @%08X", t.length, t.address); break;
        case Op::Control: std::snprintf(buf, sizeof buf, "C %08X", t.address); break;
        case Op::Sleep: std::snprintf(buf, sizeof buf, "S%u", t.length); break;
    }
    return buf;
}

NodeSim::NodeSim() {
    win_put_u16(kWinReadyWord, 0x0008);
    // Controller::restart counts this word up, so the first restart makes it 2.
    win_put_u16(kWinRestartMarker, 1);
}

// A page never written reads as 0 and is not created by the read.
uint8_t NodeSim::peek(uint16_t space, uint32_t offset) const {
    auto it = pages_.find(page_key(space, offset));
    return it == pages_.end() ? 0 : it->second[offset & 0xFFF];
}

// Must run before the page is created or changed. The first note since the save wins; nullopt
// records that the page did not exist, which tells restore to erase it.
void NodeSim::note_page(uint64_t key) {
    last_noted_ = key;
    if (undo_.count(key) != 0) return;
    auto it = pages_.find(key);
    undo_.emplace(key, it == pages_.end() ? std::nullopt : std::optional<Page>(it->second));
}

// Copies no memory pages: it empties the undo set and turns noting on, so page contents can be
// brought back only to the latest save. Noting stays on after a restore, and the same Saved can be
// restored again.
NodeSim::Saved NodeSim::save() {
    Saved s;
    s.node = this;
    s.present = present;
    s.node_check_value = node_check_value;
    s.node_info_value = node_info_value;
    s.window_word = window_word;
    s.reg_link = reg_link;
    s.reg_board_ready = reg_board_ready;
    s.reg_board_state = reg_board_state;
    s.status = status;
    s.strict = strict;
    s.areas = areas;
    s.data_table_space = data_table_space;
    s.memory_space = memory_space;
    s.pmc_space = pmc_space;
    s.mailboxes = mailboxes.save();
    // Each keeper returns a function that puts its own part back, or an empty one when it has
    // nothing to restore.
    for (const auto& k : keepers_) {
        if (std::function<void()> put_back = k()) s.parts.push_back(std::move(put_back));
    }
    s.accesses = accesses;
    noting_ = true;
    // No page key can equal this value, as a key has its top 16 bits clear, so the first write
    // after the save is sure to be noted.
    last_noted_ = ~uint64_t{0};
    undo_.clear();
    return s;
}

void NodeSim::restore(const Saved& s) {
    present = s.present;
    node_check_value = s.node_check_value;
    node_info_value = s.node_info_value;
    window_word = s.window_word;
    reg_link = s.reg_link;
    reg_board_ready = s.reg_board_ready;
    reg_board_state = s.reg_board_state;
    status = s.status;
    strict = s.strict;
    areas = s.areas;
    data_table_space = s.data_table_space;
    memory_space = s.memory_space;
    pmc_space = s.pmc_space;
    mailboxes.restore(s.mailboxes);
    // A served access may have changed the parts without touching a page, hence both tests. The
    // parts go first: pages they write through poke or put_bytes are noted in undo_ and put back
    // by the loop below.
    if (accesses != s.accesses || !undo_.empty()) {
        for (const auto& put_back : s.parts) put_back();
    }
    accesses = s.accesses;
    for (auto& [key, page] : undo_) {
        if (page) pages_[key] = *page;
        else pages_.erase(key);
    }
    undo_.clear();
    // With the old key left here, the next write to that page would skip note_page while undo_ is
    // empty, and the following restore would miss the change.
    last_noted_ = ~uint64_t{0};
}

void NodeSim::poke(uint16_t space, uint32_t offset, uint8_t value) {
    const uint64_t key = page_key(space, offset);
    // Noting comes before try_emplace; otherwise a new page would be recorded as one that already
    // existed.
    if (noting_ && key != last_noted_) note_page(key);
    auto [it, fresh] = pages_.try_emplace(key);
    if (fresh) it->second.fill(0);
    it->second[offset & 0xFFF] = value;
}

// Both copy a page at a time: building a node writes megabytes of tables.
void NodeSim::put_bytes(uint16_t space, uint32_t offset, const void* data, uint32_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const uint32_t in_page = offset & 0xFFF;
        // A chunk ends at the page boundary: 5 bytes at offset 0xFFE go as 2 bytes, then 3 at the
        // start of the next page.
        const uint32_t chunk = std::min<uint32_t>(n, 0x1000 - in_page);
        const uint64_t key = page_key(space, offset);
        if (noting_ && key != last_noted_) note_page(key);
        auto [it, fresh] = pages_.try_emplace(key);
        if (fresh) it->second.fill(0);
        std::memcpy(it->second.data() + in_page, p, chunk);
        p += chunk;
        n -= chunk;
        offset += chunk;
    }
}

void NodeSim::get_bytes(uint16_t space, uint32_t offset, void* data, uint32_t n) const {
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        const uint32_t in_page = offset & 0xFFF;
        const uint32_t chunk = std::min<uint32_t>(n, 0x1000 - in_page);
        auto it = pages_.find(page_key(space, offset));
        // Absent pages give zeros, in step with peek.
        if (it == pages_.end()) std::memset(p, 0, chunk);
        else std::memcpy(p, it->second.data() + in_page, chunk);
        p += chunk;
        n -= chunk;
        offset += chunk;
    }
}

// High byte first, as the controller stores words: 0x1234 puts 0x12 at offset and 0x34 after it.
void NodeSim::put_u16(uint16_t space, uint32_t offset, uint16_t value) {
    poke(space, offset, static_cast<uint8_t>(value >> 8));
    poke(space, offset + 1, static_cast<uint8_t>(value));
}

uint16_t NodeSim::get_u16(uint16_t space, uint32_t offset) const {
    return static_cast<uint16_t>((peek(space, offset) << 8) | peek(space, offset + 1));
}

// High word first: 0x11223344 is stored as 11 22 33 44, which a link read at an even offset sees
// as 22 11 44 33.
void NodeSim::put_u32(uint16_t space, uint32_t offset, uint32_t value) {
    put_u16(space, offset, static_cast<uint16_t>(value >> 16));
    put_u16(space, offset + 2, static_cast<uint16_t>(value));
}

uint32_t NodeSim::get_u32(uint16_t space, uint32_t offset) const {
    return (static_cast<uint32_t>(get_u16(space, offset)) << 16) | get_u16(space, offset + 2);
}

void NodeSim::put_u64(uint16_t space, uint32_t offset, uint64_t value) {
    put_u32(space, offset, static_cast<uint32_t>(value >> 32));
    put_u32(space, offset + 4, static_cast<uint32_t>(value));
}

uint64_t NodeSim::get_u64(uint16_t space, uint32_t offset) const {
    return (static_cast<uint64_t>(get_u32(space, offset)) << 32) | get_u32(space, offset + 4);
}

// Counts every violation while strict is set but keeps the text of the first 16, so a long run
// cannot fill memory. Texts are cut at 255 characters.
void NodeSim::violation(const char* format, ...) {
    if (!strict) return;
    ++violation_count;
    constexpr size_t kKept = 16;
    if (violations.size() >= kKept) return;
    char text[256];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    violations.emplace_back(text);
}

// An area is known by its space and start offset. Laying one out again at the same start replaces
// its size and name instead of adding a second entry.
void NodeSim::lay_out(uint16_t space, uint32_t offset, uint32_t bytes, std::string name) {
    for (Area& a : areas) {
        if (a.space == space && a.offset == offset) {
            a.bytes = bytes;
            a.name = std::move(name);
            return;
        }
    }
    areas.push_back(Area{space, offset, bytes, std::move(name)});
}

// Only records what it finds; serve_write stores the bytes in either case. The first listed area
// that holds the write's first word decides, even if another area begins where that one ends.
void NodeSim::check_write(uint16_t space, uint32_t offset, uint32_t length) {
    if (!strict || length == 0) return;
    // The link byte a is controller byte a ^ 1: a write covers [offset, offset + length) either way
    // once it is rounded to whole words.
    const uint32_t first = offset & ~1u;
    // For offset 0x101 and length 2 the bytes touched are 0x100 and 0x103, so the range checked is
    // 0x100 up to 0x104.
    const uint32_t end = (offset + length + 1) & ~1u;
    for (const Area& a : areas) {
        if (a.space != space || first < a.offset || first >= a.offset + a.bytes) continue;
        if (end > a.offset + a.bytes) {
            ++layout_violation_count;
            violation("a write of %u bytes at %u:%06X runs %u bytes past %s (%u bytes)", length, space, offset,
                      end - (a.offset + a.bytes), a.name.c_str(), a.bytes);
        }
        return;
    }
    // Outside the laid-out areas only these three spaces are watched. The comparison is made in
    // int, so a negative setting matches no space.
    if (static_cast<int>(space) == data_table_space) {
        ++layout_violation_count;
        violation("a write of %u bytes at %u:%06X lies in no data table", length, space, offset);
    } else if (static_cast<int>(space) == memory_space) {
        ++layout_violation_count;
        violation("a write of %u bytes at %u:%06X lies in no laid-out area of controller memory", length, space, offset);
    } else if (static_cast<int>(space) == pmc_space) {
        ++layout_violation_count;
        violation("a write of %u bytes at %u:%06X lies in no PMC table or area", length, space, offset);
    }
}

Controller::Controller() = default;

std::vector<std::string> Controller::violations() const {
    std::vector<std::string> out;
    for (int i = 0; i < kNodes; ++i) {
        for (const std::string& v : nodes[i].violations) out.push_back("node " + std::to_string(i) + ": " + v);
    }
    return out;
}

// Includes violations whose text was not kept, so it can exceed the size of violations().
uint64_t Controller::violation_count() const {
    uint64_t n = 0;
    for (const NodeSim& node : nodes) n += node.violation_count;
    return n;
}

void Controller::clear_violations() {
    for (NodeSim& node : nodes) {
        node.violations.clear();
        node.violation_count = 0;
        node.layout_violation_count = 0;
    }
}

// Changes the marker word alone and leaves the rest of the node's memory as it was. The word wraps
// from 0xFFFF to 0.
void Controller::restart(uint32_t node) {
    std::lock_guard<std::recursive_mutex> lock(mu);
    NodeSim& n = nodes[node];
    n.win_put_u16(kWinRestartMarker, static_cast<uint16_t>(n.win_get_u16(kWinRestartMarker) + 1));
}

// Calls are counted before the comparison: with 10 transfers done, after = 3 lets calls 11 and 12
// through and takes the link down from 13 on.
void Controller::fail_link_after(uint64_t after) {
    std::lock_guard<std::recursive_mutex> lock(mu);
    faults.link_down_from = transfers + after;
    faults.link_up_again_at = 0;
}

// Zero switches a fault off. device_open_fails and down_status keep their settings.
void Controller::heal_link() {
    std::lock_guard<std::recursive_mutex> lock(mu);
    faults.link_down_from = 0;
    faults.link_up_again_at = 0;
    faults.calls_fail_from = 0;
    faults.one_read_fails_from = 0;
}

// The down period excludes its end: from 5 and up again at 8, calls 5, 6 and 7 find the link down.
// An end of 0 means it stays down.
bool Controller::link_down_now() const {
    const uint64_t n = transfers;
    if (faults.link_down_from == 0 || n < faults.link_down_from) return false;
    return faults.link_up_again_at == 0 || n < faults.link_up_again_at;
}

void Controller::clear_log() {
    std::lock_guard<std::recursive_mutex> lock(mu);
    log.clear();
}

std::vector<std::string> Controller::trace() const {
    std::vector<std::string> out;
    out.reserve(log.size());
    for (const Transfer& t : log) out.push_back(describe(t));
    return out;
}

size_t Controller::count(Op op) const {
    size_t n = 0;
    for (const Transfer& t : log) n += t.op == op;
    return n;
}

// Call with mu held. Failed calls are numbered too. The result says whether the driver call itself
// succeeds, while a link that is down is reported apart, because a read then still succeeds.
bool Controller::begin_call(uint64_t* number, bool* down) {
    *number = ++transfers;
    *down = link_down_now();
    return !(faults.calls_fail_from != 0 && *number >= faults.calls_fail_from);
}

// Fills the buffer even when it returns false.
bool Controller::serve_read(uint32_t address, uint32_t node, void* buffer, uint32_t length) {
    std::lock_guard<std::recursive_mutex> lock(mu);
    uint64_t number = 0;
    bool down = false;
    bool ok = begin_call(&number, &down);
    // Strikes once: the first read at or after that number fails and clears the setting. Writes
    // and control calls advance the number without using it up.
    if (faults.one_read_fails_from != 0 && number >= faults.one_read_fails_from) {
        faults.one_read_fails_from = 0;
        ok = false;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    // All ones with a successful result is how a dead link or absent node looks to a reader; the
    // driver status tells a dead link from real 0xFF data.
    if (down || node >= kNodes || !nodes[node].present) {
        std::memset(out, 0xFF, length);
    } else {
        NodeSim& n = nodes[node];
        ++n.accesses;
        bool raw = false;
        uint16_t space = 0;
        uint32_t offset = 0;
        decode(address, &raw, &space, &offset);
        if (raw) {
            // Registers are delivered low byte first, and an odd length ends with the low byte of
            // the last one.
            for (uint32_t i = 0; i < length; i += 2) {
                const uint16_t* reg = raw_register(n, address + i);
                const uint16_t v = reg != nullptr ? *reg : 0;
                out[i] = static_cast<uint8_t>(v);
                if (i + 1 < length) out[i + 1] = static_cast<uint8_t>(v >> 8);
            }
        } else {
            // The mailboxes run before the copy, so what they change in memory is already part of
            // this read.
            n.mailboxes.step(n);
            n.mailboxes.before_read(n, space, offset, length);
            // Link byte a is controller byte a ^ 1, so a stored 0x1234 arrives as 34 12.
            for (uint32_t i = 0; i < length; ++i) out[i] = n.peek(space, (offset + i) ^ 1u);
        }
    }
    Transfer t{number, Op::Read, node, address, length, {}};
    if (logging || after_read) t.bytes.assign(out, out + length);
    if (logging) log.push_back(t);
    // The buffer is already filled, so memory the hook changes shows from the next read on. It
    // also runs for reads that failed or found the link down.
    if (after_read) after_read(*this, t);
    return ok;
}

// A write to an absent node over a working link changes nothing yet returns true.
bool Controller::serve_write(uint32_t address, uint32_t node, const void* buffer, uint32_t length) {
    std::lock_guard<std::recursive_mutex> lock(mu);
    uint64_t number = 0;
    bool down = false;
    const bool ok = begin_call(&number, &down);
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (!down && ok && node < kNodes && nodes[node].present) {
        NodeSim& n = nodes[node];
        ++n.accesses;
        bool raw = false;
        uint16_t space = 0;
        uint32_t offset = 0;
        decode(address, &raw, &space, &offset);
        if (raw) {
            // Registers change by whole words; an odd last byte is ignored.
            for (uint32_t i = 0; i + 1 < length; i += 2) {
                if (uint16_t* reg = raw_register(n, address + i)) *reg = static_cast<uint16_t>(in[i] | (in[i + 1] << 8));
            }
        } else {
            n.check_write(space, offset, length);
            for (uint32_t i = 0; i < length; ++i) n.poke(space, (offset + i) ^ 1u, in[i]);
            // The bytes must be in memory before the mailboxes look at them.
            n.mailboxes.after_write(n, space, offset, length);
            n.mailboxes.step(n);
        }
    }
    const bool delivered = !down && ok && node < kNodes && nodes[node].present;
    if (logging || (after_write && delivered)) {
        Transfer t{number, Op::Write, node, address, length, std::vector<uint8_t>(in, in + length)};
        // The hook needs t intact, so the move into the log comes last. Undelivered writes are
        // logged but do not reach the hook.
        if (after_write && delivered) after_write(*this, t);
        if (logging) log.push_back(std::move(t));
    }
    // A driver cannot deliver a write over a link that is down.
    return ok && !down;
}

bool Controller::serve_control(uint32_t code, const void* in, uint32_t in_length, void* out, uint32_t out_length,
                               uint32_t* returned) {
    std::lock_guard<std::recursive_mutex> lock(mu);
    uint64_t number = 0;
    bool down = false;
    const bool ok = begin_call(&number, &down);
    uint32_t node = kNodes;
    // The input starts with the node number. A shorter input leaves kNodes, which matches no node.
    if (in_length >= 4) std::memcpy(&node, in, 4);
    // At most four bytes: kept off the heap (the driver status is asked
    // after every read that ends in 0xFF).
    uint8_t answer[4] = {};
    uint32_t size = 0;
    const bool known_node = node < kNodes && nodes[node].present;
    if (known_node) ++nodes[node].accesses;
    auto put_u32 = [&](uint32_t v) {
        std::memcpy(answer, &v, 4);
        size = 4;
    };
    switch (code) {
        case linkb::kCtlNodeCheck: put_u32(down || !known_node ? 0 : nodes[node].node_check_value); break;
        case linkb::kCtlNodeInfo: put_u32(down || !known_node ? 0 : nodes[node].node_info_value); break;
        case linkb::kCtlNodeWindow: put_u32(down || !known_node ? 0 : nodes[node].window_word); break;
        case linkb::kCtlDriverStatus:
            answer[0] = down ? faults.down_status : (known_node ? nodes[node].status : 0);
            size = 1;
            break;
        default: break;
    }
    // The answer is cut to the caller's room, yet success depends on size: a 4-byte answer with
    // room for 2 copies 2, reports 2 and returns true. An unknown code has size 0 and fails.
    const uint32_t n = size < out_length ? size : out_length;
    if (ok && n > 0) std::memcpy(out, answer, n);
    if (returned != nullptr) *returned = ok ? n : 0;
    if (logging) log.push_back(Transfer{number, Op::Control, node, code, in_length, std::vector<uint8_t>(answer, answer + size)});
    return ok && size != 0;
}

// Number 0 marks an entry that is no transfer: sleeps do not advance the count the fault settings
// refer to.
void Controller::note_sleep(uint32_t ms) {
    std::lock_guard<std::recursive_mutex> lock(mu);
    if (logging) log.push_back(Transfer{0, Op::Sleep, 0, 0, ms, {}});
}

namespace {

// The controller doubles as the device handle; the other callbacks ignore the handle and work from
// ctx.
void* be_open(void* ctx, const char* name) {
    auto* c = static_cast<Controller*>(ctx);
    std::lock_guard<std::recursive_mutex> lock(c->mu);
    if (c->faults.device_open_fails || std::strcmp(name, linkb::kDeviceName) != 0) return nullptr;
    ++c->device_opens;
    ++c->devices_open;
    return c;
}

void be_close(void* ctx, void*) {
    auto* c = static_cast<Controller*>(ctx);
    std::lock_guard<std::recursive_mutex> lock(c->mu);
    ++c->device_closes;
    --c->devices_open;
}

bool be_read(void* ctx, void*, uint32_t address, uint32_t node, void* buffer, uint32_t length) {
    return static_cast<Controller*>(ctx)->serve_read(address, node, buffer, length);
}

bool be_write(void* ctx, void*, uint32_t address, uint32_t node, const void* buffer, uint32_t length) {
    return static_cast<Controller*>(ctx)->serve_write(address, node, buffer, length);
}

bool be_control(void* ctx, void*, uint32_t code, const void* in, uint32_t in_length, void* out, uint32_t out_length,
                uint32_t* returned) {
    return static_cast<Controller*>(ctx)->serve_control(code, in, in_length, out, out_length, returned);
}

// The clock charge_answer advances, as that function receives no context. Null while no virtual
// clock is installed.
VirtualClock* g_clock = nullptr;

// Does not wait: time moves first, so the log entry and the watch callback both come after the new
// time is set.
void vc_sleep(void* ctx, uint32_t ms) {
    auto* vc = static_cast<VirtualClock*>(ctx);
    vc->now_ms += ms;
    if (vc->controller != nullptr) vc->controller->note_sleep(ms);
    if (vc->watch) vc->watch(vc->now_ms);
}

// Keeps the low 32 bits, so the tick wraps to 0 after 4294967295 ms, about 49.7 days.
uint32_t vc_tick(void* ctx) { return static_cast<uint32_t>(static_cast<VirtualClock*>(ctx)->now_ms); }

}  // namespace

// The backend holds c as its context, so c must outlive the installation; null removes the
// backend.
void install_in_process(Controller* c) {
    if (c == nullptr) {
        linkb::install_backend(nullptr);
        return;
    }
    const linkb::Backend b = {be_open, be_close, be_read, be_write, be_control, c};
    linkb::install_backend(&b);
}

void VirtualClock::install() {
    const plat::Clock clock = {vc_sleep, vc_tick, this};
    plat::install_clock(&clock);
    g_clock = this;
}

// Uninstall one clock before installing the next, since this resets the platform clock whichever
// one is in place.
void VirtualClock::uninstall() {
    plat::install_clock(nullptr);
    if (g_clock == this) g_clock = nullptr;
}

// Adds the cost of an answer without a log entry, so traces show only real sleep calls. With
// answer_ms 4, time 100 becomes 104.
void charge_answer() {
    VirtualClock* vc = g_clock;
    if (vc == nullptr || vc->answer_ms == 0) return;
    vc->now_ms += vc->answer_ms;
    if (vc->watch) vc->watch(vc->now_ms);
}

}  // namespace sim
