#include "src/pmc/services/control_groups.h"

#include <algorithm>

#include "src/pmc/core/detail_words.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/memory.h"
#include "src/pmc/core/node_setup.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {

const CntlKind kDataTableKind = {&PmcNodeWorkArea::dwDtControlAddress, &PmcNodeWorkArea::dwDtGroupLimit,
                                 &PmcNodeWorkArea::wDtControlSize, 'D', 8, 16, 12};
const CntlKind kExtraRelayKind = {&PmcNodeWorkArea::dwErControlAddress, &PmcNodeWorkArea::dwErGroupLimit,
                                  &PmcNodeWorkArea::wErControlSize, 'E', 10, 25, 169};

namespace {

constexpr uint32_t kCountOffset = 0;
constexpr int64_t kCountBytes = 2;
constexpr uint32_t kGroupBytes = 8;
constexpr uint32_t kParamOffset = 2;
constexpr uint32_t kTypeOffset = 3;
constexpr uint32_t kLengthOffset = 4;
constexpr uint32_t kStartOffset = 6;
constexpr uint16_t kMaxDataType = 3;
constexpr uint16_t kDetailDataType = 2;
constexpr uint16_t kDetailPastEnd = 3;
constexpr uint16_t kDetailStartPastEnd = 4;

// The control table of the handle's current PMC path.
struct Table {
    PmcHandleWorkArea* hwa;
    const CntlKind& kind;
    uint32_t base = 0;   // link address, 0: none
    int64_t limit = 0;   // groups the table holds: index and count bound
    bool counted = false;  // the table is big enough for its count word

