#include "src/frame/async.h"

#include <mutex>

#include "src/frame/attach.h"
#include "src/frame/link.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/spin_lock.h"

namespace frame {
namespace {

constexpr uint8_t kFlagNibble23 = 0x10;
constexpr uint8_t kFlagWaitable = 0x04;
constexpr uint16_t kCmdStreamReset = 0x0055;

// Stream starts that first send the reset request when the controller does
// not start them in time.
constexpr uint16_t kResetOnTimeout[] = {0x200E, 0x200F, 0x2010, 0x2011, 0x205D, 0x20ED, 0x20EE,
                                        0x3001, 0x3002, 0x3003, 0x3004, 0x300F, 0x3032, 0x3033};
constexpr uint16_t kSamplingStreams[] = {0x005C, 0x0073, 0x006C};
constexpr uint16_t kSamplingEnds[] = {0x005C, 0x0073};

// Stream answers that carry a data error: download-side starts, upload-side
// starts, and two others with their own statuses.
constexpr uint16_t kDownloadStarts[] = {0x2010, 0x2011, 0x202B, 0x205E, 0x2060, 0x2062, 0x2064,
                                        0x20EE, 0x2159, 0x3003, 0x3004, 0x3007, 0x3010, 0x3012,
                                        0x3014, 0x3016, 0x3033, 0x304F, 0x3069, 0x306B};
constexpr uint16_t kUploadStarts[] = {0x200E, 0x200F, 0x202C, 0x205D, 0x205F, 0x2061, 0x2063, 0x2065, 0x20ED,
                                      0x215A, 0x3001, 0x3002, 0x3008, 0x300F, 0x3011, 0x3013, 0x3015, 0x3017,
                                      0x3032, 0x3050, 0x3061, 0x3067, 0x3068, 0x306A, 0x306D, 0x306F};
constexpr uint16_t kOtherStreams[] = {0x20F6, 0x3036};

template <size_t N>
bool listed(const uint16_t (&list)[N], uint16_t command) {
    for (uint16_t c : list) {
        if (c == command) return true;
    }
    return false;
}

bool valid_mailbox(const MailboxRequest* r, uint32_t index) { return r->wClass < kMailboxClasses && index < kMaxMailboxes; }

void add_nibble_flag(LibHandle* h, MailboxRequest* r) {
    const uint16_t nibble = static_cast<uint16_t>(r->wCommand >> 12);
    if ((nibble == 2 || nibble == 3) && !(h->pNodeContext->cFlag10Option && h->cLibOpt32)) r->cFlags |= kFlagNibble23;
}

void clear_answer(LibHandle* h, MailboxRequest* r) {
    r->wAnswerStatus = 0;
    r->wAnswerWord1 = 0;
    r->wAnswerWord2 = 0;
    r->dwPathIndex = h->wPathIndex;
}

MailboxReservation& reservation(LibHandle* h, uint32_t index, uint32_t cls) {
    return h->pNodeContext->Reservations[index][cls];
}

// The refusals every road into a held mailbox shares; the mutex is taken.
bool refused(LibHandle* h, const MailboxRequest* r, uint32_t index) {
    bool held = false;
    if (busy_byte_set(h->wNode, index, r->wClass)) {
        h->cAsyncBusy = 1;
        held = true;
    } else if (const MailboxReservation& res = reservation(h, index, r->wClass); res.pOwner != nullptr) {
        h->cAsyncBusy = res.cPending;
        held = true;
    } else {
        held = lib_mutex_held_by_other(h, static_cast<int>(index), static_cast<int>(r->wClass));
    }
    if (held) count_mailbox_refusal(h, index, r->wClass);
    return held;
}

int16_t chunk_answered(LibHandle* h, const MailboxRequest* r, int polled) {
    if (polled != kMbDone) return kSystemError;
    const int16_t d = decode_answer_status(h, r);
    return d == kOk ? kStreamEnded : d;
}

}  // namespace

// Cancels what the controller still runs in a mailbox nobody keeps (its
// owner closed without ending it, exited or was killed) and waits a bounded
// while for the controller to give the mailbox back; a close that must not
// wait only writes the cancel.
void cancel_orphan(LibHandle* h, const MailboxRequest* r, uint32_t index) {
    MailboxRequest o = *r;
    if (cancel_mailbox_request(h, &o, index) != kMbDone) return;
    if (end_steps_unwaited(h)) return;
    bool overflow = false;
    for (int i = 0; i < kCancelPolls; ++i) {
        if (poll_mailbox_answer(h, &o, index, nullptr, 0, &overflow) != kMbNotFree) return;
        sleep_ms(1);
    }
}

bool end_steps_unwaited(const LibHandle* h) { return h->wClosing == kClosingDrops; }

namespace {

// End steps of what a handle keeps outside any mailbox reservation (a DNC
// feed, a running trace), with the word each needs and the owner's call
// that kept it. Room for two per handle slot: a family keeps one per hold
// (one DNC feed, one trace per node), and a start finding no room is refused.
struct HandleEndStep {
    LibHandle* owner;
    HandleEndStepFn step;
    uint32_t word;
    uint32_t serial;
};
constexpr int kHandleEndSteps = 2 * kHandleCount;
HandleEndStep g_handle_steps[kHandleEndSteps];
SpinLock g_handle_steps_lock;

}  // namespace

bool busy_byte_set(uint16_t node, uint32_t index, uint32_t cls) {
    uint8_t* b = busy_byte(node, index, cls);
    if (b == nullptr || *b == 0) return false;
    uint32_t* owners = common_var_owners();
    if (owners != nullptr) {
        const uint32_t pid = owners[b - common_var_map()];
        // A request of a process that no longer runs can never be collected.
        if (pid != 0 && !plat::process_alive(pid)) {
            *b = 0;
            owners[b - common_var_map()] = 0;
            return false;
        }
    }
    return true;
}

void set_busy_byte(uint16_t node, uint32_t index, uint32_t cls) {
    uint8_t* b = busy_byte(node, index, cls);
    if (b == nullptr) return;
    if (uint32_t* owners = common_var_owners()) owners[b - common_var_map()] = plat::current_process_id();
    *b = 1;
}

void clear_busy_byte(uint16_t node, uint32_t index, uint32_t cls) {
    uint8_t* b = busy_byte(node, index, cls);
    if (b == nullptr) return;
    *b = 0;
    if (uint32_t* owners = common_var_owners()) owners[b - common_var_map()] = 0;
}

namespace {

KeptRecord* kept_slot(uint16_t node, uint32_t index, uint32_t cls) {
    KeptRecord* records = kept_records();
    if (records == nullptr || node >= kNodeCount || index >= kKeptLockIndexes || cls >= kKeptLockClasses) {
        return nullptr;
    }
    return records + (node * kKeptLockIndexes + index) * kKeptLockClasses + cls;
}

}  // namespace

// Other processes write the record at any time, its keeper's id last: the id
// is read first, and a start read with it that belongs to a later record
// only makes the keeper look dead, which the taker of the mutex checks again.
Keeper kept_state(uint16_t node, uint32_t index, uint32_t cls) {
    KeptRecord* k = kept_slot(node, index, cls);
    if (k == nullptr) return Keeper::None;
    // Nearly every exchange finds nothing kept: that costs one load.
    const uint32_t pid = __atomic_load_n(&k->pid, __ATOMIC_ACQUIRE);
    if (pid == 0) return Keeper::None;
    const plat::ProcessIdentity keeper{pid, __atomic_load_n(&k->start, __ATOMIC_ACQUIRE)};
    const plat::ProcessIdentity me = plat::current_process_identity();
    if (pid == me.pid) return keeper.start == me.start ? Keeper::Here : Keeper::Dead;
    // Believed only while its keeper runs: a zombie, or a process given the
    // dead keeper's id since, keeps nothing.
    return plat::process_runs(keeper) ? Keeper::Elsewhere : Keeper::Dead;
}

void note_kept_mailbox(uint16_t node, uint32_t index, uint32_t cls, const void* holder, uint32_t kind) {
    // Written only while this process holds the lock's mutex.
    KeptRecord* k = kept_slot(node, index, cls);
    if (k == nullptr) return;
    const plat::ProcessIdentity me = plat::current_process_identity();
    if (__atomic_load_n(&k->pid, __ATOMIC_ACQUIRE) == me.pid && __atomic_load_n(&k->start, __ATOMIC_ACQUIRE) == me.start) {
        return;  // already ours
    }
    __atomic_store_n(&k->pid, 0u, __ATOMIC_RELEASE);
    __atomic_store_n(&k->kind, kind, __ATOMIC_RELAXED);
    __atomic_store_n(&k->holder, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(holder)), __ATOMIC_RELAXED);
    __atomic_store_n(&k->start, me.start, __ATOMIC_RELEASE);
    __atomic_store_n(&k->pid, me.pid, __ATOMIC_RELEASE);
}

