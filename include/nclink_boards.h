/* Option-board families: DeviceNet master (dnm_) and slave (dns_), FL-net
 * (flnt_), USB memory (usb_), the embedded Ethernet board (eth_, net_) and
 * the PROFIBUS master (pbm_) and slave (pbs_). Every function is one request to the board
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

/* ---- Embedded Ethernet board -------------------------------------------
 * Records are host records; the board's images are big-endian and laid out
 * differently, and are converted field by field. */

/* One parameter set: the header (word 1 is the kind) and the body, laid out
 * by the kind. A read fills the whole record (untransferred bytes 0). The
 * sets may hold the settings of the board's servers, passwords included:
 * clear a record when done with it. */
typedef struct EthParamRecord {
    uint16_t wHeader[6];
    uint8_t cBody[984];
} EthParamRecord;

/* The write mask: 32 bytes, 96 for the kinds 9, 29, 49, 69 and 89 (whose
 * bytes 44 to 95 a write clears). */
typedef struct EthParamMask {
    uint8_t cMask[96];
} EthParamMask;

typedef struct EthPingEntry {
    uint16_t wValue0;
    char szText2[64];
} EthPingEntry;

/* wCount entries follow, at most 10. */
typedef struct EthPingResult {
    uint16_t wDevice;
    int16_t wCount;
    EthPingEntry entry[10];
} EthPingResult;

/* Word 15 is filled for device 3 only. */
typedef struct EthLsiState {
    uint16_t wValue[16];
} EthLsiState;

typedef struct EthTaskEntry {
    uint16_t wValue0;
    char szText2[30];
} EthTaskEntry;

typedef struct EthTaskState {
    uint16_t wDevice;
    uint16_t wValue2;
    uint8_t cReserved4[12];
    EthTaskEntry entry[32];
} EthTaskState;

typedef struct EthLogEntry {
    uint16_t wValue0;
    uint16_t wValue2;
    uint8_t cValue4[6];
    uint8_t cReserved10[2];
    char szText12[84];
} EthLogEntry;

/* wCount entries follow (at most the count asked for, at most 15). */
typedef struct EthLogRecord {
    int16_t wCount;
    uint8_t cReserved2[14];
    EthLogEntry entry[15];
} EthLogRecord;

typedef struct EthTypeRecord {
    uint16_t wValue[4];
} EthTypeRecord;

typedef struct EthType2Record {
    uint16_t wValue0;
    uint8_t cReserved2[2];
    uint32_t dwValue[5];
} EthType2Record;

typedef struct DsStateRecord {
    uint16_t wPath;
    uint8_t cReserved2[2];
    uint16_t wValue4;
    uint16_t wValue6;
    uint32_t dwValue8;
    uint16_t wValue12;
    uint16_t wValue14;
} DsStateRecord;

typedef struct UnsolicStateRecord {
    char szText0[64];
    uint16_t wValue64;
} UnsolicStateRecord;

typedef struct WqClientEntry {
    char szText0[64];
    uint32_t dwValue64;
    uint32_t dwValue68;
} WqClientEntry;

typedef struct WqClientList {
    int16_t wCount;
    uint8_t cReserved2[2];
    WqClientEntry entry[10];
} WqClientList;

typedef struct MbsClientEntry {
    char szText0[64];
    uint32_t dwValue64;
} MbsClientEntry;

typedef struct MbsClientList {
    int16_t wCount;
    uint8_t cReserved2[2];
    MbsClientEntry entry[10];
} MbsClientList;

/* The data server's M198 directory and host name: the texts of
 * eth_rddsm198dir and eth_rddsm198host need room for this many bytes. */
#define NCL_ETH_DS_TEXT_BYTES 2016

/* ---- PROFIBUS master -----------------------------------------------------
 * 16- and 32-bit fields arrive in host order. */

/* The parameters of one kind (0, 1, 20, 21, 22, 40, 41), at the offsets the
 * kind gives; the other bytes are reserved. */
typedef union PbmParamRecord {
    uint8_t cBytes[392];
    uint32_t dwAlign;
} PbmParamRecord;

