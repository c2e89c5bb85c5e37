// Handle-level exports: detail error, path selection, machine types and the
// library options.
#include <cstddef>
#include <cstring>

#include "nclink_cnc.h"
#include "src/frame/guard.h"
#include "src/frame/libopt.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace frame {
namespace {

uint8_t* field_u8(LibHandle* h, const LibOptionRow& row) { return reinterpret_cast<uint8_t*>(h) + row.offset; }

}  // namespace

const LibOptionRow* find_lib_option(int32_t code) {
    for (const LibOptionRow& row : kLibOptionTable) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

void store_lib_option(LibHandle* h, const LibOptionRow& row, uint32_t value) {
    uint8_t* p = field_u8(h, row);
    switch (row.store) {
        case OptStore::LowByte: *p = static_cast<uint8_t>(value); break;
        case OptStore::LowWord: {
            const uint16_t w = static_cast<uint16_t>(value);
            std::memcpy(p, &w, sizeof w);
            break;
        }
        case OptStore::Inverted: *p = value != 0 ? 0 : 1; break;
        case OptStore::Flag20: *p = value != 0 ? 0x20 : 0; break;
        case OptStore::Flag40: *p = value != 0 ? 0x40 : 0; break;
    }
}

uint32_t read_lib_option(LibHandle* h, const LibOptionRow& row) {
    const uint8_t* p = field_u8(h, row);
    uint16_t w = 0;
    switch (row.read) {
        case OptRead::SignedByte: return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
        case OptRead::Byte: return *p;
        case OptRead::Inverted: return *p != 0 ? 0 : 1;
        case OptRead::SignedWord:
            std::memcpy(&w, p, sizeof w);
            return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(w)));
        case OptRead::Word: std::memcpy(&w, p, sizeof w); return w;
    }
    return 0;
}

}  // namespace frame

using frame::guarded;
using frame::kGuardPlain;

extern "C" {

NCL_API int16_t cnc_getdtailerr(uint16_t handle, CncDetailError* error) {
    return guarded(handle, kGuardPlain, [&](LibHandle* h) -> int16_t {
        if (error == nullptr) return frame::kBadData;
        uint16_t number = 0, data = 0;
        frame::get_detail_error(h, &number, &data);
        error->wNumber = number;
        error->wDataNumber = data;
        return frame::kOk;
    });
}

NCL_API int16_t cnc_getdtailerr2(uint16_t handle, CncDetailError* error) { return cnc_getdtailerr(handle, error); }

NCL_API int16_t cnc_setdtailerr(uint16_t handle, const CncDetailError* error) {
    return guarded(handle, kGuardPlain, [&](LibHandle* h) -> int16_t {
        if (error == nullptr) return frame::kBadData;
        h->DetailError.wNumber = error->wNumber;
        h->DetailError.wDataNumber = error->wDataNumber;
        return frame::kOk;
    });
}

NCL_API int16_t cnc_getpath(uint16_t handle, uint16_t* path, uint16_t* maxpath) {
    return guarded(handle, kGuardPlain, [&](LibHandle* h) -> int16_t {
        uint16_t p = 0, n = 0;
        const int16_t r = frame::get_current_path(h, &p, &n);
        if (r != frame::kOk) return r;
        if (path == nullptr || maxpath == nullptr) return frame::kBadData;
        *path = p;
        *maxpath = n;
        return frame::kOk;
    });
}

NCL_API int16_t cnc_setpath(uint16_t handle, uint16_t path) {
    return guarded(handle, kGuardPlain, [&](LibHandle* h) { return frame::set_current_path(h, path); });
}

NCL_API int16_t cnc_getmactype(uint16_t handle, uint16_t* type) {
    return guarded(handle, kGuardPlain, [&](LibHandle* h) -> int16_t {
        if (type == nullptr) return frame::kBadData;
        *type = h->wMacType;
        return frame::kOk;
    });
}

NCL_API int16_t cnc_setmactype(uint16_t handle, uint16_t type) {
    return guarded(handle, kGuardPlain, [&](LibHandle* h) -> int16_t {
        h->wMacType = type;
        return frame::kOk;
    });
}

NCL_API int16_t cnc_getpmactype(uint16_t handle, uint16_t* type) {
    return guarded(handle, kGuardPlain, [&](LibHandle* h) -> int16_t {
        if (type == nullptr) return frame::kBadData;
        *type = h->wPmcMacType;
        return frame::kOk;
    });
}

NCL_API int16_t cnc_setpmactype(uint16_t handle, uint16_t type) {
    return guarded(handle, kGuardPlain, [&](LibHandle* h) -> int16_t {
        h->wPmcMacType = type;
        return frame::kOk;
    });
}

NCL_API int16_t cnc_getlibopt(uint16_t handle, int32_t code, void* value, int32_t* size) {
    return guarded(handle, kGuardPlain, [&](LibHandle* h) -> int16_t {
        // A null pointer is refused as by every other export.
        if (size == nullptr || value == nullptr) return frame::kBadData;
        const frame::LibOptionRow* row = frame::find_lib_option(code);
        if (row == nullptr) return frame::kBadAttribute;
        if (static_cast<uint32_t>(*size) < 4) return frame::kBadLength;
        *size = 4;
        const uint32_t v = frame::read_lib_option(h, *row);
        std::memcpy(value, &v, sizeof v);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_setlibopt(uint16_t handle, int32_t code, const void* value, int32_t size) {
    return guarded(handle, kGuardPlain, [&](LibHandle* h) -> int16_t {
        if (value == nullptr) return frame::kBadData;
        const frame::LibOptionRow* row = frame::find_lib_option(code);
        if (row == nullptr) return frame::kBadAttribute;
        if (static_cast<uint32_t>(size) < 4) return frame::kBadLength;
        uint32_t v = 0;
        std::memcpy(&v, value, sizeof v);
        frame::store_lib_option(h, *row, v);
        return frame::kOk;
    });
}

}  // extern "C"
