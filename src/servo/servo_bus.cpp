// The servo bus: amplifier, pulse-module, axis and maintenance records, the
// axis numbers of a line's slaves, the axis settings, the layout learned at
// the node open, and the automatic setting and reset of the bus.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/servo/servo.h"
#include "src/servo/servo_common.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/node_context.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"
#include "src/frame/list_chunks.h"

namespace servo {
namespace {

namespace list = settings::list;
using frame::relay::in;

constexpr uint16_t kCmdReadAmp = 0x1063;
constexpr uint16_t kCmdReadPlsmod = 0x1064;
constexpr uint16_t kCmdReadAxis = 0x1065;
constexpr uint16_t kCmdReadMainte = 0x1066;
constexpr uint16_t kCmdWriteAxisNum = 0x207C;
constexpr uint16_t kCmdWriteAxis = 0x207D;
constexpr uint16_t kCmdAutoset = 0x207E;
constexpr uint16_t kCmdReset = 0x207F;
constexpr int32_t kAxisNumsPerRequest = 32;
constexpr int32_t kAxesPerWriteRequest = 30;
constexpr uint32_t kSettingsAt = 16;
constexpr uint32_t kSettingsWords = 7;

// One list kind: record size, records per request, the 16-bit fields the
// controller sends big-endian, and the bytes never copied to the caller.
struct ListKind {
    uint16_t command;
    uint32_t size;
    int32_t per_request;
    uint8_t words[8];
    uint8_t word_count;
    uint8_t reserved[4];  // byte offsets
    uint8_t reserved_count;
};

constexpr ListKind kAmp{kCmdReadAmp, sizeof(VrexAmpRecord), 22, {0, 2, 36}, 3, {}, 0};
constexpr ListKind kPlsmod{kCmdReadPlsmod, sizeof(VrexPulseModuleRecord), 16, {0, 2}, 2, {}, 0};
constexpr ListKind kAxis{kCmdReadAxis, sizeof(VrexAxisRecord), 30, {0, 16, 18, 20, 22, 24, 26, 28}, 8,
                         {2, 3, 30, 31}, 4};
constexpr ListKind kMainte{kCmdReadMainte, sizeof(VrexMainteRecord), 16, {0, 48, 50, 52, 54}, 5, {2, 3}, 2};

const VrexLine* line_of(LibHandle* h, uint32_t line) {
    const NodeContext* ctx = h->pNodeContext;
    const uint32_t lines = std::min<uint32_t>(ctx->wVrexLines, kMaxVrexLines);
    if (line == 0 || line > lines) return nullptr;
    return &ctx->Vrex[line - 1];
}

// Reads records first..first+n-1 (n at most what exists from first on) into
// `out`; *count goes out as the records that came.
int16_t read_list(LibHandle* h, const ListKind& k, uint32_t line, uint32_t first, uint32_t* count, uint8_t* out,
                  uint32_t existing) {
    const uint32_t n = std::min(*count, existing - first + 1);
    *count = 0;
    int32_t taken = 0;
    const int16_t r = list::run_requests(
        {k.per_request, true, true}, static_cast<int32_t>(n), &taken,
        [&](int32_t done, int32_t m, int32_t* got) -> int32_t {
            uint8_t* at = out + static_cast<size_t>(done) * k.size;
            const uint32_t room = static_cast<uint32_t>(m) * k.size;
            uint32_t bytes = 0;
            const int16_t res = exchange_in_buffer(h, kClass0, k.command, first + static_cast<uint32_t>(done),
                                                   static_cast<uint32_t>(m), line, kTypeBytes, 0, at, room, &bytes);
            if (res != frame::kOk) return res;
            *got = std::min(static_cast<int32_t>(bytes / k.size), m);
            for (int32_t i = 0; i < *got; ++i)
                for (uint8_t w = 0; w < k.word_count; ++w) {
                    uint8_t* f = at + static_cast<size_t>(i) * k.size + k.words[w];
                    const uint16_t v = frame::load_be16(f);
                    std::memcpy(f, &v, 2);
                }
            return res;
        });
    *count = static_cast<uint32_t>(taken);
    return r;
}

constexpr frame::relay::Row kAutosetRow = {kClass1, kCmdAutoset, {in(0)}, kTypeNone, 0, 0, {}, 0, {}, false};
constexpr frame::relay::Row kResetRow = {kClass1, kCmdReset, {in(0)}, kTypeNone, 0, 0, {}, 0, {}, false};

}  // namespace

int16_t read_vrex_amp(LibHandle* h, uint32_t line, uint32_t first, uint32_t* count, VrexAmpRecord* records) {
    frame::reset_call_context(h);
    const VrexLine* l = line_of(h, line);
    if (l == nullptr) return frame::kBadAttribute;
    if (first == 0 || first > l->wSlaves) return frame::kBadNumber;
    if (*count == 0) return frame::kBadLength;
    return read_list(h, kAmp, line, first, count, reinterpret_cast<uint8_t*>(records), l->wSlaves);
}

int16_t read_vrex_plsmod(LibHandle* h, uint32_t line, uint32_t first, uint32_t* count,
                         VrexPulseModuleRecord* records) {
    frame::reset_call_context(h);
    const VrexLine* l = line_of(h, line);
    if (l == nullptr) return frame::kBadAttribute;
    if (first == 0 || first > l->wPulseModules) return frame::kBadNumber;
    if (*count == 0) return frame::kBadLength;
    return read_list(h, kPlsmod, line, first, count, reinterpret_cast<uint8_t*>(records), l->wPulseModules);
}

int16_t read_vrex_axis(LibHandle* h, uint32_t first, uint32_t* count, VrexAxisRecord* records) {
    frame::reset_call_context(h);
    const uint32_t total = frame::get_node_axis_total(h);
    if (first == 0 || first > total) return frame::kBadNumber;
    if (*count == 0) return frame::kBadLength;
    return read_list(h, kAxis, 0, first, count, reinterpret_cast<uint8_t*>(records), total);
}

int16_t read_vrex_mainte(LibHandle* h, uint32_t first, uint32_t* count, VrexMainteRecord* records) {
    frame::reset_call_context(h);
    const uint32_t total = frame::get_node_axis_total(h);
    if (first == 0 || first > total) return frame::kBadNumber;
    if (*count == 0) return frame::kBadLength;
    return read_list(h, kMainte, 0, first, count, reinterpret_cast<uint8_t*>(records), total);
}

int16_t write_vrex_axis_num(LibHandle* h, uint32_t line, uint32_t first, uint32_t count, const uint16_t* values) {
    frame::reset_call_context(h);
    const VrexLine* l = line_of(h, line);
    if (l == nullptr) return frame::kBadAttribute;
    if (first == 0 || first > l->wSlaves) return frame::kBadNumber;
    if (count == 0) return frame::kBadLength;
    const uint32_t n = std::min<uint32_t>(count, l->wSlaves - first + 1);
    int32_t sent = 0;
    return list::run_requests({kAxisNumsPerRequest, false, false}, static_cast<int32_t>(n), &sent,
                              [&](int32_t done, int32_t m, int32_t* got) -> int32_t {
                                  uint32_t wide[kAxisNumsPerRequest];
                                  for (int32_t i = 0; i < m; ++i) wide[i] = values[done + i];
                                  *got = 0;
                                  return exchange_in_buffer(h, kClass1, kCmdWriteAxisNum,
                                                            first + static_cast<uint32_t>(done),
                                                            static_cast<uint32_t>(m), line, kTypeU32, m, wide,
                                                            sizeof(uint32_t) * static_cast<uint32_t>(m));
                              });
}

int16_t write_vrex_axis(LibHandle* h, uint32_t first, uint16_t selector, uint32_t count,
                        const VrexAxisRecord* records) {
    frame::reset_call_context(h);
    const uint32_t total = frame::get_node_axis_total(h);
    if (first == 0 || first > total) return frame::kBadNumber;
    if (count == 0) return frame::kBadLength;
    const uint32_t n = std::min(count, total - first + 1);
    int32_t sent = 0;
    return list::run_requests(
        {kAxesPerWriteRequest, false, false}, static_cast<int32_t>(n), &sent,
        [&](int32_t done, int32_t m, int32_t* got) -> int32_t {
            // The bytes around the settings words carry nothing: they go as 0.
            uint8_t wire[kAxesPerWriteRequest * sizeof(VrexAxisRecord)] = {};
            for (int32_t i = 0; i < m; ++i)
                for (uint32_t w = 0; w < kSettingsWords; ++w)
                    frame::store_be16(wire + sizeof(VrexAxisRecord) * static_cast<size_t>(i) + kSettingsAt + 2 * w,
                                      records[done + i].wSettings[w]);
            *got = 0;
            const uint32_t bytes = static_cast<uint32_t>(m) * sizeof(VrexAxisRecord);
            return exchange_in_buffer(h, kClass1, kCmdWriteAxis, first + static_cast<uint32_t>(done), selector,
                                      static_cast<uint32_t>(m), kTypeBytes, static_cast<int32_t>(bytes), wire, bytes);
        });
}

int16_t read_vrex_info(LibHandle* h, uint32_t* lines, uint32_t* slaves, uint32_t* modules) {
    frame::reset_call_context(h);
    const NodeContext* ctx = h->pNodeContext;
    const uint32_t n = std::min<uint32_t>(ctx->wVrexLines, kMaxVrexLines);
    *lines = n;
    for (uint32_t i = 0; i < n; ++i) {
        slaves[i] = ctx->Vrex[i].wSlaves;
        modules[i] = ctx->Vrex[i].wPulseModules;
    }
    return frame::kOk;
}

int16_t autoset_vrex(LibHandle* h, int16_t value) {
    const uint32_t v = sign_extend32(value);
    return frame::relay::run(h, kAutosetRow, &v, 1, nullptr, 0);
}

int16_t reset_vrex(LibHandle* h, int16_t value) {
    const uint32_t v = sign_extend32(value);
    return frame::relay::run(h, kResetRow, &v, 1, nullptr, 0);
}

}  // namespace servo

