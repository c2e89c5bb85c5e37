/* Tool management: tools, magazines, names and customisation data, tool-life
 * views, tool geometry and pot search, tool in and out with their histories,
 * sorted tool lists, magazine and pot properties, tool move, storage and
 * searches. The library moves these records between the caller and the
 * controller without interpreting their fields; fields are named by place. */
#ifndef NCLINK_TOOLS_H
#define NCLINK_TOOLS_H

#include "nclink_common.h"

#include <stddef.h>

NCL_EXTERN_C_BEGIN

/* Geometry records one call moves at most. */
#define NCL_TOOL_GEOM_MAX 20
/* Words cnc_rdtldspcstms writes at most: the caller's array needs room for 200. */
#define NCL_TOOL_DSP_CSTMS_WORDS 200
/* Records cnc_rdspdlwaitname writes, always (one per path, zero past the last). */
#define NCL_SPDL_WAIT_PATHS 10
/* Names cnc_rdtlmgr_name and figures cnc_rdcstm_decfig give per call at most. */
#define NCL_TLMGR_NAMES_MAX 10
#define NCL_CSTM_DECFIG_MAX 40

/* One tool (fields 1 to 40). The 32-bit fields pass bit for bit. */
typedef struct ToolRecord {
    uint32_t dwFields1to4[4];
    uint8_t cField5;
    uint8_t cField6;
    uint16_t wField7;
    int16_t wField8;
    int16_t wField9;
    uint32_t dwField10;
    uint32_t dwField11;
    int16_t wFields12to16[5];
    uint16_t wField17;
    uint16_t wField18;
    int16_t wField19;
    int16_t wField20;
    uint16_t wReserved;     /* cnc_rdtool sets it to 0 */
    uint8_t cReserved[8];   /* never sent, never written */
    uint32_t dwFields21to40[20];
} ToolRecord;

/* One tool with fields 41 to 60 as well. */
typedef struct ToolRecordF2 {
    uint32_t dwFields1to4[4];
    uint8_t cField5;
    uint8_t cField6;
    uint16_t wField7;
    int16_t wField8;
    int16_t wField9;
    uint32_t dwField10;
    uint32_t dwField11;
    int16_t wFields12to16[5];
    uint16_t wField17;
    uint16_t wField18;
    int16_t wField19;
    int16_t wField20;
    uint16_t wReserved;
    uint8_t cReserved[8];
    uint32_t dwFields21to40[20];
    uint32_t dwFields41to60[20];
} ToolRecordF2;

/* One item of one tool: the value's width follows the item number
 * (items 5, 6, 79, 80: u8; 7 to 9 and 12 to 18: i16; every other: 32 bits). */
typedef struct ToolItemValue {
    int16_t wItem;
    int16_t wSpare;
    union {
        uint8_t cValue;
        int16_t wValue;
        int32_t iValue;
    } u;
} ToolItemValue;

typedef struct MagazineRecord {
    int16_t wWords[3];
} MagazineRecord;

typedef struct MagazineKey {
    int16_t wWords[2];
} MagazineKey;

/* Eight names of four characters, each followed by a zero byte. */
typedef struct SpindleWaitNames {
    char cNames[8][5];
} SpindleWaitNames;

/* Selection of cnc_rdtoollife_data, passed by value. */
typedef struct ToolLifeSelect {
    uint8_t cFirst;
    uint8_t cSecond;
    int8_t cThird;
} ToolLifeSelect;

typedef struct ToolLifeDataRecord {
    uint32_t dwValues[5];
    uint16_t wWord;
    uint8_t cByte1;
    uint8_t cByte2;
} ToolLifeDataRecord;

typedef struct ToolLifeDDataRecord {
    uint16_t wWord1;
    uint16_t wWord2;
    uint32_t dwValues[4];
    uint8_t cByte1;
    uint8_t cByte2;
    uint16_t wSpare;
} ToolLifeDDataRecord;

/* The 32-bit word and the first 16-bit word of the check answer. */
typedef struct TlmgrCheckRecord {
    uint32_t dwValue;
    uint16_t wWord;
    uint16_t wSpare;
} TlmgrCheckRecord;

