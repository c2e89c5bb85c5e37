// Tool life: group words and values, the group information and state
// lists, and the lists of groups for tool exchange (request 0x10AF).
#include <algorithm>
#include <cstring>

#include "nclink_cnc.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/reader_path.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/list_chunks.h"
#include "src/toollife/toollife.h"

namespace toollife {
namespace {

using detail::CodeMap;
using detail::map_code;
using frame::reader_path;
using detail::prm_bit;

// Two controller parameters gate the group words and values: the 0x10 bit of 6805 tells whether
// they exist on the path, and bits of 6802 tell which of the two may be read. The 0x80 bit of 6802
// also picks the compare rule in test_tlife_remaining_life.
constexpr uint16_t kPrmLimits = 6805;
constexpr uint8_t kWordsExist = 0x10;
constexpr uint16_t kPrmReads = 6802;
constexpr uint8_t kWordsReadable = 0x20;
constexpr uint8_t kValuesReadable = 0x08;
constexpr uint8_t kRemainingEqual = 0x80;

// One command code serves both exchange_list chunks and the change-groups read; the two status
// codes below are refusals that get results of their own, and other failures pass on as they came.
constexpr uint16_t kCmdExchangeList = 0x10AF;
constexpr uint16_t kStatusRefused = 9;
constexpr uint16_t kStatusNoFunction = 10;

// Group words and values: -4 gives 3, -3 gives 9, -1 gives 6.
constexpr CodeMap kWordCodes = {frame::kNoCapability, kNotSet, frame::kBadNumber, frame::kBadNumber};

using WordReader = int32_t (*)(int16_t, int16_t, uint32_t*, uint32_t, LibHandle*, int32_t);

// Both parameter bits must be set before the table is read. If either is clear the result is
// kNotSet and `out` stays untouched, so callers that go on after kNotSet must give the word a
// value themselves.
int32_t read_words(LibHandle* h, uint8_t readable, WordReader reader, int16_t first, int16_t last, uint32_t* out,
                   uint32_t capacity) {
    // The loops below come through here once or twice for each group, so the call context is reset
    // many times within one export.
    frame::reset_call_context(h);
    if (!prm_bit(h, kPrmLimits, kWordsExist) || !prm_bit(h, kPrmReads, readable)) return kNotSet;
    return map_code(reader(first, last, out, capacity, h, reader_path(h)), kWordCodes);
}

// One group's word or value; 9 passes as 9.
int32_t one_word(LibHandle* h, bool values, uint32_t group, uint32_t* out) {
    // The readers take first and last by pointer, so a range of one group needs two 16-bit locals
    // holding the same number.
    int16_t g = static_cast<int16_t>(group), l = g;
    return values ? read_tlife_group_values(h, &g, &l, out, 1) : read_tlife_group_words(h, &g, &l, out, 1);
}

}  // namespace

// The range pointers are only read here; neither the caller's first nor last is changed, and no
// count of words read comes back.
int32_t read_tlife_group_words(LibHandle* h, int16_t* first, int16_t* last, uint32_t* words, uint32_t capacity) {
    return read_words(h, kWordsReadable, dt::read_dt_tlife_group_words, *first, *last, words, capacity);
}

// Same path as the words, but gated by the 0x08 bit of parameter 6802, so a path can allow one of
// the two reads and refuse the other.
int32_t read_tlife_group_values(LibHandle* h, int16_t* first, int16_t* last, uint32_t* values, uint32_t capacity) {
    return read_words(h, kValuesReadable, dt::read_dt_tlife_group_values, *first, *last, values, capacity);
}

// Walks the groups from `start` up or down, skips those without tools and packs the rest into
// `records`. The group data, the word and the value come from three separate reads, and the first
// real failure ends the walk.
int32_t read_tlife_group_infos(LibHandle* h, int16_t start, int16_t direction, int16_t most, uint16_t* found,
                               uint32_t* records) {
    frame::reset_call_context(h);
    if (most < 1) return frame::kBadLength;
    uint32_t max = 0;
    // Whatever stops the maximum from being read, the caller sees it as a missing function.
    if (get_tlife_group_max(h, &max) != frame::kOk) return frame::kNoCapability;
    if (start < 1 || static_cast<uint32_t>(start) > max) return frame::kBadNumber;
    if (direction != 0 && direction != 1) return frame::kBadAttribute;
    const int32_t step = direction == 0 ? 1 : -1;
    uint32_t used = 0;
    // The number of used groups is read before the walk because it bounds the work and answers the
    // empty case at once.
    const int32_t c = dt::read_dt_tlife_used_groups(&used, h, reader_path(h));
    if (c != dt::kDone) return c == dt::kCountTooLarge ? frame::kControllerData : frame::kNoCapability;
    *found = 0;
    // No used group is a success with zero records, not an error.
    if (used == 0) return frame::kOk;
    // Once all used groups are found the walk can stop. With most = 109 and used = 3 it ends after
    // the third record instead of reading on to the group maximum.
    const uint32_t wanted = std::min<uint32_t>(static_cast<uint32_t>(most), used);
    uint32_t n = 0;
    int32_t result = frame::kOk;
    // g is signed and wider than a group number, so counting down from 1 reaches 0 and ends the
    // loop instead of wrapping.
    for (int32_t g = start; g >= 1 && static_cast<uint32_t>(g) <= max && n < wanted; g += step) {
        uint32_t data[kGroupDataWords];
        // The group reader takes its range and capacity by pointer, so they are set afresh on each
        // pass.
        uint32_t f = static_cast<uint32_t>(g), l = f, k = 1;
        result = read_tlife_groups(h, &f, &l, &k, data);
        if (result != frame::kOk) break;
        // An empty group takes no record and does not count towards `wanted`; result is still kOk
        // here.
        if (data[kGdToolCount] == 0) continue;
        uint32_t word = 0, value = 0;
        result = one_word(h, false, static_cast<uint32_t>(g), &word);
        // A path without group words is no failure: the field becomes 0 and the walk goes on. The
        // value below is treated alike. The state list uses kKeep for the same case.
        if (result == kNotSet) word = 0, result = frame::kOk;
        if (result != frame::kOk) break;
        result = one_word(h, true, static_cast<uint32_t>(g), &value);
        if (result == kNotSet) value = 0, result = frame::kOk;
        if (result != frame::kOk) break;
        // Indexed by records stored, not by group number, so the output has no gaps: if groups 2,
        // 5 and 9 hold tools they land at records 0, 1 and 2.
        uint32_t* rec = records + kGroupInfoWords * n;
        // The group number must be kept in the record: groups are skipped, so position does not
        // tell it, and cnc_rdgrpinfo4 reads it back to find where to go on.
        rec[0] = static_cast<uint32_t>(g);
        rec[1] = data[kGdToolCount];
        rec[2] = data[kGdLife];
        rec[3] = data[kGdCount];
        rec[4] = data[kGdCountType];
        rec[5] = word;
        rec[6] = value;
        ++n;
    }
    *found = static_cast<uint16_t>(n);
    // After a failure part way, *found still tells how many complete records were stored before
    // it.
    return result;
}

// Sets the flag from life minus count against the group value, by equality or by "at most" as the
// parameter bit says. Life 100, count 95 and value 10 leave 5: the flag is 0 under equality and 1
// under "at most".
int32_t test_tlife_remaining_life(LibHandle* h, uint32_t life, uint32_t count, uint32_t value, uint32_t* flag) {
    // The subtraction is unsigned and then taken as signed, so a count past the life gives a
    // negative remainder: life 10 and count 12 give -2.
    const int32_t d = static_cast<int32_t>(life - count);
    const int32_t v = static_cast<int32_t>(value);
    *flag = prm_bit(h, kPrmReads, kRemainingEqual) ? (d == v ? 1 : 0) : (d <= v ? 1 : 0);
    return frame::kOk;
}

// Reads consecutive groups from `start`, one record for each, empty groups included. *count is the
// number wanted on entry and the number stored on return, on the early refusals excepted.
int32_t read_tlife_group_states(LibHandle* h, int16_t start, int16_t* count, uint32_t* records) {
    frame::reset_call_context(h);
    if (start < 1) return frame::kBadNumber;
    if (*count < 1) return frame::kBadLength;
    // Checked once for the whole list. Without group words the word and value fields stay kKeep
    // and the flag stays 0.
    const bool words = prm_bit(h, kPrmLimits, kWordsExist);
    const int32_t wanted = *count;
    int32_t n = 0;
    int32_t result = frame::kOk;
    for (int32_t i = 0; i < wanted; ++i) {
        const int32_t g = start + i;
        // Group numbers are 16-bit signed. As `start` is one too, at least one group has been read
        // when this stops the loop, so it ends as a success.
        if (g > INT16_MAX) break;
        uint32_t data[kGroupDataWords];
        uint32_t f = static_cast<uint32_t>(g), l = f, k = 1;
        result = read_tlife_groups(h, &f, &l, &k, data);
        // A bad number after the first group means the list ran past the last one, which is the
        // normal end. On the first group it is the caller's mistake and is returned.
        if (result == frame::kBadNumber && n > 0) {
            result = frame::kOk;
            break;
        }
        if (result != frame::kOk) break;
        uint32_t word = kKeep, value = kKeep, flag = 0;
        if (words) {
            result = one_word(h, false, static_cast<uint32_t>(g), &word);
            // The word is set back to kKeep so that a refused read leaves the same mark as a path
            // without words.
            if (result == kNotSet) word = kKeep, result = frame::kOk;
            if (result == frame::kOk) {
                result = one_word(h, true, static_cast<uint32_t>(g), &value);
                if (result == kNotSet) value = kKeep, result = frame::kOk;
            }
            if (result != frame::kOk) break;
            // Runs only when group words exist, since the compare needs the group value; it comes
            // after the value read for the same reason.
            test_tlife_remaining_life(h, data[kGdLife], data[kGdCount], value, &flag);
        }
        uint32_t* rec = records + kGroupStateWords * static_cast<uint32_t>(n);
        rec[0] = data[kGdToolCount];
        rec[1] = data[kGdInfo1];
        rec[2] = data[kGdLife];
        rec[3] = data[kGdCount];
        rec[4] = data[kGdCurrentEntry];
        rec[5] = word;
        rec[6] = value;
        rec[7] = flag;
        rec[8] = data[kGdCountType];
        ++n;
    }
    *count = static_cast<int16_t>(n);
    return result;
}

// Sends one exchange-list request and copies out the group numbers it brings. *number is the count
// asked for on entry and the count received on return; on failure it keeps its old value.
int32_t request_tlife_exchange_chunk(LibHandle* h, uint16_t start, int16_t* number, uint32_t* groups) {
    // Bounds the receive size and the copy to the local answer buffer, whatever the caller passes;
    // a negative number gives 0.
    const int16_t asked = static_cast<int16_t>(std::clamp<int32_t>(*number, 0, kExchangeChunk));
    uint32_t answer[kExchangeChunk] = {};
    frame::MailboxRequest r = frame::make_request(0, kCmdExchangeList, start, static_cast<uint32_t>(*number),
                                                  frame::kPayloadU32, 0, 0);
    // The answer may hold no more groups than were asked for.
    const int16_t result = frame::exchange_request(h, &r, answer, 4u * static_cast<uint32_t>(asked));
    if (result != frame::kOk) {
        // The call result alone does not tell these refusals apart, so the answer status is looked
        // at before the result is passed on.
        if (r.wAnswerStatus == kStatusRefused) return frame::kBadData;
        if (r.wAnswerStatus == kStatusNoFunction) return frame::kNoCapability;
        return result;
    }
    // The count in the answer is not taken at its word: clamping it to `asked` keeps the copy
    // within both the answer and the caller's array.
    const int32_t got = std::clamp<int32_t>(r.wCount, 0, asked);
    std::copy_n(answer, got, groups);
    *number = static_cast<int16_t>(got);
    return frame::kOk;
}

// Gathers the exchange list chunk by chunk into pairs of group number and 0;
// collect_tlife_exchange_groups fills the second half. `pairs` needs room for two words for each
// group wanted.
int32_t read_tlife_exchange_list(LibHandle* h, uint16_t start, int16_t* count, uint32_t* pairs) {
    const int32_t wanted = std::max<int32_t>(*count, 0);
    // The whole output is cleared first, so pairs beyond those stored read as 0 even when the list
    // is short or a request fails.
    std::fill_n(pairs, 2 * wanted, 0u);
    // Rounded up: one group more than a full chunk makes two passes, and none wanted makes no
    // request at all.
    const int32_t passes = (wanted + kExchangeChunk - 1) / kExchangeChunk;
    // Wider than the 16-bit start sent, so that stepping past 0xFFFF can be seen below instead of
    // wrapping to 0.
    uint32_t s = start;
    int32_t stored = 0;
    int32_t result = frame::kOk;
    for (int32_t p = 0; p < passes; ++p) {
        uint32_t groups[kExchangeChunk];
        // A full chunk is asked for even if fewer are wanted; the surplus is dropped by the
        // `stored` test. A short answer therefore means the list has ended.
        int16_t got = kExchangeChunk;
        result = request_tlife_exchange_chunk(h, static_cast<uint16_t>(s), &got, groups);
        if (result != frame::kOk) break;
        for (int32_t i = 0; i < got && stored < wanted; ++i) {
            pairs[2 * stored] = groups[i];
            pairs[2 * stored + 1] = 0;
            ++stored;
        }
        // Leaving on a short answer also covers an empty one, which keeps groups[got - 1] on the
        // next line within the array.
        if (stored >= wanted || got < kExchangeChunk) break;
        // The list holds group numbers with gaps, so the next request starts after the last number
        // received, not after the count: a chunk ending in group 70 goes on at 71.
        s = groups[got - 1] + 1;
        if (s > 0xFFFF) break;
    }
    *count = static_cast<int16_t>(stored);
    return result;
}

// Reads the list of groups first and then adds the group word to each pair. On entry *count must
// lie within 1 and the group maximum.
int32_t collect_tlife_exchange_groups(LibHandle* h, uint16_t start, int16_t* count, uint32_t* pairs) {
    frame::reset_call_context(h);
    uint32_t max = 0;
    if (get_tlife_group_max(h, &max) != frame::kOk) return frame::kNoCapability;
    if (*count < 1 || static_cast<uint32_t>(*count) > max) return frame::kBadLength;
    const bool words = prm_bit(h, kPrmLimits, kWordsExist);
    // This call lowers *count to the number of groups found, and the loop below runs over that
    // number.
    int32_t result = read_tlife_exchange_list(h, start, count, pairs);
    if (result == frame::kOk) {
        for (int32_t k = 0; k < *count; ++k) {
            uint32_t word = 0;
            if (words) {
                // The number just listed is the key of the word read, so the first half of the
                // pair must be in place before this.
                result = one_word(h, false, pairs[2 * k], &word);
                if (result == kNotSet) word = 0, result = frame::kOk;
                if (result != frame::kOk) break;
            }
            pairs[2 * k + 1] = word;
        }
    }
    // A bad number here comes from the reads, not from an argument the caller gave as a group, so
    // it is reported as a length error.
    return result == frame::kBadNumber ? frame::kBadLength : result;
}

int32_t read_tlife_exchange_groups(LibHandle* h, int16_t* count, uint32_t* pairs) {
    return collect_tlife_exchange_groups(h, 1, count, pairs);
}

// Makes a single request with no paging. Values the answer does not fill are delivered as 0,
// because the buffer starts cleared and `asked` values are copied whatever count came back.
int32_t read_tlife_change_groups(LibHandle* h, uint16_t start, uint16_t number, uint32_t* values) {
    frame::reset_call_context(h);
    uint32_t answer[kChangeGroupsMax] = {};
    // Asked for no more groups than the answer buffer holds.
    const uint32_t asked = std::min<uint32_t>(number, kChangeGroupsMax);
    frame::MailboxRequest r = frame::make_request(0, kCmdExchangeList, start, asked, frame::kPayloadU32, 0, 0);
    const int16_t result = frame::exchange_request(h, &r, answer, sizeof answer);
    if (result != frame::kOk) {
        // Same mapping of refusals as in request_tlife_exchange_chunk.
        if (r.wAnswerStatus == kStatusRefused) return frame::kBadData;
        if (r.wAnswerStatus == kStatusNoFunction) return frame::kNoCapability;
        return result;
    }
    // The answer buffer holds 64 values; a caller asking for more gets those.
    std::copy_n(answer, asked, values);
    return frame::kOk;
}

}  // namespace toollife

