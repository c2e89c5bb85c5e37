// The display entries: one guard over the gateway's, the callers' records
// turned from big-endian to host order and back, one operation each.
#include "src/display/display_entries.h"

#include <cstring>
#include <vector>

#include "src/frame/results.h"
#include "src/display/display.h"
#include "src/display/display_stream.h"
#include "src/frame/packet.h"
#include "src/gateway/work_area.h"
#include "src/pmc/core/signals.h"
#include "src/settings/params.h"
#include "src/state/sysinfo.h"

namespace gateway::display {
namespace {

LibHandle* area(GatewayWorkArea* w) { return reinterpret_cast<LibHandle*>(w); }

constexpr uint16_t kBadArgument = 2;

// What an entry needs of the emulation. Every entry but the open needs the
// emulation this work area's node opened; an entry that changes it is
// refused (busy) while another area's stop is pending, before it writes
// anything; the file service needs the area's own open or attach.
enum EntryNeeds : uint8_t {
    kReads = 0,
    kOpens = 1,    // finds the area itself
    kChanges = 2,  // changes the emulation
    kBlock = 4,    // works in the area's file-request block
};

constexpr uint16_t kBusyWord = static_cast<uint16_t>(frame::kBusy);

// The gateway's guard with the entry's one error word.
template <typename F>
int32_t guarded(GatewayWorkArea* w, uint16_t* err, bool args_ok, uint8_t needs, F&& body) {
    if (err == nullptr) return -1;
    if (w == nullptr || !args_ok) {
        *err = kBadArgument;
        return -1;
    }
    uint16_t d1 = 0, d2 = 0;
    const ErrorWords e{err, &d1, &d2};
    try {
        return gateway_guarded(area(w), e, [&](LibHandle* h) -> int32_t {
            if ((needs & (kOpens | kChanges)) != 0 && stop_held_by_other(h)) {
                *err = kBusyWord;
                return -1;
            }
            if ((needs & kOpens) == 0 && !owns_emulation(h)) {
                *err = kNoArea;
                return -1;
            }
            if ((needs & kBlock) != 0 && !area_attached(h)) {
                *err = kNoArea;
                return -1;
            }
            return body(h);
        });
    } catch (...) {
        *err = static_cast<uint16_t>(frame::kSystemError);
        return -1;
    }
}

// err = result; -1 when it is not 0.
int32_t reported(uint16_t* err, int16_t r) {
    *err = static_cast<uint16_t>(r);
    return r != 0 ? -1 : 0;
}

uint16_t be16_at(const void* p) { return swap_word(load_packet_u16(p)); }
uint32_t be32_at(const void* p) { return swap_dword(load_packet_u32(p)); }

// A directory entry record (25 bytes) in host order.
DirEntryRecord dir_entry(const uint8_t* p) {
    DirEntryRecord e{};
    e.first = be32_at(p);
    e.word1 = be16_at(p + 4);
    e.word2 = be16_at(p + 6);
    e.size = be32_at(p + 8);
    std::memcpy(e.name, p + 12, sizeof e.name);
    return e;
}

// One parameter's first value, by the range reader.
int16_t read_parameter(LibHandle* h, uint32_t number, int32_t* value) {
    alignas(8) uint8_t record[settings::kMaxRecordBytes] = {};
    uint32_t start = number, end = number, count = 1;
    auto* r = reinterpret_cast<settings::ParamRangeRecord*>(record);
    const int16_t result = settings::read_prm_records(h, &start, 0, &end, &count, r);
    if (result != frame::kOk) return result;
    if (count == 0) return frame::kBadNumber;
    *value = settings::range_values(r)[0].iValue;
    return frame::kOk;
}

}  // namespace

int32_t display_open(GatewayWorkArea* w, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kOpens, [&](LibHandle* h) { return reported(err, open_display_emulation(h)); });
}

int32_t display_close(GatewayWorkArea* w, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kChanges, [&](LibHandle* h) { return reported(err, close_display_emulation(h)); });
}

