// Program execution: the ring of executed block texts, the active program
// pointer and its option handshake, the MDI program state, the program-lock
// list and the quick-set numbers. The controller writes these tables while
// they are read; counters and guard bytes are the only protection.
#include <cstdint>
#include <cstring>

#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace dt {
namespace {

constexpr uint32_t kPathStatus = 1;
constexpr uint32_t kQsetTool = 101;
constexpr uint32_t kQsetZofs = 102;
constexpr uint32_t kExecRing = 103;
constexpr uint32_t kMdiState = 109;
constexpr uint32_t kExecRingBg = 124;
constexpr uint32_t kActivePointer = 137;
constexpr uint32_t kActptHandshake = 150;
constexpr uint32_t kProgramLocks = 187;

constexpr uint32_t kPathStatusStride = 44;
constexpr uint32_t kPathStatusWord12 = 12;
constexpr uint32_t kWordStride = 4;  // tables 101, 102, 109

// ExecProgramRing of a path.
constexpr uint32_t kRingStride = 4148;
constexpr uint32_t kRingCounter = 0;
constexpr uint32_t kRingEntries = 4;
constexpr uint32_t kRingSlotBytes = 8;
constexpr uint32_t kRingTextArea = 16;
constexpr uint32_t kRingLengths = 20;
// Length words beyond this would lie in the next path's ring.
constexpr uint32_t kRingMaxEntries = (kRingStride - kRingLengths) / 4;

// Active pointer record of a path.
constexpr uint32_t kActptStride = 256;
constexpr uint32_t kActptValue = 0;
constexpr uint32_t kActptGuard = 4;  // +4 sequence, +5 second sequence, +6 and +7 guard pair
constexpr uint32_t kActptText = 8;

// Option handshake of a path.
constexpr uint32_t kHandshakeStride = 8;
constexpr uint32_t kRequestToggle = 0;
constexpr uint32_t kAnswerToggle = 1;
constexpr uint32_t kAnswer2 = 2;
constexpr uint32_t kAnswer3 = 3;
constexpr uint32_t kRequestWord = 6;
constexpr int32_t kNoAnswer = -1;
constexpr int32_t kOnlyMode = 0;

// Program-lock table.
constexpr uint32_t kLockArea = 4;
constexpr uint32_t kLockCounter = 8;
constexpr uint32_t kLockStride = 12;
constexpr uint32_t kLockInUse = 16;
constexpr uint32_t kLockText1 = 24;
constexpr uint32_t kLockText2 = 26;
constexpr uint32_t kText1Field = 212;
constexpr uint32_t kText2Field = 36;
constexpr uint8_t kLockModeBoth = 0;
static_assert((kText1Field - 1) + (kText2Field - 1) + 1 <= kProgramLockSlotBytes, "a slot holds both texts");

uint32_t path_at(uint32_t table, uint32_t stride, int32_t path) {
    return table + stride * static_cast<uint32_t>(path);
}

int32_t read_path_word(uint32_t table, uint16_t* out, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    *out = fetch_one_u16(path_at(t, kWordStride, path), h);
    return kDone;
}

int32_t read_exec_text(uint32_t table, uint8_t* text, uint32_t capacity, uint32_t* length, int32_t retries,
                       LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(table, h);
    if (t == 0) return kAbsent;
    const uint32_t r = path_at(t, kRingStride, path);
    const uint32_t area = fetch_one_u32(r + kRingTextArea, h);
    const uint32_t n = fetch_one_u32(r + kRingEntries, h);
    const uint32_t slot = fetch_one_u32(r + kRingSlotBytes, h);
    if (n == 0) return kAbsent;  // no ring to take an entry from
    if (n > kRingMaxEntries) return kPastEnd;
    const int32_t tries = (retries < 0 || retries > kExecTextTries) ? kExecTextTries : retries;
    for (int32_t i = 0; i < tries; ++i) {
        const uint32_t c = fetch_one_u32(r + kRingCounter, h);
        const uint32_t k = ((c - 2) / 2) % n;  // the newest complete entry
        uint32_t len = fetch_one_u32(r + kRingLengths + 4 * k, h);
        if (len > slot) len = slot;
        if (len > capacity) len = capacity;
        *length = len;
        fetch_bytes(area + k * slot, text, len, h);
        // The copy stands unless the controller has since written enough
        // entries to come round to this one again.
        const uint32_t c2 = fetch_one_u32(r + kRingCounter, h);
        if (c2 < 2 * (c / 2 + n) + 1) return kDone;
    }
    return tries == 0 ? kDone : kInconsistent;
}

// Polls the two toggles of the handshake until the controller has answered;
// false when it has not within the poll limit.
bool wait_toggles_equal(uint32_t record, uint8_t* request, LibHandle* h) {
    for (int poll = 0; poll < kHandshakePolls; ++poll) {
        uint8_t answer = 0;
        fetch_bytes(record + kRequestToggle, request, 1, h);
        fetch_bytes(record + kAnswerToggle, &answer, 1, h);
        if (*request == answer) return true;
        sleep_one_ms();
    }
    return false;
}

// A text field up to its first zero byte, at most `field - 1` characters.
uint32_t read_lock_text(uint32_t address, uint32_t field, uint8_t* out, LibHandle* h) {
    uint8_t buffer[kText1Field];
    fetch_bytes(address, buffer, field, h);
    uint32_t n = 0;
    while (n + 1 < field && buffer[n] != 0) ++n;
    std::memcpy(out, buffer, n);
    return n;
}

}  // namespace

DirectWriteHold::DirectWriteHold(LibHandle* h, DirectWriteLock l)
    : handle(h), lock(l), held(frame::lock_mailbox(h, l.index, l.cls, h->cWaitLock) == frame::kOk) {}