namespace {

using frame::guarded;
namespace list = settings::list;

// Records handled in one pass of the export loops. They size the stack buffers there: 384 pairs
// make 768 words.
constexpr int32_t kInfosPerCall = 109;
constexpr int32_t kStatesPerCall = 85;
constexpr int32_t kPairsPerCall = 384;

// Shared by the word and value exports. The data is read straight into the caller's record, so the
// length must be proved first.
int16_t word_range(LibHandle* h, bool values, int16_t first, int16_t last, int16_t length, ToolLifeWordRange* record) {
    if (record == nullptr) return frame::kBadData;
    if (first < 1 || last < 1 || last < first) return frame::kBadNumber;
    const int32_t n = last - first + 1;
    // 8 header bytes and 4 for each group: groups 5 to 7 need 20 bytes. n is 32-bit, so the
    // largest range cannot overflow it.
    if (length < 8 + 4 * n) return frame::kBadLength;
    auto* bytes = reinterpret_cast<uint8_t*>(record);
    auto* out = reinterpret_cast<uint32_t*>(bytes + offsetof(ToolLifeWordRange, Data));
    int16_t f = first, l = last;
    const int16_t r = static_cast<int16_t>(
        values ? toollife::read_tlife_group_values(h, &f, &l, out, static_cast<uint32_t>(n))
               : toollife::read_tlife_group_words(h, &f, &l, out, static_cast<uint32_t>(n)));
    if (r != frame::kOk) return r;
    // The header is filled only after the read succeeded; after a failure it keeps what the caller
    // had there.
    record->Header.sFirst = first;
    record->Header.sLast = last;
    return r;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdgrpinfo2(uint16_t handle, int16_t first, int16_t last, int16_t length, ToolLifeWordRange* record) {
    return guarded(handle, NCL_GUARD(cnc_rdgrpinfo2),
                   [&](LibHandle* h) -> int16_t { return word_range(h, false, first, last, length, record); });
}

NCL_API int16_t cnc_rdgrpinfo3(uint16_t handle, int16_t first, int16_t last, int16_t length, ToolLifeWordRange* record) {
    return guarded(handle, NCL_GUARD(cnc_rdgrpinfo3),
                   [&](LibHandle* h) -> int16_t { return word_range(h, true, first, last, length, record); });
}

// Delivers up to `count` used groups by calling the information list in chunks. *found is set only
// on success, though records of earlier chunks may already be written when a later one fails.
NCL_API int16_t cnc_rdgrpinfo4(uint16_t handle, int16_t start, int16_t direction, int16_t count, int16_t* found,
                               ToolLifeGroupInfoRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdgrpinfo4), [&](LibHandle* h) -> int16_t {
        if (found == nullptr || records == nullptr) return frame::kBadData;
        // Checked here as well, so a bad argument is refused before any table is read; the upper
        // bound of start is left to the inner read.
        if (start < 1) return frame::kBadNumber;
        if (count < 1) return frame::kBadLength;
        if (direction != 0 && direction != 1) return frame::kBadAttribute;
        int32_t delivered = 0;
        int32_t next = start;
        int32_t remaining = count;
        int16_t result = frame::kOk;
        while (remaining > 0) {
            const int16_t chunk = static_cast<int16_t>(std::min(remaining, kInfosPerCall));
            uint32_t data[kInfosPerCall * toollife::kGroupInfoWords];
            uint16_t got = 0;
            const int16_t r = static_cast<int16_t>(
                toollife::read_tlife_group_infos(h, static_cast<int16_t>(next), direction, chunk, &got, data));
            // After a delivered chunk, `next` may lie beyond the group maximum. That is the end of
            // the list, not an error of the caller.
            if (r == frame::kBadNumber && delivered > 0) break;
            if (r != frame::kOk) {
                result = r;
                break;
            }
            // Keeps the copy loop within the chunk and so within the caller's remaining records.
            got = std::min<uint16_t>(got, static_cast<uint16_t>(chunk));
            for (uint16_t i = 0; i < got; ++i) {
                const uint32_t* d = data + toollife::kGroupInfoWords * i;
                ToolLifeGroupInfoRecord& rec = records[delivered + i];
                rec.sGroup = static_cast<int16_t>(d[0]);
                rec.iToolCount = static_cast<int32_t>(d[1]);
                rec.iLife = static_cast<int32_t>(d[2]);
                rec.iCount = static_cast<int32_t>(d[3]);
                rec.iCountType = static_cast<int32_t>(d[4]);
                rec.iGroupWord = static_cast<int32_t>(d[5]);
                rec.iGroupValue = static_cast<int32_t>(d[6]);
            }
            delivered += got;
            // Fewer than asked means no further used group lies in this direction. Past this test
            // got is at least 1, so got - 1 below is a valid index.
            if (got < chunk) break;
            // Empty groups are skipped, so the next start must come from the last group delivered.
            // A chunk ending in group 140 goes on at 141 upwards or at 139 downwards.
            const int32_t last = static_cast<int32_t>(data[toollife::kGroupInfoWords * (got - 1)]);
            next = direction == 0 ? last + 1 : last - 1;
            remaining -= chunk;
            // Stops before the 16-bit cast of the next pass could change the number.
            if (next < 1 || next > INT16_MAX) break;
        }
        if (result != frame::kOk) return result;
        *found = static_cast<int16_t>(delivered);
        return frame::kOk;
    });
}

