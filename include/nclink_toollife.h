/* Tool life management and the servo and spindle monitors.
 *
 * Tool life: the groups of the selected path, their tool entries, lives,
 * counts, count types, group words and group values, the lists of groups for
 * tool exchange, and the requests that change them. Group 0 stands for the
 * path's current group; in the by-number calls tool number 0 stands for the
 * current tool (library option 128 changes what the controller is asked, not
 * what these calls mean). Range records are a ToolLifeRangeHeader followed by
 * one element per group; their length argument counts the whole record in
 * bytes.
 *
 * Monitors: live values of the path's servo axes and spindles. The arrays
 * carry no length: each call writes one element per servo axis (spindle) of
 * the path, so an array with room for the most the node allows per path
 * (NCL_MONITOR_MAX_AXES, NCL_MONITOR_MAX_SPINDLES) always suffices. */
#ifndef NCLINK_TOOLLIFE_H
#define NCLINK_TOOLLIFE_H

#include "nclink_common.h"

#include <stddef.h>

/* Declares the C-linkage calls that read and change tool-life data and read servo and spindle
   values, together with the record layouts they exchange. Each call takes a handle first and
   returns an int16_t, so data comes back through pointers to memory the caller supplies, while
   records to be written are passed as const. Three shapes recur: fixed records, range records with
   their byte length passed beside them, and plain element arrays, some with a count passed by
   pointer. The static_asserts pin the layouts, because a changed offset or size would break
   callers that are already compiled. */
NCL_EXTERN_C_BEGIN

#define NCL_MONITOR_MAX_AXES 72
#define NCL_MONITOR_MAX_SPINDLES 32
/* Values cnc_rdtoolchggrp writes at most. */
#define NCL_TLIFE_CHANGE_GROUPS_MAX 64

/* ---- Sizes and limits ---- */
typedef struct ToolLifeCountRecord {
    /* These four bytes still hold whatever the caller had there after the call, so clear the
       record first if it will be compared or copied as a whole. The field must stay, since it
       keeps iValue at offset 4. */
    int32_t iReserved; /* never written */
    int32_t iValue;
} ToolLifeCountRecord;

typedef struct ToolLifeMaxRecord {
    int32_t iReserved; /* never written */
    /* Two padding bytes follow and bring the record to 8 bytes. Reading a 32-bit value here would
       mix that padding into the result, so this record can't stand in for ToolLifeCountRecord
       although the sizes match. */
    int16_t sValue;
} ToolLifeMaxRecord;

typedef struct ToolLifeLimitsRecord {
    int32_t iGroupMax;
    int32_t iEntriesPerGroup;
    /* Type 1 comes before type 0 (offsets 8 and 12), so the pair can't be indexed by count type. */
    int32_t iLimitType1; /* life and count limit of count type 1 */
    int32_t iLimitType0; /* ... of count type 0 */
} ToolLifeLimitsRecord;

/* ---- Groups ---- */
typedef struct ToolLifeGroupValueRecord {
    /* Two padding bytes follow to put iValue at offset 4. Packing to one byte would shrink the
       record from 8 to 6 bytes and trip the assertion below. */
    int16_t sGroup;
    int32_t iValue;
} ToolLifeGroupValueRecord;

typedef struct ToolLifeRangeHeader {
    /* Both ends belong to the range: groups 3 to 7 give 7 - 3 + 1 = 5 elements after the header. */
    int16_t sFirst;
    int16_t sReserved1;
    int16_t sLast;
    int16_t sReserved2;
} ToolLifeRangeHeader;

typedef struct ToolLifeCountsElement {
    /* The element holds no group number, so its position in the range is the sole link to its
       group: with sFirst = 3, Data[2] belongs to group 5. */
    uint32_t dwToolCount;
    uint32_t dwLife;
    uint32_t dwCount;
} ToolLifeCountsElement;

typedef struct ToolLifeGroupInfoElement {
    /* Begins like ToolLifeCountsElement but is 16 bytes instead of 12, so a cast between the two
       range types goes wrong from the second element on. */
    uint32_t dwToolCount;
    uint32_t dwLife;
    uint32_t dwCount;
    uint32_t dwCountType;
} ToolLifeGroupInfoElement;

