/*
 * Answers the PMC's symbol and comment, message, title and search requests from models the caller
 * owns. Each serve_pmc function registers handlers on the server, and the handlers hold the model
 * by reference, so the model must outlive the server's use of them. Edits of symbols, messages,
 * titles and the system data raise the model's version and, once the model has a layout, pass it
 * on to the controller's version entry for that path, which is how a reader can notice a change.
 * Reads answer straight from the model, without a cached copy.
 */
#include "sim/pmc_symbols_sim.h"

#include <algorithm>
#include <cstring>

#include "sim/pmc_perm_sim.h"

namespace sim {
namespace {

constexpr uint32_t kStatusBadParameter = 25;
constexpr uint32_t kStatusNotFound = 26;  // result 6
constexpr uint32_t kVersionEntry = 4;

// Copies the word in host byte order. The address in command 57's lookup reply is the exception
// and is built big-endian there.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}
void put_text(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}
// A word that does not lie wholly inside the data reads as 0, so a short request acts like one
// padded with zeros instead of failing.
uint32_t get32(const std::vector<uint8_t>& d, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= d.size()) std::memcpy(&v, d.data() + at, 4);
    return v;
}
// Takes the text up to its zero byte and moves `at` past that byte, so repeated calls walk through
// packed texts. Without a terminator it stops at the end of the data, and further calls give empty
// strings.
std::string text_at(const std::vector<uint8_t>& d, size_t* at) {
    std::string s;
    while (*at < d.size() && d[*at] != 0) s.push_back(static_cast<char>(d[(*at)++]));
    if (*at < d.size()) ++*at;
    return s;
}
PmcReply u32_reply(uint32_t v) {
    std::vector<uint8_t> out;
    put32(out, v);
    return pmc_reply(out);
}
// An entry holds comments only up to the highest one written, so a missing one is answered as an
// empty text.
std::string comment(const SymCmtEntry& e, size_t k) { return k < e.comments.size() ? e.comments[k] : std::string(); }

// The counter is shared by all paths of the model, but only the edited path's entry is updated.
// From version 5, an edit on path 0 followed by one on path 1 leaves their entries at 6 and 7.
void bump(SymCmtModel& m, NodeSim& node, uint32_t path) {
    ++m.version;
    if (m.layout != nullptr) set_object_version(node, *m.layout, path, kVersionEntry, m.version, 0);
}

// The byte address of a bit or byte address.
uint32_t byte_of(uint32_t adr) { return adr & ~7u; }

// Serves one symbol request. Parameter 0 is the path and is checked before the command, so an
// unknown path gets status 25 even for command 138, which reads nothing from the path.
PmcReply serve(SymCmtModel& m, NodeSim& node, const PmcRequest& r) {
    const uint32_t path = r.params[0];
    if (path >= m.paths.size()) return pmc_reply({}, kStatusBadParameter);
    SymCmtPath& t = m.paths[path];
    std::vector<uint8_t> out;
    switch (r.command) {
        case 46: {
            const SymCmtEntry* e = m.find(path, r.params[1], static_cast<uint16_t>(r.params[2]));
            if (e == nullptr) return pmc_reply({}, kStatusNotFound);
            put_text(out, e->symbol);
            put_text(out, comment(*e, 0));
            return pmc_reply(out);
        }
        case 47: return u32_reply(static_cast<uint32_t>(t.entries.size()));
        case 48: {
            // Both sums include the zero byte of each text: symbol "AB" with the single comment
            // "X" adds 3 and 2.
            uint32_t symbols = 0, comments = 0;
            for (const SymCmtEntry& e : t.entries) {
                symbols += static_cast<uint32_t>(e.symbol.size() + 1);
                for (const std::string& c : e.comments) comments += static_cast<uint32_t>(c.size() + 1);
            }
            put32(out, symbols);
            put32(out, comments);
            return pmc_reply(out);
        }
        // The min keeps the unsigned subtraction from wrapping: a table that uses more than the
        // capacity reports 0 bytes free.
        case 49: return u32_reply(m.capacity - std::min(m.capacity, m.used_bytes(path)));
        case 50:
            put32(out, m.max_symbol);
            put32(out, m.max_comment);
            return pmc_reply(out);
        case 51: return u32_reply(t.comment_sets);
        case 52: return u32_reply(r.params[2] + r.params[3]);
        case 53: {
            if (r.params[2] >= t.entries.size()) return pmc_reply({}, kStatusNotFound);
            const SymCmtEntry& e = t.entries[r.params[2]];
            put32(out, e.adr);
            // The type goes out low byte first and is padded to four bytes, so the texts start at
            // byte 8. All comments follow in order, an empty one as a lone zero byte, which keeps
            // later ones at their index.
            out.push_back(static_cast<uint8_t>(e.type));
            out.push_back(static_cast<uint8_t>(e.type >> 8));
            out.push_back(0);
            out.push_back(0);
            put_text(out, e.symbol);
            for (const std::string& c : e.comments) put_text(out, c);
            return pmc_reply(out);
        }
        case 54: {
            // Flag bit 0 is the type, 0x100 announces a symbol and 0x1000 << k comment k; k = 19
            // reaches bit 31. Only announced texts are in the data, in that order. Flags 0x5101
            // give type 1, a symbol and comments 0 and 2, with comment 1 left empty.
            const uint32_t flags = r.params[3];
            SymCmtEntry e;
            e.adr = get32(r.data, 0);
            e.type = (flags & 1u) != 0 ? 1 : 0;
            size_t at = 4;
            if ((flags & 0x100u) != 0) e.symbol = text_at(r.data, &at);
            for (uint32_t k = 0; k < 20; ++k) {
                if ((flags & (0x1000u << k)) == 0) continue;
                e.comments.resize(k + 1);
                e.comments[k] = text_at(r.data, &at);
            }
            const uint32_t pos = r.params[2];
            // A position inside the table replaces the whole entry, so texts not sent are lost.
            // With flag 0x10, or past the end, the entry is inserted instead, and the position is
            // clamped so that 0xFFFFFFFF appends.
            if (pos < t.entries.size() && (flags & 0x10u) == 0) {
                t.entries[pos] = e;
            } else {
                t.entries.insert(t.entries.begin() + std::min<size_t>(pos, t.entries.size()), e);
            }
            bump(m, node, path);
            return pmc_reply({});
        }
        case 55: {
            // Compares the address only, so of a byte and a bit 0 that share it, the one earlier
            // in the table wins.
            for (size_t k = 0; k < t.entries.size(); ++k) {
                if (t.entries[k].adr != r.params[2]) continue;
                put32(out, static_cast<uint32_t>(k));
                out.insert(out.end(), {1, 0, 0, 0});
                return pmc_reply(out);
            }
            // Not finding the address is a normal reply with status 0: position 0xFFFFFFFF and a
            // zero flag word.
            put32(out, 0xFFFFFFFFu);
            out.insert(out.end(), {0, 0, 0, 0});
            return pmc_reply(out);
        }
        case 56:
            // This value means the whole table and must be tested before the range check, which
            // would answer it as not found. Erasing a single entry moves every later position down
            // by one.
            if (r.params[2] == 0xFFFFFFFFu) {
                t.entries.clear();
            } else if (r.params[2] < t.entries.size()) {
                t.entries.erase(t.entries.begin() + r.params[2]);
            } else {
                return pmc_reply({}, kStatusNotFound);
            }
            bump(m, node, path);
            return pmc_reply({});
        case 57: {
            size_t at = 0;
            const std::string symbol = text_at(r.data, &at);
            for (size_t k = 0; k < t.entries.size(); ++k) {
                if (t.entries[k].symbol != symbol) continue;
                // With parameter 2 equal to 1 the reply is the 4-byte table position; any other
                // value gets the 8-byte form.
                if (r.params[2] == 1) return u32_reply(static_cast<uint32_t>(k));
                // The 8-byte lookup of the address parser: the address
                // big-endian, a byte that is nonzero for a byte symbol, 3 spare.
                const uint32_t a = t.entries[k].adr;
                out = {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8),
                       static_cast<uint8_t>(a), static_cast<uint8_t>(t.entries[k].type != 0 ? 1 : 0), 0, 0, 0};
                return pmc_reply(out);
            }
            return pmc_reply({}, kStatusNotFound);
        }
        case 58: {
            // Any address within the byte gives the same reply of exactly nine texts, the byte's
            // and then bits 0 to 7, with empty texts for missing entries. For 0x1005 these are
            // byte 0x1000 and bits 0x1000 to 0x1007.
            const uint32_t byte = byte_of(r.params[1]);
            const SymCmtEntry* e = m.find(path, byte, 1);
            put_text(out, e != nullptr ? e->symbol : "");
            for (uint32_t b = 0; b < 8; ++b) {
                const SymCmtEntry* bit = m.find(path, byte | b, 0);
                put_text(out, bit != nullptr ? bit->symbol : "");
            }
            return pmc_reply(out);
        }
        case 133: {
            const uint32_t kind = get32(r.data, 0);
            const bool descending = (get32(r.data, 28) & 1u) != 0;
            size_t at = 48;
            // Has to be read although its value plays no part here, because the start text begins
            // right behind it.
            text_at(r.data, &at);  // key
            const std::string start_text = text_at(r.data, &at);
            std::vector<const SymCmtEntry*> order;
            for (const SymCmtEntry& e : t.entries) order.push_back(&e);
            // By address, a byte before the bit 0 that shares it.
            std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
                return a->adr != b->adr ? a->adr < b->adr : a->type > b->type;
            });
            // Reversing the sorted list also turns the tie order round: descending, bit 0 comes
            // before the byte at the same address.
            if (descending) std::reverse(order.begin(), order.end());
            size_t first = 0;
            // Kind 2 starts at the entry with exactly the start text; other kinds start at the
            // first address at or beyond the start word, seen in list direction. With entries at
            // 8, 16 and 24 and start 20, ascending begins at 24 and descending at 16. When nothing
            // qualifies, the reply is empty with status 0.
            if (kind == 2) {
                while (first < order.size() && order[first]->symbol != start_text) ++first;
            } else {
                const uint32_t start = get32(r.data, 12);
                while (first < order.size() && (descending ? order[first]->adr > start : order[first]->adr < start)) {
                    ++first;
                }
            }
            // Ends after parameter 2 items or before the item that would pass the reply limit, so
            // an item is never cut. The item's third word counts all comments, though only the
            // first one's text is sent.
            for (size_t k = first, n = 0; k < order.size() && n < r.params[2]; ++k, ++n) {
                std::vector<uint8_t> item;
                put32(item, order[k]->adr);
                put32(item, order[k]->type);
                put32(item, static_cast<uint32_t>(order[k]->comments.size()));
                put32(item, 0);
                put_text(item, order[k]->symbol);
                put_text(item, comment(*order[k], 0));
                if (out.size() + item.size() > m.reply_limit) break;
                out.insert(out.end(), item.begin(), item.end());
            }
            return pmc_reply(out);
        }
        case 134: {
            // p2 names the byte in this table.
            const uint32_t byte = byte_of(r.params[2]);
            // The text position to start from, read as signed: -1 is the byte itself, 0 to 7 are
            // its bits. A value of 8 or more returns the fixed 44-byte head without texts.
            const int32_t next = static_cast<int32_t>(get32(r.data, 12));
            const SymCmtEntry* byte_entry = m.find(path, byte, 1);
            put32(out, byte_entry != nullptr ? 1 : 0);
            for (uint32_t b = 0; b < 8; ++b) put32(out, m.find(path, byte | b, 0) != nullptr ? 1 : 0);
            put32(out, 9);
            put32(out, 10);
            // Each position gives a symbol and first comment, both empty when there is no entry.
            // The loop stops before a pair that would pass the limit, so a later request can start
            // at the position that did not fit.
            for (int32_t pos = next; pos < 8; ++pos) {
                const SymCmtEntry* e = pos < 0 ? byte_entry : m.find(path, byte | static_cast<uint32_t>(pos), 0);
                std::vector<uint8_t> texts;
                put_text(texts, e != nullptr ? e->symbol : "");
                put_text(texts, e != nullptr ? comment(*e, 0) : "");
                if (out.size() + texts.size() > m.reply_limit) break;
                out.insert(out.end(), texts.begin(), texts.end());
            }
            return pmc_reply(out);
        }
        case 139: {
            // Looks only for type 0, so a byte symbol at this address is not found; a missing
            // entry still answers with status 0 and two empty texts.
            const SymCmtEntry* e = m.find(path, r.params[1 + 1], 0);
            put32(out, get32(r.data, 4));
            put32(out, get32(r.data, 8));
            put_text(out, e != nullptr ? e->symbol : "");
            put_text(out, e != nullptr ? comment(*e, 0) : "");
            return pmc_reply(out);
        }
        case 140:
        case 141:
            put32(out, static_cast<uint32_t>(t.scoped.size()));
            out.insert(out.end(), {0, 0, 0, 0});
            return pmc_reply(out);
        case 142: {
            const auto it = t.scoped.find({r.params[2], r.params[3]});
            if (it == t.scoped.end()) return pmc_reply({}, kStatusNotFound);
            const ScopedEntry& e = it->second;
            const uint32_t wanted = get32(r.data, 0);
            // `whole` tells which texts the entry has and `read` which one this reply carries, at
            // most one per request. With three comments `whole` is 0x7100; asking for 0x6000
            // returns comment 1 with `read` 0x2000, and comment 2 needs another request with
            // 0x4000.
            uint32_t whole = 0x100, read = 0;
            for (size_t k = 0; k < e.comments.size(); ++k) whole |= 0x1000u << k;
            std::string text;
            // The symbol takes precedence over comments, which are otherwise searched from the
            // lowest; wanted bits beyond the stored comments are passed over.
            if ((wanted & 0x100u) != 0) {
                read = 0x100;
                text = e.symbol;
            } else {
                for (size_t k = 0; k < e.comments.size(); ++k) {
                    if ((wanted & (0x1000u << k)) == 0) continue;
                    read = 0x1000u << k;
                    text = e.comments[k];
                    break;
                }
            }
            for (uint32_t w : e.words) put32(out, w);
            put32(out, read);
            put32(out, whole);
            out.insert(out.end(), {e.byte, 0, 0, 0});
            if (read != 0) put_text(out, text);
            return pmc_reply(out);
        }
        case 143:
        case 153: {
            const uint32_t flags = get32(r.data, 16);
            // Creates the entry if the pair is new. Unlike command 54, an existing entry is
            // updated in place: texts whose flag is clear keep their old value.
            ScopedEntry& e = t.scoped[{r.params[2], r.params[3]}];
            for (int k = 0; k < 3; ++k) e.words[k] = get32(r.data, 4 * k);
            e.byte = r.data.size() > 12 ? r.data[12] : 0;
            size_t at = 20;
            if ((flags & 0x100u) != 0) e.symbol = text_at(r.data, &at);
            for (uint32_t k = 0; k < 20; ++k) {
                if ((flags & (0x1000u << k)) == 0) continue;
                // Only ever grows the list, so writing comment 0 leaves higher comments alone.
                if (e.comments.size() <= k) e.comments.resize(k + 1);
                e.comments[k] = text_at(r.data, &at);
            }
            bump(m, node, path);
            // Both commands store alike; 153 additionally hands back the second half of the
            // entry's key.
            return r.command == 153 ? u32_reply(r.params[3]) : pmc_reply({});
        }
        case 144:
            if (t.scoped.erase({r.params[2], r.params[3]}) == 0) return pmc_reply({}, kStatusNotFound);
            bump(m, node, path);
            return pmc_reply({});
        case 138: return u32_reply(m.version);
        case 159: return u32_reply(t.current_comment);
        default: return pmc_reply({}, 1);
    }
}

