// Controller mailboxes: the request record, the mailbox layout and the
// primitive operations on one mailbox, the synchronous exchange and the
// decoding of answers into result codes.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace frame {

struct MailboxRequest {
    uint32_t dwArg1;
    uint32_t dwArg2;
    uint32_t dwArg3;
    uint32_t dwPathIndex;
    uint16_t wClass;
    uint16_t wCommand;
    uint16_t wAnswerStatus;
    int16_t wAnswerWord1;
    int16_t wAnswerWord2;
    uint16_t wType;
    int16_t wCount;
    uint8_t cFlags;
    uint8_t cAnswerByte;
};

// A request with the fields most families set, in the order they give them.
inline MailboxRequest make_request(uint16_t cls, uint16_t command, uint32_t a1 = 0, uint32_t a2 = 0, uint16_t type = 0,
                                   uint32_t count = 0, uint8_t flags = 0, uint32_t a3 = 0) {
    MailboxRequest r{};
    r.dwArg1 = a1;
    r.dwArg2 = a2;
    r.dwArg3 = a3;
    r.wClass = cls;
    r.wCommand = command;
    r.wType = type;
    r.wCount = static_cast<int16_t>(count);
    r.cFlags = flags;
    return r;
}

// Payload element types.
enum PayloadType : uint16_t {
    kPayloadU32 = 1,
    kPayloadU64 = 2,
    kPayloadBytes3 = 3,
    kPayloadBytes4 = 4,
    kPayloadU32Pairs = 5,
    kPayloadU32Quads = 6,
    kPayloadRecords84 = 7,
    kPayloadBytes = 8,
};

// Bytes that `count` elements of `type` occupy (0 for types without payload).
uint32_t payload_bytes(uint16_t type, int32_t count);

// LinkMailbox field offsets.
constexpr uint32_t kMbAnswerToggle = 0;
constexpr uint32_t kMbRequestToggle = 1;
constexpr uint32_t kMbCancel = 2;
constexpr uint32_t kMbPath = 3;
constexpr uint32_t kMbStatus = 4;
constexpr uint32_t kMbFlags = 6;
constexpr uint32_t kMbAnswerByte = 7;
constexpr uint32_t kMbCommand = 8;
constexpr uint32_t kMbAnswerStatus = 10;
constexpr uint32_t kMbArg1 = 12;
constexpr uint32_t kMbArg2 = 16;
constexpr uint32_t kMbArg3 = 20;
constexpr uint32_t kMbType = 24;
constexpr uint32_t kMbCount = 26;
constexpr uint32_t kMbAnswerWord1 = 28;
constexpr uint32_t kMbAnswerWord2 = 30;
constexpr uint32_t kMbRingRead = 32;
constexpr uint32_t kMbRingWrite = 36;
constexpr uint32_t kMbUnused40 = 40;
constexpr uint32_t kMbRingSize = 44;
constexpr uint32_t kMbHostWord = 48;
constexpr uint32_t kMbStreamFlags = 52;
constexpr uint32_t kMbRingAddress = 56;
constexpr uint32_t kMbPayload = 64;
constexpr uint32_t kDefaultRingSize = 512;

// Primitive results.
constexpr int kMbDone = 0;
constexpr int kMbNoMailbox = 1;
constexpr int kMbNoRoom = 2;    // send: the payload exceeds the mailbox's room
constexpr int kMbNotFree = 3;   // send: toggles differ; poll: not answered yet; status: 0
constexpr int kMbAnswered = 4;  // cancel: already answered; status: negative
constexpr int kMbRingEmpty = 6; // no data / no room

// Link address of the mailbox, or kNoLinkMailbox when class or index has none.
constexpr uint32_t kNoLinkMailbox = 0;
uint32_t locate_link_mailbox(LibHandle* h, const MailboxRequest* r, uint32_t index);
// Bytes a request's payload may take from +64: up to where the node's next
// mailbox begins, and for the last mailbox of a class one spacing of its
// class (0 without a mailbox). A node's only mailbox of its space is taken to
// be kLoneMailboxBytes long. The rooms are measured once, by
// measure_mailbox_rooms, when the node's mailbox table has been read.
constexpr uint32_t kLoneMailboxBytes = 0x2000;
void measure_mailbox_rooms(NodeContext* ctx);
uint32_t mailbox_payload_room(LibHandle* h, const MailboxRequest* r, uint32_t index);
// `capacity` is the size in bytes of the payload buffer: an answer whose
// payload does not fit is not copied and gives -7 from the exchange.
int send_mailbox_request(LibHandle* h, const MailboxRequest* r, uint32_t index, const void* payload);
int poll_mailbox_answer(LibHandle* h, MailboxRequest* r, uint32_t index, void* payload, uint32_t capacity,
                        bool* overflow);
int cancel_mailbox_request(LibHandle* h, const MailboxRequest* r, uint32_t index);
int read_mailbox_status(LibHandle* h, const MailboxRequest* r, uint32_t index);
int write_mailbox_end_marker(LibHandle* h, const MailboxRequest* r, uint32_t index);
int read_mailbox_ring(LibHandle* h, const MailboxRequest* r, uint32_t index, void* buffer, uint32_t* length);
int write_mailbox_ring(LibHandle* h, const MailboxRequest* r, uint32_t index, const void* buffer, uint32_t* length);
int mailbox_ring_fill(LibHandle* h, const MailboxRequest* r, uint32_t index, uint32_t* fill);
int read_stream_flags(LibHandle* h, const MailboxRequest* r, uint32_t index, uint32_t* flags);
// 0 internal ring, 1 external ring, -1 no ring; -7 for ring indexes or a
// size the library cannot trust is reported by the ring operations.
int locate_mailbox_ring(LibHandle* h, const MailboxRequest* r, uint32_t index, uint32_t* base, uint32_t* size);

// Synchronous exchange. `capacity` is the byte size of `payload` (the larger
// of the request and the expected answer); 0 with a null payload for
// requests without an answer payload.
constexpr int kExchangePolls = 10000;
constexpr int kCancelPolls = 2000;
int16_t exchange_request(LibHandle* h, MailboxRequest* r, void* payload, uint32_t capacity);
uint32_t select_mailbox_index(const LibHandle* h, const MailboxRequest* r);
void release_mailbox(LibHandle* h, uint32_t index, uint32_t cls);
// After the mailbox's mutex is taken: another handle of this thread holds it
// too. The mutex is then given back.
bool mailbox_held_by_other(LibHandle* h, uint32_t index, uint32_t cls);
void refuse_reserved_mailbox(LibHandle* h, const MailboxRequest* r);

// Busy byte of the shared mapping for (node, index, class).
uint8_t* busy_byte(uint16_t node, uint32_t index, uint32_t cls);

// Answer decoding.
int16_t decode_answer_status(LibHandle* h, const MailboxRequest* r);
int16_t decode_status4(LibHandle* h, const MailboxRequest* r);
int16_t decode_status5(LibHandle* h, const MailboxRequest* r);
int16_t decode_status6(LibHandle* h, const MailboxRequest* r);
int16_t refine_answer_result(LibHandle* h, const MailboxRequest* r, int16_t result);

}  // namespace frame
