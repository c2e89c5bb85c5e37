/* File services of the controller: the memory card, the USB memory and the
 * files of the flash ROM. */
#ifndef NCLINK_FILES_H
#define NCLINK_FILES_H

#include "nclink_common.h"

NCL_EXTERN_C_BEGIN

/* Room of a memory-card file name with its NUL; longer names are refused. */
#define NCL_CARD_NAME_SIZE 36
/* Bytes of the comment buffer of cnc_rdmcdprgcmnt (52 characters and a NUL). */
#define NCL_CARD_COMMENT_SIZE 53
/* Most entries one cnc_rdusbfilelist call returns. */
#define NCL_USB_LIST_MAX 32

#pragma pack(push, 4)
/* One memory-card directory entry. */
typedef struct CardFileEntry {
    uint32_t dwSize;
    uint8_t cMinute;
    uint8_t cHour;
    uint8_t cDay;
    uint8_t cMonth;
    uint16_t wYear;
    uint8_t cReserved[2];          /* not written */
    char szName[NCL_CARD_NAME_SIZE];
} CardFileEntry;

/* The listing asked of cnc_rdusbfilelist; wCount may be lowered in place. */
typedef struct UsbFileListRequest {
    char szPath[256];
    uint32_t dwFirst;              /* first entry, from 0 */
    uint16_t wCount;               /* entries asked; the entry array holds this many */
    uint16_t wSelector;            /* passed to the controller unchanged */
    uint8_t cListType;             /* 0 or 1 */
    uint8_t cLongNames;            /* 0 or 1 */
    uint8_t cModeFlag;             /* 0 or 1 */
    uint8_t cReserved;
} UsbFileListRequest;

typedef struct UsbFileListHeader {
    int16_t sCount;                /* entries returned */
    uint8_t cFlags;
    uint8_t cReserved;
    uint32_t dwValue;
} UsbFileListHeader;

/* One USB entry; names that fill their field have no NUL. */
typedef struct UsbFileEntry {
    uint32_t dwSize;
    uint16_t wInfo1;
    uint16_t wInfo2;
    uint16_t wYear;
    uint8_t cMonth;
    uint8_t cDay;
    uint8_t cHour;
    uint8_t cMinute;
    uint8_t cSecond;
    uint8_t cReserved;             /* not written */
    char Name[36];
    char LongName[64];             /* written only when long names were asked */
} UsbFileEntry;

typedef struct UsbFileSearchRequest {
    char szPath[256];
    char Name[36];
    uint16_t wSelector;
    uint8_t cListType;             /* 0 or 1 */
    uint8_t cReserved;
} UsbFileSearchRequest;

/* The record of cnc_rdusbdevinfo; this system does not fill it. */
typedef struct UsbDeviceInfo {
    uint32_t dwWords[16];
} UsbDeviceInfo;

typedef struct FromInfoEntry {
    char szName[12];
    uint32_t dwSize;               /* image bytes: blocks x 131072 + 128 */
    uint32_t dwType;
} FromInfoEntry;

/* The flash-ROM directory. */
typedef struct FromInfo {
    int32_t lDevice;
    char szDeviceName[12];
    uint32_t dwCount;
    FromInfoEntry Entries[128];
} FromInfo;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(CardFileEntry) == 12 + NCL_CARD_NAME_SIZE, "CardFileEntry layout");
static_assert(sizeof(UsbFileListRequest) == 268, "UsbFileListRequest layout");
static_assert(sizeof(UsbFileListHeader) == 8, "UsbFileListHeader layout");
static_assert(sizeof(UsbFileEntry) == 116, "UsbFileEntry layout");
static_assert(sizeof(UsbFileSearchRequest) == 296, "UsbFileSearchRequest layout");
static_assert(sizeof(FromInfoEntry) == 20, "FromInfoEntry layout");
static_assert(sizeof(FromInfo) == 2580, "FromInfo layout");
#endif

/* Memory card */
NCL_API int16_t cnc_rdmcdfinfo(uint16_t handle, int32_t index, CardFileEntry* entry);
NCL_API int16_t cnc_canmcdfinfo(uint16_t handle);
NCL_API int16_t cnc_chkmcdfile(uint16_t handle, const char* name, uint8_t* found);
NCL_API int16_t cnc_delmcdfile(uint16_t handle, const char* name);
NCL_API int16_t cnc_delmcdfilebynum(uint16_t handle, int32_t number);
NCL_API int16_t cnc_rdmcdprgcmnt(uint16_t handle, const char* name, char* comment);

/* USB memory */
NCL_API int16_t cnc_rdusbdevinfo(uint16_t handle, const char* drive, UsbDeviceInfo* info);
NCL_API int16_t cnc_rdusbfilelist(uint16_t handle, UsbFileListRequest* request, UsbFileListHeader* header, UsbFileEntry* entries);
NCL_API int16_t cnc_usbmkdir(uint16_t handle, const char* path);
NCL_API int16_t cnc_usbrmdir(uint16_t handle, const char* path);
NCL_API int16_t cnc_usbremove(uint16_t handle, const char* path);
NCL_API int16_t cnc_usbrename(uint16_t handle, const char* path, const char* new_name);
NCL_API int16_t cnc_chkusbfile(uint16_t handle, const char* path, uint8_t* answer);
NCL_API int16_t cnc_searchusbfile(uint16_t handle, UsbFileSearchRequest* request, uint32_t* index);

/* Flash-ROM files */
NCL_API int16_t cnc_getfrominfo(uint16_t handle, int16_t device, uint16_t* devices, FromInfo* info);
NCL_API int16_t cnc_fromgetstart(uint16_t handle, int16_t device, const char* name);
NCL_API int16_t cnc_fromget(uint16_t handle, uint16_t* more, void* buffer, uint32_t* length);
NCL_API int16_t cnc_fromgetend(uint16_t handle);
NCL_API int16_t cnc_fromputstart(uint16_t handle, int16_t device);
NCL_API int16_t cnc_fromput(uint16_t handle, const void* buffer, uint32_t* length);
NCL_API int16_t cnc_fromputend(uint16_t handle);
NCL_API int16_t cnc_fromremove(uint16_t handle, int16_t device, const char* name);

NCL_EXTERN_C_END

#endif
