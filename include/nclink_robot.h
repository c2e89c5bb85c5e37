/* Robot connection, 3-D interference check data and dynamic graphics: the
 * robot's signals, names, alarm messages, groups and communication setting;
 * the interference check's model (settings, shape elements, solids, figures,
 * move axes, shape information); the graphics command ring, the position
 * words of the position path and the path data copy. Records are in host
 * order; the library turns their values to and from the controller's order. */
#ifndef NCLINK_ROBOT_H
#define NCLINK_ROBOT_H

#include "nclink_common.h"

#include <stddef.h>

NCL_EXTERN_C_BEGIN

/* ---- Robot connection ---------------------------------------------------- */

/* Sizes of the robot texts and the most records one call moves. */
#define NCL_ROBOT_NAME_BYTES 76
#define NCL_ROBOT_MESSAGE_BYTES 152
#define NCL_ROBOT_GROUP_LIST_BYTES 300
#define NCL_ROBOT_MESSAGES_MAX 4
#define NCL_ROBOT_GROUPS 16
#define NCL_ROBOT_SELECTED_MAX 16

/* One signal: the name answer's byte and word, the signal's state (0 or 1)
 * and its name (76 bytes, zero-terminated when shorter). */
typedef struct RobotSignalRecord {
    uint8_t cByte;
    uint8_t cState;
    uint16_t wWord;
    char szName[NCL_ROBOT_NAME_BYTES];
} RobotSignalRecord;

typedef struct RobotAlarmMessage {
    char szText[NCL_ROBOT_MESSAGE_BYTES];
} RobotAlarmMessage;

/* The group written by cnc_robo_wrgroup. */
typedef struct RobotGroupRecord {
    uint8_t cByte;
    char szText1[213]; /* at most 212 characters */
    char szText2[33];  /* at most 32 characters */
} RobotGroupRecord;

/* A group as the controller lists it, passed through unchanged. */
typedef struct RobotGroupListRecord {
    uint8_t cData[NCL_ROBOT_GROUP_LIST_BYTES];
} RobotGroupListRecord;

/* A signal selected for a group: kind 0 to 6 and the count of its signals. */
typedef struct RobotSelectedSignalEntry {
    int8_t cKind;
    uint8_t cByte; /* returned by the read, sent as 0 by the write */
    uint16_t wCount;
} RobotSelectedSignalEntry;
typedef RobotSelectedSignalEntry RobotSelectedSignal;

typedef struct RobotComGroup {
    uint8_t cUse; /* 0 not used, 1 to 3 */
    uint8_t cCode;
    uint16_t wValue;
} RobotComGroup;

typedef struct RobotComSetting {
    RobotComGroup stGroup1;
    RobotComGroup stGroup2;
    RobotComGroup stGroup3;
    int8_t cExtra;       /* group 3's extra value, below 8 */
    uint8_t cReserved1[3];
    uint16_t wValue1;    /* below 1000 */
    uint16_t wValue2;    /* below 1000 */
    uint8_t cByte;
    uint8_t cReserved2[3];
} RobotComSetting;

/* ---- 3-D interference check ---------------------------------------------- */

#define NCL_TDI_NAME_BYTES 12
#define NCL_TDI_NAME_SETTINGS_MAX 14
#define NCL_TDI_DISP_SETTINGS_MAX 10
#define NCL_TDI_CUBE_INFO_MAX 50
#define NCL_TDI_FIGURES_MAX 10
#define NCL_TDI_SHAPE_INFO_MAX 10
#define NCL_TDI_SHAPES_PER_WRITE 5

typedef struct TdiInfoRecord {
    uint16_t wValues[8];
} TdiInfoRecord;

typedef struct TdiNameSettingRecord {
    uint16_t wValues[4];  /* a write sends values 3 and 4 */
    char szName[NCL_TDI_NAME_BYTES];
} TdiNameSettingRecord;

typedef struct TdiDispSettingRecord {
    uint16_t wValues[2];  /* not sent by a write */
    uint8_t cBytes[2];
} TdiDispSettingRecord;

/* One shape element of a figure. */
typedef struct TdiShapeRecord {
    uint16_t wValues[9];  /* a write sends values 3 to 9 */
    uint8_t cReserved[10];
    int32_t iTriples[3][3];
    int32_t iValues[2];
    uint8_t cByte;
} TdiShapeRecord;