// Serves one message request on the path's list, where a message's number is its position. Edits
// go through `changed`, which raises the version and supplies the empty success reply.
PmcReply serve_message(MessageModel& m, NodeSim& node, const PmcRequest& r) {
    const uint32_t path = r.params[0];
    if (path >= m.paths.size()) return pmc_reply({}, kStatusBadParameter);
    std::vector<std::string>& t = m.paths[path];
    // Counts each text with its zero byte, so "AB" and an empty message use 4 bytes. Commands 37
    // and 38 both rest on this sum.
    uint32_t used = 0;
    for (const std::string& s : t) used += static_cast<uint32_t>(s.size() + 1);
    const auto changed = [&] {
        ++m.version;
        if (m.layout != nullptr) set_object_version(node, *m.layout, path, 3, m.version, 0);
        return pmc_reply({});
    };
    switch (r.command) {
        case 36: return u32_reply(static_cast<uint32_t>(t.size()));
        case 37: return u32_reply(used);
        case 38: return u32_reply(m.capacity - std::min(m.capacity, used));
        case 39: return u32_reply(m.max_size);
        // Computed from parameter 1 alone, whatever messages exist: 3 gives 0x100C0.
        case 40: return u32_reply(0x10000u + 64 * r.params[1]);
        case 41: {
            if (r.params[2] >= t.size()) return pmc_reply({}, kStatusNotFound);
            std::vector<uint8_t> out;
            put_text(out, t[r.params[2]]);
            return pmc_reply(out);
        }
        case 42:
            for (size_t k = 0; k < t.size(); ++k) {
                if (t[k].size() == r.params[1]) return u32_reply(static_cast<uint32_t>(k));  // by length
            }
            return pmc_reply({}, kStatusNotFound);
        case 43: {
            size_t at = 0;
            const std::string text = text_at(r.data, &at);
            // A position past the end appends one message and leaves no gap: with two messages,
            // writing position 9 creates position 2.
            if (r.params[2] < t.size()) {
                t[r.params[2]] = text;
            } else {
                t.push_back(text);
            }
            return changed();
        }
        case 44:
            if (r.params[2] >= t.size()) return pmc_reply({}, kStatusNotFound);
            t.erase(t.begin() + r.params[2]);
            return changed();
        case 45: t.clear(); return changed();
        default: return pmc_reply({}, 1);
    }
}

}  // namespace

