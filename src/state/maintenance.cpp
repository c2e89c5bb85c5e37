#include "src/state/maintenance.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "nclink_cnc.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/answer_records.h"
#include "src/frame/detail_error.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace state {
namespace {

constexpr uint16_t kCmdReadNames = 0x105F;
constexpr uint16_t kCmdWriteNames = 0x2084;
constexpr uint16_t kCmdReadItems = 0x1061;
constexpr uint16_t kCmdWriteItems = 0x2085;
constexpr uint16_t kCmdSave = 0x2134;
constexpr uint16_t kCmdClear = 0x2135;

constexpr uint32_t kValuesAt = 64;
constexpr uint32_t kValues = 4;
constexpr uint32_t kSecondValueAt = 68;
constexpr uint32_t kThirdValueAt = 72;

constexpr int16_t kKindClear = 0;
constexpr int16_t kKindAll = -1;
constexpr int16_t kKindName = 1;
constexpr int16_t kKindSecond = 3;
constexpr int16_t kKindThird = 4;
constexpr uint16_t kDetailName = 1;
constexpr uint16_t kDetailSecond = 3;
constexpr uint16_t kDetailThird = 4;

// One list of records on the link: its commands, the size of a record and
// how many travel in one request.
struct PmList {
    uint16_t read_command;
    uint16_t write_command;
    uint32_t record_bytes;
    uint32_t batch;
};
constexpr PmList kNames = {kCmdReadNames, kCmdWriteNames, kPmNameBytes, 15};
constexpr PmList kItems = {kCmdReadItems, kCmdWriteItems, kPmItemBytes, 12};

// Items start .. 10 exist: n = min(count, 11 - start).
int16_t item_range(uint32_t start, uint32_t count, uint32_t* n) {
    if (start == 0 || start > kPmItemsMax) return frame::kBadNumber;
    if (count == 0) return frame::kBadLength;
    *n = std::min(count, kPmItemsMax + 1 - start);
    return frame::kOk;
}

void swap_values(uint8_t* record) {
    for (uint32_t i = 0; i < kValues; ++i) {
        uint32_t v = 0;
        std::memcpy(&v, record + kValuesAt + 4 * i, 4);
        v = frame::swap_dword(v);
        std::memcpy(record + kValuesAt + 4 * i, &v, 4);
    }
}

bool has_terminator(const uint8_t* name) { return std::memchr(name, 0, kPmNameBytes) != nullptr; }

int32_t value_at(const uint8_t* record, uint32_t offset) {
    int32_t v = 0;
    std::memcpy(&v, record + offset, 4);
    return v;
}

using frame::refuse_with_detail;

// Reads in batches into `out`; no more records are taken from an answer than
// were asked for, and an answer larger than a batch is refused by the exchange.
int16_t read_list(LibHandle* h, const PmList& list, uint32_t start, uint32_t* count, uint8_t* out) {
    frame::reset_call_context(h);
    uint32_t n = 0;
    const int16_t checked = item_range(start, *count, &n);
    if (checked != frame::kOk) return checked;
    *count = 0;
    std::vector<uint8_t> staged(list.batch * list.record_bytes);
    for (uint32_t done = 0; done < n;) {
        const uint32_t k = std::min(n - done, list.batch);
        frame::MailboxRequest r = frame::make_request(0, list.read_command, start + done, k);
        const int16_t result = frame::exchange_request(h, &r, staged.data(), static_cast<uint32_t>(staged.size()));
        if (result != frame::kOk) return result;
        const uint32_t got = frame::answer_records(r, list.record_bytes, k);
        std::memcpy(out + done * list.record_bytes, staged.data(), got * list.record_bytes);
        if (list.record_bytes == kPmItemBytes) {
            for (uint32_t i = 0; i < got; ++i) swap_values(out + (done + i) * list.record_bytes);
        }
        *count += got;
        done += got;
        if (got < list.batch) break;
    }
    return frame::kOk;
}

// Sends `n` link records in batches with (first item, second argument,
// third argument) as the list wants them.
int16_t send_list(LibHandle* h, const PmList& list, uint32_t start, uint32_t n, const uint8_t* link, bool items,
                  int16_t kind) {
    for (uint32_t done = 0; done < n; done += list.batch) {
        const uint32_t k = std::min(n - done, list.batch);
        const uint32_t bytes = k * list.record_bytes;
        std::vector<uint8_t> payload(link + done * list.record_bytes, link + done * list.record_bytes + bytes);
        frame::MailboxRequest r =
            items ? frame::make_request(1, list.write_command, start + done,
                                        static_cast<uint32_t>(static_cast<int32_t>(kind)), frame::kPayloadBytes, bytes,
                                        0, k)
                  : frame::make_request(1, list.write_command, start + done, k, frame::kPayloadBytes, bytes);
        const int16_t result = frame::exchange_request(h, &r, payload.data(), bytes);
        if (result != frame::kOk) return result;
    }
    return frame::kOk;
}

int16_t send_plain(LibHandle* h, uint16_t command) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(1, command, 0, 0, frame::kPayloadU32, 0);
    return frame::exchange_request(h, &r, nullptr, 0);
}

}  // namespace

