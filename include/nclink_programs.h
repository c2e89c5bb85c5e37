/* Program family: program folders, programs by number, the program
 * directory, program locks and the smaller program services. */
#ifndef NCLINK_PROGRAMS_H
#define NCLINK_PROGRAMS_H

#include "nclink_common.h"

NCL_EXTERN_C_BEGIN

#pragma pack(push, 4)
/* Drives of the program folders, 12 controller bytes each. */
typedef struct CncFolderDriveList {
    int16_t sCount;          /* written on success only */
    uint8_t cReserved[2];    /* left as the caller had it */
    uint8_t Drives[16][12];
} CncFolderDriveList;

typedef struct CncFolderDriveInfo {
    uint32_t dwWords[4];
} CncFolderDriveInfo;

typedef struct CncFolderSubdirRequest {
    char szPath[212];
    int16_t sStart;          /* first subfolder wanted, from 0 */
} CncFolderSubdirRequest;

typedef struct CncFolderSubdirEntry {
    uint32_t dwWord;
    char szName[36];
} CncFolderSubdirEntry;

typedef struct CncFolderDirRequest {
    char szPath[212];
    int16_t sStart;
    uint16_t wValue;         /* list value sent with selector 1 */
    int16_t sSelector;       /* 0: the value 4 is sent; 1: wValue */
} CncFolderDirRequest;

typedef struct CncFolderEntry {
    uint16_t wKind;          /* 1: a program file */
    uint16_t wWords[6];
    uint8_t cUntouched[6];   /* never written by the library */
    uint32_t dwWord20;
    uint32_t dwWord24;
    char szName[36];
    char szText[52];
    char szText2[12];
} CncFolderEntry;

typedef struct CncFolderProgramInfoRequest {
    char szPath[244];        /* at most 211 characters reach the controller */
    uint16_t wValue;
    int16_t sDefault;        /* 0: wValue is sent; otherwise the value 4 */
} CncFolderProgramInfoRequest;

typedef struct CncFolderProgramInfo {
    uint16_t wWords[6];
    uint32_t dwWord12;
    uint32_t dwWord16;
    char szText[52];
    char szText2[12];
} CncFolderProgramInfo;

typedef struct CncProgramDirectoryRecord {
    uint32_t dwNumber;
    uint32_t dwSize;
    char szComment[52];
} CncProgramDirectoryRecord;

typedef struct CncProgramDirectoryDatedRecord {
    uint32_t dwNumber;
    uint32_t dwSize;
    uint32_t dwUnfilled;
    char szComment[52];
    uint16_t wDate[6];
    uint8_t cUnfilled[12];
} CncProgramDirectoryDatedRecord;

typedef struct CncProgramDirectoryTimeRecord {
    uint32_t dwNumber;
    char szComment[51];
    char szTime[13];
} CncProgramDirectoryTimeRecord;

typedef struct CncProcessingTimeEntry {
    uint32_t dwNumber;
    uint16_t wTime1;
    uint8_t cTime2;
    uint8_t cTime3;
} CncProcessingTimeEntry;

typedef struct CncProcessingTimeList {
    uint16_t wCount;
    uint8_t cReserved[2];
    CncProcessingTimeEntry Entries[10];
} CncProcessingTimeList;
#pragma pack(pop)

#pragma pack(push, 2)
typedef struct CncProcessingTimeNameEntry {
    char szName[36];
    uint16_t wTime1;
    uint8_t cTime2;
    uint8_t cTime3;
} CncProcessingTimeNameEntry;

typedef struct CncProcessingTimeNameList {
    uint16_t wCount;
    CncProcessingTimeNameEntry Entries[10];
} CncProcessingTimeNameList;
#pragma pack(pop)

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(CncFolderDriveList) == 196 && offsetof(CncFolderDriveList, Drives) == 4, "CncFolderDriveList");
static_assert(sizeof(CncFolderDriveInfo) == 16, "CncFolderDriveInfo");
static_assert(offsetof(CncFolderSubdirRequest, sStart) == 212, "CncFolderSubdirRequest");
static_assert(sizeof(CncFolderSubdirEntry) == 40 && offsetof(CncFolderSubdirEntry, szName) == 4, "CncFolderSubdirEntry");
static_assert(offsetof(CncFolderDirRequest, sStart) == 212 && offsetof(CncFolderDirRequest, wValue) == 214 &&
                  offsetof(CncFolderDirRequest, sSelector) == 216,
              "CncFolderDirRequest");
