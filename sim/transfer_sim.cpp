/*
 * Simulates program transfer on the controller side: streamed downloads, uploads and verifies,
 * copies between program memory and a set of named files, and a ring of DNC blocks in node memory.
 * Streams and file requests meet in the node's program store, and text passes through
 * split_programs on its way to being stored or compared. The handlers share one TransferSim per
 * node, which holds the files, the answer knobs and the counters. install_transfer_sim must run
 * before transfer_sim can find that object, and add_dnc_area lays out the DNC memory that the
 * other DNC methods work on.
 */
#include "sim/transfer_sim.h"

#include <memory>
#include <tuple>
#include <mutex>

#include "sim/mailbox_engine.h"
#include "sim/model.h"
#include "sim/program_store.h"

namespace sim {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kStatusOk = 0;
constexpr uint16_t kStatusNotFound = 12;
constexpr uint16_t kDncDescriptor = 262;
constexpr uint16_t kDefaultBlocks = 8;
constexpr uint16_t kDefaultBlockSize = 256;

// Guards the registry map alone. The TransferSim found through it is used after the lock is
// released.
std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
std::map<const NodeSim*, std::shared_ptr<TransferSim>>& registry() {
    static std::map<const NodeSim*, std::shared_ptr<TransferSim>> sims;
    return sims;
}

// A path past the store's last one falls back to path 0, which keeps the index into the per-path
// program lists in range.
int path_of(const MailboxCall& c) { return c.path < kStorePaths ? c.path : 0; }

// The text ends at the first NUL, so padding behind a name does not become part of it. Without a
// NUL the whole payload counts.
std::string payload_text(const MailboxCall& c) {
    std::string s(c.payload.begin(), c.payload.end());
    const size_t nul = s.find('\0');
    return nul == std::string::npos ? s : s.substr(0, nul);
}

// A program without text reads as its name on a line, so uploads and punches still deliver
// something for it and a verify has a text to compare.
std::string text_of(const StoredProgram& p) { return p.text.empty() ? p.name + "\n" : p.text; }

// Replaces the text of a program that exists, else adds one. A name of O and a nonzero number is
// looked up by number; other names are looked up in the current folder and added there.
void store_program(ProgramStore& s, int path, const std::string& name, const std::string& text) {
    const uint32_t number = name.size() > 1 && name[0] == 'O' ? static_cast<uint32_t>(std::stoul(name.substr(1))) : 0;
    StoredProgram* p = number != 0 ? s.find_number(path, number) : s.find_program(path, s.current_folder + name);
    if (p == nullptr) {
        if (number != 0) {
            p = &s.add_program(path, number);
        } else {
            StoredProgram q;
            q.folder = s.current_folder;
            q.name = name;
            s.programs[path].push_back(q);
            // The pointer is taken after the push, because growing the vector may move its
            // elements.
            p = &s.programs[path].back();
        }
    }
    p->text = text;
    p->size = static_cast<uint32_t>(text.size());
}

// Matches the bare name or the full path, and the first match in store order wins. The pointer
// goes into the path's program list, so it must not be kept across a store.
const StoredProgram* find_named(ProgramStore& s, int path, const std::string& name) {
    for (const StoredProgram& p : s.programs[path]) {
        if (p.name == name || p.path() == name) return &p;
    }
    return nullptr;
}

// What an upload delivers: the programs in number order between "%" lines.
std::string upload_text(ProgramStore& s, int path, uint32_t first, uint32_t last, const std::string& name) {
    std::string out = "%\n";
    for (const StoredProgram& p : s.programs[path]) {
        // A name, when given, decides alone and the number range is ignored. Without one the range
        // is inclusive at both ends.
        if (!name.empty() ? (p.name != name && p.path() != name) : (p.number < first || p.number > last)) continue;
        out += text_of(p);
    }
    return out + "%";
}

MailboxAnswer status(uint16_t st) {
    MailboxAnswer a;
    a.status = st;
    return a;
}

// Programs named in "<name>" or "//path" texts, and the file in quotes.
void split_listed(const std::string& text, std::string* name, std::string* file) {
    const size_t q = text.find('"');
    std::string head = q == std::string::npos ? text : text.substr(0, q);
    if (q != std::string::npos) {
        const size_t q2 = text.find('"', q + 1);
        *file = text.substr(q + 1, q2 == std::string::npos ? std::string::npos : q2 - q - 1);
    }
    if (!head.empty() && head.back() == ',') head.pop_back();
    if (head.size() >= 2 && head.front() == '<' && head.back() == '>') head = head.substr(1, head.size() - 2);
    *name = head;
}

void install_streams(NodeSim& node, std::shared_ptr<TransferSim> t) {
    MailboxEngine& m = node.mailboxes;
    NodeSim* n = &node;
    // Makes the plan for one download command. The outer plan only carries the direction and a
    // builder; the builder runs per call and reads the knobs then, so a test can change rates or
    // the refusal between transfers.
    auto download = [n, t](bool verify, bool named) {
        StreamSpec plan;
        plan.upload = false;
        plan.build = [n, t, verify, named](const MailboxCall& call) {
            StreamSpec p;
            p.upload = false;
            p.rate = t->download_rate;
            p.every = t->download_every;
            if (t->refuse_status != 0) {
                p.refuse = true;
                p.refusal = status(t->refuse_status);
                return p;
            }
            const int path = path_of(call);
            const std::string name = named ? payload_text(call) : "";
            // Runs once the data is in, so path and name are captured by value and do not depend
            // on the call that opened the stream.
            p.finish = [n, t, verify, path, name](const Bytes& received) {
                ProgramStore& s = program_store(*n);
                // The name from the request serves parts that carry no O number of their own;
                // parts with a number keep it.
                const auto programs = split_programs(std::string(received.begin(), received.end()), name);
                for (const auto& [pname, text] : programs) {
                    if (!verify) {
                        store_program(s, path, pname, text);
                        continue;
                    }
                    const StoredProgram* stored = find_named(s, path, pname);
                    // A verify stops at the first program that is missing or differs by even one
                    // character, and it stores nothing.
                    if (stored == nullptr || text_of(*stored) != text) return status(t->verify_status);
                }
                return status(kStatusOk);
            };
            return p;
        };
        return plan;
    };
    // Each row gives the command, whether it only compares, and whether its payload names the
    // program. Commands from 0x3000 up are registered under class 3, the others under class 1.
    for (auto [cmd, verify, named] : {std::tuple{0x2011, false, false}, {0x3004, false, false}, {0x20EE, false, true},
                                      {0x3033, false, true}, {0x2013, true, false}, {0x3006, true, false},
                                      {0x20F6, true, true}, {0x3036, true, true}}) {
        m.stream(cmd >= 0x3000 ? 3 : 1, static_cast<uint16_t>(cmd), download(verify, named));
    }
    auto upload = [n, t](int form) {
        StreamSpec plan;
        plan.build = [n, t, form](const MailboxCall& call) {
            StreamSpec p;
            p.rate = t->upload_rate;
            p.every = t->upload_every;
            if (t->refuse_status != 0) {
                p.refuse = true;
                p.refusal = status(t->refuse_status);
                return p;
            }
            ProgramStore& s = program_store(*n);
            const int path = path_of(call);
            std::string text;
            // Form 0 takes everything, form 1 the number range in args[0] to args[1], form 2 the
            // program named in the payload.
            switch (form) {
                case 0: text = upload_text(s, path, 0, 0xFFFFFFFF, ""); break;
                case 1: text = upload_text(s, path, call.args[0], call.args[1], ""); break;
                default: text = upload_text(s, path, 0, 0, std::string(call.payload.begin(), call.payload.end())); break;
            }
            // The text is copied when the stream is built, so a program stored while the upload
            // runs does not alter what is delivered.
            p.data.assign(text.begin(), text.end());
            return p;
        };
        return plan;
    };
    for (auto [cmd, form] : {std::pair{0x200F, 0}, {0x3002, 0}, {0x216F, 0}, {0x3053, 0}, {0x205D, 1}, {0x300F, 1},
                             {0x20ED, 2}, {0x3032, 2}}) {
        m.stream(cmd >= 0x3000 ? 3 : 1, static_cast<uint16_t>(cmd), upload(form));
    }
    // The reset some starts send first when the controller does not start them.
    m.on(0, 0x0055, [](const MailboxCall&) { return status(kStatusOk); });
}

void install_files(NodeSim& node, std::shared_ptr<TransferSim> t) {
    MailboxEngine& m = node.mailboxes;
    NodeSim* n = &node;
    // The text is sent with its closing NUL, which the count includes: a text of 3 characters
    // gives a count of 4. When the flag is false the answer is a plain success without payload.
    auto answer_text = [t](bool bg) {
        MailboxAnswer a;
        if (bg) {
            std::string s = t->answer_text;
            a.type = 4;
            a.count = static_cast<int16_t>(s.size() + 1);
            a.payload.assign(s.begin(), s.end());
            a.payload.push_back(0);
        }
        return a;
    };
    // Punch: the programs the request names into its file.
    auto punch = [n, t, answer_text](int form) {
        return [n, t, form, answer_text](const MailboxCall& c) {
            ProgramStore& s = program_store(*n);
            const int path = path_of(c);
            std::string file = payload_text(c);
            std::string name;
            std::string out;
            if (form == 3) split_listed(payload_text(c), &name, &file);
            for (const StoredProgram& p : s.programs[path]) {
                const bool take = form == 0   ? p.number == c.args[0]
                                  : form == 1 ? true
                                  : form == 2 ? (p.number >= c.args[0] && p.number <= c.args[1])
                                              : (p.name == name || p.path() == name);
                // Each program is closed with a % line, the separator split_programs cuts at, so a
                // punched file can be read back program by program.
                if (take) out += text_of(p) + "%\n";
            }
            // Nothing selected means no file is written, and an existing file of that name keeps
            // its content.
            if (out.empty()) return status(kStatusNotFound);
            t->files[file] = out;
            // In the range form args[1] is already the last number, so the choice of answer moves
            // to a flag bit there.
            return answer_text(form == 2 ? (c.flags & 0x20) != 0 : c.args[1] != 0);
        };
    };
    for (auto [c1, c3, form] : {std::tuple{0x209D, 0x3018, 0}, {0x209E, 0x3019, 1}, {0x209F, 0x301A, 2}, {0x20EF, 0x3034, 3}}) {
        m.on(1, static_cast<uint16_t>(c1), punch(form));
        m.on(3, static_cast<uint16_t>(c3), punch(form));
    }
    m.on(3, 0x305B, punch(3));
    // Read: the programs of a file into the program memory.
    auto read = [n, t, answer_text](bool listed) {
        return [n, t, listed, answer_text](const MailboxCall& c) {
            std::string file = payload_text(c);
            std::string name;
            // The listed commands always carry a quoted file; for the others a quote in the
            // payload is what shows that form. Otherwise the whole payload is the file name.
            if (listed || file.find('"') != std::string::npos) split_listed(payload_text(c), &name, &file);
            auto it = t->files.find(file);
            if (it == t->files.end()) return status(kStatusNotFound);
            ProgramStore& s = program_store(*n);
            for (const auto& [pname, text] : split_programs(it->second)) {
                if (c.command == 0x20A0 || c.command == 0x301B) {
                    // These two commands store just the program numbered args[0]. The comparison
                    // works on plain numbers because split_programs drops leading zeros: O0012 in
                    // the file matches 12.
                    if (pname != "O" + std::to_string(c.args[0])) continue;
                }
                store_program(s, path_of(c), pname, text);
            }
            return answer_text(c.args[1] != 0);
        };
    };
    for (auto [c1, c3, listed] : {std::tuple{0x20A0, 0x301B, false}, {0x20A1, 0x301C, false}, {0x20F0, 0x3035, true}}) {
        m.on(1, static_cast<uint16_t>(c1), read(listed));
        m.on(3, static_cast<uint16_t>(c3), read(listed));
    }
    m.on(3, 0x305C, read(true));
    // Verify: the file against the program memory.
    auto verify = [n, t](const MailboxCall& c) {
        std::string file = payload_text(c);
        std::string name;
        if (c.command == 0x3057) split_listed(payload_text(c), &name, &file);
        auto it = t->files.find(file);
        if (it == t->files.end()) return status(kStatusNotFound);
        ProgramStore& s = program_store(*n);
        for (const auto& [pname, text] : split_programs(it->second)) {
            const StoredProgram* p = find_named(s, path_of(c), pname);
            if (p == nullptr || text_of(*p) != text) return status(t->verify_status);
        }
        return status(kStatusOk);
    };
    m.on(3, 0x3056, verify);
    m.on(3, 0x3057, verify);
    m.on(0, 0x0072, [t](const MailboxCall&) {
        ++t->stops;
        return status(kStatusOk);
    });
    m.on(1, 0x21AA, [t](const MailboxCall& c) {
        // Each request is recorded with its path and first argument, in order of arrival, for a
        // test to look at afterwards.
        t->holds.emplace_back(c.path, c.args[0]);
        return status(kStatusOk);
    });
    // Data punch and read of the data kind 2 (the others are not served).
    for (auto [cls, cmd] : {std::pair{1, 0x20A3}, {3, 0x301E}, {1, 0x20A2}, {3, 0x301D}}) {
        const bool punch_data = cmd == 0x20A3 || cmd == 0x301E;
        m.on(static_cast<uint32_t>(cls), static_cast<uint16_t>(cmd), [t, punch_data](const MailboxCall& c) {
            const std::string file = payload_text(c);
            // A punch puts a fixed text under the file name. A read only checks that the file
            // exists and leaves the program memory alone.
            if (punch_data) t->files[file] = "DATA\n";
            return status(punch_data || t->files.count(file) ? kStatusOk : kStatusNotFound);
        });
    }
    // Data punch: two values come back in an 84-byte record.
    m.on(3, 0x3066, [t](const MailboxCall&) {
        MailboxAnswer a;
        a.type = 7;
        a.count = 1;
        a.payload.assign(84, 0);
        for (int k = 0; k < 2; ++k) {
            const uint32_t v = t->data_punch_values[k];
            // The values are written high byte first, at bytes 0 to 3 and 4 to 7: 0x01020304
            // becomes 01 02 03 04. The rest of the record stays zero.
            for (int b = 0; b < 4; ++b) a.payload[4 * k + b] = static_cast<uint8_t>(v >> (24 - 8 * b));
        }
        return a;
    });
}

}  // namespace

