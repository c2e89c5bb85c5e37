// The M-code group table and the interference-check data of multi-path
// controllers.
#include <algorithm>
#include <cstring>

#include "nclink_work_offsets.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/frame/answer_records.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/text.h"
#include "src/work_offsets/work_offsets.h"
#include "src/state/values.h"

namespace mgroups {
namespace {

using frame::kOk;

constexpr uint32_t kEntries = NCL_MGRP_ENTRIES;
constexpr uint32_t kReadBatch = 11;
constexpr uint32_t kWriteBatch = 32;
constexpr uint32_t kFrontReadChunk = 96;
constexpr uint32_t kFrontWriteChunk = 768;
constexpr uint32_t kAnswerRecord = 84;
constexpr uint32_t kAnswerName = 72;
constexpr uint32_t kNameBytes = 20;
constexpr uint16_t kReadCommand = 0x1069;
constexpr uint16_t kWriteCommand = 0x2089;

constexpr uint16_t kIntchkRead = 0x106E;
constexpr uint16_t kIntchkWrite = 0x2090;
constexpr uint32_t kPairsPerRequest = 32;
constexpr uint32_t kWidthT = 8;
constexpr uint32_t kWidthM = 6;


}  // namespace

struct MgrpEntry {
    uint32_t number_a;
    uint32_t number_b;
    uint32_t name_length;
    uint8_t name[kNameBytes];
};
static_assert(sizeof(MgrpEntry) == 32);

int16_t read_mgrp_data(LibHandle* h, uint32_t first, uint32_t* count, MgrpEntry* entries) {
    frame::reset_call_context(h);
    if (first >= kEntries) return frame::kBadNumber;
    if (*count == 0) return frame::kBadLength;
    const uint32_t total = std::min(kEntries - first, *count);
    *count = 0;
    for (uint32_t done = 0; done < total; done += kReadBatch) {
        const uint32_t n = std::min(total - done, kReadBatch);
        frame::MailboxRequest r = frame::make_request(0, kReadCommand, first + done, n);
        uint8_t answer[kReadBatch * kAnswerRecord] = {};
        const int16_t result = frame::exchange_request(h, &r, answer, sizeof answer);
        if (result != kOk) return result;
        // More entries than asked for is an answer the library cannot trust.
        const uint32_t answered = frame::answer_records(r, kAnswerRecord, kReadBatch);
        if (answered > n) return frame::kControllerData;
        for (uint32_t i = 0; i < answered; ++i) {
            const uint8_t* a = answer + kAnswerRecord * i;
            MgrpEntry& e = entries[*count];
            e = MgrpEntry{};
            e.number_a = frame::swap_dword(state::load_u32(a));
            e.number_b = frame::swap_dword(state::load_u32(a + 4));
            const uint32_t length = std::min(frame::swap_dword(state::load_u32(a + 8)), kAnswerName);  // never beyond the record
            e.name_length = frame::convert_cnc_text(h, a + 12, length, e.name, kNameBytes);
            if (e.name_length < kNameBytes) e.name[e.name_length] = 0;
            ++*count;
        }
        if (answered < kReadBatch) return kOk;
    }
    return kOk;
}

int16_t write_mgrp_data(LibHandle* h, uint32_t first, uint32_t count, const int32_t* values) {
    frame::reset_call_context(h);
    if (first >= kEntries) return frame::kBadNumber;
    if (count == 0) return frame::kBadLength;
    const uint32_t total = std::min(count, kEntries - first);
    for (uint32_t done = 0; done < total; done += kWriteBatch) {
        const uint32_t n = std::min(total - done, kWriteBatch);
        int32_t payload[kWriteBatch];
        std::copy(values + done, values + done + n, payload);
        frame::MailboxRequest r = frame::make_request(1, kWriteCommand, first + done, n, frame::kPayloadU32, n);
        const int16_t result = frame::exchange_request(h, &r, payload, sizeof payload);
        if (result != kOk) return result;
    }
    return kOk;
}

// Values per set on the current path.
uint32_t intchk_width(LibHandle* h) {
    return frame::get_path_kind_code(h) == frame::kKindCodeT ? kWidthT : kWidthM;
}

int16_t resolve_intchk_axis(LibHandle* h, int16_t* axis, uint32_t* width) {
    *width = intchk_width(h);
    if (*axis == -1) {
        *axis = 0;
        return kOk;
    }
    if (*axis >= 0 && static_cast<uint32_t>(*axis) < *width) {
        *width = 1;
        return kOk;
    }
    return frame::kBadAttribute;
}

// The checks both directions share; gives the clamped last set and the width.
int16_t check_intchk(LibHandle* h, uint32_t first, int16_t axis, uint32_t* last, uint32_t* width) {
    if (frame::get_path_count(h) < 2) return frame::kNotAvailable;
    const uint32_t sets = frame::get_path_record(h)->dwWord5B;
    if (sets == 0) return frame::kNoCapability;
    if (first == 0 || first > *last || first > sets) return frame::kBadNumber;
    *last = std::min(*last, sets);
    int16_t copy = axis;
    if (resolve_intchk_axis(h, &copy, width) != kOk) return frame::kBadAttribute;
    return kOk;
}

int16_t read_intchk(LibHandle* h, uint32_t first, int16_t axis, uint32_t* last, uint32_t* count, ScaledValue* values) {
    frame::reset_call_context(h);
    uint32_t width = 0;
    if (const int16_t r = check_intchk(h, first, axis, last, &width); r != kOk) return r;
    const uint32_t wanted = width * (*last - first + 1);
    if (*count < wanted) return frame::kBadLength;
    *count = wanted;
    const uint32_t per_request = kPairsPerRequest / width;
    ScaledValue* out = values;
    for (uint32_t set = first; set <= *last;) {
        const uint32_t per = std::min(*last - set + 1, per_request);
        ScaledValue pairs[kPairsPerRequest] = {};
        frame::MailboxRequest r = frame::make_request(0, kIntchkRead, set, set + per - 1, frame::kPayloadU32Pairs,
                                                      per * width, 0, static_cast<uint32_t>(static_cast<int32_t>(axis)));
        const int16_t result = frame::exchange_request(h, &r, pairs, sizeof pairs);
        if (result != kOk) return result;
        const uint32_t answered = frame::answer_records(r, sizeof(ScaledValue), per * width);
        std::copy(pairs, pairs + answered, out);
        out += per * width;
        set += per;
    }
    return kOk;
}

int16_t write_intchk(LibHandle* h, uint32_t first, int16_t axis, uint32_t last, uint32_t count,
                     const ScaledValue* values) {
    frame::reset_call_context(h);
    uint32_t width = 0;
    if (const int16_t r = check_intchk(h, first, axis, &last, &width); r != kOk) return r;
    const uint32_t wanted = width * (last - first + 1);
    if (count < wanted) return frame::kBadLength;
    const uint32_t per_request = kPairsPerRequest / width;
    const ScaledValue* in = values;
    for (uint32_t set = first; set <= last;) {
        const uint32_t per = std::min(last - set + 1, per_request);
        ScaledValue pairs[kPairsPerRequest] = {};
        for (uint32_t j = 0; j < per * width; ++j) {
            pairs[j] = in[j];
            if (pairs[j].iDecimals < 0) {
                const uint32_t a = width == kWidthT ? j % 4 : width == 1 ? 0 : j % width;
                pairs[j].iDecimals = dt::read_dt_axis_decimals(h, static_cast<int32_t>(a));
            }
        }
        frame::MailboxRequest r = frame::make_request(1, kIntchkWrite, set, set + per - 1, frame::kPayloadU32Pairs,
                                                      per * width, 0, static_cast<uint32_t>(static_cast<int32_t>(axis)));
        const int16_t result = frame::exchange_request(h, &r, pairs, sizeof pairs);
        if (result != kOk) return result;
        in += per * width;
        set += per;
    }
    return kOk;
}

int16_t read_intinfo(LibHandle* h, uint32_t* count) {
    frame::reset_call_context(h);
    if (frame::get_path_count(h) < 2) return frame::kNotAvailable;
    const uint32_t sets = frame::get_path_record(h)->dwWord5B;
    if (sets == 0) return frame::kNoCapability;
    *count = sets;
    return kOk;
}

workofs::RangeShape intchk_shape(LibHandle* h, int16_t axis) {
    const uint32_t width = axis >= 0 ? 1 : frame::query_path_kind_code(h) == frame::kKindCodeT ? kWidthT : kWidthM;
    return workofs::RangeShape{width, width};
}

}  // namespace mgroups

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdmgrpdata(uint16_t handle, int16_t first, int16_t* count, MgrpRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdmgrpdata), [&](LibHandle* h) -> int16_t {
        if (count == nullptr || records == nullptr) return frame::kBadData;
        if (*count <= 0) return frame::kBadLength;
        const uint32_t wanted = static_cast<uint32_t>(*count);
        const uint32_t chunk = std::min(wanted, mgroups::kFrontReadChunk);
        mgroups::MgrpEntry entries[mgroups::kFrontReadChunk];
        uint32_t cur = static_cast<uint32_t>(static_cast<int32_t>(first));
        uint32_t copied = 0;
        for (uint32_t remaining = wanted; remaining > 0;) {
            const uint32_t n = std::min(remaining, chunk);
            uint32_t answered = n;
            const int16_t r = mgroups::read_mgrp_data(h, cur, &answered, entries);
            if (r == frame::kBadNumber && copied > 0) break;
            if (r != frame::kOk) return r;
            for (uint32_t i = 0; i < answered; ++i) {
                MgrpRecord& out = records[copied + i];
                out.iNumberB = static_cast<int32_t>(entries[i].number_b);
                out.wNumberA = static_cast<int16_t>(entries[i].number_a & 0xFFFF);
                std::memcpy(out.cName, entries[i].name, mgroups::kNameBytes);
                out.cName[entries[i].name_length] = 0;
            }
            copied += answered;
            if (answered < n) break;
            cur += answered;
            remaining -= n;
        }
        *count = static_cast<int16_t>(copied);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_wrmgrpdata(uint16_t handle, const MgrpWriteRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrmgrpdata), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        if (record->wCount <= 0) return frame::kBadLength;
        const int32_t first = record->wFirst;
        // Values past the table's end are never sent, so they are not read.
        const int32_t room = std::max<int32_t>(0, static_cast<int32_t>(mgroups::kEntries) - std::max(first, 0));
        const uint32_t count = static_cast<uint32_t>(std::max<int32_t>(std::min<int32_t>(record->wCount, room), 1));
        uint32_t cur = static_cast<uint32_t>(first);
        for (uint32_t done = 0; done < count;) {
            const uint32_t n = std::min(count - done, mgroups::kFrontWriteChunk);
            int32_t chunk[mgroups::kFrontWriteChunk];
            for (uint32_t i = 0; i < n; ++i) chunk[i] = record->wValues[done + i];
            const int16_t r = mgroups::write_mgrp_data(h, cur, n, chunk);
            if (r != frame::kOk) return r;
            cur += n;
            done += n;
        }
        return frame::kOk;
    });
}

NCL_API int16_t cnc_rdexecmcode(uint16_t, int16_t, void*, void*) { return frame::kNotAvailable; }
NCL_API int16_t cnc_rdrstrmcode(uint16_t, int16_t, void*, void*) { return frame::kNotAvailable; }

NCL_API int16_t cnc_rdintchk(uint16_t handle, int16_t first, int16_t axis, int16_t last, int16_t length,
                             IntchkRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdintchk), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return workofs::read_range_front(h, first, axis, last, length, record, mgroups::intchk_shape(h, axis),
                                         mgroups::read_intchk);
    });
}

NCL_API int16_t cnc_wrintchk(uint16_t handle, int16_t length, const IntchkRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrintchk), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return workofs::write_range_front(h, length, record, mgroups::intchk_shape(h, record->wAxis),
                                          mgroups::write_intchk);
    });
}

NCL_API int16_t cnc_rdintinfo(uint16_t handle, int16_t* count) {
    return guarded(handle, NCL_GUARD(cnc_rdintinfo), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        uint32_t n = 0;
        const int16_t r = mgroups::read_intinfo(h, &n);
        if (r == frame::kOk) *count = static_cast<int16_t>(n);
        return r;
    });
}

}  // extern "C"
