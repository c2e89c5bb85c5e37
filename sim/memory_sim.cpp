/*
 * Gives a simulated node's mailbox engine its memory and file services. Installing creates one
 * state object per node, which the request handlers capture and a registry finds again by the
 * node's address. Handlers read that object when a request arrives, so a test may change listings,
 * texts or item bytes between requests. The memory tables are a separate step that needs the state
 * installed first, because it records the addresses it lays out there. The file-SRAM lookup then
 * reads its addresses back from those tables.
 */
#include "sim/memory_sim.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "sim/mailbox_engine.h"
#include "sim/model.h"

namespace sim {
namespace {

constexpr uint16_t kSpace = 7;
constexpr uint32_t kBase = 0xC00000;  // above the macro areas
// The order matters: a kind's position here is the number of its address and size pair in table
// 129. Kind 36 stands at position 2, so its pair starts at byte 16.
constexpr uint32_t kFileKinds[] = {24, 35, 36, 37, 38, 39, 40, 53};
// An entry is 20 bytes of numbers plus 164 of name, a header 20 bytes plus 256 of text.
constexpr uint32_t kEntryBytes = 184, kHeaderBytes = 276, kTextAnswer = 388;

// Guards the registry map only, not the contents of the state objects found through it.
std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
std::map<const NodeSim*, std::shared_ptr<MemorySim>>& registry() {
    static std::map<const NodeSim*, std::shared_ptr<MemorySim>> sims;
    return sims;
}

void put_be16(std::vector<uint8_t>& p, size_t at, uint16_t v) {
    p[at] = static_cast<uint8_t>(v >> 8);
    p[at + 1] = static_cast<uint8_t>(v);
}
void put_be32(std::vector<uint8_t>& p, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// Copies at most room - 1 bytes and writes no terminator itself; the text ends properly because
// callers pass zero-filled buffers.
void put_text(std::vector<uint8_t>& p, size_t at, const std::string& s, size_t room) {
    std::memcpy(p.data() + at, s.data(), std::min(s.size(), room - 1));
}

MailboxAnswer bytes_answer(std::vector<uint8_t> bytes) {
    MailboxAnswer a = answer_bytes(bytes);
    return a;
}

// Builds the value with the lowest address as the lowest byte: bytes 0x34, 0x12 read as size 2
// give 0x1234.
uint32_t item(const MemorySim& s, uint32_t address, uint32_t size) {
    uint32_t v = 0;
    for (uint32_t k = 0; k < size; ++k) {
        auto it = s.items.find(address + k);
        if (it != s.items.end()) v |= uint32_t{it->second} << (8 * k);
    }
    return v;
}

void install_items(MailboxEngine& m, std::shared_ptr<MemorySim> s) {
    auto read = [s](const MailboxCall& c) {
        // The third argument is a power of two, capped at 2: 0, 1 and 2 select 1, 2 and 4 bytes,
        // and larger values also select 4. Arguments {100, 3, 1} thus read 2-byte items at 100,
        // 102 and 104.
        const uint32_t size = 1u << std::min<uint32_t>(c.args[2], 2);
        uint32_t n = c.args[1];
        // The limit can only shorten an answer; 0 yields one without values.
        if (s->short_answer >= 0) n = std::min<uint32_t>(n, static_cast<uint32_t>(s->short_answer));
        std::vector<uint32_t> values;
        for (uint32_t i = 0; i < n; ++i) values.push_back(item(*s, c.args[0] + i * size, size));
        return answer_u32(values);
    };
    auto write = [s](const MailboxCall& c) {
        const uint32_t size = 1u << std::min<uint32_t>(c.args[2], 2);
        // The number of items comes from the call's count, not from an argument; zero or a
        // negative count stores nothing. Each item takes a full u32 of the payload whatever its
        // size, and only its low bytes are kept.
        for (int16_t i = 0; i < c.count; ++i) {
            const uint32_t v = payload_u32(c, static_cast<size_t>(i));
            for (uint32_t k = 0; k < size; ++k) {
                s->items[c.args[0] + static_cast<uint32_t>(i) * size + k] = static_cast<uint8_t>(v >> (8 * k));
            }
        }
        return MailboxAnswer{};
    };
    m.on(0, 0x100A, read);
    m.on(0, 0x10D4, read);
    m.on(0, 0x100B, write);
    m.on(0, 0x10D5, write);
}

std::vector<uint8_t> list_header(const MemorySim& s) {
    std::vector<uint8_t> h(kHeaderBytes, 0);
    put_be16(h, 0, static_cast<uint16_t>(s.header_values[0]));
    put_be32(h, 4, s.header_values[1]);
    // Taken from the listing itself, so the announced number of files matches the entries that can
    // be fetched.
    put_be32(h, 8, static_cast<uint32_t>(s.listing.size()));
    put_be32(h, 12, s.header_values[2]);
    put_be32(h, 16, s.header_values[3]);
    put_text(h, 20, s.header_text, 256);
    return h;
}

std::vector<uint8_t> list_entries(const MemorySim& s, uint32_t first, uint32_t count) {
    std::vector<uint8_t> out;
    // A range past the end is cut short: with 5 files, first 3 and count 4 give entries 3 and 4,
    // 368 bytes. Starting at or beyond the end gives an empty payload.
    for (uint32_t i = first; i < first + count && i < s.listing.size(); ++i) {
        std::vector<uint8_t> e(kEntryBytes, 0);
        for (uint16_t w = 0; w < 6; ++w) put_be16(e, 2u * w, static_cast<uint16_t>(w + 1));
        put_be32(e, 12, s.listing[i].size);
        put_be32(e, 16, s.listing[i].attributes);
        put_text(e, 20, s.listing[i].name, 164);
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

void install_data_server(MailboxEngine& m, std::shared_ptr<MemorySim> s) {
    auto text_answer = [s](bool dnc) {
        return [s, dnc](const MailboxCall&) {
            std::vector<uint8_t> a(kTextAnswer, 0);
            put_text(a, 0, dnc ? s->dnc_file : s->header_text, 256);
            put_be16(a, 384, s->dnc_word);
            return bytes_answer(a);
        };
    };
    m.on(1, 0x20CC, text_answer(true));
    m.on(1, 0x20CF, text_answer(false));
    for (uint16_t cmd : {0x20CD, 0x214B, 0x20D1, 0x20D2, 0x20D3, 0x20D5, 0x20D6, 0x20D7, 0x20D8, 0x20DE, 0x20EB}) {
        m.on(1, cmd, [](const MailboxCall&) { return MailboxAnswer{}; });
    }
    m.on(1, 0x20CE, [s](const MailboxCall&) {
        return answer_u32({s->device_info[0], s->device_info[1], s->device_info[2], s->device_info[3]});
    });
    auto listing = [s](const MailboxCall& c) {
        // A first argument of 0 asks for the header; other values ask for entries, with the start
        // index and count in the next two arguments.
        if (c.args[0] == 0) return bytes_answer(list_header(*s));
        return bytes_answer(list_entries(*s, c.args[1], c.args[2]));
    };
    m.on(1, 0x20D0, listing);
    m.on(1, 0x20D4, listing);
    for (uint16_t cmd : {0x20D9, 0x20DA, 0x20DB, 0x20DC, 0x20DD}) {
        m.on(1, cmd, [s](const MailboxCall&) {
            if (s->buffer_answer.empty()) return MailboxAnswer{};
            return bytes_answer(s->buffer_answer);
        });
    }
}

}  // namespace

MemorySim& install_memory_sim(NodeSim& node) {
    auto s = std::make_shared<MemorySim>();
    node.keep(s);
    install_items(node.mailboxes, s);
    install_data_server(node.mailboxes, s);
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry()[&node] = s;
    return *s;
}

// The node must have been installed, otherwise at() throws std::out_of_range.
MemorySim& memory_sim(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    return *registry().at(&node);
}

void add_memory_tables(NodeSim& node, const MemoryTables& t) {
    MemorySim& s = memory_sim(node);
    uint32_t next = kBase;
    // Hands out areas one after another, each starting on a 4096-byte boundary: 120 bytes at
    // 0xC00000 move the next area to 0xC01000. The returned link address goes into the tables,
    // while the layout itself uses the plain offset.
    auto take = [&](uint32_t bytes, const char* name) {
        const uint32_t a = link_address(kSpace, next);
        node.lay_out(kSpace, next, bytes, name);
        next += (bytes + 0xFFF) & ~0xFFFu;
        return a;
    };
    // At least one byte is laid out so that the area has an address even for size 0; table 126
    // still reports the size as given.
    s.cexe_area = take(std::max<uint32_t>(t.cexe_size, 1), "the C-executor area");
    add_table(node, 126, 8);
    table_put_u32(node, 126, 0, s.cexe_area);
    table_put_u32(node, 126, 4, t.cexe_size);
    if (t.cexe_info) {
        s.cexe_info = take(32 * 6, "the C-executor information");
        for (uint32_t k = 0; k < 6; ++k) {
            // Every word gets a distinct value that tells its place: record 2, word 3 holds 0x203
            // and lies at byte 76.
            for (uint32_t w = 0; w < 8; ++w) node.put_u32(kSpace, offset_of(s.cexe_info) + 32 * k + 4 * w, 0x100 * k + w);
        }
        add_table(node, 175, 4);
        table_put_u32(node, 175, 0, s.cexe_info);
    }
    if (t.file_sram) {
        add_table(node, 129, 72);
        // Eight areas belong to table 129; the ninth is for table 179 and is laid out even when
        // that table is left out.
        s.file_areas = take(t.area_size * 9, "the file-SRAM areas");
        // Each kind's area on its own: a write must not run from one into the next.
        for (uint32_t k = 0; k < 9; ++k) {
            node.lay_out(kSpace, offset_of(s.file_areas) + t.area_size * k, t.area_size,
                         "file-SRAM area " + std::to_string(k));
        }
        for (uint32_t i = 0; i < 8; ++i) {
            table_put_u32(node, 129, 8 * i, s.file_areas + t.area_size * i);
            table_put_u32(node, 129, 8 * i + 4, t.area_size);
        }
        s.sram_area = take(t.sram_size, "the SRAM area");
        table_put_u32(node, 129, 64, s.sram_area);
        table_put_u32(node, 129, 68, t.sram_size);
        if (t.file_sram_extra) {
            add_table(node, 179, 8);
            table_put_u32(node, 179, 0, s.file_areas + t.area_size * 8);
            table_put_u32(node, 179, 4, t.area_size);
        }
    }
}

void set_sram_image(NodeSim& node, const std::vector<uint8_t>& image, uint32_t rate) {
    // The same image is registered under two class and command pairs, so either request delivers
    // the same bytes.
    for (auto [cls, cmd] : {std::pair<uint32_t, uint16_t>{1, 0x216F}, {3, 0x3053}}) {
        StreamSpec plan;
        plan.upload = true;
        plan.rate = rate;
        plan.data = image;
        node.mailboxes.stream(cls, cmd, plan);
    }
}

uint32_t file_sram_address(const NodeSim& node, uint32_t kind) {
    for (uint32_t i = 0; i < 8; ++i) {
        if (kFileKinds[i] == kind) return table_get_u32(node, 129, 8 * i);
    }
    // Kind 90 is not in the list because its address stands in table 179.
    return kind == 90 ? table_get_u32(node, 179, 0) : 0;
}

}  // namespace sim
