// pt table operation: conversion with its state and alarms, the execution
// status of the axis, spindle and auxiliary-function tables, clearing and
// linking the table data, and the table data download.
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/motion_readers.h"
#include "src/servo/servo.h"
#include "src/servo/servo_common.h"
#include "src/frame/guard.h"
#include "src/frame/memio.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"
#include "src/programs/transfer.h"

namespace servo {
namespace {

using frame::relay::in;

constexpr uint16_t kCmdConvert = 0x10C1;
constexpr uint16_t kCmdConvertInfo = 0x10C2;
constexpr uint16_t kCmdConvertAlarm = 0x10C3;
constexpr uint16_t kCmdExecDistAlarm = 0x10C4;
constexpr uint16_t kCmdClearPt = 0x21A5;
constexpr uint16_t kCmdLink = 0x21A6;
constexpr uint32_t kPaths = NCL_PT_PATHS;
constexpr uint32_t kFlagBytes = 2 * kPaths;
constexpr uint32_t kInfoBytes = 80;
constexpr uint32_t kAlarmBytes = 376;
constexpr uint32_t kAlarmText1At = 4;
constexpr uint32_t kAlarmText2At = 246;

constexpr frame::relay::Row kClearPtRow = {kClass1, kCmdClearPt, {}, kTypeNone, 0, 0, {}, 0, {}, false};
constexpr frame::relay::Row kLinkRow = {kClass1, kCmdLink, {in(0)}, kTypeNone, 2, 0, {}, 0, {}, false};

int16_t read_answer(LibHandle* h, uint16_t command, uint8_t* buffer, uint32_t bytes) {
    frame::reset_call_context(h);
    std::memset(buffer, 0, bytes);
    return exchange_in_buffer(h, kClass0, command, 0, 0, 0, kTypeBytes, static_cast<int32_t>(bytes), buffer, bytes);
}

// Text up to and including its zero byte, never past the field.
void copy_text(char* dst, const uint8_t* src, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) {
        dst[i] = static_cast<char>(src[i]);
        if (src[i] == 0) break;
    }
}

// The reader's -2 is a number out of range (5), -1 an absent table (6).
int16_t map_status_reader(int32_t r) {
    if (r == dt::kOutOfRange) return frame::kBadData;
    if (r == dt::kAbsent) return frame::kNoCapability;
    return frame::kOk;
}

}  // namespace

int16_t start_pt_conversion(LibHandle* h, const int16_t flags[10]) {
    frame::reset_call_context(h);
    const uint32_t paths = frame::get_path_count(h);
    for (uint32_t i = 0; i < paths && i < kPaths; ++i)
        if (flags[i] != 0 && flags[i] != 1) return frame::kBadAttribute;
    // The payload is a copy: the caller's flags stay as they are.
    uint8_t payload[kFlagBytes];
    for (uint32_t i = 0; i < kPaths; ++i) frame::store_be16(payload + 2 * i, static_cast<uint16_t>(flags[i]));
    return exchange_in_buffer(h, kClass0, kCmdConvert, 0, 0, 0, kTypeBytes, kFlagBytes, payload, sizeof payload);
}

int16_t read_pt_conversion_info(LibHandle* h, uint16_t first[10], uint32_t values[10], uint16_t second[10]) {
    uint8_t answer[kInfoBytes];
    const int16_t r = read_answer(h, kCmdConvertInfo, answer, sizeof answer);
    if (r != frame::kOk) return r;
    for (uint32_t i = 0; i < kPaths; ++i) {
        first[i] = frame::load_be16(answer + 2 * i);
        values[i] = frame::load_be32(answer + 20 + 4 * i);
        second[i] = frame::load_be16(answer + 60 + 2 * i);
    }
    return frame::kOk;
}

int16_t read_pt_conversion_alarm(LibHandle* h, uint32_t* alarm, char* first_text, char* second_text) {
    uint8_t answer[kAlarmBytes];
    const int16_t r = read_answer(h, kCmdConvertAlarm, answer, sizeof answer);
    if (r != frame::kOk) return r;
    *alarm = frame::load_be32(answer);
    copy_text(first_text, answer + kAlarmText1At, NCL_PT_ALARM_TEXT1);
    copy_text(second_text, answer + kAlarmText2At, NCL_PT_ALARM_TEXT2);
    return frame::kOk;
}

int16_t read_pt_exec_dist_alarm(LibHandle* h, uint32_t* value) {
    uint8_t answer[4];
    const int16_t r = read_answer(h, kCmdExecDistAlarm, answer, sizeof answer);
    if (r == frame::kOk) *value = frame::load_be32(answer);
    return r;
}

int16_t read_pt_axis_table_status(LibHandle* h, uint16_t kind, int16_t axis, PtAxisTableStatus* status) {
    frame::reset_call_context(h);
    if (kind != 0) return frame::kBadAttribute;
    dt::PtAxisStatus rec{};
    const int16_t r = map_status_reader(dt::read_dt_pt_axis_status(h->wPathIndex, kind, axis, &rec, h));
    if (r != frame::kOk) return r;
    std::memcpy(status->qwValues, rec.qwValue, sizeof status->qwValues);
    std::memcpy(status->wWords, rec.wWord, sizeof status->wWords);
    return frame::kOk;
}

