// The work coordinate shift of lathe paths: the implementations behind the
// shift exports (s the selector, a the axis, c the count in and out).
#pragma once

#include <cstdint>

#include "nclink_common.h"
#include "src/frame/libhandle.h"

namespace workofs {

int16_t read_wkcdshft(LibHandle* h, uint16_t s, uint16_t a, uint32_t* c, ScaledValue* v);
int16_t read_wkcdsfms(LibHandle* h, uint16_t s, uint16_t a, uint32_t* c, ScaledValue* v);
int16_t read_wkcdshft_bg(LibHandle* h, uint16_t s, uint16_t a, uint32_t* c, ScaledValue* v);
int16_t write_wkcdshft(LibHandle* h, uint16_t s, uint16_t a, uint32_t c, const ScaledValue* v);
int16_t write_wkcdsfms(LibHandle* h, uint16_t s, uint16_t a, uint32_t c, const ScaledValue* v);
int16_t read_wksft_input_range(LibHandle* h, int16_t axis, ScaledValue* entry0, ScaledValue* entry1,
                               uint32_t* flags);

}  // namespace workofs
