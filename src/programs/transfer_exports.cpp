// The exported fronts of the transfer streams and their legacy forms.
#include "nclink_programs.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/programs/transfer.h"

using frame::guarded;
using frame::kBadData;
using frame::kOk;

namespace {

using frame::kCallAgain;
constexpr int16_t kLegacyChunkMax = 256;
constexpr uint32_t kRecordHead = 4;

// A data call whose length is passed in and out: written back on 0 only.
template <typename Data, typename Move>
int16_t moved(uint16_t handle, uint32_t flags, int32_t* length, Data* data, Move move) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (length == nullptr || data == nullptr) return kBadData;
        uint32_t n = static_cast<uint32_t>(*length);
        const int16_t result = move(h, &n, data);
        if (result == kOk) *length = static_cast<int32_t>(n);
        return result;
    });
}

int16_t download_data(uint16_t handle, uint32_t flags, int32_t* length, const char* data) {
    return moved(handle, flags, length, data, programs::write_download_data);
}
int16_t upload_data(uint16_t handle, uint32_t flags, int32_t* length, char* data) {
    return moved(handle, flags, length, data, programs::read_upload_data);
}

// The legacy result remaps: `from` results become `to`.
int16_t remap(int16_t result, std::initializer_list<int16_t> from, int16_t to) {
    for (int16_t f : from) {
        if (result == f) return to;
    }
    return result;
}
int16_t legacy_start(int16_t result, std::initializer_list<int16_t> to_system) {
    return remap(remap(result, to_system, frame::kSystemError), {12, 13, 15}, frame::kBusy);
}

// Repeats a call while it asks to be called again.
template <typename Call>
int16_t until_taken(Call call) {
    for (;;) {
        const int16_t result = call();
        if (result != kCallAgain) return result;
        frame::sleep_ms(1);
    }
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_dwnstart3(uint16_t handle, int16_t type) {
    return guarded(handle, NCL_GUARD(cnc_dwnstart3), [&](LibHandle* h) { return programs::start_download(h, type); });
}
NCL_API int16_t cnc_download3(uint16_t handle, int32_t* length, const char* data) {
    return download_data(handle, NCL_GUARD(cnc_download3), length, data);
}
NCL_API int16_t cnc_dwnend3(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_dwnend3), [&](LibHandle* h) { return programs::end_download(h); });
}
NCL_API int16_t cnc_dwnstart3m(uint16_t handle, int16_t type, int32_t number) {
    return guarded(handle, NCL_GUARD(cnc_dwnstart3m), [&](LibHandle* h) {
        return programs::start_replacing_download(h, type, static_cast<uint32_t>(number));
    });
}
NCL_API int16_t cnc_download3m(uint16_t handle, int32_t* length, const char* data) {
    return download_data(handle, NCL_GUARD(cnc_download3m), length, data);
}
NCL_API int16_t cnc_dwnend3m(uint16_t handle, int16_t mode) {
    return guarded(handle, NCL_GUARD(cnc_dwnend3m), [&](LibHandle* h) { return programs::end_download_and_select(h, mode); });
}
NCL_API int16_t cnc_dwnstart4(uint16_t handle, int16_t type, const char* name) {
    return guarded(handle, NCL_GUARD(cnc_dwnstart4), [&](LibHandle* h) { return programs::start_named_download(h, type, name); });
}
NCL_API int16_t cnc_download4(uint16_t handle, int32_t* length, const char* data) {
    return download_data(handle, NCL_GUARD(cnc_download4), length, data);
}
NCL_API int16_t cnc_dwnend4(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_dwnend4), [&](LibHandle* h) { return programs::end_download(h); });
}
NCL_API int16_t cnc_upstart3(uint16_t handle, int16_t type, int32_t first, int32_t last) {
    return guarded(handle, NCL_GUARD(cnc_upstart3), [&](LibHandle* h) {
        return programs::start_upload(h, type, static_cast<uint32_t>(first), static_cast<uint32_t>(last));
    });
}
NCL_API int16_t cnc_upload3(uint16_t handle, int32_t* length, char* buffer) {
    return upload_data(handle, NCL_GUARD(cnc_upload3), length, buffer);
}
NCL_API int16_t cnc_upend3(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_upend3), [&](LibHandle* h) { return programs::end_upload(h); });
}
NCL_API int16_t cnc_upstart4(uint16_t handle, int16_t type, const char* name) {
    return guarded(handle, NCL_GUARD(cnc_upstart4), [&](LibHandle* h) { return programs::start_named_upload(h, type, name); });
}
NCL_API int16_t cnc_upload4(uint16_t handle, int32_t* length, char* buffer) {
    return upload_data(handle, NCL_GUARD(cnc_upload4), length, buffer);
}
NCL_API int16_t cnc_upend4(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_upend4), [&](LibHandle* h) { return programs::end_upload(h); });
}
NCL_API int16_t cnc_vrfstart(uint16_t handle) {
    const int16_t result = guarded(handle, NCL_GUARD(cnc_vrfstart),
                                   [&](LibHandle* h) { return programs::start_download(h, programs::kKindVerify); });
    return legacy_start(result, {4, 6, 9});
}
NCL_API int16_t cnc_cverify(uint16_t handle, const char* data, int16_t length) {
    return guarded(handle, NCL_GUARD(cnc_cverify), [&](LibHandle* h) -> int16_t {
        if (length > kLegacyChunkMax) return frame::kBadLength;
        if (data == nullptr) return kBadData;
        uint32_t n = static_cast<uint32_t>(static_cast<int32_t>(length));
        return programs::write_download_data(h, &n, data);
    });
}
NCL_API int16_t cnc_verify(uint16_t handle, const char* data, int16_t length) {
    return until_taken([&] { return cnc_cverify(handle, data, length); });
}
NCL_API int16_t cnc_vrfend(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_vrfend), [&](LibHandle* h) { return programs::end_download(h); });
}
NCL_API int16_t cnc_vrfstart4(uint16_t handle, const char* name) {
    return guarded(handle, NCL_GUARD(cnc_vrfstart4),
                   [&](LibHandle* h) { return programs::start_named_download(h, programs::kKindVerifyNamed, name); });
}
NCL_API int16_t cnc_verify4(uint16_t handle, int32_t* length, const char* data) {
    return download_data(handle, NCL_GUARD(cnc_verify4), length, data);
}
NCL_API int16_t cnc_vrfend4(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_vrfend4), [&](LibHandle* h) { return programs::end_download(h); });
}

