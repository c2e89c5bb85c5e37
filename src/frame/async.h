// Requests that outlast one call: asynchronous requests collected by a later
// call, and transfer streams that keep a mailbox from their open to their
// end; and the coded locks of shared controller resources.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"

namespace frame {

int16_t start_async_request(LibHandle* h, MailboxRequest* r, void* payload, uint32_t capacity);
// Collects the answer: 0 with *result set, 1 nothing pending for this handle
// and command, -1 not answered yet or mutex held, -6 mailbox error.
int16_t finish_async_request(LibHandle* h, MailboxRequest* r, void* payload, uint32_t capacity, int16_t* result);

// The direction a stream is opened for: a data or end call of the other
// direction is not the stream's (Any: the stream's calls say nothing).
enum class StreamWay : uint8_t { Any = 0, Writes = 1, Reads = 2 };

int16_t open_stream_transfer(LibHandle* h, MailboxRequest* r, void* payload, uint32_t capacity,
                             StreamWay way = StreamWay::Any);
int16_t write_stream_chunk(LibHandle* h, MailboxRequest* r, uint32_t* length, const void* data);
int16_t read_stream_chunk(LibHandle* h, MailboxRequest* r, uint32_t* length, void* data, uint16_t* end_flag);
int16_t end_stream_transfer(LibHandle* h, MailboxRequest* r, uint8_t mode);
bool check_stream_owner(LibHandle* h, const MailboxRequest* r, StreamWay way = StreamWay::Any);
int16_t decode_stream_answer(LibHandle* h, const MailboxRequest* r);

constexpr uint8_t kEndCancel = 1;
constexpr uint8_t kEndMarker = 2;

// The busy byte of an asynchronous request, with the process that set it:
// a byte whose process no longer runs counts as clear.
bool busy_byte_set(uint16_t node, uint32_t index, uint32_t cls);
void set_busy_byte(uint16_t node, uint32_t index, uint32_t cls);
void clear_busy_byte(uint16_t node, uint32_t index, uint32_t cls);
// Clears the busy bytes this process set (process exit).
void clear_own_busy_bytes();

// Coded locks.
int16_t lock_resource(LibHandle* h, uint16_t code);
int16_t lock_resource_mode(LibHandle* h, uint16_t code, uint8_t wait);
void unlock_resource(LibHandle* h, uint16_t code);
void write_ring_put_index(LibHandle* h, const DescriptorRecord* descriptor, uint16_t value);

}  // namespace frame
