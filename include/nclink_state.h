/* Machine state: the records of positions, dynamic data, feed and spindle
 * data, run status and system information, and their cnc_ functions.
 * Included by nclink_cnc.h. */
#ifndef NCLINK_STATE_H
#define NCLINK_STATE_H

#include <stddef.h>

#include "nclink_common.h"

NCL_EXTERN_C_BEGIN

/* Layouts that grow with the node's maximum number of axes per path (M: 32,
 * 48 or 72) are declared for the largest node; the library writes them at
 * offsets computed from the node's M and never past the length it is given. */
#define NCL_MAX_AXES 72
#define NCL_MAX_SPINDLES 32
#define NCL_MAX_PATHS 10

/* ScaledValue: see nclink_common.h. */

/* ---- Positions ---- */

/* One value per axis from iData[0]: one axis, or every axis of the path. */
typedef struct AxisPositionRecord {
    int16_t wUnused;
    int16_t wAxis; /* the axis argument as given (-1: every axis) */
    int32_t iData[NCL_MAX_AXES];
} AxisPositionRecord;

/* ---- Dynamic data ----
 * iPositions holds up to four groups (absolute, machine, relative, distance
 * to go), each of n values: n = 1 for one axis, else the node's M (8 in
 * compatibility mode); the second group starts at iPositions[n]. */
typedef struct DynamicRecord {
    int16_t wUnused;
    int16_t wAxis;
    int16_t wAlarm;
    int16_t wProgram;     /* executing program number, low 16 bits */
    int16_t wMainProgram; /* main program number, low 16 bits */
    int16_t wUnused2;
    int32_t iSequence;
    int32_t iFeed;
    int32_t iSpindleSpeed;
    int32_t iPositions[4 * NCL_MAX_AXES];
} DynamicRecord;

typedef struct DynamicRecordO8 {
    int16_t wUnused;
    int16_t wAxis;
    int16_t wAlarm;
    int16_t wUnused2;
    int32_t iProgram;
    int32_t iMainProgram;
    int32_t iSequence;
    int32_t iFeed;
    int32_t iSpindleSpeed;
    int32_t iPositions[4 * NCL_MAX_AXES];
} DynamicRecordO8;

typedef struct DynamicRecord2 {
    int16_t wUnused;
    int16_t wAxis;
    int32_t iAlarm;
    int32_t iProgram;
    int32_t iMainProgram;
    int32_t iSequence;
    int32_t iFeed;
    int32_t iSpindleSpeed;
    int32_t iPositions[4 * NCL_MAX_AXES];
} DynamicRecord2;

/* ---- Feed and spindle data ---- */

typedef struct ActualValueRecord {
    int32_t iUnused;
    int32_t iData;
} ActualValueRecord;

/* wData for load, maximum speed and gear; iData for the speeds of
 * cnc_acts2. One value per spindle. */
typedef struct SpindleDataRecord {
    int16_t wSpindle; /* the spindle argument as given */
    int16_t wUnused;
    union {
        int16_t wData[NCL_MAX_SPINDLES];
        int32_t iData[NCL_MAX_SPINDLES];
    } u;
} SpindleDataRecord;

typedef struct SpindleCssRecord {
    uint32_t dwWords[3];
} SpindleCssRecord;

/* Only bytes 0 to 5 are written. */
typedef struct SpindleFeedRecord {
    int32_t iFeed;
    int16_t wValue;
    int16_t wUnwritten;
} SpindleFeedRecord;

/* ---- Run status ---- */

typedef struct StatusInfoRecord {
    uint16_t wFlagCode;   /* from the status flag word */
    uint16_t wPathWord;   /* 1 for a path of the first machine type with the path-type flag */
    uint16_t wStatus[7];  /* the seven status codes */
} StatusInfoRecord;

typedef struct StatusInfoRecord2 {
    uint16_t wFlagCode;
    uint16_t wPathWord;
    uint16_t wStatus[7];
    uint16_t wPathsWord;    /* the paths' table word, 2 when any path reports 2 */
    uint16_t wStateWord;
    uint16_t wNodeWord;
    uint16_t wPathFlag;
} StatusInfoRecord2;

/* ---- System information ---- */

/* Texts without a terminating NUL. */
typedef struct SystemInfoRecord {
    uint16_t wNodeFlags;
    uint16_t wMaxAxes;
    char cTypeCode[2];
    char cSecondPathLetter; /* blank for one path */
    char cFirstPathLetter;
    char cText1[4];
    char cText2[4];
    char cAxes[2]; /* the current path's axis count as two digits */
} SystemInfoRecord;

typedef struct SystemConfigPath {
    uint16_t wKind; /* the two kind characters, the first in the high byte */
    uint16_t wInfo[6];
    uint16_t wUnwritten;
} SystemConfigPath;

/* One entry per path of the node; bytes 20 to 23 and entries past the path
 * count are not written. */
typedef struct SystemConfigRecord {
    uint16_t wMaxAxes;
    uint16_t wMaxSpindles;
    uint16_t wLimitB;
    uint16_t wLimitA;
    uint16_t wAxes;
    uint16_t wServoAxes;
    uint16_t wSpindles;
    uint16_t wPaths;
    uint16_t wNodeWord;
    uint16_t wFlags;
    uint8_t Unwritten[4];
    SystemConfigPath Paths[NCL_MAX_PATHS];
} SystemConfigRecord;

typedef struct SystemSoftRecord {
    uint16_t wNumber;
    uint8_t Data[10];
} SystemSoftRecord;

typedef struct SystemHardRecord {
    uint32_t dwWords[2];
    uint16_t wHalves[6];
} SystemHardRecord;

typedef struct AdConversionRecord {
    int16_t wKind;
    int16_t wNumber;
    uint16_t wValue;
} AdConversionRecord;

/* ---- Axis data by class ---- */

typedef struct AxisDataRecord {
    char cName[4]; /* not zero-terminated when four characters long */
    int32_t iValue;
    int16_t wDecimals;
    int16_t wUnit;
    int16_t wFlags;
    int16_t wUnwritten;
} AxisDataRecord;

/* Bytes 8 to 11: flag, name and suffix for positions and speeds; the first
 * three name characters for the other classes. */
typedef struct AxisElementRecord {
    int32_t iValue;
    int16_t wDecimals;
    int16_t wUnit;
    union {
        struct {
            int16_t wFlag;
            char cName;
            char cSuffix;
        } flagged;
        char cName[4];
    } u;
} AxisElementRecord;

