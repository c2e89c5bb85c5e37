// The PMC part's work areas: one per handle, one per node and process. The
// frame allocates them by the sizes the entry points report and never looks
// inside; everything here is host order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/frame/libhandle.h"

namespace pmc {

constexpr int kNodes = 8;
constexpr int kMaxPmcPaths = 4;
constexpr int kMaxCncPaths = 10;
constexpr int kOverrideBlocksPerPath = 12;  // six of the first table, then six of the second
constexpr int kOverrideGroups = 6;
constexpr uint32_t kMaxObjectVersions = 12;
constexpr uint32_t kExchangeBufferSize = 476;

// One PMC memory area as the controller describes it (36 bytes, the same
// layout as in controller memory).
struct PmcAreaRecord {
    uint16_t wPath;
    uint16_t wLetter;
    uint32_t dwFirstByte;
    uint32_t dwByteCount;
    uint32_t dwStatedAddress;
    uint32_t dwLinkAddress;
    uint16_t wAttributes;
    uint8_t cReserved22;
    uint8_t cVioType;
    uint32_t dwVioFirstByte;
    uint32_t dwReserved28;
    uint32_t dwBitImageAddress;
};
static_assert(sizeof(PmcAreaRecord) == 36, "area record is 36 bytes");
static_assert(offsetof(PmcAreaRecord, wAttributes) == 20 && offsetof(PmcAreaRecord, dwBitImageAddress) == 32,
              "area record offsets");

struct PmcOverrideBlock {
    uint32_t dwAddress[3];
    uint32_t dwSize;
};

struct PmcCncSignalArea {
    uint32_t dwAddress0;
    uint32_t dwAddress1;
    uint16_t wSize0;
    uint16_t wSize1;
};

struct PmcNodeWorkArea {
    uint16_t wNodeWord;  // always 0
    uint16_t wPathCount;
    uint32_t dwLanguage;
    uint32_t dwUnitType[kMaxPmcPaths];
    PmcAreaRecord* pAreaTable;
    PmcAreaRecord* pFirstArea[kMaxPmcPaths];
    uint16_t wAreaCount[kMaxPmcPaths];
    uint32_t dwDtControlAddress[kMaxPmcPaths];
    uint16_t wDtControlSize[kMaxPmcPaths];
    uint32_t dwErControlAddress[kMaxPmcPaths];
    uint16_t wErControlSize[kMaxPmcPaths];
    uint32_t dwTitlePairSlot[kMaxPmcPaths];
    uint32_t dwProgramPairSlot[kMaxPmcPaths];
    uint32_t dwEntry8PairSlot[kMaxPmcPaths];
    uint32_t dwEntry9PairSlot[kMaxPmcPaths];
    PmcOverrideBlock Override[kMaxPmcPaths][kOverrideBlocksPerPath];
    int32_t iPollLimit;
    uint64_t qwWindowAddress;
    uint32_t dwWindowSize;
    uint32_t dwVersionTable[kMaxPmcPaths];
    uint32_t dwVersionCount[kMaxPmcPaths];
    uint64_t qwUnitBlockAddress[kMaxPmcPaths];
    uint32_t dwUnitBlockSize[kMaxPmcPaths];
    uint32_t dwDtGroupLimit[kMaxPmcPaths];
    uint32_t dwErGroupLimit[kMaxPmcPaths];
    PmcCncSignalArea CncArea[kMaxCncPaths];
};

struct PmcHandleWorkArea {
    LibHandle* pOwner;
    PmcNodeWorkArea* pNodeArea;
    uint16_t wCurrentPath;
    uint16_t wDetailNumber;
    uint16_t wDetailData;
    uint16_t wNodeWordCopy;
    uint64_t qwWindowAddress;
    uint32_t dwWindowCapacity;
    int32_t iLanguage;  // -1: the controller's language
    void* pParamTextState;
};

constexpr uint32_t kPmcHandleWorkAreaSize = 48;
constexpr uint32_t kPmcNodeWorkAreaSize = 1208;

// The gateway lays a handle work area right behind a LibHandle, and the frame
// sizes both areas from these numbers: the records must be exactly this big
// on every build.
static_assert(sizeof(PmcHandleWorkArea) == kPmcHandleWorkAreaSize, "PMC handle work area is 48 bytes");
static_assert(sizeof(PmcNodeWorkArea) == kPmcNodeWorkAreaSize, "PMC node work area is 1208 bytes");
static_assert(offsetof(PmcHandleWorkArea, qwWindowAddress) == 24 && offsetof(PmcHandleWorkArea, pParamTextState) == 40,
              "handle work area offsets");
static_assert(offsetof(PmcNodeWorkArea, Override) == 184 && offsetof(PmcNodeWorkArea, iPollLimit) == 952 &&
                  offsetof(PmcNodeWorkArea, qwWindowAddress) == 960 && offsetof(PmcNodeWorkArea, CncArea) == 1088,
              "node work area offsets");

inline PmcHandleWorkArea* get_pmc_handle_area(const LibHandle* h) {
    return h != nullptr ? static_cast<PmcHandleWorkArea*>(h->pPmcHandleArea) : nullptr;
}

inline PmcNodeWorkArea* node_area_of(const PmcHandleWorkArea* hwa) {
    return hwa != nullptr ? hwa->pNodeArea : nullptr;
}

}  // namespace pmc

