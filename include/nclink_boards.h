/* Option-board families: DeviceNet master (dnm_) and slave (dns_), FL-net
 * (flnt_) and USB memory (usb_). Every function is one request to the board
 * through its mailbox in controller memory.
 *
 * The meaning of most record fields belongs to the board; the library only
 * moves them. Fields are therefore named by their offset in the record
 * (wValue68 is the 16-bit value at +68). A function fills only the fields its
 * record lists; the other bytes of a caller's record keep what they held, and
 * a failed call leaves the record as it was. Texts are copied up to their
 * terminating zero and always end within their field. */
#ifndef NCLINK_BOARDS_H
#define NCLINK_BOARDS_H

#include "nclink_common.h"

#ifdef __cplusplus
#  include <cstddef>
#endif

NCL_EXTERN_C_BEGIN

/* ---- DeviceNet master ---------------------------------------------------
 * Records pass unchanged, in the board's own byte order. */

/* Kind 1: the bus parameters (24 bytes used). */
typedef struct DnmBusParam {
    uint16_t wValue0;
    uint16_t wValue2;
    uint16_t wValue4;
    uint16_t wValue6;
    uint8_t cValue8;
    uint8_t cValue9;
    uint16_t wValue10;
    uint16_t wValue12;
    uint16_t wValue14;
    uint16_t wValue16;
    uint16_t wValue18;
    uint16_t wValue20;
    uint16_t wValue22;
} DnmBusParam;

/* Kinds 2 and -2: the parameters of one node (within 38 bytes). */
typedef struct DnmNodeParam {
    uint16_t wValue0;
    uint16_t wValue2;
    uint8_t cReserved4[12];
    uint8_t cValue16;
    uint8_t cValue17;
    uint16_t wValue18;
    uint8_t cReserved20[4];
    uint8_t cValue24;
    uint8_t cValue25;
    uint16_t wValue26;
    uint16_t wValue28;
    uint8_t cReserved30[2];
    uint8_t cValue32;
    uint8_t cValue33;
    uint16_t wValue34;
    uint16_t wValue36;
    uint8_t cReserved38[2];
} DnmNodeParam;

/* The master parameter record; which view applies follows from the kind. */
typedef union DnmParamRecord {
    DnmBusParam bus;
    DnmNodeParam node;
    uint8_t cBytes[40];
} DnmParamRecord;

/* Sent unchanged ahead of the parameters of a write. */
typedef struct DnmParamPrefix {
    uint8_t cBytes[16];
} DnmParamPrefix;

/* One byte per node 0 to 63. */
typedef struct DnmNodeTable {
    uint8_t cNode[64];
} DnmNodeTable;

typedef struct DnmNodeInfo {
    uint16_t wValue[6];
} DnmNodeInfo;

typedef struct DnmFirmInfo {
    uint16_t wValue[8];
} DnmFirmInfo;

typedef struct DnmErrorEntry {
    uint16_t wCode;
    uint16_t wData;
} DnmErrorEntry;

typedef struct DnmErrorRecord {
    DnmErrorEntry entry[8];
} DnmErrorRecord;

/* ---- DeviceNet slave --------------------------------------------------- */

typedef struct DnsParamRecord {
    uint16_t wValue0;
    uint16_t wValue2;
    uint16_t wValue4;
    uint8_t cReserved6[2];
    uint8_t cValue8;
    uint8_t cValue9;
    uint16_t wValue10;
    uint16_t wValue12;
    uint8_t cReserved14[2];
    uint8_t cValue16;
    uint8_t cValue17;
    uint16_t wValue18;
    uint16_t wValue20;
    uint8_t cReserved22[2];
    uint8_t cValue24;
    uint8_t cValue25;
    uint16_t wValue26;
    uint16_t wValue28;
} DnsParamRecord;

typedef struct DnsParamPrefix {
    uint8_t cBytes[9];
} DnsParamPrefix;

