/* PMC family. The first nine functions are the PMC part's entry points that
 * the library frame calls at load, handle open and handle close; they take the
 * frame's handle record, which callers treat as opaque. */
#ifndef NCLINK_PMC_H
#define NCLINK_PMC_H

#include "nclink_common.h"

NCL_EXTERN_C_BEGIN

struct LibHandle;

NCL_API int16_t pmc_handle_work_area_size(uint32_t* size);
NCL_API int16_t pmc_node_work_area_size(uint32_t* size);
NCL_API int16_t pmc_initialize_handle_work_area(struct LibHandle* handle);
NCL_API int16_t pmc_initialize_node_work_area(struct LibHandle* handle);
NCL_API int16_t pmc_release_node_work_area(struct LibHandle* handle);
NCL_API int16_t pmc_notify_handle_close(struct LibHandle* handle);
NCL_API int16_t pmc_initialize_node_mutex(struct LibHandle* handle);
NCL_API int16_t pmc_delete_node_mutex(struct LibHandle* handle);
NCL_API int16_t pmc_giveout_node_mutex(struct LibHandle* handle);

NCL_EXTERN_C_END

#endif