/* cnc_rdtoolrng, cnc_wrcountr. */
typedef struct ToolLifeCountsRange {
    /* Data is declared with one element but extends past the struct, so sizeof (20 bytes) covers a
       single group. Allocate 8 + groups * 12 bytes: five groups need 68. */
    ToolLifeRangeHeader Header;
    ToolLifeCountsElement Data[1]; /* one per group of the range */
} ToolLifeCountsRange;

/* cnc_rdgrpinfo, cnc_wrgrpinfo. */
typedef struct ToolLifeGroupInfoRange {
    /* Needs 8 + groups * 16 bytes: five groups take 88. */
    ToolLifeRangeHeader Header;
    ToolLifeGroupInfoElement Data[1];
} ToolLifeGroupInfoRange;

/* cnc_rdusetlno (current entry numbers), cnc_rdgrpinfo2 and cnc_wrgrpinfo2
 * (group words), cnc_rdgrpinfo3 and cnc_wrgrpinfo3 (group values). */
typedef struct ToolLifeWordRange {
    /* Three kinds of data share this layout and nothing in the record tells them apart, so the
       caller must remember which call filled it. Five groups take 8 + 5 * 4 = 28 bytes. */
    ToolLifeRangeHeader Header;
    uint32_t Data[1];
} ToolLifeWordRange;

typedef struct ToolLifeUsedGroupsRecord {
    int32_t iReserved; /* never written */
    int32_t iFirstUsed;
    int32_t iCurrent;
    int32_t iSecondUsed;
} ToolLifeUsedGroupsRecord;

typedef struct ToolLifeGroupInfoRecord {
    /* Unlike the range elements, each record names its own group, so a list can be read without
       relying on positions. */
    int16_t sGroup;
    int32_t iToolCount;
    int32_t iLife;
    int32_t iCount;
    int32_t iCountType;
    int32_t iGroupWord;
    int32_t iGroupValue;
} ToolLifeGroupInfoRecord;

typedef struct ToolLifeGroupStateRecord {
    /* No group number is stored here; keep track of which group a record belongs to outside it. */
    int32_t iToolCount;
    int32_t iInfo1Entries; /* entries whose information word is 1 */
    int32_t iLife;
    int32_t iCount;
    int32_t iCurrentEntry;
    int32_t iGroupWord;
    int32_t iGroupValue;
    /* Holds at most 32767 although iLife and iCount are 32 bits wide. The two 16-bit fields fill
       offsets 28 to 31, so the record has no tail padding. */
    int16_t sRemainingLife;
    int16_t sCountType;
} ToolLifeGroupStateRecord;

typedef struct ToolLifeExchangePair {
    uint32_t dwGroup;
    uint32_t dwGroupWord;
} ToolLifeExchangePair;

typedef struct ToolLifeUsedGroupWordsRecord {
    int32_t iFirstUsed;
    int32_t iCurrent;
    int32_t iSecondUsed;
    /* Compare with -1 before testing bits: -1 has all 32 bits set, so a mask test would succeed
       for a group without a word. */
    int32_t iWords[3]; /* -1: the group has none */
} ToolLifeUsedGroupWordsRecord;

/* ---- Tool entries ---- */
typedef struct ToolLifeItemRecord {
    int16_t sGroup;
    /* The call decides the meaning: cnc_rd1length takes a tool number, cnc_rd2length an entry
       index. The record doesn't say which one it holds. */
    int16_t sKey; /* tool number or entry index */
    int32_t iValue;
} ToolLifeItemRecord;

typedef struct ToolLifeToolRecord {
    int16_t sGroup;
    int16_t sKey;
    int32_t iToolNumber;
    int32_t iLength;
    int32_t iRadius;
    int32_t iInfo;
} ToolLifeToolRecord;

typedef struct ToolLifeToolRecord2 {
    int16_t sGroup;
    int16_t sReserved;
    /* The 32-bit key moves iToolNumber from offset 4 to 8 and the size from 20 to 24 bytes, so
       ToolLifeToolRecord can't be cast to this type. */
    int32_t iKeyTool;
    int32_t iToolNumber;
    int32_t iLength;
    int32_t iRadius;
    int32_t iInfo;
} ToolLifeToolRecord2;

