/* Work zero offsets, the work coordinate shift, fixture offsets, volumetric
 * compensation, M-code groups, interference-check data, contour tuning and
 * the jog-MDI data. */
#ifndef NCLINK_WORK_OFFSETS_H
#define NCLINK_WORK_OFFSETS_H

#include "nclink_common.h"
#include "nclink_offsets.h"

#include <stddef.h>

NCL_EXTERN_C_BEGIN

/* Most axes a path of the largest controller has: the value arrays below are
 * declared this long; the length arguments say how much of them is used. */
#define NCL_OFFSET_MAX_AXES 72
/* Values of one volumetric run. */
#define NCL_VOLC_MAX_VALUES 78
/* Entries of the M-code group table. */
#define NCL_MGRP_ENTRIES 500
/* Entries the jog-MDI record holds. */
#define NCL_JOGMDI_ENTRIES 48

#pragma pack(push, 4)

/* One work-offset number: values of every axis (axis < 0) or of one axis.
 * Length: 4 + 4 x values. */
typedef struct ZofsRecord {
    int16_t wNumber;
    int16_t wAxis;
    int32_t iValues[NCL_OFFSET_MAX_AXES];
} ZofsRecord;

/* A range of numbers (work offsets, fixture offsets, interference sets):
 * the values of each number follow one another. The caller's buffer may be
 * longer than this declaration; the length argument tells. */
typedef struct ZofsRangeRecord {
    int16_t wFirst;
    int16_t wAxis;
    int16_t wLast;
    int16_t wSpare;
    int32_t iValues[NCL_OFFSET_MAX_AXES];
} ZofsRangeRecord;

typedef ZofsRangeRecord IntchkRecord;

/* The work coordinate shift. Length: 4 + 4 x values. */
typedef struct WksftRecord {
    int16_t wSpare;
    int16_t wAxis;
    int32_t iValues[NCL_OFFSET_MAX_AXES];
} WksftRecord;

/* The active fixture offset: values of the path's axes (axis < 0) or of
 * one axis; at most NCL_OFFSET_MAX_AXES values are written. */
typedef struct ActFixofsRecord {
    int16_t wNumber;
    int16_t wAxis;
    int32_t iValues[NCL_OFFSET_MAX_AXES];
} ActFixofsRecord;

/* A run of volumetric values from (start point, start axis). */
typedef struct VolcRangeRecord {
    int32_t iStartPoint;  /* 1 .. 15625 */
    int32_t iStartAxis;   /* 1 .. 3 */
    int32_t iEndPoint;    /* mode 1; computed for mode 0 */
    int32_t iEndAxis;
    int32_t iCount;       /* mode 0; after a read the values delivered */
    uint8_t cMode;        /* 1: start to end; 0: count values from the start */
    uint8_t cReserved[3];
} VolcRangeRecord;

/* One entry of the M-code group table. */
typedef struct MgrpRecord {
    int32_t iNumberB;
    int16_t wNumberA;
    char cName[21];
    uint8_t cReserved;
} MgrpRecord;

/* A run of values for the M-code group table, one per entry. */
typedef struct MgrpWriteRecord {
    int16_t wFirst;
    int16_t wSpare;
    int16_t wCount;
    int16_t wValues[NCL_MGRP_ENTRIES];
} MgrpWriteRecord;

/* The jog-MDI data. */
typedef struct JogMdiItem {
    uint8_t cFlag;
    uint8_t cReserved[3];
    int32_t iValue;
} JogMdiItem;

typedef struct JogMdiEntry {
    uint8_t cHead[4];
    int32_t iWord1;
    int32_t iWord2;
} JogMdiEntry;

typedef struct JogMdiRecord {
    JogMdiItem Items[6];
    uint8_t cReserved[32];
    JogMdiEntry Entries[NCL_JOGMDI_ENTRIES];
    int32_t iEntryCount;
} JogMdiRecord;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ZofsRecord) == 4 + 4 * NCL_OFFSET_MAX_AXES, "ZofsRecord layout");
static_assert(sizeof(ZofsRangeRecord) == 8 + 4 * NCL_OFFSET_MAX_AXES, "ZofsRangeRecord layout");
static_assert(sizeof(InputRangeRecord) == 12, "InputRangeRecord layout");
static_assert(sizeof(VolcRangeRecord) == 24, "VolcRangeRecord layout");
static_assert(sizeof(MgrpRecord) == 28, "MgrpRecord layout");
static_assert(sizeof(WsetErrorRecord) == 572, "WsetErrorRecord layout");
static_assert(sizeof(JogMdiRecord) == 660, "JogMdiRecord layout");
static_assert(offsetof(JogMdiRecord, Entries) == 80, "JogMdiRecord entries");
static_assert(offsetof(JogMdiRecord, iEntryCount) == 656, "JogMdiRecord count");
#endif

/* Volumetric compensation */
NCL_API int16_t cnc_rdvolc(uint16_t handle, VolcRangeRecord* range, int32_t* values);
NCL_API int16_t cnc_wrvolc(uint16_t handle, VolcRangeRecord* range, const int32_t* values);
NCL_API int16_t cnc_rdvolccomp(uint16_t handle, int32_t* words);
NCL_API int16_t cnc_dvpunchvolc(uint16_t handle, int64_t unused);
NCL_API int16_t cnc_dvreadvolc(uint16_t handle, int64_t unused);