/* ---- Position setters, overlap, torque ---- */

/* Stored amounts at iData[0 .. M-1], converted ones at iData[M .. 2M-1]. */
typedef struct OverlapRecord {
    int16_t wUnused;
    int16_t wAxis;
    int32_t iData[2 * NCL_MAX_AXES];
} OverlapRecord;

typedef struct LoadTorqueRecord {
    uint16_t wKind;
    uint16_t wNumber;
    uint16_t wData[NCL_MAX_AXES];
} LoadTorqueRecord;

typedef struct TorqueLimitRecord {
    int16_t wUnused;
    int16_t wAxis;
    uint16_t wLimits[NCL_MAX_AXES];
} TorqueLimitRecord;

/* ---- Alarms ---- */

typedef struct AlarmStatusRecord {
    uint16_t wUnused[2];
    uint16_t wAlarm;
} AlarmStatusRecord;

/* Entries of the alarm information lists follow each other without gaps,
 * closed by a terminator of all ones (u32 for the wide forms, u16 for the
 * narrow ones). */
typedef struct AlarmNumberEntry { /* numbers only */
    uint32_t dwAxis;
    uint16_t wNumber;
    uint16_t wUnwritten;
} AlarmNumberEntry;
typedef struct AlarmNumberEntryNarrow {
    uint16_t wAxis;
    uint16_t wNumber;
} AlarmNumberEntryNarrow;
typedef struct AlarmInfoEntry {
    uint32_t dwAxis;
    uint16_t wNumber;
    uint16_t wLength;
    char cText[32];
} AlarmInfoEntry;
typedef struct AlarmInfoEntryNarrow {
    uint16_t wAxis;
    uint16_t wNumber;
    uint16_t wLength;
    char cText[32];
} AlarmInfoEntryNarrow;
typedef struct AlarmInfoEntry64 {
    uint32_t dwAxis;
    uint16_t wNumber;
    uint16_t wLength;
    char cText[64];
} AlarmInfoEntry64;

typedef struct AlarmMessageEntry {
    uint32_t dwNumber;
    uint16_t wType;
    uint16_t wAxis; /* 0: none */
    uint16_t wZero;
    uint16_t wLength;
    char cText[32];
} AlarmMessageEntry;
typedef struct AlarmMessageEntry2 {
    uint32_t dwNumber;
    uint16_t wType;
    uint16_t wAxis;
    uint16_t wZero;
    uint16_t wLength;
    char cText[64];
} AlarmMessageEntry2;

typedef struct NochangeInfoEntry {
    uint16_t wBits; /* bits 28 to 31 of the path's word */
    uint16_t wCode;
} NochangeInfoEntry;
typedef struct NochangeInfoRecord {
    uint16_t wCount;
    NochangeInfoEntry Paths[NCL_MAX_PATHS];
} NochangeInfoRecord;

/* ---- Operator messages ---- */

typedef struct OperatorMessageEntry {
    int16_t wNumber;
    int16_t wType;
    int16_t wLength;
    char cText[256];
} OperatorMessageEntry;
/* The short type-4 entry; the entries keep the stride of OperatorMessageEntry. */
typedef struct OperatorMessageEntryShort {
    int16_t wNumber;
    int16_t wType;
    int16_t wLength;
    char cText[28];
} OperatorMessageEntryShort;
typedef struct OperatorMessageEntry2 {
    int16_t wNumber;
    int16_t wType;
    int16_t wLength;
    char cText[64];
} OperatorMessageEntry2;

/* ---- G codes, modal and commanded values ---- */

typedef struct GCodeRecord {
    uint16_t wGroup;
    uint16_t wFlags;
    char cCode[8]; /* zero-terminated, at most 7 characters */
} GCodeRecord;

/* Bytes 6 and 7 are not written. */
typedef struct ModalValueEntry {
    int32_t iValue;
    uint8_t cFlags;
    uint8_t cDecimals;
    uint8_t Unwritten[2];
} ModalValueEntry;

typedef struct ModalRecord {
    int16_t wType;
    int16_t wBlock;
    union {
        uint8_t cCode;
        uint8_t cCodes[25];
        ModalValueEntry Value;
        ModalValueEntry Values[27];
    } u;
} ModalRecord;

typedef struct CommandValueEntry {
    uint8_t cAddress;
    uint8_t cOccurrence;
    uint16_t wFlags;
    int32_t iValue;
    int32_t iDecimals;
} CommandValueEntry;

typedef struct BlockStatusRecord {
    uint16_t wWords[3];
} BlockStatusRecord;

/* ---- Active compensation readouts ---- */

typedef struct RadiusOffsetRecord {
    uint16_t wWords[3];
    uint16_t wUnwritten;
    int32_t iData[2];
} RadiusOffsetRecord;

typedef struct LengthOffsetRecord {
    uint16_t wWord;
    uint16_t wUnwritten;
    int32_t iData[NCL_MAX_AXES];
} LengthOffsetRecord;

typedef struct FixedCycleRecord {
    uint16_t wWords[4];
    int32_t iData[3];
    uint32_t dwData[2];
    int32_t iData2[3];
} FixedCycleRecord;

typedef struct CoordRotationRecord {
    uint16_t wWords[3];
    uint16_t wUnwritten;
    int32_t iData[3];
} CoordRotationRecord;

typedef struct Conversion3dRecord {
    uint16_t wWords[5];
    uint16_t wUnwritten;
    int32_t iFirst[2][3];
    int32_t iSecond[2][3];
    int32_t iThird[2];
} Conversion3dRecord;

typedef struct MirrorImageRecord {
    uint16_t wWord;
    uint16_t wUnwritten;
    uint32_t dwMask;
    int32_t iData[NCL_MAX_AXES];
} MirrorImageRecord;

/* First values at iData[0 .. M-1], second values at iData[M .. 2M-1]. */
typedef struct ScalingRecord {
    uint16_t wWord;
    uint16_t wUnwritten;
    int32_t iData[2 * NCL_MAX_AXES];
} ScalingRecord;

typedef struct ToolOffset3dRecord {
    uint16_t wWords[4];
    int32_t iData[3];
} ToolOffset3dRecord;

/* ---- 3-D and five-axis data (two sets each where the record says so) ---- */

