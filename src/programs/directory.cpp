/*
 * Fetches the controller's program directory as a stream of tagged items and hands it out as
 * caller records or as one text. Data climbs through layers: read_stream_exact collects whole
 * items from stream chunks, read_directory_stream turns them into work entries, and read_batches
 * repeats that from the number after the last one until the caller's count is met or the directory
 * ends. The exported functions check pointers, choose the type to send and pass start and count as
 * in/out values. The legacy text is built on the exported record reader, 16 programs at a time.
 * Continuing by number relies on the controller returning programs in ascending order.
 */
#include "src/programs/directory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "nclink_programs.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/programs/folders.h"

namespace programs {
namespace {

constexpr uint16_t kCmdDirectory = 0x2071;
// Not accepted by directory_type_valid, so callers of read_program_directory cannot request it;
// its items go into the larger entry that has a time field.
constexpr uint32_t kTypeTimes = 4;
// With its NUL a wrapped comment takes at most 51 bytes: "(", 48 characters, ")" and NUL. That
// fits the 52-byte field of both work entries.
constexpr uint32_t kCommentWrap = 50;
constexpr uint32_t kTimeWrap = 12;
constexpr uint32_t kNothingReadyMs = 3;
using frame::kCallAgain;
constexpr uint32_t kEmptyAnswerPolls = 10000;

// A number item opens a new entry, and the items after it belong to that entry until the next
// number.
enum Tag : uint16_t { kTagNumber = 0, kTagComment = 1, kTagSize = 2, kTagDate = 3, kTagTime = 4 };

bool directory_type_valid(int16_t type) { return (type >= 0 && type <= 3) || (type >= 10 && type <= 13); }

// Stores one item in the entry being built. Items too short for their value are ignored, so the
// field keeps what it held, which is zero when the entry comes from read_batches. Unknown tags are
// skipped.
template <typename Entry>
void apply_item(Entry* e, uint16_t tag, const uint8_t* data, uint32_t n) {
    switch (tag) {
        case kTagComment: wrap_in_parentheses(e->comment, reinterpret_cast<const char*>(data), n, kCommentWrap); break;
        case kTagSize:
            if (n >= 4) e->size = load_be32(data);
            break;
        case kTagDate:
            // Seven bytes become six words: the first two bytes form one big-endian word, and the
            // other five widen to a word each.
            if (n >= 7) {
                e->date[0] = load_be16(data);
                for (int i = 0; i < 5; ++i) e->date[1 + i] = data[2 + i];
            }
            break;
        case kTagTime:
            // Must be decided at compile time, because the plain entry has no time member; for
            // that type the item is dropped.
            if constexpr (std::is_same_v<Entry, ProgramDirectoryTimeEntry>)
                wrap_in_parentheses(e->time, reinterpret_cast<const char*>(data), n, kTimeWrap);
            break;
        default: break;
    }
}

// Fills up to *count entries from one stream, then sets *count to the number filled and *start to
// the first number found. Fields without an item are left as they were, so the caller clears the
// entries first. If the stream cannot be opened, both values stay unchanged.
template <typename Entry>
int16_t read_directory_stream(LibHandle* h, uint32_t type, uint32_t* start, uint32_t* count, Entry* entries) {
    frame::reset_call_context(h);
    frame::MailboxRequest r{};
    r.wClass = 1;
    r.wCommand = kCmdDirectory;
    // Program numbers are asked for from 1, so a start of 0 means the beginning of the directory.
    r.dwArg1 = *start == 0 ? 1 : *start;
    r.dwArg2 = *count;
    r.dwArg3 = type;
    const int16_t opened = frame::open_stream_transfer(h, &r, nullptr, 0);
    if (opened != frame::kOk) return opened;
    const uint32_t asked = *count;
    *count = 0;
    Entry* current = nullptr;
    uint8_t item[kDirectoryItemMax];
    bool stalled = false;
    // The normal way out is a failed read too: the end of the stream arrives as a result other
    // than kOk.
    while (true) {
        if (read_stream_exact(h, &r, item, 2, &stalled) != frame::kOk) break;
        const uint32_t length = load_be16(item);
        // The length counts its own two bytes and the two of the tag, so 4 is an item without data
        // and 80 leaves 76 data bytes. The upper bound also keeps the next read inside the item
        // buffer.
        if (length < 4 || length > kDirectoryItemMax) {
            // The item cannot be framed: everything after it is unreadable.
            frame::end_stream_transfer(h, &r, frame::kEndCancel);
            return frame::kControllerData;
        }
        if (read_stream_exact(h, &r, item + 2, length - 2, &stalled) != frame::kOk) break;
        const uint16_t tag = load_be16(item + 2);
        const uint8_t* data = item + 4;
        const uint32_t n = length - 4;
        if (tag == kTagNumber) {
            // Cleared first, so that once the entries are full, or a number item is too short, the
            // items that follow are read and dropped instead of landing in the previous program.
            current = nullptr;
            if (*count < asked && n >= 4) {
                current = &entries[*count];
                current->number = load_be32(data);
                if (*count == 0) *start = current->number;
                ++*count;
            }
        } else if (current != nullptr) {
            apply_item(current, tag, data, n);
        }
    }
    const int16_t ended = frame::end_stream_transfer(h, &r, frame::kEndCancel);
    // The transfer is ended before either result is returned; a stall takes precedence over the
    // result of ending it.
    return stalled ? frame::kBusy : ended;
}

// The record readers share one loop: batches of work entries, copied into
// the caller's records by `copy`, the next batch starting after the last
// number returned.
template <typename Entry, typename Read, typename Copy>
int16_t read_batches(uint32_t* top, int16_t* count, uint32_t batch, Read read, Copy copy) {
    uint32_t remaining = static_cast<uint32_t>(*count);
    uint32_t next = *top;
    uint32_t returned = 0;
    uint32_t first = 0;
    Entry work[kDirectoryBatch];
    while (remaining > 0) {
        uint32_t n = std::min(remaining, batch);
        std::memset(work, 0, sizeof work);
        // The read overwrites its start with the first number found, so it gets a copy and `next`
        // stays available for the progress check below.
        uint32_t start = next;
        uint32_t got = n;
        const int16_t result = read(&start, &got, work);
        // After at least one batch this means the end of the directory. If the last number was
        // 99999999, for instance, the next start is above kDirectoryStartMax and is refused; on
        // the first batch the same code is a real error.
        if (result == frame::kBadNumber && returned > 0) break;
        if (result != frame::kOk) return result;
        for (uint32_t i = 0; i < got; ++i) copy(returned + i, work[i]);
        if (returned == 0 && got > 0) first = work[0].number;
        returned += got;
        // A short batch means the directory has no more programs, so no further request is made.
        if (got < n) break;
        const uint32_t last = work[got - 1].number;
        // A controller that does not move forward would loop for ever.
        if (last < next || last == UINT32_MAX) return frame::kControllerData;
        next = last + 1;
        remaining -= n;
    }
    // With nothing returned there is no first number, so the caller's *top stays as it was while
    // *count becomes 0.
    if (returned > 0) *top = first;
    *count = static_cast<int16_t>(returned);
    return frame::kOk;
}

// Rejecting counts of 0 and below matters beyond the argument check: read_batches converts the
// count to unsigned, where -1 would become a huge request.
int16_t check_record_args(int16_t type, const int16_t* count) {
    if (*count <= 0) return frame::kBadLength;
    if (type < 0 || type > 2) return frame::kBadAttribute;
    return frame::kOk;
}

// Copies a fixed size without looking for the NUL, so `size` may be at most the 52 bytes of the
// work entry's comment. The 51 bytes used by one caller still include the NUL of the longest
// wrapped comment.
void copy_comment(char* out, uint32_t size, const char* comment) { std::memcpy(out, comment, size); }

}  // namespace

// Needs n >= 2, as n - 2 is unsigned, and room for n + 1 bytes at the destination. An empty text
// gives "()", which differs from the empty string left when no comment item came.
void wrap_in_parentheses(char* destination, const char* text, uint32_t length, uint32_t n) {
    const size_t t = std::min<size_t>(strnlen(text, length), n - 2);
    destination[0] = '(';
    std::memcpy(destination + 1, text, t);
    destination[t + 1] = ')';
    destination[t + 2] = '\0';
}

// Joins chunks until n bytes are there. On failure the bytes already taken from the stream are not
// given back, so the caller cannot resume in the middle of an item.
int16_t read_stream_exact(LibHandle* h, frame::MailboxRequest* r, uint8_t* destination, uint32_t n, bool* stalled) {
    uint32_t done = 0;
    uint32_t empty = 0;
    if (stalled != nullptr) *stalled = false;
    while (done < n) {
        uint32_t length = n - done;
        uint16_t end_flag = 0;
        const int16_t result = frame::read_stream_chunk(h, r, &length, destination + done, &end_flag);
        // "Nothing ready yet" is waited for without a limit; an answer of no
        // bytes that does not end the stream is not that, and gives up after
        // the bound while the mailbox and its mutex are held.
        if (result == kCallAgain || (result == frame::kOk && length == 0 && end_flag != 0)) {
            frame::sleep_ms(kNothingReadyMs);
            continue;
        }
        if (result == frame::kOk && length == 0) {
            // Counts empty answers since bytes last arrived; the waits above neither add to the
            // count nor reset it. With 1 ms between polls the limit is at least 10 seconds.
            if (++empty > kEmptyAnswerPolls) {
                if (stalled != nullptr) *stalled = true;
                return frame::kBusy;
            }
            frame::sleep_ms(1);
            continue;
        }
        empty = 0;
        if (result != frame::kOk) return result;
        done += length;
    }
    return frame::kOk;
}

// Arguments are checked before a stream is opened, so a refused call sends nothing to the
// controller.
int16_t read_program_directory(LibHandle* h, int16_t type, uint32_t* start, uint32_t* count,
                               ProgramDirectoryEntry* entries) {
    if (!directory_type_valid(type)) return frame::kBadAttribute;
    if (*start > kDirectoryStartMax) return frame::kBadNumber;
    if (*count == 0) return frame::kBadLength;
    return read_directory_stream(h, static_cast<uint32_t>(type), start, count, entries);
}

int16_t read_program_directory_times(LibHandle* h, uint32_t* start, uint32_t* count,
                                     ProgramDirectoryTimeEntry* entries) {
    if (*start > kDirectoryStartMax) return frame::kBadNumber;
    if (*count == 0) return frame::kBadLength;
    return read_directory_stream(h, kTypeTimes, start, count, entries);
}

int16_t read_program_directory_records(LibHandle* h, int16_t type, uint32_t* top, int16_t* count,
                                       CncProgramDirectoryRecord* records) {
    const int16_t checked = check_record_args(type, count);
    if (checked != frame::kOk) return checked;
    return read_batches<ProgramDirectoryEntry>(
        top, count, kDirectoryBatch,
        [&](uint32_t* s, uint32_t* c, ProgramDirectoryEntry* w) { return read_program_directory(h, type, s, c, w); },
        [&](uint32_t i, const ProgramDirectoryEntry& e) {
            records[i].dwNumber = e.number;
            if (type >= 1) copy_comment(records[i].szComment, 51, e.comment);
            if (type == 2) records[i].dwSize = e.size;
        });
}

int16_t read_program_directory_dated_records(LibHandle* h, int16_t type, uint32_t* top, int16_t* count,
                                             CncProgramDirectoryDatedRecord* records, int form) {
    const int16_t checked = check_record_args(type, count);
    if (checked != frame::kOk) return checked;
    // The type sent differs from the caller's: form 3 sends 0, 1, 2 as 0, 1, 3, and form 4 sends
    // them as 10, 11, 13. The copy below still goes by the caller's type, which decides the fields
    // filled in.
    int16_t sent = type;
    if (form == 3 && type == 2) sent = 3;
    if (form == 4) sent = static_cast<int16_t>(type == 2 ? 13 : type + 10);
    return read_batches<ProgramDirectoryEntry>(
        top, count, kDirectoryBatch,
        [&](uint32_t* s, uint32_t* c, ProgramDirectoryEntry* w) { return read_program_directory(h, sent, s, c, w); },
        [&](uint32_t i, const ProgramDirectoryEntry& e) {
            records[i].dwNumber = e.number;
            if (type >= 1) copy_comment(records[i].szComment, 52, e.comment);
            if (type == 2) {
                records[i].dwSize = e.size;
                std::memcpy(records[i].wDate, e.date, sizeof e.date);
            }
        });
}

int16_t read_program_directory_time_records(LibHandle* h, uint32_t* top, int16_t* count,
                                            CncProgramDirectoryTimeRecord* records) {
    if (*count <= 0) return frame::kBadLength;
    return read_batches<ProgramDirectoryTimeEntry>(
        top, count, kDirectoryTimeBatch,
        [&](uint32_t* s, uint32_t* c, ProgramDirectoryTimeEntry* w) { return read_program_directory_times(h, s, c, w); },
        [&](uint32_t i, const ProgramDirectoryTimeEntry& e) {
            records[i].dwNumber = e.number;
            std::memcpy(records[i].szComment, e.comment, sizeof records[i].szComment);
            std::memcpy(records[i].szTime, e.time, sizeof records[i].szTime);
        });
}

}  // namespace programs

