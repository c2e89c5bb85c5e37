// The per-node record of one process, shared by that process's handles of
// the node. The first handle of a node fills it from controller memory; the
// readers fill its caches.
#pragma once

#include <cstddef>
#include <cstdint>

struct LibHandle;

constexpr int kMaxPaths = 10;
constexpr int kMaxMailboxes = 5;
constexpr int kMailboxClasses = 4;
constexpr int kTableCacheSlots = 74;
constexpr int kMaxPageBitmapWords = 256;
constexpr int kMaxNumberRanges = 8;
constexpr uint32_t kNoReplaceProgram = 0xFFFFFFFF;  // dwReplaceProgramNumber: none

// A host copy of one controller descriptor.
struct DescriptorRecord {
    uint32_t dwEntryOffset;  // window offset of the entry
    uint32_t dwWord4;
    uint32_t dwLinkOffset;   // offset of the link word
    uint32_t dwWord28;
    uint16_t wWord2;
    uint16_t wLinkSpace;     // space of the link word
    uint16_t wWord26;
    uint16_t wCount;
    uint16_t wBlockSize;
};

struct MailboxAddress {
    uint16_t wSpace;
    uint16_t wWord;
    uint32_t dwOffset;
};

// Address translation in the controller's paged memory region.
struct PageMap {
    uint32_t dwEntriesAddress;  // link address of data table 131; 0: no paged region
    uint32_t dwPhysicalBase;
    uint32_t dwSlotStride;
    uint32_t dwLogicalBase;
    uint32_t dwPageSize;
    uint32_t dwEntryCount;
    uint32_t dwBitmapAddress;
    uint32_t dwBitmapWords;
};

// Who holds a mailbox between calls: an asynchronous request waiting to be
// collected, or a transfer stream.
struct MailboxReservation {
    LibHandle* pOwner;
    uint16_t wResCommand;
    uint16_t wResPathNo;
    uint8_t cPending;
    uint8_t cStreamWay;  // frame::StreamWay of an open stream
    // The family's own end of what it keeps (a stream's cancel, a stop word), run
    // when the owner goes without ending it: its close, eth_exit, the process's exit.
    void (*pEndStep)(LibHandle* owner, uint32_t index, uint32_t cls);
    uint32_t dwCallSerial;  // the owner's call that kept it (LibHandle::dwCallSerial)
};

struct NumberRange {
    uint32_t dwFirst;
    uint32_t dwLast;
    uint16_t wKind;
};

// One line of the option-board configuration read at open.
struct VrexLine {
    uint16_t wSlaves;
    uint16_t wPulseModules;
};
constexpr int kMaxVrexLines = 8;

struct DiagRangeEntry {
    int32_t iStartNumber;
    int32_t iRecord;
};
constexpr int kDiagRangeStarts = 9;

struct ToolOffsetMapEntry {
    uint32_t dwWords[4];
};
struct ToolOffsetMemoryMap {
    uint32_t dwBlockStride;  // bytes from one block of elements to the next
    ToolOffsetMapEntry Entries[12];
};

struct ToolOffsetColumn {
    uint8_t cPresent;
    uint8_t cAreaIndex;
    uint16_t wWord;
};
struct ToolOffsetLayout {
    uint32_t dwUnitFlagAddress;  // data table 40 of the path, +20
    uint32_t dwDecimalsAddress;  // data table 17 of the path, +8
    uint32_t dwFigures4;         // data table 17 of the path, +4
    uint32_t dwWord0;            // data table 80 of the path, +0
    uint32_t dwWord4;            // data table 80 of the path, +4
    uint32_t dwWord6;            // the first word of the record the path refers to
    ToolOffsetColumn Columns[32];
};

constexpr int kCommandAddressSlots = 20;
struct CommandAddressSlot {
    uint8_t cLetter;
    uint8_t cLetter2;
    uint8_t Reserved[2];
    uint32_t dwOccurrence;
    uint32_t dwValueIndex;
    uint32_t dwLetterAddress;
};

