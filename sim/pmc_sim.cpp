/*
 * Lays a modelled PMC into simulated controller memory and plays the PMC's side of the command
 * window. build_pmc turns a PmcModel into linked tables and returns their addresses, from which
 * PmcServer::attach takes the window and the bit images of each node. Once installed, the server
 * runs after the controller's reads and writes. A read that finds the two window counters
 * different picks up the request, and after the polls its policy asks for, a handler's reply is
 * written back. Writes into a bit image are carried over into the area's bytes.
 */
#include "sim/pmc_sim.h"

#include "sim/adversary.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace sim {
namespace {

constexpr uint32_t kFirstPmcOffset = 0x10000;
constexpr uint32_t kAlign = 16;
constexpr uint32_t kEntryStride = 0x100;
constexpr uint32_t kAreaRecordBytes = 36;
constexpr uint32_t kOverrideGroupBytes = 48;
constexpr uint32_t kOverrideHeader = 8;
constexpr uint32_t kPathEntries = 10;
constexpr uint32_t kWindowHeader = 36;
constexpr uint32_t kStatusNoSuchCommand = 1;
constexpr uint32_t kEntry1Language = 4;
constexpr uint32_t kEntry2KeepMemory = 144;
constexpr uint32_t kEntry2KeepMemorySize = 148;
constexpr uint32_t kEntry3PmcTable = 12;
constexpr uint32_t kUnitDtLimit = 96;
constexpr uint32_t kUnitErLimit = 110;
constexpr uint32_t kVersionEntry = 4;
constexpr uint32_t kOverrideEntry = 5;
constexpr uint32_t kUnitEntry = 6;

// Window header offsets (controller order).
constexpr uint32_t kWinRequestCounter = 0;
constexpr uint32_t kWinResponseCounter = 1;
constexpr uint32_t kWinCommand = 2;
constexpr uint32_t kWinParams = 4;
constexpr uint32_t kWinRequestLength = 20;
constexpr uint32_t kWinStatus = 24;
constexpr uint32_t kWinDetailNumber = 28;
constexpr uint32_t kWinDetailData = 30;
constexpr uint32_t kWinReplyLength = 32;

constexpr uint32_t kLinkBit = 0x80000000u;

// Hands out space in kPmcSpace; every block is zeroed by the fresh pages
// and laid out at the size it is given, so that a write past it is seen.
struct Builder {
    NodeSim& node;
    uint32_t next = kFirstPmcOffset;

