/*
 * Answers a node's program-memory requests out of one ProgramStore per node. The install function
 * at the end fills a new store, registers a handler per request on the node's mailboxes and
 * records the store by node address, so that tests can fetch it and edit it. Handlers decode names
 * from the payload, look programs and folders up in the store's plain vectors and pack the result
 * big-endian with the small put and add helpers. Because requests and tests share that one store,
 * a change by either shows in the next answer. The directory request alone answers with a stream
 * plan instead of a single answer.
 */
#include "sim/program_store.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace sim {
namespace {

constexpr char kDefaultFolder[] = "//CNC_MEM/USER/PATH1/";
constexpr uint16_t kStatusNotFound = 12;  // the library reads it as "no more" (3)
constexpr uint16_t kStatusExists = 9;
constexpr uint16_t kStatusBusyMerge = 41;
constexpr size_t kFolderEntryBytes = 128;
constexpr size_t kSubdirEntryBytes = 40;

// Function-local statics are built on first use, so the map and its mutex work even when a node is
// set up during static initialization elsewhere.
std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
// Holding a shared_ptr here keeps a store alive on its own account. Nothing in this file erases an
// entry; installing on the same node address again replaces it.
std::map<const NodeSim*, std::shared_ptr<ProgramStore>>& registry() {
    static std::map<const NodeSim*, std::shared_ptr<ProgramStore>> stores;
    return stores;
}

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits, high byte first: 0x1234 becomes 12 34. Higher bits are dropped, which
// the callers passing 32-bit values rely on. The buffer must already reach at + 2.
void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}
// Copies at most `field` bytes and adds no NUL. Callers start from zeroed buffers, so a text ends
// in NUL only where the field passed is shorter than the room reserved for it.
void put_text(Bytes& b, size_t at, const std::string& s, size_t field) {
    std::memcpy(b.data() + at, s.data(), std::min(s.size(), field));
}

// The text of a payload field: up to its NUL or the field's end.
std::string field_text(const MailboxCall& c, size_t at, size_t field) {
    // An empty payload is an empty name (its data pointer may be null).
    if (c.payload.size() <= at) return {};
    // The read is bounded by what really arrived: with a field of 244 and a payload of 10 bytes at
    // offset 0, n is 10, so a name sent without a NUL still ends at the payload's end.
    const size_t n = std::min(field, c.payload.size() - at);
    const char* p = reinterpret_cast<const char*>(c.payload.data() + at);
    return std::string(p, strnlen(p, n));
}

MailboxAnswer status_only(uint16_t status) {
    MailboxAnswer a;
    a.status = status;
    return a;
}

// Same as answer_bytes but with answer type 4. Handlers that must keep the type answer_bytes sets
// call that one directly.
MailboxAnswer bytes4(const Bytes& b, uint16_t status = 0) {
    MailboxAnswer a = answer_bytes(b, status);
    a.type = 4;
    return a;
}

// "O1234" gives 1234 and "O0012" gives 12, while "O", "O12A" and "MAIN" give 0. The directory
// leaves out number 0, so programs with such names can be reached by path but are not listed
// there.
uint32_t number_of(const std::string& name) {
    if (name.size() < 2 || name[0] != 'O') return 0;
    uint32_t v = 0;
    for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        v = v * 10 + static_cast<uint32_t>(name[i] - '0');
    }
    return v;
}