typedef struct ToolTip3dRecord {
    uint16_t wAxes[5];
    uint16_t wUnwritten;
    int32_t iValues[5];
} ToolTip3dRecord;

typedef struct Pulse3dRecord {
    int32_t iValues[5];
} Pulse3dRecord;

typedef struct FiveAxisItemRecord {
    char cName[4];
    int32_t iValue;
    uint16_t wDecimals;
    uint16_t wFlags;
    uint16_t wAxis;
    uint16_t wUnwritten;
} FiveAxisItemRecord;

/* Bytes 3, 10 and 11 are not written. */
typedef struct NamedItemRecord {
    char cName[3];
    uint8_t cUnwritten;
    int32_t iValue;
    int16_t wDecimals;
    int16_t wUnwritten;
} NamedItemRecord;

typedef struct FiveAxisManualRecord {
    uint16_t wAxes[3];
    uint16_t wUnwritten;
    int32_t iTable84[3];
    int32_t iTable86[2];
    uint32_t dwUnwritten;
    int32_t iTable85[3];
    int32_t iTable87[3];
} FiveAxisManualRecord;

typedef struct FiveAxisOverlapRecord {
    uint16_t wZero;
    int16_t wAxis;
    int32_t iData[NCL_MAX_AXES];
} FiveAxisOverlapRecord;

typedef struct NextDistanceRecord {
    uint32_t dwCount;
    int32_t iValues[48];
    int32_t iDecimals[48];
} NextDistanceRecord;

/* ---- Names ---- */

typedef struct AxisNameEntry {
    char cName;
    char cSuffix;
} AxisNameEntry;

/* A name in four bytes, followed by a zero byte inside the slot when shorter. */
typedef struct NameSlot {
    char cName[4];
} NameSlot;

/* ---- Program restart, block count, overstore ---- */

/* Restart positions: first array at iPositions[0 .. M-1], second at
 * iPositions[M .. 2M-1], M = 8 in compatibility mode. */
typedef struct RestartInfoRecord {
    uint16_t wUnwritten[2];
    uint16_t wCounts[5];
    uint16_t wUnwritten2;
    uint32_t dwBlockCount;
    uint32_t dwValues1[35];
    uint32_t dwValues2[2];
    uint32_t dwValue3;
    uint32_t dwValue4;
    int32_t iPositions[2 * NCL_MAX_AXES];
} RestartInfoRecord;

typedef struct BlockCountRecord {
    uint16_t wUnwritten[2];
    uint16_t wCount;
    uint16_t wUnwritten2[5];
    uint32_t dwBlockCount;
} BlockCountRecord;

typedef struct BlockRestartRecord {
    int32_t iPositions[2 * NCL_MAX_AXES];
} BlockRestartRecord;

typedef struct OverstoreEntry {
    int8_t cCode;
    uint8_t Unused[3];
    int32_t iValue;
} OverstoreEntry;
typedef struct OverstoreRecord {
    OverstoreEntry Entries[4];
} OverstoreRecord;

typedef struct OverstoreModeRecord {
    uint32_t dwWords[4];
} OverstoreModeRecord;

/* ---- Operator panel ---- */

typedef struct PanelSignalRecord {
    uint16_t wUnused;
    uint16_t wMask;
    uint16_t wWords[13];
} PanelSignalRecord;

/* Only bytes 0 to 4 are read and written. */
typedef struct GeneralSignalRecord {
    uint16_t wUnused;
    uint16_t wMask;
    uint8_t cValues;
    uint8_t cPad;
} GeneralSignalRecord;
typedef struct GeneralSignalRecord2 {
    uint16_t wUnused;
    uint16_t wMask;
    uint16_t wValues;
} GeneralSignalRecord2;

typedef struct SignalNameRecord {
    uint16_t wUnused;
    uint16_t wMask;
    char cNames[8][9]; /* eight bytes and a zero each */
} SignalNameRecord;
typedef struct SignalNameRecord2 {
    uint16_t wUnused;
    uint16_t wMask;
    char cNames[16][9];
} SignalNameRecord2;

/* ---- Clock, timers, maintenance items ---- */

typedef struct ClockRecord {
    int16_t wType; /* 0 date, 1 time */
    uint16_t wUnused;
    uint16_t wValues[3];
} ClockRecord;

typedef struct TimerRecord {
    uint32_t dwValues[2];
} TimerRecord;

typedef struct PmItemRecord {
    char cName[62]; /* zero-terminated, at most 61 characters */
    uint8_t Unused[2];
    uint32_t dwValue1;
    int32_t iValue2;
    int32_t iValue3;
    uint32_t dwValue4;
} PmItemRecord;

typedef struct PmMachineItemName {
    char cName[62];
} PmMachineItemName;

/* ---- Safety functions ---- */

#pragma pack(push, 4)
/* The data area receives 20 bytes per test item. */
typedef struct MccTestRecord {
    uint32_t dwStatus;
    void* pData;
} MccTestRecord;
#pragma pack(pop)

typedef struct FlowMonitorRecord {
    uint32_t dwWords[196];
} FlowMonitorRecord;

typedef struct CrossCheckGroup {
    char cText[8];
    uint32_t dwFlags[8];
} CrossCheckGroup;
typedef struct CrossCheckAlarmRecord {
    uint32_t dwStatus;
    uint32_t dwValue;
    CrossCheckGroup Groups[4];
} CrossCheckAlarmRecord;

typedef struct SafetyStatusItem {
    char cName[4];
    uint32_t dwZero;
    double dFirst;
    double dSecond;
} SafetyStatusItem;

/* As the controller sends it. */
typedef struct SafetyStatus2Record {
    uint8_t Data[24];
} SafetyStatus2Record;

#ifdef __cplusplus
static_assert(sizeof(AxisPositionRecord) == 4 + 4 * NCL_MAX_AXES && offsetof(AxisPositionRecord, iData) == 4,
              "AxisPositionRecord layout");
static_assert(offsetof(DynamicRecord, wAlarm) == 4 && offsetof(DynamicRecord, wMainProgram) == 8 &&
                  offsetof(DynamicRecord, iSequence) == 12 && offsetof(DynamicRecord, iSpindleSpeed) == 20 &&
                  offsetof(DynamicRecord, iPositions) == 24 && sizeof(DynamicRecord) == 24 + 16 * NCL_MAX_AXES,
              "DynamicRecord layout");