// Cuts the text at each % and returns name and text pairs. From "%\nO0012\nG0\n%" the empty part
// before the first % is skipped, and the other gives the name O12 with the text "O0012\nG0\n".
// Only the start of a part is searched for a number, so a further O line inside it stays in the
// text.
std::vector<std::pair<std::string, std::string>> split_programs(const std::string& text, const std::string& name) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('%', at);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(at, end - at);
        // Steps over the %. When none was left, this lands past the end and stops the loop.
        at = end + 1;
        const size_t start = part.find_first_not_of("\r\n ");
        if (start == std::string::npos) continue;
        part = part.substr(start);
        size_t digits = 1;
        while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') ++digits;
        // At least one digit must follow the O; a part that begins otherwise takes the given name,
        // or is dropped when there is none.
        if (part[0] == 'O' && digits > 1) {
            out.emplace_back("O" + std::to_string(std::stoul(part.substr(1, digits - 1))), part);
        } else if (!name.empty()) {
            out.emplace_back(name, part);
        }
    }
    return out;
}

// Writes the ring's descriptor and its block table. Each table entry takes 8 bytes, with the byte
// count at +0 and the buffer offset at +4. Buffers lie back to back, so with 256-byte blocks entry
// 2 points 512 bytes past the first. The read and write indexes are left alone; set_dnc_indexes
// sets them.
void TransferSim::set_dnc_ring(NodeSim& n, uint16_t count, uint16_t size) {
    const uint32_t d = descriptor_offset(n, kDncDescriptor);
    n.win_put_u16(d + 0, count);
    n.win_put_u32(d + 4, kDncBlockTable);
    n.win_put_u16(d + 8, size);
    n.win_put_u32(d + 20, link_address(kDncMirrorSpace, kDncMirrorOffset));
    n.win_put_u32(d + 28, kDncRingHeader);
    for (uint32_t i = 0; i < count; ++i) {
        n.win_put_u16(kDncBlockTable + 8 * i, 0);
        n.win_put_u32(kDncBlockTable + 8 * i + 4, kDncBuffers + i * size);
    }
}