    Table(PmcHandleWorkArea* w, const CntlKind& k) : hwa(w), kind(k) {
        const uint32_t p = w->wCurrentPath;
        if (w->pNodeArea == nullptr || p >= static_cast<uint32_t>(kMaxPmcPaths)) return;
        base = (w->pNodeArea->*k.control)[p];
        limit = (w->pNodeArea->*k.limit)[p];
        // The stated maximum may exceed the table the controller published:
        // no group past the table's own bytes is ever read or written.
        if (base == 0) return;
        const int64_t size = (w->pNodeArea->*k.size)[p];
        counted = size >= kCountBytes;
        limit = std::min<int64_t>(limit, counted ? (size - kCountBytes) / kGroupBytes : 0);
    }
    uint32_t group(int64_t g, uint32_t field) const {
        return base + static_cast<uint32_t>(kGroupBytes * g) + field;
    }
};

// A table too small for its count word holds no group: refused as a count
// stored into it is.
int16_t read_cntl_count(const Table& t, int64_t* count) {
    if (t.base == 0) return kNoSuchTable;
    if (!t.counted) return kOutOfRange;
    *count = rd_pmcmem_le_u16(t.hwa, t.base + kCountOffset);
    return kOk;
}

int16_t store_cntl_count(const Table& t, int64_t n) {
    if (n < 1 || n > t.limit) return kOutOfRange;
    if (t.base == 0) return kNoSuchTable;
    wr_pmcmem_le_u16(t.hwa, t.base + kCountOffset, static_cast<uint16_t>(n));
    return kOk;
}

int16_t check_group(const Table& t, int64_t g) {
    if (g < 0 || g >= t.limit) return kOutOfRange;
    return t.base == 0 ? kNoSuchTable : kOk;
}

int16_t read_cntl_group(const Table& t, int64_t g, PmcControl* out) {
    if (const int16_t rc = check_group(t, g); rc != kOk) return rc;
    out->TableParam = rd_pmcmem_le_u8(t.hwa, t.group(g, kParamOffset));
    out->DataType = rd_pmcmem_le_u8(t.hwa, t.group(g, kTypeOffset));
    out->DataLen = rd_pmcmem_le_u16(t.hwa, t.group(g, kLengthOffset));
    out->StartAdr = rd_pmcmem_le_u16(t.hwa, t.group(g, kStartOffset));
    return kOk;
}

int16_t write_cntl_group(const Table& t, int64_t g, const PmcControl& in) {
    if (const int16_t rc = check_group(t, g); rc != kOk) return rc;
    wr_pmcmem_le_u8(t.hwa, t.group(g, kParamOffset), static_cast<uint8_t>(in.TableParam));
    wr_pmcmem_le_u8(t.hwa, t.group(g, kTypeOffset), static_cast<uint8_t>(in.DataType));
    wr_pmcmem_le_u16(t.hwa, t.group(g, kLengthOffset), in.DataLen);
    wr_pmcmem_le_u16(t.hwa, t.group(g, kStartOffset), in.StartAdr);
    return kOk;
}

int16_t move_cntl_group(const Table& t, int64_t from, int64_t to) {
    PmcControl c{};
    if (const int16_t rc = read_cntl_group(t, from, &c); rc != kOk) return rc;
    if (const int16_t rc = write_cntl_group(t, to, c); rc != kOk) return rc;
    return write_cntl_group(t, from, PmcControl{});
}

// Last byte number of the kind's area on the current path; -1 without one.
int64_t get_cntl_area_end(const Table& t) {
    const PmcNodeWorkArea* node = t.hwa->pNodeArea;
    const uint32_t p = t.hwa->wCurrentPath;
    if (node == nullptr || p >= static_cast<uint32_t>(kMaxPmcPaths) || node->pFirstArea[p] == nullptr) return -1;
    int64_t end = -1;
    for (uint32_t i = 0; i < node->wAreaCount[p]; ++i) {
        const PmcAreaRecord& r = node->pFirstArea[p][i];
        if (r.wLetter == t.kind.area_letter) end = int64_t{r.dwFirstByte} + r.dwByteCount - 1;
    }
    return end;
}

// Groups first .. first + *n - 1, cut to the group count (*n then says how
// many were read).
int16_t read_cntl_groups(const Table& t, int32_t first, int32_t* n, PmcControl* out) {
    if (first < 0 || *n < 0) return kOutOfRange;
    int64_t count = 0;
    if (const int16_t rc = read_cntl_count(t, &count); rc != kOk) return rc;
    if (int64_t{first} + *n > count) {
        const int64_t left = count - first;
        if (left < 0) return kOutOfRange;
        *n = static_cast<int32_t>(left);
    }
    for (int32_t i = 0; i < *n; ++i) {
        if (const int16_t rc = read_cntl_group(t, int64_t{first} + i, &out[i]); rc != kOk) return rc;
    }
    return kOk;
}

// The write core: checks every record against the area before it writes
// any, then raises the count, makes room for an insert and writes.
int16_t write_cntl_groups(const Table& t, int32_t first, int32_t n, const PmcControl* in, bool insert,
                          int32_t number_base) {
    if (first < 0 || n < 0) return kOutOfRange;
    int64_t count = 0;
    if (const int16_t rc = read_cntl_count(t, &count); rc != kOk) return rc;
    // An insert that starts past the last group would leave a gap the new
    // count does not reach.
    if (insert && first > count) return kOutOfRange;
    const int64_t new_count = insert ? count + n : std::max<int64_t>(int64_t{first} + n, count);
    if (new_count > t.limit) return kOutOfRange;
    const int64_t end = get_cntl_area_end(t);
    set_pmc_detail(t.hwa, 0, 0);
    for (int32_t i = 0; i < n; ++i) {
        uint16_t detail = 0;
        if (in[i].DataType > kMaxDataType) detail = kDetailDataType;
        else if (in[i].StartAdr > end) detail = kDetailStartPastEnd;
        else if (int64_t{in[i].StartAdr} + in[i].DataLen - 1 > end) detail = kDetailPastEnd;
        if (detail != 0) {
            set_pmc_detail(t.hwa, detail, static_cast<uint16_t>(int64_t{first} + i + number_base));
            return kBadData;
        }
    }
    if (new_count != count) {
        if (const int16_t rc = store_cntl_count(t, new_count); rc != kOk) return rc;
    }
    if (insert) {
        for (int64_t i = count - first - 1; i >= 0; --i) {
            if (const int16_t rc = move_cntl_group(t, first + i, first + n + i); rc != kOk) return rc;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (const int16_t rc = write_cntl_group(t, int64_t{first} + i, in[i]); rc != kOk) return rc;
    }
    return kOk;
}

// The reads of the second generation: with an id, its read permission;
// without one, the object version must stay the same over the read.
template <typename Read>
int16_t guarded_read(PmcHandleWorkArea* hwa, const CntlKind& k, uint32_t id, Read&& read) {
    uint32_t path = hwa->wCurrentPath;
    uint16_t before = 0;
    if (id == 0) {
        if (const int16_t rc = rd_pmc_object_version(hwa, path, k.version_entry, &before); rc != kOk) return rc;
    } else {
        path = get_perm_pmc_path(hwa, id);
        if (check_cur_perm_read(hwa, id, &k.perm_target) != kPermOk) return kPermissionRefused;
    }
    if (!path_below_count(hwa, path)) return kNotConfigured;
    if (const int16_t rc = read(); rc != kOk) return rc;
    if (id != 0) return kOk;
    uint16_t after = 0;
    if (const int16_t rc = rd_pmc_object_version(hwa, path, k.version_entry, &after); rc != kOk) return rc;
    return after == before ? kOk : kVersionChanged;
}

int16_t write_prologue(PmcHandleWorkArea* hwa, const CntlKind& k, uint32_t id) {
    if (check_cur_perm_write(hwa, id, &k.perm_target) != kPermOk) return kPermissionRefused;
    return path_below_count(hwa, get_perm_pmc_path(hwa, id)) ? kOk : kNotConfigured;
}

PmcControl control_of(const PmcCntlEntry& e) {
    return {e.wStartAdr, e.wDataLen, e.cDataType, e.cTableParam};
}

}  // namespace

int16_t read_cntl_group_count(LibHandle* h, const CntlKind& k, uint32_t* count) {
    ServiceCall call(h);
    if (count == nullptr) return kBadData;
    int64_t n = 0;
    const int16_t rc = read_cntl_count(Table(call.hwa(), k), &n);
    if (rc == kOk) *count = static_cast<uint32_t>(n);
    return rc == kOutOfRange ? kBadData : rc;
}

int16_t write_cntl_group_count(LibHandle* h, const CntlKind& k, int32_t count) {
    ServiceCall call(h);
    const int16_t rc = store_cntl_count(Table(call.hwa(), k), count);
    return rc == kOutOfRange ? kBadData : rc;
}

int16_t read_cntl_data(LibHandle* h, const CntlKind& k, int32_t first, uint32_t* last, uint32_t* capacity,
                       PmcControl* records) {
    ServiceCall call(h);
    if (last == nullptr || capacity == nullptr || records == nullptr) return kBadData;
    const int64_t n = int64_t{static_cast<int32_t>(*last)} - first + 1;
    if (int64_t{first} - 1 < 0 || n < 0) return kOutOfRange;
    if (n > *capacity) return kTooLong;
    int32_t read = static_cast<int32_t>(n);
    const int16_t rc = read_cntl_groups(Table(call.hwa(), k), first - 1, &read, records);
    if (rc != kOk) return rc;
    *last = static_cast<uint32_t>(first - 1 + read);
    *capacity = static_cast<uint32_t>(read);
    return kOk;
}

int16_t write_cntl_data(LibHandle* h, const CntlKind& k, uint32_t first, uint32_t last, uint32_t capacity,
                        const PmcControl* records) {
    ServiceCall call(h);
    if (records == nullptr) return kBadData;
    if (last < first) return kOutOfRange;
    if (uint64_t{last} - first + 1 > capacity) return kTooLong;
    return write_cntl_groups(Table(call.hwa(), k), static_cast<int32_t>(first - 1), static_cast<int32_t>(last - first + 1),
                             records, false, 1);
}

int16_t get_cntl_max_group_count(LibHandle* h, const CntlKind& k, uint32_t* maximum) {
    ServiceCall call(h);
    if (maximum == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    if (!path_below_count(hwa, hwa->wCurrentPath)) return kNotConfigured;
    *maximum = (hwa->pNodeArea->*k.limit)[hwa->wCurrentPath];
    return kOk;
}

int16_t get_cntl_group_count(LibHandle* h, const CntlKind& k, uint32_t id, uint32_t* count) {
    ServiceCall call(h);
    if (count == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    return guarded_read(hwa, k, id, [&] {
        int64_t n = 0;
        const int16_t rc = read_cntl_count(Table(hwa, k), &n);
        if (rc == kOk) *count = static_cast<uint32_t>(n);
        return rc;
    });
}

int16_t read_cntl_group_data(LibHandle* h, const CntlKind& k, uint32_t id, int32_t first, int32_t count,
                             PmcCntlEntry* entries) {
    ServiceCall call(h);
    if (entries == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    return guarded_read(hwa, k, id, [&] {
        const Table t(hwa, k);
        int64_t groups = 0;
        if (const int16_t rc = read_cntl_count(t, &groups); rc != kOk) return rc;
        if (int64_t{first} + count > groups || count > static_cast<int32_t>(kMaxCntlRecords)) return kOutOfRange;
        PmcControl records[kMaxCntlRecords];
        int32_t n = count;
        if (const int16_t rc = read_cntl_groups(t, first, &n, records); rc != kOk) return rc;
        for (int32_t i = 0; i < n; ++i) {
            entries[i].cTableParam = static_cast<uint8_t>(records[i].TableParam);
            entries[i].cDataType = static_cast<uint8_t>(records[i].DataType);
            entries[i].wDataLen = records[i].DataLen;
            entries[i].wStartAdr = records[i].StartAdr;
        }
        return kOk;
    });
}

int16_t set_cntl_group_count(LibHandle* h, const CntlKind& k, uint32_t id, int32_t count) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (const int16_t rc = write_prologue(hwa, k, id); rc != kOk) return rc;
    return store_cntl_count(Table(hwa, k), count);
}

int16_t write_cntl_group_data(LibHandle* h, const CntlKind& k, uint32_t id, int32_t first, int32_t count,
                              const PmcCntlEntry* entries, uint8_t insert) {
    ServiceCall call(h);
    if (entries == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    if (const int16_t rc = write_prologue(hwa, k, id); rc != kOk) return rc;
    if (count < 0 || count > static_cast<int32_t>(kMaxCntlRecords)) return kOutOfRange;
    PmcControl records[kMaxCntlRecords];
    for (int32_t i = 0; i < count; ++i) records[i] = control_of(entries[i]);
    return write_cntl_groups(Table(hwa, k), first, count, records, insert != 0, 0);
}

int16_t delete_cntl_group_data(LibHandle* h, const CntlKind& k, uint32_t id, int32_t first, int32_t count) {
    ServiceCall call(h);
    if (first < 0 || count < 0) return kOutOfRange;
    PmcHandleWorkArea* hwa = call.hwa();
    if (const int16_t rc = write_prologue(hwa, k, id); rc != kOk) return rc;
    const Table t(hwa, k);
    int64_t groups = 0;
    if (const int16_t rc = read_cntl_count(t, &groups); rc != kOk) return rc;
    // A count past what the table holds would move groups before the first
    // one out of its reach failed.
    if (first >= groups || int64_t{first} + count > groups || groups > t.limit) return kOutOfRange;
    // Nothing moves for a count of 0 (a group moved onto itself would be
    // cleared).
    const int64_t above = count > 0 ? groups - first - count : 0;
    for (int64_t i = 0; i < above; ++i) {
        if (const int16_t rc = move_cntl_group(t, first + count + i, first + i); rc != kOk) return rc;
    }
    return store_cntl_count(t, groups - count);
}

int16_t initialize_cntl_group(LibHandle* h, const CntlKind& k, uint32_t id) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (const int16_t rc = write_prologue(hwa, k, id); rc != kOk) return rc;
    ServiceExchange x(hwa, k.init_command, get_perm_pmc_path(hwa, id), get_perm_semaphore(hwa, id));
    return x.run();
}

}  // namespace pmc

namespace {

using pmc::CntlKind;
using pmc::PmcControl;

constexpr int16_t kMinRecordLength = 6;
constexpr int16_t kEntryBytes = 8;

// Room of a caller's PmcCntlData of `length` bytes; false when it holds no
// header or more than the records a call stages.
bool record_room(int16_t length, uint32_t* room) {
    if (length < kMinRecordLength) return false;
    *room = static_cast<uint32_t>((length - kMinRecordLength) / kEntryBytes);
    return *room <= pmc::kMaxCntlRecords;
}

int16_t rd_cntl_data_front(uint16_t handle, const CntlKind& k, int16_t first, int16_t last, int16_t length,
                           PmcCntlData* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) -> int16_t {
        uint32_t room = 0;
        if (!record_room(length, &room)) return pmc::kTooLong;
        if (record == nullptr) return pmc::kBadData;
        PmcControl staged[pmc::kMaxCntlRecords];
        uint32_t end = static_cast<uint32_t>(int32_t{last});
        const int16_t rc = pmc::read_cntl_data(h, k, first, &end, &room, staged);
        if (rc != pmc::kOk) return rc;
        record->sFirst = first;
        record->wZero = 0;
        record->sLast = static_cast<int16_t>(end);
        for (uint32_t i = 0; i < room; ++i) {
            record->Entry[i] = {static_cast<uint8_t>(staged[i].TableParam), static_cast<uint8_t>(staged[i].DataType),
                                staged[i].DataLen, staged[i].StartAdr, 0};
        }
        return pmc::kOk;
    });
}

int16_t wr_cntl_data_front(uint16_t handle, const CntlKind& k, int16_t length, PmcCntlData* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) -> int16_t {
        uint32_t room = 0;
        if (!record_room(length, &room)) return pmc::kTooLong;
        if (record == nullptr) return pmc::kBadData;
        const uint32_t first = static_cast<uint32_t>(int32_t{record->sFirst});
        const uint32_t last = static_cast<uint32_t>(int32_t{record->sLast});
        const uint32_t run = last - first + 1;
        if (room < run) return pmc::kTooLong;
        PmcControl staged[pmc::kMaxCntlRecords];
        for (uint32_t i = 0; i < run; ++i) {
            const PmcCntlEntry& e = record->Entry[i];
            staged[i] = {e.wStartAdr, e.wDataLen, e.cDataType, e.cTableParam};
        }
        return pmc::write_cntl_data(h, k, first, last, room, staged);
    });
}

}  // namespace

