// The per-handle record. One layout serves the whole library: the frame's
// own fields and those that the other families keep per handle. The gateway
// places a PMC handle work area right behind a LibHandle in its caller-owned
// work area, so the size is fixed at 384 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct NodeContext;

// wClosing: how a close treats the handle's PMC permissions.
// kClosingReturns: they are being returned, outside GlobalLibLock (the
// controller may be waited for); kClosingDrops: they were returned already,
// or the close must not wait for the controller (ended threads' slots, exit,
// the loader lock): the records are dropped, nothing is sent.
constexpr uint16_t kClosingReturns = 1;
constexpr uint16_t kClosingDrops = 2;

struct LibDetailError {
    uint16_t wNumber;
    uint16_t wDataNumber;
};

struct LibHandle {
    NodeContext* pNodeContext;        // shared by the node's handles in this process
    void* pPmcNodeArea;               // the node's PMC work area
    void* pPmcHandleArea;             // fixed per slot
    uint32_t dwAddrBias;              // added to window offsets by ring readers; 0 per call
    uint16_t wPathIndex;              // current path index, per call
    uint16_t wPathNo;                 // selected path number, 1-based
    uint16_t wNode;                   // node number
    uint16_t wReinit;                 // read the node again at open
    uint16_t wRestartMarker;          // marker copy compared by the link check
    uint8_t cWaitLock;                // exchange waits for a held mailbox mutex
    uint8_t cDncWait;                 // read by the DNC end function
    uint8_t cCountPolls;              // exchange counts its polls
    uint8_t cReserved0;
    uint16_t wMailboxCount;           // mailboxes per class
    uint8_t cOpenDone;                // 0 only while the open-time requests run
    uint8_t cReserved1;
    LibDetailError DetailError;
    uint16_t wMacType;
    uint16_t wPmcMacType;
    uint16_t wStreamCommand;          // command of an open program transfer stream
    uint16_t wDncRingState;
    uint8_t cDncActive;               // the three DNC marks
    uint8_t cDncMark2;
    uint8_t cDncMark3;
    uint8_t cUploadEnded;             // upload or SRAM read state
    uint16_t wDncPathNumber;
    uint16_t wReserved2;
    uint32_t dwHistoryCounters[5];
    uint8_t cHistoryState;
    uint8_t cParamMode;
    uint8_t cLibOpt2;
    uint8_t cParamFlag;
    uint16_t wSamplingChannelCount;
    int16_t iServoWriteEndResult;     // the servo-data write end's first phase, given by its second
    int32_t iAxisCountCache;          // per-call caches of the current path's counts
    int32_t iServoAxisCountCache;
    int32_t iSpindleCountCache;
    uint16_t wAxisCountCachePath;     // path index that filled each cache
    uint16_t wServoAxisCountCachePath;
    uint16_t wSpindleCountCachePath;
    uint8_t cMacroMode;
    uint8_t cAsyncBusy;               // why the last mailbox operation was refused
    uint8_t cLibOpt0;                 // compatibility mode
    uint8_t cLegacyResultFlag;        // program-operation flag
    uint8_t cLibOpt1;
    uint8_t cLibOpt9;
    uint8_t cLibOpt4;
    uint8_t cReserved4;
    uint16_t wLibOpt6;
    uint8_t cLibOpt8;
    uint8_t cLibOpt16;
    uint8_t cLibOpt32;
    uint8_t cLibOpt64;
    uint8_t cLibOpt128;
    uint8_t cLibOpt2048;
    uint8_t cLibOpt256;
    uint8_t cLibOpt512;
    uint8_t cLibOpt1024;
    uint8_t cLibOpt3;
    uint8_t cLibOpt4096;
    uint8_t cReserved5;
    uint32_t dwFlashState[6];         // flash-ROM transfer state words
    uint16_t wFlashWord;
    uint8_t cFlashTransferState;      // 0 none, 1 get, 2 put, 3 SRAM backup upload
    uint8_t cFlashTransferEnd;
    uint8_t cAxisDataFlag;
    uint8_t cLibOpt5;                 // stored inverted: 1 means option value 0
    uint16_t wCodePage;
    uint8_t cProgReadFlag;
    uint8_t cFolderPathsHeld;         // an asynchronous folder read holds the other paths
    uint16_t wLibOpt10;
    uint16_t wBoardNo;
    uint16_t wFlashEndMode;
    uint32_t dwReserved7;
    uint64_t qwBoardMailbox[5];       // board areas 1, 2, 3, 4 and 6
    uint16_t wHandle;
    uint16_t wReserved8;
    uint32_t dwOwnerThread;
    uint32_t dwExtFunc;               // capability flag
    int16_t StickyLinkError;
    uint16_t wClosing;                // kClosingReturns / kClosingDrops while the slot closes
    uint32_t dwInUse;
    uint32_t dwBusy;
    uint32_t dwBoardInfo[2];          // board-information words written at open
    uint16_t wEthInitWord;            // stored by the gateway start
    uint8_t cPrmCatalogueLimit;       // parameter implementations stop at 29999
    uint8_t cPcodeRangeCheck;
    uint32_t dwGatewayDirection;      // the direction of the gateway stream hooks below
    void* pGatewaySegmentFn;          // gateway stream hooks
    void* pGatewayEndFn;
    uint8_t* pGatewayEndOfData;
    uint32_t DisplayBlockOffset;
    uint16_t DisplayBlockSpace;
    uint16_t DisplayFilePosition;
    uint16_t DisplaySeenRunState;
    uint8_t DisplayFileOpen;
    uint8_t DisplayListingOpen;
    uint32_t DisplayEmulation;        // the emulation (its open's number) the area's open or attach served
    uint32_t dwCardCommandBlock;      // memory-card and USB command block
    uint32_t dwCardFileArea;
    uint32_t dwUsbCommandBlock;       // USB memory command block and file area
    uint32_t dwUsbFileArea;
    uint32_t dwCardBufferLength;      // the card block's buffer length as located
    uint32_t dwCallSerial;            // counts the handle's outermost calls: what a call took is told
                                      // from what the handle kept before it
    uint8_t Reserved[56];             // room for the families still to come
};

static_assert(sizeof(LibHandle) == 384, "LibHandle is 384 bytes");
static_assert(offsetof(LibHandle, qwBoardMailbox) % 8 == 0, "board addresses aligned");
static_assert(offsetof(LibHandle, pGatewaySegmentFn) % 8 == 0, "hooks aligned");