static_assert(sizeof(CncFolderEntry) == 128 && offsetof(CncFolderEntry, wWords) == 2 &&
                  offsetof(CncFolderEntry, cUntouched) == 14 && offsetof(CncFolderEntry, dwWord20) == 20 &&
                  offsetof(CncFolderEntry, dwWord24) == 24 && offsetof(CncFolderEntry, szName) == 28 &&
                  offsetof(CncFolderEntry, szText) == 64 && offsetof(CncFolderEntry, szText2) == 116,
              "CncFolderEntry");
static_assert(offsetof(CncFolderProgramInfoRequest, wValue) == 244 &&
                  offsetof(CncFolderProgramInfoRequest, sDefault) == 246,
              "CncFolderProgramInfoRequest");
static_assert(sizeof(CncFolderProgramInfo) == 84 && offsetof(CncFolderProgramInfo, dwWord12) == 12 &&
                  offsetof(CncFolderProgramInfo, dwWord16) == 16 && offsetof(CncFolderProgramInfo, szText) == 20 &&
                  offsetof(CncFolderProgramInfo, szText2) == 72,
              "CncFolderProgramInfo");
static_assert(sizeof(CncProgramDirectoryRecord) == 60 && offsetof(CncProgramDirectoryRecord, szComment) == 8,
              "CncProgramDirectoryRecord");
static_assert(sizeof(CncProgramDirectoryDatedRecord) == 88 &&
                  offsetof(CncProgramDirectoryDatedRecord, szComment) == 12 &&
                  offsetof(CncProgramDirectoryDatedRecord, wDate) == 64,
              "CncProgramDirectoryDatedRecord");
static_assert(sizeof(CncProgramDirectoryTimeRecord) == 68 && offsetof(CncProgramDirectoryTimeRecord, szComment) == 4 &&
                  offsetof(CncProgramDirectoryTimeRecord, szTime) == 55,
              "CncProgramDirectoryTimeRecord");
static_assert(sizeof(CncProcessingTimeList) == 84 && offsetof(CncProcessingTimeList, Entries) == 4,
              "CncProcessingTimeList");
static_assert(sizeof(CncProcessingTimeNameList) == 402 && offsetof(CncProcessingTimeNameList, Entries) == 2 &&
                  sizeof(CncProcessingTimeNameEntry) == 40,
              "CncProcessingTimeNameList");
#endif

/* Program data folders */
NCL_API int16_t cnc_rdpdf_drive(uint16_t handle, CncFolderDriveList* list);
NCL_API int16_t cnc_rdpdf_inf(uint16_t handle, const char* drive, int16_t kind, CncFolderDriveInfo* info);
NCL_API int16_t cnc_rdpdf_curdir(uint16_t handle, int16_t kind, char* path);
NCL_API int16_t cnc_wrpdf_curdir(uint16_t handle, int16_t kind, const char* path);
NCL_API int16_t cnc_rdpdf_subdir(uint16_t handle, int16_t* count, const CncFolderSubdirRequest* request, CncFolderSubdirEntry* entries);
NCL_API int16_t cnc_rdpdf_alldir(uint16_t handle, int16_t* count, const CncFolderDirRequest* request, CncFolderEntry* entries);
NCL_API int16_t cnc_rdpdf_prginf(uint16_t handle, const CncFolderProgramInfoRequest* request, CncFolderProgramInfo* info);
NCL_API int16_t cnc_rdprotect(uint16_t handle, int16_t kind, const char* path, uint16_t* words);
NCL_API int16_t cnc_rdpdf_subdirn(uint16_t handle, const char* path, uint16_t* counts);
NCL_API int16_t cnc_pdf_add(uint16_t handle, const char* path);
NCL_API int16_t cnc_pdf_add_bgedt(uint16_t handle, const char* path);
NCL_API int16_t cnc_pdf_del(uint16_t handle, const char* path);
NCL_API int16_t cnc_pdf_rename(uint16_t handle, const char* path, const char* new_name);
NCL_API int16_t cnc_pdf_rdmain(uint16_t handle, char* path);
NCL_API int16_t cnc_pdf_slctmain(uint16_t handle, const char* path);
NCL_API int16_t cnc_pdf_cond(uint16_t handle, const char* path);
NCL_API int16_t cnc_wrpdf_attr(uint16_t handle, const char* path, const uint32_t* words);
NCL_API int16_t cnc_pdf_copy(uint16_t handle, const char* source, const char* destination);
NCL_API int16_t cnc_pdf_move(uint16_t handle, const char* source, const char* destination);
NCL_API int16_t cnc_pdf_dncset(uint16_t handle, const char* name);
NCL_API int16_t cnc_pdf_dncset2(uint16_t handle, const char* name, int16_t value);
NCL_API int16_t cnc_pdf_dncread(uint16_t handle, char* name);

