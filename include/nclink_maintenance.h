/* Machine-data protection and protection passwords, maintenance guidance,
 * remote diagnosis, the slave-controller manager and the cb memory and
 * parameters. The library carries passwords from the caller to one request
 * each and keeps, compares and shows none of them; every other record passes
 * the controller's values without interpreting them (fields are named by
 * place). */
#ifndef NCLINK_MAINTENANCE_H
#define NCLINK_MAINTENANCE_H

#include "nclink_common.h"

#include <stddef.h>

NCL_EXTERN_C_BEGIN

/* Characters of a password that travel: longer texts are cut, shorter ones
 * padded with zero bytes. */
#define NCL_MDD_PASSWORD_CHARS 16
#define NCL_PROT_PASSWORD_CHARS 8

/* Values of one maintenance-guidance level record (one per axis of the
 * largest path, or per spindle). */
#define NCL_MDG_LEVEL_VALUES 72
/* Values a waveform record holds. */
#define NCL_MDG_WAVE_VALUES 500
/* Values cnc_wvtinit gives at most after its count: the caller's array holds
 * 1 + NCL_WVT_INIT_VALUES entries. */
#define NCL_WVT_INIT_VALUES 11
/* Entries of one slave-manager parameter page at most. */
#define NCL_WVT_PAGE_ENTRIES 20
/* cb memory: offsets 0 to NCL_CB_MEMORY_BYTES - 1, at most NCL_CB_TRANSFER_MAX bytes a call. */
#define NCL_CB_MEMORY_BYTES 0x300000
#define NCL_CB_TRANSFER_MAX 4096
/* cb parameters one call moves at most, in bytes. */
#define NCL_CB_BATCH_BYTES 3072

/* ---- Machine-data protection and protection passwords ---------------------- */

typedef struct MddInfoRecord {
    uint16_t wWords[8];  /* words 0 to 7 */
    uint32_t dwWord8;
    uint32_t dwWord9;
    uint16_t wWord10;
    uint16_t wReserved;  /* not written */
} MddInfoRecord;

/* ---- Maintenance guidance ---------------------------------------------------- */

/* The key of one alarm. */
typedef struct MdgAlarmKey {
    uint32_t dwNumber;
    uint16_t wWord1;
    uint16_t wWord2;
    uint16_t wWord3;
    uint16_t wWord4;
} MdgAlarmKey;

typedef struct MdgMessageRecord {
    uint32_t dwNumber;
    uint16_t wWord;
    uint16_t wReserved;  /* not written */
    char cText4[4][4];
    char cText20[20];
    char cText100[100];
    char cText300[300];
} MdgMessageRecord;

typedef struct MdgFlowRecord {
    uint16_t wWord1;
    uint16_t wWord2;
    uint16_t wWord3;
    uint16_t wReserved;  /* not written */
    char cText[400];
    uint16_t wWord4;
    uint16_t wWord5;
} MdgFlowRecord;

typedef struct MdgDetailMessageRecord {
    char cText[1600];
    uint32_t dwValue;
} MdgDetailMessageRecord;

/* One view record; its layout follows the kind asked for. */
typedef union MdgAlarmViewRecord {
    struct {
        uint32_t dwValues[4];
        uint16_t wWords[6];
    } axis1; /* kind 1 */
    struct {
        uint16_t wWords[9];
    } axis2; /* kind 2 */
    struct {
        uint32_t dwValues[4];
        uint16_t wWords[3];
        uint8_t cBytes[3];
    } spindle101; /* kind 101 */
    struct {
        uint8_t cBytes[8];
    } spindle102; /* kind 102 */
    struct {
        uint32_t dwValue;
        char cText[36];
        uint8_t cBytes[6];
    } machine201; /* kind 201 */
    uint8_t cData[48];
} MdgAlarmViewRecord;

typedef struct MdgWaveRecord {
    uint32_t dwValues[NCL_MDG_WAVE_VALUES];
    uint16_t wHeader1;
    uint16_t wCount;        /* values delivered */
    uint16_t wHeader2to6[5];
    uint8_t cHeaderBytes[2];
} MdgWaveRecord;

