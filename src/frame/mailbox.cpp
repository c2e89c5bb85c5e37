// Primitive operations on one controller mailbox. No lock, no waiting: the
// callers hold the mailbox's mutex and poll.
#include <cstdint>
#include <cstring>

#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/node_context.h"

namespace frame {
namespace {

constexpr uint32_t kRecord84 = 84;

constexpr uint16_t space_of(uint32_t a) { return static_cast<uint16_t>((a >> 26) & 0x1F); }
constexpr uint32_t offset_of(uint32_t a) { return a & 0x3FFFFFFu; }

uint8_t rd8(LibHandle* h, uint32_t a) {
    uint8_t v = 0;
    read_mem_bytes(h, space_of(a), offset_of(a), &v, 1);
    return v;
}
void wr8(LibHandle* h, uint32_t a, uint8_t v) { write_mem_bytes(h, space_of(a), offset_of(a), &v, 1); }
uint16_t rd16(LibHandle* h, uint32_t a) {
    uint16_t v = 0;
    read_mem_u16(h, space_of(a), offset_of(a), &v, 1);
    return v;
}
void wr16(LibHandle* h, uint32_t a, uint16_t v) { write_mem_u16(h, space_of(a), offset_of(a), &v, 1); }
uint32_t rd32(LibHandle* h, uint32_t a) {
    uint32_t v = 0;
    read_mem_u32(h, space_of(a), offset_of(a), &v, 1);
    return v;
}
void wr32(LibHandle* h, uint32_t a, uint32_t v) { write_mem_u32(h, space_of(a), offset_of(a), &v, 1); }

void move_bytes(LibHandle* h, uint32_t a, void* buf, uint32_t n, bool write) {
    if (write) {
        write_mem_bytes(h, space_of(a), offset_of(a), buf, n);
    } else {
        read_mem_bytes(h, space_of(a), offset_of(a), buf, n);
    }
}

// Moves n words of type T. A caller's buffer need not be aligned for T (a
// payload may sit inside a packed record): such a buffer goes through an
// aligned bounce buffer in runs, so the words are never stored misaligned.
template <typename T>
void move_words(LibHandle* h, uint32_t a, void* buf, uint32_t n, bool write,
                void (*rd)(LibHandle*, uint16_t, uint32_t, T*, uint32_t),
                void (*wr)(LibHandle*, uint16_t, uint32_t, const T*, uint32_t)) {
    if (reinterpret_cast<uintptr_t>(buf) % alignof(T) == 0) {
        if (write) {
            wr(h, space_of(a), offset_of(a), static_cast<const T*>(buf), n);
        } else {
            rd(h, space_of(a), offset_of(a), static_cast<T*>(buf), n);
        }
        return;
    }
    constexpr uint32_t kRun = 64;
    T bounce[kRun];
    auto* p = static_cast<uint8_t*>(buf);
    for (uint32_t done = 0; done < n;) {
        const uint32_t m = n - done < kRun ? n - done : kRun;
        const uint32_t at = a + done * sizeof(T);
        if (write) {
            std::memcpy(bounce, p + done * sizeof(T), m * sizeof(T));
            wr(h, space_of(at), offset_of(at), bounce, m);
        } else {
            rd(h, space_of(at), offset_of(at), bounce, m);
            std::memcpy(p + done * sizeof(T), bounce, m * sizeof(T));
        }
        done += m;
    }
}

void move_u32(LibHandle* h, uint32_t a, void* buf, uint32_t n, bool write) {
    move_words<uint32_t>(h, a, buf, n, write, read_mem_u32, write_mem_u32);
}

void move_u64(LibHandle* h, uint32_t a, void* buf, uint32_t n, bool write) {
    move_words<uint64_t>(h, a, buf, n, write, read_mem_u64, write_mem_u64);
}

// Moves a payload between the mailbox and the buffer by element type.
void move_payload(LibHandle* h, uint32_t a, void* buf, uint16_t type, int16_t count, bool write) {
    if (count <= 0 || buf == nullptr) return;
    const uint32_t n = static_cast<uint32_t>(count);
    auto* p = static_cast<uint8_t*>(buf);
    switch (type) {
        case kPayloadU32: move_u32(h, a, p, n, write); break;
        case kPayloadU64: move_u64(h, a, p, n, write); break;
        case kPayloadBytes3:
        case kPayloadBytes4:
        case kPayloadBytes: move_bytes(h, a, p, n, write); break;
        case kPayloadU32Pairs: move_u32(h, a, p, 2 * n, write); break;
        case kPayloadU32Quads: move_u32(h, a, p, 4 * n, write); break;
        case kPayloadRecords84:
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t r = kRecord84 * i;
                move_u32(h, a + r, p + r, 2, write);
                move_bytes(h, a + r + 8, p + r + 8, 16, write);
                move_bytes(h, a + r + 24, p + r + 24, 60, write);
            }
            break;
        default: break;
    }
}

struct Ring {
    uint32_t base;
    uint32_t size;
};

}  // namespace