// The search starts at size - 2 to step over the trailing slash: "//CNC_MEM/USER/" gives
// "//CNC_MEM/". The result keeps its own slash, so it compares directly with stored folder paths.
std::string parent_of(const std::string& folder) {
    if (folder.size() < 2) return {};
    const size_t slash = folder.rfind('/', folder.size() - 2);
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// Folder comparisons are exact string matches on paths ending in a slash, so each folder name from
// a request goes through here first. An empty path stays empty.
std::string with_slash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// A bare name stands for a program of the current folder.
std::string full_path(const ProgramStore& s, const std::string& path) {
    return path.find('/') == std::string::npos ? s.current_folder + path : path;
}

// The folder part keeps its slash, as StoredProgram::path() joins folder and name without adding
// one. A path ending in a slash gives an empty name.
void split(const std::string& path, std::string* folder, std::string* name) {
    const size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path index beyond the store's arrays falls back to path 0, so the result can index `programs`
// directly.
int path_of(const MailboxCall& c) { return c.path < kStorePaths ? c.path : 0; }

// Fixed layout: kind at 0, six date words from 2, size at 20, number at 24, name at 28, comment at
// 64, time at 116. Each text limit is one byte less than the room up to the next field or the
// entry's end, so a NUL always remains. Folders pass a null program; their own word then takes the
// place of the size.
Bytes folder_entry(uint16_t kind, const std::string& name, const StoredProgram* p, uint32_t word) {
    Bytes e(kFolderEntryBytes, 0);
    put16(e, 0, kind);
    for (int w = 0; w < 6; ++w) put16(e, 2 + 2 * static_cast<size_t>(w), p != nullptr ? p->date[w] : 0);
    put32(e, 20, p != nullptr ? p->size : word);
    put32(e, 24, p != nullptr ? p->number : 0);
    put_text(e, 28, name, 35);
    if (p != nullptr) {
        put_text(e, 64, p->comment, 51);
        put_text(e, 116, p->time, 11);
    }
    return e;
}

// An item is a 16-bit length, a 16-bit tag and the data. The length counts its own 4 header bytes,
// so a 4-byte number makes an item of length 8.
void add_item(Bytes& data, uint16_t tag, const uint8_t* bytes, size_t n) {
    const size_t at = data.size();
    data.resize(at + 4 + n);
    put16(data, at, static_cast<uint32_t>(4 + n));
    put16(data, at + 2, tag);
    if (n > 0) std::memcpy(data.data() + at + 4, bytes, n);
}

void add_u32_item(Bytes& data, uint16_t tag, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    add_item(data, tag, b, 4);
}

// The text is cut to 75 characters and its NUL is sent and counted: "ABC" gives a length of 4 + 3
// + 1 = 8.
void add_text_item(Bytes& data, uint16_t tag, const std::string& text) {
    const std::string t = text.substr(0, 75);
    add_item(data, tag, reinterpret_cast<const uint8_t*>(t.c_str()), t.size() + 1);
}

// The directory stream of one request: arguments start, count and type.
StreamSpec directory_plan(ProgramStore& s, const MailboxCall& c) {
    StreamSpec plan;
    plan.rate = s.directory_rate;
    plan.every = s.directory_every;
    const auto& list = s.programs[path_of(c)];
    // The start argument is the lowest program number wanted, not a position in the list. With the
    // repeat fault set it is ignored, so a client asking from the last number onward gets the
    // first batch again.
    const uint32_t start = s.directory_repeat != 0 ? 0 : c.args[0];
    const uint32_t wanted = c.args[1] + static_cast<uint32_t>(s.extra_entries);
    // Offsets of the items' length fields, kept so the bad-length fault can find one after the
    // stream is built. Each program adds four, or five with the time text; with four, index 5 is
    // the second program's comment.
    std::vector<size_t> item_starts;
    uint32_t sent = 0;
    for (const StoredProgram& p : list) {
        // Skipped programs must not count toward `wanted`, so this test comes before the limit.
        if (p.number < start || p.number == 0) continue;
        if (sent == wanted) break;
        ++sent;
        item_starts.push_back(plan.data.size());
        add_u32_item(plan.data, 0, p.number);
        item_starts.push_back(plan.data.size());
        add_text_item(plan.data, 1, p.comment);
        item_starts.push_back(plan.data.size());
        add_u32_item(plan.data, 2, p.size);
        // The first date word takes two bytes and the other five one byte each, which makes the 7
        // data bytes.
        uint8_t date[7] = {static_cast<uint8_t>(p.date[0] >> 8), static_cast<uint8_t>(p.date[0])};
        for (int i = 0; i < 5; ++i) date[2 + i] = static_cast<uint8_t>(p.date[1 + i]);
        item_starts.push_back(plan.data.size());
        add_item(plan.data, 3, date, sizeof date);
        if (c.args[2] == 4) {
            item_starts.push_back(plan.data.size());
            add_text_item(plan.data, 4, p.time);
        }
    }
    // No match is a refusal, not an empty stream. A request for zero entries ends here too, since
    // the loop stops before its first program.
    if (sent == 0) {
        plan.refuse = true;
        plan.refusal = status_only(kStatusNotFound);
        return plan;
    }
    // Only the length field is overwritten; the item's bytes stay as they were, so the stream no
    // longer agrees with its own lengths. A length of 0 is a valid fault, as only negative values
    // switch this off. An index past the last item changes nothing.
    if (s.directory_bad_length >= 0 && s.directory_bad_item < item_starts.size())
        put16(plan.data, item_starts[s.directory_bad_item], static_cast<uint32_t>(s.directory_bad_length));
    return plan;
}

// Folders and programs directly inside `folder`, as 128-byte entries.
std::vector<Bytes> entries_in(ProgramStore& s, const std::string& folder, int path) {
    // Folders come first and programs after them, and list_answer counts its start over both. With
    // two folders and three programs, start 1 and count 2 give the second folder and the first
    // program.
    std::vector<Bytes> out;
    for (const StoredFolder& f : s.folders) {
        if (parent_of(f.path) != folder) continue;
        // What is left after the parent's path is "USER/", so the last character, the slash, is
        // dropped to give the bare name.
        std::string name = f.path.substr(folder.size());
        name.pop_back();
        out.push_back(folder_entry(0, name, nullptr, f.word));
    }
    for (const StoredProgram& p : s.programs[path])
        if (p.folder == folder) out.push_back(folder_entry(1, p.name, &p, 0));
    return out;
}

// Answers a list of `size`-byte entries from arguments count and start.
MailboxAnswer list_answer(const ProgramStore& s, const std::vector<Bytes>& entries, uint32_t count, uint32_t start) {
    // A start at or past the end is how a client reading in batches learns that the list is
    // finished. An empty folder gives the same status from the first request.
    if (start >= entries.size()) return status_only(kStatusNotFound);
    Bytes out;
    // The extra-entries fault can only add entries that exist, as the end is capped at the list's
    // size.
    const size_t end = std::min<size_t>(entries.size(), start + count + static_cast<size_t>(s.extra_entries));
    for (size_t i = start; i < end; ++i) out.insert(out.end(), entries[i].begin(), entries[i].end());
    return bytes4(out);
}

void install(NodeSim& node, const std::shared_ptr<ProgramStore>& store) {
    MailboxEngine& m = node.mailboxes;
    ProgramStore* s = store.get();
    // Every handler first gives the status a test set for its command.
    auto on = [&m, s, store](uint32_t cls, uint16_t command, std::function<MailboxAnswer(const MailboxCall&)> f) {
        // The lambda holds the shared_ptr as well as the raw pointer, so the store lives as long
        // as the handler. The status lookup uses the command number alone, without its class.
        // While a status is set the real handler does not run, so the store stays unchanged.
        m.on(cls, command, [s, store, command, f](const MailboxCall& c) {
            auto it = s->statuses.find(command);
            if (it != s->statuses.end()) return status_only(it->second);
            return f(c);
        });
    };

    // Folder tree.
    on(1, 0x2074, [s](const MailboxCall& c) {
        if (c.args[0] >= s->drives.size()) return status_only(kStatusNotFound);
        return bytes4(Bytes(s->drives[c.args[0]].begin(), s->drives[c.args[0]].end()));
    });
    // Two requests share these words and differ only in how many they take. `n` must not exceed
    // the 5 elements of drive_info.
    auto drive_words = [s](size_t n) {
        Bytes b(4 * n, 0);
        for (size_t i = 0; i < n; ++i) put32(b, 4 * i, s->drive_info[i]);
        return bytes4(b);
    };
    on(1, 0x2075, [drive_words](const MailboxCall&) { return drive_words(5); });
    on(1, 0x214E, [drive_words](const MailboxCall&) { return drive_words(3); });
    on(1, 0x2076, [s](const MailboxCall&) {
        Bytes b(s->current_folder.begin(), s->current_folder.end());
        b.push_back(0);
        return bytes4(b);
    });
    on(1, 0x2077, [s](const MailboxCall& c) {
        // The folder is taken without checking that it exists. It affects later requests at once,
        // since full_path puts it before each bare name.
        s->current_folder = with_slash(field_text(c, 0, 212));
        return MailboxAnswer{};
    });
    on(1, 0x2078, [s](const MailboxCall& c) {
        const std::string folder = with_slash(field_text(c, 0, 212));
        std::vector<Bytes> entries;
        for (const StoredFolder& f : s->folders) {
            if (parent_of(f.path) != folder) continue;
            Bytes e(kSubdirEntryBytes, 0);
            put32(e, 0, f.word);
            std::string name = f.path.substr(folder.size());
            name.pop_back();
            put_text(e, 4, name, 35);
            entries.push_back(e);
        }
        // These requests send the count first and the start second, in the order list_answer takes
        // them.
        return list_answer(*s, entries, c.args[0], c.args[1]);
    });
    on(1, 0x2079, [s](const MailboxCall& c) {
        return list_answer(*s, entries_in(*s, with_slash(field_text(c, 0, 212)), path_of(c)), c.args[0], c.args[1]);
    });
    on(1, 0x20FB, [s](const MailboxCall& c) {
        StoredProgram* p = s->find_program(path_of(c), full_path(*s, field_text(c, 0, 212)));
        if (p == nullptr) return status_only(kStatusNotFound);
        return bytes4(folder_entry(1, p->name, p, 0));
    });
    on(1, 0x20FC, [s](const MailboxCall&) {
        Bytes b(16, 0);
        for (size_t i = 0; i < 8; ++i) put16(b, 2 * i, s->protection[i]);
        return bytes4(b);
    });
    on(1, 0x208A, [s](const MailboxCall& c) {
        const std::string folder = with_slash(field_text(c, 0, 212));
        uint32_t folders = 0, programs = 0;
        // Each comparison adds 0 or 1. Only direct children count; what lies in deeper folders is
        // left out.
        for (const StoredFolder& f : s->folders) folders += parent_of(f.path) == folder;
        for (const StoredProgram& p : s->programs[path_of(c)]) programs += p.folder == folder;
        Bytes b(8, 0);
        put32(b, 0, folders);
        put32(b, 4, programs);
        return bytes4(b);
    });
    auto add = [s](const MailboxCall& c) {
        const std::string path = full_path(*s, field_text(c, 0, 244));
        // A trailing slash tells a folder from a program, so one request creates both kinds. Only
        // programs are checked for an existing entry of the same path.
        if (!path.empty() && path.back() == '/') {
            s->folders.push_back({path, 0});
            return MailboxAnswer{};
        }
        if (s->find_program(path_of(c), path) != nullptr) return status_only(kStatusExists);
        std::string folder, name;
        split(path, &folder, &name);
        StoredProgram p;
        p.folder = folder;
        p.name = name;
        p.number = number_of(name);
        auto& list = s->programs[path_of(c)];
        // upper_bound places the new program behind those with the same number in a list in
        // ascending order. Names without a number have 0 and so go to the front.
        list.insert(std::upper_bound(list.begin(), list.end(), p,
                                     [](const StoredProgram& a, const StoredProgram& b) { return a.number < b.number; }),
                    p);
        return MailboxAnswer{};
    };
    on(1, 0x207A, add);
    on(1, 0x212B, add);
    on(1, 0x207B, [s](const MailboxCall& c) {
        auto& list = s->programs[path_of(c)];
        const std::string path = full_path(*s, field_text(c, 0, 244));
        const auto it = std::find_if(list.begin(), list.end(), [&](const StoredProgram& p) { return p.path() == path; });
        if (it == list.end()) return status_only(kStatusNotFound);
        list.erase(it);
        return MailboxAnswer{};
    });
    on(1, 0x2080, [s](const MailboxCall& c) {
        // The payload holds the new name in its first 32 bytes and the old path from byte 32. The
        // new name is stored bare, so the program stays in its folder, and the number is worked
        // out again to match it.
        StoredProgram* p = s->find_program(path_of(c), full_path(*s, field_text(c, 32, 244)));
        if (p == nullptr) return status_only(kStatusNotFound);
        p->name = field_text(c, 0, 32);
        p->number = number_of(p->name);
        return MailboxAnswer{};
    });
    on(1, 0x208B, [s](const MailboxCall&) {
        Bytes b(s->main_program.begin(), s->main_program.end());
        b.push_back(0);
        return bytes4(b);
    });
    on(1, 0x2081, [s](const MailboxCall& c) {
        // Stores the path whether or not such a program exists, unlike the selection by number
        // further down, which refuses an unknown one.
        s->main_program = full_path(*s, field_text(c, 0, 244));
        return MailboxAnswer{};
    });
    on(1, 0x2082, [](const MailboxCall&) { return MailboxAnswer{}; });
    on(1, 0x2083, [](const MailboxCall&) { return MailboxAnswer{}; });
    // Builds the handler for both copy and move; `keep` says whether the source stays. The target
    // path is in the first 256 bytes of the payload and the source in the next 256.
    auto copy = [s](bool keep) {
        return [s, keep](const MailboxCall& c) {
            StoredProgram* p = s->find_program(path_of(c), full_path(*s, field_text(c, 256, 256)));
            if (p == nullptr) return status_only(kStatusNotFound);
            StoredProgram q = *p;
            if (!keep) s->programs[path_of(c)].erase(s->programs[path_of(c)].begin() + (p - s->programs[path_of(c)].data()));
            split(full_path(*s, field_text(c, 0, 256)), &q.folder, &q.name);
            if (q.name.empty()) q.name = p->name;
            q.number = number_of(q.name);
            s->programs[path_of(c)].push_back(q);
            return MailboxAnswer{};
        };
    };
    on(1, 0x2094, copy(true));
    on(1, 0x2095, copy(false));
    on(0, 0x10B4, [s](const MailboxCall& c) {
        s->dnc_name = field_text(c, 0, 20);
        return MailboxAnswer{};
    });
    on(0, 0x10C0, [s](const MailboxCall& c) {
        s->dnc_name = field_text(c, 0, 20);
        return MailboxAnswer{};
    });
    on(0, 0x10B5, [s](const MailboxCall&) {
        Bytes b(20, 0);
        put_text(b, 0, s->dnc_name, 20);
        return bytes4(b);
    });

    // Programs by number.
    on(1, 0x200B, [s](const MailboxCall& c) {
        StoredProgram* p = s->find_number(path_of(c), c.args[0]);
        if (p == nullptr) return status_only(kStatusNotFound);
        s->main_program = p->path();
        return MailboxAnswer{};
    });
    on(1, 0x200C, [s](const MailboxCall& c) {
        auto& list = s->programs[path_of(c)];
        // Removes the first program with this number in the path's list. Numbers may repeat across
        // folders, and any later match stays.
        const auto it = std::find_if(list.begin(), list.end(), [&](const StoredProgram& p) { return p.number == c.args[0]; });
        if (it == list.end()) return status_only(kStatusNotFound);
        list.erase(it);
        return MailboxAnswer{};
    });
    on(1, 0x200D, [s](const MailboxCall& c) {
        auto& list = s->programs[path_of(c)];
        const std::string folder = with_slash(field_text(c, 0, 244));
        // A first argument of 0 clears the whole path whatever the payload names. Otherwise only
        // programs directly in the named folder go, and those in its subfolders stay. Folder
        // entries are not touched either way.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const StoredProgram& p) { return c.args[0] == 0 || p.folder == folder; }),
                   list.end());
        return MailboxAnswer{};
    });

    // Directory.
    StreamSpec directory;
    // The stream is registered directly and not through `on`, so a status set for this command in
    // `statuses` has no effect here. The plan is built from the store as it stands when the
    // request arrives.
    directory.build = [s](const MailboxCall& c) { return directory_plan(*s, c); };
    m.stream(1, 0x2071, directory);

    // Locks and services.
    on(1, 0x211B, [s](const MailboxCall& c) {
        const std::string path = field_text(c, 0, 244);
        // Locking the same text twice keeps one entry, so one unlock is enough. The text is stored
        // as sent, without full_path: a bare name and its full path are two different locks.
        if (std::find(s->locks.begin(), s->locks.end(), path) == s->locks.end()) s->locks.push_back(path);
        return MailboxAnswer{};
    });
    on(1, 0x211C, [s](const MailboxCall& c) {
        const std::string path = field_text(c, 0, 244);
        s->locks.erase(std::remove(s->locks.begin(), s->locks.end(), path), s->locks.end());
        return MailboxAnswer{};
    });
    on(1, 0x211D, [s](const MailboxCall& c) {
        if (c.args[0] >= s->locks.size()) return status_only(kStatusNotFound);
        Bytes b(s->locks[c.args[0]].begin(), s->locks[c.args[0]].end());
        b.push_back(0);
        // The size fault replaces the text and its NUL with a run of 'O' bytes of the set length,
        // so such an entry has no terminator.
        if (s->lock_entry_bytes != 0) b.assign(s->lock_entry_bytes, 'O');
        return bytes4(b);
    });
    on(1, 0x20B2, [](const MailboxCall&) { return MailboxAnswer{}; });
    on(1, 0x2104, [s](const MailboxCall&) {
        s->card_mounted = true;
        return MailboxAnswer{};
    });
    on(1, 0x2103, [s](const MailboxCall&) {
        s->card_mounted = false;
        return MailboxAnswer{};
    });
    on(0, 0x1020, [s](const MailboxCall&) {
        MailboxAnswer a;
        a.type = 6;
        for (const ProcessingTime& t : s->processing_times) {
            // Each entry is four 32-bit numbers, high byte first, so 16 bytes; `count` tells the
            // number of entries, not bytes.
            for (uint32_t v : {t.number, t.times[0], t.times[1], t.times[2]}) {
                for (int sh = 24; sh >= 0; sh -= 8) a.payload.push_back(static_cast<uint8_t>(v >> sh));
            }
            ++a.count;
        }
        return a;
    });
    on(0, 0x10AE, [s](const MailboxCall&) {
        Bytes b;
        for (const ProcessingTime& t : s->processing_times) {
            Bytes e(42, 0);
            put_text(e, 0, t.name, 35);
            // The name takes up to 35 bytes and byte 35 stays zero; the times follow at 36, 38 and
            // 40, cut to their low 16 bits.
            for (size_t k = 0; k < 3; ++k) put16(e, 36 + 2 * k, t.times[k]);
            b.insert(b.end(), e.begin(), e.end());
        }
        return answer_bytes(b);
    });
    on(1, 0x211E, [s](const MailboxCall& c) {
        Bytes b(256, 0);
        for (const ProcessingTime& t : s->processing_times) {
            // With no match the reply is 256 zero bytes and still a success. If a name occurs
            // twice, the later entry's times overwrite the earlier ones.
            if (t.name != field_text(c, 0, 256)) continue;
            for (size_t k = 0; k < 3; ++k) put16(b, 2 * k, t.times[k]);
        }
        return bytes4(b);
    });
    on(0, 0x10B9, [s](const MailboxCall& c) {
        const size_t at = (c.args[0] - 1) * 24;
        // Entries are 24 bytes and numbered from 1, so number 20 starts at byte 456 and accepts at
        // most 24 bytes. A longer payload from a lower number fills several entries in a row.
        if (c.args[0] < 1 || at + c.payload.size() > sizeof s->schedule) return status_only(3);
        std::memcpy(s->schedule + at, c.payload.data(), c.payload.size());
        return MailboxAnswer{};
    });
    on(0, 0x10B8, [s](const MailboxCall& c) {
        // First and last are both inclusive and within 1 to 20. This has to pass before the offset
        // below is used, as a first of 0 would wrap around.
        if (c.args[0] < 1 || c.args[1] > 20 || c.args[1] < c.args[0]) return status_only(3);
        const size_t at = (c.args[0] - 1) * 24;
        const size_t n = (c.args[1] - c.args[0] + 1 + static_cast<size_t>(s->extra_entries)) * 24;
        Bytes b(n, 0);
        // The copy stops at the schedule's end even when extra entries make the reply longer. For
        // 19 to 20 with one extra, n is 72 but only 480 - 432 = 48 bytes are copied; the last 24
        // stay zero.
        std::memcpy(b.data(), s->schedule + at, std::min(n, sizeof s->schedule - at));
        return answer_bytes(b);
    });
    on(0, 0x10BA, [s](const MailboxCall&) { return answer_bytes(Bytes(s->schedule_info, s->schedule_info + 54)); });
    on(1, 0x21A3, [](const MailboxCall&) { return MailboxAnswer{}; });
    on(1, 0x214A, [s](const MailboxCall&) {
        // Counts down per request: a value of 2 gives two busy answers, then success from the
        // third on.
        if (s->merge_busy > 0) {
            --s->merge_busy;
            return status_only(kStatusBusyMerge);
        }
        return MailboxAnswer{};
    });
}

}  // namespace