    uint32_t take(uint32_t bytes, const std::string& name) {
        const uint32_t at = next;
        // Rounds up to the next multiple of 16: 20 bytes take 32. An empty block still takes 16,
        // so no two blocks share an address.
        next += (std::max<uint32_t>(bytes, 1) + kAlign - 1) & ~(kAlign - 1);
        node.lay_out(kPmcSpace, at, bytes, name);
        return link_address(kPmcSpace, at);
    }
    void put_u32(uint32_t link, uint32_t v) { node.put_u32(space_of(link), offset_of(link), v); }
    void put_u16(uint32_t link, uint16_t v) { node.put_u16(space_of(link), offset_of(link), v); }
    void put_u8(uint32_t link, uint8_t v) { node.poke(space_of(link), offset_of(link), v); }
    // Tables keep addresses without bit 31.
    void put_ptr(uint32_t link, uint32_t target) { put_u32(link, target & ~kLinkBit); }
    // A directory has 8 bytes of header, with the item count first, and then 8 bytes per item:
    // address, then size. Item 2 has its address at +24 and its size at +28.
    void put_pair(uint32_t dir, uint32_t i, uint32_t target, uint32_t size) {
        put_ptr(dir + 8 + 8 * i, target);
        put_u32(dir + 12 + 8 * i, size);
    }
};

const char* const kEntryNames[kPathEntries] = {
    "the data-table control table", "PMC path entry 1", "the PMC titles", "the sequence program",
    "the object versions", "the override directory", "the PMC unit block", "the extra-relay control table",
    "PMC path entry 8", "PMC path entry 9"};

// A negative stated value means the model makes no claim and the true count is used. Any other
// value is written as it is, even if it disagrees with what the model holds, so a test can present
// a table with a wrong count.
uint32_t count_or(int64_t stated, size_t actual) {
    return stated < 0 ? static_cast<uint32_t>(actual) : static_cast<uint32_t>(stated);
}

// Lays out one path: its directory, the ten blocks behind it, and the contents of the version
// table, the override directory and the unit block. record is the path's 16-byte slot in the PMC
// table, which receives the directory's address.
void build_path(Builder& b, const PmcPathModel& m, uint32_t record, PmcLayout::Path* out) {
    const uint32_t entries = m.path_entries;
    uint32_t dir = 0;
    if (m.directory_at_zero) {
        // The record then holds address 0, and the directory is written to the very start of space
        // 0 instead of a block of its own.
        dir = link_address(0, 0);
        b.put_u32(record, 0);
    } else {
        // Room for at least ten pairs, even if the path states fewer entries.
        dir = b.take(8 + 8 * std::max(entries, kPathEntries), "a PMC path directory");
        b.put_ptr(record, dir);
    }
    out->directory = dir;
    b.put_u32(dir, entries);

    uint32_t sizes[kPathEntries] = {m.dt_control_bytes, 16, m.title_bytes, m.program_bytes, 0,
                                    0, m.unit_block_bytes, m.er_control_bytes, m.entry8_bytes, m.entry9_bytes};
    const uint32_t version_bytes = count_or(m.version_table_bytes, 4 * m.versions.size());
    sizes[kVersionEntry] = version_bytes;
    const uint32_t groups = static_cast<uint32_t>(m.override_groups.size());
    sizes[kOverrideEntry] = count_or(m.override_dir_bytes, kOverrideHeader + kOverrideGroupBytes * groups);

    for (uint32_t e = 0; e < kPathEntries; ++e) {
        uint32_t data_bytes = sizes[e];
        // Room for everything the model holds, whatever size the pair states.
        if (e == kVersionEntry) data_bytes = std::max<uint32_t>(version_bytes, 4 * static_cast<uint32_t>(m.versions.size()));
        // The stated size goes only into the pair. The block itself holds the header and six pairs
        // per group, so the writes below fit even when a smaller size is stated.
        if (e == kOverrideEntry) data_bytes = 8 + 8 * 6 * groups;
        const uint32_t data = b.take(data_bytes, kEntryNames[e]);
        out->entry_data[e] = data;
        // All ten blocks exist and are listed in entry_data, but only those below the stated count
        // get a pair. A caller can thus still find a block that the directory does not mention.
        if (e < entries) {
            b.put_pair(dir, e, data, sizes[e]);
            out->entry_pair[e] = dir + 8 + 8 * e;
        }
    }

    for (size_t i = 0; i < m.versions.size(); ++i) {
        b.put_u32(out->entry_data[kVersionEntry] + 4 * static_cast<uint32_t>(i), m.versions[i]);
    }

    const uint32_t overrides = out->entry_data[kOverrideEntry];
    b.put_u32(overrides, 6 * groups);
    // The six items of each group follow one another in a single flat directory: item 2 of group 1
    // is pair 8. The count written above is therefore items, not groups.
    for (uint32_t g = 0; g < groups; ++g) {
        std::array<uint32_t, 6> items{};
        for (uint32_t k = 0; k < 6; ++k) {
            items[k] = b.take(m.override_groups[g][k], "an override item");
            b.put_pair(overrides, 6 * g + k, items[k], m.override_groups[g][k]);
        }
        out->override_items.push_back(items);
    }

    const uint32_t unit = out->entry_data[kUnitEntry];
    b.put_u32(unit, m.unit_type);
    b.put_u16(unit + kUnitDtLimit, m.dt_group_limit);
    b.put_u16(unit + kUnitErLimit, m.er_group_limit);
}

}  // namespace

// The plain model: five areas of 128 bytes on every path and two CNC signal areas of 256 bytes per
// path. unit_type is set to the path number, which tells the paths apart.
PmcModel make_pmc(int paths) {
    PmcModel m;
    m.paths.assign(static_cast<size_t>(paths), PmcPathModel{});
    const char letters[] = {'X', 'Y', 'F', 'G', 'R'};
    for (int p = 0; p < paths; ++p) {
        m.paths[static_cast<size_t>(p)].unit_type = static_cast<uint32_t>(p);
        for (char letter : letters) {
            PmcAreaModel a;
            a.path = static_cast<uint16_t>(p);
            a.letter = letter;
            a.bytes = 128;
            m.areas.push_back(a);
        }
        m.cnc_areas.push_back({256, 256});
    }
    return m;
}