/* One byte per element of the kind; nonzero: write it. */
typedef struct PbmParamSelect {
    uint8_t cSelect[28];
} PbmParamSelect;

typedef struct PbmSlaveEntry {
    uint8_t cValue0[6];
    uint16_t wValue6;
    uint8_t cValue8;
    uint8_t cValue9;
} PbmSlaveEntry;

typedef struct PbmSlaveTable {
    PbmSlaveEntry entry[80];
} PbmSlaveTable;

typedef struct PbmErrorCode {
    uint16_t wValue[8];
} PbmErrorCode;

typedef struct PbmModeAnswer {
    uint8_t cValue0;
    uint8_t cReserved1;
    uint16_t wValue2;
} PbmModeAnswer;

typedef struct PbmNodeInfo {
    uint8_t cValue0[6];
    uint16_t wValue6;
} PbmNodeInfo;

typedef struct PbmSlotInfo {
    uint8_t cValue0[8];
    uint16_t wValue8;
    uint16_t wValue10;
    uint8_t cValue12;
    uint8_t cValue13;
    uint16_t wValue14;
} PbmSlotInfo;

/* ---- PROFIBUS slave ------------------------------------------------------ */

typedef struct PbsParamRecord {
    uint8_t cValue0;
    uint8_t cReserved1;
    uint8_t cValue2;
    uint8_t cValue3;
    uint8_t cValue4[4];
    uint16_t wValue8;
    uint16_t wValue10;
} PbsParamRecord;

typedef struct PbsParam2Record {
    PbsParamRecord param;
    uint8_t cValue12;
    uint8_t cValue13;
    uint16_t wValue14;
} PbsParam2Record;

/* One byte per element: 0 cValue0, 2 and 3 cValue2/3, 4 to 7 cValue4,
 * 8 wValue8, 9 wValue10 (and 10, 11, 12 for the second form). */
typedef struct PbsParamSelect {
    uint8_t cSelect[10];
} PbsParamSelect;

typedef struct PbsParam2Select {
    uint8_t cSelect[13];
} PbsParam2Select;

typedef struct PbsComInfo {
    uint8_t cValue0[3];
    uint8_t cReserved3;
    uint16_t wValue4;
} PbsComInfo;

#pragma pack(push, 1)
typedef struct PbsComInfo2 {
    uint8_t cValue0[3];
    uint8_t cReserved3;
    uint16_t wValue4;
    uint8_t cValue6;
} PbsComInfo2;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(EthParamRecord) == 996 && offsetof(EthParamRecord, cBody) == 12, "EthParamRecord layout");
static_assert(sizeof(EthPingEntry) == 66 && sizeof(EthPingResult) == 664, "EthPingResult layout");
static_assert(sizeof(EthLsiState) == 32, "EthLsiState layout");
static_assert(sizeof(EthTaskEntry) == 32 && sizeof(EthTaskState) == 1040 && offsetof(EthTaskState, entry) == 16,
              "EthTaskState layout");
static_assert(sizeof(EthLogEntry) == 96 && sizeof(EthLogRecord) == 1456 && offsetof(EthLogRecord, entry) == 16,
              "EthLogRecord layout");
static_assert(sizeof(EthTypeRecord) == 8 && sizeof(EthType2Record) == 24 && offsetof(EthType2Record, dwValue) == 4,
              "Ethernet type records");
static_assert(sizeof(DsStateRecord) == 16 && offsetof(DsStateRecord, dwValue8) == 8 &&
                  offsetof(DsStateRecord, wValue14) == 14,
              "DsStateRecord layout");
static_assert(sizeof(UnsolicStateRecord) == 66, "UnsolicStateRecord layout");
static_assert(sizeof(WqClientEntry) == 72 && sizeof(WqClientList) == 724 && offsetof(WqClientList, entry) == 4,
              "WqClientList layout");
static_assert(sizeof(MbsClientEntry) == 68 && sizeof(MbsClientList) == 684 && offsetof(MbsClientList, entry) == 4,
              "MbsClientList layout");
