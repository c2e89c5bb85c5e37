#include "src/state/active_comp.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "nclink_state.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/queries.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/items.h"

namespace state {
namespace {

constexpr uint32_t kElementWords = 4;
// The header element and one element per axis of the largest path.
constexpr uint32_t kAnswerWords = kElementWords * (1 + kAxisCapacity);
constexpr uint32_t kAnswerBytes = 4 * kAnswerWords;
constexpr uint32_t kMostAxisElements = kAnswerWords / kElementWords - 1;  // 72 after the header

// A field of the caller's record: `width` bytes at `offset` from word `word`.
struct Field {
    uint16_t offset;
    uint8_t width;
    uint16_t word;
};

// A per-axis array of the caller's record: entry i at
// offset + 4 * M * after_axes + 4 i, from word first + stride * i.
struct AxisArray {
    uint16_t offset;
    uint8_t after_axes;
    uint16_t first;
    uint8_t stride;
};

struct CompRow {
    uint16_t command;
    bool per_axis;                     // argument 2 is the path's last axis index
    std::span<const uint8_t> words;    // fixed answer words, in order
    uint8_t element_words;             // words taken from each axis element
    bool mask;                         // a mask word follows the header
    std::span<const Field> fields;
    std::span<const AxisArray> arrays;
};

constexpr uint8_t kRadofsWords[] = {0, 2, 3, 4, 5, 8, 9};
constexpr uint8_t kFixcycleWords[] = {0, 2, 3, 4, 6, 7, 8, 9, 12, 13, 16, 17, 20, 21, 24, 25, 28, 29};
constexpr uint8_t kCdrotateWords[] = {0, 2, 3, 4, 5, 8, 9, 12, 13};
constexpr uint8_t k3dcdcnvWords[] = {0,  1,  4,  5,  6,  8,  9,  12, 13, 16, 17, 20, 21, 24, 25, 28, 29,
                                     32, 33, 36, 37, 40, 41, 44, 45, 48, 49, 52, 53, 56, 57, 60, 61};
constexpr uint8_t k3dtofsWords[] = {0, 4, 5, 6, 8, 9, 12, 13, 16, 17};
constexpr uint8_t kHeaderWord[] = {0};

constexpr Field kRadofsFields[] = {{0, 2, 0}, {2, 2, 1}, {4, 2, 2}, {8, 4, 3}, {12, 4, 5}};
constexpr Field kFixcycleFields[] = {{0, 2, 0},  {2, 2, 1},  {4, 2, 2},  {6, 2, 3},  {20, 4, 4},  {24, 4, 5},
                                     {8, 4, 6},  {12, 4, 8}, {16, 4, 10}, {28, 4, 12}, {32, 4, 14}, {36, 4, 16}};
constexpr Field kCdrotateFields[] = {{0, 2, 0}, {2, 2, 1}, {4, 2, 2}, {8, 4, 3}, {12, 4, 5}, {16, 4, 7}};
constexpr Field k3dcdcnvFields[] = {
    {0, 2, 0},   {2, 2, 1},   {4, 2, 2},   {6, 2, 3},   {8, 2, 4},   {12, 4, 5},  {16, 4, 7},  {20, 4, 9},
    {24, 4, 11}, {28, 4, 13}, {32, 4, 15}, {36, 4, 17}, {40, 4, 19}, {44, 4, 21}, {48, 4, 23}, {52, 4, 25},
    {56, 4, 27}, {60, 4, 29}, {64, 4, 31}};
constexpr Field k3dtofsFields[] = {{0, 2, 0}, {2, 2, 1}, {4, 2, 2}, {6, 2, 3}, {8, 4, 4}, {12, 4, 6}, {16, 4, 8}};
constexpr Field kHeaderField[] = {{0, 2, 0}};
constexpr Field kMirimageFields[] = {{0, 2, 0}, {4, 4, 1}};

constexpr AxisArray kLenofsArrays[] = {{4, 0, 1, 2}};
constexpr AxisArray kMirimageArrays[] = {{8, 0, 2, 2}};
constexpr AxisArray kScalingArrays[] = {{4, 0, 1, 4}, {4, 1, 3, 4}};

constexpr CompRow kRadofs{0x002D, false, kRadofsWords, 0, false, kRadofsFields, {}};
constexpr CompRow kLenofs{0x002E, true, kHeaderWord, 2, false, kHeaderField, kLenofsArrays};
constexpr CompRow kFixcycle{0x002F, false, kFixcycleWords, 0, false, kFixcycleFields, {}};
constexpr CompRow kCdrotate{0x0030, false, kCdrotateWords, 0, false, kCdrotateFields, {}};
constexpr CompRow k3dcdcnv{0x0031, false, k3dcdcnvWords, 0, false, k3dcdcnvFields, {}};
constexpr CompRow kMirimage{0x0032, true, kHeaderWord, 2, true, kMirimageFields, kMirimageArrays};
constexpr CompRow kScaling{0x0033, true, kHeaderWord, 4, false, kHeaderField, kScalingArrays};
constexpr CompRow k3dtofs{0x0034, false, k3dtofsWords, 0, false, k3dtofsFields, {}};

int16_t read_readout(LibHandle* h, const CompRow& row, uint32_t* words) {
    frame::reset_call_context(h);
    const uint32_t last = row.per_axis ? static_cast<uint32_t>(frame::get_path_axis_count(h)) - 1 : 0;
    frame::MailboxRequest q = frame::make_request(0, row.command, 0, last);
    uint32_t answer[kAnswerWords] = {};
    const int16_t r = frame::exchange_request(h, &q, answer, kAnswerBytes);
    if (r != frame::kOk) return r;
    std::fill(words, words + kCompWords, 0u);
    uint32_t w = 0;
    for (uint8_t index : row.words) words[w++] = answer[index];
    if (row.element_words == 0) return frame::kOk;
    // Axis elements follow the header; more than the answer area or a path
    // can hold are not the controller's to give.
    const int32_t answered = std::max<int32_t>(q.wCount, 1) - 1;
    const uint32_t elements = std::min({static_cast<uint32_t>(answered), kMostAxisElements, kAxisCapacity});
    const uint32_t mask_word = w;
    if (row.mask) ++w;
    for (uint32_t n = 1; n <= elements; ++n) {
        const uint32_t* e = answer + kElementWords * n;
        for (uint32_t k = 0; k < row.element_words; ++k) words[w++] = e[k];
        if (row.mask && e[2] != 0) words[mask_word] |= 1u << ((n - 1) % 32);
    }
    return frame::kOk;
}

void copy_fields(const CompRow& row, const uint32_t* words, uint32_t axes, void* record) {
    uint8_t* out = static_cast<uint8_t*>(record);
    for (const Field& f : row.fields) {
        if (f.width == 2) {
            const uint16_t v = static_cast<uint16_t>(words[f.word]);
            std::memcpy(out + f.offset, &v, 2);
        } else {
            std::memcpy(out + f.offset, &words[f.word], 4);
        }
    }
    axes = std::min(axes, kAxisCapacity);
    for (const AxisArray& a : row.arrays) {
        for (uint32_t i = 0; i < axes; ++i) {
            const uint32_t at = a.offset + 4 * axes * a.after_axes + 4 * i;
            std::memcpy(out + at, &words[a.first + a.stride * i], 4);
        }
    }
}

int16_t readout_front(uint16_t handle, uint32_t flags, const CompRow& row, void* record) {
    return frame::guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint32_t words[kCompWords] = {};
        const int16_t r = read_readout(h, row, words);
        if (r != frame::kOk) return r;
        copy_fields(row, words, row.arrays.empty() ? 0 : frame::query_max_axes(h), record);
        return frame::kOk;
    });
}

}  // namespace

