// DNC operation: the PC feeds program text into a ring of blocks in the
// controller's memory while the controller executes it.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace programs {

constexpr uint16_t kDncLockCode = 0x106;
constexpr uint32_t kDncNameBytes = 16;

struct DncDiagnosisRecord {
    int16_t sState;
    int16_t sError;
    char Name[kDncNameBytes];
    uint8_t Unused[48];
    uint32_t dwReadIndex;
    uint32_t dwWriteIndex;
    uint32_t dwEmptyCount;
    uint32_t dwBytesSent;
};
static_assert(sizeof(DncDiagnosisRecord) == 84);

int16_t start_dnc(LibHandle* h, char* name);
int16_t write_dnc_data(LibHandle* h, uint32_t* length, const char* data);
int16_t end_dnc(LibHandle* h, int16_t code);
int16_t read_dnc_diagnosis(LibHandle* h, DncDiagnosisRecord* record);

}  // namespace programs
