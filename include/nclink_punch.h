/* Punch presses: the tool control data, the description of the tool tables,
 * the punch tool and multi-tool tables, the safety and tool zones, the set
 * zone and the active tool zone, and single items addressed by tool number.
 * The tool and multi-tool records are those of nclink_settings.h. */
#ifndef NCLINK_PUNCH_H
#define NCLINK_PUNCH_H

#include "nclink_common.h"
#include "nclink_settings.h"

#include <stddef.h>

NCL_EXTERN_C_BEGIN

/* Records one call of the list exports moves to or from the controller. */
#define NCL_PUNCH_TOOLS_PER_CALL 14
#define NCL_MULTI_TOOLS_PER_CALL 15
/* Value kinds an item read delivers, and the types an item write names. */
#define NCL_PUNCH_KIND_WORD 2
#define NCL_PUNCH_KIND_LONG 4
#define NCL_PUNCH_KIND_PAIR 64
#define NCL_PUNCH_TYPE_WORD 10
#define NCL_PUNCH_TYPE_LONG 12
#define NCL_PUNCH_TYPE_PAIR 16

#pragma pack(push, 4)

/* One punch tool and one multi-tool: the layouts of the tool tables. */
typedef ToolDataRecord PunchToolRecord;

/* The five items of the tool control data. */
typedef struct PunchControlRecord {
    uint16_t wMask;          /* bits 0 to 4: items 1 to 5; a read sets 0x1F */
    int16_t wItem1;
    int16_t wItem2;
    int16_t wPad;            /* a read sets 0 */
    int32_t iItem3;
    int32_t iItem4;          /* a real value, with cItem4Decimals */
    int32_t iItem5[2];
    int8_t cItem4Decimals;
    uint8_t cReserved;       /* a read sets 0 */
    int16_t wReserved[10];   /* a read sets 0 */
    int16_t wPadEnd;         /* a read sets 0 */
} PunchControlRecord;

/* What the tool tables of the path hold. */
typedef struct PunchToolInfoRecord {
    int16_t wToolCount;
    int16_t wMultiToolCount;
    int16_t wReserved;
    int16_t wToolItemSizes[16];   /* bytes of each tool item, 0: absent */
    int16_t wMultiItemSizes[16];  /* bytes of each multi-tool item, 0: absent */
    int16_t wReserved2[16];
} PunchToolInfoRecord;

typedef struct SafetyZoneRecord {
    int16_t wMask;  /* bits 0 to 2: items 1 to 3; a read sets 7 */
    int16_t wPad;
    int32_t iItem[3];
} SafetyZoneRecord;

typedef struct ToolZoneRecord {
    int16_t wMask;  /* bits 0 and 1: items 1 and 2; a read sets 3 */
    int16_t wPad;
    int32_t iItem[2];
} ToolZoneRecord;

typedef struct ActiveToolZoneRecord {
    int16_t wZone;  /* 1-based */
    int16_t wPad;
    int32_t iItem[2];
} ActiveToolZoneRecord;

/* An item's value: a 16-bit integer, a 32-bit integer or a pair. */
typedef union PunchItemValue {
    int16_t wValue;
    int32_t iValue;
    int32_t iPair[2];
} PunchItemValue;

typedef struct PunchItemRecord {
    uint16_t wTool;      /* 0: the control data; multi-tools as number + 5000 */
    uint16_t wItem;
    PunchItemValue Value;
    int16_t wDecimals;   /* -1: the value lies outside the item's range */
    int16_t wPad;
} PunchItemRecord;

typedef struct PunchItemIndirectRecord {
    uint32_t dwNumber;   /* resolved to a tool number by the controller; 0 is refused */
    uint16_t wItem;
    uint16_t wPad;
    PunchItemValue Value;
    int16_t wDecimals;
    int16_t wPad2;
} PunchItemIndirectRecord;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(PunchControlRecord) == 48 && offsetof(PunchControlRecord, iItem3) == 8 &&
                  offsetof(PunchControlRecord, iItem4) == 12 && offsetof(PunchControlRecord, iItem5) == 16 &&
                  offsetof(PunchControlRecord, cItem4Decimals) == 24 && offsetof(PunchControlRecord, wReserved) == 26,
              "PunchControlRecord layout");