/* Programs by number */
NCL_API int16_t cnc_search(uint16_t handle, int16_t number);
NCL_API int16_t cnc_search2(uint16_t handle, uint32_t number);
NCL_API int16_t cnc_searcho8(uint16_t handle, uint32_t number);
NCL_API int16_t cnc_delete(uint16_t handle, int16_t number);
NCL_API int16_t cnc_deleteo8(uint16_t handle, uint32_t number);
NCL_API int16_t cnc_delall(uint16_t handle);
NCL_API int16_t cnc_newprog(uint16_t handle, uint32_t number);
NCL_API int16_t cnc_copyprog(uint16_t handle, uint32_t source, uint32_t destination);
NCL_API int16_t cnc_renameprog(uint16_t handle, uint32_t old_number, uint32_t new_number);
NCL_API int16_t cnc_condense(uint16_t handle, uint16_t type, uint32_t number);
NCL_API int16_t cnc_pdf_delall(uint16_t handle, int16_t type, const char* path);

/* Program directory */
NCL_API int16_t cnc_rdprogdir(uint16_t handle, int16_t type, int16_t top, int16_t bottom, uint16_t length, char* text);
NCL_API int16_t cnc_rdprogdiro8(uint16_t handle, int16_t type, int32_t top, int32_t bottom, uint16_t length, char* text);
NCL_API int16_t cnc_rdprogdir2(uint16_t handle, int16_t type, int16_t* top, int16_t* count, CncProgramDirectoryRecord* records);
NCL_API int16_t cnc_rdprogdir2o8(uint16_t handle, int16_t type, uint32_t* top, int16_t* count, CncProgramDirectoryRecord* records);
NCL_API int16_t cnc_rdprogdir3(uint16_t handle, int16_t type, uint32_t* top, int16_t* count, CncProgramDirectoryDatedRecord* records);
NCL_API int16_t cnc_rdprogdir4(uint16_t handle, int16_t type, uint32_t top, int16_t* count, CncProgramDirectoryDatedRecord* records);
NCL_API int16_t cnc_rdprgdirtime(uint16_t handle, uint32_t* top, int16_t* count, CncProgramDirectoryTimeRecord* records);