static_assert(offsetof(DynamicRecordO8, iProgram) == 8 && offsetof(DynamicRecordO8, iSequence) == 16 &&
                  offsetof(DynamicRecordO8, iPositions) == 28 && sizeof(DynamicRecordO8) == 28 + 16 * NCL_MAX_AXES,
              "DynamicRecordO8 layout");
static_assert(offsetof(DynamicRecord2, iAlarm) == 4 && offsetof(DynamicRecord2, iSpindleSpeed) == 24 &&
                  offsetof(DynamicRecord2, iPositions) == 28 && sizeof(DynamicRecord2) == 28 + 16 * NCL_MAX_AXES,
              "DynamicRecord2 layout");
static_assert(sizeof(ActualValueRecord) == 8 && offsetof(ActualValueRecord, iData) == 4, "ActualValueRecord layout");
static_assert(offsetof(SpindleDataRecord, u) == 4 && sizeof(SpindleDataRecord) == 4 + 4 * NCL_MAX_SPINDLES,
              "SpindleDataRecord layout");
static_assert(sizeof(SpindleCssRecord) == 12, "SpindleCssRecord layout");
static_assert(sizeof(SpindleFeedRecord) == 8 && offsetof(SpindleFeedRecord, wValue) == 4, "SpindleFeedRecord layout");
static_assert(sizeof(StatusInfoRecord) == 18 && offsetof(StatusInfoRecord, wStatus) == 4, "StatusInfoRecord layout");
static_assert(sizeof(StatusInfoRecord2) == 26 && offsetof(StatusInfoRecord2, wPathsWord) == 18,
              "StatusInfoRecord2 layout");
static_assert(sizeof(SystemInfoRecord) == 18 && offsetof(SystemInfoRecord, cSecondPathLetter) == 6 &&
                  offsetof(SystemInfoRecord, cText1) == 8 && offsetof(SystemInfoRecord, cAxes) == 16,
              "SystemInfoRecord layout");
static_assert(sizeof(SystemConfigPath) == 16, "SystemConfigPath layout");
static_assert(offsetof(SystemConfigRecord, wFlags) == 18 && offsetof(SystemConfigRecord, Paths) == 24 &&
                  sizeof(SystemConfigRecord) == 24 + 16 * NCL_MAX_PATHS,
              "SystemConfigRecord layout");
static_assert(sizeof(SystemSoftRecord) == 12 && sizeof(SystemHardRecord) == 20 && offsetof(SystemHardRecord, wHalves) == 8,
              "system list records");
static_assert(sizeof(AdConversionRecord) == 6 && offsetof(AdConversionRecord, wValue) == 4, "AdConversionRecord layout");
static_assert(sizeof(AxisDataRecord) == 16 && offsetof(AxisDataRecord, wFlags) == 12, "AxisDataRecord layout");
static_assert(sizeof(AxisElementRecord) == 12 && offsetof(AxisElementRecord, u) == 8 &&
                  offsetof(AxisElementRecord, u.flagged.cSuffix) == 11,
              "AxisElementRecord layout");
static_assert(sizeof(OverlapRecord) == 4 + 8 * NCL_MAX_AXES && offsetof(OverlapRecord, iData) == 4, "OverlapRecord layout");
static_assert(offsetof(LoadTorqueRecord, wData) == 4 && offsetof(TorqueLimitRecord, wLimits) == 4, "torque records");
static_assert(sizeof(AlarmStatusRecord) == 6 && offsetof(AlarmStatusRecord, wAlarm) == 4, "AlarmStatusRecord layout");
static_assert(sizeof(AlarmNumberEntry) == 8 && sizeof(AlarmNumberEntryNarrow) == 4 && sizeof(AlarmInfoEntry) == 40 &&
                  offsetof(AlarmInfoEntry, cText) == 8 && sizeof(AlarmInfoEntryNarrow) == 38 &&
                  offsetof(AlarmInfoEntryNarrow, cText) == 6 && sizeof(AlarmInfoEntry64) == 72,
              "alarm information entries");
static_assert(sizeof(AlarmMessageEntry) == 44 && offsetof(AlarmMessageEntry, wLength) == 10 &&
                  offsetof(AlarmMessageEntry, cText) == 12 && sizeof(AlarmMessageEntry2) == 76,
              "alarm message entries");
static_assert(sizeof(NochangeInfoRecord) == 2 + 4 * NCL_MAX_PATHS && offsetof(NochangeInfoRecord, Paths) == 2,
              "NochangeInfoRecord layout");
static_assert(sizeof(OperatorMessageEntry) == 262 && offsetof(OperatorMessageEntry, cText) == 6 &&
                  sizeof(OperatorMessageEntryShort) == 34 && sizeof(OperatorMessageEntry2) == 70,
              "operator message entries");
static_assert(sizeof(GCodeRecord) == 12 && offsetof(GCodeRecord, cCode) == 4, "GCodeRecord layout");
static_assert(sizeof(ModalValueEntry) == 8 && offsetof(ModalValueEntry, cDecimals) == 5, "ModalValueEntry layout");
static_assert(offsetof(ModalRecord, u) == 4 && sizeof(ModalRecord) == 4 + 27 * 8, "ModalRecord layout");
static_assert(sizeof(CommandValueEntry) == 12 && offsetof(CommandValueEntry, wFlags) == 2 &&
                  offsetof(CommandValueEntry, iDecimals) == 8,
              "CommandValueEntry layout");
static_assert(sizeof(BlockStatusRecord) == 6, "BlockStatusRecord layout");
static_assert(sizeof(RadiusOffsetRecord) == 16 && offsetof(RadiusOffsetRecord, iData) == 8, "RadiusOffsetRecord layout");
static_assert(offsetof(LengthOffsetRecord, iData) == 4, "LengthOffsetRecord layout");
static_assert(sizeof(FixedCycleRecord) == 40 && offsetof(FixedCycleRecord, iData) == 8 &&
                  offsetof(FixedCycleRecord, dwData) == 20 && offsetof(FixedCycleRecord, iData2) == 28,
              "FixedCycleRecord layout");