uint32_t payload_bytes(uint16_t type, int32_t count) {
    if (count <= 0) return 0;
    const uint32_t n = static_cast<uint32_t>(count);
    switch (type) {
        case kPayloadU32: return 4 * n;
        case kPayloadU64: return 8 * n;
        case kPayloadBytes3:
        case kPayloadBytes4:
        case kPayloadBytes: return n;
        case kPayloadU32Pairs: return 8 * n;
        case kPayloadU32Quads: return 16 * n;
        case kPayloadRecords84: return kRecord84 * n;
        default: return 0;
    }
}

uint32_t locate_link_mailbox(LibHandle* h, const MailboxRequest* r, uint32_t index) {
    if (r->wClass >= kMailboxClasses || index >= kMaxMailboxes || h->pNodeContext == nullptr ||
        h->wPathIndex >= kMaxPaths) {
        return kNoLinkMailbox;
    }
    const MailboxAddress& m = h->pNodeContext->MailboxAddressTable[r->wClass][h->wPathIndex][index];
    // The controller leaves the entries of mailboxes it does not lay out zero.
    if (m.wSpace == 0 && m.dwOffset == 0) return kNoLinkMailbox;
    return 0x80000000u | (static_cast<uint32_t>(m.wSpace & 0x1F) << 26) | (m.dwOffset & 0x3FFFFFFu);
}

namespace {

bool laid_out(const MailboxAddress& m) { return !(m.wSpace == 0 && m.dwOffset == 0); }
uint32_t offset_in_space(const MailboxAddress& m) { return m.dwOffset & 0x3FFFFFFu; }
uint16_t space_in_table(const MailboxAddress& m) { return static_cast<uint16_t>(m.wSpace & 0x1F); }

uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }
// Keeps the smaller nonzero distance in `best` (0: none yet).
void keep_closer(uint32_t gap, uint32_t* best) {
    if (gap != 0 && (*best == 0 || gap < *best)) *best = gap;
}

// How far apart the closest pair of mailboxes of a space lie (0: fewer than two).
uint32_t closest_pair(const NodeContext* ctx, uint16_t space) {
    constexpr int kMost = kMailboxClasses * kMaxPaths * kMaxMailboxes;
    const MailboxAddress* flat = &ctx->MailboxAddressTable[0][0][0];
    uint32_t best = 0;
    for (int k = 0; k < kMost; ++k) {
        if (!laid_out(flat[k]) || space_in_table(flat[k]) != space) continue;
        for (int j = k + 1; j < kMost; ++j) {
            if (!laid_out(flat[j]) || space_in_table(flat[j]) != space) continue;
            keep_closer(distance(offset_in_space(flat[k]), offset_in_space(flat[j])), &best);
        }
    }
    return best;
}