/* The caller passes the bytes it offers: 4 + 2 x the values asked for. */
typedef struct MdgLevelRecord {
    uint16_t wKind;    /* as passed: 0 axes, 1 spindles */
    uint16_t wNumber;  /* as passed: -1 all */
    uint16_t wValues[NCL_MDG_LEVEL_VALUES];
} MdgLevelRecord;

/* ---- Remote diagnosis and the slave-controller manager ------------------------ */

typedef struct RemoteDiagnosisRecord {
    uint32_t dwValue1;
    uint32_t dwValue2;
    uint16_t wWord1;
    uint16_t wWord2;
    uint8_t cData[36];
} RemoteDiagnosisRecord;

typedef struct WvtSystemRecord {
    uint8_t cReserved[4];  /* not written */
    char cFirst[4];
    char cSecond[4];
} WvtSystemRecord;

typedef struct WvtDataRecord {
    uint32_t dwValue1;        /* kinds 0 and 1 */
    uint32_t dwValue2;
    uint32_t dwList1[20];     /* kind 2 */
    uint32_t dwList2[20];
    uint16_t wList3[20];
    uint16_t wList4[20];
    uint8_t cList5[40];       /* kind 3 */
    uint16_t wList6[40];
    uint32_t dwValue3;        /* every kind */
    uint32_t dwValue4;
} WvtDataRecord;

typedef struct WvtParamEntry {
    uint32_t dwNumber;
    uint16_t wValue;
    uint8_t cByte1;
    uint8_t cByte2;
} WvtParamEntry;

typedef struct WvtTransferRecord {
    int32_t iUnit;  /* 0 to 3 */
    uint32_t dwValue;
    uint8_t cData[130];
    uint8_t cPad[2];  /* not sent */
} WvtTransferRecord;

/* ---- cb parameters ------------------------------------------------------------ */

/* One cb parameter. Records lie back to back, each as long as its type
 * needs (8, 8, 132, 12 or 260 bytes for types 1 to 5); this layout is the
 * longest one. */
typedef struct CbParamRecord {
    uint16_t wNumber;
    int16_t wAxis;      /* -1 all axes, 0 not per axis, 1 to 32 one axis */
    int32_t iValues[64];
} CbParamRecord;

#ifdef __cplusplus
static_assert(sizeof(MddInfoRecord) == 28 && offsetof(MddInfoRecord, dwWord8) == 16 &&
                  offsetof(MddInfoRecord, dwWord9) == 20 && offsetof(MddInfoRecord, wWord10) == 24,
              "machine-data information");
static_assert(sizeof(MdgAlarmKey) == 12 && offsetof(MdgAlarmKey, wWord1) == 4 && offsetof(MdgAlarmKey, wWord4) == 10,
              "alarm key");
static_assert(sizeof(MdgMessageRecord) == 444 && offsetof(MdgMessageRecord, cText4) == 8 &&
                  offsetof(MdgMessageRecord, cText20) == 24 && offsetof(MdgMessageRecord, cText100) == 44 &&
                  offsetof(MdgMessageRecord, cText300) == 144,
              "guidance message");
static_assert(sizeof(MdgFlowRecord) == 412 && offsetof(MdgFlowRecord, cText) == 8 &&
                  offsetof(MdgFlowRecord, wWord4) == 408,
              "guidance flow");
static_assert(sizeof(MdgDetailMessageRecord) == 1604 && offsetof(MdgDetailMessageRecord, dwValue) == 1600,
              "guidance detail message");
static_assert(sizeof(MdgAlarmViewRecord) == 48 && offsetof(MdgAlarmViewRecord, machine201.cText) == 4 &&
                  offsetof(MdgAlarmViewRecord, machine201.cBytes) == 40 &&
                  offsetof(MdgAlarmViewRecord, spindle101.cBytes) == 22,
              "guidance view");
static_assert(sizeof(MdgWaveRecord) == 2016 && offsetof(MdgWaveRecord, wHeader1) == 2000 &&
                  offsetof(MdgWaveRecord, wCount) == 2002 && offsetof(MdgWaveRecord, cHeaderBytes) == 2014,
              "guidance waveform");