int16_t read_pm_mcnitems(LibHandle* h, uint32_t start, uint32_t* count, uint8_t* names) {
    return read_list(h, kNames, start, count, names);
}

int16_t read_pm_items(LibHandle* h, uint32_t start, uint32_t* count, uint8_t* records) {
    return read_list(h, kItems, start, count, records);
}

int16_t write_pm_mcnitems(LibHandle* h, uint32_t start, uint32_t count, const uint8_t* names) {
    frame::reset_call_context(h);
    uint32_t n = 0;
    const int16_t checked = item_range(start, count, &n);
    if (checked != frame::kOk) return checked;
    for (uint32_t i = 0; i < n; ++i) {
        if (!has_terminator(names + i * kPmNameBytes)) return refuse_with_detail(h, kDetailName, start + i);
    }
    return send_list(h, kNames, start, n, names, false, 0);
}

int16_t clear_pm_items(LibHandle* h, uint32_t start, uint32_t count) {
    frame::reset_call_context(h);
    uint32_t n = 0;
    const int16_t checked = item_range(start, count, &n);
    if (checked != frame::kOk) return checked;
    std::vector<uint8_t> link(n * kPmItemBytes, 0);
    for (uint32_t i = 0; i < n; ++i) link[i * kPmItemBytes] = ' ';
    int16_t r = send_list(h, kItems, start, n, link.data(), true, kKindAll);
    if (r != frame::kOk) return r;
    for (uint32_t i = 0; i < n; ++i) link[i * kPmItemBytes] = 0;
    return send_list(h, kItems, start, n, link.data(), true, kKindName);
}

int16_t write_pm_items(LibHandle* h, uint32_t start, int16_t kind, uint32_t count, const uint8_t* records) {
    frame::reset_call_context(h);
    uint32_t n = 0;
    const int16_t checked = item_range(start, count, &n);
    if (checked != frame::kOk) return checked;
    const bool all = kind == kKindAll;
    // Each check runs over every record before the next one: the names of
    // all records, then all second values, then all third values.
    if (all || kind == kKindName) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* rec = records + i * kPmItemBytes;
            if (rec[0] == 0 || !has_terminator(rec)) return refuse_with_detail(h, kDetailName, start + i);
        }
    }
    if (all || kind == kKindSecond) {
        for (uint32_t i = 0; i < n; ++i) {
            if (value_at(records + i * kPmItemBytes, kSecondValueAt) < 0)
                return refuse_with_detail(h, kDetailSecond, start + i);
        }
    }
    if (all || kind == kKindThird) {
        for (uint32_t i = 0; i < n; ++i) {
            if (value_at(records + i * kPmItemBytes, kThirdValueAt) < 0)
                return refuse_with_detail(h, kDetailThird, start + i);
        }
    }
    if (kind == kKindClear) return clear_pm_items(h, start, n);
    std::vector<uint8_t> link(n * kPmItemBytes, 0);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* out = link.data() + i * kPmItemBytes;
        std::memcpy(out, records + i * kPmItemBytes, kPmNameBytes);
        std::memcpy(out + kValuesAt, records + i * kPmItemBytes + kValuesAt, 4 * kValues);
        swap_values(out);
    }
    return send_list(h, kItems, start, n, link.data(), true, kind);
}

int16_t save_maintenance(LibHandle* h) { return send_plain(h, kCmdSave); }
int16_t clear_maintenance(LibHandle* h) { return send_plain(h, kCmdClear); }

}  // namespace state

using frame::guarded;

