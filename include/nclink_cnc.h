/* Controller family: handles, handle-level settings and the cnc_ functions.
 * The NC commands, run status and screen functions are declared with the
 * state family (nclink_state.h, included here). */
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

NCL_EXTERN_C_END

#endif
