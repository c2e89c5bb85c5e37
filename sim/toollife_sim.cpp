/*
 * Answers requests on tool life management by changing a per-path model of tool groups held in a
 * ToolLifeSim. A request passes the per-command status knob first, then goes to the handler its
 * row in the table names. That handler finds the group and entry through Context, checks the
 * arguments and edits the model. Handlers that change the model finish with done(), which lays out
 * all paths again in the node's memory, so the model stays the master and memory is its copy.
 */
#include "sim/toollife_sim.h"

#include <algorithm>

#include "sim/mailbox_engine.h"

namespace sim {
namespace {

constexpr uint16_t kFlagInUse = 0x0001;
constexpr uint16_t kFlagCurrentValid = 0x0004;
constexpr uint16_t kFlagDivided = 0x0008;
constexpr uint8_t kByIndex = 0x80;
constexpr uint16_t kStatusBadNumber = 3;  // an argument the controller cannot take
constexpr uint16_t kStatusBadData = 5;

MailboxAnswer status_answer(uint16_t status, int16_t word1 = 0) {
    MailboxAnswer a;
    a.status = status;
    a.word1 = word1;
    return a;
}

// Built afresh for each request. The pointers it hands out point into the model's vectors, so they
// hold only until those vectors change size.
struct Context {
    std::shared_ptr<ToolLifeSim> s;
    NodeSim* node;