/* Five bytes the library passes through unchanged. */
typedef struct ToolGeomRecord {
    uint8_t cBytes[5];
} ToolGeomRecord;

typedef struct ToolHistoryRecord {
    uint16_t wHeader[8];
    ToolRecordF2 Tool;
} ToolHistoryRecord;

/* Cause names 1 to 5: at most 7 characters each and a zero byte. */
typedef struct ToolCauseNames {
    char cNames[5][8];
} ToolCauseNames;

typedef struct SortedToolRecord {
    uint16_t wWord1;
    uint16_t wWord2;
    ToolRecordF2 Tool;
} SortedToolRecord;

/* A name of up to 17 characters, zero bytes after its end (none when full). */
typedef struct TlmgrNameEntry {
    char cName[17];
} TlmgrNameEntry;

typedef struct MagPropertyRecord {
    uint16_t wMagazine;
    uint16_t wReserved1;
    uint8_t cValue1;
    uint8_t cReserved2[3];
    uint16_t wValue2;   /* read only */
    uint16_t wValue3;   /* read only */
    uint32_t dwValues4to7[4];
} MagPropertyRecord;

typedef struct PotPropertyRecord {
    uint16_t wWord1;
    uint16_t wWord2;
    uint8_t cValue1;
    uint8_t cValue2;
    uint8_t cReserved[2];
    uint32_t dwValues3to12[10];
} PotPropertyRecord;

typedef struct ToolSearchSpec {
    int16_t wItem;
    int16_t wSpare;
    union {
        uint8_t cValue;
        int16_t wValue;
        int32_t iValue;
    } u;
    uint16_t wSearch1;
    uint16_t wSearch2;
} ToolSearchSpec;

typedef struct ToolFreeMinNumRecord {
    uint16_t wWords[8];
} ToolFreeMinNumRecord;

#ifdef __cplusplus
static_assert(sizeof(ToolRecord) == 140 && offsetof(ToolRecord, cField5) == 16 && offsetof(ToolRecord, wField7) == 18 &&
                  offsetof(ToolRecord, wField8) == 20 && offsetof(ToolRecord, dwField10) == 24 &&
                  offsetof(ToolRecord, wFields12to16) == 32 && offsetof(ToolRecord, wField17) == 42 &&
                  offsetof(ToolRecord, wField18) == 44 && offsetof(ToolRecord, wField19) == 46 &&
                  offsetof(ToolRecord, wField20) == 48 && offsetof(ToolRecord, wReserved) == 50 &&
                  offsetof(ToolRecord, cReserved) == 52 && offsetof(ToolRecord, dwFields21to40) == 60,
              "tool record");
static_assert(sizeof(ToolRecordF2) == 220 && offsetof(ToolRecordF2, dwFields21to40) == 60 &&
                  offsetof(ToolRecordF2, dwFields41to60) == 140,
              "tool record with fields 41 to 60");
static_assert(sizeof(ToolItemValue) == 8 && offsetof(ToolItemValue, u) == 4, "tool item");
static_assert(sizeof(MagazineRecord) == 6 && sizeof(MagazineKey) == 4, "magazine records");
static_assert(sizeof(SpindleWaitNames) == 40, "spindle-wait names");
static_assert(sizeof(ToolLifeSelect) == 3 && sizeof(ToolLifeDataRecord) == 24 && offsetof(ToolLifeDataRecord, wWord) == 20 &&
                  offsetof(ToolLifeDataRecord, cByte1) == 22 && offsetof(ToolLifeDDataRecord, dwValues) == 4 &&
                  offsetof(ToolLifeDDataRecord, cByte1) == 20 && sizeof(TlmgrCheckRecord) == 8,
              "tool-life view records");
static_assert(sizeof(ToolGeomRecord) == 5, "geometry records have a 5-byte stride");
static_assert(sizeof(ToolHistoryRecord) == 236 && offsetof(ToolHistoryRecord, Tool) == 16 &&
                  sizeof(ToolCauseNames) == 40,
              "tool history records");
