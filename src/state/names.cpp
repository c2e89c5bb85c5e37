#include "src/state/names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "nclink_state.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/queries.h"
#include "src/datatables/readers.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/items.h"

namespace state {
namespace {

constexpr uint16_t kParamLetter = 3132;
constexpr uint16_t kParamLetterG0 = 3133;
constexpr uint16_t kParamSuffix = 3115;
constexpr uint16_t kParamExtended = 8169;
constexpr uint8_t kSuffixBit = 0x04;
constexpr uint8_t kExtendedForms13 = 0x10;
constexpr uint8_t kExtendedForm2 = 0x20;
constexpr int kForms = 4;
constexpr uint32_t kMaxPathsNamed = 10;
constexpr uint32_t kNodeSlots = kMaxPathsNamed * kAxisCapacity;

struct AxisParams {
    uint8_t letter[kAxisCapacity] = {};
    uint8_t letter_g0[kAxisCapacity] = {};
    uint8_t suffix[kAxisCapacity] = {};
    uint8_t extended[kAxisCapacity] = {};
    uint32_t gcode_system = 1;
    uint32_t word0 = 1;
    char path_suffix[3] = {};
};

bool read_bytes(LibHandle* h, uint16_t number, uint8_t* values) {
    return dt::read_prm_byte_array(h, number, values, kAxisCapacity) == dt::kPrmReaderDone;
}

int16_t read_axis_params(LibHandle* h, bool extended, AxisParams* p) {
    if (!read_bytes(h, kParamLetter, p->letter)) return frame::kControllerData;
    if (extended && !read_bytes(h, kParamExtended, p->extended)) return frame::kControllerData;
    if (frame::get_path_kind_code(h) != frame::kKindCodeT) return frame::kOk;
    if (!read_bytes(h, kParamSuffix, p->suffix) || !read_bytes(h, kParamLetterG0, p->letter_g0)) {
        return frame::kControllerData;
    }
    if (dt::read_dt_path_gcode_system(&p->gcode_system, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    if (dt::read_dt_axis_name_word(0, &p->word0, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    if (p->word0 == 0 && frame::get_path_count(h) > 1) {
        std::snprintf(p->path_suffix, sizeof p->path_suffix, "%u", static_cast<unsigned>(h->wPathNo % 100));
    }
    return frame::kOk;
}

uint8_t exchanged_g0(uint8_t c) {
    switch (c) {
        case 'C': return 'H';
        case 'X': return 'U';
        case 'Y': return 'V';
        case 'Z': return 'W';
        default: return c;
    }
}

void put_suffix(uint8_t* slot, const AxisParams& p, uint32_t i) {
    if (p.word0 != 0 || !(p.suffix[i] & kSuffixBit)) return;
    const size_t n = std::strlen(p.path_suffix);
    std::memcpy(slot + 1, p.path_suffix, n + 1);
}

// One slot of form k for axis i from the name and the extended name.
void format_slot(uint8_t* slot, int k, uint32_t i, const AxisParams& p, const uint8_t* name, const uint8_t* ext,
                 bool extended) {
    const bool use_ext = extended && (((k == 1 || k == 3) && (p.extended[i] & kExtendedForms13)) ||
                                      (k == 2 && (p.extended[i] & kExtendedForm2)));
    std::memcpy(slot, use_ext ? ext : name, kSlotBytes);
    if (k == 0) return;
    uint8_t replacement = axis_letter(p.letter[i]);
    if (k == 3 && p.gcode_system == 0) {
        slot[0] = exchanged_g0(slot[0]);
        replacement = axis_letter(p.letter_g0[i]);
    }
    if (replacement != 0) slot[0] = replacement;
    if (k == 1 || k == 3) put_suffix(slot, p, i);
}

int16_t format_axis_names(LibHandle* h, int16_t form, bool extended, uint8_t* out, uint32_t n) {
    AxisParams p;
    int16_t r = read_axis_params(h, extended, &p);
    if (r != frame::kOk) return r;
    const int first = form == kFormAll ? 0 : form;
    const int last = form == kFormAll ? kForms - 1 : form;
    const uint32_t per_axis = static_cast<uint32_t>(last - first + 1);
    for (uint32_t i = 0; i < n && i < kAxisCapacity; ++i) {
        uint8_t name[dt::kNameFieldBytes + 1] = {};
        uint8_t ext[dt::kNameFieldBytes + 1] = {};
        uint32_t length = 0;
        int32_t d = dt::read_dt_axis_name(static_cast<int32_t>(i), name, dt::kNameFieldBytes, &length, h, h->wPathIndex);
        if (d == dt::kOutOfRange) return frame::kOk;
        if (d != dt::kDone) return frame::kControllerData;
        name[std::min<uint32_t>(length, dt::kNameFieldBytes)] = 0;
        if (extended) {
            int16_t ext_length = 0;
            d = dt::read_dt_axis_name_ext(static_cast<int32_t>(i), ext, dt::kExtNameFieldBytes, &ext_length, h,
                                          h->wPathIndex);
            if (d == dt::kOutOfRange) return frame::kOk;
            if (d != dt::kDone) return frame::kControllerData;
            ext[std::clamp<int32_t>(ext_length, 0, dt::kExtNameFieldBytes)] = 0;
        }
        for (int k = first; k <= last; ++k) {
            format_slot(out + (i * per_axis + static_cast<uint32_t>(k - first)) * kSlotBytes, k, i, p, name, ext,
                        extended);
        }
    }
    return frame::kOk;
}

// A spindle's slot: its name, or "S" with its number when the name is the
// bare letter and the name word allows it.
void put_spindle_slot(uint8_t* slot, const uint8_t* name, uint32_t length, bool numbered, uint32_t index) {
    std::memcpy(slot, name, kSlotBytes);
    if (!numbered || length != 1 || name[0] != 'S') return;
    char digits[4];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>((index + 1) % 100));
    std::memset(slot, 0, kSlotBytes);
    slot[0] = 'S';
    std::memcpy(slot + 1, digits, std::strlen(digits));
}

// Reads spindle `spindle` of `path` into `slot`; the name word decides the number.
int16_t spindle_slot(LibHandle* h, int32_t spindle, int32_t path, bool numbered, uint32_t index, uint8_t* slot) {
    uint8_t name[dt::kNameFieldBytes + 1] = {};
    uint32_t length = 0;
    const int32_t d = dt::read_dt_spindle_name(spindle, name, dt::kNameFieldBytes, &length, h, path);
    if (d == dt::kOutOfRange) return dt::kOutOfRange;
    if (d != dt::kDone) return frame::kControllerData;
    name[std::min<uint32_t>(length, dt::kNameFieldBytes)] = 0;
    put_spindle_slot(slot, name, length, numbered, index);
    return frame::kOk;
}

int16_t name_word_is_zero(LibHandle* h, int32_t spindle, int32_t path, bool* zero) {
    uint32_t word = 1;
    const int32_t d = dt::read_dt_spindle_name_word(spindle, &word, h, path);
    if (d == dt::kOutOfRange) return dt::kOutOfRange;
    if (d != dt::kDone) return frame::kControllerData;
    *zero = word == 0;
    return frame::kOk;
}

}  // namespace

uint8_t axis_letter(uint8_t b) {
    if (b >= 1 && b <= 9) return static_cast<uint8_t>('0' + b);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z')) return b;
    return 0;
}

int16_t read_axis_names(LibHandle* h, int16_t form, uint32_t* length, uint8_t* out) {
    frame::reset_call_context(h);
    bool extended = false;
    if (h->cLibOpt4096 && form >= kFormExtendedBase) {
        form = static_cast<int16_t>(form - kFormExtendedBase - 1);
        extended = true;
    }
    const uint32_t n = frame::get_path_axis_count(h);
    uint32_t need = 0;
    if (form == kFormAll) {
        need = n * kForms * kSlotBytes;
    } else if (form >= 0 && form < kForms) {
        need = n * kSlotBytes;
    } else {
        return frame::kBadAttribute;
    }
    if (*length < need) return frame::kBadLength;
    *length = need;
    return format_axis_names(h, form, extended, out, n);
}

int16_t read_spindle_names(LibHandle* h, int16_t type, uint32_t* length, uint8_t* out) {
    frame::reset_call_context(h);
    const int32_t path = h->wPathIndex;
    uint32_t n = 0;
    if (type == -1 || type == 0) {
        n = frame::get_path_spindle_count(h);
    } else if (type == 1) {
        int32_t spindle = 0, spindle_path = 0;
        const int32_t d = dt::read_dt_current_spindle(&spindle, &spindle_path, h, path);
        if (d == dt::kDone) {
            n = 1;
        } else if (d != dt::kOutOfRange) {
            return frame::kControllerData;
        }
    } else {
        return frame::kBadAttribute;
    }
    if (*length < n * kSlotBytes) return frame::kBadLength;
    *length = n * kSlotBytes;
    if (n == 0) return frame::kOk;
    if (type == 1) {
        const int16_t r = spindle_slot(h, -1, path, false, 0, out);
        return r == dt::kOutOfRange ? frame::kOk : r;
    }
    bool numbered = false;
    int16_t r = name_word_is_zero(h, 0, path, &numbered);
    if (r != frame::kOk) return r == dt::kOutOfRange ? frame::kOk : r;
    for (uint32_t i = 0; i < n; ++i) {
        r = spindle_slot(h, static_cast<int32_t>(i), path, numbered, i, out + i * kSlotBytes);
        if (r != frame::kOk) return r == dt::kOutOfRange ? frame::kOk : r;
    }
    return frame::kOk;
}

int16_t read_axis_names_ex(LibHandle* h, uint32_t* count, uint16_t scope, uint8_t* out, uint32_t capacity) {
    frame::reset_call_context(h);
    const uint32_t n = scope != 0 ? frame::get_node_axis_total(h) : frame::get_path_axis_count(h);
    if (n > capacity) return frame::kBadLength;
    *count = n;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t name[dt::kNameFieldBytes + 1] = {};
        uint32_t length = 0;
        const int32_t d = dt::read_dt_axis_name_node(static_cast<int32_t>(i), name, dt::kNameFieldBytes, &length, scope,
                                                     h, h->wPathIndex);
        if (d == dt::kOutOfRange) return frame::kOk;
        if (d != dt::kDone) return frame::kControllerData;
        name[std::min<uint32_t>(length, dt::kNameFieldBytes)] = 0;
        std::memcpy(out + i * kSlotBytes, name, kSlotBytes);
    }
    return frame::kOk;
}

int16_t read_spindle_names_ex(LibHandle* h, uint32_t* count, uint16_t scope, uint8_t* out, uint32_t capacity) {
    frame::reset_call_context(h);
    const uint32_t n = scope != 0 ? frame::get_node_spindle_total(h) : frame::get_path_spindle_count(h);
    if (n < 1) return dt::kOutOfRange;
    if (n > capacity) return frame::kBadLength;
    *count = n;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t spindle = static_cast<int32_t>(i), path = h->wPathIndex;
        if (scope != 0 && dt::resolve_node_spindle(spindle, h, &spindle, &path) != dt::kDone) {
            return frame::kControllerData;
        }
        bool numbered = false;
        int16_t r = name_word_is_zero(h, spindle, path, &numbered);
        if (r == frame::kOk) {
            r = spindle_slot(h, spindle, path, numbered, static_cast<uint32_t>(spindle), out + i * kSlotBytes);
        }
        if (r != frame::kOk) return r;
    }
    return frame::kOk;
}

int16_t read_path_unit_count_of_path(LibHandle* h, int16_t kind, int16_t scope, uint16_t* count) {
    frame::reset_call_context(h);
    uint32_t v = 0;
    int32_t d = dt::kDone;
    if (kind == 0) {
        d = dt::read_dt_axis_count(&v, scope, h, h->wPathIndex);
    } else if (kind == 1) {
        d = dt::read_dt_spindle_count(&v, scope, h, h->wPathIndex);
    } else {
        return frame::kBadAttribute;
    }
    if (d != dt::kDone) return frame::kControllerData;
    *count = static_cast<uint16_t>(v);
    return frame::kOk;
}

}  // namespace state

namespace {

constexpr uint32_t kAxisStaging = state::kAxisCapacity * state::kSlotBytes;
constexpr uint32_t kSpindleStaging = state::kSpindleCapacity * state::kSlotBytes;

// Hands out min(count, slots) entries of `entry` bytes, each the first bytes of a slot.
int16_t hand_out(int16_t* count, const uint8_t* slots, uint32_t produced, uint8_t* names, uint32_t entry) {
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(*count), produced);
    *count = static_cast<int16_t>(n);
    for (uint32_t i = 0; i < n; ++i) std::memcpy(names + i * entry, slots + i * state::kSlotBytes, entry);
    return frame::kOk;
}

using SlotReader = int16_t (*)(LibHandle*, int16_t, uint32_t*, uint8_t*);

int16_t slot_front(LibHandle* h, SlotReader read, int16_t form, uint32_t staging, int16_t* count, uint8_t* names,
                   uint32_t entry) {
    if (state::any_null(count, names)) return frame::kBadData;
    if (*count < 1) return frame::kBadLength;
    uint8_t slots[kAxisStaging] = {};
    uint32_t length = staging;
    const int16_t r = read(h, form, &length, slots);
    if (r != frame::kOk) return r;
    return hand_out(count, slots, length / state::kSlotBytes, names, entry);
}

}  // namespace

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_rdaxisname(uint16_t handle, int16_t* count, AxisNameEntry* names) {
    return guarded(handle, NCL_GUARD(cnc_rdaxisname), [&](LibHandle* h) {
        return slot_front(h, state::read_axis_names, 0, kAxisStaging, count, reinterpret_cast<uint8_t*>(names),
                          sizeof(AxisNameEntry));
    });
}