/* Program locks and program services */
NCL_API int16_t cnc_setpdf_pglock(uint16_t handle, const char* path);
NCL_API int16_t cnc_resetpdf_pglock(uint16_t handle, const char* path);
NCL_API int16_t cnc_setpdf_pglockexec(uint16_t handle, const char* path);
NCL_API int16_t cnc_rdpdf_pglockstat(uint16_t handle, int32_t* count, char* entries);
NCL_API int16_t cnc_setpglock(uint16_t handle, uint32_t number);
NCL_API int16_t cnc_resetpglock(uint16_t handle, uint32_t number);
NCL_API int16_t cnc_rdpglockstat(uint16_t handle, int32_t* count, uint32_t* numbers);
NCL_API int16_t cnc_setsumdt(uint16_t handle, uint16_t kind, const char* text);
NCL_API int16_t cnc_mcdp_mount(uint16_t handle);
NCL_API int16_t cnc_mcdp_unmount(uint16_t handle);
NCL_API int16_t cnc_mcdp_mountchk(uint16_t handle, uint8_t* mounted);
NCL_API int16_t cnc_rdproctime(uint16_t handle, CncProcessingTimeList* list);
NCL_API int16_t cnc_rdproctime2(uint16_t handle, CncProcessingTimeNameList* list);
NCL_API int16_t cnc_rdproctime3(uint16_t handle, const char* path, uint16_t* times);
NCL_API int16_t cnc_wrscdldat(uint16_t handle, int16_t first, int16_t last, uint16_t length, const void* data);
NCL_API int16_t cnc_rdscdldat(uint16_t handle, int16_t first, int16_t last, uint16_t length, void* data);
NCL_API int16_t cnc_rdscdlinfo(uint16_t handle, uint16_t* a, uint16_t* b, uint16_t* c, char* d);
NCL_API int16_t cnc_confirm_restart(uint16_t handle, uint16_t mode);
NCL_API int16_t cnc_rdembedf_inf(uint16_t handle, const char* drive, uint16_t kind, uint32_t* words);
NCL_API int16_t cnc_pdf_mergeprog(uint16_t handle, uint16_t mode, const char* first, uint32_t second_arg, uint32_t third_arg, const char* second);
NCL_API int16_t cnc_buff(uint16_t handle, uint16_t* out);

/* Program transfer: download, verify and upload streams */
#pragma pack(push, 4)
/* The record of the chunked upload: the data land from Data on; the first
 * four bytes are never written. The caller's record holds 4 + length bytes. */
typedef struct CncUploadRecord {
    uint8_t cReserved[4];
    char Data[256];
} CncUploadRecord;

/* The DNC diagnosis snapshot of the selected path. */
typedef struct CncDncDiagnosisData {
    int16_t sState;
    int16_t sError;
    char Name[16];           /* NUL-terminated when shorter than 16 bytes */
    uint16_t wReadIndex;
    uint16_t wWriteIndex;
    uint16_t wEmptyCount;
    uint16_t wReserved;      /* not written */
    uint32_t dwBytesSent;
} CncDncDiagnosisData;
#pragma pack(pop)

NCL_API int16_t cnc_dwnstart3(uint16_t handle, int16_t type);
NCL_API int16_t cnc_download3(uint16_t handle, int32_t* length, const char* data);
NCL_API int16_t cnc_dwnend3(uint16_t handle);
NCL_API int16_t cnc_dwnstart3m(uint16_t handle, int16_t type, int32_t number);
NCL_API int16_t cnc_download3m(uint16_t handle, int32_t* length, const char* data);
NCL_API int16_t cnc_dwnend3m(uint16_t handle, int16_t mode);
NCL_API int16_t cnc_dwnstart4(uint16_t handle, int16_t type, const char* name);
NCL_API int16_t cnc_download4(uint16_t handle, int32_t* length, const char* data);
NCL_API int16_t cnc_dwnend4(uint16_t handle);
NCL_API int16_t cnc_upstart3(uint16_t handle, int16_t type, int32_t first, int32_t last);
NCL_API int16_t cnc_upload3(uint16_t handle, int32_t* length, char* buffer);
NCL_API int16_t cnc_upend3(uint16_t handle);
NCL_API int16_t cnc_upstart4(uint16_t handle, int16_t type, const char* name);
NCL_API int16_t cnc_upload4(uint16_t handle, int32_t* length, char* buffer);
NCL_API int16_t cnc_upend4(uint16_t handle);
NCL_API int16_t cnc_vrfstart(uint16_t handle);
NCL_API int16_t cnc_cverify(uint16_t handle, const char* data, int16_t length);
NCL_API int16_t cnc_verify(uint16_t handle, const char* data, int16_t length);
NCL_API int16_t cnc_vrfend(uint16_t handle);
NCL_API int16_t cnc_vrfstart4(uint16_t handle, const char* name);
NCL_API int16_t cnc_verify4(uint16_t handle, int32_t* length, const char* data);
NCL_API int16_t cnc_vrfend4(uint16_t handle);
NCL_API int16_t cnc_upstart(uint16_t handle, int16_t number);
NCL_API int16_t cnc_upstarto8(uint16_t handle, int32_t number);
NCL_API int16_t cnc_cupload(uint16_t handle, CncUploadRecord* record, uint16_t* length);
NCL_API int16_t cnc_upload(uint16_t handle, CncUploadRecord* record, uint16_t* length);
NCL_API int16_t cnc_upend(uint16_t handle);
NCL_API int16_t cnc_dwnstart(uint16_t handle);
NCL_API int16_t cnc_cdownload(uint16_t handle, const char* data, int16_t length);
NCL_API int16_t cnc_download(uint16_t handle, const char* data, int16_t length);
NCL_API int16_t cnc_dwnend(uint16_t handle);

