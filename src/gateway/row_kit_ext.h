// The named adapters of the rows of commands 233 and above whose mapping
// takes more than one line, and the headers their implementations live in.
#pragma once

#include <cstdint>
#include <cstring>

#include "src/boards/flnet.h"
#include "src/boards/profibus.h"
#include "src/boards/profibus_kinds.h"
#include "src/frame/node_context.h"
#include "src/gateway/pbm_param_kinds.h"
#include "src/gateway/row_kit.h"
#include "src/memory/cnc_memory.h"
#include "src/programs/editing.h"
#include "src/programs/execution.h"
#include "src/programs/folders.h"
#include "src/files/flash_files.h"
#include "src/programs/numbers.h"
#include "src/programs/punch.h"
#include "src/programs/search.h"
#include "src/memory/sram_backup.h"
#include "src/work_offsets/contour_tuning.h"
#include "src/work_offsets/fixture_offsets.h"
#include "src/work_offsets/jog_mdi.h"
#include "src/macros/macros.h"
#include "src/offsets/offset_tables.h"
#include "src/offsets/tool_offset_info.h"
#include "src/settings/params.h"
#include "src/macros/realtime_macros.h"
#include "src/state/active_comp.h"
#include "src/state/clock.h"
#include "src/state/commanded.h"
#include "src/state/feed_spindle.h"
#include "src/state/names.h"
#include "src/state/nc_commands.h"
#include "src/state/five_axis.h"
#include "src/state/panel.h"
#include "src/state/sysinfo.h"
#include "src/state/torque.h"

namespace gateway::rowkit {

// 233: the start and count are the implementation's 16-bit ones.
inline int16_t sram_status(RowCtx& c) {
    int16_t count = lo(c.a2);
    const int16_t r = settings::read_sram_status(c.h, P{c.out}, lo(c.a1), &count);
    c.n = count < 0 ? 0 : static_cast<uint32_t>(count);
    return r;
}

// 297: one value, or one per axis when the axis (signed) is negative.
inline uint64_t actfix_values(const RowCtx& c) { return lo(c.a1) < 0 ? c.axes : 1; }

// 240: the text goes into the room; its character count (low 16 bits) is
// the response, the line count is not sent.
inline int16_t folder_lines(RowCtx& c) {
    uint32_t lines = c.a2;
    uint32_t chars = c.room;
    const int16_t r = programs::read_folder_program_lines(c.h, reinterpret_cast<const char*>(c.in), c.a1,
                                                          reinterpret_cast<char*>(c.out), &lines, &chars);
    c.x = chars > c.room ? c.room : chars;
    c.x &= 0xFFFF;
    return r;
}

// 241: the path, then the text to the end of the payload.
inline int16_t folder_write_lines(RowCtx& c) {
    return programs::write_folder_program_lines(c.h, reinterpret_cast<const char*>(c.in), c.a1,
                                                reinterpret_cast<const char*>(c.in + 256), c.in_len - 256);
}

// 306: the operation writes one entry whatever it is given (the room check
// keeps that entry inside the room); the length follows the entries and the
// last one's file count, never more than the entries written.
inline int16_t sram_backup_info(RowCtx& c) {
    memory::SramBackupEntry entry{};
    uint32_t count = 0;
    const int16_t r = memory::read_sram_backup_info(c.h, &count, &entry);
    if (r != 0) return r;
    std::memcpy(c.out, &entry, sizeof entry);
    c.n = count < 1 ? 1 : count;
    const uint64_t len = 28 + 16 * uint64_t{entry.file_count} + 120 * (uint64_t{c.n} - 1);
    c.x = static_cast<uint32_t>(len < sizeof entry ? len : sizeof entry);
    c.n = 1;
    return r;
}

// 316: read `arg2` bytes from `arg1`; the response is the length after the
// call, its low 16 bits.
inline int16_t cexec_sram_read(RowCtx& c) {
    uint32_t len = c.a2;
    const int16_t r = memory::transfer_cexec_sram(c.h, static_cast<int32_t>(c.a1), c.out, &len, 0);
    c.x = (len > c.a2 ? c.a2 : len) & 0xFFFF;
    return r;
}

// 317: the request payload is written; the u32 at out carries the length
// the operation wrote (it stops at the end of the area).
inline int16_t cexec_sram_write(RowCtx& c) {
    uint32_t len = c.in_len;
    const int16_t r = memory::transfer_cexec_sram(c.h, static_cast<int32_t>(c.a1), c.in, &len, 1);
    std::memcpy(c.out, &len, 4);
    return r;
}

// 318: the area's address stays local.
inline int16_t cexec_sram_size(RowCtx& c) {
    uint32_t address = 0;
    return memory::read_cexec_sram_size(c.h, &address, P{c.out});
}

// A u32 in the controller's (big-endian) order.
inline void put_be32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
}