// The room of one mailbox: up to where the node's next mailbox of its space
// begins. The last mailbox of a class ends one spacing of its class on (the
// gap to the next class is no mailbox of anyone's); a class of a single
// mailbox is taken to be spaced like the closest pair of its space.
uint32_t measure_room(const NodeContext* ctx, int cls, int path, const MailboxAddress& own) {
    const uint16_t space = space_in_table(own);
    const uint32_t at = offset_in_space(own);
    uint32_t next = 0;       // the closest mailbox past this one (0: none)
    uint32_t class_gap = 0;  // the closest pair of its class apart
    bool last_of_class = true;
    const MailboxAddress* flat = &ctx->MailboxAddressTable[0][0][0];
    const MailboxAddress* mine = &ctx->MailboxAddressTable[cls][path][0];
    for (int k = 0; k < kMailboxClasses * kMaxPaths * kMaxMailboxes; ++k) {
        const MailboxAddress& m = flat[k];
        if (!laid_out(m) || space_in_table(m) != space) continue;
        const uint32_t off = offset_in_space(m);
        if (off > at && (next == 0 || off < next)) next = off;
    }
    for (int i = 0; i < kMaxMailboxes; ++i) {
        if (!laid_out(mine[i]) || space_in_table(mine[i]) != space) continue;
        const uint32_t off = offset_in_space(mine[i]);
        if (off > at) last_of_class = false;
        for (int j = i + 1; j < kMaxMailboxes; ++j) {
            if (!laid_out(mine[j]) || space_in_table(mine[j]) != space) continue;
            keep_closer(distance(off, offset_in_space(mine[j])), &class_gap);
        }
    }
    uint32_t end = next;
    if (last_of_class) {
        uint32_t spacing = class_gap;
        if (spacing == 0) spacing = closest_pair(ctx, space);
        if (spacing == 0) spacing = kLoneMailboxBytes;
        if (next == 0 || next - at > spacing) end = at + spacing;
    }
    return end - at > kMbPayload ? end - at - kMbPayload : 0;
}

uint32_t room_of(const LibHandle* h, const MailboxRequest* r, uint32_t index) {
    if (r->wClass >= kMailboxClasses || index >= kMaxMailboxes || h->pNodeContext == nullptr ||
        h->wPathIndex >= kMaxPaths) {
        return 0;
    }
    return h->pNodeContext->MailboxRoomTable[r->wClass][h->wPathIndex][index];
}

}  // namespace

void measure_mailbox_rooms(NodeContext* ctx) {
    for (int c = 0; c < kMailboxClasses; ++c) {
        for (int p = 0; p < kMaxPaths; ++p) {
            for (int i = 0; i < kMaxMailboxes; ++i) {
                const MailboxAddress& m = ctx->MailboxAddressTable[c][p][i];
                ctx->MailboxRoomTable[c][p][i] = laid_out(m) ? measure_room(ctx, c, p, m) : 0;
            }
        }
    }
}

uint32_t mailbox_payload_room(LibHandle* h, const MailboxRequest* r, uint32_t index) {
    if (locate_link_mailbox(h, r, index) == kNoLinkMailbox) return 0;
    return room_of(h, r, index);
}

int send_mailbox_request(LibHandle* h, const MailboxRequest* r, uint32_t index, const void* payload) {
    const uint32_t a = locate_link_mailbox(h, r, index);
    if (a == kNoLinkMailbox) return kMbNoMailbox;
    // A payload past the mailbox would land in the next mailbox's header.
    if (payload_bytes(r->wType, r->wCount) > room_of(h, r, index)) return kMbNoRoom;
    const uint8_t answer = rd8(h, a + kMbAnswerToggle);
    const uint8_t request = rd8(h, a + kMbRequestToggle);
    if (answer != request) return kMbNotFree;

    wr16(h, a + kMbAnswerStatus, 0);
    wr16(h, a + kMbAnswerWord1, 0);
    wr16(h, a + kMbAnswerWord2, 0);
    wr32(h, a + kMbUnused40, 0);
    wr32(h, a + kMbRingAddress, 0);
    wr32(h, a + kMbRingSize, 0xFFFFFFFFu);
    wr8(h, a + kMbCancel, 0);
    wr8(h, a + kMbAnswerByte, 0);
    wr32(h, a + kMbHostWord, 0);

    wr8(h, a + kMbPath, static_cast<uint8_t>(r->dwPathIndex));
    wr8(h, a + kMbFlags, r->cFlags);
    wr16(h, a + kMbCommand, r->wCommand);
    wr16(h, a + kMbType, r->wType);
    wr16(h, a + kMbCount, static_cast<uint16_t>(r->wCount));
    wr32(h, a + kMbArg1, r->dwArg1);
    wr32(h, a + kMbArg2, r->dwArg2);
    wr32(h, a + kMbArg3, r->dwArg3);
    wr16(h, a + kMbStatus, 0);

    move_payload(h, a + kMbPayload, const_cast<void*>(payload), r->wType, r->wCount, true);

    // The toggle goes last: the controller may act as soon as it sees the
    // toggles differ.
    const uint8_t toggle = rd8(h, a + kMbRequestToggle);
    wr8(h, a + kMbRequestToggle, toggle == 0 ? 1 : 0);
    return kMbDone;
}

