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

/* Transfer streams, one at a time per work area. A start packet is a
 * big-endian u16 data type (0x8002 a flash-ROM file, 0x8003 the SRAM backup,
 * other values a program transfer), a big-endian u16 path (0 counts as 1)
 * and a NUL-terminated target, whose NUL must lie within 256 bytes:
 *   programs: "O<n>", "O<n>-O<m>" or "N?<name>" (O-9999 alone: all programs);
 *   flash-ROM files: "[S]<device>:<name>;"; the SRAM backup: ":<name>;".
 * File and SRAM names have at most 63 characters. Images and program text
 * pass to the controller as they stand: the library checks no signature or
 * content, which is the caller's part. The starts give 256, the other
 * entries 0 (the upload segment its byte count), or -1 with the reason in
 * err; a segment or end entry with no transfer started gives err 1. The
 * segments wait for a controller that is not ready yet as long as it takes,
 * and stop on a link failure. */
NCL_API int32_t eth_initiatedownload(GatewayWorkArea* work, const void* packet, void* reply, uint16_t unused,
                                     uint16_t* err, uint16_t* detail_no, uint16_t* detail_data);
NCL_API int32_t eth_downloadsegment(GatewayWorkArea* work, const void* data, uint16_t length, uint16_t unused,
                                    uint16_t* err, uint16_t* detail_no, uint16_t* detail_data);
NCL_API int32_t eth_abortdownload(GatewayWorkArea* work, uint16_t unused, uint16_t* err, uint16_t* detail_no,
                                  uint16_t* detail_data);
NCL_API int32_t eth_terminatedownload(GatewayWorkArea* work, uint16_t unused, uint16_t* err, uint16_t* detail_no,
                                      uint16_t* detail_data);
/* `reply` receives a big-endian u32: the flash-ROM image's size, else 0. */
NCL_API int32_t eth_initiateupload(GatewayWorkArea* work, const void* packet, void* reply, uint16_t unused,
                                   uint16_t* err, uint16_t* detail_no, uint16_t* detail_data);
/* `buffer` must hold NCL_GATEWAY_UPLOAD_SEGMENT_SIZE (1450) bytes, however
 * little arrives. *more is 1 while data may follow and 0 on the call that
 * reached the end, which has already ended the transfer. */
#define NCL_GATEWAY_UPLOAD_SEGMENT_SIZE 1450
NCL_API int32_t eth_uploadsegment(GatewayWorkArea* work, void* buffer, uint16_t unused, int32_t* more,
                                  uint16_t* err, uint16_t* detail_no, uint16_t* detail_data);
NCL_API int32_t eth_abortupload(GatewayWorkArea* work, uint16_t unused, uint16_t* err, uint16_t* detail_no,
                                uint16_t* detail_data);
/* DNC: only the path of the packet is read; `reply` (16 bytes) receives the
 * name of the program the controller's DNC ring holds, NUL-terminated when
 * shorter. */
NCL_API int32_t eth_initiatednc(GatewayWorkArea* work, const void* packet, void* reply, uint16_t unused,
                                uint16_t* err, uint16_t* detail_no, uint16_t* detail_data);
NCL_API int32_t eth_dncsegment(GatewayWorkArea* work, const void* data, uint16_t length, uint16_t unused,
                               uint16_t* err, uint16_t* detail_no, uint16_t* detail_data);
NCL_API int32_t eth_abortdnc(GatewayWorkArea* work, uint16_t unused, uint16_t* err, uint16_t* detail_no,
                             uint16_t* detail_data);
NCL_API int32_t eth_terminatednc(GatewayWorkArea* work, uint16_t unused, uint16_t* err, uint16_t* detail_no,
                                 uint16_t* detail_data);

NCL_EXTERN_C_END

#endif
