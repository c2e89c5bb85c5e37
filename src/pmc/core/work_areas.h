// The PMC part's work areas: one per handle, one per node and process. The
// frame allocates them by the sizes the entry points report and never looks
// inside.
#pragma once

#include <cstdint>

struct LibHandle;

struct PmcHandleWorkArea {
    LibHandle* pOwner;
    void* pNodeArea;
    uint16_t wCurrentPath;
    uint16_t wDetailNumber;
    uint16_t wDetailData;
    uint16_t wNodeWordCopy;
    uint64_t qwWindowAddress;
    uint32_t dwWindowCapacity;
    int32_t iLanguage;
    void* pParamTextState;
};

constexpr uint32_t kPmcHandleWorkAreaSize = 48;
constexpr uint32_t kPmcNodeWorkAreaSize = 1208;

static_assert(sizeof(PmcHandleWorkArea) <= kPmcHandleWorkAreaSize, "handle work area fits its size");
static_assert(kPmcHandleWorkAreaSize == 48 && kPmcNodeWorkAreaSize == 1208, "work area sizes");