// Plays the controller's part as reader: takes up to `blocks` filled blocks and appends their
// bytes to `executed`. Equal indexes mean an empty ring, so it may take fewer than asked. The
// write index must be below the block count, or the reader cannot meet it.
void TransferSim::consume(NodeSim& n, uint32_t blocks) {
    const uint32_t d = descriptor_offset(n, kDncDescriptor);
    const uint32_t count = n.win_get_u16(d + 0);
    uint32_t r = n.win_get_u16(kDncRingHeader + 0);
    const uint32_t w = n.win_get_u16(kDncRingHeader + 2);
    for (; blocks > 0 && r != w && count > 0; --blocks) {
        const uint32_t bytes = n.win_get_u16(kDncBlockTable + 8 * r);
        const uint32_t at = n.win_get_u32(kDncBlockTable + 8 * r + 4);
        for (uint32_t k = 0; k < bytes; ++k) executed.push_back(static_cast<char>(n.peek(n.window_space(), n.window_base() + at + k)));
        // With 8 blocks, a read index of 7 and a write index of 1, blocks 7 and 0 are taken and
        // the read index ends at 1.
        r = r + 1 == count ? 0 : r + 1;
    }
    // Only the read index is written back, since the write index belongs to the side that fills
    // the ring.
    n.win_put_u16(kDncRingHeader + 0, static_cast<uint16_t>(r));
}

