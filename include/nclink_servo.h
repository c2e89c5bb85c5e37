/* Servo and spindle drives: the servo bus (amplifiers, pulse modules, axis
 * and maintenance records), drive identification, ftrq data, servo tuning,
 * learning control, servo-data transfer streams and pt table operation. The
 * library moves these records between the caller and the controller without
 * interpreting their fields; fields are named by place. */
#ifndef NCLINK_SERVO_H
#define NCLINK_SERVO_H

#include "nclink_common.h"

#include <stddef.h>

NCL_EXTERN_C_BEGIN

/* Servo-bus lines the library knows of at most. */
#define NCL_VREX_LINES 8
/* Text lengths of the pt conversion alarm: the caller's buffers need this room. */
#define NCL_PT_ALARM_TEXT1 242
#define NCL_PT_ALARM_TEXT2 130
/* Paths the pt conversion flags cover. */
#define NCL_PT_PATHS 10

/* One amplifier (slave) of a servo-bus line. */
typedef struct VrexAmpRecord {
    uint16_t wWord1;
    uint16_t wWord2;
    uint8_t cBytes1[8];
    uint8_t cBytes2[8];
    uint8_t cBytes3[8];
    uint8_t cBytes4[8];
    uint16_t wWord3;
    uint8_t cBytes5[4];
} VrexAmpRecord;

/* One pulse module of a servo-bus line. */
typedef struct VrexPulseModuleRecord {
    uint16_t wWord1;
    uint16_t wWord2;
    uint8_t cBytes1[8];
    uint8_t cBytes2[8];
    uint8_t cBytes3[8];
    uint8_t cBytes4[32];
} VrexPulseModuleRecord;

/* One axis of the node on the servo bus. cnc_wrvrex_axis sends only the
 * seven settings words; the reserved bytes are never copied. */
typedef struct VrexAxisRecord {
    uint16_t wWord1;
    uint8_t cReserved1[2];
    uint8_t cBytes1[4];
    uint8_t cBytes2[8];
    uint16_t wSettings[7];
    uint8_t cReserved2[2];
} VrexAxisRecord;

/* Maintenance data of one axis of the node. */
typedef struct VrexMainteRecord {
    uint16_t wWord1;
    uint8_t cReserved1[2];
    uint8_t cBytes1[4];
    uint8_t cBytes2to6[5][8];
    uint16_t wWords2to5[4];
    uint8_t cLast[2]; /* as the controller sends it, bytes not exchanged */
} VrexMainteRecord;

/* The bus layout learned when the node was opened. Only the first wLines
 * entries of Line are written. */
typedef struct VrexInfoRecord {
    uint16_t wLines;
    struct {
        uint16_t wSlaves;
        uint16_t wModules;
    } Line[NCL_VREX_LINES];
} VrexInfoRecord;

/* Identification records: eight text fields each, a field without a zero
 * byte holds its whole width and no terminator. */
typedef struct ServoIdRecord {
    char szField1[20];
    char szField2[10];
    char szField3[22];
    char szField4[9];
    char szField5[22];
    char szField6[12];
    char szField7[22];
    char szField8[12];
} ServoIdRecord;

typedef struct SpindleIdRecord {
    char szField1[20];
    char szField2[10];
    char szField3[20];
    char szField4[10];
    char szField5[22];
    char szField6[12];
    char szField7[22];
    char szField8[12];
} SpindleIdRecord;

/* One ftrq slot of the path: presence byte of the path's record, sample
 * width in bits (8, 16 or 32), size code; the last byte is always 0. */
typedef struct FtrqInfo {
    uint8_t cPresent;
    uint8_t cWidth;
    uint8_t cSizeCode;
    uint8_t cReserved;
} FtrqInfo;

/* Learning information (cnc_rdlrninfo). The reserved bytes are not written. */
typedef struct LrnInfoRecord {
    char szText1[33];
    uint8_t cReserved1[3];
    char szText2[16];
    uint16_t wValues[6];
    char szText3[33];
    uint8_t cReserved2;
} LrnInfoRecord;

