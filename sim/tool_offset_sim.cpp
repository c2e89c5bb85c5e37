/*
 * Plays the controller side of tool offset requests on a simulated node. install_tool_offset_sim
 * builds one shared ToolOffsetSim, lays out the offset memory with the data tables that describe
 * it, and registers mailbox handlers over that state. An offset's place is worked out in steps:
 * number to element, element to link address, then the page map, and the put and get functions
 * take the same steps as the 0x2003 handler. The layout has to come first, because these steps
 * read the base addresses and block stride it fills in. The tables and the address arithmetic
 * state the same layout twice, so a change to one needs the same change in the other.
 */
#include "sim/tool_offset_sim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/mailbox_engine.h"
#include "sim/model.h"

namespace sim {
namespace {

constexpr uint32_t kColumns = 32;
constexpr uint32_t kRealStride = 512;     // 32 first-set reals, then the second set
constexpr uint32_t kByteStride = 64;
// The biases skip the first set's 32 columns: 32 reals of 8 bytes make 256, 32 bytes make 32. The
// background strides below equal these biases, because the background copy holds one set only.
constexpr uint32_t kRealBias = 256;
constexpr uint32_t kByteBias = 32;
constexpr uint32_t kBgRealStride = 256;
constexpr uint32_t kBgByteStride = 32;
// Path p gets the region at kPathRegion * (p + 1). The relocated page sits at 0x3000000, which is
// where the region of a twelfth path would begin, so up to eleven paths stay clear of it.
constexpr uint32_t kPathRegion = 0x400000;
constexpr uint32_t kPageSize = 0x1000;
constexpr uint32_t kPhysicalBase = 0x3000000;
// A layout record is 12 bytes of header and 4 bytes for each of the 32 columns, 140 in all.
constexpr uint32_t kLayoutStride = 140;
constexpr uint16_t kStatusBadNumber = 12;  // decoded as 3

// The values are copied into the handler, so these answers stay as they were at install time even
// if the model is changed later.
MailboxHandler words(std::vector<uint32_t> values) {
    return [values](const MailboxCall&) { return answer_u32(values); };
}

MailboxHandler accept() {
    return [](const MailboxCall&) { return MailboxAnswer{}; };
}

bool is_byte_column(const ToolOffsetSim& s, int column) {
    return std::find(s.model.byte_columns.begin(), s.model.byte_columns.end(), column) != s.model.byte_columns.end();
}

// A zero would divide by zero in logical(), so it counts as one element per block.
uint32_t per_block(const ToolOffsetSim& s) { return s.model.per_block == 0 ? 1 : s.model.per_block; }

bool split_path(const ToolOffsetSim& s, uint32_t path) { return s.model.split != 0 && path > 0; }
// The base is an element counted from 1. Without a split it is 1, which leaves a number equal to
// its element.
uint32_t high_base(const ToolOffsetSim& s, uint32_t path) { return split_path(s, path) ? s.model.count + 1 : 1; }

// The element (from 1) a number lies in: above the split from the high base.
uint32_t element(const ToolOffsetSim& s, uint32_t path, uint32_t number) {
    // With count 100 and split 20, path 1 keeps number 20 at element 20, while number 21 goes to
    // 101 + 21 - 1 = 121. Path 0 has no split, so its numbers map straight through.
    return split_path(s, path) && number > s.model.split ? high_base(s, path) + number - 1 : number;
}

// The link address the library computes for an element.
uint32_t logical(const ToolOffsetSim& s, uint32_t path, int column, uint32_t number, bool second) {
    // Example with 50 elements per block and a block stride of 29696: real column 3 of number 52
    // has e = 51, so block 1 and place 1 within it. Its address is base + 29696 + 3 * 8 + 512, or
    // base + 30232, and the second set lies 256 further.
    const bool bytes = is_byte_column(s, column);
    // Numbers count from 1 and the arithmetic is unsigned, so a number of 0 would wrap to a huge
    // element.
    const uint32_t e = element(s, path, number) - 1;
    const uint32_t block = e / per_block(s);
    const uint32_t stride = bytes ? kByteStride : kRealStride;
    const uint32_t width = bytes ? 1 : 8;
    const uint32_t bias = second ? (bytes ? kByteBias : kRealBias) : 0;
    const uint32_t base = bytes ? s.byte_base[path] : s.real_base[path];
    return base + block * s.block_stride + static_cast<uint32_t>(column) * width + (e - block * per_block(s)) * stride +
           bias;
}

uint32_t background(const ToolOffsetSim& s, uint32_t path, int column, uint32_t number) {
    // The background has no blocks and no gaps: elements follow each other at a fixed stride, and
    // there is no place for a second set.
    const bool bytes = is_byte_column(s, column);
    const uint32_t e = element(s, path, number) - 1;
    return (bytes ? s.byte_bg[path] + e * kBgByteStride
                  : s.real_bg[path] + e * kBgRealStride + static_cast<uint32_t>(column) * 8);
}

// Where an element really lies: the relocated page of path 0's real area.
uint32_t physical(const ToolOffsetSim& s, uint32_t link) {
    // One page holds 4096 / 512 = 8 elements, so this moves numbers 1 to 8 of path 0, both sets.
    // The extra kPageSize matches slot 1 of the page table that lay_out writes. Other addresses
    // pass through unchanged.
    if (s.model.relocate_page && link >= s.real_base[0] && link < s.real_base[0] + kPageSize) {
        return link_address(kToolOffsetSpace, kPhysicalBase + kPageSize) + (link - s.real_base[0]);
    }
    return link;
}

// The flag is read from data table 40 at each call, so a value must be read under the flag it was
// written with: 10 is stored as 500 with factor 50, and reading that with factor 127 gives about
// 3.94.
double scale_of(const NodeSim& node, uint32_t path) {
    return table_get_u32(node, 40, 56 * path + 20) != 0 ? 127.0 : 50.0;
}

// One value of the offset memory, where data table 145 lays it out.
void put_mofs(NodeSim& node, uint32_t area, uint32_t column, uint32_t path, uint32_t number, uint32_t item,
              int32_t value) {
    // Table 145 is not added here; until a node has it, these writes are dropped without an error.
    // The range of 1 to 10 keeps a number inside its own path's ten.
    if (table_address(node, 145) == 0 || number < 1 || number > 10) return;
    // An area descriptor is 20 bytes, after a leading word that holds the block stride: base at
    // +0, width at +8, stride at +12, elements per block at +16. lay_out writes tables 79 and 120
    // in the same form.
    const uint32_t a = 4 + 20 * area;
    const uint32_t base = table_get_u32(node, 145, a), width = table_get_u32(node, 145, a + 8);
    const uint32_t stride = table_get_u32(node, 145, a + 12);
    const uint32_t divisor = std::min<uint32_t>(table_get_u32(node, 145, a + 16), 50);
    if (divisor == 0) return;
    // Each number takes five elements, one per item, and each path takes ten numbers. Path 1,
    // number 3, item 2 gives 5 * (3 + 10 - 1) + 2 = 62, which with a divisor of 50 is block 1,
    // place 12.
    const uint32_t e = 5 * (number + 10 * path - 1) + item;
    const uint32_t at = base + (e / divisor) * table_get_u32(node, 145, 0) + (e % divisor) * stride + column * width;
    // Areas that are not 8 bytes wide take the low byte of the value, without the unit scale.
    if (width != 8) {
        node.poke(space_of(at), offset_of(at), static_cast<uint8_t>(value));
        return;
    }
    const double stored = value * scale_of(node, std::min<uint32_t>(path, 9));
    uint64_t bits;
    // Copying the bytes hands over the exact bit pattern of the double; a cast to uint64_t would
    // convert the value instead.
    std::memcpy(&bits, &stored, 8);
    node.put_u64(space_of(at), offset_of(at), bits);
}

// Writes one offset to the foreground and, for the first set, to the background copy too. Only the
// foreground address goes through the page map.
void store(NodeSim& node, const ToolOffsetSim& s, uint32_t path, int column, uint32_t number, double value,
           bool second) {
    const bool bytes = is_byte_column(s, column);
    const uint32_t fg = physical(s, logical(s, path, column, number, second));
    const uint32_t bg = background(s, path, column, number);
    const bool mirror = !second && s.model.background;
    if (bytes) {
        // Going through int64_t makes a negative value wrap to a byte, so -1 is stored as 255.
        // Converting a negative double straight to uint8_t is undefined.
        node.poke(space_of(fg), offset_of(fg), static_cast<uint8_t>(static_cast<int64_t>(value)));
        if (mirror) node.poke(space_of(bg), offset_of(bg), static_cast<uint8_t>(static_cast<int64_t>(value)));
        return;
    }
    const double stored = value * scale_of(node, path);
    uint64_t bits;
    std::memcpy(&bits, &stored, 8);
    node.put_u64(space_of(fg), offset_of(fg), bits);
    if (mirror) node.put_u64(space_of(bg), offset_of(bg), bits);
}

// Appends to the base vectors, so it must run once per sim, after model and paths are set. Tables
// 17 and 80 are written without being added here, unlike 79 and 120.
void lay_out(NodeSim& node, ToolOffsetSim& s) {
    const ToolOffsetModel& m = s.model;
    // Each block is followed by a gap of one page: 50 * 512 + 4096 = 29696. A reader that ignores
    // blocks would look for element 51 at 25600, inside the gap.
    s.block_stride = per_block(s) * kRealStride + kPageSize;
    for (uint32_t p = 0; p < s.paths; ++p) {
        const uint32_t region = kPathRegion * (p + 1);
        s.real_base.push_back(link_address(kToolOffsetSpace, region));
        s.byte_base.push_back(link_address(kToolOffsetSpace, region + 0x200000));
        s.real_bg.push_back(link_address(kToolOffsetSpace, region + 0x300000));
        s.byte_bg.push_back(link_address(kToolOffsetSpace, region + 0x380000));
    }
    // The maps: areas 2p (reals) and 2p + 1 (bytes) of each path.
    auto put_map = [&](int table, bool bg) {
        // The map has room for twelve areas, two for each of six paths, which is why the loop
        // below stops at path 6.
        add_table(node, table, 4 + 20 * 12);
        // The background map gets a block stride of 0, since its elements lie in one run.
        table_put_u32(node, table, 0, bg ? 0 : s.block_stride);
        for (uint32_t p = 0; p < s.paths && p < 6; ++p) {
            for (uint32_t k = 0; k < 2; ++k) {
                // The bytes of path 2 are area 5, so their descriptor starts at 4 + 20 * 5 = 104.
                const uint32_t at = 4 + 20 * (2 * p + k);
                const uint32_t base = bg ? (k ? s.byte_bg[p] : s.real_bg[p]) : (k ? s.byte_base[p] : s.real_base[p]);
                table_put_u32(node, table, at + 0, base);
                table_put_u32(node, table, at + 8, k ? 1 : 8);
                table_put_u32(node, table, at + 12, bg ? (k ? kBgByteStride : kBgRealStride) : (k ? kByteStride : kRealStride));
                table_put_u32(node, table, at + 16, m.per_block);
            }
        }
    };
    put_map(79, false);
    if (m.background) put_map(120, true);
    for (uint32_t p = 0; p < s.paths; ++p) {
        table_put_u32(node, 17, 12 * p + 4, m.count);
        table_put_u32(node, 17, 12 * p + 8, m.decimals);
        const uint32_t r = kLayoutStride * p;
        table_put_u32(node, 80, r + 0, high_base(s, p));
        // The split and the path whose base the numbers up to it take;
        // without one every number lies from the high base.
        table_put_u32(node, 80, r + 4, split_path(s, p) ? m.split : 0);
        table_put_u32(node, 80, r + 8, 0);
        for (uint32_t j = 0; j < kColumns; ++j) {
            const bool bytes = is_byte_column(s, static_cast<int>(j));
            // The second byte is the area index into the map. A byte column of path 1 gives 2 * 1
            // + 1 = 3; an area_shift of 12 makes it 15, past the twelve areas there are.
            const uint8_t d[2] = {1, static_cast<uint8_t>(2 * p + (bytes ? 1 : 0) + m.area_shift)};
            table_put_bytes(node, 80, r + 12 + 4 * j, d, 2);
            table_put_u16(node, 80, r + 14 + 4 * j, static_cast<uint16_t>(j));
        }
    }
    // Words 0..4 of data table 170 are the second-set biases (the words
    // after them belong to the work offsets).
    if (m.second_set || table_address(node, 170) != 0) {
        // Without a second set, a table that exists already still gets 0xFFFF in these words, so
        // it offers no bias.
        add_table(node, 170, 16);
        for (uint32_t w = 0; w < 5; ++w) {
            // Word 3 counts in bytes and the others in 8-byte reals; both come to 32, the number
            // of columns.
            table_put_u16(node, 170, 2 * w, !m.second_set ? 0xFFFF : w == 3 ? kByteBias : kRealBias / 8);
        }
    }
    // These entries must agree with physical(): the physical base, the page size and the start of
    // path 0's reals are the constants it computes with.
    if (m.relocate_page) {
        add_table(node, 135, 32);
        table_put_u32(node, 135, 4, link_address(kToolOffsetSpace, kPhysicalBase));
        table_put_u32(node, 135, 8, kPageSize);
        table_put_u32(node, 135, 12, s.real_base[0]);
        table_put_u32(node, 135, 16, kPageSize);
        table_put_u32(node, 135, 20, 1);
        table_put_u32(node, 135, 24, 1);
        add_table(node, 131, 32);
        table_put_u32(node, 131, 16, (1u << 20) | 1u);  // logical page 0 in slot 1
    }
}

// Puts the highest byte of each word first: 0x01020304 becomes 01 02 03 04.
std::vector<uint8_t> be(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int sh = 24; sh >= 0; sh -= 8) out.push_back(static_cast<uint8_t>(w >> sh));
    return out;
}

MailboxAnswer refuse_number() {
    MailboxAnswer a;
    a.status = kStatusBadNumber;
    return a;
}

// Registers the read and the write of one record size. Reads make their records up from the
// request and writes keep nothing, so a read does not return what was written.
void install_geometry(NodeSim& node, std::shared_ptr<ToolOffsetSim> s, uint16_t read, uint16_t write, uint32_t size) {
    node.mailboxes.on(0, read, [s, size](const MailboxCall& c) {
        const int start = static_cast<int32_t>(c.args[1]);
        // The count of the call is in bytes. A read of 60 bytes with 20-byte records wants 3;
        // starting at 99 of 100 records it gets 2.
        const int wanted = c.count / static_cast<int>(size);
        if (start < 1 || start > s->model.geometry_records) return refuse_number();
        const int n = std::min(wanted, s->model.geometry_records - start + 1);
        std::vector<uint8_t> out;
        for (int i = 0; i < n; ++i) {
            std::vector<uint8_t> rec = be({static_cast<uint32_t>(start + i), c.args[0]});
            if (size == 28) {
                const std::vector<uint8_t> more = be({3, 4});
                rec.insert(rec.end(), more.begin(), more.end());
            }
            // The rest of the record holds each byte's own offset, so a field taken from the wrong
            // place shows up as a wrong value.
            for (uint32_t b = static_cast<uint32_t>(rec.size()); b < size; ++b) rec.push_back(static_cast<uint8_t>(b));
            out.insert(out.end(), rec.begin(), rec.end());
        }
        return answer_bytes(out);
    });
    node.mailboxes.on(1, write, [s, size](const MailboxCall& c) {
        const int start = static_cast<int32_t>(c.args[1]);
        const int given = c.count / static_cast<int>(size);
        MailboxAnswer a;
        if (start > s->model.geometry_write_limit) {
            a = refuse_number();
            a.word1 = 1;
            return a;
        }
        a.type = 8;
        // The answer gives the bytes taken, cut at the write limit: five 20-byte records from 999
        // with a limit of 1000 count as two, or 40.
        a.count = static_cast<int16_t>(std::min(given, s->model.geometry_write_limit - start + 1) * static_cast<int>(size));
        return a;
    });
}

// Pitch values live where data table 92 says: one signed byte per point.
bool pitch_address(const NodeSim& node, uint32_t point, uint32_t* link) {
    const uint32_t t = table_address(node, 92);
    if (t == 0) return false;
    const uint32_t records = table_get_u32(node, 92, 0);
    for (uint32_t i = 0; i < records; ++i) {
        // The first range that contains the point wins. With first 100 and last 199, point 150 is
        // the byte 50 after the range's link address. When no range matches, *link is left
        // untouched.
        const uint32_t first = table_get_u32(node, 92, 4 + 20 * i), last = table_get_u32(node, 92, 8 + 20 * i);
        if (point >= first && point <= last) {
            *link = table_get_u32(node, 92, 16 + 20 * i) + (point - first);
            return true;
        }
    }
    return false;
}

}  // namespace