/* DNC operation */
NCL_API int16_t cnc_dncstart2(uint16_t handle, char* name);
NCL_API int16_t cnc_dnc2(uint16_t handle, uint32_t* length, const char* data);
NCL_API int16_t cnc_dncend2(uint16_t handle, int16_t code);
NCL_API int16_t cnc_rddncdgndt(uint16_t handle, CncDncDiagnosisData* data);

/* Punch and read programs to and from the controller's files. Program names
 * may not hold < > " , or control characters, nor "/" unless they begin with
 * "//"; file names may not hold " or control characters (5, detail 1 for the
 * name, 2 for the file). The answer buffers of the background variants hold
 * 248 bytes (by number, of a file), 280 bytes (by name) and 40 bytes (end of
 * an asynchronous read); an answer that does not fit gives -7. */
NCL_API int16_t cnc_punch_prog(uint16_t handle, uint32_t number);
NCL_API int16_t cnc_punch_prog2(uint16_t handle, uint32_t number, const char* file);
NCL_API int16_t cnc_punch_prog_bg(uint16_t handle, uint32_t number);
NCL_API int16_t cnc_punch_prog2_bg(uint16_t handle, uint32_t number, const char* file);
NCL_API int16_t cnc_punch_prog3(uint16_t handle, const char* text, const char* file);
NCL_API int16_t cnc_punch_prog3_bg(uint16_t handle, const char* text, const char* file);
NCL_API int16_t cnc_start_async_punch_prog3(uint16_t handle, const char* text, const char* file);
NCL_API int16_t cnc_end_async_punch_prog3(uint16_t handle, const char* text, uint16_t* result);
NCL_API int16_t cnc_start_async_punch_prog3_bg(uint16_t handle, const char* text, const char* file);
NCL_API int16_t cnc_end_async_punch_prog3_bg(uint16_t handle, const char* text, uint16_t* result);
NCL_API int16_t cnc_pdf_punch(uint16_t handle, int32_t kind, const char* name, const char* file);
NCL_API int16_t cnc_pdf_punch_bg(uint16_t handle, int32_t kind, const char* name, const char* file);
NCL_API int16_t cnc_start_async_pdf_punch(uint16_t handle, int32_t kind, const char* name, const char* file);
NCL_API int16_t cnc_end_async_pdf_punch(uint16_t handle, uint16_t* result);
NCL_API int16_t cnc_read_prog(uint16_t handle, uint32_t number);
NCL_API int16_t cnc_read_prog2(uint16_t handle, uint32_t number, const char* file);
NCL_API int16_t cnc_read_prog_bg(uint16_t handle, uint32_t number, char* answer);
NCL_API int16_t cnc_read_prog2_bg(uint16_t handle, uint32_t number, const char* file, char* answer);
NCL_API int16_t cnc_read_prog3(uint16_t handle, const char* name, const char* file);
NCL_API int16_t cnc_read_prog3_bg(uint16_t handle, const char* name, const char* file, char* answer);
NCL_API int16_t cnc_start_async_read_prog3(uint16_t handle, const char* name, const char* file);
NCL_API int16_t cnc_end_async_read_prog3(uint16_t handle, const char* name, uint16_t* result);
NCL_API int16_t cnc_start_async_read_prog3_bg(uint16_t handle, const char* name, const char* file);
NCL_API int16_t cnc_end_async_read_prog3_bg(uint16_t handle, const char* name, char* answer, uint16_t* result);
NCL_API int16_t cnc_pdf_read(uint16_t handle, const char* name, const char* file);
NCL_API int16_t cnc_pdf_read_bg(uint16_t handle, const char* name, const char* file);
NCL_API int16_t cnc_start_async_pdf_read(uint16_t handle, const char* name, const char* file);
NCL_API int16_t cnc_end_async_pdf_read(uint16_t handle, uint16_t* result);
NCL_API int16_t cnc_stop_async_read_punch(uint16_t handle);
NCL_API int16_t cnc_verify_prog(uint16_t handle, const char* name, const char* file);
NCL_API int16_t cnc_verify_prog_bg(uint16_t handle, const char* name, const char* file);