/* One entry of the learning information list; byte 70 = 255 ends the list. */
typedef struct LrnInfoListRecord {
    uint8_t cData[72];
} LrnInfoListRecord;

/* One learning profile comment; state 255 marks an empty entry. */
typedef struct LrnProfileComment {
    uint8_t cNumber;
    char szText[17];
    uint8_t cState;
    uint8_t cReserved;
} LrnProfileComment;

/* Execution status of the pt tables of one axis, one spindle and the path. */
typedef struct PtAxisTableStatus {
    uint64_t qwValues[4];
    uint16_t wWords[7];
    uint16_t wReserved;
} PtAxisTableStatus;

typedef struct PtSpindleTableStatus {
    uint64_t qwValues[4];
    uint32_t dwValues[3];
    uint16_t wWords[5];
    uint8_t cByte;
    uint8_t cReserved;
} PtSpindleTableStatus;

typedef struct PtAuxFuncTableStatus {
    uint64_t qwValues[3];
    uint32_t dwValues[3];
    uint16_t wWords[8];
    uint32_t dwReserved;
} PtAuxFuncTableStatus;

#ifdef __cplusplus
static_assert(sizeof(VrexAmpRecord) == 42 && offsetof(VrexAmpRecord, cBytes1) == 4 &&
                  offsetof(VrexAmpRecord, cBytes4) == 28 && offsetof(VrexAmpRecord, wWord3) == 36 &&
                  offsetof(VrexAmpRecord, cBytes5) == 38,
              "VrexAmpRecord layout");
static_assert(sizeof(VrexPulseModuleRecord) == 60 && offsetof(VrexPulseModuleRecord, cBytes3) == 20 &&
                  offsetof(VrexPulseModuleRecord, cBytes4) == 28,
              "VrexPulseModuleRecord layout");
static_assert(sizeof(VrexAxisRecord) == 32 && offsetof(VrexAxisRecord, cBytes1) == 4 &&
                  offsetof(VrexAxisRecord, cBytes2) == 8 && offsetof(VrexAxisRecord, wSettings) == 16 &&
                  offsetof(VrexAxisRecord, cReserved2) == 30,
              "VrexAxisRecord layout");
static_assert(sizeof(VrexMainteRecord) == 58 && offsetof(VrexMainteRecord, cBytes1) == 4 &&
                  offsetof(VrexMainteRecord, cBytes2to6) == 8 && offsetof(VrexMainteRecord, wWords2to5) == 48 &&
                  offsetof(VrexMainteRecord, cLast) == 56,
              "VrexMainteRecord layout");
static_assert(sizeof(VrexInfoRecord) == 34, "VrexInfoRecord holds 17 words");
static_assert(sizeof(ServoIdRecord) == 129 && offsetof(ServoIdRecord, szField2) == 20 &&
                  offsetof(ServoIdRecord, szField3) == 30 && offsetof(ServoIdRecord, szField4) == 52 &&
                  offsetof(ServoIdRecord, szField5) == 61 && offsetof(ServoIdRecord, szField6) == 83 &&
                  offsetof(ServoIdRecord, szField7) == 95 && offsetof(ServoIdRecord, szField8) == 117,
              "ServoIdRecord layout");
static_assert(sizeof(SpindleIdRecord) == 128 && offsetof(SpindleIdRecord, szField2) == 20 &&
                  offsetof(SpindleIdRecord, szField3) == 30 && offsetof(SpindleIdRecord, szField4) == 50 &&
                  offsetof(SpindleIdRecord, szField5) == 60 && offsetof(SpindleIdRecord, szField6) == 82 &&
                  offsetof(SpindleIdRecord, szField7) == 94 && offsetof(SpindleIdRecord, szField8) == 116,
              "SpindleIdRecord layout");
