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

/* A value with its decimal places, as most controller values travel;
 * decimal places -1 mean "not given". */
#ifndef NCL_SCALED_VALUE_DEFINED
#define NCL_SCALED_VALUE_DEFINED
typedef struct ScaledValue {
    int32_t iValue;
    int32_t iDecimals;
} ScaledValue;
#endif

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

NCL_EXTERN_C_END

#endif