// Registers the title, setting and system data handlers. It does not set the model's layout, so
// title writes reach controller memory and versions are passed on only if the caller has set it.
// The handlers copy `bump_entry`, because the local one is gone by the time they run.
void serve_pmc_titles(PmcServer& server, TitleModel& m) {
    const auto bump_entry = [&m](NodeSim& node, uint32_t path, uint32_t entry) {
        ++m.version;
        if (m.layout != nullptr) set_object_version(node, *m.layout, path, entry, m.version, 0);
    };
    server.on(13, [&m](NodeSim&, const PmcRequest& r) {
        static constexpr uint32_t kSizes[4] = {1, 1, 2, 4};
        // Keeps the size code inside kSizes before it is used as an index.
        if (r.params[2] > 3) return pmc_reply({}, kStatusBadParameter);
        std::vector<uint8_t> v = m.settings[r.params[1]];
        // Fits the stored bytes to the size asked: longer values are cut, shorter ones padded with
        // zeros. Four stored bytes read with size code 2 return the first two.
        v.resize(kSizes[r.params[2]]);
        return pmc_reply(v);
    });
    server.on(14, [&m](NodeSim&, const PmcRequest& r) {
        m.settings[r.params[1]] = r.data;
        return pmc_reply({});
    });
    // A title written is packed into the path's title block, the memory its
    // reads take it from: each field's bytes at the field's place.
    server.on(29, [&m, bump_entry](NodeSim& n, const PmcRequest& r) {
        // The block is packed while the request record has gaps between fields: record bytes 144
        // to 147 land at block bytes 96 to 99, and record bytes 32 to 47 are not copied.
        static constexpr uint32_t kFields[10][3] = {{0, 32, 0},    {32, 32, 48},   {64, 32, 96},  {96, 4, 144},
                                                    {100, 2, 152}, {102, 32, 156}, {134, 16, 204}, {150, 32, 236},
                                                    {182, 32, 284}, {214, 32, 332}};  // block offset, bytes, record offset
        const uint32_t path = r.params[0];
        // Without a layout, a known path or a title block nothing is copied, but the request still
        // succeeds and raises the version.
        if (m.layout != nullptr && path < m.layout->paths.size() && m.layout->paths[path].entry_data[2] != 0) {
            const uint32_t block = m.layout->paths[path].entry_data[2];
            for (const auto& f : kFields) {
                // A short record ends the copy early, leaving the remaining bytes of the block as
                // they were.
                for (uint32_t k = 0; k < f[1] && f[2] + k < r.data.size(); ++k) {
                    n.poke(space_of(block), offset_of(block + f[0] + k), r.data[f[2] + k]);
                }
            }
        }
        // The version goes to entry 1, although the block itself is entry 2 of the path directory.
        bump_entry(n, r.params[0], 1);
        return pmc_reply({});
    });
    server.on(68, [&m](NodeSim&, const PmcRequest&) { return pmc_reply(m.system); });
    server.on(69, [&m, bump_entry](NodeSim& n, const PmcRequest& r) {
        m.system = r.data;
        bump_entry(n, r.params[0], 6);
        return pmc_reply({});
    });
    server.on(160, [&m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        put32(out, m.message_title_address);
        put32(out, 0);
        put32(out, m.values[0]);
        put32(out, m.values[1]);
        return pmc_reply(out);
    });
    server.on(176, [&m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        put_text(out, m.message_title_text);
        return pmc_reply(out);
    });
}

