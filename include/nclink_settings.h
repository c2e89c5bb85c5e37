/* Parameters, settings and diagnosis data: read and write them by number and
 * range, list which numbers exist and what they hold; the smaller parameter
 * services and the measurement readers. */
#ifndef NCLINK_SETTINGS_H
#define NCLINK_SETTINGS_H

#include "nclink_common.h"

NCL_EXTERN_C_BEGIN

/* Most values a record holds: a path of the largest controller. */
#define NCL_PARAM_MAX_VALUES 72

#pragma pack(push, 4)

/* One number: the values are packed in the width of the value type
 * (0, 1 bytes; 2 int16; 3 int32; 4 ScaledValue). Length: 4 + n x width. */
typedef struct ParamDataRecord {
    int16_t wNumber;
    int16_t wAxis; /* -1 every value, n value n, 0 a parameter with one value */
    union {
        int8_t cValues[NCL_PARAM_MAX_VALUES];
        int16_t wValues[NCL_PARAM_MAX_VALUES];
        int32_t iValues[NCL_PARAM_MAX_VALUES];
        ScaledValue Reals[NCL_PARAM_MAX_VALUES];
    } u;
} ParamDataRecord;

/* A range read's records lie back to back in the caller's buffer in this
 * form; byte and word records are padded to a multiple of 4 bytes. */
typedef struct ParamListHeader {
    uint16_t wNumber;
    int8_t cAxis;
    uint8_t cType;
} ParamListHeader;

typedef struct ParamNumRange {
    uint16_t wFirst;
    uint16_t wLast;
    uint16_t wCount;
} ParamNumRange;

typedef struct ParamInfoItem {
    uint16_t wNumber;
    uint16_t wType;
} ParamInfoItem;

/* Followed by as many items as were asked for. */
typedef struct ParamInfoBlock {
    uint16_t wCount;
    uint16_t wPrevious;
    uint16_t wNext;
    ParamInfoItem Items[1];
} ParamInfoBlock;

typedef struct ParamAttrRecord {
    uint16_t wNumber;
    uint16_t wType;
    uint16_t wKind;
    uint16_t wCode1;
    uint16_t wFlags1;
    uint16_t wCode2;
    uint16_t wFlags2;
    uint16_t wFlags3;
} ParamAttrRecord;

typedef struct AsyncParamRecord {
    uint32_t dwNumber;
    int16_t wType;
    int16_t wAxis;
    uint32_t dwUnused;
    ScaledValue Values[NCL_PARAM_MAX_VALUES];
} AsyncParamRecord;

typedef struct ParamExtRecord {
    uint32_t dwNumber;
    int16_t wType;   /* -1: the number does not exist */
    uint16_t wKind;
    uint16_t wFlags;
    uint16_t wAttribute;
    ScaledValue Values[32];
} ParamExtRecord;

typedef struct HsParamRequest {
    int16_t wNumber; /* -1: no valid request */
    int16_t wAxis;
    int16_t wLength;
    uint8_t Reserved[122];
} HsParamRequest;

typedef struct CutCondList {
    uint16_t wNumber;
    int8_t cAxis;
    uint8_t cType;
    int32_t iValues[64];
} CutCondList;

typedef struct CutCondRecord {
    ScaledValue L0[32];
    int32_t iL1;
    int32_t iZero;
    ScaledValue L2[32];
    ScaledValue L3[32];
    uint8_t cL4;
    uint8_t Pad[3];
    ScaledValue L5[32];
    int16_t wL6[32];
    ScaledValue L7[32];
    ScaledValue L8[32];
    CutCondList ListA;
    CutCondList ListB;
} CutCondRecord;

typedef struct SramStatusRecord {
    uint16_t wWord0;
    uint8_t Data[30];
} SramStatusRecord;

typedef struct DravelRecord {
    uint8_t Head[4];
    int32_t iWords[12];
} DravelRecord;

/* The identification words of cnc_rdcncid. */
#define NCL_CNC_ID_WORDS 4
/* cnc_rdpalaxis stores at most this many u32 words. */
#define NCL_PALAXIS_WORDS 32

/* Tool-management records filled by the controller-side readers. */
typedef struct ToolDataRecord {
    uint16_t wMask;
    uint16_t wPad;
    uint32_t dwItem1;
    int32_t iItem2;
    int32_t iItem3;
    int32_t iItem4;
    uint32_t dwItem5;
    uint32_t dwItem6;
    uint32_t dwItem7;
    int32_t iItem8;
    int32_t iItem9;
    uint8_t cItem10;
    uint8_t Pad10[3];
    int32_t iItem11;
    int32_t iItem12;
    int32_t iItem13;
    uint8_t Decimals[8];
    uint16_t wZero[2];
} ToolDataRecord;

