#include "src/pmc/core/window.h"

#include <cstring>

#include "src/pmc/core/locks.h"
#include "src/pmc/core/memory.h"
#include "src/pmc/core/node_setup.h"
#include "src/pmc/core/results.h"

namespace pmc {
namespace {

constexpr uint32_t kPollWaitMs = 1;

uint8_t g_exchange_buffers[kNodes][kExchangeBufferSize];

struct StatusRow {
    uint32_t status;
    int16_t result;
};

constexpr StatusRow kStatusMap[] = {
    {0, 0},   {1, 1},   {21, 1},  {14, 2},  {15, 2},  {22, 2},  {18, -7}, {23, 3},
    {24, 4},  {25, 5},  {26, 6},  {27, 7},  {28, 8},  {33, 13}, {38, 18}, {39, 19},
    {100, kWindowNotObtained},
};

uint32_t window_of(const ComReq* req) { return static_cast<uint32_t>(req->pHandleArea->qwWindowAddress); }
LibHandle* owner_of(const ComReq* req) { return req->pHandleArea->pOwner; }

uint8_t* node_buffer(const PmcHandleWorkArea* hwa) {
    if (hwa == nullptr || hwa->pOwner == nullptr || hwa->pOwner->wNode >= kNodes) return nullptr;
    return g_exchange_buffers[hwa->pOwner->wNode];
}

// Copies the node's window into the handle area; false when there is none
// or it is too small for its own header.
bool check_pmc_window(PmcHandleWorkArea* hwa) {
    const PmcNodeWorkArea* node = hwa->pNodeArea;
    if (node == nullptr) return false;
    hwa->wNodeWordCopy = node->wNodeWord;
    hwa->qwWindowAddress = node->qwWindowAddress;
    if (node->qwWindowAddress == 0 || node->dwWindowSize < kWinHeaderSize) return false;
    hwa->dwWindowCapacity = node->dwWindowSize - kWinHeaderSize;
    return true;
}

bool window_pending(ComReq* req) {
    const uint32_t w = window_of(req);
    const uint8_t request = rd_pmcmem_be_u8(req->pHandleArea, w + kWinRequestCounter);
    const uint8_t response = rd_pmcmem_be_u8(req->pHandleArea, w + kWinResponseCounter);
    return request != response;
}

void wr_pmcwin_data(ComReq* req, const uint8_t* data, uint32_t n) {
    const uint32_t at = window_of(req) + kWinHeaderSize + req->dwTransferOffset;
    for (uint32_t k = 0; k < n; ++k) wr_pmcmem_be_u8(req->pHandleArea, at + k, data[k]);
    req->dwTransferOffset += n;
}

void rd_pmcwin_data(ComReq* req, uint8_t* data, uint32_t n) {
    const uint32_t at = window_of(req) + kWinHeaderSize + req->dwTransferOffset;
    for (uint32_t k = 0; k < n; ++k) data[k] = rd_pmcmem_be_u8(req->pHandleArea, at + k);
    req->dwTransferOffset += n;
}

// 0 when the request went out, else an internal code (nothing is pending).
uint32_t send_pmc_request(ComReq* req) {
    PmcHandleWorkArea* hwa = req->pHandleArea;
    const uint32_t w = window_of(req);
    if (window_pending(req)) return kInternalPending;
    if (req->pProducer != nullptr) {
        uint8_t* buffer = node_buffer(hwa);
        const uint32_t n = buffer != nullptr ? req->pProducer(buffer, kExchangeBufferSize, req) : 0;
        // A producer that claims more than its buffer produced nothing usable.
        if (n == 0 || n > kExchangeBufferSize) return kInternalTooLong;
        req->pSendData = buffer;
        req->dwSendLength = n;
    }
    if (req->pSendData == nullptr && req->dwSendLength != 0) return kInternalTooLong;
    // Refused before the header: a header the PMC finds with no request
    // behind it would describe a request that never comes.
    req->dwTransferOffset = 0;
    if (uint64_t{hwa->dwWindowCapacity} < uint64_t{req->dwTransferOffset} + req->dwSendLength) return kInternalTooLong;

    wr_pmcmem_be_u16(hwa, w + kWinCommand, static_cast<uint16_t>(req->dwCommand));
    for (uint32_t i = 0; i < 4; ++i) wr_pmcmem_be_u32(hwa, w + kWinParams + 4 * i, req->dwParam[i]);
    wr_pmcmem_be_u32(hwa, w + kWinRequestLength, req->dwSendLength);
    wr_pmcwin_data(req, req->pSendData, req->dwSendLength);

    const uint8_t counter = rd_pmcmem_be_u8(hwa, w + kWinRequestCounter);
    wr_pmcmem_be_u8(hwa, w + kWinRequestCounter, static_cast<uint8_t>(counter + 1));
    return 0;
}

// False while the PMC has not answered; else *code is the reply's status, 0,
// or the internal 15 of a reply cut to the window's data area.
bool poll_pmc_reply(ComReq* req, uint32_t* code) {
    PmcHandleWorkArea* hwa = req->pHandleArea;
    const uint32_t w = window_of(req);
    if (window_pending(req)) return false;

    // read_pmc_reply_header
    uint32_t status = rd_pmcmem_be_u32(hwa, w + kWinStatus);
    req->wDetailNumber = rd_pmcmem_be_u16(hwa, w + kWinDetailNumber);
    req->wDetailData = rd_pmcmem_be_u16(hwa, w + kWinDetailData);
    hwa->wDetailNumber = req->wDetailNumber;
    hwa->wDetailData = req->wDetailData;
    if (status == 0) {
        const uint32_t length = rd_pmcmem_be_u32(hwa, w + kWinReplyLength);
        if (req->dwRecvCapacity < length) {
            req->dwReplyLength = 0;
            status = kStatusReplyTooLong;
        } else {
            req->dwReplyLength = length;
        }
    }
    req->dwStatus = status;
    req->dwTransferOffset = 0;
    *code = status;
    if (status != 0 || req->dwReplyLength == 0) return true;

    // read_pmc_reply_data: never more than the window holds.
    const uint32_t capacity = hwa->dwWindowCapacity;
    if (capacity <= req->dwTransferOffset) {
        req->dwReplyLength = 0;
        *code = kStatusReplyTooLong;
        return true;
    }
    if (uint64_t{capacity} < uint64_t{req->dwTransferOffset} + req->dwReplyLength) {
        req->dwReplyLength = capacity - req->dwTransferOffset;
        *code = kStatusReplyTooLong;
    }
    rd_pmcwin_data(req, req->pRecvBuffer, req->dwReplyLength);
    return true;
}

}  // namespace

int16_t map_pmc_window_status(uint32_t status) {
    for (const StatusRow& row : kStatusMap) {
        if (row.status == status) return row.result;
    }
    return kFailed;
}

ComReq* init_comreq(ComReq* req, PmcHandleWorkArea* hwa) {
    *req = ComReq{};
    req->pHandleArea = hwa;
    req->pRecvBuffer = node_buffer(hwa);
    req->dwRecvCapacity = req->pRecvBuffer != nullptr ? kExchangeBufferSize : 0;
    req->cWait = 1;
    return req;
}

void set_comreq_window(ComReq* req, uint32_t index) { req->dwWindow = index; }
void set_comreq_command(ComReq* req, uint32_t command) { req->dwCommand = command; }

void set_comreq_params(ComReq* req, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
    req->dwParam[0] = p0;
    req->dwParam[1] = p1;
    req->dwParam[2] = p2;
    req->dwParam[3] = p3;
}

void set_comreq_send_data(ComReq* req, const void* data, uint32_t length) {
    req->pSendData = static_cast<const uint8_t*>(data);
    req->dwSendLength = length;
    req->pProducer = nullptr;
    req->pProducerArg = nullptr;
}

void set_comreq_send_producer(ComReq* req, ComReqProducer producer, void* arg) {
    req->pProducer = producer;
    req->pProducerArg = arg;
    req->pSendData = nullptr;
    req->dwSendLength = 0;
}

void* get_comreq_producer_arg(const ComReq* req) { return req->pProducerArg; }

void set_comreq_recv_buffer(ComReq* req, void* buffer, uint32_t capacity) {
    req->pRecvBuffer = static_cast<uint8_t*>(buffer);
    req->dwRecvCapacity = buffer != nullptr ? capacity : 0;
}

int16_t exchange_pmc_window(ComReq* req) {
    PmcHandleWorkArea* hwa = req->pHandleArea;
    if (hwa == nullptr || hwa->pOwner == nullptr || !check_pmc_window(hwa)) return kNoSuchTable;
    req->dwStatus = 0;
    req->wDetailNumber = 0;
    req->wDetailData = 0;
    if (!req->cMutexHeld) {
        if (lock_pmc_window_mutex(owner_of(req), req->dwWindow, req->cWait) != 0) return kWindowNotObtained;
        req->cMutexHeld = 1;
    }

    uint32_t code = send_pmc_request(req);
    if (code == 0) {
        const int32_t stated = hwa->pNodeArea->iPollLimit;
        const int32_t limit = stated > 0 ? stated : kDefaultPollLimit;
        int32_t polls = 0;
        while (!poll_pmc_reply(req, &code)) {
            pmc_wait_ms(kPollWaitMs);
            if (++polls >= limit) return kWindowNotObtained;
        }
    }
    if (code != 0 && req->dwStatus == 0) return kFailed;
    return map_pmc_window_status(req->dwStatus);
}

void* get_comreq_reply(const ComReq* req, uint32_t* length) {
    if (req->pRecvBuffer == node_buffer(req->pHandleArea) && !req->cMutexHeld) {
        *length = 0;
        return nullptr;
    }
    *length = req->dwReplyLength;
    return req->pRecvBuffer;
}

uint32_t get_comreq_reply_len(const ComReq* req) { return req->dwReplyLength; }

void get_comreq_detail(const ComReq* req, uint16_t* number, uint16_t* data) {
    *number = req->wDetailNumber;
    *data = req->wDetailData;
}

void release_comreq(ComReq* req) {
    if (!req->cMutexHeld) return;
    unlock_pmc_window_mutex(owner_of(req), req->dwWindow);
    req->cMutexHeld = 0;
}

uint8_t* exchange_buffer(uint16_t node) { return node < kNodes ? g_exchange_buffers[node] : nullptr; }

}  // namespace pmc