/* Punch and read controller data to and from its files */
NCL_API int16_t cnc_punch_data(uint16_t handle, int16_t kind, const char* file);
NCL_API int16_t cnc_read_data(uint16_t handle, int16_t kind, const char* file);
NCL_API int16_t cnc_punch_data_start(uint16_t handle, int16_t kind, uint32_t first, uint32_t second, const char* text);
NCL_API int16_t cnc_punch_data_end(uint16_t handle, uint32_t* first, uint32_t* second, uint16_t* result);
/* ---- Program editing, word search, the active pointer, execution state and the MDI program ---- */
#pragma pack(push, 4)
typedef struct ProgramNumberRecord {
    uint32_t dwUnused;       /* left as the caller had it */
    uint32_t dwProgram;      /* executing program number */
    uint32_t dwMainProgram;
} ProgramNumberRecord;

typedef struct ProgramNumberRecord16 {
    uint8_t cUnused[4];      /* left as the caller had it */
    int16_t sProgram;        /* low 16 bits */
    int16_t sMainProgram;
} ProgramNumberRecord16;

typedef struct ExecProgramNameRecord {
    char szName[36];
    uint32_t dwNumber;
} ExecProgramNameRecord;

typedef struct SequenceNumberRecord {
    uint32_t dwUnused;       /* left as the caller had it */
    uint32_t dwSequence;
} SequenceNumberRecord;

typedef struct ProgramMemoryInfo {
    uint16_t wFirst;         /* low 16 bits */
    uint16_t wSecond;
    uint32_t dwThird;
    uint32_t dwFourth;
} ProgramMemoryInfo;

typedef struct ActivePointerRecord {
    uint32_t dwProgram;
    uint32_t dwPointer;
} ActivePointerRecord;

typedef struct MdiPointerRecord {
    uint32_t dwProgram;      /* 0: the MDI program is active; 0xFFFFFFFF: another one */
    uint32_t dwPointer;
    uint32_t dwZero;
    uint32_t dwPointer2;
} MdiPointerRecord;

typedef struct MdiPointerRecord16 {
    int16_t sProgram;
    uint8_t cUnused0[2];
    uint32_t dwPointer;
    int16_t sZero;
    uint8_t cUnused8[2];
    uint32_t dwPointer2;
} MdiPointerRecord16;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ProgramNumberRecord) == 12 && sizeof(ProgramNumberRecord16) == 8 &&
                  offsetof(ProgramNumberRecord16, sProgram) == 4,
              "ProgramNumberRecord");
static_assert(sizeof(ExecProgramNameRecord) == 40 && offsetof(ExecProgramNameRecord, dwNumber) == 36,
              "ExecProgramNameRecord");
static_assert(sizeof(SequenceNumberRecord) == 8 && sizeof(ProgramMemoryInfo) == 12 &&
                  offsetof(ProgramMemoryInfo, dwThird) == 4 && sizeof(ActivePointerRecord) == 8,
              "SequenceNumberRecord");