// Delivers group states in chunks; on an error *count keeps the number asked for. A start below 1
// is refused by the first inner read.
NCL_API int16_t cnc_rdtlgrp(uint16_t handle, int16_t start, int16_t* count, ToolLifeGroupStateRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtlgrp), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        if (*count < 1) return frame::kBadLength;
        int32_t delivered = 0;
        int32_t next = start;
        int32_t remaining = *count;
        while (remaining > 0 && next <= INT16_MAX) {
            const int16_t chunk = static_cast<int16_t>(std::min(remaining, kStatesPerCall));
            uint32_t data[kStatesPerCall * toollife::kGroupStateWords];
            // Number asked for going in, number delivered coming out.
            int16_t got = chunk;
            const int16_t r =
                static_cast<int16_t>(toollife::read_tlife_group_states(h, static_cast<int16_t>(next), &got, data));
            // Running past the last group ends the list once something was delivered.
            if (r == frame::kBadNumber && delivered > 0) break;
            if (r != frame::kOk) return r;
            got = std::clamp<int16_t>(got, 0, chunk);
            for (int16_t i = 0; i < got; ++i) {
                const uint32_t* d = data + toollife::kGroupStateWords * static_cast<uint32_t>(i);
                ToolLifeGroupStateRecord& rec = records[delivered + i];
                rec.iToolCount = static_cast<int32_t>(d[0]);
                rec.iInfo1Entries = static_cast<int32_t>(d[1]);
                rec.iLife = static_cast<int32_t>(d[2]);
                rec.iCount = static_cast<int32_t>(d[3]);
                rec.iCurrentEntry = static_cast<int32_t>(d[4]);
                rec.iGroupWord = static_cast<int32_t>(d[5]);
                rec.iGroupValue = static_cast<int32_t>(d[6]);
                rec.sRemainingLife = static_cast<int16_t>(d[7]);
                rec.sCountType = static_cast<int16_t>(d[8]);
            }
            delivered += got;
            if (got < chunk) break;
            // Unlike the information list, this one has a record for each group, so the chunk size
            // gives the next start. 200 groups from 1 are read as 85, 85 and 30, starting at 1, 86
            // and 171.
            next += chunk;
            remaining -= chunk;
        }
        *count = static_cast<int16_t>(delivered);
        return frame::kOk;
    });
}