// A model with more varied areas. Path 0 has the long list, with R split into two adjoining
// records (bytes 0 to 99 and 100 to 199), D starting at byte 39990 and Z with no bytes. Every
// further path has only X, Y and R.
PmcModel make_signal_pmc(int paths) {
    PmcModel m;
    m.paths.assign(static_cast<size_t>(paths), PmcPathModel{});
    struct Area {
        char letter;
        uint32_t first, bytes;
        uint16_t attributes;
        uint8_t vio_type;
    };
    const Area first_path[] = {
        {'G', 0, 128, 0, 0},      {'F', 0, 128, 0x80, 0}, {'Y', 0, 128, 0, 2},    {'X', 0, 128, 0x80, 1},
        {'A', 0, 64, 0x90, 0},    {'R', 0, 100, 0, 0},    {'R', 100, 100, 0, 0},  {'T', 0, 80, 0x40, 0},
        {'K', 0, 20, 0, 0},       {'C', 0, 80, 0, 0},     {'D', 39990, 20, 0, 0}, {'M', 0, 64, 0x20, 0},
        {'N', 0, 64, 0, 0},       {'E', 0, 64, 0, 0},     {'Z', 0, 0, 0, 0},
    };
    const Area other_path[] = {{'X', 0, 128, 0x80, 1}, {'Y', 0, 128, 0, 2}, {'R', 0, 128, 0, 0}};
    for (int p = 0; p < paths; ++p) {
        m.paths[static_cast<size_t>(p)].unit_type = static_cast<uint32_t>(p);
        const Area* list = p == 0 ? first_path : other_path;
        const size_t n = p == 0 ? std::size(first_path) : std::size(other_path);
        for (size_t i = 0; i < n; ++i) {
            PmcAreaModel a;
            a.path = static_cast<uint16_t>(p);
            a.letter = list[i].letter;
            a.first_byte = list[i].first;
            a.bytes = list[i].bytes;
            a.attributes = list[i].attributes;
            a.vio_type = list[i].vio_type;
            // Differs for each area and path: the second area of path 1 states 0x2001. It is not
            // where the area lies; build_pmc writes it at +12 of the record and the block's real
            // address at +16.
            a.stated_address = 0x1000u * static_cast<uint32_t>(i + 1) + static_cast<uint32_t>(p);
            m.areas.push_back(a);
        }
        m.cnc_areas.push_back({256, 128});
    }
    return m;
}