namespace {

// The exports move names and items in chunks of their own; a chunk that
// starts past the last item (result 3) after something was read ends the list.
struct Chunking {
    uint32_t record_bytes;
    uint32_t chunk;
};
constexpr Chunking kNameChunks = {state::kPmNameBytes, 49};
constexpr Chunking kItemChunks = {state::kPmItemBytes, 38};

using ListReader = int16_t (*)(LibHandle*, uint32_t, uint32_t*, uint8_t*);

// `store` places staged record i (implementation layout) in the caller's area.
template <typename Store>
int16_t read_chunks(LibHandle* h, const Chunking& c, ListReader reader, int16_t start, int16_t* count, Store store) {
    if (*count < 1) return frame::kBadLength;
    std::vector<uint8_t> staged(c.chunk * c.record_bytes);
    uint32_t total = 0;
    int32_t first = start;
    for (uint32_t rest = static_cast<uint32_t>(*count); rest > 0;) {
        uint32_t k = std::min(rest, c.chunk);
        const uint32_t asked = k;
        const int16_t r = reader(h, static_cast<uint32_t>(first), &k, staged.data());
        if (r == frame::kBadNumber && total > 0) break;
        if (r != frame::kOk) return r;
        for (uint32_t i = 0; i < k; ++i) store(total + i, staged.data() + i * c.record_bytes);
        total += k;
        if (k < asked) break;
        first += static_cast<int32_t>(asked);
        rest -= asked;
    }
    *count = static_cast<int16_t>(total);
    return frame::kOk;
}

using ListWriter = int16_t (*)(LibHandle*, uint32_t, uint32_t, const uint8_t*, int16_t kind);

template <typename Stage>
int16_t write_chunks(LibHandle* h, const Chunking& c, ListWriter writer, int16_t start, int16_t count, int16_t kind,
                     Stage stage) {
    if (count < 1) return frame::kBadLength;
    std::vector<uint8_t> staged(c.chunk * c.record_bytes);
    int32_t first = start;
    for (uint32_t done = 0, total = static_cast<uint32_t>(count); done < total;) {
        const uint32_t k = std::min(total - done, c.chunk);
        std::fill(staged.begin(), staged.end(), 0);
        for (uint32_t i = 0; i < k; ++i) stage(done + i, staged.data() + i * c.record_bytes);
        const int16_t r = writer(h, static_cast<uint32_t>(first), k, staged.data(), kind);
        if (r != frame::kOk) return r;
        first += static_cast<int32_t>(k);
        done += k;
    }
    return frame::kOk;
}

int16_t write_names(LibHandle* h, uint32_t start, uint32_t count, const uint8_t* names, int16_t) {
    return state::write_pm_mcnitems(h, start, count, names);
}

int16_t write_items(LibHandle* h, uint32_t start, uint32_t count, const uint8_t* records, int16_t kind) {
    return state::write_pm_items(h, start, kind, count, records);
}

// Only the name and the four values of a caller's item are read or written.
void item_to_caller(const uint8_t* staged, PmItemRecord* out) {
    std::memcpy(out->cName, staged, sizeof out->cName);
    std::memcpy(&out->dwValue1, staged + 64, 16);
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdpm_mcnitem(uint16_t handle, int16_t start, int16_t* count, PmMachineItemName* names) {
    return guarded(handle, NCL_GUARD(cnc_rdpm_mcnitem), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || names == nullptr) return frame::kBadData;
        return read_chunks(h, kNameChunks, state::read_pm_mcnitems, start, count,
                           [&](uint32_t i, const uint8_t* s) { std::memcpy(names[i].cName, s, state::kPmNameBytes); });
    });
}

NCL_API int16_t cnc_wrpm_mcnitem(uint16_t handle, int16_t start, int16_t count, const PmMachineItemName* names) {
    return guarded(handle, NCL_GUARD(cnc_wrpm_mcnitem), [&](LibHandle* h) -> int16_t {
        if (names == nullptr) return frame::kBadData;
        return write_chunks(h, kNameChunks, write_names, start, count, 0,
                            [&](uint32_t i, uint8_t* s) { std::memcpy(s, names[i].cName, state::kPmNameBytes); });
    });
}

NCL_API int16_t cnc_rdpm_item(uint16_t handle, int16_t start, int16_t* count, PmItemRecord* items) {
    return guarded(handle, NCL_GUARD(cnc_rdpm_item), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || items == nullptr) return frame::kBadData;
        return read_chunks(h, kItemChunks, state::read_pm_items, start, count,
                           [&](uint32_t i, const uint8_t* s) { item_to_caller(s, &items[i]); });
    });
}

NCL_API int16_t cnc_wrpm_item(uint16_t handle, int16_t start, int16_t kind, int16_t count, const PmItemRecord* items) {
    return guarded(handle, NCL_GUARD(cnc_wrpm_item), [&](LibHandle* h) -> int16_t {
        if (items == nullptr) return frame::kBadData;
        return write_chunks(h, kItemChunks, write_items, start, count, kind, [&](uint32_t i, uint8_t* s) {
            std::memcpy(s, items[i].cName, sizeof items[i].cName);
            std::memcpy(s + 64, &items[i].dwValue1, 16);
        });
    });
}

NCL_API int16_t cnc_save_maint(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_save_maint), [](LibHandle* h) { return state::save_maintenance(h); });
}

NCL_API int16_t cnc_clear_maint(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_clear_maint), [](LibHandle* h) { return state::clear_maintenance(h); });
}

}  // extern "C"