int16_t read_pt_spindle_table_status(LibHandle* h, uint16_t kind, int16_t spindle, PtSpindleTableStatus* status) {
    frame::reset_call_context(h);
    if (kind != 0) return frame::kBadAttribute;
    dt::PtSpindleStatus rec{};
    const int16_t r = map_status_reader(dt::read_dt_pt_spindle_status(h->wPathIndex, kind, spindle, &rec, h));
    if (r != frame::kOk) return r;
    std::memcpy(status->qwValues, rec.qwValue, sizeof status->qwValues);
    std::memcpy(status->dwValues, rec.dwWord, sizeof status->dwValues);
    std::memcpy(status->wWords, rec.wWord, sizeof status->wWords);
    status->cByte = rec.cByte;
    return frame::kOk;
}

int16_t read_pt_auxfunc_table_status(LibHandle* h, uint16_t kind, PtAuxFuncTableStatus* status) {
    frame::reset_call_context(h);
    if (kind != 0) return frame::kBadAttribute;
    dt::PtAuxFuncStatus rec{};
    const int16_t r = map_status_reader(dt::read_dt_pt_axfunc_status(h->wPathIndex, kind, &rec, h));
    if (r != frame::kOk) return r;
    std::memcpy(status->qwValues, rec.qwValue, sizeof status->qwValues);
    std::memcpy(status->dwValues, rec.dwWord, sizeof status->dwValues);
    std::memcpy(status->wWords, rec.wWord, sizeof status->wWords);
    return frame::kOk;
}

int16_t clear_pt_data(LibHandle* h) { return frame::relay::run(h, kClearPtRow, nullptr, 0, nullptr, 0); }

int16_t link_pt(LibHandle* h, int16_t value) {
    const uint32_t v = sign_extend32(value);
    return frame::relay::run(h, kLinkRow, &v, 1, nullptr, 0);
}

}  // namespace servo

extern "C" {

using frame::guarded;

NCL_API int16_t cnc_startptcnv(uint16_t handle, const int16_t* flags) {
    return guarded(handle, NCL_GUARD(cnc_startptcnv), [&](LibHandle* h) -> int16_t {
        if (flags == nullptr) return frame::kBadData;
        return servo::start_pt_conversion(h, flags);
    });
}

NCL_API int16_t cnc_rdptcnvinfo(uint16_t handle, uint16_t* first_words, uint32_t* values, uint16_t* second_words) {
    return guarded(handle, NCL_GUARD(cnc_rdptcnvinfo), [&](LibHandle* h) -> int16_t {
        if (first_words == nullptr || values == nullptr || second_words == nullptr) return frame::kBadData;
        return servo::read_pt_conversion_info(h, first_words, values, second_words);
    });
}

NCL_API int16_t cnc_rdptcnvalm(uint16_t handle, uint32_t* alarm, char* first_text, char* second_text) {
    return guarded(handle, NCL_GUARD(cnc_rdptcnvalm), [&](LibHandle* h) -> int16_t {
        if (alarm == nullptr || first_text == nullptr || second_text == nullptr) return frame::kBadData;
        return servo::read_pt_conversion_alarm(h, alarm, first_text, second_text);
    });
}

NCL_API int16_t cnc_rdptexedistalm(uint16_t handle, uint32_t* value) {
    return guarded(handle, NCL_GUARD(cnc_rdptexedistalm), [&](LibHandle* h) -> int16_t {
        if (value == nullptr) return frame::kBadData;
        return servo::read_pt_exec_dist_alarm(h, value);
    });
}

NCL_API int16_t cnc_rdptaxitablestatus(uint16_t handle, uint16_t kind, int16_t axis, PtAxisTableStatus* status) {
    return guarded(handle, NCL_GUARD(cnc_rdptaxitablestatus), [&](LibHandle* h) -> int16_t {
        if (status == nullptr) return frame::kBadData;
        return servo::read_pt_axis_table_status(h, kind, axis, status);
    });
}

NCL_API int16_t cnc_rdptsptablestatus(uint16_t handle, uint16_t kind, int16_t spindle, PtSpindleTableStatus* status) {
    return guarded(handle, NCL_GUARD(cnc_rdptsptablestatus), [&](LibHandle* h) -> int16_t {
        if (status == nullptr) return frame::kBadData;
        return servo::read_pt_spindle_table_status(h, kind, spindle, status);
    });
}

NCL_API int16_t cnc_rdptaxfunctablestatus(uint16_t handle, uint16_t kind, PtAuxFuncTableStatus* status) {
    return guarded(handle, NCL_GUARD(cnc_rdptaxfunctablestatus), [&](LibHandle* h) -> int16_t {
        if (status == nullptr) return frame::kBadData;
        return servo::read_pt_auxfunc_table_status(h, kind, status);
    });
}

NCL_API int16_t cnc_clrptdata(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_clrptdata), [&](LibHandle* h) { return servo::clear_pt_data(h); });
}

NCL_API int16_t cnc_ptdwnstart(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_ptdwnstart), [&](LibHandle* h) {
        return programs::start_named_download(h, programs::kKindServoDownload, nullptr);
    });
}

NCL_API int16_t cnc_ptdownload(uint16_t handle, uint32_t* length, const char* data) {
    return guarded(handle, NCL_GUARD(cnc_ptdownload), [&](LibHandle* h) -> int16_t {
        if (length == nullptr || data == nullptr) return frame::kBadData;
        return programs::write_download_data(h, length, data);
    });
}

NCL_API int16_t cnc_ptdwnend(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_ptdwnend), [&](LibHandle* h) { return programs::end_download(h); });
}

NCL_API int16_t cnc_ptlink(uint16_t handle, int16_t value) {
    return guarded(handle, NCL_GUARD(cnc_ptlink), [&](LibHandle* h) { return servo::link_pt(h, value); });
}

}  // extern "C"