// Builds from the root directory downwards and records each address in the layout. Blocks are
// handed out in the order of the take calls, so adding or moving one shifts the addresses of all
// that follow.
PmcLayout build_pmc(NodeSim& node, const PmcModel& m) {
    Builder b{node};
    node.pmc_space = kPmcSpace;
    PmcLayout out;
    out.root = link_address(0, kControllerDirectoryOffset);
    // Root entries 1 to 3 hold offsets relative to the root, not link addresses. They lie in space
    // 0 at fixed places, while everything taken from the builder lies in the PMC's own space.
    for (uint32_t k = 1; k <= 3; ++k) {
        const uint32_t relative = kCtrlDirEntryArea + kEntryStride * (k - 1);
        node.put_u32(0, kControllerDirectoryOffset + 4 + 4 * k, relative);
        out.entry[k] = out.root + relative;
    }
    b.put_u32(out.entry[1] + kEntry1Language, m.language);
    out.keep_memory = b.take(m.keep_memory_bytes, "the PMC keep memory");
    b.put_ptr(out.entry[2] + kEntry2KeepMemory, out.keep_memory);
    b.put_u32(out.entry[2] + kEntry2KeepMemorySize, m.keep_memory_bytes);

    const uint32_t records = count_or(m.path_records, m.paths.size());
    // A 16-byte header and 16 bytes per path, with room for one record even when the model has no
    // path. The record count written next may be larger than the number of paths laid out.
    out.pmc_table = b.take(16 + 16 * static_cast<uint32_t>(std::max<size_t>(m.paths.size(), 1)), "the PMC table");
    b.put_ptr(out.entry[3] + kEntry3PmcTable, out.pmc_table);
    b.put_u32(out.pmc_table, records);
    out.global_directory = b.take(8 + 8 * std::max<uint32_t>(m.global_items, 4), "the PMC global directory");
    b.put_ptr(out.pmc_table + 4, out.global_directory);
    b.put_u32(out.global_directory, m.global_items);

    // Item 0: path information.
    const uint32_t info = b.take(8, "the PMC path information");
    b.put_u32(info, m.path_info_length);
    b.put_u32(info + 4, count_or(m.path_count, m.paths.size()));

    // Item 1: area records, with the bytes and bit image of each area.
    const uint32_t areas = b.take(4 + kAreaRecordBytes * static_cast<uint32_t>(m.areas.size()), "the PMC area records");
    b.put_u32(areas, count_or(m.area_count, m.areas.size()));
    for (size_t i = 0; i < m.areas.size(); ++i) {
        const PmcAreaModel& a = m.areas[i];
        const uint32_t bytes = b.take(a.bytes, std::string("PMC area ") + a.letter);
        // The bit image spends one byte on each bit, so an area of 128 bytes has an image of 1024.
        const uint32_t bits = b.take(a.bytes * 8, std::string("the bit image of PMC area ") + a.letter);
        out.area_bytes.push_back(bytes);
        out.area_bit_image.push_back(bits);
        out.area_size.push_back(a.bytes);
        const uint32_t r = areas + 4 + kAreaRecordBytes * static_cast<uint32_t>(i);
        b.put_u16(r + 0, a.path);
        b.put_u16(r + 2, static_cast<uint16_t>(a.letter));
        b.put_u32(r + 4, a.first_byte);
        b.put_u32(r + 8, a.bytes);
        b.put_u32(r + 12, a.stated_address);
        // Unlike the directories, the area records keep bit 31 in the addresses of the bytes and
        // of the bit image, hence put_u32 and not put_ptr.
        b.put_u32(r + 16, bytes);
        b.put_u16(r + 20, a.attributes);
        b.put_u8(r + 22, a.byte22);
        b.put_u8(r + 23, a.vio_type);
        b.put_u32(r + 24, a.vio_first_byte);
        b.put_u32(r + 28, a.word28);
        b.put_u32(r + 32, bits);
    }

    // Item 2: a directory whose item 1 is the window.
    const uint32_t window_dir = b.take(8 + 16, "the PMC window directory");
    const uint32_t spare = b.take(16, "the PMC window directory's first item");
    b.put_u32(window_dir, m.window_size != 0 ? 2 : 1);
    b.put_pair(window_dir, 0, spare, 16);
    // With size 0 there is no window: the directory states one item and the layout's window is not
    // set. attach serves a node only if that address is not 0.
    if (m.window_size != 0) {
        out.window = b.take(m.window_size, "the PMC window");
        out.window_size = m.window_size;
        b.put_pair(window_dir, 1, out.window, m.window_size);
    }

    // Item 3: the CNC signal areas, two per CNC path.
    const uint32_t cnc_items = count_or(m.cnc_items, 2 * m.cnc_areas.size());
    // Room for the larger of the stated and the real number of items, because the loop below
    // writes a pair for every area the model holds, even when fewer are stated.
    const uint32_t cnc_slots = std::max<uint32_t>(cnc_items, 2 * static_cast<uint32_t>(m.cnc_areas.size()));
    const uint32_t cnc_dir = b.take(8 + 8 * cnc_slots, "the CNC signal directory");
    b.put_u32(cnc_dir, cnc_items);
    for (size_t i = 0; i < m.cnc_areas.size(); ++i) {
        std::array<uint32_t, 2> at{};
        for (uint32_t k = 0; k < 2; ++k) {
            at[k] = b.take(m.cnc_areas[i][k], "a CNC signal area");
            b.put_pair(cnc_dir, 2 * static_cast<uint32_t>(i) + k, at[k], m.cnc_areas[i][k]);
        }
        out.cnc_area.push_back(at);
    }

    const uint32_t items[4] = {info, areas, window_dir, cnc_dir};
    const uint32_t item_sizes[4] = {8, 4 + kAreaRecordBytes * static_cast<uint32_t>(m.areas.size()), 8 + 16,
                                    8 + 8 * cnc_items};
    // The layout learns all four addresses, while the directory gets pairs only for the items it
    // states.
    for (uint32_t i = 0; i < 4; ++i) {
        out.global_item[i] = items[i];
        if (i < m.global_items) b.put_pair(out.global_directory, i, items[i], item_sizes[i]);
    }

    for (size_t p = 0; p < m.paths.size(); ++p) {
        PmcLayout::Path path;
        build_path(b, m.paths[p], out.pmc_table + 16 + 16 * static_cast<uint32_t>(p), &path);
        out.paths.push_back(path);
    }
    return out;
}

PmcReply pmc_reply(std::vector<uint8_t> data, uint32_t status) {
    PmcReply r;
    r.status = status;
    r.data = std::move(data);
    return r;
}