NCL_API int16_t cnc_rdspdlname(uint16_t handle, int16_t* count, NameSlot* names) {
    return guarded(handle, NCL_GUARD(cnc_rdspdlname), [&](LibHandle* h) {
        return slot_front(h, state::read_spindle_names, 0, kSpindleStaging, count, reinterpret_cast<uint8_t*>(names),
                          state::kSlotBytes);
    });
}

NCL_API int16_t cnc_rdspdlnamem(uint16_t handle, int16_t* count, NameSlot* names) {
    return cnc_rdspdlname(handle, count, names);
}

NCL_API int16_t cnc_exaxisname(uint16_t handle, int16_t type, int16_t* count, NameSlot* names) {
    return guarded(handle, NCL_GUARD(cnc_exaxisname), [&](LibHandle* h) -> int16_t {
        if (state::any_null(count, names)) return frame::kBadData;
        if (*count < 1) return frame::kBadLength;
        if (type != 0 && type != 1) return frame::kBadAttribute;
        return type == 0 ? slot_front(h, state::read_axis_names, 0, kAxisStaging, count,
                                      reinterpret_cast<uint8_t*>(names), state::kSlotBytes)
                         : slot_front(h, state::read_spindle_names, 0, kSpindleStaging, count,
                                      reinterpret_cast<uint8_t*>(names), state::kSlotBytes);
    });
}