// 345: the two words node open left in the work area's node context; no
// request goes to the controller.
inline int16_t open_words(RowCtx& c) {
    const NodeContext* n = c.h->pNodeContext;
    const uint16_t words[2] = {n != nullptr ? n->wOpenWords[0] : uint16_t{0},
                               n != nullptr ? n->wOpenWords[1] : uint16_t{0}};
    std::memcpy(c.out, words, 4);
    return 0;
}

// 347: the 16-bit value, sign-extended.
inline int16_t coord_num(RowCtx& c) {
    uint16_t v = 0;
    const int16_t r = state::read_coord_num(c.h, &v);
    const uint32_t wide = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
    std::memcpy(c.out, &wide, 4);
    return r;
}

// 355: the pointer goes back only when the request asked with arg3 = 0.
inline int16_t write_active_pointer(RowCtx& c) {
    uint32_t pointer = c.a3;
    const int16_t r = programs::write_active_pointer_by_number(c.h, c.a1, ulo(c.a2), &pointer);
    std::memcpy(c.out, &pointer, 4);
    c.x = c.a3 == 0 ? 4 : 0;
    return r;
}

// 394 and 395: every name of the node into the scratch; names past the
// room end the batch with 1 when the runner checks the length.
template <int16_t (*Read)(LibHandle*, uint32_t*, uint16_t, uint8_t*, uint32_t)>
inline int16_t node_names(RowCtx& c) {
    c.n = 0;
    return Read(c.h, &c.n, 1, c.out, c.room / 4);
}

// 407: the jog-MDI record, field by field: flags with three zero bytes,
// values, entry words and the count big-endian, the slots as they are.
inline int16_t jogmdi_record(RowCtx& c) {
    JogMdiRecord rec{};
    const int16_t r = jogmdi::read_jogmdi(c.h, &rec);
    if (r != 0) return r;
    std::memset(c.out, 0, sizeof rec);
    for (int i = 0; i < 6; ++i) {
        c.out[8 * i] = rec.Items[i].cFlag;
        put_be32(c.out + 8 * i + 4, static_cast<uint32_t>(rec.Items[i].iValue));
    }
    std::memcpy(c.out + 48, rec.cReserved, 32);
    for (int i = 0; i < NCL_JOGMDI_ENTRIES; ++i) {
        uint8_t* e = c.out + 80 + 12 * i;
        std::memcpy(e, rec.Entries[i].cHead, 4);
        put_be32(e + 4, static_cast<uint32_t>(rec.Entries[i].iWord1));
        put_be32(e + 8, static_cast<uint32_t>(rec.Entries[i].iWord2));
    }
    put_be32(c.out + 656, static_cast<uint32_t>(rec.iEntryCount));
    return r;
}

// 410 and 411: no operation; result 0 and nothing else.
inline int16_t answer_nothing(RowCtx&) { return 0; }

// 412 and 413: on result 0 the response echoes the file name with its NUL
// (the text check put a NUL inside the payload), so no byte of it is stale.
inline void echo_file_name(RowCtx& c) {
    uint32_t len = 0;
    while (len < c.in_len && c.in[len] != 0) ++len;
    c.x = len + 1 <= c.room ? len + 1 : c.room;
    std::memcpy(c.out, c.in, c.x);
}
inline int16_t program_from_file(RowCtx& c) {
    const int16_t r = programs::read_program_from_file(c.h, c.a1, reinterpret_cast<const char*>(c.in), nullptr);
    if (r == 0) echo_file_name(c);
    return r;
}
inline int16_t program_to_file(RowCtx& c) {
    const int16_t r = programs::punch_program_to_file(c.h, c.a1, reinterpret_cast<const char*>(c.in), 0);
    if (r == 0) echo_file_name(c);
    return r;
}

// 416: two words, each big-endian.
inline int16_t hdnxt(RowCtx& c) {
    uint32_t first = 0, second = 0;
    const int16_t r = state::read_hdnxt(c.h, &first, &second);
    std::memcpy(c.out, &first, 4);
    std::memcpy(c.out + 4, &second, 4);
    return r;
}