typedef struct TdiCubeRecord {
    int32_t iValues[12];
    uint8_t cBytes[2];    /* a write sends the first */
} TdiCubeRecord;

typedef struct TdiCubeInfoRecord {
    uint16_t wValues[5];
    char szName[NCL_TDI_NAME_BYTES];
    uint8_t cBytes[2];
} TdiCubeInfoRecord;

typedef struct TdiMoveAxisGroup {
    uint16_t wValues1[2];
    int32_t iTriple[3];
    int32_t iValue;
    uint16_t wValues2[2];
} TdiMoveAxisGroup;

typedef struct TdiMoveAxisRecord {
    uint16_t wValues[2];
    uint16_t wPairs1[3][2];
    TdiMoveAxisGroup stGroups[2];
    uint16_t wPairs2[6][2];
} TdiMoveAxisRecord;

typedef struct TdiShapeInfoRecord {
    int32_t iKind;        /* 1 cube (12 reals), 2 cylinder (7), 3 plane (6) */
    uint32_t dwReserved;  /* set to 0 by the read */
    double dReals[12];
    uint8_t cByte;
    uint8_t cReserved[7]; /* set to 0 by the read */
} TdiShapeInfoRecord;

typedef struct TdiCylinderRecord {
    int32_t iValues[7];
    uint8_t cBytes[2];    /* a write sends the first */
} TdiCylinderRecord;

typedef struct TdiPlaneRecord {
    int32_t iValues[6];
    uint8_t cBytes[2];    /* a write sends the first */
} TdiPlaneRecord;

typedef struct TdiFigureRecord {
    int32_t iKind;        /* 1 cube (12 values), 2 cylinder (7), 3 plane (6) */
    int32_t iValues[12];
    uint16_t wValue;
    uint8_t cBytes[2];    /* a write sends the first */
} TdiFigureRecord;

/* The same records under their short names. */
typedef TdiInfoRecord TdiInfo;
typedef TdiNameSettingRecord TdiNameSetting;
typedef TdiDispSettingRecord TdiDispSetting;
typedef TdiShapeRecord TdiShapeElement;
typedef TdiCubeRecord TdiCubeData;
typedef TdiCubeInfoRecord TdiCubeInfo;
typedef TdiMoveAxisRecord TdiMoveAxis;
typedef TdiShapeInfoRecord TdiShapeInfo;
typedef TdiCylinderRecord TdiCylinderData;
typedef TdiPlaneRecord TdiPlaneData;
typedef TdiFigureRecord TdiFigureData;

#ifdef __cplusplus
static_assert(sizeof(RobotSignalRecord) == 80 && offsetof(RobotSignalRecord, wWord) == 2 &&
                  offsetof(RobotSignalRecord, szName) == 4,
              "robot signal record");
static_assert(sizeof(RobotAlarmMessage) == 152 && sizeof(RobotGroupListRecord) == 300, "robot texts");
static_assert(sizeof(RobotGroupRecord) == 247 && offsetof(RobotGroupRecord, szText1) == 1 &&
                  offsetof(RobotGroupRecord, szText2) == 214,
              "robot group record");
static_assert(sizeof(RobotSelectedSignalEntry) == 4 && offsetof(RobotSelectedSignalEntry, wCount) == 2,
              "robot selected signal");
static_assert(sizeof(RobotComSetting) == 24 && offsetof(RobotComSetting, stGroup2) == 4 &&
                  offsetof(RobotComSetting, stGroup3) == 8 && offsetof(RobotComSetting, cExtra) == 12 &&
                  offsetof(RobotComSetting, wValue1) == 16 && offsetof(RobotComSetting, wValue2) == 18 &&
                  offsetof(RobotComSetting, cByte) == 20,
              "robot communication setting");
static_assert(sizeof(TdiInfoRecord) == 16 && sizeof(TdiNameSettingRecord) == 20 &&
                  offsetof(TdiNameSettingRecord, szName) == 8 && sizeof(TdiDispSettingRecord) == 6,
              "interference check settings");