void TransferSim::set_dnc_state(NodeSim& n, int16_t state) { n.win_put_u16(kDncControlBlock + 0, static_cast<uint16_t>(state)); }
void TransferSim::set_dnc_error(NodeSim& n, int16_t error) { n.win_put_u16(kDncControlBlock + 2, static_cast<uint16_t>(error)); }
// The name field is 16 bytes from +4 of the control block, behind the state and error words.
// Shorter names are filled with zeros, which also clears a longer earlier name; longer ones are
// cut and then have no closing zero.
void TransferSim::set_dnc_name(NodeSim& n, const std::string& name) {
    for (uint32_t i = 0; i < 16; ++i)
        n.poke(n.window_space(), n.window_base() + kDncControlBlock + 4 + i, i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}
void TransferSim::set_dnc_indexes(NodeSim& n, uint16_t read, uint16_t write) {
    n.win_put_u16(kDncRingHeader + 0, read);
    n.win_put_u16(kDncRingHeader + 2, write);
}
int16_t TransferSim::dnc_state(const NodeSim& n) const { return static_cast<int16_t>(n.win_get_u16(kDncControlBlock)); }

void TransferSim::add_dnc_area(NodeSim& node) {
    // Transfer descriptor 1 points at the DNC control block.
    if (node.win_get_u16(76) < 2) node.win_put_u16(76, 2);
    // The table's offset is read from the node's memory, so the node must have its transfer
    // descriptors laid out before this call. Entries are 8 bytes long, which puts entry 1 at +8.
    const uint32_t table = node.win_get_u32(80);
    node.win_put_u16(table + 8, 1);
    node.win_put_u16(table + 10, 0);
    node.win_put_u32(table + 12, kDncControlBlock);
    set_dnc_ring(node, kDefaultBlocks, kDefaultBlockSize);
    set_dnc_state(node, 1);
    set_dnc_name(node, "O1234");
    // Calling again lays the area out afresh, but a second watcher would only repeat the work of
    // the first.
    if (dnc_watched) return;
    dnc_watched = true;
    // Only the state word's own write, in the window the area was laid out in.
    const uint32_t window = node.window_word;
    node.mailboxes.memory_watchers.push_back([window](NodeSim& n, bool write, uint16_t space, uint32_t offset,
                                                      uint32_t length) {
        const uint32_t at = n.window_base() + kDncControlBlock;
        if (!write || n.window_word != window || space != n.window_space() || offset != at || length != 2) return;
        // An aborted operation's blocks not yet taken are never executed.
        if (static_cast<int16_t>(n.win_get_u16(kDncControlBlock)) != kDncAbortCode) return;
        // Moving the read index up to the write index empties the ring: with read 2 and write 5
        // both become 5, and a later consume takes nothing.
        n.win_put_u16(kDncRingHeader + 0, n.win_get_u16(kDncRingHeader + 2));
    });
}

// The node and the registry share ownership of the object, so the returned reference stays good
// while either holds it. A second install on the same node replaces the registry entry.
TransferSim& install_transfer_sim(NodeSim& node) {
    auto t = std::make_shared<TransferSim>();
    node.keep(t);
    install_streams(node, t);
    install_files(node, t);
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry()[&node] = t;
    return *t;
}

TransferSim& transfer_sim(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    // at() throws std::out_of_range for a node that has no transfer simulation installed.
    return *registry().at(&node);
}

}  // namespace sim