int poll_mailbox_answer(LibHandle* h, MailboxRequest* r, uint32_t index, void* payload, uint32_t capacity,
                        bool* overflow) {
    if (overflow != nullptr) *overflow = false;
    const uint32_t a = locate_link_mailbox(h, r, index);
    if (a == kNoLinkMailbox) return kMbNoMailbox;
    const uint8_t answer = rd8(h, a + kMbAnswerToggle);
    const uint8_t request = rd8(h, a + kMbRequestToggle);
    if (answer != request) return kMbNotFree;
    r->wAnswerStatus = rd16(h, a + kMbAnswerStatus);
    r->wAnswerWord1 = static_cast<int16_t>(rd16(h, a + kMbAnswerWord1));
    r->wAnswerWord2 = static_cast<int16_t>(rd16(h, a + kMbAnswerWord2));
    r->wType = rd16(h, a + kMbType);
    r->wCount = static_cast<int16_t>(rd16(h, a + kMbCount));
    r->cAnswerByte = rd8(h, a + kMbAnswerByte);
    // The controller decides the answer's count: never copy more than the
    // caller's buffer holds.
    const uint32_t bytes = payload_bytes(r->wType, r->wCount);
    if (bytes > 0 && (payload == nullptr || bytes > capacity)) {
        if (overflow != nullptr) *overflow = true;
        return kMbDone;
    }
    move_payload(h, a + kMbPayload, payload, r->wType, r->wCount, false);
    return kMbDone;
}

int cancel_mailbox_request(LibHandle* h, const MailboxRequest* r, uint32_t index) {
    const uint32_t a = locate_link_mailbox(h, r, index);
    if (a == kNoLinkMailbox) return kMbNoMailbox;
    const uint8_t answer = rd8(h, a + kMbAnswerToggle);
    const uint8_t request = rd8(h, a + kMbRequestToggle);
    if (answer == request) return kMbAnswered;
    wr8(h, a + kMbCancel, 1);
    return kMbDone;
}

int read_mailbox_status(LibHandle* h, const MailboxRequest* r, uint32_t index) {
    const uint32_t a = locate_link_mailbox(h, r, index);
    if (a == kNoLinkMailbox) return kMbNoMailbox;
    const int16_t s = static_cast<int16_t>(rd16(h, a + kMbStatus));
    return s > 0 ? kMbDone : (s == 0 ? kMbNotFree : kMbAnswered);
}

int write_mailbox_end_marker(LibHandle* h, const MailboxRequest* r, uint32_t index) {
    const uint32_t a = locate_link_mailbox(h, r, index);
    if (a == kNoLinkMailbox) return kMbNoMailbox;
    wr16(h, a + kMbStatus, 0xFFFF);
    return kMbDone;
}

int locate_mailbox_ring(LibHandle* h, const MailboxRequest* r, uint32_t index, uint32_t* base, uint32_t* size) {
    const uint32_t a = locate_link_mailbox(h, r, index);
    if (a == kNoLinkMailbox) return -1;
    const uint32_t external = rd32(h, a + kMbRingAddress);
    int result = 0;
    if (external == 0) {
        *base = a + kMbPayload;
    } else {
        *base = external;
        result = 1;
    }
    const int32_t s = static_cast<int32_t>(rd32(h, a + kMbRingSize));
    *size = s < 0 ? kDefaultRingSize : static_cast<uint32_t>(s);
    return s == 0 ? -1 : result;
}