int32_t display_start(GatewayWorkArea* w, const void*, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kChanges, [&](LibHandle* h) { return reported(err, start_display_emulation(h)); });
}

int32_t display_post_stop(GatewayWorkArea* w, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kChanges, [&](LibHandle* h) { return reported(err, post_display_stop(h)); });
}

int32_t display_poll_stop(GatewayWorkArea* w, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kChanges, [&](LibHandle* h) { return reported(err, poll_display_stop(h)); });
}

int32_t display_update_map(GatewayWorkArea* w, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kChanges | kBlock, [&](LibHandle* h) { return update_display_map(h), 0; });
}

int32_t display_bump_counter(GatewayWorkArea* w, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kChanges, [&](LibHandle* h) { return bump_display_counter(h), 0; });
}

int32_t display_put_key(GatewayWorkArea* w, const void* key, uint16_t* err, uint16_t) {
    return guarded(w, err, key != nullptr, kChanges, [&](LibHandle* h) {
        const auto* p = static_cast<const uint8_t*>(key);
        return put_display_key(h, be16_at(p), be16_at(p + 2), be16_at(p + 4)), 0;
    });
}

int32_t display_put_pointer(GatewayWorkArea* w, const void* pointer, uint16_t* err, uint16_t) {
    return guarded(w, err, pointer != nullptr, kChanges, [&](LibHandle* h) {
        const auto* p = static_cast<const uint8_t*>(pointer);
        return put_display_pointer(h, be16_at(p), be16_at(p + 2), be16_at(p + 4)), 0;
    });
}

int32_t display_apply_writes(GatewayWorkArea* w, void* request, uint32_t bytes, uint16_t* err, uint16_t) {
    return guarded(w, err, request != nullptr && bytes >= 2, kChanges, [&](LibHandle* h) -> int32_t {
        auto* base = static_cast<uint8_t*>(request);
        const uint16_t count = be16_at(base);
        // Every record is checked before anything is written: it lies inside
        // the request, holds whole words, and names an even offset whose
        // words stay inside the communication area.
        uint32_t at = 2;
        for (uint16_t i = 0; i < count; ++i) {
            if (bytes - at < 6) return *err = kBadArgument, -1;
            const uint16_t length = be16_at(base + at);
            const uint32_t offset = be32_at(base + at + 2);
            if (length < 6 || length % 2 != 0 || length > bytes - at || offset % 2 != 0 || offset > kAreaBytes ||
                length - 6u > kAreaBytes - offset)
                return *err = kBadArgument, -1;
            at += length;
        }
        *err = 0;
        at = 2;
        std::vector<uint16_t> words;
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t length = be16_at(base + at);
            const uint32_t offset = be32_at(base + at + 2);
            const uint32_t n = (length - 6u) / 2;
            words.resize(n);
            for (uint32_t k = 0; k < n; ++k) {
                uint8_t* word = base + at + 6 + 2 * k;
                swap_field(word, 2);  // the caller's data in host order, in place
                words[k] = load_packet_u16(word);
            }
            apply_remote_display_writes(h, offset, words.data(), 2 * n);
            at += length;
        }
        return 0;
    });
}

int32_t display_read_stream(GatewayWorkArea* w, void* buffer, uint32_t bytes, uint16_t* err, uint16_t) {
    // A buffer the stream made holds its count word and whole records.
    const bool args_ok = buffer != nullptr && bytes <= kStreamBufferBytes && bytes != 1 && bytes % 2 == 0;
    return guarded(w, err, args_ok, kChanges, [&](LibHandle* h) -> int32_t {
        auto* base = static_cast<uint8_t*>(buffer);
        uint32_t n = bytes;
        if (n == 0) {
            store_packet_u16(base, 0);
            n = 2;
        }
        uint16_t room = static_cast<uint16_t>(kStreamBufferBytes - n);
        uint16_t count = 0;
        *err = static_cast<uint16_t>(stream_display_updates(h, base + n, &room, &count));
        const uint32_t start = n;
        n += room;
        if (n <= 2) return 0;
        for (uint32_t i = start; i + 1 < n; i += 2) swap_field(base + i, 2);
        store_packet_u16(base, swap_word(static_cast<uint16_t>(be16_at(base) + count)));
        return static_cast<int32_t>(n);
    });
}