// Binds a node to the window and bit images of its layout. Attaching again drops whatever request
// was pending there, but handlers and policies, which are shared by all nodes, stay. A node number
// out of range is ignored.
void PmcServer::attach(uint32_t node, const PmcLayout& layout) {
    if (node >= static_cast<uint32_t>(kNodes)) return;
    Window& w = windows[node];
    w = Window{};
    w.served = layout.window != 0;
    w.space = space_of(layout.window);
    w.offset = offset_of(layout.window);
    w.size = layout.window_size;
    bit_images[node].clear();
    for (size_t i = 0; i < layout.area_bit_image.size() && i < layout.area_size.size(); ++i) {
        bit_images[node].push_back(BitImage{layout.area_bit_image[i], layout.area_bytes[i], layout.area_size[i]});
    }
}

// Replaces both the handler and the policy that the command had before.
void PmcServer::on(uint16_t command, PmcHandler handler, PmcPolicy policy) {
    entries[command] = Entry{std::move(handler), policy};
}

// For a command nobody registered this creates an entry without a handler. answer tests for that
// and goes on to the fallback, so a policy can be set on its own.
void PmcServer::set_policy(uint16_t command, PmcPolicy policy) { entries[command].policy = policy; }

namespace {

// Data bytes the window can carry behind its 36-byte header; a window no larger than the header
// carries none.
uint32_t capacity(const PmcServer::Window& w) { return w.size > kWindowHeader ? w.size - kWindowHeader : 0; }

// Takes a copy of the request when it is first seen. The reply is made from this copy, so later
// changes in the window do not reach the handler.
void pick_up(PmcServer& s, NodeSim& n, uint32_t node, PmcServer::Window& w) {
    PmcRequest r;
    r.node = node;
    r.counter = n.peek(w.space, w.offset + kWinRequestCounter);
    r.command = n.get_u16(w.space, w.offset + kWinCommand);
    for (uint32_t i = 0; i < 4; ++i) r.params[i] = n.get_u32(w.space, w.offset + kWinParams + 4 * i);
    r.length = n.get_u32(w.space, w.offset + kWinRequestLength);
    if (r.length > capacity(w)) {
        n.violation("PMC window: request %u (params %u %u %u %u) states %u data bytes, past the window's %u", r.command,
                    r.params[0], r.params[1], r.params[2], r.params[3], r.length, capacity(w));
    }
    // An overlong request is reported and still served, with its data cut to what the window
    // holds. r.length keeps the length as stated, so it can exceed r.data.size().
    r.data.resize(std::min(r.length, capacity(w)));
    n.get_bytes(w.space, w.offset + kWindowHeader, r.data.data(), static_cast<uint32_t>(r.data.size()));
    w.active = true;
    w.held = false;
    w.stale = false;
    w.polls = 0;
    w.request = r;
    w.header_changed = false;
    // Remembers the header up to and including the request length, so that on_read can notice a
    // change while the request is pending.
    n.get_bytes(w.space, w.offset, w.header.data(), static_cast<uint32_t>(w.header.size()));
    w.header[kWinRequestCounter] = 0;  // the counters themselves move
    w.header[kWinResponseCounter] = 0;
    // Logged on pick-up, so requests that are never answered appear too.
    s.log.push_back(r);
}

void answer(PmcServer& s, NodeSim& n, PmcServer::Window& w) {
    auto it = s.entries.find(w.request.command);
    PmcReply reply;
    // A reply held back earlier is used again instead of calling the handler, which may have
    // changed its model: a second call could, for instance, create a second semaphore.
    if (w.held) reply = w.kept;
    else if (it != s.entries.end() && it->second.handler) reply = it->second.handler(n, w.request);
    else if (s.fallback) reply = s.fallback(n, w.request);
    else reply.status = kStatusNoSuchCommand;
    if (Adversary* adv = adversary(); adv != nullptr && adv->pmc) {
        // The hook may alter the reply, so the handler's own version is kept aside. Each retry
        // starts from that one and not from an altered copy.
        const PmcReply made = reply;
        adv->pmc(w.request, reply, capacity(w));
        if (reply.withhold) {
            // Not answered now: the handler's reply waits for the next poll.
            w.held = true;
            w.kept = made;
            // The request stays active and the response counter is not touched, so the next read
            // that is due an answer tries again.
            return;
        }
    }
    w.held = false;

    n.put_u32(w.space, w.offset + kWinStatus, reply.status);
    n.put_u16(w.space, w.offset + kWinDetailNumber, reply.detail_number);
    n.put_u16(w.space, w.offset + kWinDetailData, reply.detail_data);
    const uint32_t stated = reply.stated_length < 0 ? static_cast<uint32_t>(reply.data.size())
                                                    : static_cast<uint32_t>(reply.stated_length);
    n.put_u32(w.space, w.offset + kWinReplyLength, stated);
    // Only the copy is limited to the window. The stated length is written unchanged and may be
    // larger or smaller than the data that follows.
    const uint32_t copied = std::min(static_cast<uint32_t>(reply.data.size()), capacity(w));
    n.put_bytes(w.space, w.offset + kWindowHeader, reply.data.data(), copied);
    // The response counter last: the reply is complete once it is equal.
    n.poke(w.space, w.offset + kWinResponseCounter, w.request.counter);
    w.active = false;
    ++s.answers;
    charge_answer();
}

// True when the read covered the link byte of controller byte `at`.
bool read_covers(const Transfer& t, uint16_t space, uint32_t at) {
    if ((t.address & kLinkBit) == 0 || space_of(t.address) != space) return false;
    // The two orders swap the bytes of each 16-bit word. The response counter is controller byte 1
    // of the window and so link byte 0: a one-byte read at the window's start covers it.
    const uint32_t link_byte = at ^ 1u;
    const uint32_t start = offset_of(t.address);
    return link_byte >= start && link_byte - start < t.length;
}

}  // namespace