StoredProgram& ProgramStore::add_program(int path, uint32_t number, const std::string& comment, uint32_t size) {
    StoredProgram p;
    p.folder = current_folder;
    p.name = "O" + std::to_string(number);
    p.number = number;
    p.comment = comment;
    p.size = size;
    auto& list = programs[path];
    // Neither the number nor the name is checked for duplicates. The returned reference points
    // into the vector, so it holds only until programs are next added to or removed from this
    // path.
    auto it = list.insert(std::upper_bound(list.begin(), list.end(), p,
                                           [](const StoredProgram& a, const StoredProgram& b) { return a.number < b.number; }),
                          p);
    return *it;
}

// Compares the full path exactly and gives the first match. The pointer goes into the vector, so
// it must not be kept across an insertion or removal.
StoredProgram* ProgramStore::find_program(int path, const std::string& full) {
    for (StoredProgram& p : programs[path])
        if (p.path() == full) return &p;
    return nullptr;
}

StoredProgram* ProgramStore::find_number(int path, uint32_t number) {
    for (StoredProgram& p : programs[path])
        if (p.number == number) return &p;
    return nullptr;
}

ProgramStore& install_program_store(NodeSim& node) {
    auto store = std::make_shared<ProgramStore>();
    node.keep(store);
    store->current_folder = kDefaultFolder;
    // Each level of the default folder needs its own entry, as listings find children by comparing
    // parent paths.
    store->folders = {{"//CNC_MEM/", 0}, {"//CNC_MEM/USER/", 0}, {kDefaultFolder, 0}};
    store->drives.push_back({'C', 'N', 'C', '_', 'M', 'E', 'M', 0, 0, 0, 0, 1});
    install(node, store);
    // The lock covers the registry only. The store's own fields are not guarded by it, here or in
    // program_store.
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry()[&node] = store;
    return *store;
}

ProgramStore& program_store(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    // at() throws std::out_of_range for a node that had no store installed, instead of adding a
    // null entry as operator[] would.
    return *registry().at(&node);
}

}  // namespace sim