typedef struct ToolLifeGroupOfToolRecord {
    int32_t iReserved;
    int32_t iToolNumber;
    int32_t iGroup;
} ToolLifeGroupOfToolRecord;

typedef struct ToolLifeGroupOfToolRecord16 {
    int16_t sReserved;
    /* With 16-bit leading fields iGroup sits at offset 4, not at 8 as in
       ToolLifeGroupOfToolRecord. */
    int16_t sToolNumber;
    int32_t iGroup;
} ToolLifeGroupOfToolRecord16;

typedef struct ToolLifeGroupToolEntry {
    uint32_t dwEntry;
    uint32_t dwToolNumber;
    uint32_t dwLength;
    uint32_t dwRadius;
    uint32_t dwInfo;
} ToolLifeGroupToolEntry;

/* cnc_rdtoolgrp: the group, then one entry per tool of it. */
typedef struct ToolLifeGroupToolsRecord {
    /* The fixed part takes 20 bytes and each entry 20 more, so three tools need 20 + 3 * 20 = 80
       bytes; sizeof covers one entry. */
    int16_t sGroup;
    int16_t sReserved1;
    int32_t iReserved2;
    uint32_t dwToolCount;
    uint32_t dwLife;
    uint32_t dwCount;
    ToolLifeGroupToolEntry Entries[1];
} ToolLifeGroupToolsRecord;

typedef struct ToolLifeToolData {
    /* Lacks the entry number that ToolLifeGroupToolEntry starts with, so the stride is 16 bytes
       instead of 20. */
    uint32_t dwToolNumber;
    uint32_t dwLength;
    uint32_t dwRadius;
    uint32_t dwInfo;
} ToolLifeToolData;

/* The by-tool item writes. */
typedef struct ToolLifeToolItemRecord {
    /* Padding follows here too. The 32-bit tool number makes this 12 bytes, so it is not
       interchangeable with the 8-byte ToolLifeItemRecord. */
    int16_t sGroup;
    int32_t iToolNumber;
    int32_t iValue;
} ToolLifeToolItemRecord;

typedef struct ToolLifeInsertRecord {
    int16_t sGroup;
    int16_t sPosition;
    int32_t iToolNumber;
} ToolLifeInsertRecord;

typedef struct ToolLifeNewGroupRecord {
    int16_t sGroup;
    int16_t sSecond;
    int32_t iThird;
} ToolLifeNewGroupRecord;

#ifdef __cplusplus
/* These checks run in C++ builds alone; a layout change compiled purely as C would go unnoticed
   here. */
static_assert(sizeof(ToolLifeCountRecord) == 8 && sizeof(ToolLifeMaxRecord) == 8 &&
                  offsetof(ToolLifeMaxRecord, sValue) == 4 && sizeof(ToolLifeLimitsRecord) == 16,
              "tool-life size records");
static_assert(sizeof(ToolLifeGroupValueRecord) == 8 && offsetof(ToolLifeGroupValueRecord, iValue) == 4 &&
                  sizeof(ToolLifeRangeHeader) == 8 && offsetof(ToolLifeRangeHeader, sLast) == 4,
              "tool-life group records");
/* Callers compute buffer lengths from this 8-byte offset, so a larger header would shift each
   element and invalidate those lengths. */
static_assert(sizeof(ToolLifeCountsElement) == 12 && sizeof(ToolLifeGroupInfoElement) == 16 &&
                  offsetof(ToolLifeCountsRange, Data) == 8 && offsetof(ToolLifeGroupInfoRange, Data) == 8 &&
                  offsetof(ToolLifeWordRange, Data) == 8,
              "tool-life range records: an 8-byte header, then the elements");
