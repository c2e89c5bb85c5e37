#include "src/pmc/services/xref_check.h"

#include <cstring>
#include <utility>

#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {
namespace {

constexpr int16_t kCannotGoOn = 10;

constexpr uint32_t kCmdXrefStart = 126;
constexpr uint32_t kCmdXrefStatus = 127;
constexpr uint32_t kCmdXrefResult = 128;
constexpr uint32_t kCmdCheckStart = 166;
constexpr uint32_t kCmdCheckResult = 167;
constexpr uint32_t kCmdCheckAbort = 168;

constexpr uint32_t kXrefStatusSize = 8;
constexpr uint32_t kAddressHeader = 8;
constexpr uint32_t kInstructionHeader = 12;

// Check reply: header 0-15, next entry 16-31, n at 32, left at 36, result
// byte at 40, entries of 16 bytes from 44.
constexpr uint32_t kCheckNext = 16;
constexpr uint32_t kCheckCount = 32;
constexpr uint32_t kCheckLeft = 36;
constexpr uint32_t kCheckResultByte = 40;
constexpr uint32_t kCheckEntries = 44;
constexpr uint32_t kEntrySize = 16;

uint32_t load_u32(const uint8_t* at) {
    uint32_t v = 0;
    std::memcpy(&v, at, 4);
    return v;
}

bool may_work(PmcHandleWorkArea* hwa, uint32_t id, uint32_t target) {
    return check_cur_perm_work(hwa, id, &target) == kPermOk;
}

// The search's own path and semaphore under its work permission; the
// path must be one the node has.
int16_t search_path(PmcHandleWorkArea* hwa, uint32_t search, uint32_t* path) {
    if (!may_work(hwa, search, kXrefTarget)) return kPermissionRefused;
    *path = get_perm_pmc_path(hwa, search);
    return path_below_count(hwa, *path) ? kOk : kNotConfigured;
}

// True when the entry's first field (u32 for coils, u16 for instructions)
// says that no entries follow.
bool ends_list(const uint8_t* entry, CheckKind kind) {
    if (kind == CheckKind::kCoil) return load_u32(entry) == 0;
    uint16_t v = 0;
    std::memcpy(&v, entry, 2);
    return v == 0;
}

}  // namespace

int16_t start_xref(LibHandle* h, uint32_t search, uint32_t program, const uint32_t* keys, bool instruction) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (!may_work(hwa, search, kXrefTarget)) return kPermissionRefused;
    uint32_t target = kSeqProgramTarget;
    if (check_cur_perm_read(hwa, program, &target) != kPermOk) return kPermissionRefused;
    const uint32_t path = get_perm_pmc_path(hwa, program);
    if (!path_below_count(hwa, path)) return kNotConfigured;
    uint32_t record[3] = {keys[0], keys[1], instruction ? keys[2] : 0};
    ServiceExchange w(hwa, kCmdXrefStart, path, get_perm_semaphore(hwa, search), get_perm_semaphore(hwa, program),
                      instruction ? 1 : 0);
    w.send(record, instruction ? 12 : 8);
    return w.run();
}

int16_t get_xref_status(LibHandle* h, uint32_t search, uint8_t* status) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0;
    if (const int16_t rc = search_path(hwa, search, &path); rc != kOk) return rc;
    if (status == nullptr) return kBadData;
    ServiceExchange w(hwa, kCmdXrefStatus, path, get_perm_semaphore(hwa, search));
    w.receive(status, kXrefStatusSize);
    const int16_t rc = w.run();
    if (rc != kOk) return rc;
    return w.length() == kXrefStatusSize ? kOk : kFailed;
}

namespace {

// One result request (p3: 0 address lists, 1 instruction data); `take`
// reads a reply longer than its first 8 bytes, shorter ones store nothing.
template <typename Take>
int16_t xref_result(LibHandle* h, uint32_t search, const void* destination, uint32_t p3, Take take) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0;
    if (const int16_t rc = search_path(hwa, search, &path); rc != kOk) return rc;
    if (destination == nullptr) return kBadData;
    ServiceExchange w(hwa, kCmdXrefResult, path, get_perm_semaphore(hwa, search), 0, p3);
    if (const int16_t rc = w.run(); rc != kOk) return rc;
    uint32_t length = 0;
    const uint8_t* reply = w.reply(&length);
    if (reply == nullptr || length <= kAddressHeader) return kOk;
    return take(reply, length);
}

}  // namespace

