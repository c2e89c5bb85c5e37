/* Tool offsets and their information, the offset tables (mofs, tool geometry
 * size, work-setting error) and pitch error compensation. */
#ifndef NCLINK_OFFSETS_H
#define NCLINK_OFFSETS_H

#include "nclink_common.h"

#include <stddef.h>

NCL_EXTERN_C_BEGIN

/* Values a tool-offset range record of the single-value calls holds
 * (188 bytes in all). Longer ranges pass a larger buffer and its length. */
#define NCL_TOFS_RANGE_VALUES 45
/* Values per mofs number. */
#define NCL_MOFS_VALUES 5
/* Pitch values the declared record holds; longer ranges pass more. */
#define NCL_PITCH_VALUES 1536
/* Pitch ranges a block-information record holds. */
#define NCL_PITCH_BLOCKS 8

/* One tool offset. */
typedef struct TofsRecord {
    int16_t wNumber;
    int16_t wType;
    int32_t iValue;
} TofsRecord;

/* A range of tool offsets: per number the values of the type's columns,
 * number-major; 16-bit values for the 16-bit types, else 32-bit.
 * Length: 8 + numbers x values per number x (2 or 4). */
typedef struct TofsRangeRecord {
    int16_t wFirst;
    int16_t wType;
    int16_t wLast;
    int16_t wSpare;
    union {
        int16_t wValues[2 * NCL_TOFS_RANGE_VALUES];
        int32_t iValues[NCL_TOFS_RANGE_VALUES];
    } u;
} TofsRangeRecord;

/* How the path's tool-offset memory is organised. */
typedef struct TofsInfoRecord {
    uint16_t wMemoryType;
    uint16_t wCount;
    uint16_t wOptions;
} TofsInfoRecord;

/* Five words as the controller gives them. */
typedef struct TlmsInfoRecord {
    uint32_t dwWords[5];
} TlmsInfoRecord;

typedef struct OfsLengthRecord {
    uint32_t dwWord1;
    uint32_t dwWord2;
} OfsLengthRecord;

/* The five values of one mofs number. */
typedef struct MofsRecord {
    int32_t iValues[NCL_MOFS_VALUES];
} MofsRecord;

typedef struct TlGeomSizeRecord {
    int32_t iWord1;
    int32_t iWord2;
    uint8_t cByte1;
    uint8_t cByte2;
    uint8_t cBytes[9];
    uint8_t cSpare;
} TlGeomSizeRecord;

typedef struct TlGeomSizeExtRecord {
    int32_t iWords[4];
    uint8_t cBytes3[3];
    uint8_t cBytes[9];
} TlGeomSizeExtRecord;

/* Shared with the work-offset family. */
typedef struct InputRangeRecord {
    int32_t iRangeStart;
    int32_t iRangeEnd;
    int32_t iFlags;
} InputRangeRecord;

typedef struct WsetErrorEntry {
    int32_t iValue;
    int16_t wWord;
    uint16_t wReserved;
} WsetErrorEntry;

typedef struct WsetErrorRecord {
    uint32_t dwWord0;
    uint32_t dwWords1[6];
    uint32_t dwWords7[6];
    uint32_t dwWord13;
    uint32_t dwWord14;
    WsetErrorEntry Entries[8][8];
} WsetErrorRecord;

/* Pitch error compensation values, one signed byte per point.
 * Length: 6 + points. */
typedef struct PitchRecord {
    int16_t wFirst;
    int16_t wSpare;
    int16_t wLast;
    int8_t cValues[NCL_PITCH_VALUES];
} PitchRecord;

typedef struct PitchBlockEntry {
    uint32_t dwFirst;
    uint32_t dwLast;
    uint16_t wKind;
    uint16_t wReserved;
} PitchBlockEntry;

typedef struct PitchBlockInfoRecord {
    uint16_t wCount;
    uint16_t wSpare;
    PitchBlockEntry Blocks[NCL_PITCH_BLOCKS];
} PitchBlockInfoRecord;

#ifdef __cplusplus
static_assert(sizeof(TofsRecord) == 8 && sizeof(TofsRangeRecord) == 188 && offsetof(TofsRangeRecord, u) == 8,
              "tool offset records");
static_assert(sizeof(TofsInfoRecord) == 6 && sizeof(TlmsInfoRecord) == 20 && sizeof(OfsLengthRecord) == 8,
              "tool offset information records");
static_assert(sizeof(MofsRecord) == 20 && sizeof(TlGeomSizeRecord) == 20 && offsetof(TlGeomSizeRecord, cBytes) == 10 &&
                  sizeof(TlGeomSizeExtRecord) == 28 && offsetof(TlGeomSizeExtRecord, cBytes) == 19,
              "offset table records");
static_assert(sizeof(InputRangeRecord) == 12 && sizeof(WsetErrorRecord) == 572 &&
                  offsetof(WsetErrorRecord, Entries) == 60,
              "records shared with the work offsets");