NCL_API int16_t cnc_exaxisname2(uint16_t handle, int16_t type, uint16_t scope, int16_t* count, NameSlot* names) {
    return guarded(handle, NCL_GUARD(cnc_exaxisname2), [&](LibHandle* h) -> int16_t {
        if (state::any_null(count, names)) return frame::kBadData;
        if (*count < 1) return frame::kBadLength;
        if (type != 0 && type != 1) return frame::kBadAttribute;
        static thread_local uint8_t slots[state::kNodeSlots * state::kSlotBytes];
        std::memset(slots, 0, sizeof slots);
        uint32_t n = 0;
        const int16_t r = type == 0 ? state::read_axis_names_ex(h, &n, scope, slots, state::kNodeSlots)
                                    : state::read_spindle_names_ex(h, &n, scope, slots, state::kNodeSlots);
        if (r != frame::kOk) return r;
        return hand_out(count, slots, n, reinterpret_cast<uint8_t*>(names), state::kSlotBytes);
    });
}

NCL_API int16_t cnc_axisnum2(uint16_t handle, int16_t kind, int16_t scope, uint16_t* count) {
    return guarded(handle, NCL_GUARD(cnc_axisnum2), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        return state::read_path_unit_count_of_path(h, kind, scope, count);
    });
}

}  // extern "C"