namespace {

using frame::guarded;
namespace list = settings::list;

// Copies `n` records of `size` bytes, leaving the kind's reserved bytes of
// the caller's records as they were.
void copy_out(uint8_t* dst, const uint8_t* src, int32_t n, uint32_t size, const uint8_t* reserved, int rn) {
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* d = dst + static_cast<size_t>(i) * size;
        const uint8_t* s = src + static_cast<size_t>(i) * size;
        for (uint32_t b = 0; b < size; ++b)
            if (std::find(reserved, reserved + rn, static_cast<uint8_t>(b)) == reserved + rn) d[b] = s[b];
    }
}

// The front of a list reader: calls of at most M records into a buffer of
// its own; 3 after records ends the list; any other failure leaves the
// caller's count as it was.
template <typename Rec, int32_t M, typename Impl>
int16_t read_list_front(int16_t* count, Rec* records, int16_t first, Impl impl, const uint8_t* reserved = nullptr,
                   int rn = 0) {
    if (count == nullptr || records == nullptr) return frame::kBadData;
    if (*count < 1) return frame::kBadLength;
    Rec buffer[M];
    const list::FrontResult res = list::run_calls(
        {M, list::NextStart::ByAsked, list::FailureCount::Keep, true}, first, *count,
        [&](int32_t next, int32_t done, int32_t n, int32_t* k) -> int32_t {
            uint32_t c = static_cast<uint32_t>(n);
            const int16_t r = impl(static_cast<uint32_t>(next), &c, buffer);
            if (r != frame::kOk) {
                *k = 0;
                return r;
            }
            *k = std::min(static_cast<int32_t>(c), n);
            copy_out(reinterpret_cast<uint8_t*>(records + done), reinterpret_cast<const uint8_t*>(buffer), *k,
                     sizeof(Rec), reserved, rn);
            return r;
        });
    if (res.write_count) *count = static_cast<int16_t>(res.count);
    return res.result;
}

