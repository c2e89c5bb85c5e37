// Direct readers of names, the clock and the key-history ring, program
// execution and the tool-life tables, and the library's few direct writes
// into data tables. Results as in readers.h; a link failure raises.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/datatables/readers.h"

namespace dt {

// ---- Axis and spindle names (data tables 44, 181, 77, 35) ----
// Names are copied as controller bytes. A name of length L takes L bytes, or
// L + 1 when L mod 4 is 3; a count beyond the record's name field gives -3,
// one beyond `capacity` -4 (the length is written first either way).
constexpr uint32_t kNameFieldBytes = 8;     // tables 44 and 77
constexpr uint32_t kExtNameFieldBytes = 4;  // table 181
int32_t read_dt_axis_name(int32_t axis, uint8_t* name, uint32_t capacity, uint32_t* length, LibHandle* h,
                          int32_t path);
int32_t read_dt_axis_name_ext(int32_t axis, uint8_t* name, uint32_t capacity, int16_t* length, LibHandle* h,
                              int32_t path);
// Node-wide index when `node_index` is nonzero, else the path's axis mapped
// through data table 41; either way the index must lie inside the node's
// axis rows (-2).
int32_t read_dt_axis_name_node(int32_t axis, uint8_t* name, uint32_t capacity, uint32_t* length, uint16_t node_index,
                               LibHandle* h, int32_t path);
int32_t read_dt_axis_name_word(int32_t axis, uint32_t* word, LibHandle* h, int32_t path);
// Spindle -1 is the path's current spindle.
int32_t read_dt_spindle_name(int32_t spindle, uint8_t* name, uint32_t capacity, uint32_t* length, LibHandle* h,
                             int32_t path);
int32_t read_dt_spindle_name_word(int32_t spindle, uint32_t* word, LibHandle* h, int32_t path);
// Bytes a name of length `length` takes (negative for a negative length).
int64_t name_byte_count(int32_t length);

// ---- Clock, key-history ring and other single items (data tables 70, 147,
// 97, 171, 190, 210, 146, 189, 81, 128, 99, 118) ----
int32_t read_dt_date(int32_t* year, int32_t* month, int32_t* day, LibHandle* h);
int32_t read_dt_time(int32_t* hour, int32_t* minute, int32_t* second, LibHandle* h);

constexpr uint32_t kKeyRingSize = 256;
struct KeyHistoryRing {
    uint32_t dwDataAddress;  // link address of slot 0
    uint32_t dwSize;         // kKeyRingSize
    uint16_t wRead;          // kept by the controller
    uint16_t wWrite;         // advanced by the library
};
// -3 when the controller's read or write index lies outside the ring: a key
// stored at such an index would land outside it.
int32_t read_dt_keyhist_ring(KeyHistoryRing* ring, LibHandle* h);
// The ring keeps one slot free.
constexpr uint32_t key_ring_free_space(const KeyHistoryRing& r) {
    return r.wRead <= r.wWrite ? r.wRead + kKeyRingSize - r.wWrite - 1 : static_cast<uint32_t>(r.wRead - r.wWrite - 1);
}
constexpr uint16_t key_ring_next_index(uint16_t w) {
    return static_cast<uint16_t>(w + 1u >= kKeyRingSize ? 0 : w + 1u);
}
int32_t write_link_byte(uint32_t address, uint8_t value, LibHandle* h);
// -3 for an index outside the ring.
int32_t write_dt_keyhist_index(uint16_t write_index, LibHandle* h);

// The slave-controller manager block mirrored from its +4 (record offset =
// block offset - 4).
struct WvtData {
    uint32_t dwWord4;
    uint32_t dwWord8;
    uint32_t dwWords12[20];
    uint32_t dwWords92[20];
    uint16_t wWords172[20];
    uint16_t wWords212[20];
    uint8_t cBytes252[40];
    uint16_t wWords292[40];
    uint32_t dwWord372;
    uint32_t dwWord376;
};
static_assert(sizeof(WvtData) == 376 && offsetof(WvtData, cBytes252) == 248 && offsetof(WvtData, dwWord372) == 368);
int32_t read_dt_wvt_alarm(uint32_t* word, LibHandle* h);
int32_t read_dt_wvt_data(int32_t kind, WvtData* data, LibHandle* h);

// Sampling channel of slot 0 or 1 (-3 otherwise, or slot 1 marked absent).
int32_t read_dt_ftrq_info(int32_t slot, uint8_t* present, uint8_t* width, uint8_t* byte4, LibHandle* h, int32_t path);
int32_t read_dt_ftrq_store(int32_t slot, uint32_t* area, uint32_t* store_count, LibHandle* h, int32_t path);

struct ToolSearchRecord {
    uint16_t wWords[8];
};
// A nonzero selector reads record `number` of data table 210 (-3 below 0),
// else the one record of data table 190.
int32_t read_dt_tool_srh_free(ToolSearchRecord* record, int16_t number, uint8_t selector, LibHandle* h);
int32_t read_dt_lrn_trans_data(int16_t kind, int32_t axis, uint16_t* a, uint16_t* b, uint16_t* c, LibHandle* h);
// words[0] holds the number of paths n. Index -1 fills words[1 .. n]; an
// index from 1 to n fills words[index] alone. `capacity` counts elements.
int32_t read_dt_hdck_nochange(uint32_t* words, uint32_t capacity, int32_t index, LibHandle* h);
int32_t read_dt_hdnxt(uint32_t* a, uint32_t* b, LibHandle* h, int32_t path);
int32_t read_dt_ofs_length(uint32_t* a, uint32_t* b, LibHandle* h, int32_t path);
int32_t read_dt_ipltp(uint8_t* a, uint8_t* b, LibHandle* h, int32_t path);
int32_t read_dt_ipltp_bg(uint8_t* a, uint8_t* b, LibHandle* h, int32_t path);

// ---- Program execution (data tables 103, 124, 137, 150, 109, 187, 101,
// 102) ----
// Reads the newest complete block text of the ring. A negative retry count
// asks for a consistent copy and is bounded at kExecTextTries; when every
// allowed attempt saw the controller overwrite the entry the result is -5
// (the last copy stays in the buffer). A retry count of 0 reads nothing.
constexpr int32_t kExecTextTries = 1000;
int32_t read_dt_exec_prog_text(uint8_t* text, uint32_t capacity, uint32_t* length, int32_t retries, LibHandle* h,
                               int32_t path);
int32_t read_dt_exec_prog_text_bg(uint8_t* text, uint32_t capacity, uint32_t* length, int32_t retries, LibHandle* h,
                                  int32_t path);
int32_t read_dt_exec_prog_counter(uint32_t* counter, LibHandle* h, int32_t path);

constexpr uint32_t kActivePointerTextBytes = 248;
int32_t read_dt_active_ptr(uint8_t* text, uint32_t capacity, uint32_t* pointer, LibHandle* h, int32_t path);

// The option handshake of the active-pointer function. Each wait is bounded
// at kHandshakePolls polls of 1 ms (then -1); the exchange runs under the
// handshake's coded lock (-1 when it cannot be had). Only mode 0 exists.
constexpr int kHandshakePolls = 10000;
int32_t exchange_dt_actpt_option(int32_t mode, uint8_t* answer2, uint8_t* answer3, LibHandle* h, int32_t path);

int32_t read_dt_mdi_prg_state(uint16_t* state, LibHandle* h, int32_t path);

constexpr uint32_t kProgramLockSlotBytes = 256;
constexpr uint32_t kProgramLockEntries = 12;
constexpr int kProgramLockTries = 1000;
// `count` is the number of 256-byte slots on entry and the number filled on
// return.
int32_t read_dt_pglock_status(uint8_t mode, uint8_t* slots, uint32_t* count, LibHandle* h);
int32_t read_dt_qset_tool_num(uint16_t* number, LibHandle* h, int32_t path);
int32_t read_dt_qset_zofs_num(uint16_t* number, LibHandle* h, int32_t path);

// ---- Coded locks of the direct writes ----
// Two clients must not interleave a data-table handshake: each runs under a
// LibMutex of its own that no mailbox (indexes 0 to 4) and no coded resource
// (classes 0 and 1) uses.
struct DirectWriteLock {
    int32_t index;
    int32_t cls;
};
constexpr DirectWriteLock kActptOptionLock = {5, 2};  // data table 150
constexpr DirectWriteLock kGroupAckLock = {6, 2};     // data table 192 acknowledgement
// Holds a direct-write lock for its scope; waits as the handle's mailbox
// locks do. `held` is false when the lock could not be had.
struct DirectWriteHold {
    DirectWriteHold(LibHandle* h, DirectWriteLock lock);
    ~DirectWriteHold();
    DirectWriteHold(const DirectWriteHold&) = delete;
    DirectWriteHold& operator=(const DirectWriteHold&) = delete;
    LibHandle* handle;
    DirectWriteLock lock;
    bool held;
};

// ---- Tool-life tables (data tables 138, 139, 140) ----
constexpr int32_t kNoGroups = -6;  // the path has no tool-life groups, or not that many
constexpr uint32_t kMaxToolNumber = 99999999;
struct ToolLifeReadRecord {
    uint32_t dwToolCount;
    uint32_t dwLife;
    uint32_t dwCount;
    uint32_t dwEntryWord8;
    uint32_t dwEntryWord10;
    uint32_t dwEntryState;
    uint32_t dwToolNumber;
    uint16_t wCountType;  // 1 ordinary, 2 divided units
};
// ToolLifeFieldMask bits.
constexpr uint16_t kTlToolCount = 0x0001;
constexpr uint16_t kTlLife = 0x0002;
constexpr uint16_t kTlCount = 0x0004;
constexpr uint16_t kTlEntryWord8 = 0x0008;
constexpr uint16_t kTlEntryWord10 = 0x0010;
constexpr uint16_t kTlEntryState = 0x0020;
constexpr uint16_t kTlToolNumber = 0x0040;
constexpr uint16_t kTlCountType = 0x0080;
constexpr uint16_t kTlCurrentEntry = 0x4000;
constexpr uint16_t kTlByEntryNumber = 0x8000;

int32_t read_dt_tlife_group_max(uint32_t* groups, LibHandle* h, int32_t path);
int32_t read_dt_tlife_tool_max(uint32_t* tools, LibHandle* h, int32_t path);
int32_t read_dt_tlife_cntover(uint16_t* word, LibHandle* h, int32_t path);
int32_t read_dt_tlife_use_grp_ids(int32_t* id34, int32_t* current, int32_t* id36, LibHandle* h, int32_t path);
// Groups first to last into words[0 ..]; `capacity` counts elements. A range
// that is empty, starts below 1 or does not fit gives -4.
int32_t read_dt_tlife_group_words(int16_t first, int16_t last, uint32_t* words, uint32_t capacity, LibHandle* h,
                                  int32_t path);
int32_t read_dt_tlife_group_values(int16_t first, int16_t last, uint32_t* values, uint32_t capacity, LibHandle* h,
                                   int32_t path);
// A divisor of 0 for values kept in divided units gives -3.
int32_t read_dt_tlife_group(int32_t group, uint32_t tool, uint16_t mask, ToolLifeReadRecord* record, LibHandle* h,
                            int32_t path);
int32_t read_dt_tlife_group_sel(int32_t group, uint32_t tool, uint16_t mask, ToolLifeReadRecord* record, LibHandle* h,
                                int32_t path);
// The entries of a group (0: the current group) whose information word is 1,
// in one pass over its entries in use.
int32_t count_dt_tlife_info1_tools(int32_t group, uint32_t* number, LibHandle* h, int32_t path);
int32_t read_dt_tlife_used_groups(uint32_t* count, LibHandle* h, int32_t path);
int32_t read_dt_tlife_use_tool_no(int32_t group, uint16_t* entry, LibHandle* h, int32_t path);
// `count` is the capacity of `groups` on entry and the number found on return.
int32_t find_dt_tlife_tool_groups(uint32_t tool, uint32_t* groups, uint16_t* count, uint8_t current_group,
                                  LibHandle* h, int32_t path);
int32_t read_dt_tlife_groups_of_tool(uint32_t tool, uint32_t* groups, uint16_t* count, LibHandle* h, int32_t path);

}  // namespace dt
