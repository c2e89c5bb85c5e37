/* Controller memory: raw bus memory, items by request, the C-executor SRAM,
 * the file-SRAM areas, the SRAM backup file and the data server's files. */
#ifndef NCLINK_MEMORY_H
#define NCLINK_MEMORY_H

#include "nclink_common.h"

NCL_EXTERN_C_BEGIN

#pragma pack(push, 4)

typedef struct FileSramInfo {
    uint32_t dwReserved; /* left unchanged */
    uint32_t dwSize;
} FileSramInfo;

typedef struct FileSramInfo2 {
    uint32_t dwReserved; /* left unchanged */
    uint32_t dwAddress;
    uint32_t dwSize;
} FileSramInfo2;

#pragma pack(pop)
#pragma pack(push, 2)

/* The SRAM backup file. */
typedef struct SramInfo {
    int32_t iNumber;
    char cDeviceName[12];
    uint32_t dwSize;
    int16_t wFileCount;
    char cFileName[13];
    char cReserved;
} SramInfo;

#pragma pack(pop)
#pragma pack(push, 4)

/* A data-server listing request, in host order; never changed by the
 * library. */
typedef struct DsListRequest {
    char cPath[256];
    uint32_t dwParam1;
    uint32_t dwParam2;
    int16_t wCount; /* entries wanted, 0 to 32 */
    int16_t wKind;
    int16_t wFlag;
    int16_t wUnused;
} DsListRequest;

typedef struct DsListHeader {
    uint16_t wKind;
    uint16_t wReserved;
    uint32_t dwValue1;
    uint32_t dwEntryCount; /* entries available */
    uint32_t dwValue3;
    uint32_t dwValue4;
    char cText[256];
} DsListHeader;

typedef struct DsFileEntry {
    uint16_t wWords[6];
    uint32_t dwSize;
    uint32_t dwAttributes; /* 0x40000000: a program name */
    char cName[164];
} DsFileEntry;

typedef struct DsDeviceInfo {
    uint32_t dwValues[4];
} DsDeviceInfo;

#pragma pack(pop)

NCL_API int16_t cnc_rdtolmmem(uint16_t handle, int16_t type, uint16_t space, uint32_t offset, int32_t count, void* buffer);
NCL_API int16_t cnc_wrtolmmem(uint16_t handle, int16_t type, uint16_t space, uint32_t offset, int32_t count, void* buffer);
NCL_API int16_t cnc_rdcncmem(uint16_t handle, int16_t type, uint32_t address, uint32_t count, void* buffer);
NCL_API int16_t cnc_wrcncmem(uint16_t handle, int16_t type, uint32_t address, uint32_t count, void* buffer);
NCL_API int16_t cnc_rdcncmem2(uint16_t handle, int16_t type, uint32_t address, uint32_t count, void* buffer, int16_t mode);
NCL_API int16_t cnc_wrcncmem2(uint16_t handle, int16_t type, uint32_t address, uint32_t count, void* buffer, int16_t mode);
NCL_API int16_t cnc_cexesramsize(uint16_t handle, uint32_t* size);
NCL_API int16_t cnc_rdcexesram(uint16_t handle, int32_t offset, void* buffer, uint32_t* length);
NCL_API int16_t cnc_wrcexesram(uint16_t handle, int32_t offset, void* buffer, uint32_t* length);
NCL_API int16_t cnc_read_cexeinfo(uint16_t handle, int16_t kind, uint32_t* record);

NCL_API int16_t cnc_rdfsraminfo(uint16_t handle, uint32_t kind, FileSramInfo* info);
NCL_API int16_t cnc_rdfsraminfo2(uint16_t handle, uint32_t kind, FileSramInfo2* info);
NCL_API int16_t cnc_rdfile_sram(uint16_t handle, uint32_t kind, uint32_t offset, uint32_t length, void* buffer);
NCL_API int16_t cnc_wrfile_sram(uint16_t handle, uint32_t kind, uint32_t offset, uint32_t length, const void* buffer);

NCL_API int16_t cnc_getsraminfo(uint16_t handle, SramInfo* info);
NCL_API int16_t cnc_sramgetstart(uint16_t handle, int16_t unused);
NCL_API int16_t cnc_sramget(uint16_t handle, uint16_t* more, void* buffer, uint32_t* length);
NCL_API int16_t cnc_sramgetend(uint16_t handle);

NCL_API int16_t cnc_rddsdncfile(uint16_t handle, const char* text, uint16_t* word, char* out);
NCL_API int16_t cnc_wrdsdncfile(uint16_t handle, const char* first, const char* second);
NCL_API int16_t cnc_wrdsdncfile2(uint16_t handle, const char* first, const char* second, int16_t value);
NCL_API int16_t cnc_rddsdevinfo(uint16_t handle, int16_t kind, DsDeviceInfo* info);
NCL_API int16_t cnc_rddsdir(uint16_t handle, const char* text, uint16_t* word, char* out);
NCL_API int16_t cnc_rddsfile(uint16_t handle, const char* device, const DsListRequest* request, DsListHeader* header, DsFileEntry* entries);
NCL_API int16_t cnc_dsmkdir(uint16_t handle, const char* first, const char* second);
NCL_API int16_t cnc_dsrmdir(uint16_t handle, const char* first, const char* second);
NCL_API int16_t cnc_dsremove(uint16_t handle, const char* first, const char* second);
NCL_API int16_t cnc_dschdir(uint16_t handle, const char* device, const char* path, const DsListRequest* request, DsListHeader* header, DsFileEntry* entries);
NCL_API int16_t cnc_dsrename(uint16_t handle, const char* first, const char* second, const char* third);
NCL_API int16_t cnc_dscopyfile(uint16_t handle, const char* first, const char* second);
NCL_API int16_t cnc_dsget_req(uint16_t handle, const char* first, const char* second, int16_t mode);
NCL_API int16_t cnc_dsput_req(uint16_t handle, const char* first, const char* second);
NCL_API int16_t cnc_dsmget_req(uint16_t handle, void* buffer);
NCL_API int16_t cnc_dsmput_req(uint16_t handle, void* buffer);
NCL_API int16_t cnc_dslistget_req(uint16_t handle, void* buffer);
NCL_API int16_t cnc_dslistput_req(uint16_t handle, void* buffer);
NCL_API int16_t cnc_dslistdel_req(uint16_t handle, void* buffer);
NCL_API int16_t cnc_dsftpstat(uint16_t handle);
NCL_API int16_t cnc_dsftpcancel(uint16_t handle);

NCL_EXTERN_C_END

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(FileSramInfo) == 8 && sizeof(FileSramInfo2) == 12, "file-SRAM records");
static_assert(offsetof(SramInfo, dwSize) == 16 && offsetof(SramInfo, wFileCount) == 20 &&
                  offsetof(SramInfo, cFileName) == 22,
              "SramInfo layout");
static_assert(sizeof(DsListRequest) == 272 && offsetof(DsListRequest, wCount) == 264, "DsListRequest layout");
static_assert(sizeof(DsListHeader) == 276 && offsetof(DsListHeader, cText) == 20, "DsListHeader layout");
static_assert(sizeof(DsFileEntry) == 184 && offsetof(DsFileEntry, dwAttributes) == 16 &&
                  offsetof(DsFileEntry, cName) == 20,
              "DsFileEntry layout");
static_assert(sizeof(DsDeviceInfo) == 16, "DsDeviceInfo layout");
#endif

#endif