// Registers search replies that do not depend on the request. Only the hit count and the two job
// counters come from the model, so a caller can check how often jobs were started and ended.
void serve_pmc_searches(PmcServer& server, SearchModel& m) {
    for (uint16_t c : {70, 71, 72, 73, 152}) {
        server.on(c, [](NodeSim&, const PmcRequest&) { return pmc_reply(std::vector<uint8_t>(32, 0xC1)); });
    }
    server.on(135, [](NodeSim&, const PmcRequest&) { return pmc_reply(std::vector<uint8_t>(44, 0xC2)); });
    server.on(155, [&m](NodeSim&, const PmcRequest&) { return ++m.jobs_started, pmc_reply({}); });
    server.on(156, [](NodeSim&, const PmcRequest&) { return pmc_reply(std::vector<uint8_t>(12, 3)); });
    server.on(157, [&m](NodeSim&, const PmcRequest&) {
        // Four zero bytes come first, then 12 bytes per hit. Two hits make 28 bytes, with the
        // words 100, 0, 0 and 101, 0, 1.
        std::vector<uint8_t> d(4, 0);
        for (uint32_t k = 0; k < m.hits; ++k) {
            put32(d, 100 + k);
            put32(d, 0);
            put32(d, k);
        }
        return pmc_reply(d);
    });
    server.on(158, [&m](NodeSim&, const PmcRequest&) { return ++m.jobs_ended, pmc_reply({}); });
}

