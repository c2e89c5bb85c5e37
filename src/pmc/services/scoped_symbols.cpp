// Scoped symbol and comment entries: named by two keys, read in as many
// exchanges as their texts need and written in portions that each fit the
// request window.
#include <cstring>

#include "nclink_pmc.h"
#include "src/pmc/core/addresses.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/object_read.h"
#include "src/pmc/services/symbols.h"

namespace pmc {
namespace {

constexpr uint32_t kCmdLookup = 139;
constexpr uint32_t kCmdSearchAddress = 140;
constexpr uint32_t kCmdSearchSymbol = 141;
constexpr uint32_t kCmdRead = 142;
constexpr uint32_t kCmdWrite = 143;
constexpr uint32_t kCmdDelete = 144;
constexpr uint32_t kCmdChange = 153;

constexpr uint32_t kTextSymbol = 0x100;
constexpr uint32_t kTextComment0 = 0x1000;
constexpr uint32_t kPortionFirst = 0x10;
constexpr uint32_t kPortionMore = 0x20;
constexpr uint32_t kLookupKind = 2;
constexpr uint32_t kLookupHead = 8;
constexpr uint32_t kReadHead = 24;
constexpr uint32_t kPortionHead = 20;
constexpr uint32_t kSearchHead = 12;
// The longest text one portion can carry: the window less the head and the
// terminator.
constexpr size_t kMaxScopedText = kExchangeBufferSize - kPortionHead - 1;

void put_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t get_u32(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

bool comment_count_ok(int16_t n) { return n >= 0 && n <= kMaxComments; }

struct Portion {
    const ScopedSymCmtRecord* record;
    int16_t next;
    uint8_t mode;
    // The symbol went in an earlier portion: a portion that then finds no
    // room for comment 0 must not start the entry again.
    bool symbol_sent = false;
};

uint32_t put_scoped_portion(uint8_t* out, uint32_t capacity, ComReq* req) {
    Portion* s = static_cast<Portion*>(get_comreq_producer_arg(req));
    const ScopedSymCmtRecord* r = s->record;
    if (capacity < kPortionHead) return 0;
    std::memset(out, 0, kPortionHead);
    const bool more = s->next > 0 || s->symbol_sent;
    uint32_t flags = more ? kPortionMore : s->mode != 0 ? kPortionFirst : 0;
    uint32_t n = kPortionHead;
    bool symbol_fits = true;
    if (!more && r->pszSymbol != nullptr) {
        symbol_fits = put_text(out, capacity, &n, r->pszSymbol);
        if (symbol_fits) {
            flags |= kTextSymbol;
            s->symbol_sent = true;
        }
    }
    if (symbol_fits) {
        for (int16_t i = s->next; i < r->wCmtCount; ++i) {
            const char* c = r->apszComment[i];
            if (c != nullptr) {
                if (!put_text(out, capacity, &n, c)) break;
                flags |= kTextComment0 << i;
            }
            s->next = static_cast<int16_t>(i + 1);
        }
    }
    put_u32(out + 0, r->dwEntry1);
    put_u32(out + 4, r->dwEntry2);
    put_u32(out + 8, r->dwEntry3);
    out[12] = r->byEntry4;
    put_u32(out + 16, flags);
    return n;
}

struct ScopedSearch {
    uint32_t a, b, c;
    const char* symbol;
};

uint32_t put_scoped_search(uint8_t* out, uint32_t capacity, ComReq* req) {
    const ScopedSearch* s = static_cast<ScopedSearch*>(get_comreq_producer_arg(req));
    if (capacity < kSearchHead) return 0;
    put_u32(out + 0, s->a);
    put_u32(out + 4, s->b);
    put_u32(out + 8, s->c);
    uint32_t n = kSearchHead;
    return put_text(out, capacity, &n, s->symbol) ? n : 0;
}

int16_t resolve_scoped_write(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* sem) {
    return begin_object_write(hwa, id, kSymCmtTarget, path, sem);
}

// The texts of a record, checked before anything is sent: 0, 3 or 2.
int16_t check_scoped_texts(const ScopedSymCmtRecord* r) {
    if (!comment_count_ok(r->wCmtCount)) return kOutOfRange;
    if (r->pszSymbol != nullptr && std::strlen(r->pszSymbol) > kMaxScopedText) return kTooLong;
    for (int16_t i = 0; i < r->wCmtCount; ++i) {
        if (r->apszComment[i] != nullptr && std::strlen(r->apszComment[i]) > kMaxScopedText) return kTooLong;
    }
    return kOk;
}

// Writes the record in portions (143, or 153 with its key back in *key2).
int16_t write_portions(LibHandle* h, uint32_t command, uint32_t id, uint32_t key1, uint32_t* key2,
                       const ScopedSymCmtRecord* record, uint8_t mode) {
    ServiceCall call(h);
    if (record == nullptr || key2 == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = resolve_scoped_write(hwa, id, &path, &sem); rc != kOk) return rc;
    if (const int16_t rc = check_scoped_texts(record); rc != kOk) return rc;
    Portion state{record, 0, mode};
    int16_t rc = kOk;
    do {
        ServiceExchange w(hwa, command, path, sem, key1, *key2);
        set_comreq_send_producer(&w.req, put_scoped_portion, &state);
        rc = command == kCmdChange ? w.run_exact(key2, 4) : w.run();
        if (rc != kOk) return rc;
    } while (state.next < record->wCmtCount);
    return rc;
}

// Reads one position reply of 8 bytes, then the closing check.
template <typename Prepare>
int16_t scoped_search(LibHandle* h, uint32_t id, uint32_t command, uint32_t p2, uint32_t* position, uint8_t* flag,
                      Prepare prepare) {
    ServiceCall call(h);
    if (position == nullptr || flag == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    uint16_t version = 0;
    if (const int16_t rc = resolve_symcmt_path(hwa, id, &path, &sem, &version, false); rc != kOk) return rc;
    uint8_t pos[8] = {};
    {
        ServiceExchange w(hwa, command, path, sem, p2);
        prepare(w);
        if (const int16_t rc = w.run_exact(pos, sizeof pos); rc != kOk) return rc;
    }
    *position = get_u32(pos);
    *flag = pos[4];
    return end_object_read(hwa, id, path, kSymCmtVersion, version);
}

}  // namespace

int16_t get_scoped_symcmt(LibHandle* h, uint32_t id, uint32_t* selector1, uint32_t pmc_adr, uint32_t* selector2,
                          uint32_t selector3, char* symbol, uint32_t symbol_size, char* comment,
                          uint32_t comment_size, uint32_t p3) {
    ServiceCall call(h);
    if (selector1 == nullptr || selector2 == nullptr) return kNoSuchArea;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = adr_path(pmc_adr), sem = 0;
    uint16_t version = 0;
    if (const int16_t rc = resolve_symcmt_path(hwa, id, &path, &sem, &version, true); rc != kOk) return rc;
    {
        uint8_t request[16];
        put_u32(request + 0, kLookupKind);
        put_u32(request + 4, *selector1);
        put_u32(request + 8, *selector2);
        put_u32(request + 12, selector3);
        ServiceExchange w(hwa, kCmdLookup, path, sem, pmc_adr, p3);
        set_comreq_send_data(&w.req, request, sizeof request);
        if (const int16_t rc = w.run(); rc != kOk) return rc;
        const uint32_t length = w.length();
        const uint8_t* reply = w.reply();
        if (reply == nullptr || length < kLookupHead) return kFailed;
        *selector1 = get_u32(reply);
        *selector2 = get_u32(reply + 4);
        copy_symcmt_texts(reply + kLookupHead, length - kLookupHead, symbol, symbol_size, comment, comment_size);
    }
    return end_object_read(hwa, id, path, kSymCmtVersion, version);
}

int16_t search_scoped_symcmt_by_address(LibHandle* h, uint32_t id, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                        uint32_t e, uint32_t* position, uint8_t* flag) {
    uint8_t request[16];
    put_u32(request + 0, a);
    put_u32(request + 4, b);
    put_u32(request + 8, d);
    put_u32(request + 12, e);
    return scoped_search(h, id, kCmdSearchAddress, c, position, flag,
                         [&](ServiceExchange& w) { set_comreq_send_data(&w.req, request, sizeof request); });
}

int16_t search_scoped_symcmt_by_symbol(LibHandle* h, uint32_t id, uint32_t a, uint32_t b, const char* symbol,
                                       uint32_t c, uint32_t* position, uint8_t* flag) {
    ScopedSearch arg{a, b, c, symbol};
    return scoped_search(h, id, kCmdSearchSymbol, 0, position, flag,
                         [&](ServiceExchange& w) { set_comreq_send_producer(&w.req, put_scoped_search, &arg); });
}

int16_t read_scoped_symcmt(LibHandle* h, uint32_t id, uint32_t key1, uint32_t key2, ScopedSymCmtRecord* r) {
    ServiceCall call(h);
    if (r == nullptr) return kBadData;
    if (!comment_count_ok(r->wCmtCount)) return kOutOfRange;
    if (r->pszSymbol != nullptr) r->pszSymbol[0] = 0;
    for (int16_t i = 0; i < r->wCmtCount; ++i) {
        if (r->apszComment[i] != nullptr) r->apszComment[i][0] = 0;
    }
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    uint16_t version = 0;
    if (const int16_t rc = resolve_symcmt_path(hwa, id, &path, &sem, &version, false); rc != kOk) return rc;
    uint32_t wanted = 0xFFFFFFFFu;
    for (;;) {
        uint32_t read = 0, whole = 0;
        {
            ServiceExchange w(hwa, kCmdRead, path, sem, key1, key2);
            set_comreq_send_data(&w.req, &wanted, sizeof wanted);
            if (const int16_t rc = w.run(); rc != kOk) return rc;
            const uint32_t length = w.length();
            const uint8_t* reply = w.reply();
            if (reply == nullptr || length < kReadHead) return kFailed;
            r->dwEntry1 = get_u32(reply);
            r->dwEntry2 = get_u32(reply + 4);
            r->dwEntry3 = get_u32(reply + 8);
            read = get_u32(reply + 12);
            whole = get_u32(reply + 16);
            r->byEntry4 = reply[20];
            uint32_t at = kReadHead;
            if ((read & kTextSymbol) != 0) take_reply_text(reply, length, &at, r->pszSymbol);
            for (int16_t i = 0; i < r->wCmtCount; ++i) {
                if ((read & (kTextComment0 << i)) != 0) take_reply_text(reply, length, &at, r->apszComment[i]);
            }
        }
        // A reply that brings none of the texts still wanted would be
        // asked again for ever.
        if ((read & wanted & whole) == 0 && (wanted & whole) != 0) return kFailed;
        wanted &= ~read;
        if ((wanted & whole) == 0) break;
    }
    return end_object_read(hwa, id, path, kSymCmtVersion, version);
}

int16_t write_scoped_symcmt(LibHandle* h, uint32_t id, uint32_t key1, uint32_t key2, const ScopedSymCmtRecord* r,
                            uint8_t mode) {
    return write_portions(h, kCmdWrite, id, key1, &key2, r, mode);
}

int16_t change_scoped_symcmt(LibHandle* h, uint32_t id, uint32_t key1, uint32_t* key2, const ScopedSymCmtRecord* r) {
    return write_portions(h, kCmdChange, id, key1, key2, r, 1);
}

int16_t delete_scoped_symcmt(LibHandle* h, uint32_t id, uint32_t key1, uint32_t key2) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = resolve_scoped_write(hwa, id, &path, &sem); rc != kOk) return rc;
    ServiceExchange w(hwa, kCmdDelete, path, sem, key1, key2);
    return w.run();
}

}  // namespace pmc

