#include "sim/pmc_trace_sim.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace sim {
namespace {

constexpr uint32_t kStatusOutOfRange = 23;
constexpr uint32_t kStatusNoSemaphore = 39;

PmcReply status(uint32_t s) { return pmc_reply({}, s); }

template <typename T>
void host(std::vector<uint8_t>& out, T v) {
    const size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

bool semaphore_known(const PmcSemaphoreModel& sems, uint32_t handle) {
    return handle == 0 || sems.semaphores.count(handle) != 0;
}

}  // namespace

std::vector<uint8_t> trace_part(uint8_t result, uint8_t total, uint8_t number, uint32_t word1, uint32_t word2,
                                const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = {result, 0, total, number};
    host(out, word1);
    host(out, word2);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void serve_pmc_trace(PmcServer& server, PmcTraceModel& model, const PmcSemaphoreModel& sems) {
    PmcTraceModel* m = &model;
    const PmcSemaphoreModel* sm = &sems;

    // A fixed reply, cut or padded to an overridden length.
    auto fixed = [m](uint16_t command, std::vector<uint8_t> out) {
        const auto it = m->reply_length.find(command);
        if (it != m->reply_length.end()) out.resize(it->second, 0xA5);
        return pmc_reply(std::move(out));
    };
    auto with_semaphore = [&server, sm](uint16_t command, PmcHandler handler) {
        server.on(command, [sm, handler](NodeSim& node, const PmcRequest& r) {
            if (!semaphore_known(*sm, r.params[1])) return status(kStatusNoSemaphore);
            return handler(node, r);
        });
    };

    server.on(114, [m, fixed](NodeSim&, const PmcRequest&) {
        std::vector<uint8_t> out;
        for (uint32_t w : m->specification) host(out, w);
        return fixed(114, out);
    });
    server.on(115, [m, fixed](NodeSim&, const PmcRequest&) { return fixed(115, {m->active}); });
    server.on(116, [m, fixed](NodeSim&, const PmcRequest& r) {
        if (r.data.size() != 304) return status(kStatusOutOfRange);
        std::vector<uint8_t> out;
        host(out, m->maximum_frames);
        return fixed(116, out);
    });
    with_semaphore(117, [m](NodeSim&, const PmcRequest& r) {
        if (r.data.size() != 304) return status(kStatusOutOfRange);
        m->parameter = r.data;
        if (const auto it = m->results.find(r.data); it != m->results.end()) m->parts = it->second;
        m->running = true;
        m->active = 1;
        return PmcReply{};
    });
    with_semaphore(118, [m](NodeSim&, const PmcRequest&) {
        m->running = false;
        m->active = 0;
        ++m->aborts;
        return PmcReply{};
    });
    with_semaphore(119, [m, fixed](NodeSim&, const PmcRequest&) { return fixed(119, m->parameter); });
    with_semaphore(120, [m, fixed](NodeSim&, const PmcRequest&) { return fixed(120, m->status); });
    with_semaphore(121, [m](NodeSim&, const PmcRequest& r) {
        std::array<uint32_t, 2> position{};
        if (r.data.size() >= 8) std::memcpy(position.data(), r.data.data(), 8);
        m->positions.push_back(position);
        const uint32_t part = r.params[2];
        if (part == 0 || part > m->parts.size()) return status(kStatusOutOfRange);
        return pmc_reply(m->parts[part - 1]);
    });

    server.on(124, [m](NodeSim&, const PmcRequest& r) {
        const uint64_t at = r.params[1], n = r.params[2];
        if (at + n > m->memory.size()) return status(kStatusOutOfRange);
        std::vector<uint8_t> out(m->memory.begin() + static_cast<std::ptrdiff_t>(at),
                                 m->memory.begin() + static_cast<std::ptrdiff_t>(at + n));
        if (m->raw_reply_cut >= 0 && static_cast<uint64_t>(m->raw_reply_cut) < out.size()) {
            out.resize(static_cast<size_t>(m->raw_reply_cut));
        }
        return pmc_reply(out);
    });
    server.on(125, [m](NodeSim&, const PmcRequest& r) {
        const uint64_t at = r.params[1];
        if (r.data.size() != r.params[2] || at + r.data.size() > m->memory.size()) return status(kStatusOutOfRange);
        std::copy(r.data.begin(), r.data.end(), m->memory.begin() + static_cast<std::ptrdiff_t>(at));
        return PmcReply{};
    });
    server.on(171, [m, fixed](NodeSim&, const PmcRequest& r) {
        if (r.params[1] == 0) return status(kStatusOutOfRange);
        std::vector<uint8_t> out;
        host(out, m->work_memory);
        return fixed(171, out);
    });
}

void script_text_permission(PmcServer& server, PmcTextPermission& model) {
    PmcTextPermission* m = &model;
    const auto it = server.entries.find(16);
    const PmcHandler before = it != server.entries.end() ? it->second.handler : PmcHandler{};
    server.on(16, [m, before](NodeSim& node, const PmcRequest& r) {
        if (r.params[1] != 17) return before ? before(node, r) : status(1);
        m->modes.push_back(r.params[2]);
        PmcReply reply = status(m->status);
        reply.detail_number = m->detail_number;
        reply.detail_data = m->detail_data;
        return reply;
    });
}

}  // namespace sim