constexpr uint8_t kAxisReserved[] = {2, 3, 30, 31};
constexpr uint8_t kMainteReserved[] = {2, 3};
constexpr int32_t kAxisNumsPerCall = 1536;
constexpr int32_t kAxesPerWriteCall = 96;

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdvrex_amp(uint16_t handle, int16_t line, int16_t first, int16_t* count, VrexAmpRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdvrex_amp), [&](LibHandle* h) {
        return read_list_front<VrexAmpRecord, 73>(
            count, records, first, [&](uint32_t next, uint32_t* c, VrexAmpRecord* b) {
                return servo::read_vrex_amp(h, frame::sign_extend32(line), next, c, b);
            });
    });
}

NCL_API int16_t cnc_rdvrex_plsmod(uint16_t handle, int16_t line, int16_t first, int16_t* count,
                                  VrexPulseModuleRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdvrex_plsmod), [&](LibHandle* h) {
        return read_list_front<VrexPulseModuleRecord, 51>(
            count, records, first, [&](uint32_t next, uint32_t* c, VrexPulseModuleRecord* b) {
                return servo::read_vrex_plsmod(h, frame::sign_extend32(line), next, c, b);
            });
    });
}

NCL_API int16_t cnc_rdvrex_axis(uint16_t handle, int16_t first, int16_t* count, VrexAxisRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdvrex_axis), [&](LibHandle* h) {
        return read_list_front<VrexAxisRecord, 96>(
            count, records, first,
            [&](uint32_t next, uint32_t* c, VrexAxisRecord* b) { return servo::read_vrex_axis(h, next, c, b); },
            kAxisReserved, 4);
    });
}