int16_t get_xref_address_result(LibHandle* h, uint32_t search, XrefAddressResult* result) {
    return xref_result(h, search, result, 0, [result](const uint8_t* reply, uint32_t length) -> int16_t {
        result->dwResult = load_u32(reply);
        const uint32_t n = load_u32(reply + 4);
        result->dwCount = n;
        // Computed wide: a count near 2^32 must not pass as a short reply.
        if (uint64_t{kAddressHeader} + 3 * uint64_t{n} != length) return kFailed;
        uint8_t* lists[3] = {result->pList1, result->pList2, result->pList3};
        for (uint32_t k = 0; k < 3; ++k) {
            if (lists[k] != nullptr) std::memcpy(lists[k], reply + kAddressHeader + k * n, n);
        }
        return kOk;
    });
}

int16_t get_xref_instruction_result(LibHandle* h, uint32_t search, uint8_t* data) {
    return xref_result(h, search, data, 1, [data](const uint8_t* reply, uint32_t length) -> int16_t {
        // The count lies in the header's third word, which the reply must hold.
        if (length < kInstructionHeader) return kFailed;
        const uint32_t n = load_u32(reply + 8);
        if (uint64_t{kInstructionHeader} + n != length) return kFailed;
        std::memcpy(data, reply + kInstructionHeader, n);
        return kOk;
    });
}

int16_t start_multiple_check(LibHandle* h, uint32_t search, CheckKind kind, const uint8_t (&param)[16], uint32_t last,
                             bool negative) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    const uint32_t path = hwa->wCurrentPath;
    // The instruction check tests the path first; the coil check leaves
    // it to the controller.
    if (kind == CheckKind::kInstruction && !path_below_count(hwa, path)) return kNotConfigured;
    if (!may_work(hwa, search, kMultiCheckTarget)) return kPermissionRefused;
    const uint32_t p3 = negative ? 0u - last : last;
    ServiceExchange w(hwa, kCmdCheckStart, path, get_perm_semaphore(hwa, search), static_cast<uint32_t>(kind), p3);
    w.send(param, sizeof param);
    return w.run();
}

int16_t get_multiple_check_result(LibHandle* h, uint32_t search, CheckKind kind, uint32_t count, uint32_t option,
                                  MultiCheckResult* result) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    if (!may_work(hwa, search, kMultiCheckTarget)) return kPermissionRefused;
    if (count == 0) return kTooLong;
    if (result == nullptr || result->pEntries == nullptr) return kBadData;
    const uint32_t path = hwa->wCurrentPath;
    const uint32_t sem = get_perm_semaphore(hwa, search);
    MultiCheckEntry* entries = result->pEntries;
    uint32_t index = 0;
    while (index < count) {
        const uint32_t request[3] = {index, count - index, option};
        ServiceExchange w(hwa, kCmdCheckResult, path, sem, static_cast<uint32_t>(kind),
                          kind == CheckKind::kInstruction ? index : 0);
        w.send(request, sizeof request);
        if (const int16_t rc = w.run(); rc != kOk) return rc;
        uint32_t length = 0;
        const uint8_t* reply = w.reply(&length);
        if (reply == nullptr || length < kCheckEntries) return kFailed;
        const uint32_t n = load_u32(reply + kCheckCount);
        // The entries the reply says it has must lie inside it.
        if (n > (length - kCheckEntries) / kEntrySize) return kFailed;
        if (index == 0) {
            std::memcpy(result->cHeader, reply, sizeof result->cHeader);
            result->cResult = reply[kCheckResultByte];
        }
        const uint8_t* next = reply + kCheckNext;
        const uint64_t t = uint64_t{index} + n;
        if (t == count) {
            std::memcpy(&result->stNext, next, kEntrySize);
            result->dwLeft = load_u32(reply + kCheckLeft);
        } else if (t < count) {
            std::memset(&result->stNext, 0, kEntrySize);
            result->dwLeft = 0;
        } else {
            const uint32_t stored = count - index;
            std::memcpy(&result->stNext, reply + kCheckEntries + stored * kEntrySize, kEntrySize);
            result->dwLeft = n - stored + load_u32(reply + kCheckLeft);
        }
        const uint32_t before = index;
        for (uint32_t k = 0; k < n && index < count; ++k, ++index) {
            std::memcpy(&entries[index], reply + kCheckEntries + k * kEntrySize, kEntrySize);
        }
        result->dwStored = index;
        if (ends_list(next, kind)) {
            std::memset(&entries[index], 0, (count - index) * sizeof(MultiCheckEntry));
            index = count;
        } else if (index == before) {
            // Nothing new and no end: asking again would get the same.
            return kCannotGoOn;
        }
    }
    return kOk;
}