static_assert(offsetof(PitchRecord, cValues) == 6 && sizeof(PitchBlockInfoRecord) == 4 + 12 * NCL_PITCH_BLOCKS &&
                  offsetof(PitchBlockInfoRecord, Blocks) == 4,
              "pitch records");
#endif

/* Tool offsets. */
NCL_API int16_t cnc_rdtofs(uint16_t handle, int16_t number, int16_t type, int16_t length, TofsRecord* record);
NCL_API int16_t cnc_rdtofs_bg(uint16_t handle, int16_t number, int16_t type, int16_t length, TofsRecord* record);
NCL_API int16_t cnc_wrtofs(uint16_t handle, int16_t number, int16_t type, int16_t length, int32_t value);
NCL_API int16_t cnc_rdtofsr(uint16_t handle, int16_t first, int16_t type, int16_t last, int16_t length, TofsRangeRecord* record);
NCL_API int16_t cnc_rdtofsr_bg(uint16_t handle, int16_t first, int16_t type, int16_t last, int16_t length, TofsRangeRecord* record);
NCL_API int16_t cnc_wrtofsr(uint16_t handle, int16_t length, TofsRangeRecord* record);

/* Tool-offset information, ranges and quick-set numbers. The eight values of
 * the direct input travel as 64-bit integers, each sent low word first. */
NCL_API int16_t cnc_rdtofsinfo(uint16_t handle, uint16_t* info);
NCL_API int16_t cnc_rdtofsinfo2(uint16_t handle, TofsInfoRecord* info);
NCL_API int16_t cnc_tofs_rnge(uint16_t handle, int16_t number, int16_t type, InputRangeRecord* range);
NCL_API int16_t cnc_rdtlmsinfo(uint16_t handle, TlmsInfoRecord* info);
NCL_API int16_t cnc_rdtofsenbl(uint16_t handle, uint8_t* enable);
NCL_API int16_t cnc_wrtofsms(uint16_t handle, uint32_t a, uint32_t b);
NCL_API int16_t cnc_clrtofs(uint16_t handle, uint16_t type);
NCL_API int16_t cnc_settolnum_qset(uint16_t handle, int16_t number);
NCL_API int16_t cnc_setzofsnum_qset(uint16_t handle, int16_t number);
NCL_API int16_t cnc_gettolnum_qset(uint16_t handle, int16_t* number);
NCL_API int16_t cnc_getzofsnum_qset(uint16_t handle, int16_t* number);
NCL_API int16_t cnc_wrtofsdrctinp(uint16_t handle, int16_t number, int16_t type, int64_t v1, int64_t v2, int64_t v3, int64_t v4, int64_t v5, int64_t v6, int64_t v7, int64_t v8);
NCL_API int16_t cnc_rdofslength(uint16_t handle, OfsLengthRecord* record);

/* The mofs table, tool geometry sizes and the work-setting error block. */
NCL_API int16_t cnc_rdmofs(uint16_t handle, int16_t number, int16_t type, MofsRecord* record);
NCL_API int16_t cnc_wrmofs(uint16_t handle, int16_t number, int16_t type, int16_t item, int32_t value);
NCL_API int16_t cnc_clrmofs(uint16_t handle, int16_t number, int16_t type);
NCL_API int16_t cnc_rdtlgeomsize(uint16_t handle, int16_t kind, int16_t start, int16_t* count, TlGeomSizeRecord* records);
NCL_API int16_t cnc_wrtlgeomsize(uint16_t handle, int16_t kind, int16_t extra, int16_t start, int16_t* count, TlGeomSizeRecord* records);
NCL_API int16_t cnc_rdtlgeomsize_ext(uint16_t handle, int16_t kind, int16_t start, int16_t* count, TlGeomSizeExtRecord* records);
NCL_API int16_t cnc_wrtlgeomsize_ext(uint16_t handle, int16_t kind, int16_t extra, int16_t start, int16_t* count, TlGeomSizeExtRecord* records);
NCL_API int16_t cnc_rdwseterror(uint16_t handle, int16_t p1, int16_t p2, int16_t p3, WsetErrorRecord* record);
NCL_API int16_t cnc_wrwseterror(uint16_t handle, int16_t p1, int16_t p2, int16_t p3, WsetErrorRecord* record);

/* Pitch error compensation and the hi-pitch table. */
NCL_API int16_t cnc_rdpitchr(uint16_t handle, int16_t first, int16_t last, int16_t length, PitchRecord* record);
NCL_API int16_t cnc_wrpitchr(uint16_t handle, int16_t length, PitchRecord* record);
NCL_API int16_t cnc_rdpitchinfo(uint16_t handle, uint16_t* points);
NCL_API int16_t cnc_rdpitchblkinfo(uint16_t handle, PitchBlockInfoRecord* info);
NCL_API int16_t cnc_rdhipitchr(uint16_t handle, int32_t first, int32_t* count, int32_t* values);
NCL_API int16_t cnc_wrhipitchr(uint16_t handle, int32_t first, int32_t* count, int32_t* values);
NCL_API int16_t cnc_rdhipitchinfo(uint16_t handle, uint32_t* info);

NCL_EXTERN_C_END

#endif
