/*
 * Plays the controller's side of the card and USB file services on a simulated node. A memory
 * watcher sees accesses to the two command blocks: a write that changes a handshake word starts a
 * wait, and reads of the matching answer word count polls until the echo is due. When a command's
 * echo falls due, run_card or run_usb carries the command out on in-memory entries and its outcome
 * is written to the block. State is looked up by node address, so install_card_usb_sim must run
 * before the table, reset and accessor functions.
 */
#include "sim/card_usb_sim.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "sim/model.h"

namespace sim {
namespace {

constexpr uint16_t kSp = kFileServiceSpace;

struct Services {
    CardSim card;
    UsbSim usb;
};

std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
// Keyed by the node's address. An entry stays until another install at that address replaces it,
// and it shares ownership of the services with the watcher.
std::map<const NodeSim*, std::shared_ptr<Services>>& registry() {
    static std::map<const NodeSim*, std::shared_ptr<Services>> r;
    return r;
}

std::string text_at(const NodeSim& n, uint32_t at, uint32_t max) {
    std::string s;
    for (uint32_t i = 0; i < max; ++i) {
        const char c = static_cast<char>(n.peek(kSp, at + i));
        if (c == '\0') break;
        s.push_back(c);
    }
    return s;
}

// Library writes: a changed word starts its handshake.
void on_write(NodeSim& n, ToggleSim& t) {
    // Whole words are compared with the last ones seen, so rewriting the same value or another
    // field starts nothing. Repeating a command needs its top bit flipped: 0x8005 after 0x0005
    // counts as new. A change during a wait restarts the poll count.
    const uint16_t access = n.get_u16(kSp, t.block + 0);
    const uint16_t command = n.get_u16(kSp, t.block + 2);
    const uint16_t ack = n.get_u16(kSp, t.block + 4);
    if (access != t.seen_access) {
        t.seen_access = access;
        t.access_polls = 0;
        ++t.access_toggles;
    }
    if (command != t.seen_command) {
        t.seen_command = command;
        t.command_polls = 0;
    }
    if (ack != t.seen_ack) {
        t.seen_ack = ack;
        t.ack_polls = 0;
        ++t.acknowledges;
    }
}

template <typename Run>
void on_read(NodeSim& n, ToggleSim& t, uint32_t offset, uint32_t length, Run&& run) {
    if (touches(offset, length, t.block + t.access_answer, 2) && due(&t.access_polls, t.access)) {
        const uint16_t s = n.get_u16(kSp, t.block);
        // Bit 1 of the access word asks for an open service and bit 0 is the toggle. The answer
        // repeats both: 3 opens and echoes 3, 1 closes and echoes 1.
        t.open = (s & 2) != 0;
        n.put_u16(kSp, t.block + t.access_answer, static_cast<uint16_t>((s & 1) | (t.open ? 2 : 0)));
    }
    if (touches(offset, length, t.block + t.command_answer, 2) && due(&t.command_polls, t.command)) {
        // The word is read when the echo falls due, so a command overwritten during its wait is
        // not run. The low 15 bits are the code: 0x8005 runs code 5.
        const uint16_t word = n.get_u16(kSp, t.block + 2);
        int16_t status = 0;
        uint16_t detail = 0;
        run(static_cast<uint16_t>(word & 0x7FFF), &status, &detail);
        // A scripted failure replaces the outcome after the command has run, so the command's
        // effects on the entries and the file area remain. It serves one command and clears
        // itself.
        if (t.fail_status != 0) {
            status = t.fail_status;
            detail = t.fail_detail;
            t.fail_status = 0;
        }
        // Status and detail go in before the toggle bit is echoed, so they are already valid once
        // the library sees the bit match.
        n.put_u16(kSp, t.block + t.status, static_cast<uint16_t>(status));
        n.put_u16(kSp, t.block + t.detail, detail);
        const uint16_t answer = n.get_u16(kSp, t.block + t.command_answer);
        n.put_u16(kSp, t.block + t.command_answer, static_cast<uint16_t>((answer & 0x7FFF) | (word & 0x8000)));
    }
    if (touches(offset, length, t.block + t.ack_answer, 2) && due(&t.ack_polls, t.ack))
        n.put_u16(kSp, t.block + t.ack_answer, n.get_u16(kSp, t.block + 4));
}

// ---- memory card -----------------------------------------------------------

void write_card_entry(NodeSim& n, const CardFile* f) {
    // Time and date go in low byte first, the size high byte first. The default stamp's 13:45:30
    // is 13 * 2048 + 45 * 32 + 15 = 0x6DAF, stored as AF 6D; a 27-byte text gives 00 00 00 1B. A
    // null entry sends 80 zeros, so byte 0 tells whether there is a file.
    std::vector<uint8_t> a(16 + 64, 0);
    if (f != nullptr) {
        a[0] = 1;
        const uint16_t t = f->stamp.time(), d = f->stamp.date();
        a[4] = static_cast<uint8_t>(t);
        a[5] = static_cast<uint8_t>(t >> 8);
        a[6] = static_cast<uint8_t>(d);
        a[7] = static_cast<uint8_t>(d >> 8);
        const auto size = static_cast<uint32_t>(f->text.size());
        for (int i = 0; i < 4; ++i) a[8 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
        // Copying at most 63 bytes leaves a NUL at the end of the 64-byte name field.
        std::memcpy(a.data() + 16, f->name.data(), std::min<size_t>(f->name.size(), 63));
    }
    n.put_bytes(kSp, kCardArea, a.data(), static_cast<uint32_t>(a.size()));
}

void run_card(NodeSim& n, CardSim& c, uint16_t code, int16_t* status, uint16_t* detail) {
    const uint32_t b = kCardBlock;
    CardCommand rec{code, n.get_u16(kSp, b + 6), n.get_u16(kSp, b + 40), n.get_u32(kSp, b + 36), "",
                    n.get_u32(kSp, b + 24)};
    if (code == 1 || code == 6) rec.name = text_at(n, kCardArea, std::min<uint32_t>(rec.name_length, 512));
    c.commands.push_back(rec);
    auto find = [&](const std::string& name) {
        for (size_t i = 0; i < c.directory.size(); ++i)
            if (c.directory[i].name == name) return static_cast<int>(i);
        return -1;
    };
    auto missing = [&] {
        *status = -1;
        *detail = c.missing_detail;
    };
    switch (code) {
        case 5:
        case 11: {
            // Code 5 gives the first entry, code 11 the one at a 1-based index. Index 0 wraps to
            // 4294967295 and so gives the empty entry, as does an index past the end.
            const size_t i = code == 5 ? 0 : rec.index - 1u;
            write_card_entry(n, i < c.directory.size() ? &c.directory[i] : nullptr);
            break;
        }
        case 1:
            c.open_file = find(rec.name);
            if (c.open_file < 0) missing();
            break;
        case 3: {
            if (c.open_file < 0) {
                missing();
                break;
            }
            const std::string& text = c.directory[static_cast<size_t>(c.open_file)].text;
            // The text is cut to the buffer length found in the block, and the length word is one
            // less than the bytes sent: 27 bytes give 26. A text_length_word of 0 or more replaces
            // that word but not the data.
            const uint32_t k = std::min<uint32_t>(static_cast<uint32_t>(text.size()), rec.buffer_length);
            n.put_bytes(kSp, kCardArea, text.data(), k);
            n.put_u32(kSp, b + 56, c.text_length_word >= 0 ? static_cast<uint32_t>(c.text_length_word) : k - 1);
            break;
        }
        case 2: c.open_file = -1; break;
        case 6: {
            const int i = find(rec.name);
            if (i < 0) missing();
            else c.directory.erase(c.directory.begin() + i);
            break;
        }
        case 10:
            if (rec.index == 0 || rec.index > c.directory.size()) missing();
            else c.directory.erase(c.directory.begin() + (rec.index - 1));
            break;
        case 8: break;
        default: *status = 1;
    }
}

// ---- USB memory --------------------------------------------------------------

void run_usb(NodeSim& n, UsbSim& u, uint16_t code, int16_t* status, uint16_t* detail) {
    const uint32_t b = kUsbBlock;
    UsbCommand rec{code, n.get_u16(kSp, b + 6), n.get_u16(kSp, b + 40), n.get_u16(kSp, b + 42),
                   n.get_u32(kSp, b + 44), text_at(n, kUsbArea, 256), ""};
    if (code == 6 || code == 12) rec.second = text_at(n, kUsbArea + static_cast<uint32_t>(rec.path.size()) + 1, 36);
    u.commands.push_back(rec);
    auto split = [](const std::string& path, std::string* folder, std::string* name) {
        const size_t k = path.find_last_of('\\');
        *folder = k == std::string::npos ? "" : k == 0 ? "\\" : path.substr(0, k);
        *name = k == std::string::npos ? path : path.substr(k + 1);
    };
    auto find = [&](const std::string& path) {
        std::string folder, name;
        split(path, &folder, &name);
        for (size_t i = 0; i < u.entries.size(); ++i)
            if (u.entries[i].folder == folder && u.entries[i].name == name) return static_cast<int>(i);
        return -1;
    };
    auto fail = [&](uint16_t d) {
        *status = 1;
        *detail = d;
    };
    // Positions in codes 5 and 12 count within this list. Its pointers refer into u.entries, so
    // they must not be used after an entry is added or erased.
    std::vector<const UsbEntry*> listing;
    for (const UsbEntry& e : u.entries)
        if (e.folder == rec.path) listing.push_back(&e);
    switch (code) {
        case 5: {
            const bool long_names = (rec.mode & 0x40) != 0;
            const uint32_t stride = long_names ? 128 : 64;
            std::vector<uint8_t> area(8, 0);
            uint32_t k = 0;
            // `first` is 1-based. In \DATA as installed, first 2 and count 10 give one record,
            // B.NC with position 2, and 8 + 64 = 72 bytes with short names. A first of 0 wraps to
            // the largest value and leaves the header alone.
            for (uint32_t i = rec.first - 1; i < listing.size() && k < rec.count; ++i, ++k) {
                const UsbEntry& e = *listing[i];
                std::vector<uint8_t> a(stride, 0);
                const uint16_t words[4] = {e.info1, e.info2, e.stamp.time(), e.stamp.date()};
                for (int w = 0; w < 4; ++w) {
                    a[2 * w] = static_cast<uint8_t>(words[w] >> 8);
                    a[2 * w + 1] = static_cast<uint8_t>(words[w]);
                }
                const uint32_t longs[2] = {e.size, i + 1};
                for (int w = 0; w < 2; ++w)
                    for (int j = 0; j < 4; ++j) a[8 + 4 * w + j] = static_cast<uint8_t>(longs[w] >> (24 - 8 * j));
                std::memcpy(a.data() + 16, e.name.data(), std::min<size_t>(e.name.size(), 36));
                if (long_names) std::memcpy(a.data() + 64, e.long_name.data(), std::min<size_t>(e.long_name.size(), 64));
                area.insert(area.end(), a.begin(), a.end());
            }
            // listed_count alters the number in the header, not the records that follow it.
            const auto count = static_cast<uint16_t>(u.listed_count >= 0 ? u.listed_count : static_cast<int32_t>(k));
            for (int j = 0; j < 4; ++j) area[j] = static_cast<uint8_t>(u.header_value >> (24 - 8 * j));
            area[4] = static_cast<uint8_t>(count >> 8);
            area[5] = static_cast<uint8_t>(count);
            area[7] = u.header_flags;
            n.put_bytes(kSp, kUsbArea, area.data(), static_cast<uint32_t>(area.size()));
            break;
        }
        case 7:
            if (find(rec.path) >= 0) {
                fail(536);
                break;
            }
            {
                UsbEntry e;
                split(rec.path, &e.folder, &e.name);
                e.is_folder = true;
                u.entries.push_back(e);
            }
            break;
        case 8:
        case 9: {
            const int i = find(rec.path);
            // Code 8 erases files and code 9 folders; a path of the other kind fails like a
            // missing one.
            if (i < 0 || u.entries[static_cast<size_t>(i)].is_folder != (code == 9)) fail(772);
            else u.entries.erase(u.entries.begin() + i);
            break;
        }
        case 6: {
            const int i = find(rec.path);
            if (i < 0) fail(772);
            else u.entries[static_cast<size_t>(i)].name = rec.second;
            break;
        }
        case 11: {
            const int i = find(rec.path);
            // Absence is an answer here, not an error: 0 missing, 1 file, 2 folder, with status 0.
            const uint8_t answer = i < 0 ? 0 : (u.entries[static_cast<size_t>(i)].is_folder ? 2 : 1);
            n.put_bytes(kSp, kUsbArea, &answer, 1);
            break;
        }
        case 12: {
            // Counting from 1 leaves 0 for not found. The result equals the position a listing
            // writes at +12 of its record, so it can serve as a listing's `first`.
            uint32_t position = 0;
            for (size_t i = 0; i < listing.size(); ++i)
                if (listing[i]->name == rec.second) position = static_cast<uint32_t>(i + 1);
            if (position == 0) {
                fail(772);
                break;
            }
            n.put_u32(kSp, kUsbArea + 20, position);
            break;
        }
        default: *status = 2;
    }
}

void lay_out(NodeSim& n, int table, uint32_t block, uint32_t area) {
    add_table(n, table, 16);
    table_put_u32(n, table, 4, block);
    table_put_u32(n, table, 12, area);
}

}  // namespace

bool touches(uint32_t offset, uint32_t length, uint32_t field, uint32_t bytes) {
    // Both ranges are half-open: 4 bytes read at 44 touch a 2-byte field at 46 but not one at 48.
    return offset < field + bytes && field < offset + length;
}

bool due(int* polls, const EchoPolicy& p) {
    // With after_polls 2, two polls pass and the third is answered. Under `never` the count is
    // left alone, so the wait stays pending and a later policy change can still end it.
    if (*polls < 0 || p.never) return false;
    if (*polls >= p.after_polls) {
        *polls = -1;
        return true;
    }
    ++*polls;
    return false;
}

void install_card_usb_sim(NodeSim& node) {
    auto s = std::make_shared<Services>();
    node.keep(s);
    s->card.t = ToggleSim{};
    s->card.t.block = kCardBlock;
    s->card.t.access_answer = 44;
    s->card.t.command_answer = 46;
    s->card.t.ack_answer = 48;
    s->card.t.status = 52;
    s->card.t.detail = 54;
    s->card.directory = {{"O0001", "%\nO0001(FIRST PART)\nG00X0\n%", {}},
                         {"O0002", "%\nO0002(SECOND)\nM30\n%", {2023, 12, 31, 23, 59, 58}}};
    s->usb.t.block = kUsbBlock;
    // These answer offsets lie 4 bytes beyond the card's, as this block holds a listing's first
    // position at +44 to +47.
    s->usb.t.access_answer = 48;
    s->usb.t.command_answer = 50;
    s->usb.t.ack_answer = 52;
    s->usb.t.status = 56;
    s->usb.t.detail = 58;
    s->usb.entries = {{"\\", "DATA", true, 0, 0x0102, 0x0304, {}, "DATA"},
                      {"\\DATA", "A.NC", false, 1200, 0x0102, 0x0304, {}, "A PROGRAM.NC"},
                      {"\\DATA", "B.NC", false, 3400, 0x0506, 0x0708, {2001, 2, 3, 4, 5, 6}, "B PROGRAM.NC"}};
    node.mailboxes.memory_watchers.push_back([p = s](NodeSim& n, bool write, uint16_t space, uint32_t offset,
                                                 uint32_t length) {
        if (space != kSp) return;
        for (ToggleSim* t : {&p->card.t, &p->usb.t}) {
            // Writes to the file areas fall outside these 64 bytes; their text is picked up when a
            // command runs.
            if (!touches(offset, length, t->block, 64)) continue;
            if (write) {
                on_write(n, *t);
            } else if (t == &p->card.t) {
                on_read(n, *t, offset, length,
                        [&](uint16_t code, int16_t* st, uint16_t* d) { run_card(n, p->card, code, st, d); });
            } else {
                on_read(n, *t, offset, length,
                        [&](uint16_t code, int16_t* st, uint16_t* d) { run_usb(n, p->usb, code, st, d); });
            }
        }
    });
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry()[&node] = s;
}

void add_card_usb_tables(NodeSim& node) {
    lay_out(node, 196, kCardBlock, kCardArea);
    lay_out(node, 237, kUsbBlock, kUsbArea);
    // run_card takes the buffer length from the block, so a changed buffer_length has no effect
    // until it is written there.
    node.put_u32(kSp, kCardBlock + 24, card_sim(node).buffer_length);
}

void reset_card_usb_blocks(NodeSim& node) {
    for (ToggleSim* t : {&card_sim(node).t, &usb_sim(node).t}) {
        for (uint32_t i = 0; i < 64; i += 2)
            if (i != 24) node.put_u16(kSp, t->block + i, 0);
        // The seen words must return to 0 together with the block. If seen_command kept 0x8005,
        // the same word posted after the reset would not count as a change. The -1 counts drop any
        // echo still pending.
        t->seen_access = t->seen_command = t->seen_ack = 0;
        t->access_polls = t->command_polls = t->ack_polls = -1;
        t->open = false;
        t->fail_status = 0;
    }
}

// Throws std::out_of_range for a node without the services. The mutex covers the map lookup, not
// later use of the reference.
CardSim& card_sim(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    return registry().at(&node)->card;
}

UsbSim& usb_sim(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    return registry().at(&node)->usb;
}

}  // namespace sim