int32_t display_read_status(GatewayWorkArea* w, void* record, uint16_t* err, uint16_t) {
    return guarded(w, err, record != nullptr, kReads, [&](LibHandle* h) -> int32_t {
        uint16_t bits = 1 | 16 | 32 | 64 | 128;
        int32_t p9968 = 0, p3100 = 0;
        int16_t r = read_parameter(h, 9968, &p9968);
        if (r == frame::kOk) r = read_parameter(h, 3100, &p3100);
        *err = static_cast<uint16_t>(r);
        if (r != frame::kOk) return -1;
        if (p9968 & (1 << 4)) bits |= 2;
        if ((p3100 & (1 << 3)) == 0) bits |= 8;
        uint16_t mode = 0;
        r = read_display_mode(h, &mode);
        *err = static_cast<uint16_t>(r);
        if (r != frame::kOk) return -1;
        SystemInfoRecord info{};
        r = state::read_sysinfo(h, &info);
        *err = static_cast<uint16_t>(r);
        if (r != frame::kOk) return -1;
        auto* out = static_cast<uint8_t*>(record);
        store_packet_u16(out, swap_word(bits));
        store_packet_u16(out + 2, swap_word(mode));
        info.wNodeFlags = swap_word(info.wNodeFlags);
        info.wMaxAxes = swap_word(info.wMaxAxes);
        static_assert(sizeof info == 18, "the system record of the status");
        std::memcpy(out + 4, &info, sizeof info);
        return static_cast<int32_t>(kStatusRecordBytes);
    });
}

int32_t display_read_pmc_bit(GatewayWorkArea* w, uint16_t area_code, uint16_t byte_number, uint16_t bit_number,
                             uint8_t* out, uint16_t* err, uint16_t) {
    return guarded(w, err, out != nullptr, kReads, [&](LibHandle* h) -> int32_t {
        uint8_t b = 0;
        if (pmc::rd_pmc_range(h, area_code, 0, byte_number, byte_number, 1, &b) != frame::kOk) return -1;
        const uint32_t bit = bit_number % 32u;
        *out = bit < 8 && (b >> bit) & 1 ? 1 : 0;
        return 0;
    });
}

int32_t display_read_aux(GatewayWorkArea* w, uint16_t* out, uint16_t* err, uint16_t) {
    return guarded(w, err, out != nullptr, kReads, [&](LibHandle* h) { return read_display_aux_word(h, out), 0; });
}

int32_t display_write_aux(GatewayWorkArea* w, uint16_t value, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kChanges, [&](LibHandle* h) { return write_display_aux_word(h, value), 0; });
}

int32_t display_attach(GatewayWorkArea* w, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kChanges, [&](LibHandle* h) -> int32_t {
        const int16_t r = attach_display_handle(h);
        if (r != frame::kOk) return *err = static_cast<uint16_t>(r), -1;
        return 0;
    });
}

int32_t display_answer_pending(GatewayWorkArea* w, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kBlock, [&](LibHandle* h) { return reply_display_file_request(h, 30), 0; });
}

int32_t display_wait_file_request(GatewayWorkArea* w, uint16_t* kind, void* report, uint16_t* err, uint16_t) {
    return guarded(w, err, kind != nullptr && report != nullptr, kBlock, [&](LibHandle* h) -> int32_t {
        char name[kFileNameChars + 1] = {};
        uint8_t code = 0;
        const int16_t r = wait_display_file_request(h, &code, name);
        if (r == kDisplayClosed) {
            *kind = 5;
            return 0;
        }
        if (r != frame::kOk) return -1;
        auto* out = static_cast<uint8_t*>(report);
        const size_t n = std::strlen(name) + 1;
        switch (code) {
            case 3:
            case 4:
                *kind = code == 3 ? 4 : 3;
                store_packet_u16(out, swap_word(1));
                store_packet_u16(out + 2, swap_word(1));
                std::memcpy(out + 4, name, n);
                return 0;
            case 8:
            case 36:
                *kind = code == 8 ? 2 : 1;
                std::memcpy(out, name, n);
                return 0;
            default:
                // Data, close and directory requests belong to the operations
                // that serve an open file or listing.
                reply_display_file_request(h, 129);
                return -1;
        }
    });
}