// Needs a sim whose memory was laid out; otherwise the base vectors are empty.
void put_tool_offset(NodeSim& node, const ToolOffsetSim& s, uint32_t path, int column, uint32_t number, double value,
                     bool second) {
    store(node, s, path, column, number, value, second);
}

void put_tool_offset_raw(NodeSim& node, const ToolOffsetSim& s, uint32_t path, int column, uint32_t number,
                         double stored) {
    // store multiplies by the same factor again, so for a real column a stored value of 500 goes
    // in as 10 and lands as 500.
    store(node, s, path, column, number, stored / scale_of(node, path), false);
}

double get_tool_offset(const NodeSim& node, const ToolOffsetSim& s, uint32_t path, int column, uint32_t number,
                       bool second) {
    // Reads the foreground only, through the page map, so a difference in the background copy does
    // not show here.
    const uint32_t a = physical(s, logical(s, path, column, number, second));
    if (is_byte_column(s, column)) return node.peek(space_of(a), offset_of(a));
    const uint64_t bits = node.get_u64(space_of(a), offset_of(a));
    double d;
    std::memcpy(&d, &bits, 8);
    return d / scale_of(node, path);
}

ToolOffsetModel tool_offset_requests_only() {
    ToolOffsetModel m;
    // Without memory, lay_out is skipped and 0x2003 accepts writes without storing them.
    m.memory = false;
    return m;
}

