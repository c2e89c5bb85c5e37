// What the object services share besides the call and request of
// service_exchange.h: the read protection of an object (a permission, or
// its version word watched across the read), and the copies of reply texts
// into caller buffers.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/pmc/core/window.h"
#include "src/frame/work_areas.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {

// A read protected by the id's permission on `target` (id nonzero) or by
// version entry `entry` of the current path: the path to read and the
// version word seen; 0, 1 (path), 5, 13, 19 or -7.
int16_t begin_object_read(PmcHandleWorkArea* hwa, uint32_t id, uint32_t entry, uint32_t target, uint32_t* path,
                          uint16_t* version);
// After the exchange: 13 when the object changed meanwhile, 19 when the
// permission went.
int16_t end_object_read(PmcHandleWorkArea* hwa, uint32_t id, uint32_t path, uint32_t entry, uint16_t version);

// A write on `target`: the id's write permission (19 without), then its
// path (1 outside the count) and semaphore.
bool may_write_object(PmcHandleWorkArea* hwa, uint32_t id, uint32_t target);
int16_t object_write_path(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* sem);
int16_t begin_object_write(PmcHandleWorkArea* hwa, uint32_t id, uint32_t target, uint32_t* path, uint32_t* sem);

// Room of a bounded copy: kNoLimit copies the whole text, 0 stores nothing,
// n stores at most n - 1 characters and a zero byte.
constexpr int64_t kNoLimit = -1;
inline int64_t room_of_signed(int32_t size) { return size <= 0 ? kNoLimit : size; }
inline int64_t room_of_unsigned(uint32_t size) {
    return size == 0 ? kNoLimit : size >= 0x80000000u ? 0 : int64_t{size};
}

// Reads the text at reply[*at] up to its terminator or the reply's end,
// consuming it whole, and stores it in `buffer` (null: skipped) within
// `room`, always terminated where something is stored.
void copy_reply_text(const uint8_t* reply, uint32_t length, uint32_t* at, char* buffer, int64_t room);
// The unbounded copy of the entry reads.
inline void take_reply_text(const uint8_t* reply, uint32_t length, uint32_t* at, char* buffer) {
    copy_reply_text(reply, length, at, buffer, kNoLimit);
}

// Appends `text` and its terminator (null: one zero byte) at out[*n];
// false when it does not fit in `capacity`.
bool put_text(uint8_t* out, uint32_t capacity, uint32_t* n, const char* text);

}  // namespace pmc
