// The PMC parameters of the current PMC path (timers T, counters C, keep
// relays K, the data table D with its control groups, extra relays E) as one
// text of lines, read out or written back in pieces between a start and an
// end. The transfer freezes the areas' ranges and the data-table groups at
// its start; its state hangs off the handle's PMC work area.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/pmc/services/control_groups.h"

namespace pmc {

constexpr uint32_t kTextRanges = 10;
constexpr uint32_t kTextGroups = 100;
constexpr uint32_t kTextAreas = 5;  // T, C, K, D, E

struct PmcTextRange {
    uint32_t dwFirst;
    uint32_t dwLast;
};

struct PmcTextRangeList {
    uint32_t dwCount;
    PmcTextRange Range[kTextRanges];
};

struct PmcParamTextState {
    uint16_t wUnitType;
    uint16_t wLineCount;
    int16_t sSection;
    uint16_t wItem;
    uint16_t wCntlLine;
    PmcTextRangeList astRange[kTextAreas];
    uint32_t GrpNum;
    PmcControl astPmcControl[kTextGroups];
    uint16_t wTextError;
    uint16_t wTextErrCode;
    uint16_t wTextErrLine;
    char szTypeName[6];  // the first five characters of the type name, upper case
};

int16_t start_param_text(LibHandle* h, bool write);
int16_t read_param_text(LibHandle* h, int32_t* length, char* buffer);
int16_t write_param_text(LibHandle* h, int32_t* length, const char* text);
int16_t end_param_text(LibHandle* h);

// Frees a transfer still open on the handle (at its close).
void drop_param_text(PmcHandleWorkArea* hwa);

}  // namespace pmc