// Drives the window from the client's own reads; there is no thread or timer behind it. Any read
// on the node can pick up a request, while only reads that cover the response counter count as
// polls.
void PmcServer::on_read(Controller& c, const Transfer& t) {
    if (t.node >= static_cast<uint32_t>(kNodes)) return;
    Window& w = windows[t.node];
    if (!w.served) return;
    NodeSim& n = c.nodes[t.node];
    const uint8_t request = n.peek(w.space, w.offset + kWinRequestCounter);
    const uint8_t response = n.peek(w.space, w.offset + kWinResponseCounter);
    // Equal counters mean that nothing is asked. This also ends a request left by leave_pending,
    // so the next difference is picked up as a new one.
    if (request == response) {
        w.active = false;
        return;
    }
    if (!w.active) pick_up(*this, n, t.node, w);
    if (w.stale) return;

    if (!w.header_changed) {
        std::array<uint8_t, 24> now{};
        n.get_bytes(w.space, w.offset, now.data(), static_cast<uint32_t>(now.size()));
        now[kWinRequestCounter] = 0;
        now[kWinResponseCounter] = 0;
        // Counted at most once per request. The counters were zeroed on both sides, so only the
        // command, parameters or length can make a difference here.
        if (now != w.header) {
            w.header_changed = true;
            ++header_changes_while_pending;
        }
    }

    PmcPolicy policy;
    if (auto it = entries.find(w.request.command); it != entries.end()) policy = it->second.policy;
    if (read_covers(t, w.space, w.offset + kWinResponseCounter)) {
        ++w.polls;
        ++polls;
        // A value of 0 never triggers. The request is not abandoned: the line below can still
        // answer it in this same call, so a reply may be complete although the link is failing.
        if (policy.drop_link_at_poll != 0 && w.polls == policy.drop_link_at_poll) c.fail_link_after(1);
    }
    // With after_polls 0, any read on the node gets the request answered, even one that does not
    // touch the window.
    if (!policy.never && w.polls >= policy.after_polls) answer(*this, n, w);
}