using frame::guarded;

namespace {

// One program's text of the legacy directory.
int format_directory_text(int16_t type, const CncProgramDirectoryRecord& rec, char* out, size_t size) {
    const unsigned long number = rec.dwNumber;
    const int comment = static_cast<int>(strnlen(rec.szComment, sizeof rec.szComment));
    switch (type) {
        case 0: return std::snprintf(out, size, "O%lu", number);
        case 1: return std::snprintf(out, size, "O%lu%.*s\n", number, comment, rec.szComment);
        default:
            return std::snprintf(out, size, "O%lu%.*s%lu", number, comment, rec.szComment,
                                 static_cast<unsigned long>(rec.dwSize));
    }
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdprogdir2o8(uint16_t handle, int16_t type, uint32_t* top, int16_t* count,
                                 CncProgramDirectoryRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdprogdir2o8), [&](LibHandle* h) -> int16_t {
        if (top == nullptr || count == nullptr || records == nullptr) return frame::kBadData;
        return programs::read_program_directory_records(h, type, top, count, records);
    });
}

NCL_API int16_t cnc_rdprogdir2(uint16_t handle, int16_t type, int16_t* top, int16_t* count,
                               CncProgramDirectoryRecord* records) {
    // Checked here because *top is read before the wider function makes its own checks.
    if (top == nullptr) return frame::kBadData;
    // A negative start becomes a very large unsigned number, which the directory reader refuses
    // with kBadNumber.
    uint32_t wide = static_cast<uint32_t>(static_cast<int32_t>(*top));
    const int16_t result = cnc_rdprogdir2o8(handle, type, &wide, count, records);
    if (result == frame::kOk) *top = static_cast<int16_t>(wide);
    return result;
}