// Per-path settings read at open.
struct PathRecord {
    uint16_t wOffsetKind;
    uint32_t dwOffsetWord;
    uint8_t cDualKind;
    uint8_t cOffsetFlag2;
    uint8_t cOffsetFlag3;
    ToolOffsetLayout ToolOffsets;
    uint32_t dwCount13;
    uint32_t dwCount14;
    uint32_t dwPair16[2];
    uint16_t wWord17;
    uint32_t dwRange1035[4];
    uint8_t cParam9928Flag;
    uint16_t wParam9928Word;
    uint32_t dwCommandAddressCount;
    CommandAddressSlot CommandAddresses[kCommandAddressSlots];
    uint8_t cPathTypeFlag;  // parameter 9820 bit 6 together with offset kind 10
    uint8_t cPathTypeCache;
    uint32_t dwWord5B;
    uint8_t cEightDigitPrograms;
    uint8_t cPcodeKinds[3];
    uint32_t dwPcodeLimits[3][3];
    uint32_t dwPcodeAreaCounts[2];
    uint16_t wPcodeAreaWords[2];
    uint8_t cAnswer69;
    int32_t iPair69[2];
    uint8_t cFlag70;
    uint8_t cPcodeExt;
    uint8_t cPcodeExtByte;
    uint32_t dwPcodeExtCount;
    uint16_t wPcodeExtWord;
    uint8_t cMessageTypes[2];
    uint8_t cMessageFlag;
    uint8_t cOffsetKind10;
    uint32_t dwAxisMask1006[3];  // parameter 1006 bit 3: axis index i at bit (i mod 32) of word i / 32
    uint8_t PunchPathFlags[6];
    uint8_t ToolFreeTableFlag;
    uint32_t dwAxisFlags;   // per-axis background scaling bits
};

// One sampling channel's place in the stream's frames.
struct SamplingChannelEntry {
    uint32_t dwSampleLimit;
    uint16_t wMultiple;     // samples of the channel in each frame
    uint32_t dwRemainder;   // sample limit modulo multiple: samples in a short last frame
};
struct SamplingChannelTable {
    SamplingChannelEntry Entries[8];
    int16_t wFrameSum;              // samples in one frame (the sum of the multiples)
    uint32_t DeliveredCounts[8];    // samples handed to each channel since the last start
    // The handle whose set-up the controller took last (null: none, or
    // cleared): only it starts and reads by this layout. Its set-up request
    // as sent, so that a start can give it to the controller again (another
    // process may have set the controller's channels since).
    const LibHandle* pOwner;
    uint16_t wSetupCommand;
    uint16_t wSetupChannels;
    uint16_t wSetupTriggers;
    uint16_t wSetupWords;
    uint32_t dwSetupWords[5 * 8 + 4 * 16];
};

