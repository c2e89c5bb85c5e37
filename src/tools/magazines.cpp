// Magazines: register, delete, read and write the records of the
// controller's magazine table.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"
#include "src/tools/common.h"
#include "src/tools/tools.h"

namespace tools {
namespace {

constexpr uint16_t kCmdRegister = 0x20B8;
constexpr uint16_t kCmdDelete = 0x20B9;
constexpr uint16_t kCmdRead = 0x1083;
constexpr uint16_t kCmdWrite = 0x20BA;
constexpr int32_t kRecordsPerRequest = 160;
constexpr int32_t kKeysPerRequest = 240;
constexpr uint32_t kRecordWire = 6;
constexpr uint32_t kKeyWire = 4;

void encode_words(const uint32_t* words, uint32_t n, uint8_t* wire) {
    for (uint32_t i = 0; i < n; ++i) frame::store_be16(wire + 2 * i, static_cast<uint16_t>(words[i]));
}

// Register and delete: lists of records of `width` words sent as 16-bit words.
int32_t send_list(LibHandle* h, uint16_t command, int32_t per_request, uint32_t width, uint32_t* count,
                  const uint32_t* records) {
    frame::reset_call_context(h);
    const int32_t total = wide_count(*count);
    if (total < 1) return frame::kBadLength;
    const uint32_t size = 2 * width;
    uint8_t buffer[kKeysPerRequest * kKeyWire];
    static_assert(kRecordsPerRequest * kRecordWire <= sizeof buffer);
    int32_t done_count = 0;
    const int16_t r = list::run_requests(
        {per_request, false, false}, total, &done_count, [&](int32_t done, int32_t m, int32_t* got) -> int32_t {
            std::memset(buffer, 0, sizeof buffer);
            encode_words(records + static_cast<size_t>(done) * width, static_cast<uint32_t>(m) * width, buffer);
            const uint32_t bytes = static_cast<uint32_t>(m) * size;
            int16_t answered = 0;
            const int16_t res = exchange_in_buffer(h, kClass1, command, static_cast<uint32_t>(m), 0, 0, kTypeBytes,
                                                   static_cast<int32_t>(bytes), buffer, bytes, nullptr, &answered);
            *got = res == frame::kOk ? m : records_reported(answered, size);
            return res;
        });
    *count = static_cast<uint32_t>(done_count);
    return r;
}

constexpr frame::relay::Row kWriteRow = {
    kClass1, kCmdWrite, {frame::relay::in(0), frame::relay::in(1), frame::relay::in(2)}, kTypeBytes, 0, 0, {}, 0, {},
    false};

}  // namespace

int32_t register_magazines(LibHandle* h, uint32_t* count, const uint32_t* records) {
    return send_list(h, kCmdRegister, kRecordsPerRequest, 3, count, records);
}

int32_t delete_magazines(LibHandle* h, uint32_t* count, const uint32_t* keys) {
    return send_list(h, kCmdDelete, kKeysPerRequest, 2, count, keys);
}

int32_t read_magazines(LibHandle* h, uint32_t* count, uint32_t* records) {
    frame::reset_call_context(h);
    const int32_t total = wide_count(*count);
    if (total < 1) return frame::kBadLength;
    *count = 0;
    uint8_t buffer[kRecordsPerRequest * kRecordWire];
    int32_t taken = 0;
    const int16_t r = list::run_requests(
        {kRecordsPerRequest, true, true}, total, &taken, [&](int32_t done, int32_t m, int32_t* got) -> int32_t {
            std::memset(buffer, 0, sizeof buffer);
            uint32_t* at = records + static_cast<size_t>(done) * 3;
            encode_words(at, static_cast<uint32_t>(m) * 3, buffer);
            const uint32_t bytes = static_cast<uint32_t>(m) * kRecordWire;
            uint32_t answer = 0;
            const int16_t res = exchange_in_buffer(h, kClass0, kCmdRead, static_cast<uint32_t>(m), 0, 0, kTypeBytes,
                                                   static_cast<int32_t>(bytes), buffer, bytes, &answer);
            if (res != frame::kOk) return res;
            *got = std::min(records_in(answer, kRecordWire), m);
            for (int32_t i = 0; i < *got * 3; ++i) at[i] = frame::load_be16(buffer + 2 * i);
            return res;
        });
    *count = static_cast<uint32_t>(taken);
    return r;
}

int32_t write_magazine(LibHandle* h, uint32_t first, uint32_t second, uint32_t third) {
    const uint32_t in[3] = {first, second, third};
    return frame::relay::run(h, kWriteRow, in, 3, nullptr, 0);
}

}  // namespace tools