NCL_API int16_t cnc_rdprogdir3(uint16_t handle, int16_t type, uint32_t* top, int16_t* count,
                               CncProgramDirectoryDatedRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdprogdir3), [&](LibHandle* h) -> int16_t {
        if (top == nullptr || count == nullptr || records == nullptr) return frame::kBadData;
        return programs::read_program_directory_dated_records(h, type, top, count, records, 3);
    });
}

NCL_API int16_t cnc_rdprogdir4(uint16_t handle, int16_t type, uint32_t top, int16_t* count,
                               CncProgramDirectoryDatedRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdprogdir4), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        // `top` comes by value, so the first number found goes into this copy and the caller does
        // not get it back.
        uint32_t start = top;
        return programs::read_program_directory_dated_records(h, type, &start, count, records, 4);
    });
}

NCL_API int16_t cnc_rdprgdirtime(uint16_t handle, uint32_t* top, int16_t* count, CncProgramDirectoryTimeRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdprgdirtime), [&](LibHandle* h) -> int16_t {
        if (top == nullptr || count == nullptr || records == nullptr) return frame::kBadData;
        return programs::read_program_directory_time_records(h, top, count, records);
    });
}

// Writes the programs from top to bottom as one text closed by "%", with no NUL after it.
// Throughout, pos stays below length, so there is always room for the closing "%", even when a
// piece does not fit and kBadLength is returned.
NCL_API int16_t cnc_rdprogdiro8(uint16_t handle, int16_t type, int32_t top, int32_t bottom, uint16_t length,
                                char* text) {
    if (type < 0 || type > 2) return frame::kBadAttribute;
    if (length < 1) return frame::kBadLength;
    if (top > bottom) return frame::kBadNumber;
    if (text == nullptr) return frame::kBadData;
    uint32_t pos = 0;
    // 64 bits wide, so that stepping past a bottom of INT32_MAX cannot overflow and the loop still
    // ends.
    int64_t next = top;
    while (next <= bottom) {
        CncProgramDirectoryRecord batch[programs::kDirectoryTextBatch] = {};
        uint32_t start = static_cast<uint32_t>(next);
        int16_t n = programs::kDirectoryTextBatch;
        const int16_t result = cnc_rdprogdir2o8(handle, type, &start, &n, batch);
        // A short batch does not end this loop, so the request after the last program may be
        // refused; once text has been written that counts as the end.
        if (result == frame::kBadNumber && pos > 0) break;
        if (result != frame::kOk) return result;
        if (n <= 0) break;
        for (int16_t i = 0; i < n; ++i) {
            // Numbers ascend, so the rest of the batch is past bottom too, and the step after the
            // loop then ends the outer loop as well.
            if (static_cast<int64_t>(batch[i].dwNumber) > bottom) break;
            char piece[160];
            const int l = format_directory_text(type, batch[i], piece, sizeof piece);
            const uint32_t need = static_cast<uint32_t>(l);
            // The opening "%" line is written with the first program, so a type 1 range without
            // programs gives just "%". A first piece of 6 characters needs a length of 9: 2 for
            // that line, 6, and 1 for the closing "%".
            if (type == 1 && pos == 0) {
                if (length < 2 + need + 1) {
                    text[pos] = '%';
                    return frame::kBadLength;
                }
                std::memcpy(text, "%\n", 2);
                pos = 2;
            } else if (length < pos + need + 1) {
                text[pos] = '%';
                return frame::kBadLength;
            }
            std::memcpy(text + pos, piece, need);
            pos += need;
        }
        const int64_t after = static_cast<int64_t>(batch[n - 1].dwNumber) + 1;
        // The last number must be at least the one asked for; otherwise the same batch could be
        // requested forever.
        if (after <= next) return frame::kControllerData;
        next = after;
    }
    text[pos] = '%';
    return frame::kOk;
}

NCL_API int16_t cnc_rdprogdir(uint16_t handle, int16_t type, int16_t top, int16_t bottom, uint16_t length, char* text) {
    return cnc_rdprogdiro8(handle, type, top, bottom, length, text);
}

}  // extern "C"