// A big-endian u32 of the request payload (0 past its end).
inline uint32_t be32_at(const RowCtx& c, uint32_t at) {
    if (uint64_t{at} + 4 > c.in_len) return 0;
    const uint8_t* p = c.in + at;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint16_t be16_at(const RowCtx& c, uint32_t at) {
    if (uint64_t{at} + 2 > c.in_len) return 0;
    return static_cast<uint16_t>(c.in[at] << 8 | c.in[at + 1]);
}

// 425: the batch ends here with 40; nothing runs.
inline int16_t end_of_batch(RowCtx&) { return 0; }

// 427: the area's size at +4; the word before it carries 0.
inline int16_t file_sram_info(RowCtx& c) {
    std::memset(c.out, 0, 4);
    return memory::read_file_sram_info(c.h, c.a1, P{c.out + 4});
}

// 429: on result 0 the response echoes the bytes written (arg3's low 16
// bits of them), so it never carries bytes of its own.
inline int16_t write_file_sram(RowCtx& c) {
    const int16_t r = memory::write_file_sram(c.h, c.a1, c.a2, static_cast<int32_t>(c.a3), c.in);
    c.x = 0;
    if (r == 0) {
        c.x = ulo(c.a3);
        std::memcpy(c.out, c.in, c.x);
    }
    return r;
}

// 440: {n, the implementation's word} ahead of the records.
inline int16_t syssoft3(RowCtx& c) {
    int16_t count = lo(c.a2);
    uint16_t word = 0;
    const int16_t r = state::read_syssoft3(c.h, lo(c.a1), &count, &word, P{c.out + 4});
    c.n = count < 0 ? 0 : static_cast<uint32_t>(count);
    const uint16_t head[2] = {static_cast<uint16_t>(count), word};
    std::memcpy(c.out, head, 4);
    return r;
}

// 441: the count big-endian at out, and at out+2 the sign of that swapped
// word widened (0xFFFF when the count's low byte is 128 or more).
inline int16_t syshard(RowCtx& c) {
    int16_t count = lo(c.a2);
    const int16_t r = state::read_syshard(c.h, lo(c.a1), &count, P{c.out + 4});
    const uint16_t n = static_cast<uint16_t>(count);
    c.n = count < 0 ? 0 : static_cast<uint32_t>(count);
    c.out[0] = static_cast<uint8_t>(n >> 8);
    c.out[1] = static_cast<uint8_t>(n);
    c.out[2] = c.out[3] = (n & 0x80) != 0 ? 0xFF : 0x00;
    return r;
}

// 442: the pointer, then 244 bytes of the path (the implementation may
// write 248, so it writes into a local first).
inline int16_t folder_active_pointer(RowCtx& c) {
    char path[248] = {};
    const int16_t r = programs::read_folder_active_pointer(c.h, path, P{c.out});
    std::memcpy(c.out + 4, path, 244);
    return r;
}

// 443: the pointer after the call.
inline int16_t write_folder_active_pointer(RowCtx& c) {
    uint32_t pointer = c.a2;
    const int16_t r = programs::write_folder_active_pointer(c.h, reinterpret_cast<const char*>(c.in), ulo(c.a1), &pointer);
    std::memcpy(c.out, &pointer, 4);
    return r;
}

// 461 and 463: the arguments come from a big-endian record in the request;
// its word length must lie inside the payload after the record's head
// (20 bytes for 461, 260 for 463), which the in check holds.
inline uint64_t search_word_461(const RowCtx& c) { return c.in_len < 20 ? uint64_t{1} << 33 : be32_at(c, 16); }
inline uint64_t search_word_463(const RowCtx& c) { return c.in_len < 16 ? uint64_t{1} << 33 : be32_at(c, 12); }
inline int16_t search_word_by_number(RowCtx& c) {
    return programs::search_program_word_by_number(c.h, be32_at(c, 0), be32_at(c, 4), be16_at(c, 8),
                                                   static_cast<int16_t>(be16_at(c, 10)), be32_at(c, 12),
                                                   reinterpret_cast<const char*>(c.in + 20), be32_at(c, 16));
}
inline int16_t search_folder_word(RowCtx& c) {
    return programs::search_folder_program_word(c.h, reinterpret_cast<const char*>(c.in + 16), be32_at(c, 0),
                                                be16_at(c, 4), static_cast<int16_t>(be16_at(c, 6)), be32_at(c, 8),
                                                reinterpret_cast<const char*>(c.in + 260), be32_at(c, 12));
}

// 477 and 480: the doubles of the payload; the count written goes back.
template <int32_t (*Write)(LibHandle*, uint32_t, uint32_t*, double*)>
inline int16_t write_rtmr(RowCtx& c) {
    c.n = c.in_len / 8;
    const int16_t r = res(Write(c.h, c.a1, &c.n, P{c.in}));
    std::memcpy(c.out, &c.n, 4);
    return r;
}

// 490: the count the operation wrote goes back as that many zero bytes
// (the zeroed scratch), never bytes of the response buffer.
inline int16_t write_tlgeomsize_ext(RowCtx& c) {
    int16_t count = lo(c.a4);
    const int16_t r = offsets::write_tlgeomsize_ext(c.h, lo(c.a1), lo(c.a2), lo(c.a3), &count, P{c.in});
    c.n = count < 0 ? 0 : static_cast<uint32_t>(count);
    return r;
}
inline int16_t read_tlgeomsize_ext(RowCtx& c) {
    int16_t count = lo(c.a3);
    const int16_t r = offsets::read_tlgeomsize_ext(c.h, lo(c.a1), lo(c.a2), &count, P{c.out});
    c.n = count < 0 ? 0 : static_cast<uint32_t>(count);
    return r;
}

// 506: the message record's entry count (signed) converts at most the 15
// entries the record holds; the payload is always the whole record.
inline int16_t flnt_message(RowCtx& c) {
    const int16_t r = boards::read_flnt_message(c.h, lo(c.a1), lo(c.a2), lo(c.a3), P{c.out});
    int16_t m = 0;
    std::memcpy(&m, c.out, 2);
    c.n = m < 0 ? 0 : m > 15 ? 15 : static_cast<uint32_t>(m);
    return r;
}

// 621: the selector bytes the board's read sends for each kind (kinds
// 20 to 22 send one, 40 and 41 two); the request must hold them.
inline uint64_t pbm_selector_bytes(const RowCtx& c) {
    switch (c.a1) {
        case 20: case 21: case 22: return 1;
        case 40: case 41: return 2;
        default: return 0;
    }
}
// A kind the conversion does not know (high bits included) is result 1
// before the board is asked; else the record read, converted and sized.
inline int16_t pbm_read_param(RowCtx& c) {
    if (find_pbm_param_kind(c.a1) == nullptr) return 1;
    const int16_t r = boards::read_pbm_param(c.h, lo(c.a1), c.in, P{c.out});
    if (r != 0) return r;
    uint32_t size = 0;
    const int16_t s = swap_pbm_param_record(c.a1, c.out, &size);
    c.x = size;
    return s;
}
// 622: the 28-byte selection block and the record of the kind's size.
inline uint64_t pbm_write_bytes(const RowCtx& c) {
    const boards::PbmKindSize* k = boards::find_pbm_kind_size(static_cast<int32_t>(c.a1));
    return k != nullptr && c.a1 <= 0x7FFF ? 28u + k->record_bytes : 0u;
}
inline int16_t pbm_write_param(RowCtx& c) {
    const boards::PbmKindSize* k = boards::find_pbm_kind_size(static_cast<int32_t>(c.a1));
    if (k == nullptr || c.a1 > 0x7FFF || find_pbm_param_kind(c.a1) == nullptr) return 1;
    PbmParamSelect select{};
    PbmParamRecord record{};
    std::memcpy(&select, c.in, sizeof select);
    std::memcpy(&record, c.in + 28, k->record_bytes);
    uint32_t size = 0;
    swap_pbm_param_record(c.a1, &record, &size);
    return boards::write_pbm_param(c.h, lo(c.a1), &select, &record);
}

// 629: arg2 value slots of 8 bytes, then the attribute slots of 32 bytes
// (their first bytes cleared before the call).
inline int16_t macro_vars_attr(RowCtx& c) {
    uint8_t* names = c.out + 8 * uint64_t{c.a2};
    for (uint32_t i = 0; i < c.a2; ++i) names[32 * uint64_t{i}] = 0;
    c.n = c.a2;
    const int16_t r = res(macros::read_macro_vars_attr(c.h, c.a1, &c.n, names, P{c.out}));
    if (c.n > c.a2) c.n = c.a2;
    c.x = static_cast<uint32_t>(8 * uint64_t{c.a2} + 32 * uint64_t{c.n});
    return r;
}

// 279 to 286: the readout's word array is the response in the PC's order
// (words, then {value, decimals} pairs); the response takes its first bytes.
template <int16_t (*Read)(LibHandle*, uint32_t*)>
inline int16_t comp_readout(RowCtx& c) {
    uint32_t words[state::kCompWords] = {};
    const int16_t r = Read(c.h, words);
    if (r != 0) return r;
    std::memcpy(c.out, words, c.room < sizeof words ? c.room : sizeof words);
    return r;
}

// 392 and 393: the second path, at +256, needs its NUL inside its field.
inline uint64_t second_path_ends(const RowCtx& c) {
    if (c.in_len < 512 || std::memchr(c.in + 256, 0, 256) == nullptr) return uint64_t{1} << 33;
    return 512;
}

}  // namespace gateway::rowkit
