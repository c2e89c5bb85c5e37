#include "src/offsets/offset_tables.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "src/capabilities/capabilities.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/frame/answer_records.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/offsets/tool_offset_memory.h"
#include "src/offsets/tool_offset_types.h"
#include "src/offsets/tool_offsets.h"

namespace offsets {
namespace {

using frame::kOk;

constexpr uint32_t kMofsTable = 145;
constexpr uint32_t kMofsAreas = 5;
constexpr uint32_t kMofsValues = 5;
constexpr uint32_t kMofsBlockCap = 50;
constexpr uint16_t kCmdMofsWrite = 0x212F;
constexpr uint16_t kCmdMofsClear = 0x2130;
constexpr uint16_t kCmdWsetRead = 0x2128;
constexpr uint16_t kCmdWsetWrite = 0x2129;
constexpr uint32_t kWsetBytes = sizeof(WsetErrorRecord);
constexpr uint32_t kWsetHeadWords = 15;

struct MofsPlace {
    uint32_t column, area;
};

bool path_is_m(LibHandle* h) { return frame::get_path_kind_code(h) == frame::kKindCodeM; }

bool map_mofs_type(uint16_t type, MofsPlace* p) {
    switch (type) {
        case 0:
        case 1:
        case 3: *p = {0, 0}; return true;
        case 2:
        case 4: *p = {1, 0}; return true;
        case 5: *p = {2, 0}; return true;
        case 6: *p = {3, 0}; return true;
        case 7: *p = {0, 1}; return true;
        default: return false;
    }
}

// The clear code by memory type (rows 0..2) and caller's type (-1..4); 0: refused.
constexpr int16_t kClearCodes[3][6] = {
    {-1, 100, 0, 0, 0, 107},
    {-2, 101, 102, 0, 0, 107},
    {-3, 103, 104, 105, 106, 107},
};

bool map_mofs_clear_code(uint16_t memory_type, int16_t type, int16_t* code) {
    if (memory_type > 2 || type < -1 || type > 4) return false;
    *code = kClearCodes[memory_type][type + 1];
    return *code != 0;
}

// Geometry-size records: on the wire the words are big-endian.
template <typename Record>
struct GeometryKind;
template <>
struct GeometryKind<TlGeomSizeRecord> {
    static constexpr uint32_t kBytes = 20, kBatch = 48, kWords = 2;
    static constexpr uint16_t kRead = 0x10CE, kWrite = 0x2170;
};
template <>
struct GeometryKind<TlGeomSizeExtRecord> {
    static constexpr uint32_t kBytes = 28, kBatch = 34, kWords = 4;
    static constexpr uint16_t kRead = 0x10CF, kWrite = 0x2187;
};

template <typename Record>
void from_wire(const uint8_t* wire, Record* r) {
    using K = GeometryKind<Record>;
    auto* out = reinterpret_cast<uint8_t*>(r);
    for (uint32_t w = 0; w < K::kWords; ++w) {
        uint32_t v;
        std::memcpy(&v, wire + 4 * w, 4);
        v = frame::swap_dword(v);
        std::memcpy(out + 4 * w, &v, 4);
    }
    // The 20-byte record's last byte is a spare the read leaves alone.
    const uint32_t bytes = std::is_same_v<Record, TlGeomSizeRecord> ? K::kBytes - 1 : K::kBytes;
    std::memcpy(out + 4 * K::kWords, wire + 4 * K::kWords, bytes - 4 * K::kWords);
}

template <typename Record>
void to_wire(const Record* r, uint8_t* wire) {
    using K = GeometryKind<Record>;
    std::memcpy(wire, r, K::kBytes);
    for (uint32_t w = 0; w < K::kWords; ++w) {
        uint32_t v;
        std::memcpy(&v, wire + 4 * w, 4);
        v = frame::swap_dword(v);
        std::memcpy(wire + 4 * w, &v, 4);
    }
    if constexpr (std::is_same_v<Record, TlGeomSizeRecord>) wire[K::kBytes - 1] = 0;
}

// Records the controller says it moved; more than the batch asked is not an
// answer to this request.
constexpr uint32_t kTooMany = 0xFFFFFFFF;
uint32_t records_moved(int16_t answered, uint32_t size, uint32_t batch) {
    if (answered <= 0) return 0;
    const uint32_t n = static_cast<uint32_t>(answered) / size;
    return n > batch ? kTooMany : n;
}

template <typename Record>
int16_t read_geometry(LibHandle* h, int16_t kind, int16_t start, int16_t* count, Record* records) {
    using K = GeometryKind<Record>;
    frame::reset_call_context(h);
    const int32_t n = *count;
    if (n < 1) return frame::kBadLength;
    *count = 0;
    int16_t result = kOk;
    for (int32_t k = 0; k < n; k += static_cast<int32_t>(K::kBatch)) {
        const uint32_t b = static_cast<uint32_t>(std::min<int32_t>(n - k, K::kBatch));
        uint8_t buffer[K::kBatch * K::kBytes] = {};
        frame::MailboxRequest r = frame::make_request(0, K::kRead, static_cast<uint32_t>(static_cast<int32_t>(kind)),
                                                      static_cast<uint32_t>(start + k), 0, b * K::kBytes);
        result = frame::exchange_request(h, &r, buffer, sizeof buffer);
        // An answer the buffer could not take was not copied: nothing came.
        // The records are those its payload holds; more than the batch asked
        // are no answer to this request.
        const uint32_t got = result == frame::kControllerData ? 0 : frame::answer_records(r, K::kBytes, K::kBatch);
        if (got > b) return frame::kControllerData;
        for (uint32_t i = 0; i < got; ++i) from_wire(buffer + i * K::kBytes, &records[*count + static_cast<int32_t>(i)]);
        *count = static_cast<int16_t>(*count + static_cast<int16_t>(got));
        if (result != kOk) return (result == frame::kBadNumber && k > 0) ? kOk : result;
        if (got < b) break;
    }
    return kOk;
}

template <typename Record>
int16_t write_geometry(LibHandle* h, int16_t kind, int16_t extra, int16_t start, int16_t* count,
                       const Record* records) {
    using K = GeometryKind<Record>;
    frame::reset_call_context(h);
    const int32_t n = *count;
    if (n < 1) return frame::kBadLength;
    *count = 0;
    for (int32_t k = 0; k < n; k += static_cast<int32_t>(K::kBatch)) {
        const uint32_t b = static_cast<uint32_t>(std::min<int32_t>(n - k, K::kBatch));
        uint8_t buffer[K::kBatch * K::kBytes] = {};
        for (uint32_t i = 0; i < b; ++i) to_wire(&records[k + static_cast<int32_t>(i)], buffer + i * K::kBytes);
        frame::MailboxRequest r = frame::make_request(
            1, K::kWrite, static_cast<uint32_t>(static_cast<int32_t>(kind)), static_cast<uint32_t>(start + k),
            frame::kPayloadBytes, b * K::kBytes, 0, static_cast<uint32_t>(static_cast<int32_t>(extra)));
        const int16_t result = frame::exchange_request(h, &r, buffer, sizeof buffer);
        const uint32_t got = records_moved(r.wCount, K::kBytes, b);
        if (got == kTooMany) return frame::kControllerData;
        *count = static_cast<int16_t>(*count + static_cast<int16_t>(got));
        if (result != kOk) {
            // The controller's "past the last record" on a later batch ends the write.
            return (result == frame::kBadNumber && r.wAnswerWord1 == 1 && k > 0) ? kOk : result;
        }
        if (got < b) break;
    }
    return kOk;
}

}  // namespace

int32_t read_dt_mofs(const ToolOffsetLayout* layout, uint32_t area, uint32_t number, int32_t* count, uint32_t column,
                     int32_t values[5], int32_t decimals[5], LibHandle* h, uint32_t path) {
    if (*count < 1) return kReaderBadCount;
    if (number < 1 || number > static_cast<uint32_t>(kMofsNumbers)) return kReaderBadNumber;
    if (area >= kMofsAreas) return kReaderNoColumn;
    const uint32_t t = dt::locate_data_table(kMofsTable, h);
    if (t == 0) return kReaderMissing;
    const uint32_t block_stride = dt::fetch_one_u32(t, h);
    const uint32_t a = t + 4 + 20 * area;
    const uint32_t base = dt::fetch_one_u32(a, h);
    const uint32_t width = dt::fetch_one_u32(a + 8, h);
    const uint32_t stride = dt::fetch_one_u32(a + 12, h);
    const uint32_t per_block = dt::fetch_one_u32(a + 16, h);
    if (per_block == 0) return kReaderBadLayout;
    // One divisor for the block and the place in it.
    const uint32_t divisor = std::min(per_block, kMofsBlockCap);
    const uint32_t unit = dt::fetch_one_u32(layout->dwUnitFlagAddress, h);
    const uint32_t places = dt::fetch_one_u32(layout->dwDecimalsAddress, h);
    dt::PageCursor cursor{};
    dt::open_page_cursor(&cursor, h);
    const uint32_t row = number + 10 * path - 1;
    for (uint32_t j = 0; j < kMofsValues; ++j) {
        const uint32_t e = 5 * row + j;
        const uint32_t block = e / divisor;
        const uint32_t address = base + block * block_stride + (e - block * divisor) * stride + column * width;
        if (width == kRealWidth) {
            uint64_t bits = 0;
            dt::read_paged_u64(address, &bits, 1, &cursor);
            double d;
            std::memcpy(&d, &bits, 8);
            const ScaledValue v = convert_offset_real(d, unit, places);
            values[j] = v.iValue;
            decimals[j] = v.iDecimals;
        } else {
            uint8_t byte = 0;
            dt::read_paged_bytes(address, &byte, 1, &cursor);
            values[j] = byte;
            decimals[j] = 0;
        }
    }
    return kReaderDone;
}

int16_t read_mofs(LibHandle* h, uint32_t number, uint16_t type, uint32_t* last, uint32_t* count, ScaledValue* out) {
    frame::reset_call_context(h);
    if (!path_is_m(h)) return frame::kNotAvailable;
    MofsPlace place{};
    if (!map_mofs_type(type, &place)) return frame::kBadData;
    if (*last < number) return frame::kBadNumber;
    const uint32_t n = *last - number + 1;
    if (*count < n) return frame::kBadLength;
    *count = n;
    int32_t values[kMofsValues] = {}, decimals[kMofsValues] = {};
    int32_t want = static_cast<int32_t>(std::min(n, kMofsBlockCap));
    if (read_dt_mofs(&frame::get_path_record(h)->ToolOffsets, place.area, number, &want, place.column, values,
                     decimals, h, h->wPathIndex) != kReaderDone) {
        return frame::kNoCapability;
    }
    for (uint32_t j = 0; j < kMofsValues; ++j) out[j] = ScaledValue{values[j], decimals[j]};
    return kOk;
}

int16_t write_mofs(LibHandle* h, int16_t number, int16_t type, int16_t item, int32_t value) {
    frame::reset_call_context(h);
    if (!path_is_m(h)) return frame::kNotAvailable;
    uint32_t a = 0, b = 0, places = 0;
    if (dt::read_dt_ofs_figures(&a, &b, &places, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    ScaledValue pair{value, static_cast<int32_t>(places)};
    return exchange(h, 1, kCmdMofsWrite, static_cast<uint32_t>(static_cast<int32_t>(number)),
                    static_cast<uint32_t>(static_cast<int32_t>(type)), static_cast<uint32_t>(static_cast<int32_t>(item)),
                    frame::kPayloadU32Pairs, 1, 0, &pair, sizeof pair);
}

int16_t clear_mofs(LibHandle* h, int16_t number, uint16_t type) {
    frame::reset_call_context(h);
    if (!path_is_m(h)) return frame::kNotAvailable;
    int16_t code = 0;
    if (!map_mofs_clear_code(frame::get_path_record(h)->wOffsetKind, static_cast<int16_t>(type), &code))
        return frame::kBadAttribute;
    return exchange(h, 1, kCmdMofsClear, static_cast<uint32_t>(static_cast<int32_t>(number)),
                    static_cast<uint32_t>(static_cast<int32_t>(code)), 0, 0, 0, 0, nullptr, 0);
}

int16_t read_tlgeomsize(LibHandle* h, int16_t kind, int16_t start, int16_t* count, TlGeomSizeRecord* records) {
    return read_geometry(h, kind, start, count, records);
}
int16_t read_tlgeomsize_ext(LibHandle* h, int16_t kind, int16_t start, int16_t* count, TlGeomSizeExtRecord* records) {
    return read_geometry(h, kind, start, count, records);
}
int16_t write_tlgeomsize(LibHandle* h, int16_t kind, int16_t extra, int16_t start, int16_t* count,
                         const TlGeomSizeRecord* records) {
    return write_geometry(h, kind, extra, start, count, records);
}
int16_t write_tlgeomsize_ext(LibHandle* h, int16_t kind, int16_t extra, int16_t start, int16_t* count,
                             const TlGeomSizeExtRecord* records) {
    return write_geometry(h, kind, extra, start, count, records);
}

int16_t read_wseterror(LibHandle* h, int16_t p1, int16_t p2, int16_t p3, WsetErrorRecord* record) {
    frame::reset_call_context(h);
    uint8_t buffer[kWsetBytes] = {};
    const int16_t r = exchange(h, 1, kCmdWsetRead, static_cast<uint32_t>(static_cast<int32_t>(p1)),
                               static_cast<uint32_t>(static_cast<int32_t>(p2)),
                               static_cast<uint32_t>(static_cast<int32_t>(p3)), frame::kPayloadU32, 0, 0, buffer,
                               sizeof buffer);
    // The record is filled from the buffer whatever the answer.
    auto* out = reinterpret_cast<uint8_t*>(record);
    for (uint32_t w = 0; w < kWsetBytes / 4; ++w) {
        uint32_t v;
        std::memcpy(&v, buffer + 4 * w, 4);
        v = frame::swap_dword(v);
        if (w >= kWsetHeadWords && (w - kWsetHeadWords) % 2 == 1) v &= 0xFFFF;  // an entry's 16-bit word
        std::memcpy(out + 4 * w, &v, 4);
    }
    return r;
}

int16_t write_wseterror(LibHandle* h, int16_t p1, int16_t p2, int16_t p3, const WsetErrorRecord* record) {
    frame::reset_call_context(h);
    uint8_t buffer[kWsetBytes];
    const auto* in = reinterpret_cast<const uint8_t*>(record);
    for (uint32_t w = 0; w < kWsetBytes / 4; ++w) {
        uint32_t v;
        std::memcpy(&v, in + 4 * w, 4);
        if (w >= kWsetHeadWords && (w - kWsetHeadWords) % 2 == 1) {
            int16_t s;
            std::memcpy(&s, in + 4 * w, 2);
            v = static_cast<uint32_t>(static_cast<int32_t>(s));
        }
        v = frame::swap_dword(v);
        std::memcpy(buffer + 4 * w, &v, 4);
    }
    return exchange(h, 1, kCmdWsetWrite, static_cast<uint32_t>(static_cast<int32_t>(p1)),
                    static_cast<uint32_t>(static_cast<int32_t>(p2)), static_cast<uint32_t>(static_cast<int32_t>(p3)),
                    frame::kPayloadBytes, kWsetBytes, 0, buffer, sizeof buffer);
}

}  // namespace offsets

using frame::guarded;

namespace {

// The geometry-size fronts: both pointers given, then the implementation.
template <typename Record, typename Impl, typename... Args>
int16_t geometry_front(LibHandle* h, int16_t* count, Record* records, Impl impl, Args... args) {
    if (count == nullptr || records == nullptr) return frame::kBadData;
    return impl(h, args..., count, records);
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdmofs(uint16_t handle, int16_t number, int16_t type, MofsRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdmofs), [&](LibHandle* h) -> int16_t {
        if (number < 1 || number > offsets::kMofsNumbers) return frame::kBadNumber;
        if (type < 0 || type >= offsets::kMofsTypes) return frame::kBadData;
        if (record == nullptr) return frame::kBadData;
        ScaledValue got[NCL_MOFS_VALUES] = {};
        uint32_t last = static_cast<uint32_t>(number), count = 1;
        const int16_t r =
            offsets::read_mofs(h, static_cast<uint32_t>(number), static_cast<uint16_t>(type), &last, &count, got);
        if (r != frame::kOk) return r;
        for (int j = 0; j < NCL_MOFS_VALUES; ++j) record->iValues[j] = got[j].iValue;
        return r;
    });
}

NCL_API int16_t cnc_wrmofs(uint16_t handle, int16_t number, int16_t type, int16_t item, int32_t value) {
    return guarded(handle, NCL_GUARD(cnc_wrmofs),
                   [&](LibHandle* h) { return offsets::write_mofs(h, number, type, item, value); });
}

NCL_API int16_t cnc_clrmofs(uint16_t handle, int16_t number, int16_t type) {
    return guarded(handle, NCL_GUARD(cnc_clrmofs),
                   [&](LibHandle* h) { return offsets::clear_mofs(h, number, static_cast<uint16_t>(type)); });
}

NCL_API int16_t cnc_rdtlgeomsize(uint16_t handle, int16_t kind, int16_t start, int16_t* count,
                                 TlGeomSizeRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtlgeomsize),
                   [&](LibHandle* h) { return geometry_front(h, count, records, offsets::read_tlgeomsize, kind, start); });
}

