#include "sim/edit_sim.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "sim/exec_tables.h"
#include "sim/model.h"

namespace sim {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kStatusBusy = 41;      // the library reads it as 12 with detail 1
constexpr uint16_t kStatusNotFound = 12;
constexpr size_t kEntryPathField = 244;
constexpr size_t kSearchPathField = 256;
constexpr size_t kReplaceWordField = 128;
constexpr uint32_t kNotFound = 0xFFFFFFFF;
constexpr int kExecRing = 103;
constexpr int kExecRingBg = 124;

std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
std::map<const NodeSim*, std::shared_ptr<EditSimData>>& registry() {
    static std::map<const NodeSim*, std::shared_ptr<EditSimData>> all;
    return all;
}

MailboxAnswer status_only(uint16_t status) {
    MailboxAnswer a;
    a.status = status;
    return a;
}

MailboxAnswer bytes4(const Bytes& b) {
    MailboxAnswer a = answer_bytes(b);
    a.type = 4;
    return a;
}

void put_be32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

std::string field_text(const MailboxCall& c, size_t at, size_t field) {
    if (c.payload.size() <= at) return {};
    const size_t n = std::min(field, c.payload.size() - at);
    const char* p = reinterpret_cast<const char*>(c.payload.data() + at);
    return std::string(p, strnlen(p, n));
}

std::string tail_bytes(const MailboxCall& c, size_t at) {
    if (c.payload.size() <= at) return {};
    return std::string(reinterpret_cast<const char*>(c.payload.data() + at), c.payload.size() - at);
}

int path_of(const MailboxCall& c) { return c.path < kStorePaths ? c.path : 0; }

// The text of the program a request names; the MDI program is kept apart.
std::string* program_text(ProgramStore& s, EditSimData& d, const MailboxCall& c, size_t field) {
    const std::string name = field_text(c, 0, field);
    if (name == "MDI") return &d.mdi_text;
    const std::string full = name.find('/') == std::string::npos ? s.current_folder + name : name;
    StoredProgram* p = s.find_program(path_of(c), full);
    return p != nullptr ? &p->text : nullptr;
}

// Offset of line `line` (from 1; 0 counts as 1) in `text`, or its size.
size_t line_offset(const std::string& text, uint32_t line) {
    size_t at = 0;
    for (uint32_t l = 1; l < line && at < text.size(); ++l) {
        const size_t nl = text.find('\n', at);
        if (nl == std::string::npos) return text.size();
        at = nl + 1;
    }
    return at;
}

size_t char_offset(const std::string& text, uint32_t line, uint32_t position) {
    return std::min(text.size(), line_offset(text, line) + position);
}

MailboxAnswer pointer_answer(const PointerState& p) {
    Bytes b;
    put_be32(b, p.pointer);
    b.insert(b.end(), p.path.begin(), p.path.end());
    b.push_back(0);
    return bytes4(b);
}

MailboxAnswer pointer_written(PointerState& p, const MailboxCall& c) {
    p.path = field_text(c, 0, kEntryPathField);
    p.pointer = c.args[1];
    Bytes b;
    put_be32(b, p.pointer);
    return bytes4(b);
}

// The lines from the request's start line, as many as asked, and "%" once
// the program's end is reached.
StreamSpec line_plan(ProgramStore& s, EditSimData& d, const MailboxCall& c) {
    StreamSpec plan;
    auto busy = d.busy.find(c.command);
    if (busy != d.busy.end() && busy->second > 0) {
        --busy->second;
        plan.refuse = true;
        plan.refusal = status_only(kStatusBusy);
        return plan;
    }
    const std::string* text = program_text(s, d, c, kEntryPathField);
    if (text == nullptr) {
        plan.refuse = true;
        plan.refusal = status_only(kStatusNotFound);
        return plan;
    }
    size_t at = line_offset(*text, c.args[0]);
    for (uint32_t n = 0; n < c.args[1] && at < text->size(); ++n) {
        const size_t nl = text->find('\n', at);
        const size_t end = nl == std::string::npos ? text->size() : nl + 1;
        plan.data.insert(plan.data.end(), text->begin() + static_cast<long>(at), text->begin() + static_cast<long>(end));
        at = end;
    }
    if (at >= text->size()) plan.data.push_back('%');
    plan.final_answer.answer_byte = d.line_answer_byte;
    return plan;
}

void install(NodeSim& node, const std::shared_ptr<EditSimData>& data) {
    MailboxEngine& m = node.mailboxes;
    EditSimData* d = data.get();
    ProgramStore* s = &program_store(node);
    NodeSim* n = &node;
    // Every handler answers "busy" first while a test asks for it.
    auto on = [&m, d, s, data](uint32_t cls, uint16_t command, std::function<MailboxAnswer(const MailboxCall&)> f) {
        m.on(cls, command, [d, s, data, command, f](const MailboxCall& c) {
            auto status = s->statuses.find(command);
            if (status != s->statuses.end()) return status_only(status->second);
            auto busy = d->busy.find(command);
            if (busy != d->busy.end() && busy->second > 0) {
                --busy->second;
                return status_only(kStatusBusy);
            }
            return f(c);
        });
    };
    for (uint16_t command : {uint16_t{0x208F}, uint16_t{0x2112}}) {
        StreamSpec lines;
        lines.build = [s, d](const MailboxCall& c) { return line_plan(*s, *d, c); };
        m.stream(1, command, lines);
    }

    // Line and character changes: arguments line, position or count, count.
    auto edit = [s, d](const MailboxCall& c, auto change) {
        std::string* text = program_text(*s, *d, c, kEntryPathField);
        if (text == nullptr) return status_only(kStatusNotFound);
        change(*text, tail_bytes(c, kEntryPathField));
        return MailboxAnswer{};
    };
    on(1, 0x208C, [edit](const MailboxCall& c) {
        return edit(c, [&](std::string& t, const std::string& chars) { t.insert(line_offset(t, c.args[0]), chars); });
    });
    on(1, 0x2091, [edit](const MailboxCall& c) {
        return edit(c, [&](std::string& t, const std::string&) {
            const size_t from = line_offset(t, c.args[0]);
            t.erase(from, line_offset(t, c.args[0] + c.args[1]) - from);
        });
    });
    on(1, 0x2168, [edit](const MailboxCall& c) {
        return edit(c, [&](std::string& t, const std::string& chars) {
            t.insert(char_offset(t, c.args[0], c.args[1]), chars);
        });
    });
    on(1, 0x2169, [edit](const MailboxCall& c) {
        return edit(c, [&](std::string& t, const std::string&) { t.erase(char_offset(t, c.args[0], c.args[1]), c.args[2]); });
    });
    on(1, 0x216A, [edit](const MailboxCall& c) {
        return edit(c, [&](std::string& t, const std::string& chars) {
            t.replace(char_offset(t, c.args[0], c.args[1]), c.args[2], chars);
        });
    });

    // Word search from the start offset; the result is the word's offset.
    auto search = [s, d](const MailboxCall& c, uint32_t* result) {
        const std::string* text = program_text(*s, *d, c, kSearchPathField);
        if (text == nullptr) return status_only(kStatusNotFound);
        const size_t at = text->find(tail_bytes(c, kSearchPathField), c.args[0]);
        *result = at == std::string::npos ? kNotFound : static_cast<uint32_t>(at);
        return MailboxAnswer{};
    };
    on(1, 0x20AE, [search, d](const MailboxCall& c) { return search(c, &d->search_result); });
    on(1, 0x2113, [search, d](const MailboxCall& c) { return search(c, &d->search_result2); });
    auto result = [d](uint32_t value) {
        return d->search_answer.empty() ? answer_u32({value}) : bytes4(d->search_answer);
    };
    on(1, 0x20AF, [d, result](const MailboxCall&) { return result(d->search_result); });
    on(1, 0x2114, [d, result](const MailboxCall&) { return result(d->search_result2); });
    on(1, 0x214F, [s, d](const MailboxCall& c) {
        std::string* text = program_text(*s, *d, c, kSearchPathField);
        if (text == nullptr) return status_only(kStatusNotFound);
        const std::string from = field_text(c, kSearchPathField, kReplaceWordField);
        const std::string to = field_text(c, kSearchPathField + kReplaceWordField, kReplaceWordField);
        for (size_t at = text->find(from); !from.empty() && at != std::string::npos; at = text->find(from, at + to.size())) {
            text->replace(at, from.size(), to);
        }
        return MailboxAnswer{};
    });

    // Active pointers.
    on(1, 0x20B0, [d](const MailboxCall&) { return pointer_answer(d->active); });
    on(1, 0x2149, [d](const MailboxCall&) { return pointer_answer(d->active); });
    on(1, 0x21AE, [d](const MailboxCall&) { return pointer_answer(d->active); });
    on(1, 0x20F7, [d](const MailboxCall&) { return pointer_answer(d->background); });
    on(1, 0x2115, [d](const MailboxCall&) { return pointer_answer(d->background_edit); });
    on(1, 0x20B1, [d](const MailboxCall& c) { return pointer_written(d->active, c); });
    on(1, 0x20F8, [d](const MailboxCall& c) { return pointer_written(d->background, c); });
    on(1, 0x2116, [d](const MailboxCall& c) { return pointer_written(d->background_edit, c); });

    // Execution.
    on(1, 0x201C, [d](const MailboxCall&) {
        d->active.pointer = 0;
        return MailboxAnswer{};
    });
    on(1, 0x201D, [d, n](const MailboxCall& c) {
        d->last_sequence = c.args[0];
        if (d->search_moves_ring && table_address(*n, kExecRing) != 0) {
            exec_ring_push(*n, kExecRing, path_of(c), "N" + std::to_string(c.args[0]) + ";");
        }
        return MailboxAnswer{};
    });
    on(1, 0x2021, [d](const MailboxCall&) {
        return answer_u32({d->memory_words[0], d->memory_words[1], d->memory_words[2], d->memory_words[3]});
    });
    on(0, 0x10A4, [d](const MailboxCall&) { return answer_u32({d->background_numbers[0], d->background_numbers[1]}); });

    // The MDI program.
    on(1, 0x202D, [d](const MailboxCall&) {
        if (d->mdi_status != 0) return status_only(d->mdi_status);
        if (!d->mdi_answer.empty()) return bytes4(d->mdi_answer);
        Bytes b(d->mdi_text.begin(), d->mdi_text.end());
        b.push_back(0);
        return bytes4(b);
    });
    on(1, 0x2025, [d](const MailboxCall& c) {
        d->mdi_text = field_text(c, 0, c.payload.size());
        return MailboxAnswer{};
    });
}

void ensure_table(NodeSim& node, int table, uint32_t bytes) {
    if (table_address(node, table) == 0) add_table(node, table, bytes);
}

}  // namespace