static_assert(sizeof(PbmParamRecord) == 392 && sizeof(PbmParamSelect) == 28, "PbmParamRecord layout");
static_assert(sizeof(PbmSlaveEntry) == 10 && sizeof(PbmSlaveTable) == 800, "PbmSlaveTable layout");
static_assert(sizeof(PbmErrorCode) == 16 && sizeof(PbmModeAnswer) == 4 && offsetof(PbmModeAnswer, wValue2) == 2,
              "PROFIBUS master records");
static_assert(sizeof(PbmNodeInfo) == 8 && sizeof(PbmSlotInfo) == 16 && offsetof(PbmSlotInfo, wValue14) == 14,
              "PROFIBUS master records");
static_assert(sizeof(PbsParamRecord) == 12 && offsetof(PbsParamRecord, wValue8) == 8, "PbsParamRecord layout");
static_assert(sizeof(PbsParam2Record) == 16 && offsetof(PbsParam2Record, wValue14) == 14, "PbsParam2Record layout");
static_assert(sizeof(PbsParamSelect) == 10 && sizeof(PbsParam2Select) == 13, "PROFIBUS slave selections");
static_assert(sizeof(PbsComInfo) == 6 && sizeof(PbsComInfo2) == 7 && offsetof(PbsComInfo2, cValue6) == 6,
              "PROFIBUS slave information");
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

/* Embedded Ethernet board */
NCL_API int16_t eth_rdparam(uint16_t handle, int16_t kind, EthParamRecord* param);
NCL_API int16_t eth_wrparam(uint16_t handle, int16_t kind, EthParamMask* mask, const EthParamRecord* param);
NCL_API int16_t eth_rdembdev(uint16_t handle, uint16_t* device);
NCL_API int16_t eth_wrembdev(uint16_t handle, uint16_t device);
NCL_API int16_t eth_embrestart(uint16_t handle, uint16_t device);
NCL_API int16_t eth_rddsmode(uint16_t handle, uint16_t* modes);
NCL_API int16_t eth_wrdsmode(uint16_t handle, uint16_t path, int16_t mode);
NCL_API int16_t eth_ping(uint16_t handle, uint16_t device, const char* host, uint32_t* count);
NCL_API int16_t eth_ping_result(uint16_t handle, uint16_t device, EthPingResult* result);
NCL_API int16_t eth_ping_cancel(uint16_t handle, uint16_t device);
NCL_API int16_t eth_rdlsistate(uint16_t handle, uint16_t device, EthLsiState* state);
NCL_API int16_t eth_clrlsistate(uint16_t handle, uint16_t device);
NCL_API int16_t eth_rdtaskstate(uint16_t handle, uint16_t device, EthTaskState* state);
NCL_API int16_t eth_rdlog(uint16_t handle, uint16_t type, int16_t start, int16_t count, EthLogRecord* log);
NCL_API int16_t eth_clrlog(uint16_t handle, uint16_t device);
NCL_API int16_t eth_rdtype(uint16_t handle, EthTypeRecord* type);
NCL_API int16_t eth_rddsstate(uint16_t handle, uint16_t path, DsStateRecord* state);
NCL_API int16_t eth_rdhost(uint16_t handle, int16_t device, uint16_t* value);
NCL_API int16_t eth_wrhost(uint16_t handle, uint16_t device, uint16_t value);
/* directory: NCL_ETH_DS_TEXT_BYTES bytes */
NCL_API int16_t eth_rddsm198dir(uint16_t handle, uint16_t path, char* directory);
NCL_API int16_t eth_wrdsm198dir(uint16_t handle, uint16_t path, const char* directory);
/* name: NCL_ETH_DS_TEXT_BYTES bytes */
NCL_API int16_t eth_rddsm198host(uint16_t handle, uint16_t path, uint16_t* number, char* name);
NCL_API int16_t eth_wrdsm198host(uint16_t handle, uint16_t path, uint16_t number, const char* name);
NCL_API int16_t eth_rddsformat(uint16_t handle, uint16_t* value);
NCL_API int16_t eth_dsformat(uint16_t handle, uint16_t type, uint16_t* value);
NCL_API int16_t eth_dschkdsk(uint16_t handle, uint16_t* value);
NCL_API int16_t eth_rdrmdinquiry(uint16_t handle, int16_t device, uint16_t* value);
NCL_API int16_t eth_wrrmdinquiry(uint16_t handle, uint16_t device, uint16_t value);
NCL_API int16_t eth_rdunsolicmode(uint16_t handle, int16_t device, uint16_t* mode);
NCL_API int16_t eth_wrunsolicmode(uint16_t handle, uint16_t device, int16_t mode);
NCL_API int16_t eth_rdunsolicstate(uint16_t handle, int16_t device, UnsolicStateRecord* state);
NCL_API int16_t eth_applyunsolicprm(uint16_t handle, uint16_t device);
NCL_API int16_t net_backup_param(uint16_t handle, uint16_t kind, const char* name);
NCL_API int16_t net_restore_param(uint16_t handle, uint16_t kind, const char* name);
NCL_API int16_t eth_rdtype2(uint16_t handle, EthType2Record* type);
NCL_API int16_t eth_rdwqclntinfo(uint16_t handle, WqClientList* list);
NCL_API int16_t eth_disconwqclnt(uint16_t handle, uint32_t client);
NCL_API int16_t eth_disconwqclntall(uint16_t handle);
NCL_API int16_t eth_rdmbsclntinfo(uint16_t handle, MbsClientList* list);