static_assert(offsetof(MdgLevelRecord, wValues) == 4, "guidance levels");
static_assert(sizeof(RemoteDiagnosisRecord) == 48 && offsetof(RemoteDiagnosisRecord, cData) == 12,
              "remote diagnosis");
static_assert(sizeof(WvtSystemRecord) == 12 && offsetof(WvtSystemRecord, cFirst) == 4, "slave system data");
static_assert(sizeof(WvtDataRecord) == 376 && offsetof(WvtDataRecord, dwList1) == 8 &&
                  offsetof(WvtDataRecord, dwList2) == 88 && offsetof(WvtDataRecord, wList3) == 168 &&
                  offsetof(WvtDataRecord, wList4) == 208 && offsetof(WvtDataRecord, cList5) == 248 &&
                  offsetof(WvtDataRecord, wList6) == 288 && offsetof(WvtDataRecord, dwValue3) == 368 &&
                  offsetof(WvtDataRecord, dwValue4) == 372,
              "slave data");
static_assert(sizeof(WvtParamEntry) == 8 && offsetof(WvtParamEntry, cByte1) == 6, "slave parameter entry");
static_assert(sizeof(WvtTransferRecord) == 140 && offsetof(WvtTransferRecord, cData) == 8, "slave transfer record");
static_assert(sizeof(CbParamRecord) == 260 && offsetof(CbParamRecord, iValues) == 4, "cb parameter");
#endif

/* Machine-data protection. */
NCL_API int16_t cnc_mdd_unlock(uint16_t handle, int16_t kind, const char* password);
NCL_API int16_t cnc_mdd_lock(uint16_t handle, int16_t kind);
NCL_API int16_t cnc_mdd_setpassword(uint16_t handle, int16_t kind, const char* password);
NCL_API int16_t cnc_mdd_register(uint16_t handle, int16_t kind);
NCL_API int16_t cnc_mdd_rdinfo(uint16_t handle, int16_t kind, MddInfoRecord* info);
NCL_API int16_t cnc_mdd_setswitch(uint16_t handle, int16_t kind, uint16_t value);
NCL_API int16_t cnc_mdd_getswitch(uint16_t handle, int16_t kind, uint16_t* value);

/* Operation level and protection passwords. */
NCL_API int16_t cnc_rdope_lvl(uint16_t handle, uint16_t* level);
NCL_API int16_t cnc_prot_pswinp(uint16_t handle, const char* password);
NCL_API int16_t cnc_prot_pswcan(uint16_t handle);
NCL_API int16_t cnc_prot_pswchg(uint16_t handle, int16_t kind, const char* first, const char* second, const char* third);
NCL_API int16_t cnc_prot_pswinit(uint16_t handle, int16_t kind);
NCL_API int16_t cnc_rdprt_lvl(uint16_t handle, int16_t kind, uint16_t* first, uint16_t* second);
NCL_API int16_t cnc_wrprt_lvl(uint16_t handle, int16_t first, int16_t second, int16_t third);
NCL_API int16_t cnc_rdprt_data(uint16_t handle, int16_t kind, uint16_t* value);

/* Maintenance guidance. */
NCL_API int16_t cnc_mdg_rdalmnum(uint16_t handle, uint32_t* count);
NCL_API int16_t cnc_mdg_rdalminfo(uint16_t handle, int32_t start, int32_t* count, MdgAlarmKey* keys);
NCL_API int16_t cnc_mdg_rdmsg(uint16_t handle, const MdgAlarmKey* key, MdgMessageRecord* message);
NCL_API int16_t cnc_mdg_rdflow(uint16_t handle, int16_t selector1, int16_t selector2, const MdgAlarmKey* key,
                               MdgFlowRecord* flow);
NCL_API int16_t cnc_mdg_rddtmsg(uint16_t handle, int16_t selector, const MdgAlarmKey* key,
                                MdgDetailMessageRecord* message);
NCL_API int16_t cnc_mdg_rdmsgnum(uint16_t handle, int16_t selector, uint32_t* count);
NCL_API int16_t cnc_mdg_msgsrch(uint16_t handle, int16_t selector, uint32_t value, uint32_t* result);
NCL_API int16_t cnc_mdg_rdmsgordr(uint16_t handle, int16_t selector, int32_t start, int32_t* count,
                                  MdgMessageRecord* messages);