void forget_kept_mailbox(uint16_t node, uint32_t index, uint32_t cls) {
    KeptRecord* k = kept_slot(node, index, cls);
    if (k == nullptr) return;
    // Nearly every release finds nothing kept. Only this process's own
    // record goes: another's is cleared by a taker of the mutex that finds
    // its keeper dead.
    uint32_t pid = __atomic_load_n(&k->pid, __ATOMIC_ACQUIRE);
    if (pid == 0) return;
    const plat::ProcessIdentity me = plat::current_process_identity();
    if (pid != me.pid || __atomic_load_n(&k->start, __ATOMIC_ACQUIRE) != me.start) return;
    __atomic_compare_exchange_n(&k->pid, &pid, 0u, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

bool clear_dead_keeper(uint16_t node, uint32_t index, uint32_t cls) {
    // Under the lock's mutex, so that no keeper of it writes meanwhile.
    KeptRecord* k = kept_slot(node, index, cls);
    if (k == nullptr || kept_state(node, index, cls) != Keeper::Dead) return false;
    __atomic_store_n(&k->pid, 0u, __ATOMIC_RELEASE);
    return true;
}

const KeptRecord* kept_record(uint16_t node, uint32_t index, uint32_t cls) { return kept_slot(node, index, cls); }

bool mailbox_kept_elsewhere(uint16_t node, uint32_t index, uint32_t cls) {
    return kept_state(node, index, cls) == Keeper::Elsewhere;
}

bool mailbox_kept(uint16_t node, uint32_t index, uint32_t cls) {
    const Keeper k = kept_state(node, index, cls);
    return k == Keeper::Here || k == Keeper::Elsewhere;
}

bool node_mailboxes_kept(uint16_t node) {
    for (uint32_t i = 0; i < kKeptLockIndexes; ++i) {
        for (uint32_t c = 0; c < kKeptLockClasses; ++c) {
            if (mailbox_kept(node, i, c)) return true;
        }
    }
    return false;
}

void keep_mailbox(LibHandle* owner, uint32_t index, uint32_t cls, MailboxReservation res) {
    if (index < kMaxMailboxes && cls < kMailboxClasses && owner->pNodeContext != nullptr) {
        res.pOwner = owner;
        res.dwCallSerial = owner->dwCallSerial;
        owner->pNodeContext->Reservations[index][cls] = res;
    }
    note_kept_mailbox(owner->wNode, index, cls, owner, kKeptReservation);
    // The record and the reservation carry the hold from now on, not the
    // calling thread's mutex: any thread of the process may end it.
    keep_lock_past_call(owner, static_cast<int32_t>(index), static_cast<int32_t>(cls));
}

void give_up_kept_mailbox(LibHandle* owner, uint32_t index, uint32_t cls) {
    // The reservation and the record change under the mutex, which an
    // in-call holder gives back at its call's end.
    const bool took = take_mutex_for_end(owner, static_cast<int32_t>(index), static_cast<int32_t>(cls));
    bool held = true;
    if (index < kMaxMailboxes && cls < kMailboxClasses && owner->pNodeContext != nullptr) {
        MailboxReservation& res = owner->pNodeContext->Reservations[index][cls];
        if (res.pOwner == owner) {
            // A pending request holds no mutex, and nobody could collect it
            // any more: the mailbox goes back to every process.
            held = res.cPending == 0;
            if (res.cPending) clear_busy_byte(owner->wNode, index, cls);
            res = MailboxReservation{};
        }
    }
    // The hold the keep took; the record goes with the process's last hold
    // of the lock (a coded lock on the same mutex stays).
    if (held) unlock_mailbox(owner, static_cast<int32_t>(index), static_cast<int32_t>(cls));
    if (took) unlock_mailbox(owner, static_cast<int32_t>(index), static_cast<int32_t>(cls));
}

void clear_own_busy_bytes() {
    const uint32_t me = plat::current_process_id();
    for (uint16_t n = 0; n < kNodeCount; ++n) {
        for (uint32_t i = 0; i < kKeptLockIndexes; ++i) {
            for (uint32_t c = 0; c < kKeptLockClasses; ++c) forget_kept_mailbox(n, i, c);
        }
    }
    uint8_t* map = common_var_map();
    uint32_t* owners = common_var_owners();
    if (map == nullptr || owners == nullptr) return;
    for (uint32_t i = 1; i < kCommonMapSize; ++i) {
        if (owners[i] == me) {
            map[i] = 0;
            owners[i] = 0;
        }
    }
}

int16_t start_async_request(LibHandle* h, MailboxRequest* r, void* payload, uint32_t capacity) {
    const uint32_t index = select_mailbox_index(h, r);
    add_nibble_flag(h, r);
    r->dwPathIndex = h->wPathIndex;
    h->cAsyncBusy = 0;
    if (!valid_mailbox(r, index)) return kSystemError;
    if (payload_bytes(r->wType, r->wCount) > capacity) return kSystemError;
    if (lock_mailbox(h, static_cast<int32_t>(index), r->wClass, 0) != kOk) return kBusy;
    if (refused(h, r, index)) {
        release_mailbox(h, index, r->wClass);
        return kBusy;
    }
    int sent = send_mailbox_request(h, r, index, payload);
    if (sent == kMbNotFree && !mailbox_kept_elsewhere(h->wNode, index, r->wClass)) {
        // Toggles apart with no live hold on the mailbox: a request whose
        // owner went before collecting it (its close, a link error that
        // stayed). It is cancelled before this one is posted.
        cancel_orphan(h, r, index);
        clear_answer(h, r);
        sent = send_mailbox_request(h, r, index, payload);
    }
    if (sent == kMbDone) {
        set_busy_byte(h->wNode, index, r->wClass);
        // The path whose mailbox carries the request, for its finish.
        reservation(h, index, r->wClass) =
            MailboxReservation{h, r->wCommand, static_cast<uint16_t>(h->wPathIndex + 1), 1, 0, nullptr, 0};
    }
    release_mailbox(h, index, r->wClass);
    if (sent == kMbDone) return kOk;
    return sent == kMbNotFree ? kBusy : kSystemError;
}

int16_t finish_async_request(LibHandle* h, MailboxRequest* r, void* payload, uint32_t capacity, int16_t* result) {
    const uint32_t index = select_mailbox_index(h, r);
    if (!valid_mailbox(r, index)) return kSystemError;
    // Only a look before the mutex: the byte and its owner word are written
    // under it, the clean-up of a gone process's byte included.
    const uint8_t* b = busy_byte(h->wNode, index, r->wClass);
    if (b == nullptr || *b == 0) return kNotAvailable;
    if (lock_mailbox(h, static_cast<int32_t>(index), r->wClass, 0) != kOk) return kBusy;
    if (mailbox_held_by_other(h, index, r->wClass)) return kBusy;
    if (!busy_byte_set(h->wNode, index, r->wClass)) {
        release_mailbox(h, index, r->wClass);
        return kNotAvailable;
    }
    MailboxReservation& res = reservation(h, index, r->wClass);
    // Only the handle that started the request collects its answer.
    if (res.pOwner != h || !res.cPending || res.wResCommand != r->wCommand) {
        release_mailbox(h, index, r->wClass);
        return kNotAvailable;
    }
    // The answer lies in the mailbox of the path the request was started
    // on, whatever path the handle has chosen since.
    const uint16_t current_path = h->wPathIndex;
    h->wPathIndex = static_cast<uint16_t>(res.wResPathNo - 1);
    clear_answer(h, r);
    bool overflow = false;
    const int polled = poll_mailbox_answer(h, r, index, payload, capacity, &overflow);
    h->wPathIndex = current_path;
    if (polled == kMbNotFree) {
        release_mailbox(h, index, r->wClass);
        return kBusy;
    }
    res = MailboxReservation{};
    clear_busy_byte(h->wNode, index, r->wClass);
    release_mailbox(h, index, r->wClass);
    if (polled != kMbDone) return kSystemError;
    *result = overflow ? kControllerData : decode_answer_status(h, r);
    return kOk;
}

int16_t open_stream_transfer(LibHandle* h, MailboxRequest* r, void* payload, uint32_t capacity, StreamWay way) {
    const uint32_t index = select_mailbox_index(h, r);
    bool wait = true;
    const uint16_t nibble = static_cast<uint16_t>(r->wCommand >> 12);
    if (nibble == 2 || nibble == 3) {
        add_nibble_flag(h, r);
        r->cFlags |= kFlagWaitable;
        wait = h->cWaitLock != 0;
    }
    h->cAsyncBusy = 0;
    if (!valid_mailbox(r, index)) return kSystemError;
    if (payload_bytes(r->wType, r->wCount) > capacity) return kSystemError;
    if (lock_mailbox(h, static_cast<int32_t>(index), r->wClass, wait ? 1 : 0) != kOk) return kBusy;
    if (refused(h, r, index)) {
        release_mailbox(h, index, r->wClass);
        return kBusy;
    }
    clear_answer(h, r);
    int sent = send_mailbox_request(h, r, index, payload);
    if (sent == kMbNotFree && !mailbox_kept_elsewhere(h->wNode, index, r->wClass)) {
        // Toggles apart while no handle of any process keeps the mailbox (the
        // mutex is ours, nothing here reserves it, no live process records
        // it): a stream whose owner went without ending it. It is cancelled
        // before this one starts.
        cancel_orphan(h, r, index);
        clear_answer(h, r);
        sent = send_mailbox_request(h, r, index, payload);
    }
    if (sent != kMbDone) {
        release_mailbox(h, index, r->wClass);
        return sent == kMbNotFree ? kBusy : kSystemError;
    }

    int polled = kMbNotFree;
    int status = kMbNotFree;
    bool overflow = false;
    for (int counter = kExchangePolls; counter != 0;) {
        polled = poll_mailbox_answer(h, r, index, nullptr, 0, &overflow);
        status = read_mailbox_status(h, r, index);
        if (polled != kMbNotFree || status != kMbNotFree) break;
        if (h->cCountPolls) --counter;
        sleep_ms(1);
    }
    const bool started = status == kMbDone || status == kMbAnswered;
    if (started) {
        polled = kMbDone;
        r->wAnswerStatus = 0;
    }
    if (!started && polled == kMbNotFree) {
        if (listed(kResetOnTimeout, r->wCommand)) {
            MailboxRequest reset{};
            reset.wClass = 0;
            reset.wCommand = kCmdStreamReset;
            reset.wType = kPayloadU32;
            if (exchange_request(h, &reset, nullptr, 0) != kOk) {
                release_mailbox(h, index, r->wClass);
                return kSystemError;
            }
        }
        cancel_mailbox_request(h, r, index);
        for (int i = 0; i < kCancelPolls; ++i) {
            if (poll_mailbox_answer(h, r, index, nullptr, 0, &overflow) != kMbNotFree) break;
            sleep_ms(1);
        }
        release_mailbox(h, index, r->wClass);
        return kBusy;
    }
    if (!started) {
        release_mailbox(h, index, r->wClass);
        if (polled != kMbDone) return kSystemError;
        if (r->wAnswerStatus == 0 && h->cOpenDone) return kSystemError;
        return decode_stream_answer(h, r);
    }
    MailboxReservation kept{};
    kept.wResCommand = r->wCommand;
    kept.wResPathNo = h->wPathNo;
    kept.cStreamWay = static_cast<uint8_t>(way);
    kept.pEndStep = &end_kept_stream;
    keep_mailbox(h, index, r->wClass, kept);
    return decode_stream_answer(h, r);
}

bool check_stream_owner(LibHandle* h, const MailboxRequest* r, StreamWay way) {
    const uint32_t index = select_mailbox_index(h, r);
    if (!valid_mailbox(r, index) || h->pNodeContext == nullptr) return false;
    const MailboxReservation& res = reservation(h, index, r->wClass);
    // A pending asynchronous request of the same command is no stream: only
    // its collection or the handle's close may give its mailbox back.
    const auto opened = static_cast<StreamWay>(res.cStreamWay);
    return res.pOwner == h && !res.cPending && res.wResCommand == r->wCommand && res.wResPathNo == h->wPathNo &&
           (way == StreamWay::Any || opened == StreamWay::Any || opened == way);
}

int16_t write_stream_chunk(LibHandle* h, MailboxRequest* r, uint32_t* length, const void* data) {
    if (!check_stream_owner(h, r, StreamWay::Writes)) return kNotAvailable;
    if (*length == 0) return kBadLength;
    const uint32_t index = select_mailbox_index(h, r);
    clear_answer(h, r);
    bool overflow = false;
    const int polled = poll_mailbox_answer(h, r, index, nullptr, 0, &overflow);
    if (polled != kMbNotFree) {
        *length = 0;
        return chunk_answered(h, r, polled);
    }
    const int w = write_mailbox_ring(h, r, index, data, length);
    if (w == kMbDone) return kOk;
    *length = 0;
    return w == -7 ? kControllerData : kCallAgain;
}

int16_t read_stream_chunk(LibHandle* h, MailboxRequest* r, uint32_t* length, void* data, uint16_t* end_flag) {
    if (!check_stream_owner(h, r, StreamWay::Reads)) return kNotAvailable;
    if (*length == 0) return kBadLength;
    const uint32_t index = select_mailbox_index(h, r);
    clear_answer(h, r);
    *end_flag = 0;
    bool overflow = false;
    const int polled = poll_mailbox_answer(h, r, index, nullptr, 0, &overflow);
    const int status = read_mailbox_status(h, r, index);
    const bool producing = status == kMbDone;
    int16_t result = kOk;
    const int rd = read_mailbox_ring(h, r, index, data, length);
    if (rd == kMbDone) {
        uint32_t fill = 0;
        if (!producing && (mailbox_ring_fill(h, r, index, &fill) != kMbDone || fill == 0)) *end_flag = 1;
    } else if (rd == -7) {
        *length = 0;
        return kControllerData;
    } else {
        *length = 0;
        if (polled == kMbNotFree) {
            if (producing) {
                result = kCallAgain;
            } else {
                *end_flag = 1;
                result = kStreamEnded;
            }
        } else {
            *end_flag = 1;
            result = chunk_answered(h, r, polled);
        }
    }
    if (listed(kSamplingStreams, r->wCommand)) {
        uint32_t flags = 0;
        read_stream_flags(h, r, index, &flags);
        if (flags & 0x10) {
            *end_flag = 2;
            result = kOk;
        } else if (!(flags & 0x20) && result == kCallAgain) {
            *end_flag = 3;
            result = kOk;
        }
    }
    return result;
}

int16_t end_stream_transfer(LibHandle* h, MailboxRequest* r, uint8_t mode) {
    if (!check_stream_owner(h, r, mode == kEndMarker ? StreamWay::Writes : StreamWay::Any)) return kNotAvailable;
    const uint32_t index = select_mailbox_index(h, r);
    clear_answer(h, r);
    if (listed(kSamplingEnds, r->wCommand) && mode != kEndCancel) {
        uint32_t fill = 0;
        if (read_mailbox_status(h, r, index) == kMbDone) return kCallAgain;
        if (mailbox_ring_fill(h, r, index, &fill) == kMbDone && fill > 0) return kCallAgain;
    }
    if (mode == kEndCancel) cancel_mailbox_request(h, r, index);
    else if (mode == kEndMarker) write_mailbox_end_marker(h, r, index);
    bool overflow = false;
    int polled = kMbNotFree;
    for (int counter = kExchangePolls; counter != 0;) {
        polled = poll_mailbox_answer(h, r, index, nullptr, 0, &overflow);
        if (polled != kMbNotFree) break;
        if (h->cCountPolls) --counter;
        sleep_ms(1);
    }
    give_up_kept_mailbox(h, index, r->wClass);
    if (polled == kMbNotFree) return kBusy;
    if (polled != kMbDone) return kSystemError;
    return decode_answer_status(h, r);
}

int16_t decode_stream_answer(LibHandle* h, const MailboxRequest* r) {
    const uint16_t s = r->wAnswerStatus;
    if (s == 0) return kOk;
    h->DetailError.wNumber = 0;
    const uint16_t c = r->wCommand;
    if (listed(kDownloadStarts, c) || listed(kUploadStarts, c)) {
        if (s == 4 || s == 5 || s == 34) {
            h->DetailError.wNumber = 1;
            return kBadData;
        }
        if (s == 11 && (c == 0x202B || c == 0x3007)) return 9;
    } else if (listed(kOtherStreams, c)) {
        if (s == 9 || s == 34 || s == 40) {
            h->DetailError.wNumber = 1;
            return kBadData;
        }
    }
    return decode_answer_status(h, r);
}

void clear_handle_reservations(LibHandle* h, bool keep_pending) {
    {
        // A close that could not run them leaves none for the slot's next handle.
        std::lock_guard<SpinLock> lock(g_handle_steps_lock);
        for (HandleEndStep& e : g_handle_steps) {
            if (e.owner == h) e = HandleEndStep{};
        }
    }
    NodeContext* ctx = h->pNodeContext;
    if (ctx == nullptr) return;
    for (uint32_t i = 0; i < kMaxMailboxes; ++i) {
        for (uint32_t c = 0; c < kMailboxClasses; ++c) {
            const MailboxReservation& res = ctx->Reservations[i][c];
            if (res.pOwner != h || (keep_pending && res.cPending)) continue;
            give_up_kept_mailbox(h, i, c);
        }
    }
}

void end_kept_stream(LibHandle* h, uint32_t index, uint32_t cls) {
    if (h->pNodeContext == nullptr || index >= kMaxMailboxes || cls >= kMailboxClasses) return;
    MailboxReservation& res = reservation(h, index, cls);
    if (res.pOwner != h || res.cPending) return;
    // The stream's mailbox is the one of the path it was opened on.
    const uint16_t path = h->wPathIndex;
    if (res.wResPathNo > 0) h->wPathIndex = static_cast<uint16_t>(res.wResPathNo - 1);
    MailboxRequest r = make_request(static_cast<uint16_t>(cls), res.wResCommand);
    clear_answer(h, &r);
    try {
        // Cancelled, never ended normally: a cut download is not stored.
        cancel_orphan(h, &r, index);
    } catch (...) {
        h->wPathIndex = path;
        give_up_kept_mailbox(h, index, cls);
        throw;
    }
    h->wPathIndex = path;
    give_up_kept_mailbox(h, index, cls);
}

bool set_stream_end_step(LibHandle* h, const MailboxRequest* r, EndStepFn step) {
    const uint32_t index = select_mailbox_index(h, r);
    if (!valid_mailbox(r, index) || h->pNodeContext == nullptr) return false;
    MailboxReservation& res = reservation(h, index, r->wClass);
    if (res.pOwner != h || res.cPending) return false;
    res.pEndStep = step;
    return true;
}

bool keep_handle_end_step(LibHandle* h, HandleEndStepFn step, uint32_t word) {
    std::lock_guard<SpinLock> lock(g_handle_steps_lock);
    HandleEndStep* free_entry = nullptr;
    for (HandleEndStep& e : g_handle_steps) {
        if (e.owner == h && e.step == step && e.word == word) return true;
        if (e.owner == nullptr && free_entry == nullptr) free_entry = &e;
    }
    if (free_entry == nullptr) return false;
    *free_entry = HandleEndStep{h, step, word, h->dwCallSerial};
    return true;
}

void drop_handle_end_step(LibHandle* h, HandleEndStepFn step, uint32_t word) {
    std::lock_guard<SpinLock> lock(g_handle_steps_lock);
    for (HandleEndStep& e : g_handle_steps) {
        if (e.owner == h && e.step == step && e.word == word) e = HandleEndStep{};
    }
}

int kept_handle_end_steps(const LibHandle* h, HandleEndStepFn* steps, uint32_t* words, const LibHandle** owners,
                          int room) {
    std::lock_guard<SpinLock> lock(g_handle_steps_lock);
    int n = 0;
    for (const HandleEndStep& e : g_handle_steps) {
        if (e.owner == nullptr || (h != nullptr && e.owner != h)) continue;
        if (n < room) {
            if (steps != nullptr) steps[n] = e.step;
            if (words != nullptr) words[n] = e.word;
            if (owners != nullptr) owners[n] = e.owner;
        }
        ++n;
    }
    return n;
}

namespace {

// Runs the handle's end steps, all of them or only those its current call
// set up; each runs once and is gone whatever it meets.
void run_steps(LibHandle* h, bool this_call_only) {
    for (;;) {
        HandleEndStep taken{};
        {
            std::lock_guard<SpinLock> lock(g_handle_steps_lock);
            for (HandleEndStep& e : g_handle_steps) {
                if (e.owner != h || (this_call_only && e.serial != h->dwCallSerial)) continue;
                taken = e;
                e = HandleEndStep{};
                break;
            }
        }
        if (taken.owner == nullptr) break;
        try {
            taken.step(h, taken.word);
        } catch (...) {
        }
    }
    NodeContext* ctx = h->pNodeContext;
    if (ctx == nullptr) return;
    for (uint32_t i = 0; i < kMaxMailboxes; ++i) {
        for (uint32_t c = 0; c < kMailboxClasses; ++c) {
            MailboxReservation& res = ctx->Reservations[i][c];
            if (res.pOwner != h || res.cPending) continue;
            if (this_call_only && res.dwCallSerial != h->dwCallSerial) continue;
            const EndStepFn step = res.pEndStep;
            res.pEndStep = nullptr;
            try {
                if (step != nullptr) step(h, i, c);
            } catch (...) {
                // A link that failed meanwhile: the close gives the mailbox
                // back, and the next open cancels what the controller runs.
            }
            // What the call took is given back now, its step run or not.
            if (this_call_only && res.pOwner == h && !res.cPending) give_up_kept_mailbox(h, i, c);
        }
    }
}

}  // namespace

void run_end_steps(LibHandle* h) { run_steps(h, false); }

void end_call_holds(LibHandle* h) {
    run_steps(h, true);
    release_call_locks(h);
}

void end_handle_holds(LibHandle* h) {
    // The controller's side first, where the link allows, never while
    // GlobalLibLock is held (a step may wait for the controller).
    if (!holds_global_lock()) run_end_steps(h);
    release_handle_locks(h);
}

int16_t lock_resource_mode(LibHandle* h, uint16_t code, uint8_t wait, bool* abandoned) {
    const int32_t index = map_lock_code(code);
    const int32_t cls = (code & 0x8000) ? 1 : 0;
    if (lock_mailbox(h, index, cls, wait, abandoned) != kOk) return kLockError;
    // A coded lock belongs to one handle (the holder itself may take it
    // again).
    if (mailbox_held_by_other(h, static_cast<uint32_t>(index), static_cast<uint32_t>(cls))) return kLockError;
    // Some families keep it across calls (the file service, a DNC run): the
    // end of the call records that (note_locks_kept_past_call), so that a
    // hold within one call still only makes other requests wait for it.
    return kOk;
}

int16_t lock_resource(LibHandle* h, uint16_t code, bool* abandoned) {
    return lock_resource_mode(h, code, h->cWaitLock, abandoned);
}

void unlock_resource(LibHandle* h, uint16_t code) {
    unlock_mailbox(h, map_lock_code(code), (code & 0x8000) ? 1 : 0);
}

void write_ring_put_index(LibHandle* h, const DescriptorRecord* d, uint16_t value) {
    write_mem_u16(h, kSpaceWindow, d->dwWord28 + h->dwAddrBias + 2, &value, 1);
    write_mem_u16(h, d->wLinkSpace, d->dwLinkOffset, &value, 1);
}

}  // namespace frame