extern "C" {

int16_t pmc_get_scoped_symcmt(uint16_t handle, uint32_t id, uint32_t* selector1, uint32_t address,
                              uint32_t* selector2, uint32_t selector3, char* symbol, uint32_t symbol_size,
                              char* comment, uint32_t comment_size, uint32_t p3) {
    return pmc::pmc_front(handle, [&](LibHandle* h) {
        return pmc::get_scoped_symcmt(h, id, selector1, address, selector2, selector3, symbol, symbol_size, comment,
                                      comment_size, p3);
    });
}
int16_t pmc_search_scoped_symcmt_by_address(uint16_t handle, uint32_t id, uint32_t a, uint32_t b, uint32_t c,
                                            uint32_t d, uint32_t e, uint32_t* position, uint8_t* flag) {
    return pmc::pmc_front(handle, [&](LibHandle* h) {
        return pmc::search_scoped_symcmt_by_address(h, id, a, b, c, d, e, position, flag);
    });
}
int16_t pmc_search_scoped_symcmt_by_symbol(uint16_t handle, uint32_t id, uint32_t a, uint32_t b, const char* symbol,
                                           uint32_t c, uint32_t* position, uint8_t* flag) {
    return pmc::pmc_front(handle, [&](LibHandle* h) {
        return pmc::search_scoped_symcmt_by_symbol(h, id, a, b, symbol, c, position, flag);
    });
}
int16_t pmc_read_scoped_symcmt(uint16_t handle, uint32_t id, uint32_t key1, uint32_t key2,
                               ScopedSymCmtRecord* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_scoped_symcmt(h, id, key1, key2, record); });
}
int16_t pmc_write_scoped_symcmt(uint16_t handle, uint32_t id, uint32_t key1, uint32_t key2,
                                const ScopedSymCmtRecord* record, uint8_t mode) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::write_scoped_symcmt(h, id, key1, key2, record, mode); });
}
int16_t pmc_change_scoped_symcmt(uint16_t handle, uint32_t id, uint32_t key1, uint32_t* key2,
                                 const ScopedSymCmtRecord* record) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::change_scoped_symcmt(h, id, key1, key2, record); });
}
int16_t pmc_delete_scoped_symcmt(uint16_t handle, uint32_t id, uint32_t key1, uint32_t key2) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::delete_scoped_symcmt(h, id, key1, key2); });
}

}  // extern "C"
