/* Macro variables: custom macro variables (with names, call levels and the
 * background forms), compiled-macro variables and real-time macro variables
 * with their I/O write enables; values as {value, decimals} pairs, as
 * doubles or in the controller's binary floating form. */
#ifndef NCLINK_MACROS_H
#define NCLINK_MACROS_H

#include "nclink_common.h"

NCL_EXTERN_C_BEGIN

#pragma pack(push, 2)

/* One custom macro variable. With a machine type set, value and decimals
 * hold the mantissa and exponent of the binary floating form. */
typedef struct MacroValueRecord {
    int16_t wNumber;
    int16_t wReserved;
    int32_t iValue;
    int16_t wDecimals;
} MacroValueRecord;

typedef struct MacroRangeElement {
    int32_t iValue;
    int16_t wDecimals;
    int16_t wReserved;
} MacroRangeElement;

/* A range of custom macro variables; the caller's length covers
 * 6 + 8 x n bytes for n elements. */
typedef struct MacroRangeRecord {
    int16_t wFirst;
    int16_t wUnused;
    int16_t wLast;
    int16_t wReserved;
    MacroRangeElement Data[1];
} MacroRangeRecord;

typedef struct MacroInfoRecord {
    int16_t wCount;
    int16_t wLayoutKind;
} MacroInfoRecord;

#pragma pack(pop)
#pragma pack(push, 4)

typedef struct MacroNameEntry {
    double dValue;
    char cName[10]; /* no NUL when all 10 bytes are used */
    char cReserved[6];
} MacroNameEntry;

typedef struct MacroNamedValue {
    double dValue;
    char cName[32];
} MacroNamedValue;

/* Real-time macro I/O: a range number (sent sign-extended), the first byte
 * index and, for the bit functions, the bit number. */
typedef struct RtmIoAddress {
    int16_t wRange;
    int16_t wUnused;
    uint32_t dwIndex;
    int8_t cBit;
    int8_t cReserved[3];
} RtmIoAddress;

/* The words as the controller reports them. */
typedef struct RtmIoInfoRecord {
    uint16_t wWord;
    uint16_t wReserved;
    uint32_t dwValues[3];
} RtmIoInfoRecord;

typedef struct RtmIoRangeRecord {
    uint16_t wWord;
    uint8_t cUnused[6]; /* neither read nor written */
    uint32_t dwValues[2];
} RtmIoRangeRecord;

#pragma pack(pop)

NCL_API int16_t cnc_rdmacro(uint16_t handle, int16_t number, int16_t length, MacroValueRecord* record);
NCL_API int16_t cnc_wrmacro(uint16_t handle, int16_t number, int16_t length, int32_t value, int16_t decimals);
NCL_API int16_t cnc_rdmacror(uint16_t handle, int16_t first, int16_t last, int16_t length, MacroRangeRecord* record);
NCL_API int16_t cnc_wrmacror(uint16_t handle, int16_t length, MacroRangeRecord* record);
NCL_API int16_t cnc_rdmacro_bg(uint16_t handle, int16_t number, int16_t length, MacroValueRecord* record);
NCL_API int16_t cnc_wrmacro_bg(uint16_t handle, int16_t number, int16_t length, int32_t value, int16_t decimals);
NCL_API int16_t cnc_rdmacror2(uint16_t handle, uint32_t first, uint32_t* count, double* values);
NCL_API int16_t cnc_wrmacror2(uint16_t handle, uint32_t first, uint32_t* count, double* values);
NCL_API int16_t cnc_rdmacror2_name(uint16_t handle, uint32_t first, uint32_t* count, MacroNameEntry* entries);
NCL_API int16_t cnc_rdmacror3(uint16_t handle, uint32_t first, uint32_t* count, MacroNamedValue* values);
NCL_API int16_t cnc_rdmacroinfo(uint16_t handle, MacroInfoRecord* info);
NCL_API int16_t cnc_rdmacrolclevel(uint16_t handle, int16_t* level);
NCL_API int16_t cnc_rdmacrolcval(uint16_t handle, int16_t level, int16_t first, int16_t last, double* values);


NCL_API int16_t cnc_getrtmrvars(uint16_t handle, uint32_t* count);
NCL_API int16_t cnc_getrtmrvar(uint16_t handle, uint32_t* count);
NCL_API int16_t cnc_rdrtmrvars(uint16_t handle, uint32_t first, uint32_t* count, double* values);
NCL_API int16_t cnc_rdrtmrvar(uint16_t handle, uint32_t first, uint32_t* count, double* values);
NCL_API int16_t cnc_wrrtmrvars(uint16_t handle, uint32_t first, uint32_t* count, double* values);
NCL_API int16_t cnc_wrrtmrvar(uint16_t handle, uint32_t first, uint32_t* count, double* values);
NCL_API int16_t cnc_getrtmioinfo(uint16_t handle, uint16_t kind, RtmIoInfoRecord* records, uint32_t* count);
NCL_API int16_t cnc_getrtmiorngnum(uint16_t handle, uint32_t* number);
NCL_API int16_t cnc_rdrtmiowrenbl(uint16_t handle, const RtmIoAddress* address, uint32_t* count, uint8_t* bytes);
NCL_API int16_t cnc_wrrtmiowrenbl(uint16_t handle, const RtmIoAddress* address, uint32_t* count, uint8_t* bytes);
NCL_API int16_t cnc_rdrtmiowrenblbit(uint16_t handle, const RtmIoAddress* address, uint8_t* value);
NCL_API int16_t cnc_wrrtmiowrenblbit(uint16_t handle, const RtmIoAddress* address, uint8_t* result, uint32_t value);
NCL_API int16_t cnc_rdrtmiowrenblrng(uint16_t handle, RtmIoRangeRecord* records, uint32_t start, uint32_t* count);
NCL_API int16_t cnc_wrrtmiowrenblrng(uint16_t handle, RtmIoRangeRecord* records, uint32_t start, uint32_t* count);

