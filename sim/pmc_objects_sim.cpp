/*
 * Answers the PMC window commands for the program object, run state, subprogram list, nonvolatile
 * blocks, group tables and monitor times. The handlers keep their state in one PmcObjectsModel,
 * and those that need a semaphore look it up in PmcSemaphoreModel on each request. Edits of the
 * program object change the model first and are then copied into node memory, where its version is
 * moved on too. The handlers hold pointers to the layout and both models, which must therefore
 * outlive the server.
 */
#include "sim/pmc_objects_sim.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kStatusOutOfRange = 23;
constexpr uint32_t kStatusBadParameter = 25;
constexpr uint32_t kStatusNoSemaphore = 39;
constexpr uint32_t kProgramEntry = 3;
constexpr uint32_t kVersionEntry = 4;
constexpr uint32_t kProgramVersion = 5;
constexpr uint32_t kSeqTarget = 6;
constexpr uint32_t kSymbolsTarget = 5;
constexpr uint32_t kListTarget = 163;
constexpr uint32_t kDataTableTarget = 16;
constexpr uint32_t kExtraRelayTarget = 25;
constexpr uint32_t kWindowData = 476;

void be16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void be32(std::vector<uint8_t>& out, uint32_t v) {
    be16(out, static_cast<uint16_t>(v >> 16));
    be16(out, static_cast<uint16_t>(v));
}
// Appends the bytes as they lie in memory, unlike be16 and be32, which put the high byte first.
// Which one a reply uses is part of its format.
template <typename T>
void host(std::vector<uint8_t>& out, T v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}
// Data too short for the value gives zero, and the copy avoids an unaligned read.
template <typename T>
T host_at(const std::vector<uint8_t>& data, size_t at) {
    T v{};
    if (data.size() >= at + sizeof v) std::memcpy(&v, data.data() + at, sizeof v);
    return v;
}

PmcReply status(uint32_t s) { return pmc_reply({}, s); }

// The handle alone is not enough: a semaphore taken for another path or another target does not
// count.
bool holds(const PmcSemaphoreModel& sems, uint32_t handle, uint32_t path, uint32_t target) {
    const auto it = sems.semaphores.find(handle);
    return it != sems.semaphores.end() && it->second.path == path && it->second.target == target;
}

}  // namespace

// Writes to path 0 only. After the object shrinks, its old tail stays in memory, so the length in
// the second word of the entry pair is what marks the end. A pair address of 0 means there is no
// such word to update.
void put_seq_object(NodeSim& node, const PmcLayout& layout, const std::vector<uint8_t>& object) {
    const uint32_t data = layout.paths.at(0).entry_data[kProgramEntry];
    for (size_t i = 0; i < object.size(); ++i) {
        node.poke(space_of(data), offset_of(data) + static_cast<uint32_t>(i), object[i]);
    }
    const uint32_t pair = layout.paths.at(0).entry_pair[kProgramEntry];
    if (pair != 0) node.put_u32(space_of(pair), offset_of(pair) + 4, static_cast<uint32_t>(object.size()));
}

// A path outside the layout throws from at(), so callers check the path first.
uint32_t cntl_table_link(const PmcLayout& layout, uint32_t p, bool extra_relays) {
    return layout.paths.at(p).entry_data[extra_relays ? 7 : 0];
}

// The count is stored as given and not taken from groups, so the two may differ. Multi-byte fields
// go low byte first.
void put_cntl_groups(NodeSim& node, uint32_t table, uint16_t count, const std::vector<CntlGroup>& groups) {
    const uint16_t s = space_of(table);
    const uint32_t o = offset_of(table);
    node.poke(s, o, static_cast<uint8_t>(count));
    node.poke(s, o + 1, static_cast<uint8_t>(count >> 8));
    for (size_t g = 0; g < groups.size(); ++g) {
        // The groups follow the two count bytes, which the offsets from 2 to 7 allow for: group 1
        // fills bytes 10 to 17 of the table.
        const uint32_t at = o + 8 * static_cast<uint32_t>(g);
        node.poke(s, at + 2, groups[g].param);
        node.poke(s, at + 3, groups[g].type);
        node.poke(s, at + 4, static_cast<uint8_t>(groups[g].length));
        node.poke(s, at + 5, static_cast<uint8_t>(groups[g].length >> 8));
        node.poke(s, at + 6, static_cast<uint8_t>(groups[g].start));
        node.poke(s, at + 7, static_cast<uint8_t>(groups[g].start >> 8));
    }
}

