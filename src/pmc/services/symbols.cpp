#include "src/pmc/services/symbols.h"

#include <cstring>

#include "src/pmc/core/addresses.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/core/node_setup.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/services/object_read.h"

namespace pmc {
namespace {

constexpr uint32_t kCmdLookup = 46;
constexpr uint32_t kCmdEntryCount = 47;
constexpr uint32_t kCmdDataSize = 48;
constexpr uint32_t kCmdRemain = 49;
constexpr uint32_t kCmdMaximum = 50;
constexpr uint32_t kCmdCommentSets = 51;
constexpr uint32_t kCmdSearchCommentSet = 52;
constexpr uint32_t kCmdReadEntry = 53;
constexpr uint32_t kCmdWriteEntry = 54;
constexpr uint32_t kCmdSearchPosition = 55;
constexpr uint32_t kCmdDelete = 56;
constexpr uint32_t kCmdSearchSymbol = 57;
constexpr uint32_t kCmdAssocSymbols = 58;
constexpr uint32_t kCmdMultiple = 133;
constexpr uint32_t kCmdAssocSymCmts = 134;
constexpr uint32_t kCmdObjectVersion = 138;
constexpr uint32_t kCmdCurrentComment = 159;

constexpr int16_t kNoProgress = 10;
constexpr uint32_t kSearchBySymbol = 1;

constexpr uint32_t kFlagByte = 0x1;
constexpr uint32_t kFlagMode = 0x10;
constexpr uint32_t kFlagSymbol = 0x100;
constexpr uint32_t kFlagComment0 = 0x1000;

constexpr uint32_t kEntryHeader = 8;
constexpr uint32_t kItemHeader = 16;
constexpr uint32_t kMultiHead = 48;
constexpr uint32_t kMultiWindowBytes = 384;
constexpr uint32_t kStartIsText = 2;
constexpr uint32_t kStartIsAddress = 1;
constexpr uint32_t kAssocHead = 24;
constexpr uint32_t kVarInfoBytes = 44;
constexpr int32_t kBytePosition = -1;
constexpr int32_t kBits = 8;
constexpr uint32_t kAssocTexts = 9;

void put_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t get_u32(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// The permission read: a valid id is required.
int16_t begin_permission_read(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* sem) {
    uint32_t target = kSymCmtTarget;
    if (check_cur_perm_read(hwa, id, &target) != kPermOk) return kPermissionRefused;
    *path = get_perm_pmc_path(hwa, id);
    if (!path_below_count(hwa, *path)) return kNotConfigured;
    *sem = get_perm_semaphore(hwa, id);
    return kOk;
}

// An object read of one command whose reply is exactly `length` bytes into
// `buffer`, handed to `store` before the closing check.
template <typename Store>
int16_t object_read_exact(LibHandle* h, uint32_t id, uint32_t command, void* buffer, uint32_t length, Store store) {
    ServiceCall call(h);
    if (buffer == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0;
    uint16_t version = 0;
    if (const int16_t rc = begin_object_read(hwa, id, kSymCmtVersion, kSymCmtTarget, &path, &version); rc != kOk) {
        return rc;
    }
    {
        ServiceExchange w(hwa, command, path, get_perm_semaphore(hwa, id));
        if (const int16_t rc = w.run_exact(buffer, length); rc != kOk) return rc;
    }
    store();
    return end_object_read(hwa, id, path, kSymCmtVersion, version);
}

// One u32 straight into the caller's field.
int16_t object_read_u32(LibHandle* h, uint32_t id, uint32_t command, uint32_t* out) {
    return object_read_exact(h, id, command, out, 4, [] {});
}

// Version only: the reply of one command on `path` in the exchange buffer,
// handed to `store` after a successful exchange.
template <typename Store>
int16_t version_only_read(PmcHandleWorkArea* hwa, uint32_t path, uint32_t command, uint32_t p1, uint32_t p2,
                          Store store) {
    if (!path_below_count(hwa, path)) return kNotConfigured;
    uint16_t version = 0;
    if (const int16_t rc = rd_pmc_object_version(hwa, path, kSymCmtVersion, &version); rc != kOk) return rc;
    {
        ServiceExchange w(hwa, command, path, p1, p2);
        if (const int16_t rc = w.run(); rc != kOk) return rc;
        store(w.reply(), w.length());
    }
    return end_object_read(hwa, 0, path, kSymCmtVersion, version);
}

// Send data of command 54.
struct EntryWrite {
    const SymCmtEntryRecord* entry;
};

uint32_t put_symcmt_entry(uint8_t* out, uint32_t capacity, ComReq* req) {
    const SymCmtEntryRecord* e = static_cast<EntryWrite*>(get_comreq_producer_arg(req))->entry;
    if (capacity < 4) return 0;
    put_u32(out, e->dwAdr);
    uint32_t n = 4;
    if (e->pszSymbol != nullptr && !put_text(out, capacity, &n, e->pszSymbol)) return 0;
    char* const* comments = e->apszComment;
    for (int16_t i = 0; i < e->wCmtCount; ++i) {
        if (comments[i] != nullptr && !put_text(out, capacity, &n, comments[i])) return 0;
    }
    return n;
}

// State of a batch read (command 133).
struct MultiRead {
    const SymCmtCondition* condition;
    const SymCmtReadInfo* info;
};

uint32_t put_multi_symcmt_request(uint8_t* out, uint32_t capacity, ComReq* req) {
    const MultiRead* m = static_cast<MultiRead*>(get_comreq_producer_arg(req));
    const SymCmtCondition* c = m->condition;
    const SymCmtStart* s = c->pStart;
    if (capacity < kMultiHead) return 0;
    std::memset(out, 0, kMultiHead);
    const bool start_text = s->dwKind == kStartIsText;
    put_u32(out + 0, s->dwKind);
    put_u32(out + 4, s->dwStart1);
    put_u32(out + 8, s->dwStart2);
    // A start text travels behind the head; its PC address is nothing the
    // controller can use.
    put_u32(out + 12, start_text ? 0 : s->u.dwStartAdr);
    put_u32(out + 16, c->dwCond1);
    put_u32(out + 20, c->dwCond2);
    put_u32(out + 24, c->dwCond3);
    put_u32(out + 28, c->dwOrder);
    put_u32(out + 32, static_cast<uint32_t>(m->info->iSymbolSize));
    put_u32(out + 36, static_cast<uint32_t>(m->info->iCommentSize));
    put_u32(out + 40, m->info->dwReadOpt);
    out[44] = c->pKey->byKeyOpt1;
    out[45] = c->pKey->byKeyOpt2;
    uint32_t n = kMultiHead;
    if (!put_text(out, capacity, &n, c->pKey->pszKey)) return 0;
    if (!put_text(out, capacity, &n, start_text ? s->u.pszStartText : nullptr)) return 0;
    return n;
}

// Stores entries of one batch reply from item `*stored` on; -6 for an item
// without its whole header.
int16_t unpack_multi_symcmts(const uint8_t* reply, uint32_t length, SymCmtReadInfo* info, int32_t wanted,
                             int32_t* stored) {
    uint32_t at = 0;
    while (*stored < wanted && at < length) {
        if (length - at < kItemHeader) return kFailed;
        SymCmtItem& item = info->pItems[*stored];
        std::memcpy(item.adwEntry, reply + at, kItemHeader);
        at += kItemHeader;
        copy_reply_text(reply, length, &at, item.pszSymbol, room_of_signed(info->iSymbolSize));
        copy_reply_text(reply, length, &at, item.pszComment, room_of_signed(info->iCommentSize));
        ++*stored;
    }
    return kOk;
}

// State of an association read (command 134).
struct AssocRead {
    const SymCmtKeyText* key;
    const AssocSymCmtRecord* record;
    int32_t next;
};

uint32_t put_assoc_symcmt_request(uint8_t* out, uint32_t capacity, ComReq* req) {
    const AssocRead* a = static_cast<AssocRead*>(get_comreq_producer_arg(req));
    if (capacity < kAssocHead) return 0;
    std::memset(out, 0, kAssocHead);
    put_u32(out + 0, static_cast<uint32_t>(a->record->iSymbolSize));
    put_u32(out + 4, static_cast<uint32_t>(a->record->iCommentSize));
    put_u32(out + 8, a->record->dwAssocOpt1);
    put_u32(out + 12, static_cast<uint32_t>(a->next));
    put_u32(out + 16, a->record->dwAssocOpt2);
    out[20] = a->key->byKeyOpt1;
    out[21] = a->key->byKeyOpt2;
    uint32_t n = kAssocHead;
    return put_text(out, capacity, &n, a->key->pszKey) ? n : 0;
}

// 0 when the reply took the position further, 10 when not, -6 for a reply
// without its header.
int16_t unpack_assoc_symcmts(AssocSymCmtRecord* r, const uint8_t* reply, uint32_t length, int32_t* position) {
    if (length < kVarInfoBytes) return kFailed;
    uint32_t word[11];
    std::memcpy(word, reply, sizeof word);
    uint32_t at = kVarInfoBytes;
    const int32_t from = *position;
    while (at < length && *position < kBits) {
        char* symbol = nullptr;
        char* comment = nullptr;
        if (*position == kBytePosition) {
            r->dwByteInfo = word[0];
            r->dwInfo9 = word[9];
            r->dwInfo10 = word[10];
            symbol = r->pszByteSymbol;
            comment = r->pszByteComment;
        } else {
            r->adwBitInfo[*position] = word[1 + *position];
            symbol = r->apszBitSymbol[*position];
            comment = r->apszBitComment[*position];
        }
        copy_reply_text(reply, length, &at, symbol, room_of_signed(r->iSymbolSize));
        copy_reply_text(reply, length, &at, comment, room_of_signed(r->iCommentSize));
        ++*position;
    }
    return *position != from ? kOk : kNoProgress;
}

}  // namespace

int16_t resolve_symcmt_path(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* sem, uint16_t* version,
                            bool path_given) {
    uint32_t p = path_given ? *path : hwa->wCurrentPath;
    uint32_t s = 0;
    int16_t rc = kOk;
    *version = 0;
    if (id != 0) {
        uint32_t target = kSymCmtTarget;
        const uint32_t check = check_cur_perm_read(hwa, id, &target);
        if (check == kPermOk) {
            const uint32_t held = get_perm_pmc_path(hwa, id);
            s = get_perm_semaphore(hwa, id);
            rc = path_given && held != p ? kPermissionRefused : kOk;
            p = held;
        } else {
            rc = check == kPermChangedVersion ? kVersionChanged : kPermissionRefused;
        }
    } else {
        rc = rd_pmc_object_version(hwa, p, kSymCmtVersion, version);
    }
    if (rc == kOk && !path_below_count(hwa, p)) rc = kNotConfigured;
    *path = p;
    *sem = s;
    return rc;
}

void copy_symcmt_texts(const uint8_t* reply, uint32_t length, char* symbol, uint32_t symbol_size, char* comment,
                       uint32_t comment_size) {
    uint32_t at = 0;
    copy_reply_text(reply, length, &at, symbol, room_of_unsigned(symbol_size));
    copy_reply_text(reply, length, &at, comment, room_of_unsigned(comment_size));
}

int16_t get_symcmt_by_adr(LibHandle* h, uint32_t pmc_adr, uint32_t kind, char* symbol, uint32_t symbol_size,
                          char* comment, uint32_t comment_size) {
    ServiceCall call(h);
    return version_only_read(call.hwa(), adr_path(pmc_adr), kCmdLookup, pmc_adr, kind,
                             [&](const uint8_t* reply, uint32_t length) {
                                 copy_symcmt_texts(reply, length, symbol, symbol_size, comment, comment_size);
                             });
}

int16_t get_current_comment(LibHandle* h, uint32_t id, uint32_t* value) {
    ServiceCall call(h);
    if (value == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    uint16_t version = 0;
    if (const int16_t rc = resolve_symcmt_path(hwa, id, &path, &sem, &version, false); rc != kOk) return rc;
    ServiceExchange w(hwa, kCmdCurrentComment, path, sem);
    return w.run_exact(value, 4);
}

int16_t get_symcmt_entry_count(LibHandle* h, uint32_t id, uint32_t* count) {
    return object_read_u32(h, id, kCmdEntryCount, count);
}

int16_t get_symcmt_data_size(LibHandle* h, uint32_t id, uint32_t* size1, uint32_t* size2) {
    uint32_t sizes[2] = {};
    const bool given = size1 != nullptr && size2 != nullptr;
    return object_read_exact(h, id, kCmdDataSize, given ? sizes : nullptr, sizeof sizes, [&] {
        *size1 = sizes[0];
        *size2 = sizes[1];
    });
}

int16_t get_symcmt_remain_memory(LibHandle* h, uint32_t id, uint32_t* remain) {
    return object_read_u32(h, id, kCmdRemain, remain);
}

int16_t get_symbol_object_version(LibHandle* h, uint32_t id, uint32_t* version) {
    return object_read_u32(h, id, kCmdObjectVersion, version);
}

int16_t get_symcmt_maximum_size(LibHandle* h, uint32_t* max1, uint32_t* max2) {
    ServiceCall call(h);
    if (max1 == nullptr || max2 == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    const uint32_t path = hwa->wCurrentPath;
    if (!path_below_count(hwa, path)) return kNotConfigured;
    uint32_t sizes[2] = {};
    ServiceExchange w(hwa, kCmdMaximum, path);
    if (const int16_t rc = w.run_exact(sizes, sizeof sizes); rc != kOk) return rc;
    *max1 = sizes[0];
    *max2 = sizes[1];
    return kOk;
}

namespace {
// Path resolution, one exchange straight into `out`, the closing check.
int16_t resolved_read(LibHandle* h, uint32_t id, uint32_t command, uint32_t p2, uint32_t p3, uint32_t* out) {
    ServiceCall call(h);
    if (out == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    uint16_t version = 0;
    if (const int16_t rc = resolve_symcmt_path(hwa, id, &path, &sem, &version, false); rc != kOk) return rc;
    {
        ServiceExchange w(hwa, command, path, sem, p2, p3);
        if (const int16_t rc = w.run_exact(out, 4); rc != kOk) return rc;
    }
    return end_object_read(hwa, id, path, kSymCmtVersion, version);
}
}  // namespace

int16_t get_available_comment_set(LibHandle* h, uint32_t id, uint32_t* sets) {
    return resolved_read(h, id, kCmdCommentSets, 0, 0, sets);
}

int16_t search_comment_set(LibHandle* h, uint32_t id, uint32_t key1, uint32_t key2, uint32_t* set) {
    return resolved_read(h, id, kCmdSearchCommentSet, key1, key2, set);
}

int16_t read_symcmt_entry(LibHandle* h, uint32_t id, uint32_t position, SymCmtEntryRecord* entry) {
    ServiceCall call(h);
    if (entry == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0;
    uint16_t version = 0;
    if (const int16_t rc = begin_object_read(hwa, id, kSymCmtVersion, kSymCmtTarget, &path, &version); rc != kOk) {
        return rc;
    }
    {
        ServiceExchange w(hwa, kCmdReadEntry, path, get_perm_semaphore(hwa, id), position);
        if (const int16_t rc = w.run(); rc != kOk) return rc;
        const uint8_t* reply = w.reply();
        const uint32_t length = w.length();
        if (length != 0) {
            uint8_t head[kEntryHeader] = {};
            std::memcpy(head, reply, length < kEntryHeader ? length : kEntryHeader);
            entry->dwAdr = get_u32(head);
            std::memcpy(&entry->wType, head + 4, 2);
            uint32_t at = kEntryHeader;
            take_reply_text(reply, length, &at, entry->pszSymbol);
            char** comments = entry->apszComment;
            for (int16_t i = 0; i < entry->wCmtCount; ++i) take_reply_text(reply, length, &at, comments[i]);
        }
    }
    return end_object_read(hwa, id, path, kSymCmtVersion, version);
}

int16_t write_symcmt_entry(LibHandle* h, uint32_t id, uint32_t position, const SymCmtEntryRecord* entry,
                           uint8_t mode) {
    ServiceCall call(h);
    if (entry == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    if (!may_write_object(hwa, id, kSymCmtTarget)) return kPermissionRefused;
    if (entry->wType > 1) {
        hwa->wDetailNumber = 1;
        return kBadData;
    }
    // The flags name comments 0 to 19 only; more would travel unnamed.
    if (entry->wCmtCount < 0 || entry->wCmtCount > kMaxComments) return kOutOfRange;
    uint32_t flags = entry->wType == 1 ? kFlagByte : 0;
    if (mode == 1) flags |= kFlagMode;
    if (entry->pszSymbol != nullptr) flags |= kFlagSymbol;
    for (int16_t i = 0; i < entry->wCmtCount; ++i) {
        if (entry->apszComment[i] != nullptr) flags |= kFlagComment0 << i;
    }
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = object_write_path(hwa, id, &path, &sem); rc != kOk) return rc;
    EntryWrite arg{entry};
    ServiceExchange w(hwa, kCmdWriteEntry, path, sem, position, flags);
    set_comreq_send_producer(&w.req, put_symcmt_entry, &arg);
    return w.run();
}

int16_t search_symcmt_entry_position(LibHandle* h, uint32_t id, uint32_t key, int8_t option, uint32_t* position,
                                     uint8_t* flag) {
    ServiceCall call(h);
    if (position == nullptr || flag == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_permission_read(hwa, id, &path, &sem); rc != kOk) return rc;
    uint8_t pos[8] = {};
    {
        ServiceExchange w(hwa, kCmdSearchPosition, path, sem, key, static_cast<uint32_t>(int32_t{option}));
        if (const int16_t rc = w.run_exact(pos, sizeof pos); rc != kOk) return rc;
    }
    *position = get_u32(pos);
    *flag = pos[4];
    return map_perm_check_result(recheck_perm_read(hwa, id));
}

int16_t search_symcmt_entry_by_symbol(LibHandle* h, uint32_t id, const char* symbol, uint32_t* position) {
    ServiceCall call(h);
    if (symbol == nullptr || position == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_permission_read(hwa, id, &path, &sem); rc != kOk) return rc;
    const size_t length = std::strlen(symbol) + 1;
    if (length > kExchangeBufferSize) return kFailed;
    {
        ServiceExchange w(hwa, kCmdSearchSymbol, path, sem, kSearchBySymbol);
        set_comreq_send_data(&w.req, symbol, static_cast<uint32_t>(length));
        if (const int16_t rc = w.run_exact(position, 4); rc != kOk) return rc;
    }
    return map_perm_check_result(recheck_perm_read(hwa, id));
}

int16_t delete_symcmt(LibHandle* h, uint32_t id, uint32_t position) {
    ServiceCall call(h);
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0, sem = 0;
    if (const int16_t rc = begin_object_write(hwa, id, kSymCmtTarget, &path, &sem); rc != kOk) return rc;
    ServiceExchange w(hwa, kCmdDelete, path, sem, position);
    return w.run();
}

int16_t delete_symcmt_entry(LibHandle* h, uint32_t id, uint32_t position) {
    if (static_cast<int32_t>(position) < 0) {
        ServiceCall call(h);
        return kOutOfRange;
    }
    return delete_symcmt(h, id, position);
}

int16_t get_all_associated_symbols(LibHandle* h, uint32_t pmc_adr, char** symbols, uint32_t size) {
    ServiceCall call(h);
    if (symbols == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    const int64_t room = room_of_signed(static_cast<int32_t>(size));
    return version_only_read(hwa, hwa->wCurrentPath, kCmdAssocSymbols, pmc_adr, 0,
                             [&](const uint8_t* reply, uint32_t length) {
                                 uint32_t at = 0;
                                 for (uint32_t k = 0; k < kAssocTexts && at < length; ++k) {
                                     copy_reply_text(reply, length, &at, symbols[k], room);
                                 }
                             });
}

int16_t get_multiple_symcmts(LibHandle* h, uint32_t id, SymCmtCondition* condition, SymCmtReadInfo* info) {
    ServiceCall call(h);
    if (condition == nullptr || info == nullptr || condition->pStart == nullptr || condition->pKey == nullptr) {
        return kBadData;
    }
    if (info->iCount > 0 && info->pItems == nullptr) return kBadData;
    const int64_t divisor = int64_t{info->iSymbolSize} + info->iCommentSize + kItemHeader;
    if (divisor <= 0) return kTooLong;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0;
    uint16_t version = 0;
    if (const int16_t rc = begin_object_read(hwa, id, kSymCmtVersion, kSymCmtTarget, &path, &version); rc != kOk) {
        return rc;
    }
    const bool descending = (condition->dwOrder & 1u) != 0;
    const int32_t wanted = info->iCount;
    const int64_t per_exchange = kMultiWindowBytes / divisor;
    const uint32_t sem = get_perm_semaphore(hwa, id);
    int32_t stored = 0;
    int16_t rc = kOk;
    MultiRead arg{condition, info};
    while (stored < wanted) {
        const int64_t rest = wanted - stored;
        const uint32_t n = static_cast<uint32_t>(rest < per_exchange ? rest : per_exchange);
        ServiceExchange w(hwa, kCmdMultiple, path, sem, n);
        set_comreq_send_producer(&w.req, put_multi_symcmt_request, &arg);
        if ((rc = w.run()) != kOk) break;
        if (w.length() == 0) break;
        const int32_t before = stored;
        rc = unpack_multi_symcmts(w.reply(), w.length(), info, wanted, &stored);
        if (stored != before) {
            const uint32_t last = info->pItems[stored - 1].adwEntry[0];
            SymCmtStart* s = condition->pStart;
            s->dwKind = kStartIsAddress;
            s->u.pszStartText = nullptr;
            s->u.dwStartAdr = descending ? last - 1 : last + 1;
        }
        if (rc != kOk) break;
    }
    info->iCount = stored;
    if (rc != kOk) return rc;
    return end_object_read(hwa, id, path, kSymCmtVersion, version);
}

int16_t get_all_associated_symcmts(LibHandle* h, uint32_t id, uint32_t p2, uint32_t p3, const SymCmtKeyText* key,
                                   AssocSymCmtRecord* record) {
    ServiceCall call(h);
    if (key == nullptr || record == nullptr) return kBadData;
    PmcHandleWorkArea* hwa = call.hwa();
    uint32_t path = 0;
    uint16_t version = 0;
    if (const int16_t rc = begin_object_read(hwa, id, kSymCmtVersion, kSymCmtTarget, &path, &version); rc != kOk) {
        return rc;
    }
    const uint32_t sem = get_perm_semaphore(hwa, id);
    AssocRead arg{key, record, kBytePosition};
    int32_t position = kBytePosition;
    while (position < kBits) {
        ServiceExchange w(hwa, kCmdAssocSymCmts, path, sem, p2, p3);
        set_comreq_send_producer(&w.req, put_assoc_symcmt_request, &arg);
        if (const int16_t rc = w.run(); rc != kOk) return rc;
        if (const int16_t rc = unpack_assoc_symcmts(record, w.reply(), w.length(), &position); rc != kOk) return rc;
        arg.next = position;
    }
    return end_object_read(hwa, id, path, kSymCmtVersion, version);
}

}  // namespace pmc

extern "C" {

int16_t pmc_get_symcmt_bit(uint16_t handle, uint32_t address, char* symbol, uint32_t symbol_size, char* comment,
                           uint32_t comment_size) {
    return pmc::pmc_front(handle, [&](LibHandle* h) {
        return pmc::get_symcmt_by_adr(h, address, 0, symbol, symbol_size, comment, comment_size);
    });
}
int16_t pmc_get_symcmt_byte(uint16_t handle, uint32_t address, char* symbol, uint32_t symbol_size, char* comment,
                            uint32_t comment_size) {
    return pmc::pmc_front(handle, [&](LibHandle* h) {
        return pmc::get_symcmt_by_adr(h, address, 1, symbol, symbol_size, comment, comment_size);
    });
}
int16_t pmc_get_current_comment(uint16_t handle, uint32_t id, uint32_t* value) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_current_comment(h, id, value); });
}
int16_t pmc_get_symcmt_entry_count(uint16_t handle, uint32_t id, uint32_t* count) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_symcmt_entry_count(h, id, count); });
}
int16_t pmc_get_symcmt_data_size(uint16_t handle, uint32_t id, uint32_t* size1, uint32_t* size2) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_symcmt_data_size(h, id, size1, size2); });
}
int16_t pmc_get_symcmt_remain_memory(uint16_t handle, uint32_t id, uint32_t* remain) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_symcmt_remain_memory(h, id, remain); });
}
int16_t pmc_get_symcmt_maximum_size(uint16_t handle, uint32_t* max1, uint32_t* max2) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_symcmt_maximum_size(h, max1, max2); });
}
int16_t pmc_get_available_comment_set(uint16_t handle, uint32_t id, uint32_t* sets) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_available_comment_set(h, id, sets); });
}
int16_t pmc_search_comment_set(uint16_t handle, uint32_t id, uint32_t key1, uint32_t key2, uint32_t* set) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::search_comment_set(h, id, key1, key2, set); });
}
int16_t pmc_read_symcmt_entry(uint16_t handle, uint32_t id, uint32_t position, SymCmtEntryRecord* entry) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::read_symcmt_entry(h, id, position, entry); });
}
int16_t pmc_write_symcmt_entry(uint16_t handle, uint32_t id, uint32_t position, const SymCmtEntryRecord* entry,
                               uint8_t mode) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::write_symcmt_entry(h, id, position, entry, mode); });
}
int16_t pmc_search_symcmt_entry_position(uint16_t handle, uint32_t id, uint32_t key, int8_t option,
                                         uint32_t* position, uint8_t* flag) {
    return pmc::pmc_front(handle, [&](LibHandle* h) {
        return pmc::search_symcmt_entry_position(h, id, key, option, position, flag);
    });
}
int16_t pmc_search_symcmt_entry_by_symbol(uint16_t handle, uint32_t id, const char* symbol, uint32_t* position) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::search_symcmt_entry_by_symbol(h, id, symbol, position); });
}
int16_t pmc_delete_symcmt_entry(uint16_t handle, uint32_t id, uint32_t position) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::delete_symcmt_entry(h, id, position); });
}
int16_t pmc_delete_all_symcmt_data(uint16_t handle, uint32_t id) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::delete_symcmt(h, id, pmc::kDeleteAllEntries); });
}
int16_t pmc_get_all_associated_symbols(uint16_t handle, uint32_t address, char** symbols, uint32_t size) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::get_all_associated_symbols(h, address, symbols, size); });
}
int16_t pmc_get_multiple_symcmts(uint16_t handle, uint32_t id, SymCmtCondition* condition, SymCmtReadInfo* info) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_multiple_symcmts(h, id, condition, info); });
}
int16_t pmc_get_all_associated_symcmts(uint16_t handle, uint32_t id, uint32_t p2, uint32_t p3,
                                       const SymCmtKeyText* key, AssocSymCmtRecord* record) {
    return pmc::pmc_front(handle,
                          [&](LibHandle* h) { return pmc::get_all_associated_symcmts(h, id, p2, p3, key, record); });
}
int16_t pmc_get_symbol_object_version(uint16_t handle, uint32_t id, uint32_t* version) {
    return pmc::pmc_front(handle, [&](LibHandle* h) { return pmc::get_symbol_object_version(h, id, version); });
}

}  // extern "C"