// The two families' exports, one row of values apart.
#define PMC_CNTL_EXPORTS(kind, rdgrp, wrgrp, rddata, wrdata, maxcount, count, rdgroups, setcount, wrgroups, delgroups, \
                         init)                                                                                     \
    int16_t rdgrp(uint16_t handle, uint16_t* n) {                                                                  \
        return pmc::pmc_front(handle, [&](LibHandle* h) -> int16_t {                                               \
            if (n == nullptr) return pmc::kBadData;                                                                \
            uint32_t v = 0;                                                                                        \
            const int16_t rc = pmc::read_cntl_group_count(h, kind, &v);                                            \
            if (rc == pmc::kOk) *n = static_cast<uint16_t>(v);                                                     \
            return rc;                                                                                             \
        });                                                                                                        \
    }                                                                                                              \
    int16_t wrgrp(uint16_t handle, int16_t n) {                                                                    \
        return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::write_cntl_group_count(h, kind, n); });      \
    }                                                                                                              \
    int16_t rddata(uint16_t handle, int16_t first, int16_t last, int16_t length, PmcCntlData* record) {            \
        return rd_cntl_data_front(handle, kind, first, last, length, record);                                      \
    }                                                                                                              \
    int16_t wrdata(uint16_t handle, int16_t length, PmcCntlData* record) {                                         \
        return wr_cntl_data_front(handle, kind, length, record);                                                   \
    }                                                                                                              \
    int16_t maxcount(uint16_t handle, uint32_t* maximum) {                                                         \
        return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_cntl_max_group_count(h, kind, maximum); }); \
    }                                                                                                              \
    int16_t count(uint16_t handle, uint32_t id, uint32_t* n) {                                                     \
        return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_cntl_group_count(h, kind, id, n); });    \
    }                                                                                                              \
    int16_t rdgroups(uint16_t handle, uint32_t id, int32_t first, int32_t n, PmcCntlEntry* entries) {              \
        return pmc::pmc_front(handle,                                                                              \
                              [&](LibHandle* h) { return pmc::read_cntl_group_data(h, kind, id, first, n, entries); }); \
    }                                                                                                              \
    int16_t setcount(uint16_t handle, uint32_t id, int32_t n) {                                                    \
        return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::set_cntl_group_count(h, kind, id, n); });    \
    }                                                                                                              \
    int16_t wrgroups(uint16_t handle, uint32_t id, int32_t first, int32_t n, PmcCntlEntry* entries, uint8_t insert) { \
        return pmc::pmc_front(                                                                                     \
            handle, [&](LibHandle* h) { return pmc::write_cntl_group_data(h, kind, id, first, n, entries, insert); }); \
    }                                                                                                              \
    int16_t delgroups(uint16_t handle, uint32_t id, int32_t first, int32_t n) {                                    \
        return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::delete_cntl_group_data(h, kind, id, first, n); }); \
    }                                                                                                              \
    int16_t init(uint16_t handle, uint32_t id) {                                                                   \
        return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::initialize_cntl_group(h, kind, id); });      \
    }

extern "C" {
PMC_CNTL_EXPORTS(pmc::kDataTableKind, pmc_rdcntlgrp, pmc_wrcntlgrp, pmc_rdcntldata, pmc_wrcntldata,
                 pmc_get_data_table_max_group_count, pmc_get_data_table_group_count, pmc_read_data_table_group_data,
                 pmc_set_data_table_group_count, pmc_write_data_table_group_data, pmc_delete_data_table_group_data,
                 pmc_initialize_data_table_group)
PMC_CNTL_EXPORTS(pmc::kExtraRelayKind, pmc_rdcntl_exrelay_grp, pmc_wrcntl_exrelay_grp, pmc_rdcntlexrelay,
                 pmc_wrcntlexrelay, pmc_get_extra_relay_max_group_count, pmc_get_extra_relay_group_count,
                 pmc_read_extra_relay_group_data, pmc_set_extra_relay_group_count, pmc_write_extra_relay_group_data,
                 pmc_delete_extra_relay_group_data, pmc_initialize_extra_relay_group)
}  // extern "C"

#undef PMC_CNTL_EXPORTS