namespace {

using frame::guarded;
namespace list = settings::list;

constexpr int32_t kRecordsPerCall = 256;
constexpr int32_t kKeysPerCall = 384;

template <typename Rec>
void widen_records(const Rec* records, int32_t n, uint32_t* wide) {
    constexpr size_t width = sizeof(Rec) / 2;
    for (int32_t i = 0; i < n; ++i) tools::widen_words(records[i].wWords, width, wide + static_cast<size_t>(i) * width);
}

template <typename Rec>
int16_t send_front(LibHandle* h, int16_t* count, const Rec* records, int32_t per_call,
                   int32_t (*impl)(LibHandle*, uint32_t*, const uint32_t*)) {
    if (count == nullptr || records == nullptr) return frame::kBadData;
    uint32_t wide[kKeysPerCall * 2];
    static_assert(kRecordsPerCall * 3 <= kKeysPerCall * 2);
    const list::FrontResult res = list::run_calls(
        {per_call, list::NextStart::ByAsked, list::FailureCount::DoneAndK, false}, 0, *count,
        [&](int32_t, int32_t done, int32_t n, int32_t* k) -> int32_t {
            widen_records(records + done, n, wide);
            uint32_t c = static_cast<uint32_t>(n);
            const int32_t r = impl(h, &c, wide);
            *k = static_cast<int32_t>(c);
            return r;
        });
    if (res.write_count) *count = static_cast<int16_t>(res.count);
    return res.result;
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_regmagazine(uint16_t handle, int16_t* count, const MagazineRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_regmagazine), [&](LibHandle* h) {
        return send_front(h, count, records, kRecordsPerCall, tools::register_magazines);
    });
}

NCL_API int16_t cnc_delmagazine(uint16_t handle, int16_t* count, const MagazineKey* keys) {
    return guarded(handle, NCL_GUARD(cnc_delmagazine), [&](LibHandle* h) {
        return send_front(h, count, keys, kKeysPerCall, tools::delete_magazines);
    });
}

NCL_API int16_t cnc_rdmagazine(uint16_t handle, int16_t* count, MagazineRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdmagazine), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        uint32_t wide[kRecordsPerCall * 3];
        // After a failure the count says the records copied: those of
        // earlier calls (this call's records stay as the caller wrote them).
        const list::FrontResult res = list::run_calls(
            {kRecordsPerCall, list::NextStart::ByAsked, list::FailureCount::DoneAndK, true}, 0, *count,
            [&](int32_t, int32_t done, int32_t n, int32_t* k) -> int32_t {
                widen_records(records + done, n, wide);
                uint32_t c = static_cast<uint32_t>(n);
                const int32_t r = tools::read_magazines(h, &c, wide);
                if (r != frame::kOk) {
                    *k = 0;
                    return r;
                }
                *k = std::min(static_cast<int32_t>(c), n);
                for (int32_t i = 0; i < *k; ++i)
                    for (int w = 0; w < 3; ++w)
                        records[done + i].wWords[w] = static_cast<int16_t>(wide[static_cast<size_t>(i) * 3 + w]);
                return r;
            });
        if (res.write_count) *count = static_cast<int16_t>(res.count);
        return res.result;
    });
}

NCL_API int16_t cnc_wrmagazine(uint16_t handle, int16_t first, int16_t second, int16_t third) {
    return guarded(handle, NCL_GUARD(cnc_wrmagazine), [&](LibHandle* h) {
        return static_cast<int16_t>(tools::write_magazine(h, frame::sign_extend16(first), frame::sign_extend16(second),
                                                          frame::sign_extend16(third)));
    });
}

}  // extern "C"