static_assert(sizeof(FtrqInfo) == 4, "FtrqInfo layout");
static_assert(sizeof(LrnInfoRecord) == 98 && offsetof(LrnInfoRecord, szText2) == 36 &&
                  offsetof(LrnInfoRecord, wValues) == 52 && offsetof(LrnInfoRecord, szText3) == 64,
              "LrnInfoRecord layout");
static_assert(sizeof(LrnInfoListRecord) == 72, "LrnInfoListRecord layout");
static_assert(sizeof(LrnProfileComment) == 20 && offsetof(LrnProfileComment, szText) == 1 &&
                  offsetof(LrnProfileComment, cState) == 18,
              "LrnProfileComment layout");
static_assert(sizeof(PtAxisTableStatus) == 48 && offsetof(PtAxisTableStatus, wWords) == 32, "PtAxisTableStatus layout");
static_assert(sizeof(PtSpindleTableStatus) == 56 && offsetof(PtSpindleTableStatus, dwValues) == 32 &&
                  offsetof(PtSpindleTableStatus, wWords) == 44 && offsetof(PtSpindleTableStatus, cByte) == 54,
              "PtSpindleTableStatus layout");
static_assert(sizeof(PtAuxFuncTableStatus) == 56 && offsetof(PtAuxFuncTableStatus, dwValues) == 24 &&
                  offsetof(PtAuxFuncTableStatus, wWords) == 36,
              "PtAuxFuncTableStatus layout");
#endif

/* Servo bus. */
NCL_API int16_t cnc_rdvrex_amp(uint16_t handle, int16_t line, int16_t first, int16_t* count, VrexAmpRecord* records);
NCL_API int16_t cnc_wrvrex_axis_num(uint16_t handle, int16_t line, int16_t first, int16_t count,
                                    const uint16_t* numbers);
NCL_API int16_t cnc_rdvrex_plsmod(uint16_t handle, int16_t line, int16_t first, int16_t* count,
                                  VrexPulseModuleRecord* records);
NCL_API int16_t cnc_rdvrex_axis(uint16_t handle, int16_t first, int16_t* count, VrexAxisRecord* records);
NCL_API int16_t cnc_wrvrex_axis(uint16_t handle, int16_t first, uint16_t selector, int16_t count,
                                const VrexAxisRecord* records);
NCL_API int16_t cnc_rdvrex_mainte(uint16_t handle, int16_t first, int16_t* count, VrexMainteRecord* records);
NCL_API int16_t cnc_rdvrex_info(uint16_t handle, VrexInfoRecord* info);
NCL_API int16_t cnc_vrex_autoset(uint16_t handle, int16_t value);
NCL_API int16_t cnc_vrex_reset(uint16_t handle, int16_t value);

/* Identification. */
NCL_API int16_t cnc_rdservoid(uint16_t handle, int16_t selector1, int16_t selector2, ServoIdRecord* record);
NCL_API int16_t cnc_rdspindleid(uint16_t handle, int16_t selector1, int16_t selector2, SpindleIdRecord* record);
NCL_API int16_t cnc_rdfromservoid(uint16_t handle, int16_t selector, ServoIdRecord* record);
NCL_API int16_t cnc_rdfromspindleid(uint16_t handle, int16_t selector, SpindleIdRecord* record);
NCL_API int16_t cnc_wrfromservoid(uint16_t handle, int16_t selector, const ServoIdRecord* record);
NCL_API int16_t cnc_wrfromspindleid(uint16_t handle, int16_t selector, const SpindleIdRecord* record);
NCL_API int16_t cnc_clrfromsvspid(uint16_t handle);

/* ftrq data. */
NCL_API int16_t cnc_ftrq_from_save(uint16_t handle);
NCL_API int16_t cnc_ftrq_from_load(uint16_t handle);
NCL_API int16_t cnc_ftrq_data_copy(uint16_t handle);
NCL_API int16_t cnc_rdftrq_storecount(uint16_t handle, int16_t slot, uint32_t* count);
NCL_API int16_t cnc_rdftrq_info(uint16_t handle, int16_t slot, FtrqInfo* info);
NCL_API int16_t cnc_rdftrq_data(uint16_t handle, int16_t slot, int32_t number, uint16_t* size, uint32_t* address);