static_assert(sizeof(TdiShapeRecord) == 76 && offsetof(TdiShapeRecord, cReserved) == 18 &&
                  offsetof(TdiShapeRecord, iTriples) == 28 && offsetof(TdiShapeRecord, iValues) == 64 &&
                  offsetof(TdiShapeRecord, cByte) == 72,
              "shape element");
static_assert(sizeof(TdiCubeRecord) == 52 && offsetof(TdiCubeRecord, cBytes) == 48 && sizeof(TdiCylinderRecord) == 32 &&
                  offsetof(TdiCylinderRecord, cBytes) == 28 && sizeof(TdiPlaneRecord) == 28 &&
                  offsetof(TdiPlaneRecord, cBytes) == 24,
              "solids");
static_assert(sizeof(TdiCubeInfoRecord) == 24 && offsetof(TdiCubeInfoRecord, szName) == 10 &&
                  offsetof(TdiCubeInfoRecord, cBytes) == 22,
              "cube information");
static_assert(sizeof(TdiMoveAxisGroup) == 24 && sizeof(TdiMoveAxisRecord) == 88 &&
                  offsetof(TdiMoveAxisRecord, stGroups) == 16 && offsetof(TdiMoveAxisRecord, wPairs2) == 64 &&
                  offsetof(TdiMoveAxisGroup, iValue) == 16 && offsetof(TdiMoveAxisGroup, wValues2) == 20,
              "move axes");
static_assert(sizeof(TdiShapeInfoRecord) == 112 && offsetof(TdiShapeInfoRecord, dReals) == 8 &&
                  offsetof(TdiShapeInfoRecord, cByte) == 104,
              "shape information");
static_assert(sizeof(TdiFigureRecord) == 56 && offsetof(TdiFigureRecord, wValue) == 52 &&
                  offsetof(TdiFigureRecord, cBytes) == 54,
              "figure");
#endif

/* Robot connection. */
NCL_API int16_t cnc_robo_rdsignals(uint16_t handle, int8_t mode, int8_t kind, uint16_t start, uint16_t* count,
                                   RobotSignalRecord* records);
NCL_API int16_t cnc_robo_rdalmmsg(uint16_t handle, uint16_t start, uint16_t* count, RobotAlarmMessage* messages);
NCL_API int16_t cnc_robo_rdgrouplist(uint16_t handle, uint16_t start, uint16_t* count, RobotGroupListRecord* groups);
NCL_API int16_t cnc_robo_wrgroup(uint16_t handle, uint16_t group, const RobotGroupRecord* record);
NCL_API int16_t cnc_robo_selectgroup(uint16_t handle, uint16_t group);
/* names: count names of 76 bytes each. */
NCL_API int16_t cnc_robo_wrsignalname(uint16_t handle, int8_t kind, uint16_t start, uint16_t* count,
                                      const char* names);
NCL_API int16_t cnc_robo_wralmmsg(uint16_t handle, uint16_t start, uint16_t* count, const RobotAlarmMessage* messages);
NCL_API int16_t cnc_robo_wrcomsetting(uint16_t handle, uint16_t mask, const RobotComSetting* setting);
NCL_API int16_t cnc_robo_rdcomsetting(uint16_t handle, RobotComSetting* setting);
NCL_API int16_t cnc_robo_wrselectedsignals(uint16_t handle, uint16_t group, uint16_t* count,
                                           const RobotSelectedSignalEntry* entries);
NCL_API int16_t cnc_robo_rdselectedsignals(uint16_t handle, uint16_t group, uint16_t* count,
                                           RobotSelectedSignalEntry* entries);

/* 3-D interference check. */
NCL_API int16_t cnc_rdtdiinfo(uint16_t handle, TdiInfoRecord* info);
NCL_API int16_t cnc_rdtdinamesetting(uint16_t handle, int16_t a, uint16_t b, uint16_t* count,
                                     TdiNameSettingRecord* records);
NCL_API int16_t cnc_wrtdinamesetting(uint16_t handle, int16_t a, uint16_t b, uint16_t count,
                                     const TdiNameSettingRecord* records);
NCL_API int16_t cnc_rdtdifignum(uint16_t handle, uint16_t* value);
NCL_API int16_t cnc_wrtdifignum(uint16_t handle, uint16_t value);
NCL_API int16_t cnc_rdtdidispsetting(uint16_t handle, int16_t a, uint16_t b, uint16_t* count,
                                     TdiDispSettingRecord* records);