static_assert(sizeof(ToolLifeUsedGroupsRecord) == 16 && sizeof(ToolLifeGroupInfoRecord) == 28 &&
                  offsetof(ToolLifeGroupInfoRecord, iToolCount) == 4 &&
                  offsetof(ToolLifeGroupInfoRecord, iGroupValue) == 24 && sizeof(ToolLifeGroupStateRecord) == 32 &&
                  offsetof(ToolLifeGroupStateRecord, sRemainingLife) == 28 &&
                  offsetof(ToolLifeGroupStateRecord, sCountType) == 30 && sizeof(ToolLifeExchangePair) == 8 &&
                  sizeof(ToolLifeUsedGroupWordsRecord) == 24,
              "tool-life list records");
static_assert(sizeof(ToolLifeItemRecord) == 8 && offsetof(ToolLifeItemRecord, iValue) == 4 &&
                  sizeof(ToolLifeToolRecord) == 20 && offsetof(ToolLifeToolRecord, iToolNumber) == 4 &&
                  sizeof(ToolLifeToolRecord2) == 24 && offsetof(ToolLifeToolRecord2, iKeyTool) == 4 &&
                  sizeof(ToolLifeGroupOfToolRecord) == 12 && sizeof(ToolLifeGroupOfToolRecord16) == 8 &&
                  offsetof(ToolLifeGroupOfToolRecord16, iGroup) == 4,
              "tool-life entry records");
static_assert(sizeof(ToolLifeGroupToolEntry) == 20 && offsetof(ToolLifeGroupToolsRecord, dwToolCount) == 8 &&
                  offsetof(ToolLifeGroupToolsRecord, Entries) == 20 && sizeof(ToolLifeToolData) == 16 &&
                  sizeof(ToolLifeToolItemRecord) == 12 && offsetof(ToolLifeToolItemRecord, iToolNumber) == 4 &&
                  sizeof(ToolLifeInsertRecord) == 8 && sizeof(ToolLifeNewGroupRecord) == 8 &&
                  offsetof(ToolLifeNewGroupRecord, iThird) == 4,
              "tool-life entry lists and write records");
#endif

/* Sizes and limits. */
NCL_API int16_t cnc_rdngrp(uint16_t handle, ToolLifeCountRecord* record);
NCL_API int16_t cnc_rdmaxgrp(uint16_t handle, ToolLifeMaxRecord* record);
NCL_API int16_t cnc_rdmaxtool(uint16_t handle, ToolLifeMaxRecord* record);
NCL_API int16_t cnc_rdtlinfo(uint16_t handle, ToolLifeLimitsRecord* record);

/* Group reads. */
NCL_API int16_t cnc_rdntool(uint16_t handle, int16_t group, ToolLifeGroupValueRecord* record);
NCL_API int16_t cnc_rdlife(uint16_t handle, int16_t group, ToolLifeGroupValueRecord* record);
NCL_API int16_t cnc_rdcount(uint16_t handle, int16_t group, ToolLifeGroupValueRecord* record);
NCL_API int16_t cnc_rdcnttype(uint16_t handle, int16_t group, ToolLifeGroupValueRecord* record);
/* The int16_t length limits one call to 2729 groups (8 + 2729 * 12 = 32756); one more gives 32768,
   which doesn't fit. Split larger ranges. */
NCL_API int16_t cnc_rdtoolrng(uint16_t handle, int16_t first, int16_t last, int16_t length, ToolLifeCountsRange* record);
/* With 16-byte elements the length runs out after 2047 groups (32760 bytes). */
NCL_API int16_t cnc_rdgrpinfo(uint16_t handle, int16_t first, int16_t last, int16_t length,
                              ToolLifeGroupInfoRange* record);
NCL_API int16_t cnc_rdusetlno(uint16_t handle, int16_t first, int16_t last, int16_t length, ToolLifeWordRange* record);
NCL_API int16_t cnc_rdusegrpid(uint16_t handle, ToolLifeUsedGroupsRecord* record);
NCL_API int16_t cnc_rdcntover(uint16_t handle, uint16_t* word);

/* Group words, information lists and exchange lists. */
NCL_API int16_t cnc_rdgrpinfo2(uint16_t handle, int16_t first, int16_t last, int16_t length, ToolLifeWordRange* record);
NCL_API int16_t cnc_rdgrpinfo3(uint16_t handle, int16_t first, int16_t last, int16_t length, ToolLifeWordRange* record);
/* The requested count goes in by value and found is returned separately, whereas cnc_rdtlgrp has
   one count pointer. Room for 10 records is 280 bytes. */
