// Transfers between the PMC and the controller's devices: every one is a
// single window request that the controller carries out on its own; the
// library keeps nothing between the calls of a transfer.
#pragma once

#include <cstdint>

#include "nclink_pmc_transfers.h"
#include "src/frame/libhandle.h"

namespace pmc {

// The requests, one row each (command, shape, parameters, reply).
enum class Xfer {
    kMcardWriteSeqProgram, kMcardWritePmcParameter, kMcardWriteTraceResult, kMcardReadFile, kMcardCompareFile,
    kMcardDeleteFile, kMcardFormat, kMcardReadDirectory, kMcardReadFileStatus, kMcardReadFileCount,
    kFlashromWriteSeqProgram, kFlashromReadSeqProgram, kFlashromCompareSeqProgram,
    kVobraWriteSeqProgram, kVobraWritePmcParameter, kVobraReadFileByNumber, kVobraReadFileByName,
    kVobraCompareFileByNumber, kVobraCompareFileByName, kVobraDeleteFileByNumber, kVobraDeleteFileByName,
    kVobraDeleteAllFiles, kVobraSetCommParameter, kVobraGetCommParameter, kVobraInitCommParameter,
    kVobraReadDirectory, kVobraReadFileStatus, kVobraReadFileCount,
    kRs232cWriteSeqProgram, kRs232cWritePmcParameter, kRs232cRead, kRs232cCompare, kRs232cSetCommParameter,
    kRs232cGetCommParameter, kRs232cInitCommParameter,
    kGetDefaultFilename, kGetTransferStatus, kAbortTransfer, kResumeTransfer, kAbortAllTransfer,
    kMcardWritePmcMessage, kFlashromWriteMessage, kFlashromReadMessage, kFlashromCompareMessage,
};

// What a request takes: `a`, `b`, `c` go out as the row says, `number`
// is a file number, `out` the caller's answer word or record, `in` the
// caller's communication parameters.
struct XferArgs {
    uint32_t a = 0, b = 0, c = 0;
    const char* name = nullptr;
    uint32_t id = 0;
    int32_t number = 0;
    void* out = nullptr;
    const void* in = nullptr;
};

int16_t run_transfer(LibHandle* h, Xfer request, const XferArgs& args);

// The caller's record of a started transfer (u32 values in host order).
struct PmcStartTransferRecord {
    uint32_t R0, R1, R2, R3, R4, R5, R6;  // R6 = 1: the name follows
    const char* name;
    uint32_t id;
};

// Window command 177 under the PMC export frame; not exported. `out` may
// be null.
int16_t start_pmc_transfer(uint16_t handle, uint32_t* out, const PmcStartTransferRecord* record);

}  // namespace pmc
