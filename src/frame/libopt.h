// The library options of cnc_setlibopt and cnc_getlibopt, each bound to one
// field of the handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/frame/libhandle.h"

namespace frame {

enum class OptStore : uint8_t { LowByte, LowWord, Inverted, Flag20, Flag40 };
enum class OptRead : uint8_t { SignedByte, Byte, Inverted, SignedWord, Word };

struct LibOptionRow {
    int32_t code;
    uint16_t offset;  // of the field in LibHandle
    OptStore store;
    OptRead read;
};

#define NCL_OPT(code, field, store, read) \
    LibOptionRow { code, static_cast<uint16_t>(offsetof(LibHandle, field)), OptStore::store, OptRead::read }

inline constexpr LibOptionRow kLibOptionTable[] = {
    NCL_OPT(0, cLibOpt0, LowByte, SignedByte),       NCL_OPT(1, cLibOpt1, LowByte, SignedByte),
    NCL_OPT(2, cLibOpt2, LowByte, SignedByte),       NCL_OPT(3, cLibOpt3, LowByte, SignedByte),
    NCL_OPT(4, cLibOpt4, LowByte, SignedByte),       NCL_OPT(5, cLibOpt5, Inverted, Inverted),
    NCL_OPT(6, wLibOpt6, LowWord, SignedWord),       NCL_OPT(8, cLibOpt8, Flag20, Byte),
    NCL_OPT(9, cLibOpt9, LowByte, SignedByte),       NCL_OPT(10, wLibOpt10, LowWord, Word),
    NCL_OPT(16, cLibOpt16, Flag20, Byte),            NCL_OPT(32, cLibOpt32, LowByte, SignedByte),
    NCL_OPT(64, cLibOpt64, Flag40, Byte),            NCL_OPT(128, cLibOpt128, LowByte, SignedByte),
    NCL_OPT(256, cLibOpt256, LowByte, SignedByte),   NCL_OPT(512, cLibOpt512, LowByte, SignedByte),
    NCL_OPT(1024, cLibOpt1024, LowByte, SignedByte), NCL_OPT(2048, cLibOpt2048, LowByte, SignedByte),
    NCL_OPT(4096, cLibOpt4096, LowByte, SignedByte),
};

#undef NCL_OPT

const LibOptionRow* find_lib_option(int32_t code);
void store_lib_option(LibHandle* h, const LibOptionRow& row, uint32_t value);
uint32_t read_lib_option(LibHandle* h, const LibOptionRow& row);

}  // namespace frame