#pragma pack(push, 1)
typedef struct DnsInfoRecord {
    uint16_t wValue0;
    uint16_t wValue2;
    uint16_t wValue4;
    uint8_t cValue6;
    uint8_t cValue7;
    uint32_t dwValue8;
    char szText12[36];
    uint8_t cValue48;
    uint8_t cValue49[4];
} DnsInfoRecord;
#pragma pack(pop)

/* ---- FL-net --------------------------------------------------------------
 * The board keeps its records big-endian; 16- and 32-bit fields arrive in
 * host order. */

/* The parameters as a write sends them: the parameter record without its
 * first text. Field names give the offset in FlntParamRecord. */
typedef struct FlntParamWriteRecord {
    char szText16[40];
    char szText56[12];
    uint16_t wValue68;
    uint16_t wValue70;
    uint16_t wValue72;
    uint16_t wValue74;
    uint8_t cValue76;
    uint8_t cValue77;
    uint8_t cReserved78[2];
    uint8_t cValue80;
    uint8_t cValue81;
    uint16_t wValue82;
    uint8_t cValue84;
    uint8_t cValue85;
    uint16_t wValue86;
    uint8_t cValue88;
    uint8_t cValue89;
    uint16_t wValue90;
    uint16_t wValue92;
    uint16_t wValue94;
    uint8_t cValue96;
    uint8_t cValue97;
    uint16_t wValue98;
    uint16_t wValue100;
    uint16_t wValue102;
    uint8_t cValue104;
    uint8_t cValue105;
    uint16_t wValue106;
    uint16_t wValue108;
    uint8_t cReserved110[2];
    uint8_t cValue112;
    uint8_t cValue113;
    uint16_t wValue114;
    uint8_t cValue116;
    uint8_t cValue117;
    uint16_t wValue118;
    uint8_t cValue120;
    uint8_t cValue121;
    uint16_t wValue122;
    uint16_t wValue124;
    uint16_t wValue126;
    uint8_t cValue128;
    uint8_t cValue129;
    uint16_t wValue130;
    uint16_t wValue132;
    uint8_t cReserved134[2];
    uint8_t cValue136;
    uint8_t cValue137;
    uint16_t wValue138;
    uint16_t wValue140;
    uint8_t cReserved142[2];
    uint16_t wValue144;
    uint16_t wValue146;
} FlntParamWriteRecord;

typedef struct FlntParamRecord {
    char szText0[16];
    FlntParamWriteRecord body;
} FlntParamRecord;

/* Sent unchanged ahead of the parameters of a write (29 bytes used). */
typedef struct FlntParamPrefix {
    uint8_t cBytes[29];
} FlntParamPrefix;

typedef struct FlntEntryRecord {
    uint8_t cValue0;
    uint8_t cReserved1[3];
    uint32_t dwValue[8];
} FlntEntryRecord;

typedef struct FlntNodeRecord {
    char szText0[12];
    char szText12[12];
    char szText24[12];
    uint16_t wValue[6];
    uint8_t cValue48[4];
} FlntNodeRecord;

typedef struct FlntNetworkRecord {
    uint8_t cValue0;
    uint8_t cValue1;
    uint16_t wValue[4];
} FlntNetworkRecord;

typedef struct FlntLogRecord {
    uint32_t dwValue[17];
} FlntLogRecord;

typedef struct FlntMessageEntry {
    uint16_t wValue0;
    uint8_t cValue2[6];
    char szText8[32];
} FlntMessageEntry;

typedef struct FlntMessageRecord {
    uint16_t wValue0;
    uint8_t cReserved2[14];
    FlntMessageEntry entry[15];
} FlntMessageRecord;

/* ---- USB memory ---------------------------------------------------------- */

typedef struct UsbInfoRecord {
    uint16_t wValue[4];
    char szText8[64];
    char szText72[64];
    char szText136[64];
} UsbInfoRecord;

typedef struct UsbLogEntry {
    uint16_t wValue0;
    uint16_t wValue2;
    uint8_t cValue4[6];
    uint8_t cReserved10[2];
    char szText12[84];
} UsbLogEntry;

