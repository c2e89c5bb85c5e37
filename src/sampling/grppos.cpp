// Group positions: the streamed snapshots of every axis of the node, the
// captured groups of data table 192, and each axis's path and group.
#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/motion_readers.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/sampling/sampling.h"
#include "src/sampling/sampling_stream.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace sampling {
namespace {

// Gives each axis of the node its group positions in two ways, and also its path and group number.
// The streamed way needs a start, then reads by the handle that owns the stream, then a stop; the
// second way sends one capture command and afterwards reads the result through the data tables,
// with nothing to stop. The C exports at the end run these functions inside the frame layer's
// guard. Counts work in both directions: the caller passes the room it has and gets back the
// number of entries.
constexpr uint16_t kCmdStream = 0x005E;
constexpr uint16_t kCmdCapture = 0x0075;
constexpr uint16_t kParamGroup = 24855;
constexpr uint32_t kRecordBytes = 20;
// A snapshot of the largest node: 72 axes.
constexpr uint32_t kMaxNodeAxes = 72;
// A captured group holds 32 entries.
constexpr uint16_t kGroupEntries = 32;

// Start, read and stop all build their request here, so that the three address the same stream.
frame::MailboxRequest stream_request() { return frame::make_request(0, kCmdStream); }

}  // namespace

int16_t start_group_positions(LibHandle* h) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = stream_request();
    return frame::open_stream_transfer(h, &r, nullptr, 0);
}

int16_t stop_group_positions(LibHandle* h) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = stream_request();
    // The result goes back as it is, so a caller sees the frame layer's own code when the stream
    // cannot be ended.
    return frame::end_stream_transfer(h, &r, frame::kEndCancel);
}

int16_t read_group_positions(LibHandle* h, uint16_t* count, GroupPositionRecord* out) {
    frame::reset_call_context(h);
    if (count == nullptr || out == nullptr) return frame::kBadData;
    frame::MailboxRequest r = stream_request();
    // Refused before anything is gathered; *count and the records stay as the caller left them.
    if (!frame::check_stream_owner(h, &r)) return frame::kNotAvailable;
    // The clamp keeps the request within the stack buffer: at most 72 * 20 = 1440 bytes.
    const uint32_t axes = std::min<uint32_t>(frame::get_node_axis_total(h), kMaxNodeAxes);
    uint8_t buffer[kMaxNodeAxes * kRecordBytes];
    const Gathered g = gather_record(h, &r, buffer, axes * kRecordBytes, WhenEmpty::kWait);
    // A stream that ends part way delivers the whole records it brought.
    if (g.result != frame::kOk && !(g.state != 0 && g.bytes > 0)) return g.result;
    // Only whole records count. With room for 10, 5 axes and a stream that ended after 50 bytes,
    // 50 / 20 gives 2 records and the last 10 bytes are dropped.
    const uint32_t n = std::min<uint32_t>({*count, axes, g.bytes / kRecordBytes});
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* at = buffer + i * kRecordBytes;
        GroupPositionRecord& rec = out[i];
        for (int v = 0; v < 4; ++v) rec.iValues[v] = static_cast<int32_t>(frame::load_be32(at + 4 * v));
        rec.wWord = frame::load_be16(at + 16);
        // The last byte carries the sign of the controller's byte 19.
        rec.cLast = static_cast<uint8_t>(frame::swap_word(static_cast<uint16_t>(static_cast<int8_t>(at[19]))));
    }
    *count = static_cast<uint16_t>(n);
    return frame::kOk;
}

int16_t start_group_positions2(LibHandle* h) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(0, kCmdCapture);
    return frame::exchange_request(h, &r, nullptr, 0);
}

int16_t read_group_positions2(LibHandle* h, uint16_t* count, GroupPositionRecord* out, uint16_t kind) {
    frame::reset_call_context(h);
    if (count == nullptr || out == nullptr) return frame::kBadData;
    // The limit of 32 protects the local array, so a caller with room for 40 on a node of 36 axes
    // gets 32.
    const uint16_t n = std::min<uint16_t>({*count, frame::get_node_axis_total(h), kGroupEntries});
    // Read into a local array first, so a failed table read leaves the caller's records and count
    // untouched.
    dt::GroupPosition entries[kGroupEntries] = {};
    if (dt::read_dt_grppos(entries, n, h, kind) != 0) return frame::kControllerData;
    // The copy below is bytewise. This checks the sizes only, so the field order of the two types
    // must be kept equal by hand.
    static_assert(sizeof(dt::GroupPosition) == sizeof(GroupPositionRecord));
    std::memcpy(out, entries, n * sizeof(GroupPositionRecord));
    *count = n;
    return frame::kOk;
}

