/*
 * Answers window commands 15 to 19 from a table of semaphores kept by handle. serve decodes a
 * request with decode_sem_request and lets admit weigh the wanted mode against the object's marks,
 * its password and the other semaphores on it. It then changes the table, or refuses with a status
 * and a detail number. A refused command leaves the table as it was. The rest prepares or inspects
 * such a run: semaphores entered directly, the permission commands picked out of a log, and a PMC
 * model with object versions.
 */
#include "sim/pmc_perm_sim.h"

#include <cstring>
#include <initializer_list>

namespace sim {
namespace {

constexpr uint32_t kStatusBadArgument = 25;
constexpr uint32_t kStatusFull = 28;
constexpr uint32_t kStatusRefused = 38;
constexpr uint32_t kStatusUnknownHandle = 39;
constexpr uint16_t kDetailPassword = 1;
constexpr uint16_t kDetailInvalid = 4;
constexpr uint16_t kDetailConflict = 6;
constexpr uint32_t kSuspendBytes = 68;
constexpr uint32_t kMaxSemMode = 16;

bool in(uint32_t v, std::initializer_list<uint32_t> set) {
    for (uint32_t x : set) {
        if (x == v) return true;
    }
    return false;
}

// Modes 13 to 15 exclude one another and modes 8 and 9, while 8 and 9 exclude only 13 to 15. So 8
// may stand beside 9, but 13 may not stand beside another 13. All other modes fit with everything.
bool conflict(uint32_t wanted, uint32_t present) {
    if (in(wanted, {13, 14, 15})) return in(present, {8, 9, 13, 14, 15});
    if (in(wanted, {8, 9})) return in(present, {13, 14, 15});
    return false;
}

uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

PmcReply refuse(uint32_t status, uint16_t detail = 0) {
    PmcReply r;
    r.status = status;
    r.detail_number = detail;
    return r;
}

// The handle goes out high byte first, unlike the suspend block of command 19, which le32 reads
// low byte first.
PmcReply handle_reply(uint32_t handle) {
    return pmc_reply({static_cast<uint8_t>(handle >> 24), static_cast<uint8_t>(handle >> 16),
                      static_cast<uint8_t>(handle >> 8), static_cast<uint8_t>(handle)});
}

// reply holds the refusal and is meaningful only while ok is false.
struct Decision {
    bool ok = true;
    PmcReply reply;
};

// May a semaphore at `mode` on the object stand beside the others (all but
// `self`) of `table`?
Decision admit(const PmcSemaphoreModel& m, const std::map<uint32_t, PmcSemaphore>& table, uint32_t path,
               uint32_t target, uint32_t mode, uint32_t self, const std::string& password) {
    Decision d;
    const PmcSemaphoreModel::Object object{path, target};
    // The order of the checks decides which refusal is seen when several apply. A wrong password
    // on an invalid object gives detail 4, and a password mismatch hides a mode conflict.
    if (path >= m.paths) return {false, refuse(kStatusBadArgument, 1)};
    if (mode > kMaxSemMode) return {false, refuse(kStatusBadArgument, 2)};
    if (m.invalid_objects.count(object) != 0) return {false, refuse(kStatusRefused, kDetailInvalid)};
    const auto pw = m.passwords.find(object);
    if (pw != m.passwords.end() && pw->second != password) return {false, refuse(kStatusRefused, kDetailPassword)};
    for (const auto& [handle, s] : table) {
        // A semaphore that changes its mode must not conflict with its own old entry. Callers
        // without a semaphore of their own pass 0, which skips nothing as long as handles count up
        // from the model's first one.
        if (handle == self || s.path != path || s.target != target) continue;
        if (conflict(mode, s.mode) || conflict(s.mode, mode)) return {false, refuse(kStatusRefused, kDetailConflict)};
    }
    return d;
}

PmcReply serve(PmcSemaphoreModel& m, const PmcRequest& request) {
    const SemRequest r = decode_sem_request(request);
    const uint32_t path = r.p[0];
    switch (r.command) {
        case 15: {
            const Decision d = admit(m, m.semaphores, path, r.p[1], r.p[2], 0, r.password);
            if (!d.ok) return d.reply;
            // Tested after admit, so a conflict or a bad password is reported even when the table
            // is full.
            if (m.semaphores.size() >= m.capacity) return refuse(kStatusFull);
            const uint32_t handle = m.next_handle++;
            m.semaphores[handle] = {path, r.p[1], r.p[2], r.password, false};
            return handle_reply(handle);
        }
        case 16: {
            // Command 16 only asks whether the mode would be granted and changes nothing. Handle 0
            // asks as a newcomer, and another handle must exist and is left out of the comparison.
            if (r.p[3] != 0 && m.semaphores.count(r.p[3]) == 0) return refuse(kStatusUnknownHandle);
            const Decision d = admit(m, m.semaphores, path, r.p[1], r.p[2], r.p[3], r.password);
            return d.ok ? pmc_reply({}) : d.reply;
        }
        case 17: {
            // With target and mode both 0, p3 names one semaphore to release. Any other
            // combination releases everything on the object, controller-held entries included, and
            // succeeds even when there was nothing to release.
            if (r.p[1] == 0 && r.p[2] == 0 && r.p[3] != 0) {
                if (m.semaphores.erase(r.p[3]) == 0) return refuse(kStatusUnknownHandle);
                return pmc_reply({});
            }
            // on_object returns a separate list of handles, so erasing from the map does not
            // disturb this loop.
            for (uint32_t handle : m.on_object(path, r.p[1])) m.semaphores.erase(handle);
            return pmc_reply({});
        }
        case 18: {
            const auto it = m.semaphores.find(r.p[3]);
            if (it == m.semaphores.end()) return refuse(kStatusUnknownHandle);
            // Path and target come from the stored semaphore, not from the request, so a change of
            // mode cannot move a handle to another object.
            const Decision d = admit(m, m.semaphores, it->second.path, it->second.target, r.p[2], r.p[3], r.password);
            if (!d.ok) return d.reply;
            it->second.mode = r.p[2];
            return handle_reply(r.p[3]);
        }
        case 19: {
            if (!r.has_suspend) return refuse(kStatusBadArgument, 2);
            // The listed modes first, then the operation, all or nothing.
            std::map<uint32_t, PmcSemaphore> table = m.semaphores;
            // The count is signed and comes from the request: a negative one lists nothing, and
            // one above 8 is cut to the eight slots there are. If a handle is listed twice, its
            // last mode stands.
            for (int32_t k = 0; k < r.suspend_count && k < 8; ++k) {
                const auto it = table.find(r.suspend[k].first);
                if (it == table.end()) return refuse(kStatusUnknownHandle);
                it->second.mode = r.suspend[k].second;
            }
            // A listed raise is weighed like any other: against every other
            // semaphore of its object as the listed modes leave them.
            for (int32_t k = 0; k < r.suspend_count && k < 8; ++k) {
                const uint32_t self = r.suspend[k].first;
                const PmcSemaphore& s = table.at(self);
                // A mode lowered or left as it was is accepted without a check. The comparison is
                // with the live table, since the copy already carries the new mode. Both lookups
                // by at succeed because the first loop found every listed handle.
                if (s.mode <= m.semaphores.at(self).mode) continue;
                for (const auto& [handle, other] : table) {
                    if (handle == self || other.path != s.path || other.target != s.target) continue;
                    if (conflict(s.mode, other.mode) || conflict(other.mode, s.mode)) {
                        return refuse(kStatusRefused, kDetailConflict);
                    }
                }
            }
            const uint32_t sub = r.p[1];
            const uint32_t mode = r.p[3];
            uint32_t handle = 0;
            if (sub == 0) {
                const Decision d = admit(m, table, path, r.p[2], mode, 0, r.password);
                if (!d.ok) return d.reply;
                if (table.size() >= m.capacity) return refuse(kStatusFull);
                // Nothing after this point can refuse, so a handle number is used up only by a
                // command that succeeds.
                handle = m.next_handle++;
                table[handle] = {path, r.p[2], mode, r.password, false};
            } else if (sub == 1 || sub == 2) {
                const auto it = table.find(r.p[2]);
                if (it == table.end()) return refuse(kStatusUnknownHandle);
                handle = r.p[2];
                // Sub-operation 2 with mode 0 releases the semaphore, whereas sub-operation 1
                // keeps it in the table at mode 0. When the mode is changed, 2 is judged by the
                // password stored with the semaphore and 1 by the one in the request.
                if (sub == 2 && mode == 0) {
                    table.erase(it);
                } else {
                    const Decision d = admit(m, table, it->second.path, it->second.target, mode, handle,
                                             sub == 1 ? r.password : it->second.password);
                    if (!d.ok) return d.reply;
                    it->second.mode = mode;
                }
            } else {
                return refuse(kStatusBadArgument, 2);
            }
            m.semaphores = std::move(table);
            return handle_reply(handle);
        }
        default: return refuse(1);
    }
}

}  // namespace

// Enters the semaphore without asking admit or looking at capacity, so it can set up states that
// command 15 would refuse.
uint32_t PmcSemaphoreModel::hold(uint32_t path, uint32_t target, uint32_t mode) {
    const uint32_t handle = next_handle++;
    semaphores[handle] = {path, target, mode, {}, true};
    return handle;
}

std::vector<uint32_t> PmcSemaphoreModel::on_object(uint32_t path, uint32_t target) const {
    std::vector<uint32_t> out;
    for (const auto& [handle, s] : semaphores) {
        if (s.path == path && s.target == target) out.push_back(handle);
    }
    return out;
}

SemRequest decode_sem_request(const PmcRequest& request) {
    SemRequest r;
    r.command = request.command;
    std::memcpy(r.p, request.params, sizeof r.p);
    const std::vector<uint8_t>& d = request.data;
    size_t tail = 0;
    if (request.command == 19 && d.size() >= kSuspendBytes) {
        r.has_suspend = true;
        r.suspend_bytes.assign(d.begin(), d.begin() + kSuspendBytes);
        r.suspend_count = static_cast<int32_t>(le32(d.data()));
        // The count takes the first 4 bytes and each pair 8 more. Pair 7 has its handle at byte 60
        // and its mode at byte 64, which ends the block at 68.
        for (int k = 0; k < 8; ++k) r.suspend[k] = {le32(&d[4 + 8 * k]), le32(&d[8 + 8 * k])};
        tail = kSuspendBytes;
    }
    r.tail.assign(d.begin() + static_cast<std::ptrdiff_t>(tail), d.end());
    for (uint8_t c : r.tail) {
        if (c == 0) break;
        r.password.push_back(static_cast<char>(c));
    }
    return r;
}

std::vector<SemRequest> sem_requests(const std::vector<PmcRequest>& log) {
    std::vector<SemRequest> out;
    for (const PmcRequest& r : log) {
        if (r.command >= 15 && r.command <= 19) out.push_back(decode_sem_request(r));
    }
    return out;
}

void serve_pmc_semaphores(PmcServer& server, PmcSemaphoreModel& model, PmcPolicy policy) {
    for (uint16_t command = 15; command <= 19; ++command) {
        server.on(command, [&model](NodeSim&, const PmcRequest& r) { return serve(model, r); }, policy);
    }
}

PmcModel make_perm_pmc(int paths) {
    PmcModel m = make_signal_pmc(paths);
    for (PmcPathModel& p : m.paths) {
        p.versions.clear();
        // The version sits in the upper half of the word and the state in the lower half, so k = 2
        // gives 0x00030000: version 3, state 0.
        for (uint32_t k = 0; k < 12; ++k) p.versions.push_back((k + 1) << 16);
        p.override_groups = {{100, 100, 100, 100, 100, 100}, {8, 8, 8, 8, 8, 8}};
    }
    return m;
}

void set_object_version(NodeSim& node, const PmcLayout& layout, uint32_t p, uint32_t n, uint16_t version,
                        uint16_t state) {
    // Entry 4 of the path directory is the version table, with 4 bytes per object. A path the
    // layout lacks makes at throw, but n is not compared with the table's length, so the caller
    // must keep it below the path's number of versions.
    const uint32_t a = layout.paths.at(p).entry_data[4] + 4 * n;
    node.put_u32(space_of(a), offset_of(a), uint32_t{version} << 16 | state);
}

}  // namespace sim