NCL_API int16_t cnc_rdgrpinfo4(uint16_t handle, int16_t start, int16_t direction, int16_t count, int16_t* found,
                               ToolLifeGroupInfoRecord* records);
NCL_API int16_t cnc_rdtlgrp(uint16_t handle, int16_t start, int16_t* count, ToolLifeGroupStateRecord* records);
NCL_API int16_t cnc_rdexchgtgrp(uint16_t handle, int16_t* count, ToolLifeExchangePair* pairs);
/* No count comes back through a pointer. An array of NCL_TLIFE_CHANGE_GROUPS_MAX values, 256
   bytes, is large enough for any call. */
NCL_API int16_t cnc_rdtoolchggrp(uint16_t handle, int16_t start, int16_t number, uint32_t* values);
NCL_API int16_t cnc_rdtlusegrp(uint16_t handle, ToolLifeUsedGroupWordsRecord* record);

/* Tool-entry reads. */
NCL_API int16_t cnc_rdgrpid2(uint16_t handle, int32_t tool, ToolLifeGroupOfToolRecord* record);
/* The 16-bit parameter can't carry a tool number above 32767: 40000 would typically arrive as
   -25536. Use cnc_rdgrpid2 for such numbers. */
NCL_API int16_t cnc_rdgrpid(uint16_t handle, int16_t tool, ToolLifeGroupOfToolRecord16* record);
NCL_API int16_t cnc_rd1length(uint16_t handle, int16_t group, int16_t tool, ToolLifeItemRecord* record);
NCL_API int16_t cnc_rd1radius(uint16_t handle, int16_t group, int16_t tool, ToolLifeItemRecord* record);
NCL_API int16_t cnc_t1info(uint16_t handle, int16_t group, int16_t tool, ToolLifeItemRecord* record);
/* Takes the tool number in 32 bits and fills the 24-byte record; cnc_rd1tlifedata pairs a 16-bit
   number with the 20-byte one. */
NCL_API int16_t cnc_rd1tlifedat2(uint16_t handle, int16_t group, int32_t tool, ToolLifeToolRecord2* record);
NCL_API int16_t cnc_rd1tlifedata(uint16_t handle, int16_t group, int16_t tool, ToolLifeToolRecord* record);
NCL_API int16_t cnc_rd2length(uint16_t handle, int16_t group, int16_t entry, ToolLifeItemRecord* record);
NCL_API int16_t cnc_rd2radius(uint16_t handle, int16_t group, int16_t entry, ToolLifeItemRecord* record);
NCL_API int16_t cnc_t2info(uint16_t handle, int16_t group, int16_t entry, ToolLifeItemRecord* record);
NCL_API int16_t cnc_toolnum(uint16_t handle, int16_t group, int16_t entry, ToolLifeItemRecord* record);
NCL_API int16_t cnc_rd2tlifedata(uint16_t handle, int16_t group, int16_t entry, ToolLifeToolRecord* record);
/* Length covers the fixed part plus the entries, and int16_t caps it at 1637 entries (20 + 1637 *
   20 = 32760). */
NCL_API int16_t cnc_rdtoolgrp(uint16_t handle, int16_t group, int16_t length, ToolLifeGroupToolsRecord* record);
NCL_API int16_t cnc_rdtltool(uint16_t handle, int16_t group, int32_t first, int16_t* count,
                             ToolLifeToolData* elements);

/* Group writes. */
NCL_API int16_t cnc_wrcountr(uint16_t handle, int16_t length, const ToolLifeCountsRange* record);
/* The range writes have no first and last arguments, so the bounds must be set in Header, and
   length must agree with them. */
NCL_API int16_t cnc_wrgrpinfo(uint16_t handle, int16_t length, const ToolLifeGroupInfoRange* record);
NCL_API int16_t cnc_wrgrpinfo2(uint16_t handle, int16_t length, const ToolLifeWordRange* record);
NCL_API int16_t cnc_wrgrpinfo3(uint16_t handle, int16_t length, const ToolLifeWordRange* record);
/* Group 0 is a valid selection, so a record whose sGroup was left zeroed addresses the current
   group instead of none. */
