// The PMC's message table, one per path: counts and sizes, lookups, entry
// data, and writes and deletes under a write permission on the messages.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace pmc {

constexpr uint32_t kMessageTarget = 4;
constexpr uint32_t kMessageVersion = 3;

// The u32 queries: commands 36 to 40 and 42. Protected ones take the id;
// p1 goes out as parameter 1 of the unprotected ones.
enum class MessageQuery { kEntryCount, kDataSize, kRemainMemory, kMaximumSize, kEntryAddress, kSearchPosition };
int16_t query_messages(LibHandle* h, MessageQuery query, uint32_t id_or_p1, uint32_t* value);
int16_t read_message_entry_data(LibHandle* h, uint32_t id, uint32_t position, char* data);
int16_t write_message_entry(LibHandle* h, uint32_t id, uint32_t position, const char* text);
// One entry, or all (`all`: position unused).
int16_t delete_message(LibHandle* h, uint32_t id, uint32_t position, bool all);

}  // namespace pmc