// Keeps a pointer to the layout, which must therefore stay alive as long as messages can be
// edited. The starting version is set on each path that both model and layout have, so that the
// first edit shows as a change.
void serve_pmc_messages(PmcServer& server, MessageModel& model, NodeSim& node, const PmcLayout& layout) {
    model.layout = &layout;
    for (size_t p = 0; p < model.paths.size() && p < layout.paths.size(); ++p) {
        set_object_version(node, layout, static_cast<uint32_t>(p), 3, model.version, 0);
    }
    // This range must match the cases of serve_message; a command left out goes to the server's
    // fallback instead.
    for (uint16_t command = 36; command <= 45; ++command) {
        server.on(command, [&model](NodeSim& n, const PmcRequest& r) { return serve_message(model, n, r); });
    }
}

// Returns the first exact match or null. The type is needed because a byte and its bit 0 share an
// address: 1 is the byte, 0 the bit. The pointer refers into the table, so it must not be kept
// across an edit.
const SymCmtEntry* SymCmtModel::find(uint32_t path, uint32_t adr, uint16_t type) const {
    if (path >= paths.size()) return nullptr;
    for (const SymCmtEntry& e : paths[path].entries) {
        if (e.adr == adr && e.type == type) return &e;
    }
    return nullptr;
}

// Charges 16 bytes per entry plus each text with its zero byte: symbol "AB" and comment "X" make
// 21. An unknown path throws from at(), so callers check it first, as serve does.
uint32_t SymCmtModel::used_bytes(uint32_t path) const {
    uint32_t n = 0;
    for (const SymCmtEntry& e : paths.at(path).entries) {
        n += 16 + static_cast<uint32_t>(e.symbol.size() + 1);
        for (const std::string& c : e.comments) n += static_cast<uint32_t>(c.size() + 1);
    }
    return n;
}

void serve_pmc_symbols(PmcServer& server, SymCmtModel& model, NodeSim& node, const PmcLayout& layout) {
    model.layout = &layout;
    for (size_t p = 0; p < model.paths.size() && p < layout.paths.size(); ++p) {
        set_object_version(node, layout, static_cast<uint32_t>(p), kVersionEntry, model.version, 0);
    }
    // Must list every command that serve has a case for, since the server passes on only
    // registered ones.
    for (uint16_t command :
         {46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 133, 134, 138, 139, 140, 141, 142, 143, 144, 153, 159}) {
        server.on(command, [&model](NodeSim& n, const PmcRequest& r) { return serve(model, n, r); });
    }
}

}  // namespace sim