// Delivers the exchange list in chunks, starting with group 1 and following the group numbers
// returned.
NCL_API int16_t cnc_rdexchgtgrp(uint16_t handle, int16_t* count, ToolLifeExchangePair* pairs) {
    return guarded(handle, NCL_GUARD(cnc_rdexchgtgrp), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || pairs == nullptr) return frame::kBadData;
        if (*count < 1) return frame::kBadLength;
        int32_t delivered = 0;
        // Held in 32 bits so that 0xFFFF + 1 ends the loop instead of starting over at 0.
        uint32_t next = 1;
        int32_t remaining = *count;
        while (remaining > 0 && next <= 0xFFFF) {
            const int16_t chunk = static_cast<int16_t>(std::min(remaining, kPairsPerCall));
            uint32_t data[2 * kPairsPerCall];
            int16_t got = chunk;
            // The inner call refuses a chunk larger than the group maximum, so a large *count on a
            // path with few groups gives a length error on the first pass.
            const int16_t r = static_cast<int16_t>(
                toollife::collect_tlife_exchange_groups(h, static_cast<uint16_t>(next), &got, data));
            if (r != frame::kOk) {
                // Once pairs have been delivered, a failure of whatever kind ends the list and the
                // call still succeeds with those pairs.
                if (delivered > 0) break;
                return r;
            }
            got = std::clamp<int16_t>(got, 0, chunk);
            for (int16_t i = 0; i < got; ++i) pairs[delivered + i] = {data[2 * i], data[2 * i + 1]};
            delivered += got;
            if (got < chunk) break;
            // Continues after the last group number in the chunk, as the list may leave numbers
            // out.
            next = data[2 * (got - 1)] + 1;
            remaining -= chunk;
        }
        *count = static_cast<int16_t>(delivered);
        return frame::kOk;
    });
}