static_assert(sizeof(MdiPointerRecord) == 16 && sizeof(MdiPointerRecord16) == 16 &&
                  offsetof(MdiPointerRecord16, dwPointer) == 4 && offsetof(MdiPointerRecord16, sZero) == 8 &&
                  offsetof(MdiPointerRecord16, dwPointer2) == 12,
              "MdiPointerRecord");
#endif

/* Program lines and characters */
NCL_API int16_t cnc_rdpdf_line(uint16_t handle, const char* path, uint32_t line, char* buffer, uint32_t* lines, uint32_t* length);
NCL_API int16_t cnc_rdpdf_execline(uint16_t handle, const char* path, uint32_t line, char* buffer, uint32_t* lines, uint32_t* length);
NCL_API int16_t cnc_rdpdf_line_bgedt(uint16_t handle, const char* path, uint32_t line, char* buffer, uint32_t* lines, uint32_t* length);
NCL_API int16_t cnc_rdprogline(uint16_t handle, uint32_t number, uint32_t line, char* buffer, uint32_t* lines, uint32_t* length);
NCL_API int16_t cnc_rdprogdata(uint16_t handle, uint32_t number, uint32_t line, char* buffer, uint32_t* lines, uint32_t* length);
NCL_API int16_t cnc_rdprogline2(uint16_t handle, uint32_t number, uint32_t line, char* buffer, uint32_t* lines, uint32_t* length);
NCL_API int16_t cnc_wrpdf_line(uint16_t handle, const char* path, uint32_t line, const char* text, uint32_t length);
NCL_API int16_t cnc_wrprogline(uint16_t handle, uint32_t number, uint32_t line, const char* text, uint32_t length);
NCL_API int16_t cnc_pdf_delline(uint16_t handle, const char* path, uint32_t line, uint32_t count);
NCL_API int16_t cnc_delprogline(uint16_t handle, uint32_t number, uint32_t line, uint32_t count);
NCL_API int16_t cnc_wrpdf_char(uint16_t handle, const char* path, uint32_t line, uint32_t position, const char* text, uint32_t length);
NCL_API int16_t cnc_pdf_delchar(uint16_t handle, const char* path, uint32_t line, uint32_t position, uint32_t count);
NCL_API int16_t cnc_pdf_replacechar(uint16_t handle, const char* path, uint32_t line, uint32_t position, uint32_t count, const char* text, uint32_t length);

/* Word search, the active pointer and word replacement */
NCL_API int16_t cnc_pdf_searchword(uint16_t handle, const char* path, uint32_t start, uint32_t direction, int16_t kind, uint32_t length, const char* word);
NCL_API int16_t cnc_pdf_dssearch(uint16_t handle, const char* path, uint32_t start, uint32_t direction, uint32_t kind, uint32_t length, const char* word, int16_t set);
NCL_API int16_t cnc_pdf_searchword_bgedt(uint16_t handle, const char* path, uint32_t start, uint32_t direction, int16_t kind, uint32_t length, const char* word);
NCL_API int16_t cnc_searchword(uint16_t handle, uint32_t number, uint32_t start, uint16_t direction, int16_t kind, uint32_t length, const char* word);
NCL_API int16_t cnc_pdf_searchresult(uint16_t handle, uint32_t* result);
NCL_API int16_t cnc_searchresult(uint16_t handle, uint32_t* result);
NCL_API int16_t cnc_pdf_searchresult_bgedt(uint16_t handle, uint32_t* result);
NCL_API int16_t cnc_pdf_rdactpt(uint16_t handle, char* path, uint32_t* pointer);
NCL_API int16_t cnc_pdf_rdprgname(uint16_t handle, char* name);
NCL_API int16_t cnc_setactptopt(uint16_t handle, uint32_t option);
NCL_API int16_t cnc_pdf_wractpt(uint16_t handle, const char* path, uint16_t selector, uint32_t* pointer);
NCL_API int16_t cnc_rdactpt(uint16_t handle, uint32_t* number, uint32_t* pointer);
NCL_API int16_t cnc_rdexecpt(uint16_t handle, uint32_t* first, uint32_t* second);
NCL_API int16_t cnc_wractpt(uint16_t handle, uint32_t number, uint16_t selector, uint32_t* pointer);
NCL_API int16_t cnc_pdf_rdactpt_bg(uint16_t handle, char* path, uint32_t* pointer);
NCL_API int16_t cnc_pdf_wractpt_bg(uint16_t handle, const char* path, uint16_t selector, uint32_t* pointer);
NCL_API int16_t cnc_pdf_rdactpt_bgedt(uint16_t handle, char* path, uint32_t* pointer);
NCL_API int16_t cnc_pdf_wractpt_bgedt(uint16_t handle, const char* path, uint16_t selector, uint32_t* pointer);
NCL_API int16_t cnc_pdf_replaceword_all(uint16_t handle, const char* path, uint32_t first, uint32_t second, int16_t mode, const char* old_word, const char* new_word);
NCL_API int16_t cnc_pdf_rdactpt_mem(uint16_t handle, char* path, uint32_t* pointer);