/* Compiled-macro (P-code) variables. With a P-code machine type set, value
 * and decimals hold the binary floating form (not in the word form). */
#pragma pack(push, 2)

typedef struct PMacroValueRecord {
    int32_t iNumber;
    int16_t wUnused[2];
    int32_t iValue;
    int16_t wDecimals;
} PMacroValueRecord;

/* A range of P-code variables; the caller's length covers 10 + 8 x n bytes
 * for n elements. */
typedef struct PMacroRangeRecord {
    int32_t iFirst;
    int16_t wUnused[2];
    int32_t iLast;
    MacroRangeElement Data[1];
} PMacroRangeRecord;

/* Area forms: 1 for 16-bit words, 0 for decimal values, 2 for an area 2
 * reached by extended numbering. */
typedef struct PMacroInfoRecord {
    uint16_t wArea1Count;
    uint16_t wArea2Count; /* extended count / 65536 when wArea2Form >= 2 */
    int16_t wArea2Form;
} PMacroInfoRecord;

typedef struct PMacroInfo2Record {
    uint32_t dwArea1Count;
    uint32_t dwArea2Count; /* the extended count with extended numbering */
    uint32_t dwExtCount;   /* 0 without an extended area */
    uint16_t wArea1Form;
    uint16_t wArea2Form;
    uint16_t wExtFlag;     /* 2 with an extended area */
} PMacroInfo2Record;

typedef struct PMacroInfo3Record {
    uint16_t wArea1Count;
    uint16_t wUnused;
    uint32_t dwArea2Count;
    uint16_t wArea1Form;
    uint16_t wArea2Form;
} PMacroInfo3Record;

typedef struct PMacroKindFlags {
    uint16_t wSet2;
    uint16_t wSet1;
    uint16_t wSet0;
} PMacroKindFlags;

#pragma pack(pop)

NCL_API int16_t cnc_rdpmacro(uint16_t handle, int32_t number, PMacroValueRecord* record);
NCL_API int16_t cnc_wrpmacro(uint16_t handle, int32_t number, int32_t value, int16_t decimals);
NCL_API int16_t cnc_rdpmacror(uint16_t handle, int32_t first, int32_t last, uint16_t length, PMacroRangeRecord* record);
NCL_API int16_t cnc_wrpmacror(uint16_t handle, uint16_t length, PMacroRangeRecord* record);
NCL_API int16_t cnc_rdpmacror2(uint16_t handle, uint32_t first, uint32_t* count, uint16_t set, double* values);
NCL_API int16_t cnc_wrpmacror2(uint16_t handle, uint32_t first, uint32_t* count, uint16_t set, double* values);
NCL_API int16_t cnc_rdpmacror_bg(uint16_t handle, uint32_t first, uint32_t* count, double* values);
NCL_API int16_t cnc_wrpmacror_bg(uint16_t handle, uint32_t first, uint32_t* count, double* values);
NCL_API int16_t cnc_rdpmacroinfo(uint16_t handle, PMacroInfoRecord* info);
NCL_API int16_t cnc_rdpmacroinfo2(uint16_t handle, PMacroInfo2Record* info);
NCL_API int16_t cnc_rdpmacroinfo3(uint16_t handle, PMacroInfo3Record* info);
NCL_API int16_t cnc_rdpmacvalflag(uint16_t handle, PMacroKindFlags* flags);

NCL_EXTERN_C_END

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(MacroValueRecord) == 10, "MacroValueRecord is 10 bytes");
static_assert(sizeof(MacroRangeElement) == 8, "range elements are 8 bytes");
static_assert(offsetof(MacroRangeRecord, Data) == 8, "range elements start at 8");
static_assert(sizeof(MacroInfoRecord) == 4, "MacroInfoRecord is 4 bytes");
static_assert(sizeof(MacroNameEntry) == 24, "MacroNameEntry is 24 bytes");
static_assert(sizeof(MacroNamedValue) == 40, "MacroNamedValue is 40 bytes");
static_assert(offsetof(RtmIoAddress, dwIndex) == 4 && offsetof(RtmIoAddress, cBit) == 8, "RtmIoAddress layout");
static_assert(sizeof(RtmIoInfoRecord) == 16 && offsetof(RtmIoInfoRecord, dwValues) == 4, "RtmIoInfoRecord layout");
static_assert(sizeof(RtmIoRangeRecord) == 16 && offsetof(RtmIoRangeRecord, dwValues) == 8, "RtmIoRangeRecord layout");
static_assert(sizeof(PMacroValueRecord) == 14 && offsetof(PMacroValueRecord, iValue) == 8, "PMacroValueRecord layout");
static_assert(offsetof(PMacroRangeRecord, iLast) == 8 && offsetof(PMacroRangeRecord, Data) == 12, "PMacroRangeRecord layout");
static_assert(sizeof(PMacroInfoRecord) == 6, "PMacroInfoRecord is 6 bytes");
static_assert(sizeof(PMacroInfo2Record) == 18 && offsetof(PMacroInfo2Record, wExtFlag) == 16, "PMacroInfo2Record layout");
static_assert(sizeof(PMacroInfo3Record) == 12 && offsetof(PMacroInfo3Record, wArea1Form) == 8, "PMacroInfo3Record layout");
static_assert(sizeof(PMacroKindFlags) == 6, "PMacroKindFlags is 6 bytes");
#endif

#endif