NCL_API int16_t cnc_wrtdidispsetting(uint16_t handle, int16_t a, uint16_t b, uint16_t count,
                                     const TdiDispSettingRecord* records);
NCL_API int16_t cnc_rdtdishapedata(uint16_t handle, int16_t selector, uint16_t figure, uint16_t element,
                                   uint16_t* count, TdiShapeRecord* records);
NCL_API int16_t cnc_wrtdishapedata(uint16_t handle, int16_t selector, uint16_t figure, uint16_t element,
                                   uint16_t count, const TdiShapeRecord* records);
NCL_API int16_t cnc_rdtdicubedata(uint16_t handle, uint16_t number, TdiCubeRecord* record);
NCL_API int16_t cnc_wrtdicubedata(uint16_t handle, uint16_t number, TdiCubeRecord* record);
NCL_API int16_t cnc_rdtdicubeinfo(uint16_t handle, uint16_t number, uint16_t* count, TdiCubeInfoRecord* records);
NCL_API int16_t cnc_rdtdieffectshape(uint16_t handle, int16_t a, uint16_t b, uint16_t* value);
NCL_API int16_t cnc_wrtdieffectshape(uint16_t handle, int16_t a, uint16_t b, uint16_t value);
NCL_API int16_t cnc_rdtdimoveaxis(uint16_t handle, int16_t a, uint16_t b, TdiMoveAxisRecord* record);
NCL_API int16_t cnc_wrtdimoveaxis(uint16_t handle, int16_t a, uint16_t b, TdiMoveAxisRecord* record);
NCL_API int16_t cnc_rdtdiseltool(uint16_t handle, uint32_t a, uint32_t* first, uint32_t* second);
NCL_API int16_t cnc_rdtdicurrentshape(uint16_t handle, int16_t a, uint16_t b, uint16_t* value);
NCL_API int16_t cnc_rdtdicrntshapeinf(uint16_t handle, int16_t a, uint16_t b, uint16_t c, uint16_t* count,
                                      TdiShapeInfoRecord* records);
NCL_API int16_t cnc_opentdicubeinfo(uint16_t handle, uint16_t* first, uint16_t* second);
NCL_API int16_t cnc_seqrdtdicubeinfo(uint16_t handle, uint16_t a, uint16_t b, uint16_t* count,
                                     TdiCubeInfoRecord* records);
NCL_API int16_t cnc_rdtdicylinderdata(uint16_t handle, uint16_t number, TdiCylinderRecord* record);
NCL_API int16_t cnc_wrtdicylinderdata(uint16_t handle, uint16_t number, TdiCylinderRecord* record);
NCL_API int16_t cnc_rdtdiplanedata(uint16_t handle, uint16_t number, TdiPlaneRecord* record);
NCL_API int16_t cnc_wrtdiplanedata(uint16_t handle, uint16_t number, TdiPlaneRecord* record);
NCL_API int16_t cnc_rdtdifiguredata(uint16_t handle, uint16_t number, uint16_t* count, TdiFigureRecord* records);
NCL_API int16_t cnc_wrtdifiguredata(uint16_t handle, uint16_t number, uint16_t count, const TdiFigureRecord* records);
NCL_API int16_t cnc_rdtdiinitview(uint16_t handle, uint16_t* value);
NCL_API int16_t cnc_wrtdiinitview(uint16_t handle, uint16_t value);
NCL_API int16_t cnc_settdiobjectshape(uint16_t handle, uint16_t a, uint16_t b);
NCL_API int16_t cnc_settditoolshape(uint16_t handle, uint16_t a, uint16_t b);

/* Dynamic graphics and the path data copy. */
NCL_API int16_t cnc_startdyngrph(uint16_t handle);
NCL_API int16_t cnc_stopdyngrph(uint16_t handle);
NCL_API int16_t cnc_rdgrphcmd(uint16_t handle, int16_t* length, uint8_t* buffer);
NCL_API int16_t cnc_rdactpos_w(uint16_t handle, int16_t length, uint32_t* values);
NCL_API int16_t cnc_data_copy(uint16_t handle, int16_t source, int16_t destination, int16_t kind);

NCL_EXTERN_C_END

#endif