static_assert(sizeof(CoordRotationRecord) == 20 && offsetof(CoordRotationRecord, iData) == 8, "CoordRotationRecord layout");
static_assert(sizeof(Conversion3dRecord) == 68 && offsetof(Conversion3dRecord, iFirst) == 12 &&
                  offsetof(Conversion3dRecord, iSecond) == 36 && offsetof(Conversion3dRecord, iThird) == 60,
              "Conversion3dRecord layout");
static_assert(offsetof(MirrorImageRecord, dwMask) == 4 && offsetof(MirrorImageRecord, iData) == 8,
              "MirrorImageRecord layout");
static_assert(offsetof(ScalingRecord, iData) == 4, "ScalingRecord layout");
static_assert(sizeof(ToolOffset3dRecord) == 20 && offsetof(ToolOffset3dRecord, iData) == 8, "ToolOffset3dRecord layout");
static_assert(sizeof(ToolTip3dRecord) == 32 && offsetof(ToolTip3dRecord, iValues) == 12 && sizeof(Pulse3dRecord) == 20,
              "3-D records");
static_assert(sizeof(FiveAxisItemRecord) == 16 && offsetof(FiveAxisItemRecord, wAxis) == 12, "FiveAxisItemRecord layout");
static_assert(sizeof(NamedItemRecord) == 12 && offsetof(NamedItemRecord, iValue) == 4 &&
                  offsetof(NamedItemRecord, wDecimals) == 8,
              "NamedItemRecord layout");
static_assert(sizeof(FiveAxisManualRecord) == 56 && offsetof(FiveAxisManualRecord, iTable84) == 8 &&
                  offsetof(FiveAxisManualRecord, iTable86) == 20 && offsetof(FiveAxisManualRecord, iTable85) == 32 &&
                  offsetof(FiveAxisManualRecord, iTable87) == 44,
              "FiveAxisManualRecord layout");
static_assert(offsetof(FiveAxisOverlapRecord, iData) == 4, "FiveAxisOverlapRecord layout");
static_assert(sizeof(NextDistanceRecord) == 388 && offsetof(NextDistanceRecord, iDecimals) == 196,
              "NextDistanceRecord layout");
static_assert(sizeof(AxisNameEntry) == 2 && sizeof(NameSlot) == 4, "name entries");
static_assert(offsetof(RestartInfoRecord, wCounts) == 4 && offsetof(RestartInfoRecord, dwBlockCount) == 16 &&
                  offsetof(RestartInfoRecord, dwValues1) == 20 && offsetof(RestartInfoRecord, dwValues2) == 160 &&
                  offsetof(RestartInfoRecord, dwValue3) == 168 && offsetof(RestartInfoRecord, iPositions) == 176 &&
                  sizeof(RestartInfoRecord) == 176 + 8 * NCL_MAX_AXES,
              "RestartInfoRecord layout");
static_assert(sizeof(BlockCountRecord) == 20 && offsetof(BlockCountRecord, wCount) == 4 &&
                  offsetof(BlockCountRecord, dwBlockCount) == 16,
              "BlockCountRecord layout");
static_assert(sizeof(OverstoreEntry) == 8 && sizeof(OverstoreRecord) == 32 && sizeof(OverstoreModeRecord) == 16,
              "overstore records");
static_assert(sizeof(PanelSignalRecord) == 30 && offsetof(PanelSignalRecord, wWords) == 4, "PanelSignalRecord layout");
static_assert(sizeof(GeneralSignalRecord) == 6 && offsetof(GeneralSignalRecord, cValues) == 4 &&
                  sizeof(GeneralSignalRecord2) == 6,
              "general-signal records");
static_assert(sizeof(SignalNameRecord) == 76 && sizeof(SignalNameRecord2) == 148 && offsetof(SignalNameRecord, cNames) == 4,
              "signal-name records");
static_assert(sizeof(ClockRecord) == 10 && offsetof(ClockRecord, wValues) == 4 && sizeof(TimerRecord) == 8,
              "clock and timer records");
static_assert(sizeof(PmItemRecord) == 80 && offsetof(PmItemRecord, dwValue1) == 64 && offsetof(PmItemRecord, dwValue4) == 76 &&
                  sizeof(PmMachineItemName) == 62,
              "maintenance records");
static_assert(sizeof(void*) != 8 || (sizeof(MccTestRecord) == 12 && offsetof(MccTestRecord, pData) == 4),
              "MccTestRecord layout");
static_assert(sizeof(FlowMonitorRecord) == 784, "FlowMonitorRecord layout");
static_assert(sizeof(CrossCheckGroup) == 40 && sizeof(CrossCheckAlarmRecord) == 168 &&
                  offsetof(CrossCheckAlarmRecord, Groups) == 8,
              "CrossCheckAlarmRecord layout");
static_assert(sizeof(SafetyStatusItem) == 24 && offsetof(SafetyStatusItem, dFirst) == 8 && sizeof(SafetyStatus2Record) == 24,
              "safety status records");
#endif

