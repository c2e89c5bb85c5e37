/* Gateway family: a server program keeps its own work area per controller
 * node instead of a library handle, opens the node on it and runs batches of
 * big-endian remote command records.
 *
 * Trust: the library authenticates no sender. Every record handed to
 * eth_remotecontrol runs with the rights of the calling program, whoever sent
 * it over the network; the server must authenticate its peers and decide
 * which commands they may run before it passes their records on.
 *
 * Error words: every entry but the size query of eth_workinit ends with
 * three out-words: err (0, the operation's result code or the stored link
 * error), detail_no and detail_data (the implementation's detail pair when it
 * failed, else 0). The entries give -1 on failure with the reason in err. A
 * null work area, buffer or error word gives -1 (err 2 when the error words
 * are there to take it).
 *
 * A work area is not used by two threads at once. */
#ifndef NCLINK_GATEWAY_H
#define NCLINK_GATEWAY_H

#include "nclink_common.h"

NCL_EXTERN_C_BEGIN

/* Opaque, caller-owned: allocate the size eth_workinit(NULL, ...) gives. */
typedef struct GatewayWorkArea GatewayWorkArea;
#define NCL_GATEWAY_WORK_AREA_SIZE 432
/* eth_init's reply: the system description as big-endian 16-bit words, at
 * most this long. */
#define NCL_GATEWAY_INIT_REPLY_SIZE 360
/* eth_remotecontrol's response buffer must hold this many bytes. */
#define NCL_GATEWAY_RESPONSE_SIZE 2910

/* Prepares `work` for `node` (closing first a node this process opened on it
 * and never closed) and gives the work area's size; with work == NULL only
 * the size. */
NCL_API int32_t eth_workinit(GatewayWorkArea* work, uint16_t node, uint16_t unused, uint16_t* err,
                             uint16_t* detail_no, uint16_t* detail_data);
/* Opens the node on the work area; `reply` (NCL_GATEWAY_INIT_REPLY_SIZE
 * bytes) receives the system description. Gives its length, or -1. */
NCL_API int32_t eth_init(GatewayWorkArea* work, void* reply, uint16_t caller_word, uint16_t* err,
                         uint16_t* detail_no, uint16_t* detail_data);
/* Closes the node again, also after a link error (still -1 with it). */
NCL_API int32_t eth_exit(GatewayWorkArea* work, uint16_t unused, uint16_t* err, uint16_t* detail_no,
                         uint16_t* detail_data);
/* Lock states are not kept: always -1. */
NCL_API int32_t eth_getlockstat1(GatewayWorkArea* work, void* a, void* b, uint16_t c);
NCL_API int32_t eth_changelockstat1(GatewayWorkArea* work, void* a, void* b, uint16_t c);
NCL_API int32_t eth_getlockstat2(GatewayWorkArea* work, void* a, void* b, uint16_t c);
NCL_API int32_t eth_changelockstat2(GatewayWorkArea* work, void* a, void* b, uint16_t c);
/* Runs a batch: `requests` holds a big-endian u16 record count and then that
 * many request records, each {u16 length, class, path, command, u32 arg1..
 * arg4, u16 arg5, payload_length, payload}; `responses`
 * (NCL_GATEWAY_RESPONSE_SIZE bytes) receives a u16 count and one response
 * record {u16 length, class, path, command, result, detail1, detail2,
 * payload_length, payload} per record. The request buffer must hold every
 * record that its count declares (each is 28 to 3004 bytes long as its length
 * word says; at most 181 records fit the responses' budget). Records are
 * converted to host order in place unless they lie off an 8-byte boundary.
 * Gives the bytes written to `responses`, or -1: err -17 with detail_no 1 (no
 * room left), 2 (a record too short for what it declares or what its command
 * reads) or 40 stops the batch, and the count word is not written then. */
NCL_API int32_t eth_remotecontrol(GatewayWorkArea* work, void* requests, void* responses, uint16_t unused,
                                  uint16_t* err, uint16_t* detail_no, uint16_t* detail_data);

NCL_EXTERN_C_END

#endif