/* wCount entries follow (at most the count asked for, at most 15). */
typedef struct UsbLogRecord {
    int16_t wCount;
    uint8_t cReserved2[14];
    UsbLogEntry entry[15];
} UsbLogRecord;

#ifdef __cplusplus
static_assert(sizeof(DnmBusParam) == 24 && offsetof(DnmBusParam, cValue8) == 8 &&
                  offsetof(DnmBusParam, wValue10) == 10 && offsetof(DnmBusParam, wValue22) == 22,
              "DnmBusParam layout");
static_assert(sizeof(DnmNodeParam) == 40 && offsetof(DnmNodeParam, cValue16) == 16 &&
                  offsetof(DnmNodeParam, wValue18) == 18 && offsetof(DnmNodeParam, cValue24) == 24 &&
                  offsetof(DnmNodeParam, wValue26) == 26 && offsetof(DnmNodeParam, cValue32) == 32 &&
                  offsetof(DnmNodeParam, wValue36) == 36,
              "DnmNodeParam layout");
static_assert(sizeof(DnmParamRecord) == 40, "DnmParamRecord layout");
static_assert(sizeof(DnmParamPrefix) == 16 && sizeof(DnmNodeTable) == 64, "DeviceNet master records");
static_assert(sizeof(DnmNodeInfo) == 12 && sizeof(DnmFirmInfo) == 16 && sizeof(DnmErrorRecord) == 32,
              "DeviceNet master records");
static_assert(sizeof(DnsParamRecord) == 30 && offsetof(DnsParamRecord, cValue8) == 8 &&
                  offsetof(DnsParamRecord, wValue10) == 10 && offsetof(DnsParamRecord, cValue16) == 16 &&
                  offsetof(DnsParamRecord, wValue18) == 18 && offsetof(DnsParamRecord, cValue24) == 24 &&
                  offsetof(DnsParamRecord, wValue28) == 28,
              "DnsParamRecord layout");
static_assert(sizeof(DnsParamPrefix) == 9, "DnsParamPrefix layout");
static_assert(sizeof(DnsInfoRecord) == 53 && offsetof(DnsInfoRecord, dwValue8) == 8 &&
                  offsetof(DnsInfoRecord, szText12) == 12 && offsetof(DnsInfoRecord, cValue48) == 48 &&
                  offsetof(DnsInfoRecord, cValue49) == 49,
              "DnsInfoRecord layout");
static_assert(sizeof(FlntParamWriteRecord) == 132 && offsetof(FlntParamWriteRecord, wValue68) == 68 - 16 &&
                  offsetof(FlntParamWriteRecord, cValue76) == 76 - 16 &&
                  offsetof(FlntParamWriteRecord, cValue80) == 80 - 16 &&
                  offsetof(FlntParamWriteRecord, wValue106) == 106 - 16 &&
                  offsetof(FlntParamWriteRecord, cValue112) == 112 - 16 &&
                  offsetof(FlntParamWriteRecord, wValue122) == 122 - 16 &&
                  offsetof(FlntParamWriteRecord, cValue136) == 136 - 16 &&
                  offsetof(FlntParamWriteRecord, wValue144) == 144 - 16,
              "FlntParamWriteRecord layout");
static_assert(sizeof(FlntParamRecord) == 148 && offsetof(FlntParamRecord, body) == 16, "FlntParamRecord layout");
static_assert(sizeof(FlntParamPrefix) == 29, "FlntParamPrefix layout");
static_assert(sizeof(FlntEntryRecord) == 36 && offsetof(FlntEntryRecord, dwValue) == 4, "FlntEntryRecord layout");
static_assert(sizeof(FlntNodeRecord) == 52 && offsetof(FlntNodeRecord, wValue) == 36 &&
                  offsetof(FlntNodeRecord, cValue48) == 48,
              "FlntNodeRecord layout");
