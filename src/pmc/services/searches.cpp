#include "src/pmc/services/searches.h"

#include <cstring>

#include "src/pmc/core/addresses.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/object_read.h"

namespace pmc {
namespace {

constexpr uint32_t kProgramTarget = 6;
constexpr uint32_t kSymbolTarget = 5;
constexpr uint32_t kMessageTarget = 4;
constexpr uint32_t kSymbolSearchTarget = 8;  // node-wide: the search runs on path 0
constexpr uint32_t kSearchJobTarget = 164;

constexpr uint32_t kCmdSymbolSearch = 135;
constexpr uint32_t kCmdStartJob = 155;
constexpr uint32_t kCmdJobStatus = 156;
constexpr uint32_t kCmdJobResult = 157;
constexpr uint32_t kCmdEndJob = 158;

constexpr int16_t kMoreHits = 10;
constexpr uint32_t kSymbolHead = 52;
constexpr uint32_t kResultSkip = 4;
constexpr uint32_t kHitBytes = sizeof(SearchPosition);

struct StringRow {
    uint32_t command;
    uint32_t target;
    bool with_text;
};
constexpr StringRow kStringRows[] = {
    {70, kProgramTarget, false}, {71, kProgramTarget, false}, {72, kSymbolTarget, true},
    {73, kMessageTarget, true},  {152, kSymbolTarget, true},
};

struct StringRequest {
    const SearchOption* option;
    const char* text;
};

uint32_t put_string_search_request(uint8_t* out, uint32_t capacity, ComReq* req) {
    const StringRequest* r = static_cast<StringRequest*>(get_comreq_producer_arg(req));
    if (capacity < sizeof(SearchOption)) return 0;
    std::memcpy(out, r->option, sizeof(SearchOption));
    uint32_t n = sizeof(SearchOption);
    if (r->text != nullptr && !put_text(out, capacity, &n, r->text)) return 0;
    return n;
}

uint32_t put_symbol_search_request(uint8_t* out, uint32_t capacity, ComReq* req) {
    const SymbolSearchArgs* a = static_cast<SymbolSearchArgs*>(get_comreq_producer_arg(req));
    if (capacity < kSymbolHead) return 0;
    std::memset(out, 0, kSymbolHead);
    std::memcpy(out, a->option, sizeof(SymbolSearchOption));
    std::memcpy(out + 44, &a->value, 4);
    out[48] = a->conditions->byOpt1;
    out[49] = a->conditions->byOpt2;
    uint32_t n = kSymbolHead;
    if (!put_text(out, capacity, &n, a->text) || !put_text(out, capacity, &n, a->conditions->pszText2)) return 0;
    const uint32_t length = static_cast<uint32_t>(a->data_length);
    if (uint64_t{n} + length + 1 > capacity) return 0;
    if (length != 0) std::memcpy(out + n, a->data, length);
    n += length;
    out[n++] = 0;
    return n;
}

uint32_t held_path(PmcHandleWorkArea* hwa, uint32_t id) { return get_perm_pmc_path(hwa, id); }

// Steps before a symbol search: the permission (a node-wide symbol search
// object, else the symbol table) and the option's paths. 0, 1, 3, 5, 13, 19.
int16_t check_symbol_search(PmcHandleWorkArea* hwa, uint32_t id, const SymbolSearchArgs& a, uint32_t* path) {
    uint32_t target = kSymbolSearchTarget;
    int16_t rc = kOk;
    if (check_cur_perm_read(hwa, id, &target) == kPermOk) {
        *path = 0;
    } else {
        target = kSymbolTarget;
        rc = map_perm_check_result(check_cur_perm_read(hwa, id, &target));
        *path = rc == kOk ? held_path(hwa, id) : 0;
        if (rc == kOk && !path_below_count(hwa, *path)) rc = kNotConfigured;
        if (*path != a.option->stCurrent.dwPath) rc = kBadData;
    }
    if (rc != kOk) return rc;
    const int32_t start = static_cast<int32_t>(a.option->stStart.dwPath);
    const int32_t end = static_cast<int32_t>(a.option->stEnd.dwPath);
    const int32_t current = static_cast<int32_t>(a.option->stCurrent.dwPath);
    const int64_t paths = usable_path_count(hwa->pNodeArea);
    if (current < start || current > end || end >= paths) return kBadData;
    if (a.text == nullptr || a.text[0] == 0) return kOutOfRange;
    // A negative length is no length to copy.
    if (a.data_length < 0) return kTooLong;
    if (a.data_length > 0 && a.data == nullptr) return kBadData;
    return kOk;
}

bool symbol_args_given(const SymbolSearchArgs& a) { return a.conditions != nullptr && a.option != nullptr; }

// The job permission: 0, 19 or 1, with its path and semaphore.
int16_t begin_job_step(PmcHandleWorkArea* hwa, uint32_t job, uint32_t* path, uint32_t* sem) {
    uint32_t target = kSearchJobTarget;
    if (check_cur_perm_work(hwa, job, &target) != kPermOk) return kPermissionRefused;
    *path = held_path(hwa, job);
    if (!path_below_count(hwa, *path)) return kNotConfigured;
    *sem = get_perm_semaphore(hwa, job);
    return kOk;
}

}  // namespace

int16_t search_string(LibHandle* h, StringSearch kind, uint32_t id, uint32_t p2, uint32_t p3, const char* text,
                      SearchOption* option) {
    ServiceCall call(h);
    if (option == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    const StringRow& row = kStringRows[static_cast<int>(kind)];
    uint32_t target = row.target;
    if (const int16_t rc = map_perm_check_result(check_cur_perm_read(hwa, id, &target)); rc != kOk) return rc;
    const uint32_t path = held_path(hwa, id);
    if (!path_below_count(hwa, path)) return kNotConfigured;
    SearchOption answer{};
    {
        ServiceExchange w(hwa, row.command, path, get_perm_semaphore(hwa, id), p2, p3);
        StringRequest arg{option, text};
        if (row.with_text) {
            set_comreq_send_producer(&w.req, put_string_search_request, &arg);
        } else {
            set_comreq_send_data(&w.req, option, sizeof(SearchOption));
        }
        if (const int16_t rc = w.run_exact(&answer, sizeof answer); rc != kOk) return rc;
    }
    *option = answer;
    return map_perm_check_result(recheck_perm_read(hwa, id));
}

int16_t search_symbol_string(LibHandle* h, uint32_t id, const SymbolSearchArgs& args) {
    ServiceCall call(h);
    if (!symbol_args_given(args)) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0;
    if (const int16_t rc = check_symbol_search(hwa, id, args, &path); rc != kOk) return rc;
    SymbolSearchOption answer{};
    {
        ServiceExchange w(hwa, kCmdSymbolSearch, path, get_perm_semaphore(hwa, id),
                        static_cast<uint32_t>(int32_t{args.data_length}));
        set_comreq_send_producer(&w.req, put_symbol_search_request, const_cast<SymbolSearchArgs*>(&args));
        if (const int16_t rc = w.run_exact(&answer, sizeof answer); rc != kOk) return rc;
    }
    *args.option = answer;
    return map_perm_check_result(recheck_perm_read(hwa, id));
}

int16_t start_search_symbol(LibHandle* h, uint32_t job, uint32_t id, const SymbolSearchArgs& args) {
    ServiceCall call(h);
    if (!symbol_args_given(args)) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t target = kSearchJobTarget;
    if (check_cur_perm_work(hwa, job, &target) != kPermOk) return kPermissionRefused;
    uint32_t path = 0;
    if (const int16_t rc = check_symbol_search(hwa, id, args, &path); rc != kOk) return rc;
    ServiceExchange w(hwa, kCmdStartJob, path, get_perm_semaphore(hwa, job), get_perm_semaphore(hwa, id),
                    static_cast<uint32_t>(int32_t{args.data_length}));
    set_comreq_send_producer(&w.req, put_symbol_search_request, const_cast<SymbolSearchArgs*>(&args));
    return w.run();
}

int16_t get_search_symbol_status(LibHandle* h, uint32_t job, SymbolSearchStatus* status) {
    ServiceCall call(h);
    if (status == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_job_step(hwa, job, &path, &sem); rc != kOk) return rc;
    ServiceExchange w(hwa, kCmdJobStatus, path, sem);
    return w.run_exact(status, sizeof(SymbolSearchStatus));
}

int16_t get_search_symbol_result(LibHandle* h, uint32_t job, SymbolSearchResultList* list) {
    ServiceCall call(h);
    if (list == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_job_step(hwa, job, &path, &sem); rc != kOk) return rc;
    const int32_t room = static_cast<int32_t>(list->dwCount);
    if (room > 0 && list->pPositions == nullptr) return kBadData;
    ServiceExchange w(hwa, kCmdJobResult, path, sem, list->dwCount);
    if (const int16_t rc = w.run(); rc != kOk) return rc;
    const uint32_t length = w.length();
    if (length < kResultSkip) return kFailed;
    const uint8_t* reply = w.reply();
    uint32_t at = kResultSkip;
    int32_t stored = 0;
    while (length - at >= kHitBytes && stored < room) {
        std::memcpy(&list->pPositions[stored++], reply + at, kHitBytes);
        at += kHitBytes;
    }
    list->dwCount = static_cast<uint32_t>(stored);
    return at < length ? kMoreHits : kOk;
}

int16_t end_search_symbol(LibHandle* h, uint32_t job) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_job_step(hwa, job, &path, &sem); rc != kOk) return rc;
    ServiceExchange w(hwa, kCmdEndJob, path, sem);
    return w.run();
}

}  // namespace pmc

