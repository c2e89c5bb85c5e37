#include "src/pmc/services/device_transfer.h"

#include <cstring>

#include "src/frame/memio.h"
#include "src/pmc/core/byte_order.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/service_exchange.h"

namespace pmc {
namespace {

constexpr uint32_t kCmdStartTransfer = 177;

// How a request is checked and what its parameters are (cur: the current
// path; pmcnum and sem: those of the permission id, or the current path and
// 0 without one).
enum class Shape {
    kNamed,     // pmcnum, a, sem, 0; the name is sent
    kByName,    // cur, 0, 0, 0; the name is sent
    kPlain,     // cur, a, b, c
    kByNumber,  // cur, number, 0, 0
    kWithId,    // pmcnum, a, sem, 0
    kSetParam,  // cur, 0, 0, 0; the 8 parameter bytes are sent
    kResume,    // pmcnum, a, b, sem
};

enum class Reply { kNone, kWord, kComm, kFileStatus, kTransferStatus };

struct Row {
    uint16_t command;
    Shape shape;
    Reply reply;
};

// In the order of Xfer.
constexpr Row kRows[] = {
    {74, Shape::kNamed, Reply::kWord},          {75, Shape::kNamed, Reply::kWord},
    {76, Shape::kNamed, Reply::kWord},          {77, Shape::kByName, Reply::kWord},
    {78, Shape::kByName, Reply::kWord},         {79, Shape::kByName, Reply::kWord},
    {80, Shape::kPlain, Reply::kWord},          {81, Shape::kPlain, Reply::kWord},
    {82, Shape::kByNumber, Reply::kFileStatus}, {83, Shape::kPlain, Reply::kWord},
    {84, Shape::kWithId, Reply::kWord},         {85, Shape::kWithId, Reply::kWord},
    {86, Shape::kWithId, Reply::kWord},         {87, Shape::kNamed, Reply::kWord},
    {88, Shape::kNamed, Reply::kWord},          {89, Shape::kByNumber, Reply::kWord},
    {90, Shape::kByName, Reply::kWord},         {91, Shape::kByNumber, Reply::kWord},
    {92, Shape::kByName, Reply::kWord},         {93, Shape::kByNumber, Reply::kWord},
    {94, Shape::kByName, Reply::kWord},         {95, Shape::kPlain, Reply::kWord},
    {96, Shape::kSetParam, Reply::kNone},       {97, Shape::kPlain, Reply::kComm},
    {98, Shape::kPlain, Reply::kNone},          {99, Shape::kPlain, Reply::kWord},
    {100, Shape::kByNumber, Reply::kFileStatus}, {101, Shape::kPlain, Reply::kWord},
    {102, Shape::kWithId, Reply::kWord},        {103, Shape::kWithId, Reply::kWord},
    {104, Shape::kPlain, Reply::kWord},         {105, Shape::kPlain, Reply::kWord},
    {106, Shape::kSetParam, Reply::kNone},      {107, Shape::kPlain, Reply::kComm},
    {108, Shape::kPlain, Reply::kNone},         {109, Shape::kPlain, Reply::kWord},
    {110, Shape::kPlain, Reply::kTransferStatus}, {111, Shape::kPlain, Reply::kNone},
    {112, Shape::kResume, Reply::kNone},        {113, Shape::kPlain, Reply::kNone},
    {161, Shape::kNamed, Reply::kWord},         {162, Shape::kWithId, Reply::kWord},
    {163, Shape::kWithId, Reply::kWord},        {164, Shape::kWithId, Reply::kWord},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == static_cast<size_t>(Xfer::kFlashromCompareMessage) + 1,
              "a row for every transfer request");

uint32_t reply_size(Reply r) {
    switch (r) {
        case Reply::kWord: return 4;
        case Reply::kComm: return kCommParamSize;
        case Reply::kFileStatus: return kFileStatusSize;
        case Reply::kTransferStatus: return kTransferStatusSize;
        case Reply::kNone: break;
    }
    return 0;
}

void convert_reply(Reply r, void* out) {
    switch (r) {
        case Reply::kWord: {
            uint32_t v = 0;
            std::memcpy(&v, out, 4);
            v = swap_pmc_dword(v);
            std::memcpy(out, &v, 4);
            break;
        }
        case Reply::kComm: swap_comm_param_rec(out); break;
        case Reply::kFileStatus: swap_file_status(out); break;
        case Reply::kTransferStatus: swap_transfer_status(out); break;
        case Reply::kNone: break;
    }
}

bool has_name(const char* name) { return name != nullptr && name[0] != 0; }

// One request on window 0: the reply, when one is expected, must fill the
// receive buffer exactly; it is converted only then.
int16_t exchange_xfer_window(PmcHandleWorkArea* hwa, uint32_t command, const void* send, uint32_t send_length,
                             void* recv, Reply reply, const uint32_t (&p)[4]) {
    ServiceExchange w(hwa, command, p[0], p[1], p[2], p[3]);
    if (send != nullptr) w.send(send, send_length);
    const uint32_t capacity = reply_size(reply);
    if (recv != nullptr && capacity != 0) w.receive(recv, capacity);
    const int16_t rc = w.run();
    if (rc != kOk || recv == nullptr || capacity == 0) return rc;
    if (w.length() != capacity) return kFailed;
    convert_reply(reply, recv);
    return kOk;
}

struct StartTransInfo {
    const PmcStartTransferRecord* record;
    uint32_t sem;
    uint32_t path_word;
};

constexpr uint32_t kStartHeader = 24;

uint32_t put_start_trans_info(uint8_t* out, uint32_t capacity, ComReq* req) {
    const auto* info = static_cast<const StartTransInfo*>(get_comreq_producer_arg(req));
    const PmcStartTransferRecord* r = info->record;
    const bool named = r->R6 == 1 && r->name != nullptr;
    const uint64_t length = kStartHeader + (named ? std::strlen(r->name) + 1 : 1);
    if (length > capacity) return 0;
    frame::store_be32(out + 0, info->sem);
    frame::store_be32(out + 4, info->path_word);
    frame::store_be32(out + 8, r->R4);
    frame::store_be32(out + 12, r->R5);
    frame::store_be32(out + 16, r->R6);
    // The word once held the name's address on the PC side; the controller
    // has the name itself behind it, so no address of ours goes out.
    frame::store_be32(out + 20, 0);
    if (named) {
        std::memcpy(out + kStartHeader, r->name, length - kStartHeader);
    } else {
        out[kStartHeader] = 0;
    }
    return static_cast<uint32_t>(length);
}

}  // namespace

int16_t run_transfer(LibHandle* h, Xfer request, const XferArgs& x) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    const Row& row = kRows[static_cast<int>(request)];
    const uint32_t cur = hwa->wCurrentPath;
    uint32_t path = cur, sem = 0;
    const bool with_id = row.shape == Shape::kNamed || row.shape == Shape::kWithId || row.shape == Shape::kResume;
    if (with_id) {
        if (const int16_t rc = resolve_perm_object(hwa, x.id, &path, &sem); rc != kOk) return rc;
    }
    if (!path_below_count(hwa, path)) return kNotConfigured;
    const void* send = nullptr;
    uint32_t send_length = 0;
    uint32_t p[4] = {cur, 0, 0, 0};
    switch (row.shape) {
        case Shape::kNamed:
        case Shape::kByName:
            if (!has_name(x.name)) return kBadData;
            send = x.name;
            send_length = static_cast<uint32_t>(std::strlen(x.name) + 1);
            if (row.shape == Shape::kNamed) p[0] = path, p[1] = x.a, p[2] = sem;
            break;
        case Shape::kPlain: p[1] = x.a, p[2] = x.b, p[3] = x.c; break;
        case Shape::kByNumber:
            if (x.number < 1) return kOutOfRange;
            p[1] = static_cast<uint32_t>(x.number);
            break;
        case Shape::kWithId: p[0] = path, p[1] = x.a, p[2] = sem; break;
        case Shape::kSetParam:
            if (x.in == nullptr) return kBadData;
            send = x.in;
            send_length = kCommParamSize;
            break;
        case Shape::kResume: p[0] = path, p[1] = x.a, p[2] = x.b, p[3] = sem; break;
    }
    // Nowhere to put the answer: refused before anything is sent.
    if (row.reply != Reply::kNone && x.out == nullptr) return kBadData;
    return exchange_xfer_window(hwa, row.command, send, send_length, x.out, row.reply, p);
}

int16_t start_pmc_transfer(uint16_t handle, uint32_t* out, const PmcStartTransferRecord* record) {
    return pmc_front(handle, [&](LibHandle* h) -> int16_t {
        ServiceCall call(h);
        PmcHandleWorkArea* hwa = call.hwa();
        if (record == nullptr) return kBadData;
        uint32_t path = 0, sem = 0;
        if (const int16_t rc = resolve_perm_object(hwa, record->id, &path, &sem); rc != kOk) return rc;
        if (!path_below_count(hwa, path)) return kNotConfigured;
        StartTransInfo info{record, sem, record->R0 == 2 || record->R1 == 1 ? record->R3 : path};
        ServiceExchange w(hwa, kCmdStartTransfer, path, record->R0, record->R1, record->R2);
        w.produce(put_start_trans_info, &info);
        if (out != nullptr) w.receive(out, 4);
        const int16_t rc = w.run();
        if (rc != kOk || out == nullptr) return rc;
        if (w.length() != 4) return kFailed;
        *out = swap_pmc_dword(*out);
        return kOk;
    });
}

}  // namespace pmc