struct NodeContext {
    // 1. Node limits and counts.
    uint16_t wMaxAxes;        // maximum axes per path (32, 48 or 72)
    uint16_t wMaxSpindles;    // maximum spindles per path (8, 16 or 32)
    uint16_t wNodeLimitB;
    uint16_t wNodeLimitA;
    uint16_t wConst3;
    uint16_t wAxisTotal;
    uint16_t wServoAxisTotal;
    uint16_t wSpindleTotal;
    uint16_t wPathCount;
    uint16_t wNodeWord;
    uint16_t wZero;
    // 2. Type characters: the controller's type code, two path letters, two texts.
    char cTypeCode[2];
    char cPathLetters[2];
    uint8_t NodeText1[4];
    uint8_t NodeText2[4];
    // 3. Node flags and the capability word (dwExtFunc is its bit 0).
    uint16_t wNodeFlags;
    uint16_t wCapability;
    uint16_t wCapabilityCopy;
    uint16_t wModelKind;
    // 4. Parameter flags.
    uint32_t dwParamFlags;
    uint32_t dwParamFlags2[3];
    // 5. Per-path information.
    uint16_t PathInfo[kMaxPaths][10];
    // 6. Data-table directory.
    uint16_t wDirSpace;
    uint32_t dwDirOffset;
    int32_t iDirStateCopy;
    int32_t iDirCountCopy;
    // 7. Transfer descriptors per path.
    uint32_t dwTransferTableOffset[kMaxPaths];
    uint16_t wTransferCount[kMaxPaths];
    // 8. Mailbox addresses by class, path and index.
    MailboxAddress MailboxAddressTable[kMailboxClasses][kMaxPaths][kMaxMailboxes];
    // Bytes a request may take from +64 of each mailbox above (0: none),
    // measured once when the table is read.
    uint32_t MailboxRoomTable[kMailboxClasses][kMaxPaths][kMaxMailboxes];
    // 9. DNC descriptor per path.
    DescriptorRecord DncDescriptor[kMaxPaths];
    // 10. Caches.
    int32_t iAxisMaxCache;
    int32_t iSpindleMaxCache;
    uint32_t TableAddressCache[kTableCacheSlots];
    PageMap Pages;
    // 11. Settings and words of the open.
    uint16_t wOpenWords[2];   // read back by a remote command after a good open (3 and 0)
    uint16_t wCommandVariant;
    uint32_t GraphicsRing[4];
    uint32_t dwNodeReady;
    uint16_t wNumberRangeCount;
    NumberRange NumberRanges[kMaxNumberRanges];
    uint16_t wReserved11;       // retired: the history formats follow wTransferSelector
    // Node settings read at open.
    uint16_t wVrexLines;
    VrexLine Vrex[kMaxVrexLines];
    uint32_t ParamRanges[6];    // counts, first and last numbers: catalogue record, scan
    uint32_t SettingRanges[6];
    uint32_t DiagHeader[3];
    uint16_t wDiagRangeCount;
    DiagRangeEntry DiagRanges[kDiagRangeStarts];
    ToolOffsetMemoryMap ToolOffsetMap;
    ToolOffsetMemoryMap ToolOffsetMapBg;
    uint8_t cMacroWriteRemap;   // parameter writes of macro data go to the remapped command
    uint8_t cFlag10Option;      // exchange flag 0x10 may be dropped with library option 32
    uint8_t cDncFlag;
    uint8_t ToolManagementFlag;
    uint16_t wTransferSelector;
    // 12. Per-path records.
    PathRecord Paths[kMaxPaths];
    uint8_t cStatusParamByte;
    // 13. Program transfer: the number of the last replace-and-select
    // download of any handle of the node (0xFFFFFFFF: none).
    uint32_t dwReplaceProgramNumber;
    // Program features of the node: kFeatureDirectPointer, kFeatureSkipToMarker.
    uint16_t wFeatureWord;

    // ---- Live state: set up by the node's handles after the open. ----
    // Everything from here to the end stays when the node is read again in
    // place (only the part before Reservations is read from the controller
    // and replaced): state that the handles keep across calls belongs here
    // and nowhere above.
    MailboxReservation Reservations[kMaxMailboxes][kMailboxClasses];
    // 14. Sampling: the channel layout of the node's sampling stream, shared
    // by its handles in the process, and the channel count of the last garvo
    // start (the garvo record length).
    SamplingChannelTable Sampling;
    uint16_t wGarvoChannelCount;
};

// What a node read fills and a re-read replaces: the record up to its live
// state.
constexpr size_t kNodeRecordReadBytes = offsetof(NodeContext, Reservations);
static_assert(offsetof(NodeContext, Sampling) >= kNodeRecordReadBytes &&
                  offsetof(NodeContext, wGarvoChannelCount) >= kNodeRecordReadBytes,
              "live per-node state lies in the record's last part");

constexpr uint16_t kFeatureDirectPointer = 0x0001;  // active pointer through data tables 137 and 150
constexpr uint16_t kFeatureSkipToMarker = 0x0002;   // executing-block text starts at the marked block
