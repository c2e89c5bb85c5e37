/* Common definitions of the exported interface: fixed-width types, the export
 * marker and the result codes shared by every family. */
#ifndef NCLINK_COMMON_H
#define NCLINK_COMMON_H

#include <stdint.h>

#if defined(_WIN32)
#  define NCL_API
#else
#  define NCL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#  define NCL_EXTERN_C_BEGIN extern "C" {
#  define NCL_EXTERN_C_END }
#else
#  define NCL_EXTERN_C_BEGIN
#  define NCL_EXTERN_C_END
#endif

/* Result codes that every family shares. Positive values are refusals by
 * argument checks or by the controller; negative values are failures of the
 * library, the link or the handle. */
enum {
    NCL_OK = 0,
    NCL_ERR_BUSY = -1,          /* mailbox or node busy, timed out, board not ready */
    NCL_ERR_NODE = -3,          /* link device missing, node refused, no node window */
    NCL_ERR_LINK_FAULT = -4,    /* link error with link register bits 0x3F00 */
    NCL_ERR_LINK_STATE = -5,    /* link register bit 3 without a link error */
    NCL_ERR_SYSTEM = -6,        /* library could not set itself up */
    NCL_ERR_CTRL_DATA = -7,     /* controller data outside what the library expects */
    NCL_ERR_HANDLE = -8,        /* bad handle, no free handle, controller restarted */
    NCL_ERR_LINK_DOWN = -9,
    NCL_ERR_LINK_OTHER = -10,
    NCL_ERR_LINK_BIT0 = -11,
    NCL_ERR_LENGTH = 2,
    NCL_ERR_ATTRIBUTE = 4,
    NCL_ERR_NO_OPTION = 6,
    NCL_ERR_PATH = 11
};

/* A value with its decimal places, as most controller values travel;
 * decimal places -1 mean "not given". */
typedef struct ScaledValue {
    int32_t iValue;
    int32_t iDecimals;
} ScaledValue;

#endif
