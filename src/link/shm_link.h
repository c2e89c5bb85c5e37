// The shared-memory link: a simulated controller served by another process
// (the simulator program, or a server thread of a test) through one named
// mapping.
//
// The mapping is a header page followed by a fixed set of request slots. A
// client claims a free slot with a compare-exchange on its state word, fills
// in one driver call, posts it and waits for the answer; the server's loop
// takes posted slots, serves them and marks them done. Both sides treat
// everything they read from the mapping as outside input: no length is
// trusted beyond the slot's capacity.
//
// Slot state word (64 bits): the low 32 bits are the state, the high 32 bits
// the process id of the client that claimed the slot (so the server can free
// slots of clients that died).
//
//   Free --client CAS--> Claimed --client CAS--> Posted --server CAS--> Serving
//   Serving --server CAS--> Done --client store--> Free
//   Posted --client CAS (gives up)--> Free
//   Serving --client CAS (gives up)--> Abandoned --server store--> Free
//   Claimed or Done of a client that died --server CAS, about once a second--> Free
//
// The header's server word, (pid << 32) | ServerState, is taken over with one
// compare-exchange by a server starting on a mapping whose server has stopped
// or died; it then clears the slots and bumps the generation, so devices
// opened on the earlier server fail instead of talking to a stranger.
//
// Layout (all integers in host order; both sides are the same machine):
//   [0, 4096)                 LinkHeader, then kSlotCount SlotHeader records
//   [4096 + i * kSlotCapacity) payload of slot i
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/link/link_backend.h"

namespace linkb {

// The mapping's name; the platform layer puts the object prefix in front.
constexpr const char* kShmLinkName = "NclLinkSimulator";

constexpr uint32_t kShmLinkMagic = 0x4B4C434Eu;  // "NCLK"
constexpr uint32_t kShmLinkVersion = 1;
constexpr uint32_t kSlotCount = 32;
// One slot carries a whole 64 KiB block; longer transfers are refused.
constexpr uint32_t kSlotCapacity = 64 * 1024;
constexpr uint32_t kHeaderPage = 4096;
constexpr uint32_t kShmLinkBytes = kHeaderPage + kSlotCount * kSlotCapacity;

// How long a client waits for one answer before it calls the link dead.
constexpr uint32_t kAnswerLimitMs = 10000;

enum SlotState : uint32_t {
    kSlotFree = 0,
    kSlotClaimed = 1,
    kSlotPosted = 2,
    kSlotServing = 3,
    kSlotDone = 4,
    kSlotAbandoned = 5,
};

enum ServerState : uint32_t {
    kServerNone = 0,      // never served, or being set up
    kServerServing = 1,
    kServerStopped = 2,
};

enum SlotOp : uint32_t {
    kOpRead = 1,
    kOpWrite = 2,
    kOpControl = 3,
};

struct LinkHeader {
    uint32_t magic;          // written by the server before it serves
    uint32_t version;
    uint32_t map_bytes;
    uint32_t slot_count;
    uint32_t slot_capacity;
    uint32_t generation;     // bumped by every server start: devices of an earlier one fail
    // (server pid << 32) | ServerState, one word so that a server takes the
    // mapping over with one compare-exchange.
    uint64_t server;
    uint32_t reserved[8];
    uint64_t slot_state[kSlotCount];  // see the state diagram above
};

struct SlotHeader {
    uint32_t op;          // SlotOp
    uint32_t node;
    uint32_t address;     // read/write: link address; control: the control code
    uint32_t length;      // read/write: bytes; control: input bytes
    uint32_t out_length;  // control: output capacity asked for
    uint32_t returned;    // control: output bytes of the answer
    uint32_t ok;          // answer: the driver call succeeded
    uint32_t reserved[9];
};

static_assert(sizeof(LinkHeader) % 8 == 0 && offsetof(LinkHeader, server) % 8 == 0);
static_assert(sizeof(LinkHeader) + kSlotCount * sizeof(SlotHeader) <= kHeaderPage);
static_assert(kShmLinkBytes % 4096 == 0, "whole pages: Windows reports view sizes in pages");

inline LinkHeader* link_header(void* view) { return static_cast<LinkHeader*>(view); }
inline SlotHeader* slot_header(void* view, uint32_t i) {
    return reinterpret_cast<SlotHeader*>(static_cast<unsigned char*>(view) + sizeof(LinkHeader)) + i;
}
inline unsigned char* slot_payload(void* view, uint32_t i) {
    return static_cast<unsigned char*>(view) + kHeaderPage + static_cast<uint64_t>(i) * kSlotCapacity;
}
constexpr uint64_t slot_word(uint32_t state, uint32_t pid) { return (static_cast<uint64_t>(pid) << 32) | state; }
constexpr uint32_t slot_state_of(uint64_t word) { return static_cast<uint32_t>(word); }
constexpr uint32_t slot_pid_of(uint64_t word) { return static_cast<uint32_t>(word >> 32); }
// The server word has the same shape.
constexpr uint64_t server_word(uint32_t state, uint32_t pid) { return slot_word(state, pid); }

// The client side: open maps the server's mapping (never creates it) and
// fails when it is absent, of another version or size, or when its server no
// longer runs. Each read, write and control request is one slot round trip;
// a call fails (returns false) when the length exceeds a slot, when the
// server has gone, or when no answer came within the limit (the device then
// stays dead until it is closed).
const Backend& shm_link_backend();

// Tests: replaces kAnswerLimitMs (0 restores it).
void set_shm_answer_limit_ms(uint32_t ms);

}  // namespace linkb