namespace {

// Reads the ring indexes and place of a streaming mailbox. Indexes at or
// beyond the size cannot come from a sound controller, and neither can a ring
// of no byte or of one (one byte always stays free, so it never carries any):
// while a stream is open, such a ring would have the chunk calls ask to be
// called again for ever, and the transfers that repeat them would never end.
int ring_state(LibHandle* h, const MailboxRequest* r, uint32_t index, uint32_t* rd, uint32_t* wr, Ring* ring) {
    const uint32_t a = locate_link_mailbox(h, r, index);
    if (a == kNoLinkMailbox) return kMbNoMailbox;
    *rd = rd32(h, a + kMbRingRead);
    *wr = rd32(h, a + kMbRingWrite);
    // An internal ring lies from +64 of its mailbox: one the controller sizes
    // past the mailbox's room would run over the next mailbox.
    const bool internal = locate_mailbox_ring(h, r, index, &ring->base, &ring->size) == 0;
    if (internal && ring->size > room_of(h, r, index)) return -7;
    if (ring->size < 2) return -7;
    if (*rd >= ring->size || *wr >= ring->size) return -7;
    return kMbDone;
}

}  // namespace

int read_mailbox_ring(LibHandle* h, const MailboxRequest* r, uint32_t index, void* buffer, uint32_t* length) {
    uint32_t R = 0, W = 0;
    Ring ring{};
    const int s = ring_state(h, r, index, &R, &W, &ring);
    if (s != kMbDone) return s;
    const uint32_t available = R <= W ? W - R : ring.size + W - R;
    const uint32_t n = available < *length ? available : *length;
    if (n == 0) return kMbRingEmpty;
    uint32_t R2 = R + n;
    if (R2 >= ring.size) R2 -= ring.size;
    auto* out = static_cast<uint8_t*>(buffer);
    if (R2 <= R) {
        move_bytes(h, ring.base + R, out, ring.size - R, false);
        move_bytes(h, ring.base, out + (ring.size - R), R2, false);
    } else {
        move_bytes(h, ring.base + R, out, n, false);
    }
    *length = n;
    wr32(h, locate_link_mailbox(h, r, index) + kMbRingRead, R2);
    return kMbDone;
}

int write_mailbox_ring(LibHandle* h, const MailboxRequest* r, uint32_t index, const void* buffer, uint32_t* length) {
    uint32_t R = 0, W = 0;
    Ring ring{};
    const int s = ring_state(h, r, index, &R, &W, &ring);
    if (s != kMbDone) return s;
    uint32_t room = R > W ? R - W : (R == W ? ring.size : ring.size - (W - R));
    room -= 1;
    const uint32_t n = room < *length ? room : *length;
    if (n == 0) return kMbRingEmpty;
    uint32_t W2 = W + n;
    if (W2 >= ring.size) W2 -= ring.size;
    auto* in = const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer));
    if (W2 <= W) {
        move_bytes(h, ring.base + W, in, ring.size - W, true);
        move_bytes(h, ring.base, in + (ring.size - W), W2, true);
    } else {
        move_bytes(h, ring.base + W, in, n, true);
    }
    *length = n;
    wr32(h, locate_link_mailbox(h, r, index) + kMbRingWrite, W2);
    return kMbDone;
}

int mailbox_ring_fill(LibHandle* h, const MailboxRequest* r, uint32_t index, uint32_t* fill) {
    uint32_t R = 0, W = 0;
    Ring ring{};
    const int s = ring_state(h, r, index, &R, &W, &ring);
    if (s != kMbDone) return s;
    *fill = R <= W ? W - R : ring.size - (R - W);
    return kMbDone;
}

int read_stream_flags(LibHandle* h, const MailboxRequest* r, uint32_t index, uint32_t* flags) {
    const uint32_t a = locate_link_mailbox(h, r, index);
    if (a == kNoLinkMailbox) return kMbNoMailbox;
    *flags = rd32(h, a + kMbStreamFlags);
    return kMbDone;
}

}  // namespace frame