namespace {
int16_t string_search(uint16_t handle, pmc::StringSearch kind, uint32_t id, uint32_t p2, uint32_t p3,
                      const char* text, SearchOption* search) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::search_string(h, kind, id, p2, p3, text, search); });
}
}  // namespace

extern "C" {

int16_t pmc_search_ladder_address(uint16_t handle, uint32_t id, uint32_t address, int8_t option,
                                  SearchOption* search) {
    return string_search(handle, pmc::StringSearch::kLadderAddress, id, address,
                         static_cast<uint32_t>(int32_t{option}), nullptr, search);
}
int16_t pmc_search_ladder_function(uint16_t handle, uint32_t id, uint32_t function, SearchOption* search) {
    return string_search(handle, pmc::StringSearch::kLadderFunction, id, function, 0, nullptr, search);
}
int16_t pmc_search_symcmt_string(uint16_t handle, uint32_t id, const char* text, SearchOption* search) {
    return string_search(handle, pmc::StringSearch::kSymCmt, id, 0, 0, text, search);
}
int16_t pmc_search_message_string(uint16_t handle, uint32_t id, const char* text, SearchOption* search) {
    return string_search(handle, pmc::StringSearch::kMessage, id, 0, 0, text, search);
}
int16_t pmc_search_scoped_symcmt_string(uint16_t handle, uint32_t id, const char* text, uint32_t scope,
                                        SearchOption* search) {
    return string_search(handle, pmc::StringSearch::kScopedSymCmt, id, scope, 0, text, search);
}
int16_t pmc_search_symbol_string(uint16_t handle, uint32_t id, const char* text, uint32_t value,
                                 const SymbolSearchSpec* conditions, const uint8_t* data, int16_t data_length,
                                 SymbolSearchOption* search) {
    const pmc::SymbolSearchArgs args{text, value, conditions, data, data_length, search};
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::search_symbol_string(h, id, args); });
}
int16_t pmc_start_search_symbol(uint16_t handle, uint32_t job, uint32_t id, const char* text, uint32_t value,
                                const SymbolSearchSpec* conditions, const uint8_t* data, int16_t data_length,
                                SymbolSearchOption* search) {
    const pmc::SymbolSearchArgs args{text, value, conditions, data, data_length, search};
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::start_search_symbol(h, job, id, args); });
}
int16_t pmc_get_search_symbol_status(uint16_t handle, uint32_t job, SymbolSearchStatus* status) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_search_symbol_status(h, job, status); });
}
int16_t pmc_get_search_symbol_result(uint16_t handle, uint32_t job, SymbolSearchResultList* list) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_search_symbol_result(h, job, list); });
}
int16_t pmc_end_search_symbol(uint16_t handle, uint32_t job) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::end_search_symbol(h, job); });
}

}  // extern "C"