EditSimData& install_edit_sim(NodeSim& node) {
    auto data = std::make_shared<EditSimData>();
    node.keep(data);
    install(node, data);
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry()[&node] = data;
    return *data;
}

EditSimData& edit_sim(NodeSim& node) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    return *registry().at(&node);
}

void build_execution_tables(NodeSim& node, int paths) {
    const uint32_t p = static_cast<uint32_t>(std::max(paths, 1));
    ensure_table(node, 78, 36 * p);
    ensure_table(node, 136, 256 * p);
    ensure_table(node, 184, 40 * p);
    ensure_table(node, 14, 4 * p);
    ensure_table(node, 165, 4);
    ensure_table(node, 109, 4 * p);
    if (table_address(node, kExecRing) == 0) build_exec_ring(node, kExecRing, paths, {4, 64});
    if (table_address(node, kExecRingBg) == 0) build_exec_ring(node, kExecRingBg, paths, {4, 64});
    if (table_address(node, 137) == 0) build_active_pointer(node, paths);
    if (table_address(node, 150) == 0) build_actpt_handshake(node, paths);
}

void put_exec_program_name(NodeSim& node, int path, const std::string& name, const std::string& long_name) {
    Bytes a(36, 0), b(256, 0);
    std::memcpy(a.data(), name.data(), std::min<size_t>(name.size(), 36));
    std::memcpy(b.data(), long_name.data(), std::min<size_t>(long_name.size(), 256));
    table_put_bytes(node, 78, 36 * static_cast<uint32_t>(path), a.data(), 36);
    table_put_bytes(node, 136, 256 * static_cast<uint32_t>(path), b.data(), 256);
}

void put_dnc_program(NodeSim& node, int path, int32_t number, const std::string& name) {
    Bytes a(36, 0);
    std::memcpy(a.data(), name.data(), std::min<size_t>(name.size(), 36));
    table_put_u32(node, 184, 40 * static_cast<uint32_t>(path), static_cast<uint32_t>(number));
    table_put_bytes(node, 184, 40 * static_cast<uint32_t>(path) + 4, a.data(), 36);
}

void put_path_status(NodeSim& node, int path, uint32_t offset, uint32_t value) {
    table_put_u32(node, 1, 44 * static_cast<uint32_t>(path) + offset, value);
}

}  // namespace sim
