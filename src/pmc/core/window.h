// The PMC request window: one per node in controller memory, one request at
// a time across all processes (the node's PmcLibWindowMutex).
//
// Every request has the same shape: init_comreq, set_comreq_window(0),
// set_comreq_command, set_comreq_params, optionally send data or a producer,
// optionally an own receive buffer, exchange_pmc_window, then (whatever the
// result) read the reply while the mutex is still held, then release_comreq.
// A ComReq exchanged several times holds the mutex from its first exchange
// to its release.
#pragma once

#include <cstdint>

#include "src/frame/work_areas.h"

namespace pmc {

// Window header, big-endian, and the data area behind it.
constexpr uint32_t kWinRequestCounter = 0;
constexpr uint32_t kWinResponseCounter = 1;
constexpr uint32_t kWinCommand = 2;
constexpr uint32_t kWinParams = 4;
constexpr uint32_t kWinRequestLength = 20;
constexpr uint32_t kWinStatus = 24;
constexpr uint32_t kWinDetailNumber = 28;
constexpr uint32_t kWinDetailData = 30;
constexpr uint32_t kWinReplyLength = 32;
constexpr uint32_t kWinHeaderSize = 36;

// Window statuses the library sets itself.
constexpr uint32_t kStatusReplyTooLong = 15;
constexpr uint32_t kInternalPending = 100;
constexpr uint32_t kInternalTooLong = 14;

struct ComReq;
// Writes the request data into `buffer` (at most `capacity` bytes) and
// returns how many; 0 when nothing fits.
using ComReqProducer = uint32_t (*)(uint8_t* buffer, uint32_t capacity, ComReq* req);

struct ComReq {
    PmcHandleWorkArea* pHandleArea;
    uint32_t dwWindow;
    uint32_t dwCommand;
    uint32_t dwParam[4];
    const uint8_t* pSendData;
    uint32_t dwSendLength;
    ComReqProducer pProducer;
    void* pProducerArg;
    uint8_t* pRecvBuffer;
    uint32_t dwRecvCapacity;
    uint32_t dwReplyLength;
    uint32_t dwStatus;
    uint16_t wDetailNumber;
    uint16_t wDetailData;
    uint8_t cWait;
    uint8_t cMutexHeld;
    uint32_t dwTransferOffset;
};

// Receive buffer: the node's exchange buffer of 476 bytes, which is also
// where producers write. Each node has its own, used only under that node's
// window mutex, so exchanges on two nodes never share one.
ComReq* init_comreq(ComReq* req, PmcHandleWorkArea* hwa);
void set_comreq_window(ComReq* req, uint32_t index);
void set_comreq_command(ComReq* req, uint32_t command);
void set_comreq_params(ComReq* req, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3);
void set_comreq_send_data(ComReq* req, const void* data, uint32_t length);
void set_comreq_send_producer(ComReq* req, ComReqProducer producer, void* arg);
void* get_comreq_producer_arg(const ComReq* req);
void set_comreq_recv_buffer(ComReq* req, void* buffer, uint32_t capacity);

// 0, or the mapped window status; -7 no window, -1 mutex not obtained or no
// reply within the node's poll limit (the mutex stays held until
// release_comreq), -6 a window found pending, request data too long for the
// window, or a reply cut to the window. Every reply sets the handle's PMC
// detail pair. Raises frame::LinkDownException.
int16_t exchange_pmc_window(ComReq* req);

// The receive buffer and the reply length; null and 0 when the reply lies in
// the node's exchange buffer and the mutex is no longer held.
void* get_comreq_reply(const ComReq* req, uint32_t* length);
uint32_t get_comreq_reply_len(const ComReq* req);
void get_comreq_detail(const ComReq* req, uint16_t* number, uint16_t* data);
void release_comreq(ComReq* req);

int16_t map_pmc_window_status(uint32_t status);

// The node's exchange buffer (tests).
uint8_t* exchange_buffer(uint16_t node);

}  // namespace pmc