int16_t read_group_axis_info(LibHandle* h, uint16_t* count, uint16_t* pairs) {
    frame::reset_call_context(h);
    if (count == nullptr || pairs == nullptr) return frame::kBadData;
    dt::ParameterCatalogue cat{};
    if (dt::open_prm_catalogue(&cat, h, -1) != 0) return frame::kControllerData;
    dt::ParamValueRecord values{};
    if (dt::read_prm_value(&cat, kParamGroup, -1, &values) != 0) return frame::kControllerData;
    // Set before the walk over the paths, so a failure further down can leave *count changed and
    // part of the pairs written.
    const uint16_t n = std::min<uint16_t>(*count, frame::get_node_axis_total(h));
    *count = n;
    const uint32_t paths = std::min<uint32_t>(frame::get_path_count(h), kMaxPaths);
    const uint16_t max_axes = frame::get_max_axes(h);
    for (uint32_t p = 0; p < paths; ++p) {
        for (int32_t j = 0; j < max_axes; ++j) {
            // Starts at -1 so that an axis for which no index is delivered is skipped by the range
            // check below.
            int32_t k = -1;
            const int32_t r = dt::resolve_axis_index(j, &k, h, static_cast<int32_t>(p));
            // Ends this path's axes only; the walk goes on with the next path.
            if (r == dt::kOutOfRange) break;
            if (r != dt::kDone) return frame::kControllerData;
            // Skips rather than stops, because a later axis may still have an index below n. Pairs
            // that no axis resolves to keep the caller's values.
            if (k < 0 || k >= n) continue;
            // Pairs are placed by the resolved index, not by the order of the walk: index 3 on the
            // second path (p = 1) writes 2 to pairs[6] and its group to pairs[7]. An index beyond
            // the parameter's values gets group 0.
            pairs[2 * k] = static_cast<uint16_t>(p + 1);
            pairs[2 * k + 1] =
                static_cast<uint32_t>(k) < values.dwCount ? static_cast<uint16_t>(values.Values[k].iValue) : 0;
        }
    }
    return frame::kOk;
}

}  // namespace sampling

extern "C" {

NCL_API int16_t cnc_start_grppos(uint16_t handle) {
    return frame::guarded(handle, NCL_GUARD(cnc_start_grppos),
                          [&](LibHandle* h) { return sampling::start_group_positions(h); });
}

NCL_API int16_t cnc_rd_grppos(uint16_t handle, uint16_t* count, GroupPositionRecord* records) {
    return frame::guarded(handle, NCL_GUARD(cnc_rd_grppos),
                          [&](LibHandle* h) { return sampling::read_group_positions(h, count, records); });
}

NCL_API int16_t cnc_stop_grppos(uint16_t handle) {
    return frame::guarded(handle, NCL_GUARD(cnc_stop_grppos),
                          [&](LibHandle* h) { return sampling::stop_group_positions(h); });
}

NCL_API int16_t cnc_start_grppos2(uint16_t handle) {
    return frame::guarded(handle, NCL_GUARD(cnc_start_grppos2),
                          [&](LibHandle* h) { return sampling::start_group_positions2(h); });
}

NCL_API int16_t cnc_rd_grppos2(uint16_t handle, uint16_t* count, GroupPositionRecord* records, uint16_t kind) {
    return frame::guarded(handle, NCL_GUARD(cnc_rd_grppos2),
                          [&](LibHandle* h) { return sampling::read_group_positions2(h, count, records, kind); });
}

NCL_API int16_t cnc_rd_grpaxisinfo(uint16_t handle, uint16_t* count, GroupAxisInfo* records) {
    return frame::guarded(handle, NCL_GUARD(cnc_rd_grpaxisinfo), [&](LibHandle* h) -> int16_t {
        if (records == nullptr) return frame::kBadData;
        // The implementation fills plain 16-bit words, two to a record, so GroupAxisInfo must stay
        // exactly that size.
        static_assert(sizeof(GroupAxisInfo) == 2 * sizeof(uint16_t));
        return sampling::read_group_axis_info(h, count, reinterpret_cast<uint16_t*>(records));
    });
}

}  // extern "C"
