// Client side of the shared-memory link (layout and slot states in
// shm_link.h).
//
// A call claims a slot, posts it and waits: it spins for a short while (the
// server answers in microseconds when it is busy), then sleeps 1 ms at a time
// and checks that the server still runs. The limit is real time (a steady
// clock, not the platform's tick, which tests may virtualise), and once a call
// has run out of time the device stays dead, so that a stuck server costs the
// library one limit, not one per call.
#include "src/link/shm_link.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>

#include "src/platform/platform.h"

namespace linkb {
namespace {

struct Device {
    plat::Mapping* mapping;
    void* view;
    uint32_t generation;  // of the server this device was opened on
    uint32_t server_pid;
    uint32_t pid;         // this process, put in the slots it claims
    std::atomic<bool> dead;
};

std::atomic<uint32_t> g_limit_ms{0};

using Clock = std::chrono::steady_clock;

// Spinning this long covers a busy server's answer; after it the wait sleeps.
constexpr auto kSpinFor = std::chrono::microseconds(200);
// How often a sleeping wait asks whether the server process still runs.
constexpr auto kAliveCheckEvery = std::chrono::milliseconds(20);

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

std::atomic_ref<uint64_t> slot_word_ref(void* view, uint32_t i) {
    return std::atomic_ref<uint64_t>(link_header(view)->slot_state[i]);
}

uint32_t load_u32(uint32_t& field) { return std::atomic_ref<uint32_t>(field).load(std::memory_order_acquire); }
uint64_t load_u64(uint64_t& field) { return std::atomic_ref<uint64_t>(field).load(std::memory_order_acquire); }

// The server this device was opened on is still the one serving.
bool server_present(const Device* d) {
    LinkHeader* h = link_header(d->view);
    return load_u64(h->server) == server_word(kServerServing, d->server_pid) &&
           load_u32(h->generation) == d->generation;
}

// Waits in phases: spin, then sleep 1 ms at a time. `ready` is tried on
// every round; returns false when the server has gone or the time ran out.
template <typename Ready>
bool wait_until(Device* d, Clock::time_point deadline, Ready ready) {
    const Clock::time_point start = Clock::now();
    for (uint32_t spins = 0;; ++spins) {
        if (ready()) return true;
        cpu_relax();
        if ((spins & 63) == 0 && Clock::now() - start >= kSpinFor) break;
    }
    Clock::time_point next_alive_check = Clock::now();
    for (;;) {
        if (ready()) return true;
        if (!server_present(d)) return false;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        if (now >= next_alive_check) {
            if (!plat::process_alive(d->server_pid)) return false;
            next_alive_check = now + kAliveCheckEvery;
        }
        plat::sleep_ms(1);
    }
}

Clock::time_point answer_deadline() {
    const uint32_t set = g_limit_ms.load(std::memory_order_relaxed);
    return Clock::now() + std::chrono::milliseconds(set != 0 ? set : kAnswerLimitMs);
}

// Claims a free slot, starting at a place that differs between threads so
// that they do not all fight over slot 0.
bool claim_slot(Device* d, Clock::time_point deadline, uint32_t* slot) {
    // Windows thread ids are multiples of 4: hash them rather than take the low bits.
    const uint32_t first = ((plat::current_thread_id() * 2654435761u) >> 16) % kSlotCount;
    const uint64_t claimed = slot_word(kSlotClaimed, d->pid);
    return wait_until(d, deadline, [&] {
        for (uint32_t k = 0; k < kSlotCount; ++k) {
            const uint32_t i = (first + k) % kSlotCount;
            std::atomic_ref<uint64_t> word = slot_word_ref(d->view, i);
            uint64_t seen = word.load(std::memory_order_relaxed);
            if (slot_state_of(seen) != kSlotFree) continue;
            if (word.compare_exchange_strong(seen, claimed, std::memory_order_acquire)) {
                *slot = i;
                return true;
            }
        }
        return false;
    });
}

// Takes a posted request back; when the server is already serving it, leaves
// the slot to the server (it frees an abandoned slot when it is done, and
// wipes it). A slot taken back is claimed again while its `used` bytes are
// wiped, so that the server cannot start on it meanwhile and nobody else
// gets it with the request's bytes (a password's, say) still in it.
void give_up_slot(Device* d, uint32_t i, uint32_t used) {
    std::atomic_ref<uint64_t> word = slot_word_ref(d->view, i);
    uint64_t seen = word.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t state = slot_state_of(seen);
        uint64_t next = 0;
        if (state == kSlotPosted || state == kSlotDone) next = slot_word(kSlotClaimed, d->pid);
        else if (state == kSlotServing) next = slot_word(kSlotAbandoned, slot_pid_of(seen));
        else return;  // reset by a new server: not ours any more
        if (word.compare_exchange_weak(seen, next, std::memory_order_acq_rel)) break;
    }
    if (slot_state_of(seen) == kSlotServing) return;
    if (used > 0) std::memset(slot_payload(d->view, i), 0, used);
    // A new server may have reset the slots meanwhile: then it is not ours.
    uint64_t claimed = slot_word(kSlotClaimed, d->pid);
    word.compare_exchange_strong(claimed, slot_word(kSlotFree, 0), std::memory_order_release);
}

// One driver call through a slot. `in` goes into the payload; the answer's
// payload (read: `out_capacity` bytes; control: the returned bytes) comes back
// into `out`.
bool round_trip(Device* d, uint32_t op, uint32_t node, uint32_t address, const void* in, uint32_t in_length,
                void* out, uint32_t out_capacity, uint32_t* returned) {
    if (returned != nullptr) *returned = 0;
    if (d == nullptr || d->dead.load(std::memory_order_relaxed)) return false;
    if (in_length > kSlotCapacity || out_capacity > kSlotCapacity) return false;
    if (!server_present(d)) {
        d->dead.store(true, std::memory_order_relaxed);
        return false;
    }
    const Clock::time_point deadline = answer_deadline();
    uint32_t i = 0;
    if (!claim_slot(d, deadline, &i)) {
        d->dead.store(true, std::memory_order_relaxed);
        return false;
    }
    SlotHeader* s = slot_header(d->view, i);
    s->op = op;
    s->node = node;
    s->address = address;
    s->length = op == kOpRead ? out_capacity : in_length;
    s->out_length = out_capacity;
    s->returned = 0;
    s->ok = 0;
    if (in_length > 0) std::memcpy(slot_payload(d->view, i), in, in_length);

    std::atomic_ref<uint64_t> word = slot_word_ref(d->view, i);
    uint64_t expected = slot_word(kSlotClaimed, d->pid);
    if (!word.compare_exchange_strong(expected, slot_word(kSlotPosted, d->pid), std::memory_order_release)) {
        // A new server reset the slots under us.
        d->dead.store(true, std::memory_order_relaxed);
        return false;
    }
    const bool answered = wait_until(
        d, deadline, [&] { return slot_state_of(word.load(std::memory_order_acquire)) == kSlotDone; });
    // What went through may be a password: it does not stay in memory the
    // server's process maps until the slot is used again.
    const uint32_t used = in_length > out_capacity ? in_length : out_capacity;
    if (!answered) {
        give_up_slot(d, i, used);
        d->dead.store(true, std::memory_order_relaxed);
        return false;
    }
    bool ok = s->ok != 0;
    if (op == kOpRead) {
        std::memcpy(out, slot_payload(d->view, i), out_capacity);
    } else if (op == kOpControl) {
        // The answer's count is outside input: never more than was asked for.
        const uint32_t n = s->returned;
        if (n > out_capacity) {
            ok = false;
        } else {
            if (n > 0) std::memcpy(out, slot_payload(d->view, i), n);
            if (returned != nullptr) *returned = n;
        }
    }
    if (used > 0) std::memset(slot_payload(d->view, i), 0, used);
    word.store(slot_word(kSlotFree, 0), std::memory_order_release);
    return ok;
}

void* shm_open_device(void*, const char* name) {
    if (name == nullptr || std::strcmp(name, kDeviceName) != 0) return nullptr;
    void* view = nullptr;
    plat::Mapping* m = plat::mapping_open_existing(kShmLinkName, kShmLinkBytes, &view, nullptr);
    if (m == nullptr) return nullptr;
    LinkHeader* h = link_header(view);
    const uint64_t server = load_u64(h->server);
    const uint32_t pid = slot_pid_of(server);
    const bool usable = slot_state_of(server) == kServerServing && h->magic == kShmLinkMagic && h->version == kShmLinkVersion &&
                        h->map_bytes == kShmLinkBytes && h->slot_count == kSlotCount &&
                        h->slot_capacity == kSlotCapacity && plat::process_alive(pid);
    Device* d = usable ? new (std::nothrow) Device{m, view, load_u32(h->generation), pid,
                                                   plat::current_process_id(), {false}}
                       : nullptr;
    if (d == nullptr) plat::mapping_close(m);
    return d;
}

void shm_close_device(void*, void* device) {
    auto* d = static_cast<Device*>(device);
    if (d == nullptr) return;
    plat::mapping_close(d->mapping);
    delete d;
}

bool shm_read(void*, void* device, uint32_t address, uint32_t node, void* buffer, uint32_t length) {
    return round_trip(static_cast<Device*>(device), kOpRead, node, address, nullptr, 0, buffer, length, nullptr);
}

bool shm_write(void*, void* device, uint32_t address, uint32_t node, const void* buffer, uint32_t length) {
    return round_trip(static_cast<Device*>(device), kOpWrite, node, address, buffer, length, nullptr, 0, nullptr);
}

bool shm_control(void*, void* device, uint32_t code, const void* in, uint32_t in_length, void* out,
                 uint32_t out_length, uint32_t* returned) {
    return round_trip(static_cast<Device*>(device), kOpControl, 0, code, in, in_length, out, out_length, returned);
}

const Backend kShmLink = {shm_open_device, shm_close_device, shm_read, shm_write, shm_control, nullptr};

}  // namespace

const Backend& shm_link_backend() { return kShmLink; }

void set_shm_answer_limit_ms(uint32_t ms) { g_limit_ms.store(ms, std::memory_order_relaxed); }

}  // namespace linkb