NCL_API int16_t cnc_wrlife(uint16_t handle, const ToolLifeGroupValueRecord* record);
NCL_API int16_t cnc_wrcount(uint16_t handle, const ToolLifeGroupValueRecord* record);
NCL_API int16_t cnc_wrcnttype(uint16_t handle, const ToolLifeGroupValueRecord* record);
NCL_API int16_t cnc_deltlifegrp(uint16_t handle, int16_t group);
/* Takes the bounds as plain arguments, with no record or length, unlike the range writes above. */
NCL_API int16_t cnc_clrcntinfo(uint16_t handle, int16_t first, int16_t last);

/* Tool-entry writes. */
NCL_API int16_t cnc_wr2tlifedata(uint16_t handle, const ToolLifeToolRecord* record);
NCL_API int16_t cnc_wr1tlifedat2(uint16_t handle, const ToolLifeToolRecord2* record);
NCL_API int16_t cnc_wr1tlifedata(uint16_t handle, const ToolLifeToolRecord* record);
NCL_API int16_t cnc_instlifedt(uint16_t handle, const ToolLifeInsertRecord* record);
NCL_API int16_t cnc_deltlifedt(uint16_t handle, int16_t group, int16_t tool);
/* The tool is passed beside the record, which has no field named for it, in contrast to
   cnc_instlifedt. */
NCL_API int16_t cnc_wrtoolgrp(uint16_t handle, uint32_t tool, const ToolLifeNewGroupRecord* record);
NCL_API int16_t cnc_wr1length(uint16_t handle, const ToolLifeToolItemRecord* record);
NCL_API int16_t cnc_wr1radius(uint16_t handle, const ToolLifeToolItemRecord* record);
NCL_API int16_t cnc_wrt1info(uint16_t handle, const ToolLifeToolItemRecord* record);
/* Shares ToolLifeItemRecord with cnc_rd2length, where sKey is an entry index; cnc_wr1length needs
   the wider by-tool record. */
NCL_API int16_t cnc_wr2length(uint16_t handle, const ToolLifeItemRecord* record);
NCL_API int16_t cnc_wr2radius(uint16_t handle, const ToolLifeItemRecord* record);
NCL_API int16_t cnc_wrt2info(uint16_t handle, const ToolLifeItemRecord* record);
NCL_API int16_t cnc_wrtoolnum(uint16_t handle, const ToolLifeItemRecord* record);

/* Servo and spindle monitors. */
NCL_API int16_t cnc_rdloopgain(uint16_t handle, uint32_t* gains);
/* Elements are 16 bits here but 32 bits in cnc_rdloopgain, so 72 axes take 144 bytes against 288.
   Reusing a buffer of the other type would put two values into each 32-bit element. */
NCL_API int16_t cnc_rdcurrent(uint16_t handle, uint16_t* currents);
NCL_API int16_t cnc_rdsrvspeed(uint16_t handle, uint32_t* speeds);
NCL_API int16_t cnc_rdopmode(uint16_t handle, uint16_t* modes);
NCL_API int16_t cnc_rdposerrs(uint16_t handle, uint32_t* errors);
NCL_API int16_t cnc_rdposerrs2(uint16_t handle, uint32_t* errors);
NCL_API int16_t cnc_rdposerrz(uint16_t handle, uint32_t* error);
NCL_API int16_t cnc_rdsynerrsy(uint16_t handle, uint32_t* error);
NCL_API int16_t cnc_rdsynerrrg(uint16_t handle, uint32_t* error);
/* One byte per element, so index it as uint8_t and not as the wider types used by the calls above. */
NCL_API int16_t cnc_rdspdlalm(uint16_t handle, uint8_t* alarms);
NCL_API int16_t cnc_rdctrldi(uint16_t handle, uint8_t* signals);
NCL_API int16_t cnc_rdctrldo(uint16_t handle, uint8_t* signals);
NCL_API int16_t cnc_rdnspdl(uint16_t handle, uint16_t* count);

NCL_EXTERN_C_END

#endif