int16_t read_radofs(LibHandle* h, uint32_t* words) { return read_readout(h, kRadofs, words); }
int16_t read_lenofs(LibHandle* h, uint32_t* words) { return read_readout(h, kLenofs, words); }
int16_t read_fixcycle(LibHandle* h, uint32_t* words) { return read_readout(h, kFixcycle, words); }
int16_t read_cdrotate(LibHandle* h, uint32_t* words) { return read_readout(h, kCdrotate, words); }
int16_t read_3dcdcnv(LibHandle* h, uint32_t* words) { return read_readout(h, k3dcdcnv, words); }
int16_t read_mirimage(LibHandle* h, uint32_t* words) { return read_readout(h, kMirimage, words); }
int16_t read_scaling(LibHandle* h, uint32_t* words) { return read_readout(h, kScaling, words); }
int16_t read_3dtofs(LibHandle* h, uint32_t* words) { return read_readout(h, k3dtofs, words); }
int16_t read_modal_readout_stub(LibHandle*, uint32_t*) { return frame::kNotAvailable; }

}  // namespace state

extern "C" {

NCL_API int16_t cnc_rdradofs(uint16_t handle, RadiusOffsetRecord* out) {
    return state::readout_front(handle, NCL_GUARD(cnc_rdradofs), state::kRadofs, out);
}
NCL_API int16_t cnc_rdlenofs(uint16_t handle, LengthOffsetRecord* out) {
    return state::readout_front(handle, NCL_GUARD(cnc_rdlenofs), state::kLenofs, out);
}
NCL_API int16_t cnc_rdfixcycle(uint16_t handle, FixedCycleRecord* out) {
    return state::readout_front(handle, NCL_GUARD(cnc_rdfixcycle), state::kFixcycle, out);
}
NCL_API int16_t cnc_rdcdrotate(uint16_t handle, CoordRotationRecord* out) {
    return state::readout_front(handle, NCL_GUARD(cnc_rdcdrotate), state::kCdrotate, out);
}
NCL_API int16_t cnc_rd3dcdcnv(uint16_t handle, Conversion3dRecord* out) {
    return state::readout_front(handle, NCL_GUARD(cnc_rd3dcdcnv), state::k3dcdcnv, out);
}
NCL_API int16_t cnc_rdmirimage(uint16_t handle, MirrorImageRecord* out) {
    return state::readout_front(handle, NCL_GUARD(cnc_rdmirimage), state::kMirimage, out);
}
NCL_API int16_t cnc_rdscaling(uint16_t handle, ScalingRecord* out) {
    return state::readout_front(handle, NCL_GUARD(cnc_rdscaling), state::kScaling, out);
}
NCL_API int16_t cnc_rd3dtofs(uint16_t handle, ToolOffset3dRecord* out) {
    return state::readout_front(handle, NCL_GUARD(cnc_rd3dtofs), state::k3dtofs, out);
}

}  // extern "C"
