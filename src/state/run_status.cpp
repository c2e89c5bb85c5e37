// Run status of the selected path, derived from the status words of data
// table 1 (background: data table 110).
#include "src/state/run_status.h"

#include <cstring>

#include "nclink_cnc.h"
#include "src/datatables/readers.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/guard.h"
#include "src/datatables/queries.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace state {
namespace {

using Reader = int32_t (*)(uint32_t*, LibHandle*, int32_t);

struct StatusSources {
    Reader w12, w16, w20, w24, flags;
    bool foreground;
};

constexpr StatusSources kForeground = {dt::read_dt_status_w12, dt::read_dt_status_w16, dt::read_dt_status_w20,
                                       dt::read_dt_status_w24, dt::read_dt_status_flags, true};
constexpr StatusSources kBackground = {dt::read_dt_status_w12_bg, dt::read_dt_status_w16_bg, dt::read_dt_status_w20_bg,
                                       dt::read_dt_status_w24_bg, dt::read_dt_status_flags_bg, false};

// Code of the state word W24; 0 means "decided by the run-state word".
constexpr uint16_t kStateCodes[39] = {
    1,  2,  5,  1,  4,  3,  0,  0,  14, 15, 7,  8,  0,  0,  32, 33, 34, 35, 36, 37,
    38, 26, 27, 28, 31, 26, 27, 29, 12, 10, 11, 0,  0,  9,  14, 39, 40, 41, 43,
};
constexpr bool kStateFallsThrough[39] = {
    false, false, false, false, false, false, true,  true,  false, false, false, false, true,
    true,  false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, true,  true,  false, false, false, false, false, false,
};

uint16_t code_a(int32_t w12, int32_t w16) {
    switch (w12) {
        case -1:
            switch (w16) {
                case 0: return 9;
                case 1: return 8;
                case 2: return 4;
                case 3:
                case 4: return 5;
                case 5: return 4;
                case 6: return 5;
                default: return 2;
            }
        case 0: return 0;
        case 1: return 10;
        case 2: return 1;
        case 3: return 3;
        case 4: return w16 == 3 ? 6 : (w16 == 2 ? 7 : 2);
        case 5: return 1;
        default: return 2;
    }
}

uint16_t run_state_code(int32_t w20) {
    switch (w20) {
        case 0: return 1;
        case 1: return 2;
        case 2:
        case 13:
        case 15:
        case 17:
        case 18: return 3;
        case 3: return 4;
        default: return 0;
    }
}

uint16_t code_b(LibHandle* h, uint32_t w24, int32_t w20) {
    if (w24 < 39 && !kStateFallsThrough[w24]) return kStateCodes[w24];
    const bool p = (h->pNodeContext->cStatusParamByte & 1) != 0;
    switch (w20) {
        case 4: return 7;
        case 5: return frame::get_path_kind_code(h) == frame::kKindCodeT ? 9 : 7;
        case 6: return 2;
        case 7: return 7;
        case 9: return 12;
        case 10: return 10;
        case 11: return 11;
        case 13: return p ? 21 : 16;
        case 15: return p ? 16 : 23;
        case 17: return p ? 42 : 44;
        case 18: return p ? 23 : 46;
        default: return 0;
    }
}

int16_t read_record(LibHandle* h, const StatusSources& src, uint16_t* out) {
    frame::reset_call_context(h);
    const int32_t path = h->wPathIndex;
    uint32_t w12 = 0, w16 = 0, w20 = 0, w24 = 0, f = 0;
    if (src.w12(&w12, h, path) != dt::kDone || src.w16(&w16, h, path) != dt::kDone ||
        src.w20(&w20, h, path) != dt::kDone || src.w24(&w24, h, path) != dt::kDone ||
        src.flags(&f, h, path) != dt::kDone) {
        return frame::kControllerData;
    }
    uint16_t s[kStatusCodes] = {2, 0, 0, 0, 0, 0, 0};
    const int32_t run = static_cast<int32_t>(w20);
    s[0] = code_a(static_cast<int32_t>(w12), static_cast<int32_t>(w16));
    s[1] = run_state_code(run);
    s[6] = code_b(h, w24, run);
    if (f & 0x10) {
        s[4] = 1;
    } else if (run == 8) {
        s[4] = 2;
    }
    if (s[4] != 0) s[1] = 0;
    if (f & 0x01) {
        s[5] = 1;
    } else if (f & 0x0C) {
        s[5] = 2;
    } else if (src.foreground && (f & 0x104000)) {
        s[5] = 3;
    }
    s[2] = (f & 0x40) ? 2 : ((f & 0x20) ? 1 : 0);
    s[3] = (f & 0x80) ? 1 : 0;
    std::memcpy(out, s, sizeof s);
    return frame::kOk;
}

}  // namespace

int16_t read_status_record(LibHandle* h, uint16_t* out) { return read_record(h, kForeground, out); }
int16_t read_status_record_bg(LibHandle* h, uint16_t* out) { return read_record(h, kBackground, out); }