    ToolLifeModel* model(const MailboxCall& c) {
        return c.path < s->models.size() ? &s->models[c.path] : nullptr;
    }
    // Group `g` of the path (0: its current group); null when there is none.
    ToolGroupModel* group(const MailboxCall& c, uint32_t g) {
        // The group is looked up by position, so group 3 is groups[2]. A negative current group is
        // raised to 0 and then counts as no group, which keeps it from turning into a huge
        // unsigned number.
        ToolLifeModel* m = model(c);
        if (m == nullptr) return nullptr;
        if (g == 0) g = static_cast<uint32_t>(std::max<int16_t>(m->current_group, 0));
        if (g == 0 || g > m->groups.size()) return nullptr;
        return &m->groups[g - 1];
    }
    // The index of an entry by tool number (0: the current tool) or by
    // 1-based index (0: the current entry, else the first); -1 when none.
    static int entry(const ToolGroupModel& g, uint32_t key, bool by_index) {
        const int n = static_cast<int>(g.tools.size());
        // The current entry counts only while its flag is set and it lies inside the list. After a
        // deletion it may point past the end, and key 0 then falls back to the first entry.
        const int current = (g.flags & kFlagCurrentValid) && g.current_entry < n ? g.current_entry : -1;
        if (by_index) {
            if (key == 0) return n == 0 ? -1 : std::max(current, 0);
            // With three tools, key 3 gives index 2 and key 4 gives -1.
            return key <= static_cast<uint32_t>(n) ? static_cast<int>(key) - 1 : -1;
        }
        if (key == 0) return n == 0 ? -1 : std::max(current, 0);
        for (int i = 0; i < n; ++i)
            if (g.tools[static_cast<size_t>(i)].tool == key) return i;
        return -1;
    }
    // A handler that changed the model must return through here, otherwise the change would not
    // reach the node's memory.
    MailboxAnswer done() {
        s->lay_out(*node);
        return {};
    }
};

using Change = MailboxAnswer (*)(Context& ctx, const MailboxCall& c);

MailboxAnswer set_group_word(Context& ctx, const MailboxCall& c) {
    ToolGroupModel* g = ctx.group(c, c.args[0]);
    if (g == nullptr) return status_answer(kStatusBadNumber);
    const uint32_t v = payload_u32(c, 0);
    switch (c.command) {
        case 0x2032:
            g->life = v;
            break;
        case 0x2033:
            g->count = v;
            break;
        default:
            // The value is checked before the flags are touched, so a refused request leaves the
            // group as it was. The other flag bits survive both setting and clearing.
            if (v > 1) return status_answer(kStatusBadData);
            g->flags = static_cast<uint16_t>(v == 1 ? (g->flags | kFlagDivided) : (g->flags & ~kFlagDivided));
    }
    return ctx.done();
}

MailboxAnswer set_entry_item(Context& ctx, const MailboxCall& c) {
    ToolGroupModel* g = ctx.group(c, c.args[0]);
    if (g == nullptr) return status_answer(kStatusBadNumber);
    // The request's flag bit decides whether args[2] is a tool number or a 1-based index.
    const int e = Context::entry(*g, c.args[2], (c.flags & kByIndex) != 0);
    if (e < 0) return status_answer(kStatusBadNumber);
    ToolEntryModel& t = g->tools[static_cast<size_t>(e)];
    const uint32_t v = payload_u32(c, 0);
    switch (c.command) {
        case 0x2035:
            t.word8 = static_cast<uint16_t>(v);
            break;
        case 0x2036:
            t.word10 = static_cast<uint16_t>(v);
            break;
        case 0x2037:
            t.state = static_cast<uint16_t>(v == 0 ? 1 : v);  // 0 would free the entry
            break;
        default:
            t.tool = v;
    }
    return ctx.done();
}

// The group is emptied in place and not erased from the vector, because its number is its position
// and erasing it would renumber the groups behind it.
MailboxAnswer delete_group(Context& ctx, const MailboxCall& c) {
    ToolGroupModel* g = ctx.group(c, c.args[0]);
    if (g == nullptr) return status_answer(kStatusBadNumber);
    *g = ToolGroupModel{};
    g->flags = 0;
    return ctx.done();
}

MailboxAnswer insert_entry(Context& ctx, const MailboxCall& c) {
    ToolGroupModel* g = ctx.group(c, c.args[0]);
    ToolLifeModel* m = ctx.model(c);
    if (g == nullptr) return status_answer(kStatusBadNumber);
    // args[2] is the number of entries that stay in front of the new one: with three tools, 0
    // inserts at the head and 3 appends. The bound also keeps the insert position inside the
    // vector. The model pointer is valid here because a group was found on the same path.
    if (g->tools.size() >= m->tools_per_group || c.args[2] > g->tools.size()) return status_answer(kStatusBadNumber);
    g->tools.insert(g->tools.begin() + c.args[2], ToolEntryModel{payload_u32(c, 0), 1, 0, 0});
    g->flags |= kFlagInUse;
    return ctx.done();
}

MailboxAnswer delete_entry(Context& ctx, const MailboxCall& c) {
    ToolGroupModel* g = ctx.group(c, c.args[0]);
    if (g == nullptr) return status_answer(kStatusBadNumber);
    // Deletion goes by tool number whatever the request's index flag says; 0 deletes the current
    // entry, or the first when there is no valid current one.
    const int e = Context::entry(*g, c.args[2], false);
    if (e < 0) return status_answer(kStatusBadNumber);
    g->tools.erase(g->tools.begin() + e);
    return ctx.done();
}

MailboxAnswer new_group(Context& ctx, const MailboxCall& c) {
    ToolGroupModel* g = ctx.group(c, payload_u32(c, 0));
    // Zero is refused explicitly, since group() would resolve it to the current group and that
    // group would be overwritten.
    if (g == nullptr || payload_u32(c, 0) == 0) return status_answer(kStatusBadNumber);
    *g = ToolGroupModel{};
    g->tools.push_back({payload_u32(c, 1), 1, 0, 0});
    return ctx.done();
}

MailboxAnswer set_words(Context& ctx, const MailboxCall& c) {
    ToolLifeModel* m = ctx.model(c);
    const uint32_t first = c.args[0], last = c.args[2];
    // The range is inclusive and must match the element count: groups 3 to 5 need a count of 3.
    // Checking it all before the loop means a refused request has written nothing.
    if (m == nullptr || first == 0 || last < first || last > m->groups.size() || c.count != static_cast<int16_t>(last - first + 1))
        return status_answer(kStatusBadNumber);
    for (uint32_t g = first; g <= last; ++g) {
        const uint32_t v = payload_u32(c, g - first);
        if (c.command == 0x2121)
            m->groups[g - 1].word = v;
        else
            m->groups[g - 1].value = v;
    }
    return ctx.done();
}

MailboxAnswer clear_counts(Context& ctx, const MailboxCall& c) {
    // The knob is looked up by the number as sent, before 0 is resolved to the current group.
    auto st = ctx.s->clear_status.find(c.args[0]);
    if (st != ctx.s->clear_status.end()) return status_answer(st->second, ctx.s->refusal_word);
    ToolGroupModel* g = ctx.group(c, c.args[0]);
    if (g == nullptr) return status_answer(kStatusBadNumber);
    g->count = 0;
    return ctx.done();
}

MailboxAnswer exchange_list(Context& ctx, const MailboxCall& c) {
    std::vector<uint32_t> out;
    // args[0] is the lowest group wanted and args[1] the most to return. The list is kept
    // ascending, so a caller can go on from the last group received plus one.
    for (uint32_t g : ctx.s->exchange)
        if (g >= c.args[0] && out.size() < c.args[1]) out.push_back(g);
    return answer_u32(out);
}

}  // namespace

void ToolLifeSim::lay_out(NodeSim& node) const {
    for (size_t p = 0; p < models.size(); ++p) {
        // Entries past a group's tools are laid out free, so that a deleted
        // entry does not linger in memory.
        ToolLifeModel m = models[p];
        // The resize works on a copy, because the handlers take the real list length as the number
        // of tools. With 4 entries per group and 2 tools, two zeroed entries follow.
        for (ToolGroupModel& g : m.groups) g.tools.resize(m.tools_per_group, ToolEntryModel{0, 0, 0, 0});
        build_tool_life(node, paths, static_cast<int>(p), m);
    }
}

std::shared_ptr<ToolLifeSim> install_toollife_sim(NodeSim& node, std::vector<ToolLifeModel> models) {
    auto s = std::make_shared<ToolLifeSim>();
    node.keep(s);
    // The count is taken before the vector is moved from. No models at all still gives one path
    // with an empty model.
    s->paths = std::max<int>(1, static_cast<int>(models.size()));
    s->models = std::move(models);
    if (s->models.empty()) s->models.emplace_back();
    s->lay_out(node);
    struct Row {
        uint32_t cls;
        uint16_t command;
        Change change;
    };
    static constexpr Row kRows[] = {
        {1, 0x2032, set_group_word}, {1, 0x2033, set_group_word}, {1, 0x2034, set_group_word},
        {1, 0x2035, set_entry_item}, {1, 0x2036, set_entry_item}, {1, 0x2037, set_entry_item},
        {1, 0x2038, set_entry_item}, {1, 0x2039, delete_group},   {1, 0x203A, insert_entry},
        {1, 0x203B, delete_entry},   {1, 0x203C, new_group},      {1, 0x2121, set_words},
        {1, 0x2122, set_words},      {0, 0x10B0, clear_counts},   {0, 0x10AF, exchange_list},
    };
    NodeSim* n = &node;
    for (const Row& row : kRows) {
        const Change change = row.change;
        // Each handler shares ownership of the model but holds the node by plain pointer, so it
        // must not be called after the node is gone.
        node.mailboxes.on(row.cls, row.command, [s, n, change](const MailboxCall& c) {
            // The presence of an entry decides, not its value: a status of 0 answers success and
            // still skips the change.
            auto st = s->status.find(c.command);
            if (st != s->status.end()) return status_answer(st->second, s->refusal_word);
            Context ctx{s, n};
            return change(ctx, c);
        });
    }
    return s;
}

ToolLifeModel demo_tool_life(uint32_t groups, uint32_t tools_per_group) {
    ToolLifeModel m;
    m.tools_per_group = tools_per_group;
    for (uint32_t g = 1; g <= groups; ++g) {
        ToolGroupModel gm;
        gm.life = 100 * g;
        gm.count = 10 * g;
        gm.value = g;
        gm.word = 1000 + g;
        if (g % 2 == 1) {
            // Odd groups get 2 or 4 tools: group 1 has tools 100 and 101, group 3 has 300 to 303.
            // A smaller tools_per_group cuts the list short. Even groups stay without tools and
            // with their flags at 0.
            for (uint32_t t = 0; t < std::min<uint32_t>(tools_per_group, 1 + g % 4); ++t)
                gm.tools.push_back({100 * g + t, 2, static_cast<uint16_t>(g), static_cast<uint16_t>(t + 1)});
        } else {
            gm.flags = 0;
        }
        m.groups.push_back(gm);
    }
    m.current_group = 1;
    return m;
}

}  // namespace sim