static_assert(sizeof(SortedToolRecord) == 224 && offsetof(SortedToolRecord, Tool) == 4 && sizeof(TlmgrNameEntry) == 17,
              "sorted tool records and names");
static_assert(sizeof(MagPropertyRecord) == 28 && offsetof(MagPropertyRecord, cValue1) == 4 &&
                  offsetof(MagPropertyRecord, wValue2) == 8 && offsetof(MagPropertyRecord, dwValues4to7) == 12 &&
                  sizeof(PotPropertyRecord) == 48 && offsetof(PotPropertyRecord, cValue1) == 4 &&
                  offsetof(PotPropertyRecord, dwValues3to12) == 8,
              "property records");
static_assert(sizeof(ToolSearchSpec) == 12 && offsetof(ToolSearchSpec, u) == 4 && offsetof(ToolSearchSpec, wSearch1) == 8 &&
                  sizeof(ToolFreeMinNumRecord) == 16,
              "search records");
#endif

/* Tools. Counts are in and out: in, the records offered or wanted; out, the
 * records done. */
NCL_API int16_t cnc_regtool(uint16_t handle, int16_t start, int16_t* count, const ToolRecord* records);
NCL_API int16_t cnc_regtool_f2(uint16_t handle, int16_t start, int16_t* count, const ToolRecordF2* records);
/* count is read, never written. */
NCL_API int16_t cnc_deltool(uint16_t handle, int16_t start, const int16_t* count);
NCL_API int16_t cnc_rdtool(uint16_t handle, int16_t start, int16_t* count, ToolRecord* records);
NCL_API int16_t cnc_rdtool_f2(uint16_t handle, int16_t start, int16_t* count, ToolRecordF2* records);
NCL_API int16_t cnc_wrtool(uint16_t handle, int16_t number, const ToolRecord* record);
NCL_API int16_t cnc_wrtool_f2(uint16_t handle, int16_t number, const ToolRecordF2* record);
NCL_API int16_t cnc_wrtool2(uint16_t handle, int16_t number, const ToolItemValue* item);

/* Magazines. */
NCL_API int16_t cnc_regmagazine(uint16_t handle, int16_t* count, const MagazineRecord* records);
NCL_API int16_t cnc_delmagazine(uint16_t handle, int16_t* count, const MagazineKey* keys);
NCL_API int16_t cnc_rdmagazine(uint16_t handle, int16_t* count, MagazineRecord* records);
NCL_API int16_t cnc_wrmagazine(uint16_t handle, int16_t first, int16_t second, int16_t third);

/* Names and customisation data. name holds 16 (rdctname) or 13 (rdtlname)
 * bytes; words holds NCL_TOOL_DSP_CSTMS_WORDS; figures 40 bytes. */
NCL_API int16_t cnc_rdctname(uint16_t handle, int16_t number, char* name);
NCL_API int16_t cnc_rdtlname(uint16_t handle, int16_t number, char* name);
NCL_API int16_t cnc_rdtldspcstms(uint16_t handle, uint16_t* words);
NCL_API int16_t cnc_rdspdlwaitname(uint16_t handle, SpindleWaitNames* names);
NCL_API int16_t cnc_rdcstmdecfig(uint16_t handle, uint8_t* figures);
NCL_API int16_t cnc_rdtlnewstatus(uint16_t handle, uint32_t* status);

/* Tool-life views. */
NCL_API int16_t cnc_rdtoollife_count(uint16_t handle, int8_t kind, uint16_t* count);
NCL_API int16_t cnc_rdtoollife_data(uint16_t handle, int16_t start, int16_t* count, ToolLifeSelect select,
                                    ToolLifeDataRecord* records);
NCL_API int16_t cnc_rdtoollifed_count(uint16_t handle, uint32_t value, uint16_t* count);
NCL_API int16_t cnc_rdtoollifed_data(uint16_t handle, uint32_t value, int16_t start, int16_t* count,
                                     ToolLifeDDataRecord* records);
NCL_API int16_t cnc_rdtoollife_tcodedata(uint16_t handle, uint32_t value, uint8_t kind, ToolLifeDataRecord* record);
NCL_API int16_t cnc_rdtlmgr_check(uint16_t handle, TlmgrCheckRecord* record);

