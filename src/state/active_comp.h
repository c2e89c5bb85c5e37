// Compensation and coordinate-conversion data in force on the current path:
// one mailbox read each, whose answer words are picked into a word array.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace state {

// Room of every readout's word array: a header word, a mask word and four
// words for each of the 72 axes a path can have.
constexpr uint32_t kCompWords = 2 + 4 * 72;

// Each fills `words` (kCompWords entries, the unused ones zero).
int16_t read_radofs(LibHandle* h, uint32_t* words);
int16_t read_lenofs(LibHandle* h, uint32_t* words);
int16_t read_fixcycle(LibHandle* h, uint32_t* words);
int16_t read_cdrotate(LibHandle* h, uint32_t* words);
int16_t read_3dcdcnv(LibHandle* h, uint32_t* words);
int16_t read_mirimage(LibHandle* h, uint32_t* words);
int16_t read_scaling(LibHandle* h, uint32_t* words);
int16_t read_3dtofs(LibHandle* h, uint32_t* words);
// The readout the remote executor has no data for: 1, nothing written.
int16_t read_modal_readout_stub(LibHandle* h, uint32_t* words);

}  // namespace state