// Checks writes against the window's limits and carries bit writes over into the area bytes.
// Writes to addresses without the link bit are left alone.
void PmcServer::on_write(Controller& c, const Transfer& t) {
    if (t.node >= static_cast<uint32_t>(kNodes) || (t.address & kLinkBit) == 0) return;
    NodeSim& n = c.nodes[t.node];
    const uint16_t space = space_of(t.address);
    if (const Window& w = windows[t.node]; w.served && space == w.space) {
        const uint32_t at = offset_of(t.address);
        // Only a write that begins inside the window and ends behind it is reported here.
        if (at >= w.offset && at < w.offset + w.size && at + t.length > w.offset + w.size) {
            n.violation("PMC window: a write of %u bytes at +%u runs past the window's %u bytes (command %u)", t.length,
                        at - w.offset, w.size, n.get_u16(w.space, w.offset + kWinCommand));
        }
        // A header whose length word the data area cannot hold is one that
        // no request can follow: the PMC would find it standing.
        const uint32_t length_word = w.offset + kWinRequestLength;
        // Looks at the length word only if this write touched it. Swapping bytes within 16-bit
        // words keeps these four bytes in the same four places, so the range test holds in link
        // order as well.
        if (at < length_word + 4 && at + t.length > length_word &&
            n.get_u32(w.space, length_word) > capacity(w)) {
            n.violation("PMC window: a header states %u data bytes, past the window's %u, with no request to follow "
                        "(command %u)",
                        n.get_u32(w.space, length_word), capacity(w), n.get_u16(w.space, w.offset + kWinCommand));
        }
    }
    for (const BitImage& img : bit_images[t.node]) {
        if (space_of(img.bits) != space) continue;
        for (uint32_t i = 0; i < t.length; ++i) {
            const uint32_t at = offset_of(t.address) + i;
            const uint32_t start = offset_of(img.bits);
            if (at < start || at - start >= 8 * img.size) continue;
            const uint8_t v = t.bytes[i];
            // Only 0xFF (set) and 0x00 (clear) count as bit writes; any other value changes no
            // area byte.
            if (v != 0xFF && v != 0x00) continue;
            // Eight image bytes stand for one area byte, lowest bit first. Image byte 19 is bit 3
            // of area byte 2, with mask 0x08.
            const uint32_t k = (at - start) / 8;
            const uint8_t mask = static_cast<uint8_t>(1u << ((at - start) % 8));
            // Link byte a is controller byte a XOR 1.
            const uint32_t byte = (offset_of(img.bytes) + k) ^ 1u;
            const uint8_t old = n.peek(space, byte);
            // Changes one bit and keeps the other seven. The area byte is looked up in the space
            // of the bit image, which requires both blocks to lie in the same space, as build_pmc
            // places them.
            n.poke(space, byte, static_cast<uint8_t>(v != 0 ? (old | mask) : (old & ~mask)));
        }
    }
}

// Makes the window look busy with a request that nobody will answer. The request counter becomes
// one more than the response counter; from 255 it wraps to 0, which still differs.
void PmcServer::leave_pending(Controller& c, uint32_t node) {
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    if (node >= static_cast<uint32_t>(kNodes) || !windows[node].served) return;
    Window& w = windows[node];
    NodeSim& n = c.nodes[node];
    const uint8_t response = n.peek(w.space, w.offset + kWinResponseCounter);
    n.poke(w.space, w.offset + kWinRequestCounter, static_cast<uint8_t>(response + 1));
    w.active = true;
    // on_read returns early for a stale request, so polling does not clear it. answer_now does not
    // look at this flag and can still complete it.
    w.stale = true;
    w.request = PmcRequest{};
    w.request.node = node;
    w.request.counter = static_cast<uint8_t>(response + 1);
}

// Completes the pending request without regard to its policy: neither the number of polls nor
// never holds it back. It does nothing when the counters are equal.
void PmcServer::answer_now(Controller& c, uint32_t node) {
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    if (node >= static_cast<uint32_t>(kNodes) || !windows[node].served) return;
    Window& w = windows[node];
    NodeSim& n = c.nodes[node];
    if (n.peek(w.space, w.offset + kWinRequestCounter) == n.peek(w.space, w.offset + kWinResponseCounter)) return;
    // A request that no read has noticed yet is copied first, since answer works from the copy
    // only.
    if (!w.active) pick_up(*this, n, node, w);
    answer(*this, n, w);
}

// Puts the server behind the hooks that are already there; the earlier ones run first. The hooks
// refer to the server, so it must live until it is uninstalled. Install it only once at a time: a
// second call would save the server's own hook as the previous one, which would then call itself
// without end.
void install_pmc_server(Controller& c, PmcServer& server) {
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    server.previous = c.after_read;
    c.after_read = [&server](Controller& ctl, const Transfer& t) {
        if (server.previous) server.previous(ctl, t);
        server.on_read(ctl, t);
    };
    server.previous_write = c.after_write;
    c.after_write = [&server](Controller& ctl, const Transfer& t) {
        if (server.previous_write) server.previous_write(ctl, t);
        server.on_write(ctl, t);
    };
}

// Puts back the hooks saved at installation. With several servers on one controller, the last one
// installed must be removed first; otherwise the hooks put back would cut off the later server.
void uninstall_pmc_server(Controller& c, PmcServer& server) {
    std::lock_guard<std::recursive_mutex> lock(c.mu);
    c.after_read = server.previous;
    server.previous = nullptr;
    c.after_write = server.previous_write;
    server.previous_write = nullptr;
}

namespace {

void put_be16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    put_be16(out, static_cast<uint16_t>(v >> 16));
    put_be16(out, static_cast<uint16_t>(v));
}
// Copies the value as it lies in memory, in the host's byte order and with any padding, unlike
// put_be16 and put_be32.
template <typename T>
void put_raw(std::vector<uint8_t>& out, const T& v) {
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), b, b + sizeof v);
}