/* PROFIBUS master */
NCL_API int16_t pbm_rd_param(uint16_t handle, int16_t kind, const uint8_t* selector, PbmParamRecord* param);
NCL_API int16_t pbm_wr_param(uint16_t handle, int16_t kind, const PbmParamSelect* select, const PbmParamRecord* param);
NCL_API int16_t pbm_ini_prm(uint16_t handle, int16_t kind, const uint8_t* selector);
NCL_API int16_t pbm_rd_allslvtbl(uint16_t handle, PbmSlaveTable* table);
NCL_API int16_t pbm_exe_subfunc(uint16_t handle, int16_t kind, const uint8_t* arguments);
NCL_API int16_t pbm_rd_subprm(uint16_t handle, int16_t kind, const uint8_t* arguments, uint8_t* answer);
NCL_API int16_t pbm_rd_errcode(uint16_t handle, PbmErrorCode* codes);
NCL_API int16_t pbm_chg_mode(uint16_t handle, uint8_t mode, PbmModeAnswer* answer);
NCL_API int16_t pbm_rd_cominfo(uint16_t handle, int16_t kind, uint8_t* info);
/* table: 126 bytes for station -1 (all), else 1 */
NCL_API int16_t pbm_rd_nodetable(uint16_t handle, int16_t station, uint8_t* table);
NCL_API int16_t pbm_rd_nodeinfo(uint16_t handle, int16_t station, int16_t count, PbmNodeInfo* info);
NCL_API int16_t pbm_rd_slot(uint16_t handle, uint16_t* slots);
NCL_API int16_t pbm_rd_slotinfo(uint16_t handle, int16_t first, int16_t count, PbmSlotInfo* info);

/* PROFIBUS slave */
NCL_API int16_t pbs_rd_param(uint16_t handle, PbsParamRecord* param);
NCL_API int16_t pbs_wr_param(uint16_t handle, const PbsParamSelect* select, const PbsParamRecord* param);
NCL_API int16_t pbs_ini_prm(uint16_t handle, int16_t value);
NCL_API int16_t pbs_rd_cominfo(uint16_t handle, PbsComInfo* info);
NCL_API int16_t pbs_rd_param2(uint16_t handle, PbsParam2Record* param);
NCL_API int16_t pbs_wr_param2(uint16_t handle, const PbsParam2Select* select, const PbsParam2Record* param);
NCL_API int16_t pbs_rd_cominfo2(uint16_t handle, PbsComInfo2* info);

NCL_EXTERN_C_END

#endif
