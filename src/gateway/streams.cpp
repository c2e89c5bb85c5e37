// The gateway's transfer streams over the program, flash-ROM, SRAM backup
// and DNC transfers of the programs family.
#include "src/gateway/streams.h"

#include <cstring>

#include "src/frame/guard.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/packet.h"
#include "src/programs/dnc.h"
#include "src/files/flash_files.h"
#include "src/memory/sram_backup.h"
#include "src/programs/transfer.h"

namespace gateway {

namespace {

using frame::kBadData;
using frame::kCallAgain;
using frame::kNotAvailable;
using frame::kOk;
using frame::kStreamEnded;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits from *p (none: 0), saturating rather than wrapping.
int64_t read_decimal(const char*& p) {
    // Stops growing at 4294967295 but still consumes the digits, so p ends behind the whole
    // number. For 99999999999 the tenth digit gives 9999999999, which is cut to the limit, and the
    // eleventh is only skipped.
    int64_t v = 0;
    while (is_digit(*p)) {
        if (v < 0xFFFFFFFFLL) v = v * 10 + (*p - '0');
        if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;
        ++p;
    }
    return v;
}

// After an "O": an optional sign and digits.
int32_t read_program_number(const char*& p) {
    bool negative = false;
    // Steps past either sign but remembers only the minus. "-9999" gives -9999, and a sign without
    // digits gives 0.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const int64_t v = read_decimal(p);
    return static_cast<int32_t>(static_cast<uint32_t>(negative ? -v : v));
}

bool is_o(char c) { return c == 'O' || c == 'o'; }

// Copies the name from `p` up to `stop` or the end of the text; 5 when it
// does not fit 63 characters (a cut name would name another file).
int16_t copy_name(const char* p, char stop, char name[kSpecNameBytes], const char** after) {
    size_t n = 0;
    while (p[n] != '\0' && p[n] != stop) ++n;
    // 63 characters fit with their NUL and 64 do not. On failure neither name nor after is
    // written, so callers must test the result first.
    if (n >= kSpecNameBytes) return kBadData;
    std::memcpy(name, p, n);
    name[n] = '\0';
    *after = p + n;
    return kOk;
}

// The target of a start packet, when its NUL lies within the bound.
const char* spec_text(const void* packet) {
    // The target text starts behind the two 16-bit words of the packet head. A null result means
    // no NUL was found within 256 bytes, and the text must then not be parsed.
    const char* target = static_cast<const char*>(packet) + 4;
    return strnlen(target, kSpecTextBytes) < kSpecTextBytes ? target : nullptr;
}

// The first four bytes of a start packet, two big-endian words converted to the host's order.
struct PacketHead {
    uint16_t data_type;
    uint16_t path;
};
PacketHead read_head(const void* packet) {
    const auto* p = static_cast<const uint8_t*>(packet);
    return {load_be16(p), load_be16(p + 2)};
}

// Gives a typed write function the common SegmentOp signature. F is bound at compile time, so the
// result is a plain function pointer that can be kept in the work area; a capturing lambda could
// not.
template <auto F>
int16_t write_program(LibHandle* w, uint32_t* n, void* d) {
    return F(w, n, static_cast<const char*>(d));
}
// The read counterpart of write_program: the buffer is handed on as writable characters.
template <auto F>
int16_t read_into(LibHandle* w, uint32_t* n, void* d) {
    return F(w, n, static_cast<char*>(d));
}
int16_t write_flash(LibHandle* w, uint32_t* n, void* d) { return files::write_flash_image(w, n, d); }
int16_t read_flash(LibHandle* w, uint32_t* n, void* d) { return files::read_flash_image(w, n, d); }
int16_t read_sram(LibHandle* w, uint32_t* n, void* d) { return memory::read_sram_backup_data(w, n, d); }

// Downloads have no end-of-data flag, because the sender decides when the data is over and calls
// an end entry.
constexpr GatewayStreamHooks download_hooks{write_program<programs::write_download_data>, programs::end_download,
                                            nullptr, StreamDirection::Download};
constexpr GatewayStreamHooks flash_put_hooks{write_flash, files::end_flash_file_put, nullptr,
                                             StreamDirection::Download};

// Takes the detail words from the work area, so it must run after the call that failed and before
// another one can replace them.
void copy_detail(LibHandle* work, const ErrorWords& e, int16_t err) {
    e.set(err, work->DetailError.wNumber, work->DetailError.wDataNumber);
}

// Starts common part: detail words cleared, the path selected.
bool start_on_path(LibHandle* work, uint16_t path, const ErrorWords& e) {
    // Clearing first means a start that succeeds leaves no old error behind. The path is selected
    // before the target is parsed, so a later syntax error does not undo the selection.
    e.set(kOk);
    const int16_t r = frame::set_current_path(work, path);
    if (r == kOk) return true;
    e.set(r);
    return false;
}

// Stores the detail in the work area as well as in the caller's words, then returns the -1 its
// callers pass straight on.
int32_t spec_syntax_error(LibHandle* work, const ErrorWords& e, uint16_t detail) {
    work->DetailError.wNumber = detail;
    e.set(kBadData, detail, 0);
    return -1;
}

// Offers `length` bytes to `segment`, again after 4 ms while the controller
// is not ready. 0 when all were taken, else the segment's error.
int16_t offer_all(LibHandle* work, SegmentOp segment, const uint8_t* data, uint32_t length) {
    while (length > 0) {
        // n goes in as the bytes on offer and comes back as the bytes taken. If 600 of 1000 are
        // taken, the next round offers the remaining 400 from data + 600.
        uint32_t n = length;
        // The cast only fits the shared signature; the write adapters turn the pointer back to
        // const or hand it to a write function.
        const int16_t r = segment(work, &n, const_cast<uint8_t*>(data));
        if (r == kCallAgain) {
            frame::sleep_ms(4);
            continue;
        }
        if (r != kOk) return r;
        // A count above the offer would wrap the unsigned length and keep the loop running past
        // the data.
        if (n > length) n = length;
        data += n;
        length -= n;
    }
    return kOk;
}

// The hooks of the transfer a start of `d` opened; none (err 1) when the
// last start was of the other direction or there was none.
bool hooks_of(LibHandle* work, StreamDirection d, const ErrorWords& e, GatewayStreamHooks* out) {
    *out = stream_hooks(work);
    if (out->direction == d && out->segment != nullptr && out->end != nullptr) return true;
    e.set(kNotAvailable);
    return false;
}

// Common end of downloads and uploads. The stored hooks are not cleared, so a second end in the
// same direction reaches the end function again and reports its answer.
int32_t run_end(LibHandle* work, StreamDirection d, const ErrorWords& e) {
    e.set(kOk);
    GatewayStreamHooks h;
    if (!hooks_of(work, d, e, &h)) return -1;
    const int16_t r = h.end(work);
    if (r != kOk) {
        copy_detail(work, e, r);
        return -1;
    }
    return 0;
}

}  // namespace

int16_t parse_program_spec(const char* target, ProgramSpec* out) {
    *out = ProgramSpec{};
    const char* p = target;
    // An empty target is valid and keeps the defaults: kind 1 with start and end 0.
    if (*p == '\0') return kOk;  // numbers 0
    if (*p == 'N' || *p == 'n') {
        // The name begins two characters in, so the character after N must exist; whatever it is,
        // it gets skipped. "N:ABC" gives the name "ABC".
        if (p[1] == '\0') return kBadData;
        out->kind = 2;
        // Points into the caller's text instead of copying it, so the packet must outlive the use
        // of the spec.
        out->name = p + 2;
        return kOk;
    }
    if (!is_o(*p)) return kBadData;
    ++p;
    // "O1-O100" gives start 1 and end 100. A minus directly after the O is a sign, while one after
    // the digits separates the range, whose second half needs its own O. Text left after the
    // numbers is not examined.
    out->start = read_program_number(p);
    if (*p == '-') {
        ++p;
        if (!is_o(*p)) return kBadData;
        ++p;
        out->end = read_program_number(p);
        return kOk;
    }
    // A single -9999 or -99999999 names all programs.
    out->end = out->start == -9999 || out->start == -99999999 ? 0 : out->start;
    return kOk;
}

int16_t parse_flash_spec(const char* target, uint32_t* device, char name[kSpecNameBytes]) {
    const char* p = target;
    // The S is optional and a missing number means device 0. "S1:DATA;" gives device 1 and the
    // name "DATA".
    if (*p == 'S') ++p;
    *device = static_cast<uint32_t>(read_decimal(p));
    if (*p != ':') return kBadData;
    const char* after = nullptr;
    if (const int16_t r = copy_name(p + 1, ';', name, &after); r != kOk) return r;
    // copy_name also stops at the end of the text, so this tells a closed name from one without
    // its semicolon. Text behind the semicolon is ignored.
    return *after == ';' ? kOk : kBadData;
}

// Same form as the flash target without a device: ":NAME;".
int16_t parse_sram_spec(const char* target, char name[kSpecNameBytes]) {
    if (*target != ':') return kBadData;
    const char* after = nullptr;
    if (const int16_t r = copy_name(target + 1, ';', name, &after); r != kOk) return r;
    return *after == ';' ? kOk : kBadData;
}

// The work area keeps the functions as void pointers, so stream_hooks must cast them back to the
// same types. All four fields are replaced together; otherwise a segment function could be paired
// with the end of another transfer.
void store_stream_hooks(LibHandle* work, const GatewayStreamHooks& hooks) {
    work->pGatewaySegmentFn = reinterpret_cast<void*>(hooks.segment);
    work->pGatewayEndFn = reinterpret_cast<void*>(hooks.end);
    work->pGatewayEndOfData = hooks.end_of_data;
    work->dwGatewayDirection = static_cast<uint32_t>(hooks.direction);
}

// Returns a copy of what is stored. Callers compare direction before running a hook, as hooks_of
// does.
GatewayStreamHooks stream_hooks(const LibHandle* work) {
    return {reinterpret_cast<SegmentOp>(work->pGatewaySegmentFn), reinterpret_cast<EndOp>(work->pGatewayEndFn),
            work->pGatewayEndOfData, static_cast<StreamDirection>(work->dwGatewayDirection)};
}

int32_t start_gateway_download(LibHandle* work, const void* packet, const ErrorWords& e) {
    const PacketHead head = read_head(packet);
    if (!start_on_path(work, head.path, e)) return -1;
    const char* target = spec_text(packet);
    if (target == nullptr) return spec_syntax_error(work, e, 0);
    int16_t r;
    GatewayStreamHooks hooks{};
    if (head.data_type == kFlashFileType) {
        uint32_t device = 0;
        char name[kSpecNameBytes];
        // The name must be well formed, but only the device is handed to the start call below.
        if (parse_flash_spec(target, &device, name) != kOk) return spec_syntax_error(work, e, 0);
        r = files::start_flash_file_put(work, device);
        hooks = flash_put_hooks;
    } else {
        // The numbers play no part in a download: only a name is used.
        ProgramSpec ps;
        const int16_t parsed = parse_program_spec(target, &ps);
        const auto type = static_cast<int16_t>(head.data_type);
        // A target that does not parse is no error here: it falls back to the unnamed start, just
        // like one made of numbers.
        r = parsed == kOk && ps.kind == 2 ? programs::start_named_download(work, type, ps.name)
                                          : programs::start_download(work, type);
        hooks = download_hooks;
    }
    if (r != kOk) {
        copy_detail(work, e, r);
        return -1;
    }
    // A refused start (one already open, say) keeps the open transfer's hooks.
    store_stream_hooks(work, hooks);
    // 256 is the success value of the start functions, whereas segments and ends use 0 or a byte
    // count.
    return 256;
}

int32_t put_gateway_download_segment(LibHandle* work, const void* data, uint16_t length, const ErrorWords& e) {
    e.set(kOk);
    GatewayStreamHooks h = stream_hooks(work);
    // An empty segment succeeds without touching the controller, even before a start. After an
    // upload start it goes on to hooks_of, which refuses it with err 1.
    if (length == 0 && h.direction != StreamDirection::Upload) return 0;
    if (!hooks_of(work, StreamDirection::Download, e, &h)) return -1;
    const int16_t r = offer_all(work, h.segment, static_cast<const uint8_t*>(data), length);
    if (r == kOk) return 0;
    // The transfer ends here; an end that went well leaves the segment's error
    // to report.
    const int16_t end = h.end(work);
    copy_detail(work, e, end != kOk ? end : r);
    return -1;
}

int32_t end_gateway_download(LibHandle* work, const ErrorWords& e) {
    return run_end(work, StreamDirection::Download, e);
}
int32_t terminate_gateway_download(LibHandle* work, const ErrorWords& e) {
    return run_end(work, StreamDirection::Download, e);
}

int32_t start_gateway_upload(LibHandle* work, const void* packet, void* reply, const ErrorWords& e) {
    const PacketHead head = read_head(packet);
    if (!start_on_path(work, head.path, e)) return -1;
    const char* target = spec_text(packet);
    uint32_t size = 0;
    int16_t r;
    GatewayStreamHooks hooks{};
    if (head.data_type == kFlashFileType || head.data_type == kSramBackupType) {
        // The null target is tested inside each branch because the detail differs: 0 for flash and
        // SRAM targets, 1 for program targets.
        if (target == nullptr) return spec_syntax_error(work, e, 0);
        char name[kSpecNameBytes];
        if (head.data_type == kFlashFileType) {
            uint32_t device = 0;
            if (parse_flash_spec(target, &device, name) != kOk) return spec_syntax_error(work, e, 0);
            uint8_t field[8];
            // The name is first turned into the 8-byte field the flash read takes. If that fails
            // the get is not started, and the shared check below reports the error without storing
            // the hooks.
            r = files::flash_name_field(work, name, field);
            if (r == kOk) r = files::start_flash_file_get(work, device, field, &size);
            hooks = {read_flash, files::end_flash_file_get, &work->cFlashTransferEnd, StreamDirection::Upload};
        } else {
            // The name is checked for syntax only; the SRAM start receives no name.
            if (parse_sram_spec(target, name) != kOk) return spec_syntax_error(work, e, 0);
            r = memory::start_sram_backup_upload(work, 0, 0);
            hooks = {read_sram, memory::end_sram_backup_upload, &work->cFlashTransferEnd, StreamDirection::Upload};
        }
    } else {
        ProgramSpec ps;
        if (target == nullptr || parse_program_spec(target, &ps) != kOk) return spec_syntax_error(work, e, 1);
        const auto type = static_cast<int16_t>(head.data_type);
        // Negative program numbers pass through the unsigned cast bit for bit, so -9999 travels as
        // 4294957297.
        r = ps.kind == 2 ? programs::start_named_upload(work, type, ps.name)
                         : programs::start_upload(work, type, static_cast<uint32_t>(ps.start),
                                                  static_cast<uint32_t>(ps.end));
        // The flag address points into the work area itself, so it stays valid for as long as the
        // stored hooks do.
        hooks = {read_into<programs::read_upload_data>, programs::end_upload, &work->cUploadEnded,
                 StreamDirection::Upload};
    }
    if (r != kOk) {
        copy_detail(work, e, r);
        return -1;
    }
    store_stream_hooks(work, hooks);
    // Only a flash get fills size; the other uploads report 0.
    store_be32(static_cast<uint8_t*>(reply), size);
    return 256;
}

int32_t get_gateway_upload_segment(LibHandle* work, void* buffer, uint8_t* more, const ErrorWords& e) {
    e.set(kOk);
    *more = 0;
    GatewayStreamHooks h;
    if (!hooks_of(work, StreamDirection::Upload, e, &h)) return -1;
    auto* at = static_cast<uint8_t*>(buffer);
    uint32_t room = kUploadSegmentBytes;
    int32_t total = 0;
    // Gathers several reads into one segment and stops once fewer than 256 bytes of room are left.
    // A first read of 1200 leaves 1450 - 1200 = 250, so the call returns 1200 with more set.
    while (room >= kUploadMinRoom) {
        uint32_t n = room;
        const int16_t r = h.segment(work, &n, at);
        if (r == kCallAgain) {
            frame::sleep_ms(4);
            continue;
        }
        if (r != kOk && r != kStreamEnded) {
            // A failed read closes the transfer, and bytes gathered earlier in this call are not
            // reported.
            const int16_t end = h.end(work);
            copy_detail(work, e, end != kOk ? end : r);
            return -1;
        }
        // The normal end may come with the last bytes.
        if (n > room) n = room;
        at += n;
        room -= n;
        total += static_cast<int32_t>(n);
        // The end shows in one of two ways, by the result code or by the flag in the work area.
        // Either one runs the end hook here and leaves more at 0, so the caller need not end the
        // upload itself.
        if (r == kStreamEnded || (h.end_of_data != nullptr && *h.end_of_data != 0)) {
            const int16_t end = h.end(work);
            if (end != kOk) {
                copy_detail(work, e, end);
                return -1;
            }
            return total;
        }
    }
    *more = 1;
    return total;
}

int32_t end_gateway_upload(LibHandle* work, const ErrorWords& e) { return run_end(work, StreamDirection::Upload, e); }

int32_t start_gateway_dnc(LibHandle* work, const void* packet, void* reply, const ErrorWords& e) {
    const PacketHead head = read_head(packet);
    if (!start_on_path(work, head.path, e)) return -1;
    // Zeroed first, so the length scan below works on defined bytes even where start_dnc writes
    // none.
    char name[programs::kDncNameBytes] = {};
    const int16_t r = programs::start_dnc(work, name);
    if (r != kOk) {
        e.set(r);
        return -1;
    }
    // Up to 16 bytes, NUL-terminated when shorter.
    const size_t n = strnlen(name, sizeof name);
    std::memcpy(reply, name, n);
    if (n < sizeof name) static_cast<char*>(reply)[n] = '\0';
    return 256;
}

// Calls the DNC write function directly instead of the stored hooks, so DNC neither needs nor
// changes the direction kept for downloads and uploads.
int32_t put_gateway_dnc_segment(LibHandle* work, const void* data, uint16_t length, const ErrorWords& e) {
    e.set(kOk);
    const int16_t r = offer_all(
        work, write_program<programs::write_dnc_data>, static_cast<const uint8_t*>(data), length);
    if (r == kOk) return 0;
    // A failed segment ends the transfer with the same value as an abort. The end's own error
    // takes precedence, otherwise the segment's error is reported.
    const int16_t end = programs::end_dnc(work, -32768);
    e.set(end != kOk ? end : r);
    return -1;
}

int32_t abort_gateway_dnc(LibHandle* work, const ErrorWords& e) {
    e.set(kOk);
    const int16_t r = programs::end_dnc(work, -32768);
    e.set(r);
    return r == kOk ? 0 : -1;
}

// Same steps as the abort, with -1 handed to end_dnc instead of -32768.
int32_t terminate_gateway_dnc(LibHandle* work, const ErrorWords& e) {
    e.set(kOk);
    const int16_t r = programs::end_dnc(work, -1);
    e.set(r);
    return r == kOk ? 0 : -1;
}

// Reads one diagnosis record and hands out two of its fields. state and error are written only on
// success, so callers must check for 0 before using them.
int32_t read_gateway_dnc_state(LibHandle* work, uint16_t* state, uint16_t* error, const ErrorWords& e) {
    e.set(kOk);
    programs::DncDiagnosisRecord record{};
    const int16_t r = programs::read_dnc_diagnosis(work, &record);
    if (r != kOk) {
        e.set(r);
        return -1;
    }
    *state = static_cast<uint16_t>(record.sState);
    *error = static_cast<uint16_t>(record.sError);
    return 0;
}

}  // namespace gateway