/* Positions */
NCL_API int16_t cnc_absolute(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_absolute2(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_relative(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_relative2(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_machine(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_machine3(uint16_t handle, int16_t axis, int16_t length, int16_t type, AxisPositionRecord* record);
NCL_API int16_t cnc_distance(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_distancem(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_skip(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_srvdelay(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_accdecdly(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_absolute_bg(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_relative_bg(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_machine_bg(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);
NCL_API int16_t cnc_absolute_kzl(uint16_t handle, int16_t axis, int16_t length, AxisPositionRecord* record);

/* Dynamic data */
NCL_API int16_t cnc_rddynamic(uint16_t handle, int16_t axis, int16_t length, DynamicRecord* record);
NCL_API int16_t cnc_rddynamico8(uint16_t handle, int16_t axis, int16_t length, DynamicRecordO8* record);
NCL_API int16_t cnc_rddynamic2(uint16_t handle, int16_t axis, int16_t length, DynamicRecord2* record);
NCL_API int16_t cnc_rddynamic3(uint16_t handle, int16_t axis, int16_t length, DynamicRecord2* record);
NCL_API int16_t cnc_rddynamic3m(uint16_t handle, int16_t axis, int16_t length, DynamicRecord2* record);

/* Feed and spindle data */
NCL_API int16_t cnc_actf(uint16_t handle, ActualValueRecord* record);
NCL_API int16_t cnc_acts(uint16_t handle, ActualValueRecord* record);
NCL_API int16_t cnc_rdspload(uint16_t handle, int16_t spindle, SpindleDataRecord* record);
NCL_API int16_t cnc_rdspmaxrpm(uint16_t handle, int16_t spindle, SpindleDataRecord* record);
NCL_API int16_t cnc_rdspgear(uint16_t handle, int16_t spindle, SpindleDataRecord* record);
NCL_API int16_t cnc_acts2(uint16_t handle, int16_t spindle, SpindleDataRecord* record);
NCL_API int16_t cnc_rdspcss(uint16_t handle, SpindleCssRecord* record);
NCL_API int16_t cnc_rdactspdl(uint16_t handle, uint16_t* spindle, uint16_t* path);
NCL_API int16_t cnc_rdspdlfeed(uint16_t handle, int16_t spindle, SpindleFeedRecord* record);
NCL_API int16_t cnc_rdaxisstatus_bg(uint16_t handle, int16_t* count, uint32_t* words);

/* System information */
NCL_API int16_t cnc_sysinfo(uint16_t handle, SystemInfoRecord* record);
NCL_API int16_t cnc_sysinfo_ex(uint16_t handle, SystemConfigRecord* record);
NCL_API int16_t cnc_rdsyssoft(uint16_t handle, void* record);
NCL_API int16_t cnc_rdsyssoft2(uint16_t handle, void* record);
NCL_API int16_t cnc_rdmdlconfig2(uint16_t handle, void* record);
NCL_API int16_t cnc_rdsyssoft3(uint16_t handle, int16_t start, int16_t* count, uint16_t* word, SystemSoftRecord* records);
NCL_API int16_t cnc_rdsyshard(uint16_t handle, int16_t start, int16_t* count, SystemHardRecord* records);
NCL_API int16_t cnc_chglang(uint16_t handle, int8_t language);
NCL_API int16_t cnc_rdipltp(uint16_t handle, uint8_t* bytes);
NCL_API int16_t cnc_rdipltp_bg(uint16_t handle, uint8_t* bytes);
NCL_API int16_t cnc_adcnv(uint16_t handle, int16_t kind, int16_t number, AdConversionRecord* record);

/* Operation commands */
NCL_API int16_t cnc_start(uint16_t handle);
NCL_API int16_t cnc_reset(uint16_t handle);
NCL_API int16_t cnc_reset2(uint16_t handle);
NCL_API int16_t cnc_clralm(uint16_t handle, int16_t id);
NCL_API int16_t cnc_settpnlcalib(uint16_t handle, int16_t value);

/* Alarms */
NCL_API int16_t cnc_alarm(uint16_t handle, AlarmStatusRecord* record);
NCL_API int16_t cnc_alarm2(uint16_t handle, uint32_t* word);
/* Entries of AlarmNumberEntry(Narrow) for info kind 0, AlarmInfoEntry(Narrow)
 * for kinds 1 and 2: the narrow forms on nodes of at most 16 axes. */
NCL_API int16_t cnc_rdalminfo(uint16_t handle, int16_t info_kind, int16_t alarm_type, int16_t length, AlarmInfoEntry* entries);
NCL_API int16_t cnc_rdalminfo_bg(uint16_t handle, int16_t info_kind, int16_t alarm_type, int16_t length, AlarmInfoEntry* entries);
NCL_API int16_t cnc_rdalminfo2_bg(uint16_t handle, int16_t info_kind, int16_t alarm_type, int16_t length, AlarmInfoEntry64* entries);
NCL_API int16_t cnc_rdalmmsg(uint16_t handle, int16_t alarm_type, int16_t* count, AlarmMessageEntry* entries);
NCL_API int16_t cnc_rdalmmsg2(uint16_t handle, int16_t alarm_type, int16_t* count, AlarmMessageEntry2* entries);
NCL_API int16_t cnc_clearalm(uint16_t handle, int16_t kind);
NCL_API int16_t cnc_rdsysalm(uint16_t handle, int16_t kind, int16_t item, uint16_t size, char* text);
NCL_API int16_t cnc_delsysalm(uint16_t handle);
NCL_API int16_t cnc_hdck_nochange_info(uint16_t handle, int16_t path, NochangeInfoRecord* record);

/* Operator messages */
NCL_API int16_t cnc_rdopmsg(uint16_t handle, int16_t number, int16_t length, OperatorMessageEntry* entries);
NCL_API int16_t cnc_rdopmsg2(uint16_t handle, int16_t number, int16_t length, OperatorMessageEntry2* entries);
NCL_API int16_t cnc_rdopmsg3(uint16_t handle, int16_t number, int16_t* count, OperatorMessageEntry* entries);
NCL_API int16_t cnc_rdopmsg3m(uint16_t handle, int16_t number, int16_t* count, OperatorMessageEntry* entries);

/* Axis and spindle names and counts */
NCL_API int16_t cnc_rdaxisname(uint16_t handle, int16_t* count, AxisNameEntry* names);
NCL_API int16_t cnc_rdspdlname(uint16_t handle, int16_t* count, NameSlot* names);
NCL_API int16_t cnc_rdspdlnamem(uint16_t handle, int16_t* count, NameSlot* names);
NCL_API int16_t cnc_exaxisname(uint16_t handle, int16_t type, int16_t* count, NameSlot* names);
NCL_API int16_t cnc_exaxisname2(uint16_t handle, int16_t type, uint16_t scope, int16_t* count, NameSlot* names);
NCL_API int16_t cnc_axisnum2(uint16_t handle, int16_t kind, int16_t scope, uint16_t* count);

/* Display figures: f2 and f3 hold one entry per axis of the path (up to
 * NCL_MAX_AXES) for the per-axis kinds. */
NCL_API int16_t cnc_getfigure(uint16_t handle, int16_t kind, uint16_t* f1, uint16_t* f2, uint16_t* f3);

/* Load torque and torque limits */
NCL_API int16_t cnc_loadtorq(uint16_t handle, int16_t kind, int16_t number, int16_t length, LoadTorqueRecord* record);
NCL_API int16_t cnc_wrtrqlimit(uint16_t handle, int16_t length, TorqueLimitRecord* record);

/* Safety functions */
NCL_API int16_t cnc_get_mccteststs(uint16_t handle, int16_t test, int16_t* count, MccTestRecord* record);
NCL_API int16_t cnc_get_flowmonitor(uint16_t handle, int16_t first, int16_t second, FlowMonitorRecord* record);
NCL_API int16_t cnc_get_crosschk_alarm(uint16_t handle, CrossCheckAlarmRecord* record);
NCL_API int16_t cnc_get_safetysts(uint16_t handle, int16_t kind, int16_t sub, int16_t* count, SafetyStatusItem* items);
NCL_API int16_t cnc_get_safetysts2(uint16_t handle, int16_t kind, int16_t sub, int16_t* count, SafetyStatus2Record* records);

/* Axis data by class and the older element layouts */
NCL_API int16_t cnc_rdaxisdata(uint16_t handle, int16_t cls, int16_t* types, int16_t count, int16_t* length, AxisDataRecord* records);
NCL_API int16_t cnc_rdposition(uint16_t handle, int16_t type, int16_t* length, AxisElementRecord* elements);
NCL_API int16_t cnc_rdspeed(uint16_t handle, int16_t type, AxisElementRecord* elements);
NCL_API int16_t cnc_rdhndintrpt(uint16_t handle, int16_t type, int16_t* length, AxisElementRecord* elements);
NCL_API int16_t cnc_rdsvmeter(uint16_t handle, int16_t* length, AxisElementRecord* elements);
NCL_API int16_t cnc_rdspmeter(uint16_t handle, int16_t type, int16_t* length, AxisElementRecord* elements);
NCL_API int16_t cnc_rdjogdrun(uint16_t handle, uint16_t unused, AxisElementRecord* elements);
NCL_API int16_t cnc_rdspdlspeed(uint16_t handle, int16_t spindle, int16_t type, uint32_t* values);
/* Program restart, block count, overstore */
NCL_API int16_t cnc_rdprstrinfo(uint16_t handle, RestartInfoRecord* record);
NCL_API int16_t cnc_rdprstrinfom(uint16_t handle, RestartInfoRecord* record);
NCL_API int16_t cnc_rdblockcount(uint16_t handle, BlockCountRecord* record);
NCL_API int16_t cnc_rdbrstrinfo(uint16_t handle, BlockRestartRecord* record);
NCL_API int16_t cnc_rstrseqsrch(uint16_t handle, uint32_t number, uint32_t block, int16_t selector1, int16_t selector2);
NCL_API int16_t cnc_rstrseqsrch2(uint16_t handle, uint32_t number, uint32_t block, int16_t selector1,
                                 int16_t selector2, uint32_t option);
NCL_API int16_t cnc_setrstraxis(uint16_t handle, int16_t axis);
NCL_API int16_t cnc_clrrstraxis(uint16_t handle);
NCL_API int16_t cnc_rdoverstore(uint16_t handle, OverstoreRecord* record);
NCL_API int16_t cnc_wroverstore(uint16_t handle, const OverstoreRecord* record);
NCL_API int16_t cnc_clroverstore(uint16_t handle);
NCL_API int16_t cnc_chgoverstore(uint16_t handle);
/* mode: four words */
NCL_API int16_t cnc_rdoverstoremode(uint16_t handle, uint32_t* mode);

/* Operator panel */
NCL_API int16_t cnc_rdopnlsgnl(uint16_t handle, uint16_t mask, PanelSignalRecord* record);
NCL_API int16_t cnc_wropnlsgnl(uint16_t handle, const PanelSignalRecord* record);
NCL_API int16_t cnc_rdopnlgnrl(uint16_t handle, uint16_t mask, GeneralSignalRecord* record);
NCL_API int16_t cnc_wropnlgnrl(uint16_t handle, const GeneralSignalRecord* record);
NCL_API int16_t cnc_rdopnlgnrl2(uint16_t handle, uint16_t mask, GeneralSignalRecord2* record);
NCL_API int16_t cnc_wropnlgnrl2(uint16_t handle, const GeneralSignalRecord2* record);
NCL_API int16_t cnc_rdopnlgsname(uint16_t handle, uint16_t mask, SignalNameRecord* record);
NCL_API int16_t cnc_wropnlgsname(uint16_t handle, const SignalNameRecord* record);
NCL_API int16_t cnc_rdopnlgsname2(uint16_t handle, uint16_t mask, SignalNameRecord2* record);
NCL_API int16_t cnc_wropnlgsname2(uint16_t handle, const SignalNameRecord2* record);
NCL_API int16_t cnc_rdmenuswitch(uint16_t handle, uint16_t* switches);
NCL_API int16_t cnc_wrmenuswitch(uint16_t handle, int16_t mask, int16_t values);

/* Clock and timers */
NCL_API int16_t cnc_gettimer(uint16_t handle, ClockRecord* record);
NCL_API int16_t cnc_settimer(uint16_t handle, const ClockRecord* record);
NCL_API int16_t cnc_rdtimer(uint16_t handle, uint16_t type, TimerRecord* record);
NCL_API int16_t cnc_wrtimer(uint16_t handle, uint16_t type, const TimerRecord* record);

/* Periodic maintenance */
NCL_API int16_t cnc_rdpm_mcnitem(uint16_t handle, int16_t start, int16_t* count, PmMachineItemName* names);
NCL_API int16_t cnc_wrpm_mcnitem(uint16_t handle, int16_t start, int16_t count, const PmMachineItemName* names);
NCL_API int16_t cnc_rdpm_item(uint16_t handle, int16_t start, int16_t* count, PmItemRecord* items);
NCL_API int16_t cnc_wrpm_item(uint16_t handle, int16_t start, int16_t kind, int16_t count, const PmItemRecord* items);
NCL_API int16_t cnc_save_maint(uint16_t handle);
NCL_API int16_t cnc_clear_maint(uint16_t handle);

/* G codes, modal and commanded values */
NCL_API int16_t cnc_rdgcode(uint16_t handle, int16_t type, int16_t block, int16_t* count, GCodeRecord* out);
NCL_API int16_t cnc_rdgcodem(uint16_t handle, int16_t type, int16_t block, int16_t* count, GCodeRecord* out);
NCL_API int16_t cnc_modal(uint16_t handle, int16_t type, int16_t block, ModalRecord* out);
NCL_API int16_t cnc_modal_bg(uint16_t handle, int16_t type, int16_t block, ModalRecord* out);
NCL_API int16_t cnc_rdcommand(uint16_t handle, int16_t type, int16_t block, int16_t* count, CommandValueEntry* out);
NCL_API int16_t cnc_rdrepeatval(uint16_t handle, int32_t* value);
NCL_API int16_t cnc_rdrepeatval_ext(uint16_t handle, int32_t* value, int32_t* value_l);
NCL_API int16_t cnc_rdcoordnum(uint16_t handle, uint16_t* number);
NCL_API int16_t cnc_block_status(uint16_t handle, BlockStatusRecord* status);
NCL_API int16_t cnc_rdhdnxt(uint16_t handle, uint32_t* first, uint32_t* second);

/* Active compensation readouts */
NCL_API int16_t cnc_rdradofs(uint16_t handle, RadiusOffsetRecord* out);
NCL_API int16_t cnc_rdlenofs(uint16_t handle, LengthOffsetRecord* out);
NCL_API int16_t cnc_rdfixcycle(uint16_t handle, FixedCycleRecord* out);
NCL_API int16_t cnc_rdcdrotate(uint16_t handle, CoordRotationRecord* out);
NCL_API int16_t cnc_rd3dcdcnv(uint16_t handle, Conversion3dRecord* out);
NCL_API int16_t cnc_rdmirimage(uint16_t handle, MirrorImageRecord* out);
NCL_API int16_t cnc_rdscaling(uint16_t handle, ScalingRecord* out);
NCL_API int16_t cnc_rd3dtofs(uint16_t handle, ToolOffset3dRecord* out);

/* 3-D and five-axis data: the 3-D records are arrays of two, one per set */
NCL_API int16_t cnc_rd3dtooltip(uint16_t handle, ToolTip3dRecord* out);
NCL_API int16_t cnc_rd3dmovrlap(uint16_t handle, ToolTip3dRecord* out);
NCL_API int16_t cnc_rd3dpulse(uint16_t handle, Pulse3dRecord* out);
NCL_API int16_t cnc_rd3dofschg(uint16_t handle, int32_t* out);
NCL_API int16_t cnc_clr3dplsmov(uint16_t handle, int16_t item);
NCL_API int16_t cnc_rd5dtooltip(uint16_t handle, int16_t* count, FiveAxisItemRecord* out);
NCL_API int16_t cnc_rd5dmacmov(uint16_t handle, int16_t* count, FiveAxisItemRecord* out);
NCL_API int16_t cnc_rd5dpulse(uint16_t handle, int16_t kind, int16_t* count, NamedItemRecord* out);
NCL_API int16_t cnc_clr5dplsmov(uint16_t handle, int16_t item);
NCL_API int16_t cnc_rd5axmandt(uint16_t handle, FiveAxisManualRecord* out);
NCL_API int16_t cnc_rd5axovrlap(uint16_t handle, int16_t axis, int16_t length, FiveAxisOverlapRecord* out);
NCL_API int16_t cnc_clr5axpls(uint16_t handle, int16_t item);
NCL_API int16_t cnc_nextdistance(uint16_t handle, int16_t axis, int16_t length, NextDistanceRecord* out);
NCL_API int16_t cnc_nextdistance_bg(uint16_t handle, int16_t axis, int16_t length, NextDistanceRecord* out);

/* Position presets and manual-handle overlap */
NCL_API int16_t cnc_wrrelpos(uint16_t handle, int16_t length, const AxisPositionRecord* record);
NCL_API int16_t cnc_prstwkcd(uint16_t handle, int16_t length, const AxisPositionRecord* record);
NCL_API int16_t cnc_setfrp(uint16_t handle, int16_t axis);
NCL_API int16_t cnc_canmovrlap(uint16_t handle, int16_t axis);
NCL_API int16_t cnc_rdmovrlap(uint16_t handle, int16_t axis, int16_t length, OverlapRecord* record);
NCL_API int16_t cnc_rdmovrlapm(uint16_t handle, int16_t axis, int16_t length, OverlapRecord* record);

/* NC commands and operator input */
NCL_API int16_t cnc_startnccmd(uint16_t handle);
NCL_API int16_t cnc_stopnccmd(uint16_t handle);
NCL_API int16_t cnc_getdspmode(uint16_t handle, uint16_t* mode);
NCL_API int16_t cnc_sendkey(uint16_t handle, const uint8_t* key);
NCL_API int16_t cnc_pwoff_alarm(uint16_t handle);

/* Run status */
NCL_API int16_t cnc_statinfo(uint16_t handle, StatusInfoRecord* info);
NCL_API int16_t cnc_statinfo2(uint16_t handle, StatusInfoRecord2* info);
NCL_API int16_t cnc_statinfo_bg(uint16_t handle, StatusInfoRecord* info);
NCL_API int16_t cnc_statinfo_tqx(uint16_t handle, StatusInfoRecord* info);
NCL_API int16_t cnc_dtsvinfo(uint16_t handle, uint16_t* word);

/* The screen-display program and the print-file name. The display program
 * publishes its window in the mapping "Ovarn Veduta - Node <n>"; these send
 * it messages (each may block the thread up to 5000 ms) and give 1 when the
 * window did not appear in time, is no window, or did not take the message.
 * cnc_zhqstatchg: mode 0 closes the program, 1 selects `screen` on the
 * controller and shows the window with `show_cmd`, 2 passes `show_cmd`;
 * other modes give 4 once the window was found. `timeout_s` is the wait for
 * the window (0: one look). */
NCL_API int16_t cnc_zhqstatchg(uint16_t handle, int16_t mode, uint16_t screen, uint32_t show_cmd, uint32_t timeout_s);
/* Message 0 or 1 of the display program (`msg_kind`, else 4), `lparam` 0 to
 * 16383 (else 3); waits up to 3 s for the window. */
NCL_API int16_t cnc_zhqmnghwnd(uint16_t handle, int16_t msg_kind, uintptr_t wparam, uint32_t lparam);
/* Selects the screen the controller shows. */
NCL_API int16_t cnc_setcurscrn(uint16_t handle, uint16_t screen);
/* The name of the node's print-output file, as another program publishes it
 * in "File Name for BPRNT/DPRNT - node <n>". `file_name` must hold
 * NCL_PRINT_FILE_NAME_SIZE (260) bytes; a name whose NUL does not lie within
 * them (or within the published bytes) gives 1. The name comes from another
 * program: check it before opening the file. */
#define NCL_PRINT_FILE_NAME_SIZE 260
NCL_API int16_t cnc_getprntname(uint16_t handle, char* file_name);

NCL_EXTERN_C_END

#endif
