// Names, customisation data and the new-tool status of tool management.
// Names pass as bytes in the controller's character set.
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

using frame::codec::Field;
using frame::codec::Kind;
using frame::codec::Order;
using frame::relay::Row;

constexpr uint16_t kCmdCtName = 0x1084;
constexpr uint16_t kCmdTlName = 0x1085;
constexpr uint16_t kCmdDspCstms = 0x109C;
constexpr uint16_t kCmdSpdlWait = 0x109D;
constexpr uint16_t kCmdCstmDecFig = 0x109E;
constexpr uint16_t kCmdNewStatus = 0x109F;

// Room for the longest name and its terminating zero.
constexpr uint32_t kCtNameRoom = kCtNameBytes + 1;
constexpr uint32_t kTlNameRoom = kTlNameBytes + 1;
constexpr uint32_t kDspCstmsRoom = 2 * NCL_TOOL_DSP_CSTMS_WORDS;
constexpr uint32_t kSpdlWaitRoom = 32 * NCL_SPDL_WAIT_PATHS;
constexpr uint32_t kCstmDecFigBytes = 40;

constexpr Field kStatusField[] = {{0, 4, 0, 4, Kind::Unsigned}};
constexpr Row kNewStatusRow = {kClass0, kCmdNewStatus, {}, kTypeU32, 0, 0, {}, 4,
                               frame::codec::table(kStatusField), false, Order::Host};

int32_t read_name(LibHandle* h, uint16_t command, int16_t number, char* name, uint32_t n, uint32_t room) {
    frame::reset_call_context(h);
    uint8_t buffer[kCtNameRoom] = {};
    const int16_t r = exchange_in_buffer(h, kClass0, command, sign_extend16(number), 0, 0, kTypeText, 0, buffer, room);
    if (r != frame::kOk) return r;
    copy_zero_padded(name, buffer, n);
    return frame::kOk;
}

}  // namespace

int32_t read_ct_name(LibHandle* h, int16_t number, char* name) {
    return read_name(h, kCmdCtName, number, name, kCtNameBytes, kCtNameRoom);
}

int32_t read_tl_name(LibHandle* h, int16_t number, char* name) {
    return read_name(h, kCmdTlName, number, name, kTlNameBytes, kTlNameRoom);
}

int32_t read_tl_dsp_cstms(LibHandle* h, uint16_t* words, uint32_t* words_written) {
    frame::reset_call_context(h);
    uint8_t buffer[kDspCstmsRoom] = {};
    uint32_t bytes = 0;
    const int16_t r =
        exchange_in_buffer(h, kClass0, kCmdDspCstms, 0, 0, 0, kTypeBytes, 0, buffer, sizeof buffer, &bytes);
    if (r != frame::kOk) return r;
    const uint32_t n = std::min<uint32_t>(bytes / 2, NCL_TOOL_DSP_CSTMS_WORDS);
    for (uint32_t i = 0; i < n; ++i) words[i] = frame::load_be16(buffer + 2 * i);
    if (words_written != nullptr) *words_written = n;
    return frame::kOk;
}

int32_t read_spdl_wait_names(LibHandle* h, SpindleWaitNames names[NCL_SPDL_WAIT_PATHS]) {
    frame::reset_call_context(h);
    uint8_t buffer[kSpdlWaitRoom] = {};
    const int16_t r = exchange_in_buffer(h, kClass0, kCmdSpdlWait, 0, 0, 0, kTypeText, 0, buffer, sizeof buffer);
    if (r != frame::kOk) return r;
    const uint32_t paths = std::min<uint32_t>(frame::get_path_count(h), NCL_SPDL_WAIT_PATHS);
    for (uint32_t p = 0; p < NCL_SPDL_WAIT_PATHS; ++p) {
        for (uint32_t g = 0; g < 8; ++g) {
            char* name = names[p].cNames[g];
            if (p < paths) {
                copy_zero_padded(name, buffer + 32 * p + 4 * g, 4);
                name[4] = 0;
            } else {
                std::memset(name, 0, 5);
            }
        }
    }
    return frame::kOk;
}

int32_t read_cstm_dec_fig(LibHandle* h, uint8_t figures[40]) {
    frame::reset_call_context(h);
    uint8_t buffer[kCstmDecFigBytes] = {};
    const int16_t r = exchange_in_buffer(h, kClass0, kCmdCstmDecFig, 0, 0, 0, kTypeText, 0, buffer, sizeof buffer);
    if (r != frame::kOk) return r;
    std::memcpy(figures, buffer, sizeof buffer);
    return frame::kOk;
}

int32_t read_tl_new_status(LibHandle* h, uint32_t* status) {
    uint32_t value = 0;
    const int16_t r = frame::relay::run(h, kNewStatusRow, nullptr, 0, &value, sizeof value);
    if (r == frame::kOk) *status = value;
    return r;
}

}  // namespace tools

namespace {

using frame::guarded;

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdctname(uint16_t handle, int16_t number, char* name) {
    return guarded(handle, NCL_GUARD(cnc_rdctname), [&](LibHandle* h) -> int16_t {
        if (name == nullptr) return frame::kBadData;
        return static_cast<int16_t>(tools::read_ct_name(h, number, name));
    });
}

NCL_API int16_t cnc_rdtlname(uint16_t handle, int16_t number, char* name) {
    return guarded(handle, NCL_GUARD(cnc_rdtlname), [&](LibHandle* h) -> int16_t {
        if (name == nullptr) return frame::kBadData;
        return static_cast<int16_t>(tools::read_tl_name(h, number, name));
    });
}

NCL_API int16_t cnc_rdtldspcstms(uint16_t handle, uint16_t* words) {
    return guarded(handle, NCL_GUARD(cnc_rdtldspcstms), [&](LibHandle* h) -> int16_t {
        if (words == nullptr) return frame::kBadData;
        return static_cast<int16_t>(tools::read_tl_dsp_cstms(h, words));
    });
}

NCL_API int16_t cnc_rdspdlwaitname(uint16_t handle, SpindleWaitNames* names) {
    return guarded(handle, NCL_GUARD(cnc_rdspdlwaitname), [&](LibHandle* h) -> int16_t {
        if (names == nullptr) return frame::kBadData;
        SpindleWaitNames local[NCL_SPDL_WAIT_PATHS] = {};
        const int16_t r = static_cast<int16_t>(tools::read_spdl_wait_names(h, local));
        if (r == frame::kOk) std::memcpy(names, local, sizeof local);
        return r;
    });
}

NCL_API int16_t cnc_rdcstmdecfig(uint16_t handle, uint8_t* figures) {
    return guarded(handle, NCL_GUARD(cnc_rdcstmdecfig), [&](LibHandle* h) -> int16_t {
        if (figures == nullptr) return frame::kBadData;
        return static_cast<int16_t>(tools::read_cstm_dec_fig(h, figures));
    });
}

NCL_API int16_t cnc_rdtlnewstatus(uint16_t handle, uint32_t* status) {
    return guarded(handle, NCL_GUARD(cnc_rdtlnewstatus), [&](LibHandle* h) -> int16_t {
        if (status == nullptr) return frame::kBadData;
        return static_cast<int16_t>(tools::read_tl_new_status(h, status));
    });
}

}  // extern "C"
