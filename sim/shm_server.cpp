// Server side of the shared-memory link (layout and slot states in
// src/link/shm_link.h).
//
// One thread scans the slot state words and serves every posted request.
// While requests keep coming it only spins between scans, so a node open's
// tens of thousands of reads pay microseconds each; after a quiet spell it
// yields, and after a longer one sleeps 1 ms per scan.
#include "sim/shm_server.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "src/link/shm_link.h"
#include "src/platform/platform.h"

namespace sim {

using Clock = std::chrono::steady_clock;

struct ShmServerState {
    Controller* controller = nullptr;
    plat::Mapping* mapping = nullptr;
    void* view = nullptr;
    uint32_t pid = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::vector<unsigned char> control_in;  // a control request's input, out of the slot's way
};

namespace {

constexpr auto kSpinFor = std::chrono::microseconds(500);
constexpr auto kYieldFor = std::chrono::milliseconds(5);
constexpr auto kReclaimEvery = std::chrono::seconds(1);

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

std::atomic_ref<uint64_t> server_word_ref(linkb::LinkHeader* h) { return std::atomic_ref<uint64_t>(h->server); }

std::atomic_ref<uint64_t> slot_word_ref(void* view, uint32_t i) {
    return std::atomic_ref<uint64_t>(linkb::link_header(view)->slot_state[i]);
}

// Serves the request in slot i, which this thread has moved to Serving. The
// request's fields are read once and checked: the client is outside input.
void serve_slot(ShmServerState& st, uint32_t i, uint64_t serving) {
    linkb::SlotHeader* s = linkb::slot_header(st.view, i);
    unsigned char* payload = linkb::slot_payload(st.view, i);
    const uint32_t op = s->op;
    const uint32_t node = s->node;
    const uint32_t address = s->address;
    const uint32_t length = s->length;
    const uint32_t out_length = s->out_length;
    bool ok = false;
    uint32_t returned = 0;
    if (length <= linkb::kSlotCapacity && out_length <= linkb::kSlotCapacity) {
        switch (op) {
            case linkb::kOpRead: ok = st.controller->serve_read(address, node, payload, length); break;
            case linkb::kOpWrite: ok = st.controller->serve_write(address, node, payload, length); break;
            case linkb::kOpControl:
                std::memcpy(st.control_in.data(), payload, length);
                ok = st.controller->serve_control(address, st.control_in.data(), length, payload, out_length,
                                                  &returned);
                if (returned > out_length) returned = out_length;
                break;
            default: break;
        }
    }
    s->ok = ok ? 1 : 0;
    s->returned = returned;
    std::atomic_ref<uint64_t> word = slot_word_ref(st.view, i);
    uint64_t expected = serving;
    // The client gave up meanwhile: nobody collects the answer, and what the
    // slot carried (a password, say) does not stay in it.
    if (!word.compare_exchange_strong(expected, linkb::slot_word(linkb::kSlotDone, linkb::slot_pid_of(serving)),
                                      std::memory_order_release)) {
        if (linkb::slot_state_of(expected) == linkb::kSlotAbandoned) {
            const uint32_t used = length > out_length ? length : out_length;
            std::memset(payload, 0, used <= linkb::kSlotCapacity ? used : linkb::kSlotCapacity);
            word.store(0, std::memory_order_release);
        }
    }
}

// Slots held by clients that died (between claim and post, or before they
// collected an answer) would be lost for good.
void reclaim_dead_clients(ShmServerState& st) {
    for (uint32_t i = 0; i < linkb::kSlotCount; ++i) {
        std::atomic_ref<uint64_t> word = slot_word_ref(st.view, i);
        uint64_t seen = word.load(std::memory_order_acquire);
        const uint32_t state = linkb::slot_state_of(seen);
        if (state != linkb::kSlotClaimed && state != linkb::kSlotDone) continue;
        if (plat::process_alive(linkb::slot_pid_of(seen))) continue;
        // Nobody but this thread touches a dead client's slot: wipe it, then free it.
        std::memset(linkb::slot_payload(st.view, i), 0, linkb::kSlotCapacity);
        word.compare_exchange_strong(seen, 0, std::memory_order_acq_rel);
    }
}

// One pass over the slots; returns the number of requests served.
int serve_posted(ShmServerState& st) {
    int served = 0;
    for (uint32_t i = 0; i < linkb::kSlotCount; ++i) {
        std::atomic_ref<uint64_t> word = slot_word_ref(st.view, i);
        uint64_t seen = word.load(std::memory_order_relaxed);
        if (linkb::slot_state_of(seen) != linkb::kSlotPosted) continue;
        const uint64_t serving = linkb::slot_word(linkb::kSlotServing, linkb::slot_pid_of(seen));
        if (!word.compare_exchange_strong(seen, serving, std::memory_order_acquire)) continue;
        serve_slot(st, i, serving);
        ++served;
    }
    return served;
}

void serve_loop(ShmServerState* st) {
    Clock::time_point last_request = Clock::now();
    Clock::time_point next_reclaim = last_request + kReclaimEvery;
    for (uint32_t round = 0; !st->stop.load(std::memory_order_acquire); ++round) {
        if (serve_posted(*st) > 0) {
            round = 0;
            last_request = Clock::now();
            continue;
        }
        // Reading the clock costs more than a scan: only every 64 idle rounds.
        if ((round & 63) != 0) {
            cpu_relax();
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now >= next_reclaim) {
            reclaim_dead_clients(*st);
            next_reclaim = now + kReclaimEvery;
        }
        const auto idle = now - last_request;
        if (idle < kSpinFor) cpu_relax();
        else if (idle < kYieldFor) std::this_thread::yield();
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A server word of a live server that has not stopped (one that is setting
// up counts as live).
bool held_by_live_server(uint64_t server) {
    const uint32_t owner = linkb::slot_pid_of(server);
    return owner != 0 && linkb::slot_state_of(server) != linkb::kServerStopped && plat::process_alive(owner);
}

// Maps the link, replacing (POSIX) a leftover of another size whose server
// has gone. Returns null when it cannot be made.
plat::Mapping* map_link(void** view) {
    bool created = false;
    if (plat::Mapping* m = plat::mapping_create_or_open(linkb::kShmLinkName, linkb::kShmLinkBytes, view, &created))
        return m;
    void* old_view = nullptr;
    uint32_t old_size = 0;
    plat::Mapping* old = plat::mapping_open_existing(linkb::kShmLinkName, 0, &old_view, &old_size);
    if (old == nullptr) return nullptr;
    const bool live = old_size >= sizeof(linkb::LinkHeader) &&
                      held_by_live_server(server_word_ref(linkb::link_header(old_view)).load(std::memory_order_acquire));
    plat::mapping_close(old);
    if (live) return nullptr;
    plat::mapping_unlink(linkb::kShmLinkName);
    return plat::mapping_create_or_open(linkb::kShmLinkName, linkb::kShmLinkBytes, view, &created);
}

// Takes the mapping over: claims the server pid, clears every slot (a dead
// server's requests are gone) and opens for business under a new generation.
bool take_over(ShmServerState& st) {
    linkb::LinkHeader* h = linkb::link_header(st.view);
    std::atomic_ref<uint64_t> server = server_word_ref(h);
    uint64_t seen = server.load(std::memory_order_acquire);
    do {
        if (held_by_live_server(seen)) return false;
    } while (!server.compare_exchange_weak(seen, linkb::server_word(linkb::kServerNone, st.pid),
                                           std::memory_order_acq_rel));
    for (uint32_t i = 0; i < linkb::kSlotCount; ++i) {
        slot_word_ref(st.view, i).store(0, std::memory_order_relaxed);
        // A leftover mapping keeps what its dead server's clients left in it.
        std::memset(linkb::slot_payload(st.view, i), 0, linkb::kSlotCapacity);
    }
    h->magic = linkb::kShmLinkMagic;
    h->version = linkb::kShmLinkVersion;
    h->map_bytes = linkb::kShmLinkBytes;
    h->slot_count = linkb::kSlotCount;
    h->slot_capacity = linkb::kSlotCapacity;
    std::atomic_ref<uint32_t>(h->generation).fetch_add(1, std::memory_order_acq_rel);
    server.store(linkb::server_word(linkb::kServerServing, st.pid), std::memory_order_release);
    return true;
}

}  // namespace

ShmServer::ShmServer() = default;
ShmServer::ShmServer(ShmServer&&) noexcept = default;
ShmServer& ShmServer::operator=(ShmServer&& other) noexcept {
    if (this != &other) {
        stop();
        state = std::move(other.state);
    }
    return *this;
}
ShmServer::~ShmServer() { stop(); }

void ShmServer::stop() {
    if (!state) return;
    ShmServerState& st = *state;
    server_word_ref(linkb::link_header(st.view))
        .store(linkb::server_word(linkb::kServerStopped, st.pid), std::memory_order_release);
    st.stop.store(true, std::memory_order_release);
    if (st.thread.joinable()) st.thread.join();
    plat::mapping_close(st.mapping);
    plat::mapping_unlink(linkb::kShmLinkName);
    state.reset();
}

ShmServer start_shm_server(Controller& c) {
    ShmServer server;
    auto st = std::make_unique<ShmServerState>();
    st->controller = &c;
    st->pid = plat::current_process_id();
    st->control_in.resize(linkb::kSlotCapacity);
    st->mapping = map_link(&st->view);
    if (st->mapping == nullptr) return server;
    if (!take_over(*st)) {
        plat::mapping_close(st->mapping);
        return server;
    }
    st->thread = std::thread(serve_loop, st.get());
    server.state = std::move(st);
    return server;
}

}  // namespace sim