/* Work zero offsets */
NCL_API int16_t cnc_rdzofs(uint16_t handle, int16_t number, int16_t axis, int16_t length, ZofsRecord* record);
NCL_API int16_t cnc_rdzofs_bg(uint16_t handle, int16_t number, int16_t axis, int16_t length, ZofsRecord* record);
NCL_API int16_t cnc_wrzofs(uint16_t handle, int16_t length, const ZofsRecord* record);
NCL_API int16_t cnc_rdzofsr(uint16_t handle, int16_t first, int16_t axis, int16_t last, int16_t length, ZofsRangeRecord* record);
NCL_API int16_t cnc_rdzofsr_bg(uint16_t handle, int16_t first, int16_t axis, int16_t last, int16_t length, ZofsRangeRecord* record);
NCL_API int16_t cnc_wrzofsr(uint16_t handle, int16_t length, const ZofsRangeRecord* record);
NCL_API int16_t cnc_rdzofsinfo(uint16_t handle, int16_t* count);
NCL_API int16_t cnc_zofs_rnge(uint16_t handle, int16_t number, int16_t axis, InputRangeRecord* range);

/* Work coordinate shift */
NCL_API int16_t cnc_rdwkcdshft(uint16_t handle, int16_t axis, int16_t length, WksftRecord* record);
NCL_API int16_t cnc_rdwkcdshft2(uint16_t handle, int16_t axis, int16_t length, int16_t selector, WksftRecord* record);
NCL_API int16_t cnc_rdwkcdshft3(uint16_t handle, int16_t selector, int16_t axis, int16_t length, WksftRecord* record);
NCL_API int16_t cnc_rdwkcdsfms(uint16_t handle, int16_t axis, int16_t length, WksftRecord* record);
NCL_API int16_t cnc_rdwkcdsfms2(uint16_t handle, int16_t axis, int16_t length, int16_t selector, WksftRecord* record);
NCL_API int16_t cnc_rdwkcdsfms3(uint16_t handle, int16_t selector, int16_t axis, int16_t length, WksftRecord* record);
NCL_API int16_t cnc_wrwkcdshft(uint16_t handle, int16_t length, const WksftRecord* record);
NCL_API int16_t cnc_wrwkcdshft2(uint16_t handle, int16_t selector, int16_t length, const WksftRecord* record);
NCL_API int16_t cnc_wrwkcdshft3(uint16_t handle, int16_t selector, int16_t length, const WksftRecord* record);
NCL_API int16_t cnc_wrwkcdsfms(uint16_t handle, int16_t length, const WksftRecord* record);
NCL_API int16_t cnc_wrwkcdsfms2(uint16_t handle, int16_t selector, int16_t length, const WksftRecord* record);
NCL_API int16_t cnc_wrwkcdsfms3(uint16_t handle, int16_t selector, int16_t length, const WksftRecord* record);
NCL_API int16_t cnc_rdwkcdshft_bg(uint16_t handle, int16_t axis, int16_t length, WksftRecord* record);
NCL_API int16_t cnc_wksft_rnge(uint16_t handle, int16_t axis, InputRangeRecord* range);

/* M-code groups and interference check */
NCL_API int16_t cnc_rdmgrpdata(uint16_t handle, int16_t first, int16_t* count, MgrpRecord* records);
NCL_API int16_t cnc_wrmgrpdata(uint16_t handle, const MgrpWriteRecord* record);
NCL_API int16_t cnc_rdexecmcode(uint16_t handle, int16_t number, void* first, void* second);
NCL_API int16_t cnc_rdrstrmcode(uint16_t handle, int16_t number, void* first, void* second);
NCL_API int16_t cnc_rdintchk(uint16_t handle, int16_t first, int16_t axis, int16_t last, int16_t length, IntchkRecord* record);
NCL_API int16_t cnc_wrintchk(uint16_t handle, int16_t length, const IntchkRecord* record);
NCL_API int16_t cnc_rdintinfo(uint16_t handle, int16_t* count);

/* Contour tuning */
NCL_API int16_t cnc_hpccatset(uint16_t handle);
NCL_API int16_t cnc_hpccattune(uint16_t handle, uint16_t value, int16_t* result);
NCL_API int16_t cnc_hpccactfine(uint16_t handle, int16_t* fine);
NCL_API int16_t cnc_hpccselfine(uint16_t handle, uint16_t value);

/* Fixture offsets */
NCL_API int16_t cnc_rdactfixofs(uint16_t handle, int16_t axis, ActFixofsRecord* record);
NCL_API int16_t cnc_rdfixofs(uint16_t handle, int16_t first, int16_t axis, int16_t last, int16_t length, ZofsRangeRecord* record);
NCL_API int16_t cnc_wrfixofs(uint16_t handle, int16_t length, const ZofsRangeRecord* record);

/* Jog-MDI data */
NCL_API int16_t cnc_rdjogmdi(uint16_t handle, JogMdiRecord* record);
NCL_API int16_t cnc_wrjogmdi(uint16_t handle, const char* text);
NCL_API int16_t cnc_wrjogmdiclr(uint16_t handle);

NCL_EXTERN_C_END

#endif