int32_t display_answer_file_request(GatewayWorkArea* w, uint16_t kind, uint16_t code, void* record, uint16_t,
                                    uint16_t* err, uint16_t) {
    const bool needs_record = code == 0 && (kind == 1 || kind == 3);
    return guarded(w, err, !needs_record || record != nullptr, kBlock, [&](LibHandle* h) -> int32_t {
        auto* p = static_cast<uint8_t*>(record);
        if (kind == 1 && code == 0) write_display_dir_entry(h, dir_entry(p));
        if (kind == 3 && code == 0) write_display_file_size(h, be32_at(p));
        return reply_display_file_request(h, code) != 0 ? -1 : 0;
    });
}

int32_t display_put_dir_entries(GatewayWorkArea* w, void* list, uint32_t bytes, uint16_t, uint16_t* err, uint16_t) {
    return guarded(w, err, list != nullptr && bytes >= 2, kBlock, [&](LibHandle* h) -> int32_t {
        const auto* base = static_cast<const uint8_t*>(list);
        const uint16_t count = be16_at(base);
        if ((bytes - 2) / kDirListEntryBytes < count) return *err = kBadArgument, -1;
        for (uint16_t i = 0; i < count; ++i) {
            if (put_display_dir_entry(h, 0, dir_entry(base + 2 + kDirListEntryBytes * i)) != 0) return -1;
        }
        return 0;
    });
}

int32_t display_end_listing(GatewayWorkArea* w, uint16_t code, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kBlock, [&](LibHandle* h) { return end_display_dir_listing(h, code) != 0 ? -1 : 0; });
}

int32_t display_end_listing_default(GatewayWorkArea* w, uint16_t* err, uint16_t x) {
    return display_end_listing(w, 0, err, x);
}

int32_t display_write_file_data(GatewayWorkArea* w, const void* data, uint16_t length, uint16_t* err, uint16_t) {
    const uint16_t n = swap_word(length);
    return guarded(w, err, data != nullptr || n == 0, kBlock, [&](LibHandle* h) -> int32_t {
        const auto* p = static_cast<const uint8_t*>(data);
        uint32_t left = n;
        while (left > 0) {
            uint32_t part = left;
            if (write_display_file_data(h, &part, p) != 0) {
                close_display_file(h, 0);
                return -1;
            }
            p += part;
            left -= part;
        }
        return 0;
    });
}

int32_t display_close_file(GatewayWorkArea* w, uint16_t code, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kBlock, [&](LibHandle* h) { return close_display_file(h, code), 0; });
}

int32_t display_close_file_default(GatewayWorkArea* w, uint16_t* err, uint16_t x) { return display_close_file(w, 0, err, x); }

int32_t display_close_file_result(GatewayWorkArea* w, uint16_t code, uint16_t* err, uint16_t) {
    return guarded(w, err, true, kBlock, [&](LibHandle* h) { return close_display_file(h, code) != 0 ? -1 : 0; });
}

int32_t display_read_file_data(GatewayWorkArea* w, void* buffer, uint16_t* err, uint16_t, int32_t* more) {
    return guarded(w, err, buffer != nullptr && more != nullptr, kBlock, [&](LibHandle* h) -> int32_t {
        *more = 0;
        auto* out = static_cast<uint8_t*>(buffer);
        uint32_t got = 0;
        while (got < kFileReadBytes) {
            uint32_t part = kFileReadBytes - got;
            if (read_display_file_data(h, &part, out + got) != 0) {
                close_display_file(h, 0);
                return static_cast<int32_t>(got);
            }
            got += part;
        }
        *more = 1;
        return static_cast<int32_t>(got);
    });
}

}  // namespace gateway::display