int16_t abort_multiple_write_check(LibHandle* h, uint32_t search) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    const uint32_t path = hwa->wCurrentPath;
    if (!path_below_count(hwa, path)) return kNotConfigured;
    if (!may_work(hwa, search, kMultiCheckTarget)) return kPermissionRefused;
    ServiceExchange w(hwa, kCmdCheckAbort, path, get_perm_semaphore(hwa, search));
    return w.run();
}

}  // namespace pmc

namespace {

template <typename F>
int16_t front(uint16_t handle, F&& f) {
    return pmc::pmc_front(handle, std::forward<F>(f));
}

void put16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }
void put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

}  // namespace

extern "C" {

int16_t pmc_start_xref_address(uint16_t handle, uint32_t search, uint32_t program, uint32_t key0, uint32_t key1) {
    const uint32_t keys[3] = {key0, key1, 0};
    return front(handle, [&](LibHandle* h) { return pmc::start_xref(h, search, program, keys, false); });
}
int16_t pmc_start_xref_instruction(uint16_t handle, uint32_t search, uint32_t program, uint32_t key0, uint32_t key1,
                                   uint32_t key2) {
    const uint32_t keys[3] = {key0, key1, key2};
    return front(handle, [&](LibHandle* h) { return pmc::start_xref(h, search, program, keys, true); });
}
int16_t pmc_get_xref_status(uint16_t handle, uint32_t search, uint8_t* status) {
    return front(handle, [&](LibHandle* h) { return pmc::get_xref_status(h, search, status); });
}
int16_t pmc_get_xref_address_result(uint16_t handle, uint32_t search, XrefAddressResult* result) {
    return front(handle, [&](LibHandle* h) { return pmc::get_xref_address_result(h, search, result); });
}
int16_t pmc_get_xref_instruction_result(uint16_t handle, uint32_t search, uint8_t* data) {
    return front(handle, [&](LibHandle* h) { return pmc::get_xref_instruction_result(h, search, data); });
}
int16_t pmc_start_multiple_coil_check(uint16_t handle, uint32_t search, uint32_t a, uint16_t b, uint32_t c,
                                      uint32_t d, uint8_t negative) {
    uint8_t param[16] = {};
    put32(param + 0, a);
    put32(param + 4, c);
    put16(param + 8, b);
    return front(handle, [&](LibHandle* h) {
        return pmc::start_multiple_check(h, search, pmc::CheckKind::kCoil, param, d, negative != 0);
    });
}
int16_t pmc_start_multiple_instruction_check(uint16_t handle, uint32_t search, uint16_t a, uint16_t b, uint16_t c,
                                             uint32_t d, uint32_t e, uint8_t negative) {
    uint8_t param[16] = {};
    put16(param + 0, a);
    put16(param + 2, b);
    put32(param + 4, d);
    put16(param + 8, c);
    return front(handle, [&](LibHandle* h) {
        return pmc::start_multiple_check(h, search, pmc::CheckKind::kInstruction, param, e, negative != 0);
    });
}
int16_t pmc_get_multiple_coil_result(uint16_t handle, uint32_t search, uint32_t count, uint32_t option,
                                     MultiCheckResult* result) {
    return front(handle, [&](LibHandle* h) {
        return pmc::get_multiple_check_result(h, search, pmc::CheckKind::kCoil, count, option, result);
    });
}
int16_t pmc_get_multiple_instruction_result(uint16_t handle, uint32_t search, uint32_t count, uint32_t option,
                                            MultiCheckResult* result) {
    return front(handle, [&](LibHandle* h) {
        return pmc::get_multiple_check_result(h, search, pmc::CheckKind::kInstruction, count, option, result);
    });
}
int16_t pmc_abort_multiple_write_check(uint16_t handle, uint32_t search) {
    return front(handle, [&](LibHandle* h) { return pmc::abort_multiple_write_check(h, search); });
}

}  // extern "C"