DirectWriteHold::~DirectWriteHold() {
    if (held) frame::unlock_mailbox(handle, lock.index, lock.cls);
}

int32_t read_dt_exec_prog_text(uint8_t* text, uint32_t capacity, uint32_t* length, int32_t retries, LibHandle* h,
                               int32_t path) {
    return read_exec_text(kExecRing, text, capacity, length, retries, h, path);
}

int32_t read_dt_exec_prog_text_bg(uint8_t* text, uint32_t capacity, uint32_t* length, int32_t retries, LibHandle* h,
                                  int32_t path) {
    return read_exec_text(kExecRingBg, text, capacity, length, retries, h, path);
}

int32_t read_dt_exec_prog_counter(uint32_t* counter, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kExecRing, h);
    if (t == 0) return kAbsent;
    *counter = fetch_one_u32(path_at(t, kRingStride, path) + kRingCounter, h);
    return kDone;
}

int32_t read_dt_active_ptr(uint8_t* text, uint32_t capacity, uint32_t* pointer, LibHandle* h, int32_t path) {
    const uint32_t t = locate_data_table(kActivePointer, h);
    if (t == 0) return kAbsent;
    if (capacity < kActivePointerTextBytes) return kTooSmall;
    const uint32_t r = path_at(t, kActptStride, path);
    uint8_t before[4];
    fetch_bytes(r + kActptGuard, before, 4, h);
    // Odd: being written; +4 equal to +5 or a split guard pair: not valid.
    if ((before[0] & 1) || before[0] == before[1] || before[2] != before[3]) return kInconsistent;
    *pointer = fetch_one_u32(r + kActptValue, h);
    fetch_bytes(r + kActptText, text, kActivePointerTextBytes, h);
    uint8_t after[4];
    fetch_bytes(r + kActptGuard, after, 4, h);
    if (after[0] != before[0] || after[2] != after[3]) return kInconsistent;
    return kDone;
}

int32_t exchange_dt_actpt_option(int32_t mode, uint8_t* answer2, uint8_t* answer3, LibHandle* h, int32_t path) {
    if (mode != kOnlyMode) return kTooSmall;
    const uint32_t t = locate_data_table(kActptHandshake, h);
    if (t == 0) return kAbsent;
    const uint32_t r = path_at(t, kHandshakeStride, path);
    // Another client's request between our toggle and its answer would take
    // our answer, so the whole exchange runs under its own lock.
    DirectWriteHold hold(h, kActptOptionLock);
    if (!hold.held) return kNoAnswer;
    uint8_t request = 0;
    if (!wait_toggles_equal(r, &request, h)) return kNoAnswer;
    const uint16_t clear = 0;
    store_u16(&clear, r + kRequestWord, 1, h);
    const uint8_t toggle = request == 0 ? 1 : 0;
    store_bytes(&toggle, r + kRequestToggle, 1, h);
    if (!wait_toggles_equal(r, &request, h)) return kNoAnswer;
    fetch_bytes(r + kAnswer3, answer3, 1, h);
    fetch_bytes(r + kAnswer2, answer2, 1, h);
    return kDone;
}

int32_t read_dt_mdi_prg_state(uint16_t* state, LibHandle* h, int32_t path) {
    const uint32_t t1 = locate_data_table(kPathStatus, h);
    if (t1 == 0) return kAbsent;
    if (fetch_one_u32(path_at(t1, kPathStatusStride, path) + kPathStatusWord12, h) != 0) return kAbsent;
    return read_path_word(kMdiState, state, h, path);
}

int32_t read_dt_pglock_status(uint8_t mode, uint8_t* slots, uint32_t* count, LibHandle* h) {
    const uint32_t t = locate_data_table(kProgramLocks, h);
    if (t == 0) return kAbsent;
    const uint32_t area = fetch_one_u32(t + kLockArea, h);
    if (area == 0) return kTooSmall;  // the controller keeps no list
    const uint32_t n = *count < kProgramLockEntries ? *count : kProgramLockEntries;
    *count = 0;
    const uint32_t stride = fetch_one_u32(t + kLockStride, h);
    const uint32_t in_use_at = fetch_one_u16(t + kLockInUse, h);
    const uint32_t text1_at = fetch_one_u16(t + kLockText1, h);
    const uint32_t text2_at = fetch_one_u16(t + kLockText2, h);
    for (int attempt = 0; attempt < kProgramLockTries; ++attempt) {
        const uint32_t c = fetch_one_u32(t + kLockCounter, h);
        if (c & 1) continue;  // being written
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t e = area + stride * i;
            uint8_t in_use = 0;
            fetch_bytes(e + in_use_at, &in_use, 1, h);
            if (in_use == 0) continue;
            uint8_t* slot = slots + kProgramLockSlotBytes * *count;
            std::memset(slot, 0, kProgramLockSlotBytes);
            uint32_t used = 0;
            if (mode == kLockModeBoth) used = read_lock_text(e + text1_at, kText1Field, slot, h);
            read_lock_text(e + text2_at, kText2Field, slot + used, h);
            ++*count;
        }
        if (fetch_one_u32(t + kLockCounter, h) == c) return kDone;
        *count = 0;
    }
    return kInconsistent;
}

int32_t read_dt_qset_tool_num(uint16_t* number, LibHandle* h, int32_t path) {
    return read_path_word(kQsetTool, number, h, path);
}

int32_t read_dt_qset_zofs_num(uint16_t* number, LibHandle* h, int32_t path) {
    return read_path_word(kQsetZofs, number, h, path);
}

}  // namespace dt