static_assert(sizeof(PunchToolInfoRecord) == 102 && offsetof(PunchToolInfoRecord, wToolItemSizes) == 6 &&
                  offsetof(PunchToolInfoRecord, wMultiItemSizes) == 38,
              "PunchToolInfoRecord layout");
static_assert(sizeof(PunchToolRecord) == 68, "PunchToolRecord layout");
static_assert(sizeof(SafetyZoneRecord) == 16 && offsetof(SafetyZoneRecord, iItem) == 4, "SafetyZoneRecord layout");
static_assert(sizeof(ToolZoneRecord) == 12 && offsetof(ToolZoneRecord, iItem) == 4, "ToolZoneRecord layout");
static_assert(sizeof(ActiveToolZoneRecord) == 12 && offsetof(ActiveToolZoneRecord, iItem) == 4,
              "ActiveToolZoneRecord layout");
static_assert(sizeof(PunchItemValue) == 8, "PunchItemValue layout");
static_assert(sizeof(PunchItemRecord) == 16 && offsetof(PunchItemRecord, Value) == 4 &&
                  offsetof(PunchItemRecord, wDecimals) == 12,
              "PunchItemRecord layout");
static_assert(sizeof(PunchItemIndirectRecord) == 20 && offsetof(PunchItemIndirectRecord, wItem) == 4 &&
                  offsetof(PunchItemIndirectRecord, Value) == 8 && offsetof(PunchItemIndirectRecord, wDecimals) == 16,
              "PunchItemIndirectRecord layout");
#endif

/* Tool control data, tool table description, tool and multi-tool lists. */
NCL_API int16_t cnc_rdtlctldata(uint16_t handle, PunchControlRecord* record);
NCL_API int16_t cnc_wrtlctldata(uint16_t handle, PunchControlRecord* record);
NCL_API int16_t cnc_rdtoolinfo(uint16_t handle, PunchToolInfoRecord* record);
NCL_API int16_t cnc_rdtooldata(uint16_t handle, int16_t start, int16_t* count, PunchToolRecord* records);
NCL_API int16_t cnc_wrtooldata(uint16_t handle, int16_t start, int16_t* count, PunchToolRecord* records);
NCL_API int16_t cnc_rdmultitldt(uint16_t handle, int16_t start, int16_t* count, MultiToolRecord* records);
NCL_API int16_t cnc_wrmultitldt(uint16_t handle, int16_t start, int16_t* count, MultiToolRecord* records);

/* Zones. */
NCL_API int16_t cnc_rdsafetyzone(uint16_t handle, int16_t first, int16_t* count, SafetyZoneRecord* records);
NCL_API int16_t cnc_wrsafetyzone(uint16_t handle, int16_t first, int16_t* count, SafetyZoneRecord* records);
NCL_API int16_t cnc_rdtoolzone(uint16_t handle, int16_t first, int16_t* count, ToolZoneRecord* records);
NCL_API int16_t cnc_wrtoolzone(uint16_t handle, int16_t first, int16_t* count, ToolZoneRecord* records);
NCL_API int16_t cnc_rdsetzone(uint16_t handle, int16_t* zone);
NCL_API int16_t cnc_wrsetzone(uint16_t handle, int16_t zone);
NCL_API int16_t cnc_rdacttlzone(uint16_t handle, ActiveToolZoneRecord* record);

/* Single items by tool number. */
NCL_API int16_t cnc_rd1punchtl_ex(uint16_t handle, PunchItemRecord* record);
NCL_API int16_t cnc_wrpunchtl_ex(uint16_t handle, int16_t type, PunchItemRecord* record);
NCL_API int16_t cnc_rd2punchtl_ex(uint16_t handle, PunchItemIndirectRecord* record);

NCL_EXTERN_C_END

#endif /* NCLINK_PUNCH_H */
