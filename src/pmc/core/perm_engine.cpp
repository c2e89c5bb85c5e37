#include "src/pmc/core/perm_engine.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "src/frame/link.h"
#include "src/frame/wipe.h"
#include "src/pmc/core/addresses.h"
#include "src/pmc/core/byte_order.h"
#include "src/pmc/core/locks.h"
#include "src/pmc/core/node_setup.h"
#include "src/pmc/core/results.h"
#include "src/pmc/core/window.h"

namespace pmc {
namespace {

constexpr uint32_t kSuspendDataCapacity = kExchangeBufferSize;  // 476
constexpr uint32_t kHandleReplyBytes = 4;
constexpr uint32_t kPermModes = 16;  // PermModes with a SemMode of their own

bool in(uint32_t v, std::initializer_list<uint32_t> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

bool has_text(const char* s) { return s != nullptr && s[0] != 0; }

class Operation;
void forget_dropped(const Operation& op);

// One engine operation: the node's general mutex and the views installed in
// the node's context for its whole length. It begins by releasing what was
// dropped without its release since the last one.
class Operation {
   public:
    Operation(PmcHandleWorkArea* hwa, uint32_t wait_ms = plat::kInfinite)
        : hwa_(hwa), exceptions_(std::uncaught_exceptions()) {
        LibHandle* h = hwa != nullptr ? hwa->pOwner : nullptr;
        if (h == nullptr || h->wNode >= kNodes) return;
        const int16_t r = wait_ms == plat::kInfinite ? lock_pmc_general_mutex(h, kMutexIndex, 1)
                                                     : lock_pmc_general_mutex_for(h, kMutexIndex, wait_ms);
        if (r != kOk) return;
        locked_ = true;
        handles_ = {hwa, perm_tables(h->wNode)};
        sems_ = {hwa, perm_tables(h->wNode)};
        ctx_ = get_pmc_perm_context(h->wNode);
        ctx_->pHandles = &handles_;
        ctx_->pSemaphores = &sems_;
        try {
            forget_dropped(*this);
        } catch (...) {
            // What is left is released by the next operation.
            end();
            throw;
        }
    }
    ~Operation() {
        if (!locked_) return;
        // Only an exception thrown inside this operation leaves orphans; one
        // already in flight when it began (a close run during unwinding) does not.
        if (std::uncaught_exceptions() > exceptions_) drop_orphans();
        end();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    bool ok() const { return locked_; }
    PmcHandleWorkArea* hwa() const { return hwa_; }
    const PmcHandleList& handles() const { return handles_; }
    const SemaphoreHandleList& sems() const { return sems_; }
    PermNodeTables* tables() const { return handles_.pTables; }

   private:
    void end() {
        ctx_->pHandles = nullptr;
        ctx_->pSemaphores = nullptr;
        unlock_pmc_general_mutex(hwa_->pOwner, kMutexIndex);
        locked_ = false;
    }
    // A link failure in the middle of a grant leaves a record without
    // semaphore, which nothing holds; it goes to the node, so that the next
    // operation releases it and tells the controller what it had suspended
    // (an entry left without records loses its semaphore there too). Nothing
    // is sent from here: the link has just failed.
    void drop_orphans() {
        for (PmcHandle& r : handles_.pTables->Handles) {
            if (r.in_use() && r.dwSemId == 0) disown_pmc_handle(&r);
        }
    }

    PmcHandleWorkArea* hwa_;
    int exceptions_;
    bool locked_ = false;
    PmcHandleList handles_{};
    SemaphoreHandleList sems_{};
    PmcPermContext* ctx_ = nullptr;
};

// ---- window commands -------------------------------------------------------

struct SuspendData {
    const SuspendInfo* info;
    const char* password;
};

// The suspendinfo as the PC holds it, then the password and its terminator
// (one zero byte without one); nothing when it does not fit.
uint32_t produce_suspend_data(uint8_t* buffer, uint32_t capacity, ComReq* req) {
    const auto* d = static_cast<const SuspendData*>(get_comreq_producer_arg(req));
    const size_t n = d->password != nullptr ? std::strlen(d->password) : 0;
    const uint64_t total = uint64_t{kSuspendInfoBytes} + n + 1;
    if (total > std::min(capacity, kSuspendDataCapacity)) return 0;
    std::memcpy(buffer, d->info, kSuspendInfoBytes);
    if (n > 0) std::memcpy(buffer + kSuspendInfoBytes, d->password, n);
    buffer[kSuspendInfoBytes + n] = 0;
    return static_cast<uint32_t>(total);
}

struct Command {
    uint32_t command;
    uint32_t p[4];
    const char* password = nullptr;     // 15, 16, 18, 19
    const SuspendInfo* suspend = nullptr;  // 19
    bool wants_handle = false;
};

// One command; the handle of a 4-byte reply goes to *handle when the
// window result is 0.
uint32_t send_command(PmcHandleWorkArea* hwa, const Command& c, uint32_t* handle = nullptr) {
    ComReq req;
    init_comreq(&req, hwa);
    set_comreq_window(&req, 0);
    set_comreq_command(&req, c.command);
    set_comreq_params(&req, c.p[0], c.p[1], c.p[2], c.p[3]);
    SuspendData data{c.suspend, c.password};
    if (c.suspend != nullptr) {
        set_comreq_send_producer(&req, produce_suspend_data, &data);
    } else if (has_text(c.password)) {
        set_comreq_send_data(&req, c.password, static_cast<uint32_t>(std::strlen(c.password) + 1));
    }
    uint8_t reply[kHandleReplyBytes] = {};
    if (c.wants_handle) set_comreq_recv_buffer(&req, reply, sizeof reply);
    uint32_t result = kPermFailed;
    try {
        const int16_t w = exchange_pmc_window(&req);
        uint16_t number = 0, detail = 0;
        get_comreq_detail(&req, &number, &detail);
        result = map_perm_window_result(w, number);
        if (result == kPermOk && c.wants_handle) {
            if (get_comreq_reply_len(&req) < kHandleReplyBytes) {
                result = kPermFailed;  // no handle to trust
            } else if (handle != nullptr) {
                uint32_t v = 0;
                std::memcpy(&v, reply, sizeof v);
                *handle = swap_pmc_dword(v);
            }
        }
    } catch (...) {
        // The request copy of a password in the exchange buffer goes first.
        if (has_text(c.password) && c.suspend != nullptr) frame::wipe(exchange_buffer(hwa->pOwner->wNode), kExchangeBufferSize);
        release_comreq(&req);
        throw;
    }
    if (has_text(c.password) && c.suspend != nullptr) frame::wipe(exchange_buffer(hwa->pOwner->wNode), kExchangeBufferSize);
    release_comreq(&req);
    return result;
}

uint32_t cmd_create(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target, uint32_t m, const char* pw,
                    uint32_t* handle) {
    Command c{kCmdSemCreate, {path, target, m, 0}, pw};
    c.wants_handle = true;
    return send_command(hwa, c, handle);
}

uint32_t cmd_ask(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target, uint32_t m, uint32_t handle, const char* pw) {
    return send_command(hwa, Command{kCmdSemAsk, {path, target, m, handle}, pw});
}

uint32_t sem_path(const SemaphoreHandle* s) { return static_cast<uint32_t>(static_cast<int32_t>(s->sPath)); }

uint32_t cmd_delete(PmcHandleWorkArea* hwa, const SemaphoreHandle* s) {
    if (s->dwPmcSemHandle == 0) return kPermOk;
    return send_command(hwa, Command{kCmdSemDelete, {sem_path(s), 0, 0, s->dwPmcSemHandle}});
}

uint32_t cmd_change(PmcHandleWorkArea* hwa, SemaphoreHandle* s, uint32_t m, const char* pw) {
    Command c{kCmdSemChange, {sem_path(s), s->wTarget, m, s->dwPmcSemHandle}, pw};
    c.wants_handle = true;
    uint32_t handle = s->dwPmcSemHandle;
    const uint32_t r = send_command(hwa, c, &handle);
    if (r == kPermOk) {
        s->dwPmcSemHandle = handle;
        s->wMode = static_cast<uint16_t>(m);
    }
    return r;
}

uint32_t cmd_suspend(PmcHandleWorkArea* hwa, uint32_t sub, uint32_t path, uint32_t p2, uint32_t m,
                     const SuspendInfo& info, const char* pw, uint32_t* handle) {
    Command c{kCmdSemSuspend, {path, sub, p2, m}, pw, &info};
    c.wants_handle = true;
    return send_command(hwa, c, handle);
}

// The listed semaphores now have the modes the controller was told.
void apply_listed(const Operation& op, const SuspendInfo& info) {
    for (int32_t k = 0; k < info.iCount; ++k) {
        if (SemaphoreHandle* s = find_semaphore_by_pmc_handle(op.sems(), info.Entry[k].dwPmcSemHandle)) {
            s->wMode = static_cast<uint16_t>(info.Entry[k].dwSemMode);
        }
    }
}

const char* first_kept_password(const Operation& op, const SemaphoreHandle* s) {
    const PmcHandle* r = find_pmc_handle_by_sem(op.handles(), s->dwId);
    return r != nullptr ? r->pszPasswd : nullptr;
}

// The entries below change as the controller answers and never ahead of
// it: a refused command leaves an entry at the SemMode the controller last
// confirmed, and a holder that needs more fails its checks until a later
// change is confirmed.

// The controller has confirmed at least SemMode m on the entry.
bool confirms(const SemaphoreHandle* s, uint32_t m) { return m == 0 || (s->dwPmcSemHandle != 0 && s->wMode >= m); }

// Active holders need more than the controller has confirmed: a raise it
// refused, or a semaphore that could not be made again.
bool unconfirmed(const Operation& op, const SemaphoreHandle* s) {
    return !confirms(s, max_active_sem_mode(op.handles(), s->dwId));
}

// Brings one entry to m: command 17 for 0 (the handle is given up whatever
// the answer, so that no later command names one the controller may no
// longer know), command 18 while it has a handle, else command 15 makes it
// again.
uint32_t set_sem_mode(const Operation& op, SemaphoreHandle* s, uint32_t m, const char* pw) {
    if (m == 0) {
        const uint32_t r = cmd_delete(op.hwa(), s);
        s->dwPmcSemHandle = 0;
        s->wMode = 0;
        return r;
    }
    if (s->dwPmcSemHandle != 0) return cmd_change(op.hwa(), s, m, pw);
    uint32_t handle = 0;
    const uint32_t r = cmd_create(op.hwa(), sem_path(s), s->wTarget, m, pw, &handle);
    if (r == kPermOk) {
        s->dwPmcSemHandle = handle;
        s->wMode = static_cast<uint16_t>(m);
    }
    return r;
}

// s (which has a handle) to m and the listed semaphores to their modes in
// one command 19 sub-operation 2, which the controller takes or refuses as
// a whole.
uint32_t send_combined(const Operation& op, SemaphoreHandle* s, uint32_t m, const SuspendInfo& info) {
    uint32_t handle = s->dwPmcSemHandle;
    const uint32_t r = cmd_suspend(op.hwa(), kSuspendSet, sem_path(s), s->dwPmcSemHandle, m, info, nullptr, &handle);
    if (r == kPermOk) {
        apply_listed(op, info);
        s->dwPmcSemHandle = m != 0 ? handle : 0;
        s->wMode = static_cast<uint16_t>(m);
    }
    return r;
}

// One command 18 for each listed semaphore; the first refusal. A handle
// the controller no longer knows (its object was released by force) holds
// nothing there, which is no refusal: its holders fail their checks.
uint32_t send_each(const Operation& op, const SuspendInfo& info) {
    uint32_t first = kPermOk;
    for (int32_t k = 0; k < info.iCount; ++k) {
        SemaphoreHandle* t = find_semaphore_by_pmc_handle(op.sems(), info.Entry[k].dwPmcSemHandle);
        if (t == nullptr) continue;
        const uint32_t r = cmd_change(op.hwa(), t, info.Entry[k].dwSemMode, first_kept_password(op, t));
        if (first == kPermOk && r != kPermNotHeld) first = r;
    }
    return first;
}

// A release's steps: s (null: none) to m, its controller semaphore deleted
// when `drop`, and the listed semaphores to their modes. One combined
// command where s has a handle; when the controller refuses it, the steps
// go one at a time, so that a refused resume holds back only itself and
// the release still leaves nothing in the controller that the tables gave
// up. The result: a failed change of s (a deletion of a handle the
// controller no longer knows is none), else the first refused resume.
uint32_t release_to(const Operation& op, SemaphoreHandle* s, uint32_t m, bool drop, const SuspendInfo& info) {
    if (s != nullptr && s->dwPmcSemHandle != 0 && info.iCount != 0 && send_combined(op, s, m, info) == kPermOk) {
        return kPermOk;
    }
    uint32_t result = kPermOk;
    if (s != nullptr && (drop || s->wMode != m || !confirms(s, m))) {
        const uint32_t r = set_sem_mode(op, s, m, first_kept_password(op, s));
        if (m != 0 || r != kPermNotHeld) result = r;
    }
    const uint32_t listed = send_each(op, info);
    return result != kPermOk ? result : listed;
}

// ---- object versions -------------------------------------------------------

uint32_t map_version_result(int16_t r) {
    switch (r) {
        case kOk: return kPermOk;
        case kBadData: return kPermInvalid;
        case kVersionChanged: return kPermConflict;
        case kNoSuchTable: return kPermNoVersions;
        default: return kPermFailed;
    }
}

// The version of the first path read; symbol searches read every later
// path too while the reads give 0.
uint32_t read_perm_object_version(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target, uint16_t* version) {
    *version = 0;
    const uint32_t index = get_perm_version_index(target);
    if (index == kNoVersionIndex) return kPermOk;
    int16_t r = rd_pmc_object_version(hwa, path, index, version);
    if (target == 8) {
        const uint32_t count = usable_path_count(hwa->pNodeArea);
        for (uint32_t p = path + 1; r == kOk && p < count; ++p) {
            uint16_t ignored = 0;
            r = rd_pmc_object_version(hwa, p, index, &ignored);
        }
    }
    return map_version_result(r);
}

uint32_t check_perm_object_version(PmcHandleWorkArea* hwa, PmcHandle* r, const SemaphoreHandle* s) {
    if (r->byMode != 3 && r->byMode != 4) return kPermOk;
    uint16_t v = 0;
    const uint32_t rr = read_perm_object_version(hwa, sem_path(s), s->wTarget, &v);
    if (rr == kPermOk && v != r->wVersion) {
        r->set(kPermChanged);
        return kPermChangedVersion;
    }
    if (rr == kPermInvalid) r->set(kPermInvalidated);
    if (rr == kPermConflict) r->set(kPermChanged);
    if (r->has(kPermInvalidated)) return kPermInvalid;
    if (r->has(kPermChanged)) return kPermConflict;
    return kPermOk;
}

// ---- lookups and releases --------------------------------------------------

uint32_t perm_lookup(const Operation& op, uint32_t id, PmcHandle** record, SemaphoreHandle** sem) {
    PmcHandle* r = find_own_pmc_handle(op.handles(), id);
    if (r == nullptr) return kPermNotHeld;
    SemaphoreHandle* s = find_semaphore_handle(op.sems(), r->dwSemId);
    if (s == nullptr) return kPermNotHeld;
    *record = r;
    *sem = s;
    return kPermOk;
}

// An operation on one held id: the mutex, the caller's record and its
// semaphore, then `f`; 4 when the id is not held.
template <typename F>
uint32_t with_held(PmcHandleWorkArea* hwa, uint32_t id, F&& f) {
    Operation op(hwa);
    if (!op.ok()) return kPermFailed;
    PmcHandle* r = nullptr;
    SemaphoreHandle* s = nullptr;
    if (perm_lookup(op, id, &r, &s) != kPermOk) return kPermNotHeld;
    return f(op, r, s);
}

// Releases one record: what it suspended is active again, and the
// semaphores follow in one release (the resumed ones' SemModes travel with
// it). The resumed holders count once their SemModes are confirmed. While
// the commands run, p counts as gone and what it suspended as active; a
// link failure puts both back, so that whoever releases p later resumes
// them with the controller told.
uint32_t perm_release_one(const Operation& op, PmcHandle* p) {
    const uint32_t sem_id = p->dwSemId;
    const uint32_t id = p->dwId;
    SuspendInfo info{};
    PmcHandle* resumed[kPmcHandles] = {};
    uint32_t count = 0;
    for (PmcHandle& q : op.tables()->Handles) {
        if (!q.in_use() || q.dwSuspendedBy == 0 || q.dwSuspendedBy != id) continue;
        if (q.dwSemId != 0) {
            const SemaphoreHandle* qs = find_semaphore_handle(op.sems(), q.dwSemId);
            if (qs != nullptr && qs->dwPmcSemHandle != 0) add_suspend_entry(&info, qs->dwPmcSemHandle);
        }
        q.dwSuspendedBy = 0;
        q.clear(kPermSuspended);
        resumed[count++] = &q;
    }
    for (int32_t k = 0; k < info.iCount; ++k) {
        const uint32_t h = info.Entry[k].dwPmcSemHandle;
        if (const SemaphoreHandle* t = find_semaphore_by_pmc_handle(op.sems(), h)) {
            set_suspend_mode(&info, h, max_active_sem_mode(op.handles(), t->dwId));
        } else {
            drop_suspend_entry(&info, h);
        }
    }
    compact_suspendinfo(&info);
    p->clear(kPermInUse);
    uint32_t r = kPermNotHeld;
    try {
        SemaphoreHandle* s = find_semaphore_handle(op.sems(), sem_id);
        if (s == nullptr) {
            release_to(op, nullptr, 0, false, info);  // a record dropped mid-grant: only what it suspended
        } else if (find_pmc_handle_by_sem(op.handles(), sem_id) == nullptr) {
            r = release_to(op, s, 0, true, info);
            clear_semaphore_handle(s);
        } else {
            r = release_to(op, s, max_active_sem_mode(op.handles(), sem_id), false, info);
        }
        // Resumed holders whose semaphore was deleted while they were all
        // suspended get it back; one that cannot be made fails the checks.
        for (SemaphoreHandle& t : op.tables()->Semaphores) {
            if (t.wInUse == 0 || t.dwPmcSemHandle != 0 || !unconfirmed(op, &t)) continue;
            const uint32_t made =
                set_sem_mode(op, &t, max_active_sem_mode(op.handles(), t.dwId), first_kept_password(op, &t));
            if (r == kPermOk) r = made;
        }
    } catch (...) {
        p->set(kPermInUse);
        for (uint32_t k = 0; k < count; ++k) {
            resumed[k]->dwSuspendedBy = id;
            resumed[k]->set(kPermSuspended);
        }
        throw;
    }
    free_pmc_handle(p);
    return r;
}

void forget_dropped(const Operation& op) {
    while (PmcHandle* r = find_disowned_pmc_handle(op.tables())) perm_release_one(op, r);
    for (SemaphoreHandle& s : op.tables()->Semaphores) {
        if (s.wInUse == 0 || find_pmc_handle_by_sem(op.handles(), s.dwId) != nullptr) continue;
        cmd_delete(op.hwa(), &s);
        clear_semaphore_handle(&s);
    }
}

uint32_t attach_semaphore(const Operation& op, uint32_t path, uint32_t target, uint32_t mode, const char* pw,
                          SemaphoreHandle** out) {
    const uint32_t m = sem_mode_of(mode);
    if (SemaphoreHandle* s = find_semaphore_by_object(op.sems(), path, target)) {
        if (sem_modes_conflict(m, s->wMode)) return kPermConflict;
        *out = s;
        if (m > s->wMode) return set_sem_mode(op, s, m, pw);
        return cmd_ask(op.hwa(), path, target, m, s->dwPmcSemHandle, pw);
    }
    SemaphoreHandle* s = alloc_semaphore_handle(op.sems());
    if (s == nullptr) return kPermNoRoom;
    uint32_t handle = 0;
    const uint32_t r = m != 0 ? cmd_create(op.hwa(), path, target, m, pw, &handle) : cmd_ask(op.hwa(), path, target, 0, 0, pw);
    if (r != kPermOk) {
        clear_semaphore_handle(s);
        return r;
    }
    s->dwPmcSemHandle = handle;
    s->sPath = static_cast<int16_t>(path);
    s->wTarget = static_cast<uint16_t>(target);
    s->wMode = static_cast<uint16_t>(m);
    *out = s;
    return kPermOk;
}

uint32_t object_path(uint32_t path, uint32_t target) { return is_node_wide_target(target) ? 0 : path; }

bool ask_only_mode(uint32_t mode) { return mode == 8 || mode == 9 || mode == 13; }

// The mode a record holds: values from 16 up act as mode 0 and are held as
// 0, never as their low byte (261 would otherwise be held as 5, a writer).
uint8_t held_mode(uint32_t mode) { return mode < kPermModes ? static_cast<uint8_t>(mode) : 0; }

// The controller takes a target as it stands while the tables keep 16 bits
// of it: a wider one would be created for one object and checked for another.
bool target_fits(uint32_t target) { return target <= UINT16_MAX; }

enum class Access { Read, Write, Work, Recheck };

uint32_t check_perm(PmcHandleWorkArea* hwa, uint32_t path, uint32_t id, uint32_t target, Access access) {
    Operation op(hwa);
    if (!op.ok()) return kPermFailed;
    PmcHandle* r = nullptr;
    SemaphoreHandle* s = nullptr;
    if (perm_lookup(op, id, &r, &s) != kPermOk) return kPermNotHeld;
    if (access != Access::Recheck) {
        if (!perm_target_contains(target, s->wTarget)) return kPermNotHeld;
        if (!is_node_wide_target(target) && sem_path(s) != path) return kPermNotHeld;
    }
    if (!confirms(s, sem_mode_of(r->byMode))) return kPermNotHeld;
    switch (access) {
        case Access::Read:
        case Access::Recheck:
            if (in(r->byMode, {1, 2, 5, 6, 10, 14, 15})) return kPermOk;
            if (r->byMode == 3 || r->byMode == 4) return check_perm_object_version(hwa, r, s);
            return kPermNotHeld;
        case Access::Write: return in(r->byMode, {5, 6, 7, 11, 14}) ? kPermOk : kPermNotHeld;
        case Access::Work: return r->byMode == 12 ? kPermOk : kPermNotHeld;
    }
    return kPermNotHeld;
}

}  // namespace

uint32_t map_perm_window_result(int16_t w, uint16_t detail) {
    switch (w) {
        case 0: return kPermOk;
        case 1: return kPermWindow1;
        case 5: return detail == 1 ? kPermBadArgument1 : detail == 2 ? kPermBadArgument2 : kPermFailed;
        case 8: return kPermNoRoom;
        case 18: return detail >= 1 && detail <= 6 ? kPermRefused1 + (detail - 1u) : kPermFailed;
        case 19: return kPermNotHeld;
        default: return kPermFailed;
    }
}

uint32_t perm_request(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target, uint32_t mode, uint32_t* id,
                      const char* pw) {
    if (!target_fits(target)) return kPermBadArgument2;
    Operation op(hwa);
    if (!op.ok()) return kPermFailed;
    path = object_path(path, target);
    const uint32_t m = sem_mode_of(mode);
    if (ask_only_mode(mode)) {
        *id = 0;
        return cmd_ask(hwa, path, target, m, 0, pw);
    }
    uint16_t version = 0;
    const uint32_t vr = read_perm_object_version(hwa, path, target, &version);
    if (vr == kPermInvalid && in(mode, {1, 2, 3, 4, 6, 10, 12, 14, 15})) return kPermInvalid;
    if (vr == kPermConflict && (mode == 3 || mode == 4)) return kPermConflict;
    if (vr != kPermOk && vr != kPermInvalid && vr != kPermConflict) return vr;
    // A password that could not be kept would be missing from every later
    // command that re-sends it: no grant then.
    if (!perm_string_fits(op.tables(), pw)) return kPermNoRoom;
    PmcHandle* r = alloc_pmc_handle(op.handles());
    if (r == nullptr) return kPermNoRoom;
    r->byMode = held_mode(mode);
    SemaphoreHandle* s = nullptr;
    const uint32_t ar = attach_semaphore(op, path, target, mode, pw, &s);
    if (ar != kPermOk) {
        clear_pmc_handle(r);
        return ar;
    }
    set_pmc_handle_passwd(op.tables(), r, pw);
    r->dwSemId = s->dwId;
    r->wVersion = version;
    *id = r->dwId;
    return kPermOk;
}

uint32_t perm_check(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target, uint32_t mode, uint32_t id,
                    const char* pw) {
    path = object_path(path, target);
    const uint32_t c = sem_mode_of(mode);
    if (id == 0) return cmd_ask(hwa, path, target, c, 0, pw);
    Operation op(hwa);
    if (!op.ok()) return kPermFailed;
    PmcHandle* r = nullptr;
    SemaphoreHandle* s = nullptr;
    if (perm_lookup(op, id, &r, &s) != kPermOk) return kPermNotHeld;
    if (!is_node_wide_target(target) && sem_path(s) != path) return kPermNotHeld;
    if (s->wTarget != target) return kPermNotHeld;
    return cmd_ask(hwa, sem_path(s), s->wTarget, c, s->dwPmcSemHandle, pw);
}

uint32_t perm_return(PmcHandleWorkArea* hwa, uint32_t id) {
    Operation op(hwa);
    if (!op.ok()) return kPermFailed;
    PmcHandle* r = find_own_pmc_handle(op.handles(), id);
    if (r == nullptr) return kPermNotHeld;
    return perm_release_one(op, r);
}

uint32_t perm_change_mode(PmcHandleWorkArea* hwa, uint32_t* id, uint32_t mode, const char* pw) {
    Operation op(hwa);
    if (!op.ok()) return kPermFailed;
    PmcHandle* r = nullptr;
    SemaphoreHandle* s = nullptr;
    if (perm_lookup(op, *id, &r, &s) != kPermOk) return kPermNotHeld;
    if (!is_valid_new_mode(mode)) return kPermBadArgument2;
    const bool behind = unconfirmed(op, s);
    r->set(kPermSuspended);
    const uint32_t n = sem_mode_of(mode);
    const uint32_t o = max_active_sem_mode(op.handles(), s->dwId);
    uint32_t result = kPermOk;
    if (sem_modes_conflict(n, o)) {
        result = kPermConflict;
    } else {
        // The other active holders keep what they need.
        const uint32_t target = std::max(n, o);
        if (target != s->wMode || behind) result = set_sem_mode(op, s, target, pw);
        if (result == kPermOk) {
            uint16_t version = 0;
            read_perm_object_version(hwa, sem_path(s), s->wTarget, &version);
            r->byMode = static_cast<uint8_t>(mode);
            r->wVersion = version;
        }
    }
    r->dwSuspendedBy = 0;
    r->clear(kPermSuspended);
    return result;
}

uint32_t perm_exchange(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target, uint32_t mode, const uint32_t* ids,
                       uint32_t* new_id, const char* pw) {
    if (!target_fits(target)) return kPermBadArgument2;
    Operation op(hwa);
    if (!op.ok()) return kPermFailed;
    path = object_path(path, target);
    if (!perm_string_fits(op.tables(), pw)) return kPermNoRoom;
    PmcHandle* n = alloc_pmc_handle(op.handles());
    if (n == nullptr) return kPermNoRoom;
    PmcHandle* done[kSuspendEntries] = {};
    uint32_t count = 0;
    SuspendInfo info{};
    auto fail = [&](uint32_t result) {
        for (uint32_t k = 0; k < count; ++k) {
            done[k]->dwSuspendedBy = 0;
            done[k]->clear(kPermSuspended);
        }
        clear_pmc_handle(n);
        return result;
    };
    for (uint32_t k = 0; k < kSuspendEntries && ids[k] != 0; ++k) {
        PmcHandle* q = find_pmc_handle(op.handles(), ids[k]);
        if (q == nullptr || q == n) continue;
        if (q->has(kPermSuspended)) return fail(kPermNotHeld);
        const SemaphoreHandle* qs = find_semaphore_handle(op.sems(), q->dwSemId);
        if (qs != nullptr && qs->dwPmcSemHandle != 0) add_suspend_entry(&info, qs->dwPmcSemHandle);
        q->dwSuspendedBy = n->dwId;
        q->set(kPermSuspended);
        done[count++] = q;
    }
    for (int32_t k = 0; k < info.iCount; ++k) {
        const uint32_t h = info.Entry[k].dwPmcSemHandle;
        const SemaphoreHandle* t = find_semaphore_by_pmc_handle(op.sems(), h);
        const uint32_t a = t != nullptr ? max_active_sem_mode(op.handles(), t->dwId) : 0;
        const uint32_t held = t != nullptr ? max_held_sem_mode(op.handles(), t->dwId) : 0;
        if (t != nullptr && a != held) set_suspend_mode(&info, h, a);
        else drop_suspend_entry(&info, h);
    }
    compact_suspendinfo(&info);
    const uint32_t m = sem_mode_of(mode);
    SemaphoreHandle* s = find_semaphore_by_object(op.sems(), path, target);
    uint32_t result = kPermOk;
    if (s != nullptr) {
        const uint32_t a = max_active_sem_mode(op.handles(), s->dwId);
        if (sem_modes_conflict(m, a)) return fail(kPermConflict);
        uint32_t handle = s->dwPmcSemHandle;
        if (m > a) {
            // An entry without controller semaphore is made again with it.
            result = s->dwPmcSemHandle != 0
                         ? cmd_suspend(hwa, kSuspendRaise, path, s->dwPmcSemHandle, m, info, pw, &handle)
                         : cmd_suspend(hwa, kSuspendCreate, path, target, m, info, pw, &handle);
            if (result == kPermOk) {
                apply_listed(op, info);
                s->dwPmcSemHandle = handle;
                s->wMode = static_cast<uint16_t>(m);
            }
        } else {
            result = cmd_ask(hwa, path, target, m, s->dwPmcSemHandle, pw);
            if (result == kPermOk && info.iCount != 0) {
                result = s->dwPmcSemHandle != 0 ? send_combined(op, s, a, info) : send_each(op, info);
            }
        }
    } else {
        s = alloc_semaphore_handle(op.sems());
        if (s == nullptr) return fail(kPermNoRoom);
        uint32_t handle = 0;
        result = cmd_suspend(hwa, kSuspendCreate, path, target, m, info, pw, &handle);
        if (result != kPermOk) {
            clear_semaphore_handle(s);
        } else {
            apply_listed(op, info);
            s->dwPmcSemHandle = handle;
            s->sPath = static_cast<int16_t>(path);
            s->wTarget = static_cast<uint16_t>(target);
            s->wMode = static_cast<uint16_t>(m);
        }
    }
    if (result != kPermOk) return fail(result);
    uint16_t version = 0;
    read_perm_object_version(hwa, path, target, &version);
    set_pmc_handle_passwd(op.tables(), n, pw);
    n->byMode = held_mode(mode);
    n->dwSemId = s->dwId;
    n->wVersion = version;
    *new_id = n->dwId;
    return kPermOk;
}

uint32_t perm_retrieve(PmcHandleWorkArea* hwa, uint32_t id, uint8_t* changed) {
    return with_held(hwa, id, [&](const Operation&, PmcHandle* r, SemaphoreHandle* s) -> uint32_t {
        *changed = 0;
        if ((r->byMode != 3 && r->byMode != 4) || !r->has(kPermChanged)) return kPermOk;
        uint16_t version = 0;
        const uint32_t vr = read_perm_object_version(hwa, sem_path(s), s->wTarget, &version);
        if (vr != kPermOk) return vr;
        const uint32_t ar = cmd_ask(hwa, sem_path(s), s->wTarget, sem_mode_of(r->byMode), s->dwPmcSemHandle, r->pszPasswd);
        if (ar != kPermOk) return ar;
        if (version != r->wVersion) *changed = 1;
        r->wVersion = version;
        r->clear(kPermChanged);
        return kPermOk;
    });
}

uint32_t perm_get_version(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* version) {
    return with_held(hwa, id, [&](const Operation&, PmcHandle* r, SemaphoreHandle* s) -> uint32_t {
        const uint32_t cr = check_perm_object_version(hwa, r, s);
        if (cr != kPermOk) return cr;
        uint16_t v = 0;
        const uint32_t vr = read_perm_object_version(hwa, sem_path(s), s->wTarget, &v);
        if (vr != kPermOk) return vr;
        *version = v;
        return kPermOk;
    });
}

uint32_t perm_get_counter(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target, uint32_t* counter) {
    Operation op(hwa);
    if (!op.ok()) return kPermFailed;
    uint16_t v = 0;
    const uint32_t vr = read_perm_object_version(hwa, path, target, &v);
    *counter = vr == kPermOk ? v : 0;
    return vr;
}

uint32_t perm_get_status(PmcHandleWorkArea* hwa, uint32_t id) {
    return with_held(hwa, id, [&](const Operation&, PmcHandle* r, SemaphoreHandle* s) {
        return check_perm_object_version(hwa, r, s);
    });
}

uint32_t perm_force_release(PmcHandleWorkArea* hwa, uint32_t path, uint32_t target) {
    Operation op(hwa);
    if (!op.ok()) return kPermFailed;
    while (SemaphoreHandle* s = find_semaphore_by_object(op.sems(), object_path(path, target), target)) {
        for (PmcHandle& r : op.tables()->Handles) {
            if (r.in_use() && r.dwSemId == s->dwId) free_pmc_handle(&r);
        }
        cmd_delete(hwa, s);
        clear_semaphore_handle(s);
    }
    return send_command(hwa, Command{kCmdSemDelete, {path, target, 0, 0}});
}

uint32_t perm_release_all(PmcHandleWorkArea* hwa, uint32_t wait_ms) {
    Operation op(hwa, wait_ms);
    if (!op.ok()) return kPermFailed;
    try {
        while (PmcHandle* r = find_any_own_pmc_handle(op.handles())) perm_release_one(op, r);
    } catch (...) {
        // The next operation on the node releases the rest.
        disown_area_records(hwa->pOwner->wNode, hwa);
        throw;
    }
    return kPermOk;
}

uint32_t check_perm_read(PmcHandleWorkArea* hwa, uint32_t path, uint32_t id, uint32_t target) {
    return check_perm(hwa, path, id, target, Access::Read);
}
uint32_t check_perm_write(PmcHandleWorkArea* hwa, uint32_t path, uint32_t id, uint32_t target) {
    return check_perm(hwa, path, id, target, Access::Write);
}
uint32_t check_perm_work(PmcHandleWorkArea* hwa, uint32_t path, uint32_t id, uint32_t target) {
    return check_perm(hwa, path, id, target, Access::Work);
}
uint32_t recheck_perm_read(PmcHandleWorkArea* hwa, uint32_t id) { return check_perm(hwa, 0, id, 0, Access::Recheck); }

uint32_t get_perm_pmc_path(PmcHandleWorkArea* hwa, uint32_t id) {
    uint32_t path = 0;
    with_held(hwa, id, [&](const Operation&, PmcHandle*, SemaphoreHandle* s) { return path = sem_path(s), kPermOk; });
    return path;
}

uint32_t get_perm_object(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* semaphore) {
    return with_held(hwa, id, [&](const Operation&, PmcHandle* r, SemaphoreHandle* s) -> uint32_t {
        if (s->dwPmcSemHandle == 0 || !confirms(s, sem_mode_of(r->byMode))) return kPermNotHeld;
        *path = sem_path(s);
        *semaphore = s->dwPmcSemHandle;
        return kPermOk;
    });
}

uint32_t get_perm_semaphore(PmcHandleWorkArea* hwa, uint32_t id) {
    uint32_t handle = 0;
    with_held(hwa, id, [&](const Operation&, PmcHandle*, SemaphoreHandle* s) { return handle = s->dwPmcSemHandle, kPermOk; });
    return handle;
}

}  // namespace pmc