typedef struct MultiToolRecord {
    uint16_t wMask;
    uint16_t wItem17;
    int32_t iItem8;
    int32_t iItem9;
    int32_t iItem20;
    int32_t iItem21;
    uint8_t cItem22;
    uint8_t Pad22[3];
    int32_t iItem23;
    int32_t iItem24;
    int32_t iItem25;
    uint8_t Decimals[7];
    uint8_t Zero[21];
} MultiToolRecord;

#pragma pack(pop)

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(ParamListHeader) == 4, "ParamListHeader layout");
static_assert(sizeof(ParamNumRange) == 6, "ParamNumRange layout");
static_assert(offsetof(ParamInfoBlock, Items) == 6, "ParamInfoBlock layout");
static_assert(sizeof(ParamAttrRecord) == 16, "ParamAttrRecord layout");
static_assert(offsetof(AsyncParamRecord, Values) == 12, "AsyncParamRecord layout");
static_assert(sizeof(ParamExtRecord) == 268, "ParamExtRecord layout");
static_assert(offsetof(ParamExtRecord, Values) == 12, "ParamExtRecord layout");
static_assert(sizeof(HsParamRequest) == 128, "HsParamRequest layout");
static_assert(sizeof(CutCondList) == 260, "CutCondList layout");
static_assert(offsetof(CutCondRecord, iL1) == 256 && offsetof(CutCondRecord, L2) == 264, "CutCondRecord layout");
static_assert(offsetof(CutCondRecord, cL4) == 776 && offsetof(CutCondRecord, L5) == 780, "CutCondRecord layout");
static_assert(offsetof(CutCondRecord, wL6) == 1036 && offsetof(CutCondRecord, L7) == 1100, "CutCondRecord layout");
static_assert(offsetof(CutCondRecord, ListA) == 1612 && offsetof(CutCondRecord, ListB) == 1872, "CutCondRecord layout");
static_assert(sizeof(CutCondRecord) == 2132, "CutCondRecord layout");
static_assert(sizeof(SramStatusRecord) == 32, "SramStatusRecord layout");
static_assert(sizeof(DravelRecord) == 52, "DravelRecord layout");
static_assert(offsetof(ToolDataRecord, cItem10) == 40 && offsetof(ToolDataRecord, iItem11) == 44, "ToolDataRecord layout");
static_assert(offsetof(ToolDataRecord, Decimals) == 56 && sizeof(ToolDataRecord) == 68, "ToolDataRecord layout");
static_assert(offsetof(MultiToolRecord, cItem22) == 20 && offsetof(MultiToolRecord, Decimals) == 36, "MultiToolRecord layout");
static_assert(sizeof(MultiToolRecord) == 64, "MultiToolRecord layout");
#endif

/* Parameter and setting reads */
NCL_API int16_t cnc_rdparam(uint16_t handle, int16_t number, int16_t axis, int16_t length, ParamDataRecord* record);
NCL_API int16_t cnc_rdparam3(uint16_t handle, int16_t number, int16_t axis, int16_t length, int16_t common, ParamDataRecord* record);
NCL_API int16_t cnc_rdset(uint16_t handle, int16_t number, int16_t axis, int16_t length, ParamDataRecord* record);
NCL_API int16_t cnc_rdparar(uint16_t handle, int16_t* start, int16_t axis, int16_t* end, int16_t* length, void* buffer);
NCL_API int16_t cnc_rdparar3(uint16_t handle, int16_t* start, int16_t axis, int16_t* end, int16_t* length, int16_t common, void* buffer);
NCL_API int16_t cnc_rdsetr(uint16_t handle, int16_t* start, int16_t axis, int16_t* end, int16_t* length, void* buffer);

/* Writes */
NCL_API int16_t cnc_wrparam(uint16_t handle, int16_t length, const ParamDataRecord* record);
NCL_API int16_t cnc_wrparam3(uint16_t handle, int16_t length, int16_t common, const ParamDataRecord* record);
NCL_API int16_t cnc_wrset(uint16_t handle, int16_t length, const ParamDataRecord* record);
NCL_API int16_t cnc_wrparas(uint16_t handle, int16_t length, const void* buffer);
NCL_API int16_t cnc_wrparas3(uint16_t handle, int16_t length, int16_t common, const void* buffer);
NCL_API int16_t cnc_wrsets(uint16_t handle, int16_t length, const void* buffer);
NCL_API int16_t cnc_start_async_wrparam(uint16_t handle, const AsyncParamRecord* record);
NCL_API int16_t cnc_end_async_wrparam(uint16_t handle, int16_t* result);
NCL_API int16_t cnc_async_busy_state(uint16_t handle, uint16_t* state);