NCL_API int16_t cnc_rdvrex_mainte(uint16_t handle, int16_t first, int16_t* count, VrexMainteRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdvrex_mainte), [&](LibHandle* h) {
        return read_list_front<VrexMainteRecord, 52>(
            count, records, first,
            [&](uint32_t next, uint32_t* c, VrexMainteRecord* b) { return servo::read_vrex_mainte(h, next, c, b); },
            kMainteReserved, 2);
    });
}

NCL_API int16_t cnc_wrvrex_axis_num(uint16_t handle, int16_t line, int16_t first, int16_t count,
                                    const uint16_t* numbers) {
    return guarded(handle, NCL_GUARD(cnc_wrvrex_axis_num), [&](LibHandle* h) -> int16_t {
        if (numbers == nullptr) return frame::kBadData;
        if (count < 1) return frame::kBadLength;
        for (int32_t done = 0; done < count; done += kAxisNumsPerCall) {
            const int32_t n = std::min<int32_t>(count - done, kAxisNumsPerCall);
            const int16_t r =
                servo::write_vrex_axis_num(h, frame::sign_extend32(line), static_cast<uint32_t>(first + done),
                                           static_cast<uint32_t>(n), numbers + done);
            if (r != frame::kOk) return r;
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_wrvrex_axis(uint16_t handle, int16_t first, uint16_t selector, int16_t count,
                                const VrexAxisRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrvrex_axis), [&](LibHandle* h) -> int16_t {
        if (records == nullptr) return frame::kBadData;
        if (count < 1) return frame::kBadLength;
        for (int32_t done = 0; done < count; done += kAxesPerWriteCall) {
            const int32_t n = std::min<int32_t>(count - done, kAxesPerWriteCall);
            const int16_t r = servo::write_vrex_axis(h, static_cast<uint32_t>(first + done), selector,
                                                     static_cast<uint32_t>(n), records + done);
            if (r != frame::kOk) return r;
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdvrex_info(uint16_t handle, VrexInfoRecord* info) {
    return guarded(handle, NCL_GUARD(cnc_rdvrex_info), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        uint32_t lines = 0, slaves[kMaxVrexLines] = {}, modules[kMaxVrexLines] = {};
        const int16_t r = servo::read_vrex_info(h, &lines, slaves, modules);
        if (r != frame::kOk) return r;
        info->wLines = static_cast<uint16_t>(lines);
        for (uint32_t i = 0; i < lines && i < kMaxVrexLines; ++i) {
            info->Line[i].wSlaves = static_cast<uint16_t>(slaves[i]);
            info->Line[i].wModules = static_cast<uint16_t>(modules[i]);
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_vrex_autoset(uint16_t handle, int16_t value) {
    return guarded(handle, NCL_GUARD(cnc_vrex_autoset), [&](LibHandle* h) { return servo::autoset_vrex(h, value); });
}

NCL_API int16_t cnc_vrex_reset(uint16_t handle, int16_t value) {
    return guarded(handle, NCL_GUARD(cnc_vrex_reset), [&](LibHandle* h) { return servo::reset_vrex(h, value); });
}

}  // extern "C"