// `start` goes on as an unsigned 16-bit number, unchecked here; `values` needs room for `number`
// words, or for 64 if more are asked for.
NCL_API int16_t cnc_rdtoolchggrp(uint16_t handle, int16_t start, int16_t number, uint32_t* values) {
    return guarded(handle, NCL_GUARD(cnc_rdtoolchggrp), [&](LibHandle* h) -> int16_t {
        if (values == nullptr) return frame::kBadData;
        // A negative number would ask for (and copy) a whole answer.
        if (number < 0) return frame::kBadLength;
        return static_cast<int16_t>(toollife::read_tlife_change_groups(h, static_cast<uint16_t>(start),
                                                                        static_cast<uint16_t>(number), values));
    });
}

// Only combines other exports: no guard of its own.
NCL_API int16_t cnc_rdtlusegrp(uint16_t handle, ToolLifeUsedGroupWordsRecord* record) {
    // The record is checked before the first export is called, and is written only at the end, so
    // a failing call leaves it as it was.
    if (record == nullptr) return frame::kBadData;
    ToolLifeUsedGroupsRecord ids{};
    const int16_t r = cnc_rdusegrpid(handle, &ids);
    if (r != frame::kOk) return r;
    const int32_t groups[3] = {ids.iFirstUsed, ids.iCurrent, ids.iSecondUsed};
    ToolLifeUsedGroupWordsRecord out{};
    out.iFirstUsed = groups[0];
    out.iCurrent = groups[1];
    out.iSecondUsed = groups[2];
    // -1 marks a word that was not read, as opposed to a group word of 0.
    for (int i = 0; i < 3; ++i) out.iWords[i] = -1;
    for (int i = 0; i < 3; ++i) {
        // A number of 0 or less names no group; its word stays -1 and the others are still read.
        if (groups[i] <= 0) continue;
        // Stands in for a word range of one group with spare room: 8 header bytes and five words
        // make the 28 passed below, where one group needs 12.
        struct {
            ToolLifeRangeHeader header;
            uint32_t words[5];
        } work{};
        const int16_t g = static_cast<int16_t>(groups[i]);
        const int16_t wr = cnc_rdgrpinfo2(handle, g, g, 28, reinterpret_cast<ToolLifeWordRange*>(&work));
        // Link and handle failures are the call's result; a refusal (no
        // words on this path) leaves every word -1.
        if (wr < 0) return wr;
        // Words already read are taken back too, so the caller sees either all words that could be
        // read or none. The group numbers stay valid and the call succeeds.
        if (wr != frame::kOk) {
            for (int j = 0; j < 3; ++j) out.iWords[j] = -1;
            break;
        }
        out.iWords[i] = static_cast<int32_t>(work.words[0]);
    }
    *record = out;
    return frame::kOk;
}

}  // extern "C"