NCL_API int16_t cnc_mdg_rdcontinfo(uint16_t handle, uint16_t* word, uint32_t* value1, uint32_t* value2,
                                   MdgAlarmKey* key);
NCL_API int16_t cnc_mdg_rdorderalmno(uint16_t handle, const MdgAlarmKey* key, uint32_t* number);
NCL_API int16_t cnc_mdg_rdlatchedalm(uint16_t handle, const MdgAlarmKey* key, uint16_t* value);
NCL_API int16_t cnc_mdg_monistat(uint16_t handle, uint16_t* state);
NCL_API int16_t cnc_mdg_moniclear(uint16_t handle);
NCL_API int16_t cnc_mdg_rdalminfoview(uint16_t handle, int16_t kind, int16_t selector, int16_t number,
                                      MdgAlarmViewRecord* view);
NCL_API int16_t cnc_mdg_rdwvdata(uint16_t handle, int16_t number, int8_t kind, MdgWaveRecord* wave);
NCL_API int16_t cnc_mdg_rdheatsimlt(uint16_t handle, int16_t kind, int16_t number, int16_t length,
                                    MdgLevelRecord* levels);
NCL_API int16_t cnc_mdg_rdloadlvl(uint16_t handle, int16_t kind, int16_t number, int16_t length, MdgLevelRecord* levels);

/* Remote diagnosis. */
NCL_API int16_t cnc_pdf_startrmtdgn(uint16_t handle, int8_t selector, int16_t value, RemoteDiagnosisRecord* record);
NCL_API int16_t cnc_pdf_stoprmtdgn(uint16_t handle, int8_t selector, int16_t value);
NCL_API int16_t cnc_pdf_rdrmtdgn(uint16_t handle, int8_t selector, uint16_t* word, RemoteDiagnosisRecord* record);
NCL_API int16_t cnc_pdf_chginquiry(uint16_t handle, int8_t selector, int16_t value);

/* Slave-controller manager: units 0 to 3. */
NCL_API int16_t cnc_wvtinit(uint16_t handle, int32_t unit, int32_t* values);
NCL_API int16_t cnc_wvtchkalm(uint16_t handle, int32_t unit, uint32_t* alarm);
NCL_API int16_t cnc_wvtsysdt(uint16_t handle, int32_t unit, uint32_t value, WvtSystemRecord* record);
NCL_API int16_t cnc_wvtgetstart(uint16_t handle, int32_t unit, uint32_t first, uint32_t second, const uint32_t* pair);
NCL_API int16_t cnc_wvtget(uint16_t handle, int32_t unit, uint32_t value, uint32_t kind, WvtDataRecord* record);
NCL_API int16_t cnc_wvtgetend(uint16_t handle, int32_t unit, uint32_t first, uint32_t second);
NCL_API int16_t cnc_wvtprmpage(uint16_t handle, int32_t unit, uint32_t first, uint32_t second, uint16_t count,
                               WvtParamEntry* entries);
NCL_API int16_t cnc_wrwvtprm(uint16_t handle, int32_t unit, uint32_t first, uint32_t second, WvtParamEntry* entry);
NCL_API int16_t cnc_rdwvtprmtp(uint16_t handle, const WvtTransferRecord* record);
NCL_API int16_t cnc_wrwvtprmtp(uint16_t handle, const WvtTransferRecord* record);
NCL_API int16_t cnc_wvtiochanl(uint16_t handle, uint32_t* value);

/* cb memory and parameters. cnc_wrcbprm leaves the caller's records as they
 * were passed. */
NCL_API int16_t cnc_rdcbmem(uint16_t handle, int32_t offset, int32_t length, uint8_t* data);
NCL_API int16_t cnc_wrcbmem(uint16_t handle, int32_t offset, int32_t length, const uint8_t* data);
NCL_API int16_t cnc_rdcbprm(uint16_t handle, int16_t* start, uint16_t axis, int16_t* end, int16_t* length,
                            uint8_t* data);
NCL_API int16_t cnc_wrcbprm(uint16_t handle, int16_t* length, const uint8_t* data);

NCL_EXTERN_C_END

#endif