constexpr uint16_t kAlarmMore = 1;
constexpr uint32_t kActualIoPerReply = 19;
constexpr uint32_t kActualIoAreaTypeMask = 0x0FF00000u;

// Index behind the record that a position names, 0 when it names none.
size_t actual_io_start(const PmcInfoModel& m, const std::vector<uint8_t>& position) {
    if (position.size() < 12) return 0;
    uint16_t words[4];
    uint32_t type = 0;
    std::memcpy(words, position.data(), sizeof words);
    std::memcpy(&type, position.data() + 8, sizeof type);
    for (size_t i = 0; i < m.actual_io.size(); ++i) {
        const PmcActualIo& e = m.actual_io[i];
        if (std::equal(words, words + 4, e.assign + 2) && ((e.address & kActualIoAreaTypeMask) >> 20) == type) {
            // One past the match, so the list resumes behind the record the client names. A short
            // or unknown position gives 0 and the list starts from the beginning.
            return i + 1;
        }
    }
    return 0;
}

}  // namespace

// Registers handlers that read the model when a request is answered, so changes made to it later
// show up in replies. They keep a pointer, so the model must outlive its use by the server.
void serve_pmc_information(PmcServer& server, PmcInfoModel& model) {
    PmcInfoModel* m = &model;
    server.on(1, [m](NodeSim&, const PmcRequest&) {
        return pmc_reply(std::vector<uint8_t>(m->software_version.begin(), m->software_version.end()));
    });
    server.on(2, [m](NodeSim&, const PmcRequest& r) {
        std::vector<uint8_t> out;
        const uint32_t number = r.params[1];
        // Alarms are numbered from 1. With three alarms, number 2 gives found 1 and more 1, number
        // 3 gives 1 and 0, and numbers 0 and 4 give two zeros without text.
        if (number == 0 || number > m->alarms.size()) {
            put_be16(out, 0);
            put_be16(out, 0);
            return pmc_reply(out);
        }
        put_be16(out, 1);
        put_be16(out, number == m->alarms.size() ? 0 : kAlarmMore);
        const std::string& text = m->alarms[number - 1];
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        return pmc_reply(out);
    });
    server.on(3, [m](NodeSim&, const PmcRequest& r) {
        std::vector<uint8_t> out;
        // The mask keeps the index between 0 and 3, so a path of 5 reads the entry of path 1.
        put_be32(out, m->alarm_status[r.params[0] & 3u]);
        return pmc_reply(out);
    });
    server.on(5, [m](NodeSim&, const PmcRequest&) {
        return pmc_reply(std::vector<uint8_t>(m->available_io.begin(), m->available_io.end()));
    });
    server.on(6, [m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        for (uint32_t id : m->device_ids) put_raw(out, id);
        return pmc_reply(out);
    });
    server.on(136, [m](NodeSim&, const PmcRequest& r) {
        std::vector<uint8_t> out;
        const size_t start = actual_io_start(*m, r.data);
        // The smallest of what was asked for, 19, and what is left. Reading 50 records by naming
        // the last one received gives replies of 19, 19 and 12, then an empty one.
        const size_t n = std::min<size_t>({r.params[1], kActualIoPerReply, m->actual_io.size() - std::min(start, m->actual_io.size())});
        for (size_t i = 0; i < n; ++i) put_raw(out, m->actual_io[start + i]);
        return pmc_reply(out);
    });
    server.on(137, [m](NodeSim&, const PmcRequest& r) {
        std::vector<uint8_t> out;
        // Takes whole 4-byte addresses; one to three bytes left over at the end are ignored.
        for (size_t at = 0; at + 4 <= r.data.size(); at += 4) {
            uint32_t address = 0;
            std::memcpy(&address, r.data.data() + at, sizeof address);
            // An address the model lacks is answered with a default record, so the reply has one
            // record per address in the order asked.
            PmcActualIo found;
            for (const PmcActualIo& e : m->actual_io) {
                if (e.address == address) {
                    found = e;
                    break;
                }
            }
            put_raw(out, found.assign);
            put_raw(out, found.value);
        }
        return pmc_reply(out);
    });
    server.on(165, [m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        put_be16(out, m->instruction_set[0]);
        put_be16(out, m->instruction_set[1]);
        return pmc_reply(out);
    });
    server.on(170, [m](NodeSim&, const PmcRequest& r) {
        std::vector<uint8_t> out;
        put_be32(out, m->common_memory_group[r.params[0] & 3u]);
        return pmc_reply(out);
    });
}

}  // namespace sim