/* Geometry, pot search, interference (these four work without the
 * extended-function flag). */
NCL_API int16_t cnc_rdtoolgeom_tlm(uint16_t handle, int16_t number, int16_t* count, ToolGeomRecord* records);
NCL_API int16_t cnc_wrtoolgeom_tlm(uint16_t handle, int16_t number, int16_t* count, const ToolGeomRecord* records);
NCL_API int16_t cnc_btlfpotsrh(uint16_t handle, int16_t selector, uint16_t value1, int16_t value2, uint16_t* value);
NCL_API int16_t cnc_rdinterference(uint16_t handle, uint16_t* words);

/* Tool in and out, histories, causes. */
NCL_API int16_t cnc_tool_in(uint16_t handle, uint16_t* answer, const ToolRecordF2* record);
NCL_API int16_t cnc_tool_in2(uint16_t handle, const int16_t* words);
NCL_API int16_t cnc_tool_out(uint16_t handle, uint8_t cause, const int16_t* words);
NCL_API int16_t cnc_tool_temp_in(uint16_t handle, const int16_t* words);
NCL_API int16_t cnc_tool_temp_out(uint16_t handle, const int16_t* words);
NCL_API int16_t cnc_rdtool_inhis(uint16_t handle, int16_t start, int16_t* count, ToolHistoryRecord* records);
NCL_API int16_t cnc_rdtool_outhis(uint16_t handle, int16_t start, int16_t* count, ToolHistoryRecord* records);
NCL_API int16_t cnc_rdtool_cause(uint16_t handle, ToolCauseNames* names);

/* Sorted lists, names, decimal figures. */
NCL_API int16_t cnc_srttl_getnum(uint16_t handle, int16_t key, uint32_t value1, uint32_t value2, uint16_t* number);
NCL_API int16_t cnc_srttl_getdata(uint16_t handle, int16_t start, int16_t* count, int16_t key, uint32_t value1,
                                  uint32_t value2, SortedToolRecord* records);
NCL_API int16_t cnc_rdtlmgr_name(uint16_t handle, int16_t selector1, int16_t selector2, int16_t* count,
                                 TlmgrNameEntry* names);
NCL_API int16_t cnc_rdcstm_decfig(uint16_t handle, int16_t selector1, int16_t selector2, int16_t* count,
                                  uint8_t* figures);

/* Magazine and pot properties. Magazine counts: -1 (all) or 1 to 8. */
NCL_API int16_t cnc_rdmag_property(uint16_t handle, int16_t* count, MagPropertyRecord* records);
NCL_API int16_t cnc_wrmag_property(uint16_t handle, int16_t* count, const MagPropertyRecord* records);
NCL_API int16_t cnc_delmag_property(uint16_t handle, int16_t* count, const uint32_t* numbers);
NCL_API int16_t cnc_rdpot_property(uint16_t handle, int16_t selector, int16_t start, int16_t* count,
                                   PotPropertyRecord* records);
NCL_API int16_t cnc_wrpot_property(uint16_t handle, int16_t selector, int16_t start, int16_t* count,
                                   const PotPropertyRecord* records);
NCL_API int16_t cnc_delpot_property(uint16_t handle, int16_t selector, int16_t start, int16_t* count);

/* Tool move, storage, searches. */
NCL_API int16_t cnc_tool_move(uint16_t handle, const int16_t* source, const int16_t* destination);
NCL_API int16_t cnc_reg_toolstrage(uint16_t handle, uint8_t flag, const int16_t* words);
NCL_API int16_t cnc_magazinesrch(uint16_t handle, int16_t selector, const ToolSearchSpec* search, int16_t* results);
NCL_API int16_t cnc_toolsrch(uint16_t handle, int16_t selector, int16_t mode, const ToolSearchSpec* search,
                             int16_t* result);
NCL_API int16_t cnc_tool_srh_free_min_num(uint16_t handle, ToolFreeMinNumRecord* record);

NCL_EXTERN_C_END

#endif