/* Servo tuning. */
NCL_API int16_t cnc_reqsvgtung(uint16_t handle, int16_t value);
NCL_API int16_t cnc_stopsvgtung(uint16_t handle);
NCL_API int16_t cnc_rdsvgtungstat(uint16_t handle, int16_t* length, uint16_t* status);

/* Learning control. Texts end with a zero byte and fit the request's payload. */
NCL_API int16_t cnc_rdlrntrnsdata(uint16_t handle, uint16_t kind, uint16_t* data);
NCL_API int16_t cnc_rdlrninfo(uint16_t handle, int16_t number, LrnInfoRecord* record);
NCL_API int16_t cnc_wrlrninfo(uint16_t handle, uint16_t a, uint16_t b, const char* text);
NCL_API int16_t cnc_clrlrncrnt(uint16_t handle);
NCL_API int16_t cnc_backuplrn(uint16_t handle);
NCL_API int16_t cnc_restorlrn(uint16_t handle);
NCL_API int16_t cnc_punchlrncrnt(uint16_t handle, const char* text);
NCL_API int16_t cnc_readlrncrnt(uint16_t handle, const char* text);
NCL_API int16_t cnc_stoplrntrns(uint16_t handle);
NCL_API int16_t cnc_statlrntrns(uint16_t handle);
NCL_API int16_t cnc_rdlrninfol(uint16_t handle, int16_t a, int16_t b, int16_t* count, LrnInfoListRecord* records);
NCL_API int16_t cnc_rdlrnprfcmnt(uint16_t handle, int16_t first, int16_t b, int16_t* count,
                                 LrnProfileComment* records);
NCL_API int16_t cnc_wrlrnprf(uint16_t handle, uint16_t a, uint16_t b, const char* text);

/* Servo-data transfer. */
NCL_API int16_t cnc_svdtstartrd(uint16_t handle, int16_t item);
NCL_API int16_t cnc_svdtrddata(uint16_t handle, uint16_t* status, uint32_t* length, void* buffer);
NCL_API int16_t cnc_svdtendrd(uint16_t handle);
NCL_API int16_t cnc_svdtstartwr(uint16_t handle, int16_t item);
NCL_API int16_t cnc_svdtwrdata(uint16_t handle, uint16_t* status, uint32_t* length, const void* buffer);
NCL_API int16_t cnc_svdtendwr(uint16_t handle);
NCL_API int16_t cnc_svdtstopexec(uint16_t handle);

/* pt table operation. */
NCL_API int16_t cnc_startptcnv(uint16_t handle, const int16_t* flags);
NCL_API int16_t cnc_rdptcnvinfo(uint16_t handle, uint16_t* first_words, uint32_t* values, uint16_t* second_words);
NCL_API int16_t cnc_rdptcnvalm(uint16_t handle, uint32_t* alarm, char* first_text, char* second_text);
NCL_API int16_t cnc_rdptexedistalm(uint16_t handle, uint32_t* value);
NCL_API int16_t cnc_rdptaxitablestatus(uint16_t handle, uint16_t kind, int16_t axis, PtAxisTableStatus* status);
NCL_API int16_t cnc_rdptsptablestatus(uint16_t handle, uint16_t kind, int16_t spindle, PtSpindleTableStatus* status);
NCL_API int16_t cnc_rdptaxfunctablestatus(uint16_t handle, uint16_t kind, PtAuxFuncTableStatus* status);
NCL_API int16_t cnc_clrptdata(uint16_t handle);
NCL_API int16_t cnc_ptdwnstart(uint16_t handle);
NCL_API int16_t cnc_ptdownload(uint16_t handle, uint32_t* length, const char* data);
NCL_API int16_t cnc_ptdwnend(uint16_t handle);
NCL_API int16_t cnc_ptlink(uint16_t handle, int16_t value);

NCL_EXTERN_C_END

#endif