static_assert(sizeof(FlntNetworkRecord) == 10 && offsetof(FlntNetworkRecord, wValue) == 2, "FlntNetworkRecord layout");
static_assert(sizeof(FlntLogRecord) == 68, "FlntLogRecord layout");
static_assert(sizeof(FlntMessageEntry) == 40 && offsetof(FlntMessageEntry, szText8) == 8, "FlntMessageEntry layout");
static_assert(sizeof(FlntMessageRecord) == 616 && offsetof(FlntMessageRecord, entry) == 16, "FlntMessageRecord layout");
static_assert(sizeof(UsbInfoRecord) == 200 && offsetof(UsbInfoRecord, szText72) == 72 &&
                  offsetof(UsbInfoRecord, szText136) == 136,
              "UsbInfoRecord layout");
static_assert(sizeof(UsbLogEntry) == 96 && offsetof(UsbLogEntry, cValue4) == 4 && offsetof(UsbLogEntry, szText12) == 12,
              "UsbLogEntry layout");
static_assert(sizeof(UsbLogRecord) == 1456 && offsetof(UsbLogRecord, entry) == 16, "UsbLogRecord layout");
#endif

/* DeviceNet master */
NCL_API int16_t dnm_rdparam(uint16_t handle, int16_t kind, int16_t node, DnmParamRecord* param);
NCL_API int16_t dnm_wrparam(uint16_t handle, int16_t kind, int16_t node, const DnmParamPrefix* prefix, const DnmParamRecord* param);
NCL_API int16_t dnm_rdnodetable(uint16_t handle, DnmNodeTable* table);
NCL_API int16_t dnm_rdnodeinfo(uint16_t handle, int16_t node, DnmNodeInfo* info);
NCL_API int16_t dnm_rdfirminfo(uint16_t handle, DnmFirmInfo* info);
NCL_API int16_t dnm_rderrorrecord(uint16_t handle, DnmErrorRecord* record);
NCL_API int16_t dnm_clrerrorrecord(uint16_t handle);

/* DeviceNet slave */
NCL_API int16_t dns_rdparam(uint16_t handle, DnsParamRecord* param);
NCL_API int16_t dns_wrparam(uint16_t handle, const DnsParamPrefix* prefix, const DnsParamRecord* param);
NCL_API int16_t dns_rdinfo(uint16_t handle, DnsInfoRecord* info);
NCL_API int16_t dns_restart(uint16_t handle);

/* FL-net */
NCL_API int16_t flnt_rdparam(uint16_t handle, FlntParamRecord* param);
NCL_API int16_t flnt_wrparam(uint16_t handle, const FlntParamPrefix* prefix, const FlntParamWriteRecord* param);
NCL_API int16_t flnt_rdentry(uint16_t handle, FlntEntryRecord* entry);
NCL_API int16_t flnt_rdnodeinfo(uint16_t handle, uint16_t node, FlntNodeRecord* info);
NCL_API int16_t flnt_rdnetwork(uint16_t handle, FlntNetworkRecord* network);
NCL_API int16_t flnt_rdlog(uint16_t handle, FlntLogRecord* log);
NCL_API int16_t flnt_clrlog(uint16_t handle);
NCL_API int16_t flnt_rdmsg(uint16_t handle, int16_t first, int16_t second, int16_t third, FlntMessageRecord* message);
NCL_API int16_t flnt_clrmsg(uint16_t handle);

/* USB memory */
NCL_API int16_t usb_rdinfo(uint16_t handle, int16_t port, UsbInfoRecord* info);
NCL_API int16_t usb_rdlog(uint16_t handle, int16_t port, int16_t start, int16_t count, UsbLogRecord* log);
NCL_API int16_t usb_clrlog(uint16_t handle);
NCL_API int16_t usb_format_start(uint16_t handle, int16_t port);
NCL_API int16_t usb_format_result(uint16_t handle, int16_t port, uint16_t* result);

NCL_EXTERN_C_END

#endif