int16_t read_status_record2(LibHandle* h, uint16_t* out) {
    uint16_t record[kStatusCodes] = {};
    const int16_t r = read_status_record(h, record);
    if (r != frame::kOk) return r;
    const int32_t path = h->wPathIndex;
    uint16_t paths = frame::get_path_count(h);
    if (paths > kMaxPaths) paths = kMaxPaths;
    uint16_t words[kMaxPaths] = {};
    uint16_t state = 0, node_word = 0, path_word = 0;
    if (dt::read_dt_paths_h0_t164(words, h, paths) != dt::kDone || dt::read_dt_status_h38(&state, h, path) != dt::kDone ||
        dt::read_dt_statinfo2_word(&node_word, h) != dt::kDone ||
        dt::read_dt_path_h2_t164(&path_word, h, path) != dt::kDone) {
        return frame::kControllerData;
    }
    uint16_t mine = path < kMaxPaths ? words[path] : 0;
    if (mine == 0) {
        for (uint16_t p = 0; p < paths; ++p) {
            if (static_cast<int16_t>(words[p]) == 2) {
                mine = 2;
                break;
            }
        }
    }
    std::memcpy(out, record, sizeof record);
    out[7] = mine;
    out[8] = state;
    out[9] = node_word;
    out[10] = static_cast<int16_t>(path_word) == 2 ? 1 : 0;
    return frame::kOk;
}

int16_t read_status_word0(LibHandle* h, uint16_t* out) {
    frame::reset_call_context(h);
    uint32_t f = 0;
    if (dt::read_dt_status_flags(&f, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    *out = (f & 0x1000) ? 2 : ((f & 0x2000) ? 3 : ((f & 0x800) ? 1 : 0));
    return frame::kOk;
}

int16_t read_status_word1(LibHandle* h, uint16_t* out) {
    frame::reset_call_context(h);
    // The path-type flag of the path record stands for the flag this word
    // reports (parameter 9820 bit 6 together with offset kind 10).
    if (!frame::get_path_record(h)->cPathTypeFlag) {
        *out = 0;
        return frame::kOk;
    }
    uint8_t type = 0;
    if (dt::read_dt_path_type(&type, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    *out = type == 1 ? 1 : 0;
    return frame::kOk;
}

int16_t read_status_flag_code(LibHandle* h, uint16_t* out) {
    frame::reset_call_context(h);
    uint32_t f = 0;
    if (dt::read_dt_status_flags(&f, h, h->wPathIndex) != dt::kDone) return frame::kControllerData;
    const uint32_t v = (f >> 15) & 0x17;
    *out = 0;
    switch (v) {
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
        case 18:
        case 20: *out = static_cast<uint16_t>(v); break;
        default: break;
    }
    return frame::kOk;
}

int16_t read_dtsv_info(LibHandle* h, uint16_t* out) {
    frame::reset_call_context(h);
    uint16_t word = 0;
    if (dt::read_dt_dtsv_word(&word, h) != dt::kDone || static_cast<int16_t>(word) < 0) return frame::kNoCapability;
    *out = word;
    return frame::kOk;
}

}  // namespace state

using frame::guarded;

extern "C" {

NCL_API int16_t cnc_statinfo(uint16_t handle, StatusInfoRecord* info) {
    return guarded(handle, NCL_GUARD(cnc_statinfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        int16_t r = state::read_status_word0(h, &info->wFlagCode);
        if (r == frame::kOk) r = state::read_status_word1(h, &info->wPathWord);
        if (r == frame::kOk) r = state::read_status_record(h, info->wStatus);
        return r;
    });
}

NCL_API int16_t cnc_statinfo2(uint16_t handle, StatusInfoRecord2* info) {
    return guarded(handle, NCL_GUARD(cnc_statinfo2), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        int16_t r = state::read_status_word0(h, &info->wFlagCode);
        if (r == frame::kOk) r = state::read_status_word1(h, &info->wPathWord);
        if (r == frame::kOk) {
            uint16_t words[state::kStatusCodes + 4] = {};
            r = state::read_status_record2(h, words);
            if (r == frame::kOk) {
                std::memcpy(info->wStatus, words, sizeof info->wStatus);
                info->wPathsWord = words[7];
                info->wStateWord = words[8];
                info->wNodeWord = words[9];
                info->wPathFlag = words[10];
            }
        }
        return r;
    });
}

NCL_API int16_t cnc_statinfo_bg(uint16_t handle, StatusInfoRecord* info) {
    return guarded(handle, NCL_GUARD(cnc_statinfo_bg), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        info->wFlagCode = 0;
        return state::read_status_record_bg(h, info->wStatus);
    });
}

NCL_API int16_t cnc_statinfo_tqx(uint16_t handle, StatusInfoRecord* info) {
    return guarded(handle, NCL_GUARD(cnc_statinfo_tqx), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        return state::read_status_flag_code(h, &info->wPathWord);
    });
}

NCL_API int16_t cnc_dtsvinfo(uint16_t handle, uint16_t* word) {
    return guarded(handle, NCL_GUARD(cnc_dtsvinfo), [&](LibHandle* h) -> int16_t {
        if (word == nullptr) return frame::kBadData;
        return state::read_dtsv_info(h, word);
    });
}

}  // extern "C"