std::shared_ptr<ToolOffsetSim> install_tool_offset_sim(NodeSim& node, const ToolOffsetModel& model) {
    auto s = std::make_shared<ToolOffsetSim>();
    node.keep(s);
    s->model = model;
    // The path count comes from data table 0, so that table must be filled before the install.
    // Zero counts as one path.
    s->paths = std::max<uint32_t>(1, table_get_u32(node, 0, 32));
    MailboxEngine& m = node.mailboxes;
    // What the open asks about the offset memory.
    m.on(0, 0x0012, words({model.memory_type, model.count, model.option_a ? 2u : 0u, model.option_b ? 1u : 0u,
                           model.option_c ? 1u : 0u}));
    m.on(0, 0x0070, words({model.option_d ? 1u : 0u}));
    // An unset optional registers nothing, which leaves any earlier handler for the command in
    // place.
    if (model.count13) m.on(0, 0x0013, words({*model.count13}));
    if (model.count14) m.on(0, 0x0014, words({*model.count14}));
    if (model.word5b) m.on(0, 0x005B, words({*model.word5b}));
    if (model.memory) lay_out(node, *s);
    // The handlers sit in the node's own mailbox engine and hold this plain pointer, so the node
    // must stay at the same address while they are in use.
    NodeSim* n = &node;
    m.on(1, 0x2003, [s, n](const MailboxCall& c) {
        if (!s->model.memory) return MailboxAnswer{};
        const int column = static_cast<int32_t>(c.args[2]);
        const bool second = (c.flags & 0x20) != 0;
        const uint32_t path = std::min<uint32_t>(c.path, s->paths - 1);
        const uint32_t places = table_get_u32(*n, 17, 12 * path + 8);
        for (int i = 0; i < c.count; ++i) {
            const int32_t v = static_cast<int32_t>(payload_u32(c, 2 * static_cast<size_t>(i)));
            const int32_t d = static_cast<int32_t>(payload_u32(c, 2 * static_cast<size_t>(i) + 1));
            // The payload holds pairs of value and decimal places. With 3 places on the path, 1234
            // with 2 places (12.34) becomes 12340, and store then applies the unit factor. Byte
            // columns take the value as sent.
            const double value = is_byte_column(*s, column) ? v : v * std::pow(10.0, static_cast<int>(places) - d);
            store(*n, *s, path, column, c.args[0] + static_cast<uint32_t>(i), value, second);
        }
        return MailboxAnswer{};
    });
    // Information, ranges and quick-set numbers.
    m.on(0, 0x1078, [](const MailboxCall& c) {
        const uint32_t number = c.args[0], column = c.args[1];
        // The figures are derived from the request so that answers can be told apart: number 5,
        // column 2 gives -50 first and 52 as the fifth word.
        return answer_u32({static_cast<uint32_t>(-static_cast<int32_t>(number * 10)), 3, 1, 0, number * 10 + column, 3,
                           2, 0});
    });
    m.on(0, 0x0062, [s](const MailboxCall&) {
        const uint32_t* t = s->model.tlms;
        return answer_bytes(be({t[0], 0xEEEEEEEE, t[1], 0xEEEEEEEE, t[2], t[3], t[4]}));
    });
    m.on(0, 0x0061, [s](const MailboxCall&) { return answer_bytes({s->model.tofs_enable}); });
    for (uint16_t cmd : {0x2098, 0x20B3, 0x20E7}) m.on(1, cmd, accept());
    // An offset-memory value written where data table 145 lays it out, as
    // the path's reals (x50, x127 with the unit flag) or bytes.
    m.on(1, 0x212F, [n](const MailboxCall& c) {
        const int32_t type = static_cast<int32_t>(c.args[1]), item = static_cast<int32_t>(c.args[2]);
        // Types 0, 1 and 3 share column 0, and type 7 takes column 0 of area 1. An unlisted type
        // also lands on 0 here, but the next check drops it.
        const uint32_t column = type == 2 || type == 4 ? 1 : type == 5 ? 2 : type == 6 ? 3 : 0;
        if (item < 0 || item > 4 || type < 0 || type > 7) return MailboxAnswer{};
        put_mofs(*n, type == 7 ? 1 : 0, column, c.path, c.args[0], static_cast<uint32_t>(item),
                 static_cast<int32_t>(payload_u32(c, 0)));
        return MailboxAnswer{};
    });
    // A clear of every type of the memory (codes -1 to -3) empties the
    // number's reals; which values the single-type codes (100 to 107) name is
    // not known here, so those are accepted and leave the memory as it is.
    m.on(1, 0x2130, [n](const MailboxCall& c) {
        const int32_t code = static_cast<int32_t>(c.args[1]);
        if (code < -3 || code > -1) return MailboxAnswer{};
        // Zeroes 4 columns of 5 items in area 0; area 1, which type 7 writes to, keeps its values.
        for (uint32_t column = 0; column < 4; ++column)
            for (uint32_t item = 0; item < 5; ++item) put_mofs(*n, 0, column, c.path, c.args[0], item, 0);
        return MailboxAnswer{};
    });
    for (uint16_t cmd : {0x108F, 0x1090}) m.on(0, cmd, accept());
    // Tool geometry sizes and the work-setting error block.
    install_geometry(node, s, 0x10CE, 0x2170, 20);
    install_geometry(node, s, 0x10CF, 0x2187, 28);
    m.on(1, 0x2128, [s](const MailboxCall&) { return answer_bytes(s->wset_block); });
    m.on(1, 0x2129, [s](const MailboxCall& c) {
        // A short payload replaces only the start of the block, and anything past the block's size
        // is ignored.
        std::copy_n(c.payload.begin(), std::min<size_t>(c.payload.size(), s->wset_block.size()), s->wset_block.begin());
        return MailboxAnswer{};
    });
    // Pitch values written back where data table 92 puts them.
    m.on(1, 0x2007, [n](const MailboxCall& c) {
        for (int i = 0; i < c.count; ++i) {
            uint32_t link = 0;
            // A point outside the ranges stops the write with a refusal, but the points before it
            // are already stored.
            if (!pitch_address(*n, c.args[0] + static_cast<uint32_t>(i), &link)) return refuse_number();
            n->poke(space_of(link), offset_of(link), static_cast<uint8_t>(payload_u32(c, static_cast<size_t>(i))));
        }
        return MailboxAnswer{};
    });
    m.on(0, 0x10C5, [s](const MailboxCall& c) {
        const int32_t first = static_cast<int32_t>(c.args[0]), wanted = static_cast<int32_t>(c.args[1]);
        const int32_t size = static_cast<int32_t>(s->model.hipitch.size());
        if (first < 0 || first >= size) return refuse_number();
        std::vector<uint32_t> out;
        // Positions count from 0 here, unlike geometry records. With 300 values, a read of 5 from
        // 298 returns the last two.
        for (int32_t i = first; i < std::min(size, first + wanted); ++i) out.push_back(static_cast<uint32_t>(s->model.hipitch[i]));
        return answer_u32(out);
    });
    m.on(1, 0x215D, [s](const MailboxCall& c) {
        const int32_t first = static_cast<int32_t>(c.args[0]);
        const int32_t size = static_cast<int32_t>(s->model.hipitch.size());
        if (first < 0 || first >= size) return refuse_number();
        const int32_t n = std::min<int32_t>(c.count, size - first);
        for (int32_t i = 0; i < n; ++i) s->model.hipitch[first + i] = static_cast<int32_t>(payload_u32(c, static_cast<size_t>(i)));
        MailboxAnswer a;
        a.type = 1;
        // The count is in values, not bytes: five values sent to 298 of 300 store two, reported as
        // -2 or 2 as the model says.
        a.count = static_cast<int16_t>(s->model.hipitch_negative_count ? -n : n);
        return a;
    });
    m.on(0, 0x006F, [s](const MailboxCall&) { return answer_u32({s->model.hipitch_info}); });
    return s;
}

}  // namespace sim