NCL_API int16_t cnc_upstart(uint16_t handle, int16_t number) { return cnc_upstarto8(handle, number); }
NCL_API int16_t cnc_upstarto8(uint16_t handle, int32_t number) {
    return legacy_start(cnc_upstart3(handle, programs::kKindPrograms, number, number), {2, 4, 6});
}
NCL_API int16_t cnc_cupload(uint16_t handle, CncUploadRecord* record, uint16_t* length) {
    if (length == nullptr || *length == 0) return frame::kBadLength;
    if (record == nullptr) return kBadData;
    int32_t n = *length;
    const int16_t result = cnc_upload3(handle, &n, reinterpret_cast<char*>(record) + kRecordHead);
    *length = static_cast<uint16_t>(n);
    return remap(result, {13, 15}, frame::kSystemError);
}
NCL_API int16_t cnc_upload(uint16_t handle, CncUploadRecord* record, uint16_t* length) {
    return until_taken([&] { return cnc_cupload(handle, record, length); });
}
NCL_API int16_t cnc_upend(uint16_t handle) { return remap(cnc_upend3(handle), {13, 15}, frame::kSystemError); }
NCL_API int16_t cnc_dwnstart(uint16_t handle) {
    return legacy_start(cnc_dwnstart3(handle, programs::kKindPrograms), {4, 6, 9});
}
NCL_API int16_t cnc_cdownload(uint16_t handle, const char* data, int16_t length) {
    if (length > kLegacyChunkMax || length < 1) return frame::kBadLength;
    int16_t result = kOk;
    bool sent = false;
    while (length >= 1) {
        int32_t n = length;
        result = cnc_download3(handle, &n, data);
        if (result == kCallAgain) {
            if (!sent) break;
            frame::sleep_ms(1);
            continue;
        }
        if (result != kOk) break;
        sent = true;
        data += n;
        length = static_cast<int16_t>(length - n);
    }
    return remap(result, {13, 15}, frame::kSystemError);
}
NCL_API int16_t cnc_download(uint16_t handle, const char* data, int16_t length) {
    return until_taken([&] { return cnc_cdownload(handle, data, length); });
}
NCL_API int16_t cnc_dwnend(uint16_t handle) { return remap(cnc_dwnend3(handle), {15}, frame::kSystemError); }

}  // extern "C"
