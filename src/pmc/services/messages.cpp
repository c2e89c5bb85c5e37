#include "src/pmc/services/messages.h"

#include <cstring>

#include "nclink_pmc.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/object_read.h"

namespace pmc {
namespace {

constexpr uint32_t kCmdReadEntry = 41;
constexpr uint32_t kCmdWriteEntry = 43;
constexpr uint32_t kCmdDeleteEntry = 44;
constexpr uint32_t kCmdDeleteAll = 45;

struct QueryRow {
    uint32_t command;
    bool protected_read;  // else unprotected, with p1
};
constexpr QueryRow kQueries[] = {
    {36, true}, {37, true}, {38, true}, {39, false}, {40, false}, {42, false},
};

uint32_t put_message_text(uint8_t* out, uint32_t capacity, ComReq* req) {
    const char* text = static_cast<const char*>(get_comreq_producer_arg(req));
    uint32_t n = 0;
    return text != nullptr && put_text(out, capacity, &n, text) ? n : 0;
}

}  // namespace

int16_t query_messages(LibHandle* h, MessageQuery query, uint32_t id_or_p1, uint32_t* value) {
    ServiceCall call(h);
    if (value == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    const QueryRow& row = kQueries[static_cast<int>(query)];
    if (!row.protected_read) {
        const uint32_t path = hwa->wCurrentPath;
        if (!path_below_count(hwa, path)) return kNotConfigured;
        ServiceExchange w(hwa, row.command, path, id_or_p1);
        // A short reply changes only the bytes it has, as the PMC has always
        // answered these.
        set_comreq_recv_buffer(&w.req, value, 4);
        return w.run();
    }
    const uint32_t id = id_or_p1;
    uint32_t path = 0;
    uint16_t version = 0;
    if (const int16_t rc = begin_object_read(hwa, id, kMessageVersion, kMessageTarget, &path, &version); rc != kOk) {
        return rc;
    }
    {
        ServiceExchange w(hwa, row.command, path, get_perm_semaphore(hwa, id));
        set_comreq_recv_buffer(&w.req, value, 4);
        if (const int16_t rc = w.run(); rc != kOk) return rc;
    }
    return end_object_read(hwa, id, path, kMessageVersion, version);
}

int16_t read_message_entry_data(LibHandle* h, uint32_t id, uint32_t position, char* data) {
    ServiceCall call(h);
    if (data == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0;
    uint16_t version = 0;
    if (const int16_t rc = begin_object_read(hwa, id, kMessageVersion, kMessageTarget, &path, &version); rc != kOk) {
        return rc;
    }
    {
        ServiceExchange w(hwa, kCmdReadEntry, path, get_perm_semaphore(hwa, id), position);
        const int16_t rc = w.run();
        // The entry's bytes as they stand; the caller's buffer holds the
        // table's largest entry (at most the 476 bytes of a reply).
        if (rc == kOk && w.length() != 0) {
            std::memcpy(data, w.reply(), w.length());
        } else {
            data[0] = 0;
        }
        if (rc != kOk) return rc;
    }
    return end_object_read(hwa, id, path, kMessageVersion, version);
}

int16_t write_message_entry(LibHandle* h, uint32_t id, uint32_t position, const char* text) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_object_write(hwa, id, kMessageTarget, &path, &sem); rc != kOk) return rc;
    ServiceExchange w(hwa, kCmdWriteEntry, path, sem, position);
    set_comreq_send_producer(&w.req, put_message_text, const_cast<char*>(text));
    return w.run();
}

int16_t delete_message(LibHandle* h, uint32_t id, uint32_t position, bool all) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_object_write(hwa, id, kMessageTarget, &path, &sem); rc != kOk) return rc;
    ServiceExchange w(hwa, all ? kCmdDeleteAll : kCmdDeleteEntry, path, sem, all ? 0 : position);
    return w.run();
}

}  // namespace pmc

namespace {
int16_t message_query(uint16_t handle, pmc::MessageQuery q, uint32_t arg, uint32_t* value) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::query_messages(h, q, arg, value); });
}
}  // namespace

extern "C" {

int16_t pmc_get_message_entry_count(uint16_t handle, uint32_t id, uint32_t* count) {
    return message_query(handle, pmc::MessageQuery::kEntryCount, id, count);
}
int16_t pmc_get_message_data_size(uint16_t handle, uint32_t id, uint32_t* size) {
    return message_query(handle, pmc::MessageQuery::kDataSize, id, size);
}
int16_t pmc_get_message_remain_memory(uint16_t handle, uint32_t id, uint32_t* remain) {
    return message_query(handle, pmc::MessageQuery::kRemainMemory, id, remain);
}
int16_t pmc_get_message_maximum_size(uint16_t handle, uint32_t* max) {
    return message_query(handle, pmc::MessageQuery::kMaximumSize, 0, max);
}
int16_t pmc_get_message_entry_address(uint16_t handle, uint32_t p1, uint32_t* address) {
    return message_query(handle, pmc::MessageQuery::kEntryAddress, p1, address);
}
int16_t pmc_search_message_entry_position(uint16_t handle, uint32_t p1, uint32_t* position) {
    return message_query(handle, pmc::MessageQuery::kSearchPosition, p1, position);
}
int16_t pmc_read_message_entry_data(uint16_t handle, uint32_t id, uint32_t position, char* data) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_message_entry_data(h, id, position, data); });
}
int16_t pmc_write_message_entry(uint16_t handle, uint32_t id, uint32_t position, const char* text) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::write_message_entry(h, id, position, text); });
}
int16_t pmc_delete_message_entry(uint16_t handle, uint32_t id, uint32_t position) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::delete_message(h, id, position, false); });
}
int16_t pmc_delete_all_message_data(uint16_t handle, uint32_t id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::delete_message(h, id, 0, true); });
}

}  // extern "C"