/* Numbers and information */
NCL_API int16_t cnc_rdparanum(uint16_t handle, ParamNumRange* range);
NCL_API int16_t cnc_rdsetnum(uint16_t handle, ParamNumRange* range);
NCL_API int16_t cnc_rddiagnum(uint16_t handle, ParamNumRange* range);
NCL_API int16_t cnc_rdparainfo(uint16_t handle, int16_t start, uint16_t count, ParamInfoBlock* block);
NCL_API int16_t cnc_rdsetinfo(uint16_t handle, int16_t start, uint16_t count, ParamInfoBlock* block);
NCL_API int16_t cnc_rddiaginfo(uint16_t handle, int16_t start, uint16_t count, ParamInfoBlock* block);
NCL_API int16_t cnc_rdparainfo2(uint16_t handle, int16_t start, int16_t* count, uint16_t* previous, uint16_t* next, ParamAttrRecord* records);
NCL_API int16_t cnc_rdsetinfo2(uint16_t handle, int16_t start, int16_t* count, uint16_t* previous, uint16_t* next, ParamAttrRecord* records);
NCL_API int16_t cnc_rddiaginfo2(uint16_t handle, int16_t start, int16_t* count, uint16_t* previous, uint16_t* next, ParamAttrRecord* records);

/* Diagnosis data */
NCL_API int16_t cnc_diagnoss(uint16_t handle, int16_t number, int16_t axis, int16_t length, ParamDataRecord* record);
NCL_API int16_t cnc_diagnosr(uint16_t handle, int16_t* start, int16_t axis, int16_t* end, int16_t* length, void* buffer);

/* Lists and prepared reads */
NCL_API int16_t cnc_rdparam_ext(uint16_t handle, const uint32_t* numbers, int16_t count, ParamExtRecord* records);
NCL_API int16_t cnc_rddiag_ext(uint16_t handle, const uint32_t* numbers, int16_t count, ParamExtRecord* records);
NCL_API int16_t cnc_rdhsprminfo(uint16_t handle, int32_t number, HsParamRequest* request);
NCL_API int16_t cnc_rdhsparam(uint16_t handle, int32_t count, HsParamRequest* requests, void* values);
NCL_API int16_t cnc_rdhsparamm(uint16_t handle, int32_t count, HsParamRequest* requests, void* values);

/* Cutting conditions and parameter services */
NCL_API int16_t cnc_rdcdslctprmm(uint16_t handle, int16_t cls, uint16_t* flags, CutCondRecord* record);
NCL_API int16_t cnc_cdautoset(uint16_t handle, int16_t reserved, int16_t level);
NCL_API int16_t cnc_set_cutcnd_exval(uint16_t handle);
NCL_API int16_t cnc_set_smth_exval(uint16_t handle);
NCL_API int16_t cnc_preset_prm(uint16_t handle, uint16_t count, const void* records);
NCL_API int16_t cnc_validate_prm(uint16_t handle, uint16_t value);
NCL_API int16_t cnc_cancel_prm(uint16_t handle, uint16_t value);
NCL_API int16_t cnc_wrftl(uint16_t handle, int16_t value, uint8_t value2);
NCL_API int16_t cnc_rdcncid(uint16_t handle, uint32_t* words);
NCL_API int16_t cnc_sramstat(uint16_t handle, int16_t start, int16_t* count, SramStatusRecord* records);

/* Measurement, tool-length and centre data */
NCL_API int16_t cnc_rddravel(uint16_t handle, DravelRecord* record);
NCL_API int16_t cnc_rdenblinfo(uint16_t handle, uint8_t* info);
NCL_API int16_t cnc_rdcenblinfo(uint16_t handle, uint8_t* info);
NCL_API int16_t cnc_rdzofsmes(uint16_t handle, int32_t first, int32_t second, int32_t third, int32_t* result1, int32_t* result2);
NCL_API int16_t cnc_rdtldata(uint16_t handle, int32_t* data);
NCL_API int16_t cnc_wrtldata(uint16_t handle, int32_t first, int32_t second, int32_t third);
NCL_API int16_t cnc_rdcenter(uint16_t handle, int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4, int32_t* c5, int32_t* c6);
NCL_API int16_t cnc_rdpalaxis(uint16_t handle, int16_t axis, uint32_t* buffer);

NCL_EXTERN_C_END

#endif