/* Program information and execution state */
NCL_API int16_t cnc_rdprgnum(uint16_t handle, ProgramNumberRecord16* record);
NCL_API int16_t cnc_rdprgnumo8(uint16_t handle, ProgramNumberRecord* record);
NCL_API int16_t cnc_rdprgnumo8_bg(uint16_t handle, ProgramNumberRecord* record);
NCL_API int16_t cnc_exeprgname(uint16_t handle, ExecProgramNameRecord* record);
NCL_API int16_t cnc_exeprgname2(uint16_t handle, char* text);
NCL_API int16_t cnc_exeprgname_bg(uint16_t handle, ExecProgramNameRecord* record);
NCL_API int16_t cnc_dncprgname(uint16_t handle, ExecProgramNameRecord* record);
NCL_API int16_t cnc_rdseqnum(uint16_t handle, SequenceNumberRecord* record);
NCL_API int16_t cnc_rdseqnum_bg(uint16_t handle, SequenceNumberRecord* record);
NCL_API int16_t cnc_rdblkcount(uint16_t handle, uint32_t* count);
NCL_API int16_t cnc_seqsrch(uint16_t handle, uint32_t sequence);
NCL_API int16_t cnc_seqsrch2(uint16_t handle, uint32_t sequence);
NCL_API int16_t cnc_rewind(uint16_t handle);
NCL_API int16_t cnc_rdproginfo(uint16_t handle, int16_t type, int16_t length, void* out);
NCL_API int16_t cnc_rdexecprog(uint16_t handle, uint16_t* length, int16_t* blocks, char* text);
NCL_API int16_t cnc_rdexecprog_bg(uint16_t handle, uint16_t* length, int16_t* blocks, char* text);
NCL_API int16_t cnc_rdexecprog2(uint16_t handle, uint16_t* length, int16_t* blocks, int16_t* current, char* text);
NCL_API int16_t cnc_progdigit(uint16_t handle, int16_t* digits);
NCL_API int16_t cnc_getsysfolder_num(uint16_t handle, uint16_t* count);
NCL_API int16_t cnc_searchword2(uint16_t handle, uint32_t number, uint32_t start, uint16_t direction, int16_t kind, uint32_t length, const char* word);
NCL_API int16_t cnc_searchresult2(uint16_t handle, uint32_t* result);
NCL_API int16_t cnc_rdexecptm(uint16_t handle, ActivePointerRecord* first, ActivePointerRecord* second);

/* The MDI program */
NCL_API int16_t cnc_rdmdiprog(uint16_t handle, int16_t* length, char* text);
NCL_API int16_t cnc_wrmdiprog(uint16_t handle, int16_t length, const char* text);
NCL_API int16_t cnc_rdmdipntro8(uint16_t handle, MdiPointerRecord* record);
NCL_API int16_t cnc_rdmdipntr(uint16_t handle, MdiPointerRecord16* record);
NCL_API int16_t cnc_wrmdipntr(uint16_t handle, uint32_t pointer);
NCL_API int16_t cnc_rdmdiprgstat(uint16_t handle, uint16_t* state);

NCL_EXTERN_C_END

#endif
