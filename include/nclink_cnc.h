/* Controller family: handles, handle-level settings and the cnc_ functions. */
#ifndef NCLINK_CNC_H
#define NCLINK_CNC_H

#include "nclink_common.h"
#include "nclink_state.h"
#include "nclink_memory.h"
#include "nclink_offsets.h"
#include "nclink_work_offsets.h"
#include "nclink_files.h"

NCL_EXTERN_C_BEGIN

#pragma pack(push, 4)
/* The pair that explains a result of 5. */
typedef struct CncDetailError {
    uint16_t wNumber;
    uint16_t wDataNumber;
} CncDetailError;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(CncDetailError) == 4, "CncDetailError layout");
#endif

/* Handles */
NCL_API int16_t cnc_allclibhndl(uint16_t* handle);
NCL_API int16_t cnc_allclibhndl2(uint32_t node, uint16_t* handle);
NCL_API int16_t cnc_freelibhndl(uint16_t handle);

/* Handle-level settings */
NCL_API int16_t cnc_getdtailerr(uint16_t handle, CncDetailError* error);
NCL_API int16_t cnc_getdtailerr2(uint16_t handle, CncDetailError* error);
NCL_API int16_t cnc_setdtailerr(uint16_t handle, const CncDetailError* error);
NCL_API int16_t cnc_getpath(uint16_t handle, uint16_t* path, uint16_t* maxpath);
NCL_API int16_t cnc_setpath(uint16_t handle, uint16_t path);
NCL_API int16_t cnc_getmactype(uint16_t handle, uint16_t* type);
NCL_API int16_t cnc_setmactype(uint16_t handle, uint16_t type);
NCL_API int16_t cnc_getpmactype(uint16_t handle, uint16_t* type);
NCL_API int16_t cnc_setpmactype(uint16_t handle, uint16_t type);
NCL_API int16_t cnc_getlibopt(uint16_t handle, int32_t code, void* value, int32_t* size);
NCL_API int16_t cnc_setlibopt(uint16_t handle, int32_t code, const void* value, int32_t size);

/* NC commands and operator input */
NCL_API int16_t cnc_startnccmd(uint16_t handle);
NCL_API int16_t cnc_stopnccmd(uint16_t handle);
NCL_API int16_t cnc_getdspmode(uint16_t handle, uint16_t* mode);
NCL_API int16_t cnc_sendkey(uint16_t handle, const uint8_t* key);
NCL_API int16_t cnc_pwoff_alarm(uint16_t handle);

/* Run status */
NCL_API int16_t cnc_statinfo(uint16_t handle, StatusInfoRecord* info);
NCL_API int16_t cnc_statinfo2(uint16_t handle, StatusInfoRecord2* info);
NCL_API int16_t cnc_statinfo_bg(uint16_t handle, StatusInfoRecord* info);
NCL_API int16_t cnc_statinfo_tqx(uint16_t handle, StatusInfoRecord* info);
NCL_API int16_t cnc_dtsvinfo(uint16_t handle, uint16_t* word);

/* The screen-display program and the print-file name. The display program
 * publishes its window in the mapping "Ovarn Veduta - Node <n>"; these send
 * it messages (each may block the thread up to 5000 ms) and give 1 when the
 * window did not appear in time, is no window, or did not take the message.
 * cnc_zhqstatchg: mode 0 closes the program, 1 selects `screen` on the
 * controller and shows the window with `show_cmd`, 2 passes `show_cmd`;
 * other modes give 4 once the window was found. `timeout_s` is the wait for
 * the window (0: one look). */
NCL_API int16_t cnc_zhqstatchg(uint16_t handle, int16_t mode, uint16_t screen, uint32_t show_cmd, uint32_t timeout_s);
/* Message 0 or 1 of the display program (`msg_kind`, else 4), `lparam` 0 to
 * 16383 (else 3); waits up to 3 s for the window. */
NCL_API int16_t cnc_zhqmnghwnd(uint16_t handle, int16_t msg_kind, uintptr_t wparam, uint32_t lparam);
/* Selects the screen the controller shows. */
NCL_API int16_t cnc_setcurscrn(uint16_t handle, uint16_t screen);
/* The name of the node's print-output file, as another program publishes it
 * in "File Name for BPRNT/DPRNT - node <n>". `file_name` must hold
 * NCL_PRINT_FILE_NAME_SIZE (260) bytes; a name whose NUL does not lie within
 * them (or within the published bytes) gives 1. The name comes from another
 * program: check it before opening the file. */
#define NCL_PRINT_FILE_NAME_SIZE 260
NCL_API int16_t cnc_getprntname(uint16_t handle, char* file_name);

NCL_EXTERN_C_END

#endif