NCL_API int16_t cnc_wrtlgeomsize(uint16_t handle, int16_t kind, int16_t extra, int16_t start, int16_t* count,
                                 TlGeomSizeRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrtlgeomsize), [&](LibHandle* h) {
        return geometry_front(h, count, records, offsets::write_tlgeomsize, kind, extra, start);
    });
}

NCL_API int16_t cnc_rdtlgeomsize_ext(uint16_t handle, int16_t kind, int16_t start, int16_t* count,
                                     TlGeomSizeExtRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_rdtlgeomsize_ext), [&](LibHandle* h) {
        return geometry_front(h, count, records, offsets::read_tlgeomsize_ext, kind, start);
    });
}

NCL_API int16_t cnc_wrtlgeomsize_ext(uint16_t handle, int16_t kind, int16_t extra, int16_t start, int16_t* count,
                                     TlGeomSizeExtRecord* records) {
    return guarded(handle, NCL_GUARD(cnc_wrtlgeomsize_ext), [&](LibHandle* h) {
        return geometry_front(h, count, records, offsets::write_tlgeomsize_ext, kind, extra, start);
    });
}

NCL_API int16_t cnc_rdwseterror(uint16_t handle, int16_t p1, int16_t p2, int16_t p3, WsetErrorRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdwseterror), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return offsets::read_wseterror(h, p1, p2, p3, record);
    });
}

NCL_API int16_t cnc_wrwseterror(uint16_t handle, int16_t p1, int16_t p2, int16_t p3, WsetErrorRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrwseterror), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return offsets::write_wseterror(h, p1, p2, p3, record);
    });
}

}  // extern "C"