std::vector<uint8_t> cntl_table_bytes(const NodeSim& node, uint32_t table, uint32_t bytes) {
    std::vector<uint8_t> out(bytes);
    for (uint32_t i = 0; i < bytes; ++i) out[i] = node.peek(space_of(table), offset_of(table) + i);
    return out;
}

void serve_pmc_objects(PmcServer& server, const PmcLayout& layout, PmcObjectsModel& model, PmcSemaphoreModel& sems) {
    PmcObjectsModel* m = &model;
    PmcSemaphoreModel* sm = &sems;
    const PmcLayout* lay = &layout;

    // Edits of the program object: the first keeps the object for a
    // restore; each one moves the object's version on.
    auto edit = [m, lay](NodeSim& node, auto&& change) -> PmcReply {
        // The copy must be taken before change runs, as change works directly on the object.
        std::vector<uint8_t> before = m->object;
        const uint32_t s = change();
        // A refused change leaves the flag, the node memory and the version as they were. For
        // that, change must test its ranges before it alters the object.
        if (s != 0) return status(s);
        // Later edits keep the first copy, so a restore goes back past all of them and not just
        // the last.
        if (!m->edited) m->before_edit = std::move(before);
        m->edited = true;
        put_seq_object(node, *lay, m->object);
        // The version word is 20 bytes into the entry. Its upper half goes up by one and its lower
        // half is kept: 0x00020007 leads to 3 and 7. An upper half of 0xFFFF wraps to 0.
        const uint32_t a = lay->paths.at(0).entry_data[kVersionEntry] + 4 * kProgramVersion;
        const uint32_t entry = node.get_u32(space_of(a), offset_of(a));
        set_object_version(node, *lay, 0, kProgramVersion, static_cast<uint16_t>((entry >> 16) + 1),
                           static_cast<uint16_t>(entry));
        return PmcReply{};
    };
    // Requests on the program object need its semaphore.
    auto on_object = [&server, sm](uint16_t command, PmcHandler handler) {
        // The wrapped handler runs only if params[1] is a semaphore for the program object on the
        // path in params[0].
        server.on(command, [sm, handler](NodeSim& node, const PmcRequest& r) {
            if (!holds(*sm, r.params[1], r.params[0], kSeqTarget)) return status(kStatusNoSemaphore);
            return handler(node, r);
        });
    };

    on_object(59, [m, edit](NodeSim& node, const PmcRequest& r) {
        return edit(node, [&]() -> uint32_t {
            // A position equal to the size is allowed and appends the zero bytes at the end.
            if (r.params[2] > m->object.size()) return kStatusOutOfRange;
            m->object.insert(m->object.begin() + r.params[2], r.params[3], 0);
            return 0;
        });
    });
    on_object(60, [m, edit](NodeSim& node, const PmcRequest& r) {
        // Logged before any refusal, so the list also counts the chunks that fail.
        m->write_flags.push_back(r.params[3]);
        // Chunks count from 1 because the flag has just been added: 3 refuses the third write, and
        // 0 refuses none.
        if (m->write_flags.size() == m->refuse_write_chunk) return status(kStatusBadParameter);
        return edit(node, [&]() -> uint32_t {
            const size_t at = r.params[2];
            if (at > m->object.size()) return kStatusOutOfRange;
            // A write may run past the end and grow the object: 20 bytes at 90 in a 100-byte
            // object make it 110. As it may not start beyond the end, no gap can arise.
            if (m->object.size() < at + r.data.size()) m->object.resize(at + r.data.size());
            std::copy(r.data.begin(), r.data.end(), m->object.begin() + static_cast<std::ptrdiff_t>(at));
            return 0;
        });
    });
    on_object(61, [m, edit](NodeSim& node, const PmcRequest& r) {
        return edit(node, [&]() -> uint32_t {
            // The sum is made in 64 bits, since two large 32-bit parameters could wrap and pass
            // the range test.
            const uint64_t at = r.params[2], n = r.params[3];
            if (at + n > m->object.size()) return kStatusOutOfRange;
            m->object.erase(m->object.begin() + static_cast<std::ptrdiff_t>(at),
                            m->object.begin() + static_cast<std::ptrdiff_t>(at + n));
            return 0;
        });
    });
    // Puts back the copy from before the first edit. Clearing the flag makes the next edit take a
    // new copy; without edits the object is just written out again. The version is not touched
    // here.
    on_object(63, [m, lay](NodeSim& node, const PmcRequest&) {
        if (m->edited) m->object = m->before_edit;
        m->edited = false;
        put_seq_object(node, *lay, m->object);
        return PmcReply{};
    });
    on_object(64, [m](NodeSim&, const PmcRequest&) {
        m->end_process[0] = 1;
        m->end_process[1] = 0;
        return PmcReply{};
    });
    // Only the first word changes; the second keeps its count for command 66 to report.
    on_object(65, [m](NodeSim&, const PmcRequest&) {
        m->end_process[0] = 2;
        return PmcReply{};
    });
    on_object(66, [m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        for (uint32_t w : m->end_process) be32(out, w);
        return pmc_reply(out);
    });
    // Sets the same first word as command 64, but adds one to the second where 64 resets it to 0.
    on_object(67, [m](NodeSim&, const PmcRequest&) {
        m->end_process[0] = 1;
        ++m->end_process[1];
        return PmcReply{};
    });

    server.on(20, [m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        be32(out, m->type_values[0]);
        be32(out, m->type_values[1]);
        std::vector<uint8_t> name(32, 0);
        // At most 31 characters are copied into the 32 bytes, so the name ends in a zero byte
        // however long it is.
        std::copy_n(m->type_name.begin(), std::min<size_t>(m->type_name.size(), 31), name.begin());
        out.insert(out.end(), name.begin(), name.end());
        return pmc_reply(out);
    });
    server.on(21, [m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        for (uint16_t v : m->config) be16(out, v);
        return pmc_reply(out);
    });
    // The comma expression stores the new state and then yields an empty reply.
    server.on(22, [m](NodeSim&, const PmcRequest&) { return m->run_state = 1, PmcReply{}; });
    server.on(23, [m](NodeSim&, const PmcRequest&) { return m->run_state = 0, PmcReply{}; });
    server.on(24, [m](NodeSim&, const PmcRequest&) { return pmc_reply({m->run_state}); });
    server.on(25, [m](NodeSim&, const PmcRequest&) { return pmc_reply({m->available}); });
    server.on(26, [m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        for (uint16_t v : m->scan_time) be16(out, v);
        return pmc_reply(out);
    });
    server.on(27, [m](NodeSim&, const PmcRequest& r) {
        std::vector<uint8_t> out;
        // The caller's limit and the list size both bound the reply. Each record closes with 0xA0
        // and its own index.
        for (size_t i = 0; i < m->performance.size() && i < r.params[0]; ++i) {
            for (uint16_t v : m->performance[i]) be16(out, v);
            out.push_back(0xA0);
            out.push_back(static_cast<uint8_t>(i));
        }
        return pmc_reply(out);
    });
    server.on(28, [m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        for (uint32_t v : m->size_values) be32(out, v);
        // The reply is brought to 32 bytes with a nonzero filler, so a reader that goes past the
        // values gets 0x5A bytes and not plausible zeros. Command 172 does the same up to 80
        // bytes.
        out.resize(32, 0x5A);
        return pmc_reply(out);
    });
    server.on(172, [m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        for (uint32_t v : m->memory_type) be32(out, v);
        out.resize(80, 0x3C);
        return pmc_reply(out);
    });

    server.on(130, [m, sm](NodeSim&, const PmcRequest& r) {
        const uint32_t path = r.params[0];
        // All three semaphores must be held, and on the same path, before the list is marked as
        // started.
        if (!holds(*sm, r.params[1], path, kListTarget) || !holds(*sm, r.params[2], path, kSeqTarget) ||
            !holds(*sm, r.params[3], path, kSymbolsTarget)) {
            return status(kStatusNoSemaphore);
        }
        m->list_started = true;
        m->list_option = host_at<uint32_t>(r.data, 0);
        return PmcReply{};
    });
    server.on(131, [m, sm](NodeSim&, const PmcRequest& r) {
        if (!holds(*sm, r.params[1], r.params[0], kListTarget)) return status(kStatusNoSemaphore);
        std::vector<uint8_t> out;
        host(out, m->list_status);
        return pmc_reply(out);
    });
    server.on(132, [m, sm](NodeSim&, const PmcRequest& r) {
        if (!holds(*sm, r.params[1], r.params[0], kListTarget)) return status(kStatusNoSemaphore);
        std::vector<uint8_t> out;
        // Entries past the end are answered as 0, so the reply has the length asked for: with
        // three subprograms, start 2 and count 3 give the last one and two zeros. The 64-bit index
        // keeps start plus count from wrapping.
        for (uint64_t i = r.params[2]; i < uint64_t{r.params[2]} + r.params[3]; ++i) {
            host<uint16_t>(out, i < m->subprograms.size() ? m->subprograms[i] : 0);
        }
        return pmc_reply(out);
    });

    server.on(7, [m](NodeSim&, const PmcRequest& r) {
        // The PMC has a few megabytes to give: a larger reservation is refused.
        constexpr uint32_t kNonvolatileRoom = 1u << 22;
        if (r.params[2] > kNonvolatileRoom) return status(kStatusOutOfRange);
        // A block that already exists keeps its size and contents, whatever size is asked now; a
        // new one starts zeroed. The status on the next line is replaced in both cases.
        m->nonvolatile.try_emplace(r.params[1], std::vector<uint8_t>(r.params[2]));
        m->nonvolatile_status[r.params[1]] = static_cast<uint8_t>(r.params[3]);
        return PmcReply{};
    });
    server.on(8, [m](NodeSim&, const PmcRequest& r) {
        const auto it = m->nonvolatile.find(r.params[1]);
        if (it == m->nonvolatile.end()) return status(kStatusOutOfRange);
        // The reply is 8 bytes: the status is the third, and the block size fills the last four in
        // host order.
        std::vector<uint8_t> out = {0, 0, m->nonvolatile_status[r.params[1]], 0};
        host(out, static_cast<uint32_t>(it->second.size()));
        return pmc_reply(out);
    });
    server.on(9, [m](NodeSim&, const PmcRequest& r) {
        const auto it = m->nonvolatile.find(r.params[1]);
        const uint64_t at = r.params[2], n = r.params[3];
        // Reads must lie wholly inside the block; there is no partial answer.
        if (it == m->nonvolatile.end() || at + n > it->second.size()) return status(kStatusOutOfRange);
        return pmc_reply(std::vector<uint8_t>(it->second.begin() + static_cast<std::ptrdiff_t>(at),
                                              it->second.begin() + static_cast<std::ptrdiff_t>(at + n)));
    });
    server.on(10, [m](NodeSim&, const PmcRequest& r) {
        const auto it = m->nonvolatile.find(r.params[1]);
        const uint64_t at = r.params[2];
        // Unlike a write to the program object, this one cannot grow the block.
        if (it == m->nonvolatile.end() || at + r.data.size() > it->second.size()) return status(kStatusOutOfRange);
        std::copy(r.data.begin(), r.data.end(), it->second.begin() + static_cast<std::ptrdiff_t>(at));
        return PmcReply{};
    });
    server.on(11, [m](NodeSim&, const PmcRequest& r) {
        const auto it = m->nonvolatile.find(r.params[1]);
        if (it == m->nonvolatile.end()) return status(kStatusOutOfRange);
        // Clears the contents but keeps the block and its size, so it need not be reserved again.
        std::fill(it->second.begin(), it->second.end(), 0);
        return PmcReply{};
    });

    // Initialising the groups leaves none.
    auto on_init = [&server, m, sm, lay](uint16_t command, uint32_t target, bool extra_relays) {
        server.on(command, [=](NodeSim& node, const PmcRequest& r) {
            if (!holds(*sm, r.params[1], r.params[0], target)) return status(kStatusNoSemaphore);
            // Must come before cntl_table_link, which throws for a path outside the layout; here
            // the caller gets a status instead.
            if (r.params[0] >= lay->paths.size()) return status(kStatusBadParameter);
            // Only the two count bytes are zeroed. The old group bytes stay in memory beyond them.
            put_cntl_groups(node, cntl_table_link(*lay, r.params[0], extra_relays), 0, {});
            ++m->group_initialisations[extra_relays ? 1 : 0];
            return PmcReply{};
        });
    };
    on_init(12, kDataTableTarget, false);
    on_init(169, kExtraRelayTarget, true);

    server.on(145, [m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        for (uint32_t v : m->diagram_memory) be32(out, v);
        return pmc_reply(out);
    });
    server.on(146, [m](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        be32(out, static_cast<uint32_t>(m->monitor_times.size()));
        return pmc_reply(out);
    });
    server.on(147, [m](NodeSim&, const PmcRequest& r) {
        // The list does not grow on request: a number must already have an entry, and its count is
        // what command 146 reports.
        if (r.params[1] >= m->monitor_times.size()) return status(kStatusBadParameter);
        m->monitor_times[r.params[1]] = {r.params[2], r.params[3]};
        return PmcReply{};
    });
    server.on(148, [m](NodeSim&, const PmcRequest& r) {
        const uint32_t n = host_at<uint32_t>(r.data, 0);
        std::vector<uint8_t> out;
        // Stops before the reply would exceed the 476 bytes of window data, so at most 59 entries
        // of 8 bytes are answered, however many were asked.
        for (uint32_t i = 0; i < n && out.size() + 8 <= kWindowData; ++i) {
            // The numbers follow the 32-bit count as 16-bit values in host order, so the third is
            // at byte 8.
            const uint16_t number = host_at<uint16_t>(r.data, 4 + 2 * size_t{i});
            be16(out, number);
            out.push_back(1);
            out.push_back(2);
            // An unknown number is answered with a time of 0, where commands 147, 150 and 151
            // refuse it.
            be32(out, number < m->monitor_times.size() ? m->monitor_times[number][0] : 0);
        }
        return pmc_reply(out);
    });
    server.on(149, [m](NodeSim&, const PmcRequest& r) {
        std::vector<uint8_t> out;
        // Records are 12 bytes here, so 39 fit; entries after those are left out without an error
        // status.
        for (uint32_t i = 0; i < m->monitor_times.size() && i < r.params[2] && out.size() + 12 <= kWindowData; ++i) {
            be16(out, static_cast<uint16_t>(i));
            out.push_back(static_cast<uint8_t>(r.params[1]));
            out.push_back(0);
            be32(out, m->monitor_times[i][0]);
            be32(out, m->monitor_times[i][1]);
        }
        return pmc_reply(out);
    });
    // Both commands zero one entry and keep the list length, so the other numbers stay valid.
    for (uint16_t command : {uint16_t{150}, uint16_t{151}}) {
        server.on(command, [m](NodeSim&, const PmcRequest& r) {
            if (r.params[1] >= m->monitor_times.size()) return status(kStatusBadParameter);
            m->monitor_times[r.params[1]] = {0, 0};
            return PmcReply{};
        });
    }
}

}  // namespace sim
