#include "src/pmc/services/remote_rows_pmc.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "src/frame/memio.h"
#include "src/pmc/core/addresses.h"
#include "src/pmc/core/byte_order.h"
#include "src/pmc/core/permissions.h"
#include "src/pmc/core/results.h"
#include "src/pmc/core/signals.h"
#include "src/pmc/services/address_attrs.h"
#include "src/pmc/services/address_text.h"
#include "src/pmc/services/control_groups.h"
#include "src/pmc/services/logic_ops.h"
#include "src/pmc/services/selection.h"
#include "src/pmc/services/seq_program.h"
#include "src/pmc/services/titles.h"

namespace pmc {
namespace {

using gateway::CondOp;
using gateway::ConvKind;
using gateway::ConvSpec;
using gateway::RowCtx;
using gateway::RowSpec;
using gateway::SizeExpr;
using gateway::SizeKind;
using Call = RowCtx;

constexpr uint32_t kTitleBlockBytes = 256;
constexpr uint32_t kAlarmHeaderBytes = 8;
constexpr uint32_t kCntlRecordBytes = 8;
constexpr uint32_t kSeqProgramAndMemoryTypeBytes = 80;
constexpr uint32_t kFlagBytes = 4;
constexpr uint16_t kCodeU16 = 0;           // swap_remote_payload: u16 elements
constexpr uint16_t kCodeU32 = 1;           // u32 elements
constexpr uint16_t kCodeAddressEntry = 42; // {u16, u16, u32, u32}

constexpr uint32_t lo16(uint32_t v) { return v & 0xFFFFu; }
constexpr uint8_t lo8(uint32_t v) { return static_cast<uint8_t>(v); }

// Sizes of the table: a byte count, or `elem` bytes per factor.
constexpr SizeExpr bytes(uint32_t n) { return {SizeKind::Const, 1, n}; }
constexpr SizeExpr per(SizeKind k, uint32_t elem = 1, uint32_t div = 1) { return {k, elem, 0, false, SizeKind::None, 0, div}; }
constexpr SizeExpr reply() { return per(SizeKind::X); }  // the bytes the command reported in c.x

int16_t reply_u32(Call& c, int16_t rc, uint32_t v) {
    if (rc == kOk) {
        frame::store_be32(c.out, v);
        c.x = 4;
    }
    return rc;
}
int16_t reply_bytes(Call& c, int16_t rc, uint32_t n) {
    if (rc == kOk) c.x = n;
    return rc;
}

template <int16_t (*F)(LibHandle*, uint32_t*)>
int16_t query_u32(Call& c) {
    uint32_t v = 0;
    const int16_t rc = F(c.h, &v);
    return reply_u32(c, rc, v);
}

int16_t cntl_group_count(LibHandle* h, uint32_t* v) { return read_cntl_group_count(h, kDataTableKind, v); }
int16_t cntl_max_group_count(LibHandle* h, uint32_t* v) { return get_cntl_max_group_count(h, kDataTableKind, v); }

template <uint32_t Width, bool Vio>
int16_t read_address(Call& c) {
    alignas(4) uint8_t v[4] = {};
    const int16_t rc = access_pmc_address(c.h, AddressAccess{Vio, Width, false}, c.a1, v);
    if (rc != kOk) return rc;
    if (Width == kWidthLong) {
        uint32_t x;
        std::memcpy(&x, v, 4);
        frame::store_be32(c.out, x);
        c.x = 4;
    } else if (Width == kWidthWord) {
        uint16_t x;
        std::memcpy(&x, v, 2);
        frame::store_be16(c.out, x);
        c.x = 2;
    } else {
        c.out[0] = v[0];
        c.x = 1;
    }
    return rc;
}

template <uint32_t Width, bool Vio>
int16_t write_address(Call& c) {
    const uint32_t v32 = c.a2;
    const uint16_t v16 = static_cast<uint16_t>(lo16(c.a2));
    const uint8_t v8 = lo8(c.a2);
    const void* value = Width == kWidthLong ? static_cast<const void*>(&v32)
                        : Width == kWidthWord ? static_cast<const void*>(&v16)
                                              : static_cast<const void*>(&v8);
    return access_pmc_address(c.h, AddressAccess{Vio, Width, true}, c.a1, const_cast<void*>(value));
}

template <LogicOp Op, bool Vio>
int16_t logic(Call& c) {
    const int16_t rc = Vio ? logic_vio_adr_bits(c.h, Op, c.a1, lo8(c.a2), c.out)
                           : logic_pmc_adr_bits(c.h, Op, c.a1, lo8(c.a2), c.out);
    return reply_bytes(c, rc, 1);
}

template <AreaAttr A>
int16_t attr(Call& c) {
    return check_area_attr(c.h, c.a1, A);
}

template <int16_t (*F)(LibHandle*, uint32_t, uint32_t*)>
int16_t convert_u32(Call& c) {
    uint32_t v = 0;
    const int16_t rc = F(c.h, c.a1, &v);
    return reply_u32(c, rc, v);
}

// Words of the instruction monitor's status that travel big-endian.
uint64_t monitor_reply_words(const RowCtx& c) {
    switch (c.a1) {
        case 3:
        case 24:
        case 54: return 3;
        case 5:
        case 56: return 2;
        default: return 0;
    }
}

// The longest address text of `digits` digits, with its NUL.
uint64_t text_room_of(uint32_t digits) { return 6 + uint64_t{std::max<uint32_t>(digits, 6)} + 1; }
uint64_t text_room_a3(const RowCtx& c) { return text_room_of(c.a3); }
uint64_t text_room_a4(const RowCtx& c) { return text_room_of(c.a4); }

int16_t reply_text(Call& c, int16_t rc) {
    if (rc != kOk) return rc;
    const void* end = std::memchr(c.out, 0, c.room);
    // A text that does not end inside its room is not sent.
    return reply_bytes(c, rc, end == nullptr ? c.room + 1 : static_cast<uint32_t>(static_cast<const uint8_t*>(end) - c.out) + 1);
}

// Conversions of the table.
constexpr ConvSpec words_if_a4(uint32_t a4, uint16_t code, uint32_t div, SizeKind of) {
    return {ConvKind::Swap, code, 0, per(of, 1, div), {CondOp::Eq, SizeKind::A4, a4}};
}
constexpr ConvSpec swap(uint16_t code, SizeExpr count) { return {ConvKind::Swap, code, 0, count}; }
// The u16 at `at` of each 8-byte data-table group.
constexpr ConvSpec cntl_field(uint32_t at, SizeExpr count) {
    return {ConvKind::Swap, kCodeU16, at, count, {}, bytes(kCntlRecordBytes)};
}

// A line: command, names, adapter, in check, room check, in conversions,
// out conversions, the reply's bytes, flags, (count), (text). Replies the
// adapter encodes itself give their bytes in c.x.
constexpr SizeExpr kNone{};

constexpr RowSpec kRows[] = {
    {0x8001, NCL_ROW_NAME(pmc_rdpmcrng, pmc::rd_pmc_range),
     [](Call& c) {
         const uint32_t n = uint32_t(c.a2 - c.a1 + 1u);
         return reply_bytes(c, rd_pmc_range(c.h, static_cast<uint16_t>(c.a3), static_cast<uint16_t>(c.a4), c.a1, c.a2, n, c.out), n);
     },
     kNone, per(SizeKind::WrapRangeA1A2), {},
     {words_if_a4(1, kCodeU16, 2, SizeKind::WrapRangeA1A2), words_if_a4(2, kCodeU32, 4, SizeKind::WrapRangeA1A2)},
     reply(), 0},
    {0x8002, NCL_ROW_NAME(pmc_wrpmcrng, pmc::wr_pmc_range),
     [](Call& c) {
         return wr_pmc_range(c.h, static_cast<uint16_t>(c.a3), static_cast<uint16_t>(c.a4), c.a1, c.a2, c.in_len, c.in);
     },
     kNone, kNone, {words_if_a4(1, kCodeU16, 2, SizeKind::InLen), words_if_a4(2, kCodeU32, 4, SizeKind::InLen)}, {},
     kNone, 0},
    {0x8003, NCL_ROW_NAME(pmc_rdpmcinfo, pmc::rd_pmc_info),
     [](Call& c) {
         const int16_t rc = rd_pmc_info(c.h, static_cast<uint16_t>(c.a1), reinterpret_cast<PmcInfo*>(c.out));
         if (rc == kOk) swap_pmc_counted_list(c.out, sizeof(PmcInfo), false);
         return reply_bytes(c, rc, sizeof(PmcInfo));
     },
     kNone, bytes(sizeof(PmcInfo)), {}, {}, reply(), 0},
    {0x8004, NCL_ROW_NAME(pmc_rdcntldata, pmc::read_cntl_data),
     [](Call& c) {
         const uint32_t asked = uint32_t(c.a2 - c.a1 + 1u);
         uint32_t last = c.a2, count = asked;
         const int16_t rc = read_cntl_data(c.h, kDataTableKind, static_cast<int32_t>(c.a1), &last, &count,
                                           reinterpret_cast<PmcControl*>(c.out));
         c.n = std::min(count, asked);
         return rc;
     },
     kNone, per(SizeKind::WrapRangeA1A2, kCntlRecordBytes), {}, {swap(kCodeU16, per(SizeKind::N, 4))},
     per(SizeKind::N, kCntlRecordBytes), 0},
    {0x8005, NCL_ROW_NAME(pmc_wrcntldata, pmc::write_cntl_data),
     [](Call& c) {
         return write_cntl_data(c.h, kDataTableKind, c.a1, c.a2, uint32_t(c.a2 - c.a1 + 1u),
                                reinterpret_cast<const PmcControl*>(c.in));
     },
     per(SizeKind::WrapRangeA1A2, kCntlRecordBytes), kNone, {swap(kCodeU16, per(SizeKind::WrapRangeA1A2, 4))}, {},
     kNone, gateway::kReadsIn},
    {0x8006, NCL_ROW_NAME(pmc_rdcntlgrp, pmc::read_cntl_group_count), query_u32<cntl_group_count>, kNone, bytes(4),
     {}, {}, reply(), 0},
    {0x8007, NCL_ROW_NAME(pmc_wrcntlgrp, pmc::write_cntl_group_count),
     [](Call& c) { return write_cntl_group_count(c.h, kDataTableKind, static_cast<int32_t>(c.a1)); }, kNone, kNone,
     {}, {}, kNone, 0},
    {0x800B, NCL_ROW_NAME(pmc_rdpmctitle, pmc::read_pmc_title_block),
     [](Call& c) {
         uint32_t length = 0;
         const int16_t rc = read_pmc_title_block(c.h, c.out, &length);
         return reply_bytes(c, rc, std::min<uint32_t>(lo16(length), kTitleBlockBytes));
     },
     kNone, bytes(kTitleBlockBytes), {}, {}, reply(), 0},
    {0x800C, NCL_ROW_NAME(pmc_select_pmc_unit, pmc::select_pmc_unit), [](Call& c) { return select_pmc_unit(c.h, c.a1); },
     kNone, kNone, {}, {}, kNone, 0},
    {0x800D, NCL_ROW_NAME(pmc_get_current_pmc_unit, pmc::get_current_pmc_unit), query_u32<get_current_pmc_unit>, kNone,
     bytes(4), {}, {}, reply(), 0},
    {0x800E, NCL_ROW_NAME(pmc_get_number_of_pmc, pmc::get_number_of_pmc), query_u32<get_number_of_pmc>, kNone,
     bytes(4), {}, {}, reply(), 0},
    {0x800F, NCL_ROW_NAME(pmc_get_pmc_unit_types, pmc::get_pmc_unit_types),
     [](Call& c) {
         auto count = static_cast<int32_t>(c.a1);
         const int16_t rc = get_pmc_unit_types(c.h, reinterpret_cast<uint32_t*>(c.out), &count);
         c.n = std::min<uint32_t>(static_cast<uint32_t>(std::max(count, 0)), c.a1);
         return rc;
     },
     kNone, per(SizeKind::A1, 4), {}, {swap(kCodeU32, per(SizeKind::N))}, per(SizeKind::N, 4), 0},
    {0x8010, NCL_ROW_NAME(pmc_rdalmmsg, pmc::read_alarm_messages),
     [](Call& c) {
         const auto asked = static_cast<int16_t>(lo16(c.a2));
         int16_t count = asked, status = 0;
         const int16_t rc = read_alarm_messages(c.h, static_cast<int16_t>(lo16(c.a1)), &count, &status,
                                                reinterpret_cast<char*>(c.out + kAlarmHeaderBytes));
         if (rc != kOk) return rc;
         // Only the slots written travel, never more than were asked for.
         const int16_t slots = std::clamp<int16_t>(count, 0, std::max<int16_t>(asked, 0));
         frame::store_be32(c.out, static_cast<uint32_t>(int32_t{slots}));
         frame::store_be32(c.out + 4, static_cast<uint32_t>(int32_t{status}));
         return reply_bytes(c, rc, kAlarmHeaderBytes + kAlarmSlotBytes * static_cast<uint32_t>(slots));
     },
     kNone, {SizeKind::A2lo, kAlarmSlotBytes, kAlarmHeaderBytes}, {}, {}, reply(), 0},
    {0x8011, NCL_ROW_NAME(pmc_select_pmc, pmc::select_pmc),
     [](Call& c) { return select_pmc(c.h, static_cast<int32_t>(c.a1)); }, kNone, kNone, {}, {}, kNone, 0},
    {0x8012, NCL_ROW_NAME(pmc_get_current_pmc, pmc::get_current_pmc), query_u32<get_current_pmc>, kNone, bytes(4), {},
     {}, reply(), 0},
    {0x8013, NCL_REMOTE_ROW_NAME(pmc::get_pmc_node_language), query_u32<get_pmc_node_language>, kNone, bytes(4), {},
     {}, reply(), 0},
    {0x8014, NCL_ROW_NAME(pmc_set_language, pmc::set_language),
     [](Call& c) { return set_language(c.h, static_cast<int32_t>(c.a1)); }, kNone, kNone, {}, {}, kNone, 0},
    {0x8015, NCL_REMOTE_ROW_NAME(pmc::get_pmc_language), query_u32<get_pmc_language>, kNone, bytes(4), {}, {},
     reply(), 0},
    {0x8016, NCL_ROW_NAME(pmc_read_pmc_software_version, pmc::read_pmc_software_version),
     [](Call& c) {
         return reply_bytes(c, read_pmc_software_version(c.h, reinterpret_cast<PmcSoftwareVersion*>(c.out)),
                            kSoftwareVersionSize);
     },
     kNone, bytes(kSoftwareVersionSize), {}, {}, reply(), 0},
    {0x8017, NCL_ROW_NAME(pmc_get_unit_type, pmc::get_unit_type),
     [](Call& c) {
         uint32_t v = 0;
         const int16_t rc = get_unit_type(c.h, static_cast<int32_t>(c.a1), &v);
         return reply_u32(c, rc, v);
     },
     kNone, bytes(4), {}, {}, reply(), 0},
    {0x8018, NCL_ROW_NAME(pmc_search_unit_type, pmc::search_unit_type), convert_u32<search_unit_type>, kNone, bytes(4),
     {}, {}, reply(), 0},
    {0x8019, NCL_ROW_NAME(pmc_get_alarm_status, pmc::get_alarm_status),
     [](Call& c) {
         uint32_t v = 0;
         const int16_t rc = get_alarm_status(c.h, static_cast<int32_t>(c.a1), &v);
         return reply_u32(c, rc, v);
     },
     kNone, bytes(4), {}, {}, reply(), 0},
    {0x801A, NCL_ROW_NAME(pmc_get_number_of_address_entries, pmc::get_number_of_address_entries),
     query_u32<get_number_of_address_entries>, kNone, bytes(4), {}, {}, reply(), 0},
    {0x801B, NCL_ROW_NAME(pmc_get_address_entry, pmc::get_address_entry),
     [](Call& c) { return get_address_entry(c.h, c.a1, c.a2, reinterpret_cast<PmcAddressEntry*>(c.out)); }, kNone,
     per(SizeKind::A2, 12), {}, {swap(kCodeAddressEntry, per(SizeKind::A2))}, per(SizeKind::A2, 12), 0},
    {0x801C, NCL_ROW_NAME(pmc_read_cnc_dido, pmc::read_cnc_dido),
     [](Call& c) {
         const int16_t rc = read_cnc_dido(c.h, static_cast<uint16_t>(c.a1), static_cast<uint16_t>(c.a2), c.a3, c.a4, c.out);
         return reply_bytes(c, rc, lo16(c.a4));
     },
     kNone, per(SizeKind::A4), {}, {}, reply(), 0},
    {0x801D, NCL_ROW_NAME(pmc_write_cnc_dido, pmc::write_cnc_dido),
     [](Call& c) {
         return write_cnc_dido(c.h, static_cast<uint16_t>(c.a1), static_cast<uint16_t>(c.a2), c.a3, c.a4, c.in);
     },
     per(SizeKind::A4), kNone, {}, {}, kNone, gateway::kReadsIn},
    {0x801E, NCL_ROW_NAME(pmc_is_effective_pmc_address, pmc::is_effective_pmc_adr),
     [](Call& c) { return is_effective_pmc_adr(c.h, c.a1); }, kNone, kNone, {}, {}, kNone, 0},
    {0x801F, NCL_ROW_NAME(pmc_is_writable_pmc_address, pmc::check_area_attr), attr<AreaAttr::Writable>, kNone, kNone,
     {}, {}, kNone, 0},
    {0x8020, NCL_ROW_NAME(pmc_is_bit_accessible_pmc_address, pmc::check_area_attr), attr<AreaAttr::BitAccessible>,
     kNone, kNone, {}, {}, kNone, 0},
    {0x8021, NCL_ROW_NAME(pmc_is_visible_pmc_address, pmc::check_area_attr), attr<AreaAttr::Visible>, kNone, kNone, {},
     {}, kNone, 0},
    {0x8022, NCL_ROW_NAME(pmc_convert_address_pmc_to_vio, pmc::convert_pmc_to_vio),
     [](Call& c) {
         uint32_t v = 0, path = 0;
         const int16_t rc = convert_pmc_to_vio(c.h, c.a1, &v, &path);
         if (rc == kOk) {
             frame::store_be32(c.out, v);
             frame::store_be32(c.out + 4, path);
         }
         return reply_bytes(c, rc, 8);
     },
     kNone, bytes(8), {}, {}, reply(), 0},
    {0x8023, NCL_ROW_NAME(pmc_convret_address_vio_to_pmc, pmc::convert_vio_to_pmc),
     [](Call& c) {
         uint32_t v = 0;
         const int16_t rc = convert_vio_to_pmc(c.h, c.a1, static_cast<int32_t>(c.a2), &v);
         return reply_u32(c, rc, v);
     },
     kNone, bytes(4), {}, {}, reply(), 0},
    {0x8024, NCL_ROW_NAME(pmc_read_pmc_address_uint32, pmc::access_pmc_address), read_address<kWidthLong, false>, kNone,
     bytes(4), {}, {}, reply(), 0},
    {0x8025, NCL_ROW_NAME(pmc_read_pmc_address_uint16, pmc::access_pmc_address), read_address<kWidthWord, false>, kNone,
     bytes(2), {}, {}, reply(), 0},
    {0x8026, NCL_ROW_NAME(pmc_read_pmc_address_uint8, pmc::access_pmc_address), read_address<kWidthByte, false>, kNone,
     bytes(1), {}, {}, reply(), 0},
    {0x8027, NCL_ROW_NAME(pmc_read_pmc_address_bit, pmc::access_pmc_address), read_address<kWidthBit, false>, kNone,
     bytes(1), {}, {}, reply(), 0},
    {0x8028, NCL_ROW_NAME(pmc_read_seq_program_status, pmc::run_seq_request),
     [](Call& c) { return reply_bytes(c, run_seq_request(c.h, SeqRequest::ReadStatus, 0, 0, 0, c.out), 1); }, kNone,
     bytes(1), {}, {}, reply(), 0},
    {0x8029, NCL_ROW_NAME(pmc_write_pmc_address_uint32, pmc::access_pmc_address), write_address<kWidthLong, false>,
     kNone, kNone, {}, {}, kNone, 0},
    {0x802A, NCL_ROW_NAME(pmc_write_pmc_address_uint16, pmc::access_pmc_address), write_address<kWidthWord, false>,
     kNone, kNone, {}, {}, kNone, 0},
    {0x802B, NCL_ROW_NAME(pmc_write_pmc_address_uint8, pmc::access_pmc_address), write_address<kWidthByte, false>,
     kNone, kNone, {}, {}, kNone, 0},
    {0x802C, NCL_ROW_NAME(pmc_write_pmc_address_bit, pmc::access_pmc_address), write_address<kWidthBit, false>, kNone,
     kNone, {}, {}, kNone, 0},
    {0x802D, NCL_ROW_NAME(pmc_logical_or_pmc_address_uint8, pmc::logic_pmc_adr_bits), logic<LogicOp::Or, false>,
     kNone, bytes(1), {}, {}, reply(), 0},
    {0x802E, NCL_ROW_NAME(pmc_logical_and_pmc_address_uint8, pmc::logic_pmc_adr_bits), logic<LogicOp::And, false>,
     kNone, bytes(1), {}, {}, reply(), 0},
    {0x802F, NCL_ROW_NAME(pmc_logical_xor_pmc_address_uint8, pmc::logic_pmc_adr_bits), logic<LogicOp::Xor, false>,
     kNone, bytes(1), {}, {}, reply(), 0},
    {0x8030, NCL_ROW_NAME(pmc_read_vio_address_uint32, pmc::access_pmc_address), read_address<kWidthLong, true>, kNone,
     bytes(4), {}, {}, reply(), 0},
    {0x8031, NCL_ROW_NAME(pmc_read_vio_address_uint16, pmc::access_pmc_address), read_address<kWidthWord, true>, kNone,
     bytes(2), {}, {}, reply(), 0},
    {0x8032, NCL_ROW_NAME(pmc_read_vio_address_uint8, pmc::access_pmc_address), read_address<kWidthByte, true>, kNone,
     bytes(1), {}, {}, reply(), 0},
    {0x8033, NCL_ROW_NAME(pmc_read_vio_address_bit, pmc::access_pmc_address), read_address<kWidthBit, true>, kNone,
     bytes(1), {}, {}, reply(), 0},
    {0x8034, NCL_ROW_NAME(pmc_write_vio_address_uint32, pmc::access_pmc_address), write_address<kWidthLong, true>,
     kNone, kNone, {}, {}, kNone, 0},
    {0x8035, NCL_ROW_NAME(pmc_write_vio_address_uint16, pmc::access_pmc_address), write_address<kWidthWord, true>,
     kNone, kNone, {}, {}, kNone, 0},
    {0x8036, NCL_ROW_NAME(pmc_write_vio_address_uint8, pmc::access_pmc_address), write_address<kWidthByte, true>,
     kNone, kNone, {}, {}, kNone, 0},
    {0x8037, NCL_ROW_NAME(pmc_write_vio_address_bit, pmc::access_pmc_address), write_address<kWidthBit, true>, kNone,
     kNone, {}, {}, kNone, 0},
    {0x8038, NCL_ROW_NAME(pmc_logical_or_vio_address_uint8, pmc::logic_vio_adr_bits), logic<LogicOp::Or, true>, kNone,
     bytes(1), {}, {}, reply(), 0},
    {0x8039, NCL_ROW_NAME(pmc_logical_and_vio_address_uint8, pmc::logic_vio_adr_bits), logic<LogicOp::And, true>,
     kNone, bytes(1), {}, {}, reply(), 0},
    {0x803A, NCL_ROW_NAME(pmc_logical_xor_vio_address_uint8, pmc::logic_vio_adr_bits), logic<LogicOp::Xor, true>,
     kNone, bytes(1), {}, {}, reply(), 0},
    {0x803B, NCL_ROW_NAME(pmc_parse_string_into_pmc_address, pmc::parse_pmc_adr_text),
     [](Call& c) {
         uint32_t a = 0;
         uint8_t flag = 0;
         const int16_t rc = parse_pmc_adr_text(c.h, reinterpret_cast<const char*>(c.in), &a, &flag);
         if (rc == kOk) {
             frame::store_be32(c.out, a);
             c.out[4] = flag;
         }
         return reply_bytes(c, rc, 5);
     },
     kNone, bytes(5), {}, {}, reply(), gateway::kReadsIn, {}, {0, gateway::kTextWholePayload}},
    {0x803C, NCL_ROW_NAME(pmc_convert_pmc_address_to_string, pmc::convert_pmc_adr_to_text),
     [](Call& c) {
         return reply_text(c, convert_pmc_adr_to_text(c.h, c.a1, c.a2, c.a3, c.a4, reinterpret_cast<char*>(c.out)));
     },
     kNone, {SizeKind::Fn, 1, 0, false, SizeKind::None, 0, 1, text_room_a3}, {}, {}, reply(), 0},
    {0x803D, NCL_ROW_NAME(pmc_convert_vio_address_to_string, pmc::convert_vio_adr_to_text),
     [](Call& c) {
         // The flags travel in the PC's order.
         const uint32_t flags = uint32_t{c.in[0]} | uint32_t{c.in[1]} << 8 | uint32_t{c.in[2]} << 16 |
                                uint32_t{c.in[3]} << 24;
         return reply_text(c, convert_vio_adr_to_text(c.h, c.a1, static_cast<int32_t>(c.a2), c.a3, c.a4, flags,
                                                      reinterpret_cast<char*>(c.out)));
     },
     bytes(kFlagBytes), {SizeKind::Fn, 1, 0, false, SizeKind::None, 0, 1, text_room_a4}, {}, {}, reply(),
     gateway::kReadsIn},
    {0x803E, NCL_ROW_NAME(pmc_convert_pmc_address_to_sync, pmc::convert_pmc_adr_to_sync),
     convert_u32<convert_pmc_adr_to_sync>, kNone, bytes(4), {}, {}, reply(), 0},
    {0x803F, NCL_ROW_NAME(pmc_convert_pmc_address_from_sync, pmc::convert_pmc_adr_from_sync),
     convert_u32<convert_pmc_adr_from_sync>, kNone, bytes(4), {}, {}, reply(), 0},
    {0x8040, NCL_ROW_NAME(pmc_convert_vio_address_to_sync, pmc::convert_vio_adr_to_sync),
     convert_u32<convert_vio_adr_to_sync>, kNone, bytes(4), {}, {}, reply(), 0},
    {0x8041, NCL_ROW_NAME(pmc_convert_vio_address_from_sync, pmc::convert_vio_adr_from_sync),
     convert_u32<convert_vio_adr_from_sync>, kNone, bytes(4), {}, {}, reply(), 0},
    {0x8042, NCL_ROW_NAME(pmc_read_instruction_monitor_status, pmc::rd_instr_monitor),
     [](Call& c) {
         // The request's fields by kind (its 12 bytes are checked).
         swap_monitor_request(c.in, c.a1);
         return rd_instr_monitor(c.h, c.a1, c.in, c.out);
     },
     bytes(kMonitorBytes), bytes(kMonitorBytes), {},
     {swap(kCodeU32, {SizeKind::Fn, 1, 0, false, SizeKind::None, 0, 1, monitor_reply_words})},
     {SizeKind::Fn, 4, 0, false, SizeKind::None, 0, 1, monitor_reply_words}, gateway::kReadsIn},
    {0x8043, NCL_ROW_NAME(pmc_get_data_table_max_group_count, pmc::get_cntl_max_group_count),
     query_u32<cntl_max_group_count>, kNone, bytes(4), {}, {}, reply(), 0},
    {0x8044, NCL_ROW_NAME(pmc_get_data_table_group_count, pmc::get_cntl_group_count),
     [](Call& c) {
         uint32_t v = 0;
         const int16_t rc = get_cntl_group_count(c.h, kDataTableKind, c.a1, &v);
         return reply_u32(c, rc, v);
     },
     kNone, bytes(4), {}, {}, reply(), 0},
    {0x8045, NCL_ROW_NAME(pmc_read_data_table_group_data, pmc::read_cntl_group_data),
     [](Call& c) {
         return read_cntl_group_data(c.h, kDataTableKind, c.a1, static_cast<int32_t>(c.a2), static_cast<int32_t>(c.a3),
                                     reinterpret_cast<PmcCntlEntry*>(c.out));
     },
     kNone, per(SizeKind::A3, kCntlRecordBytes), {}, {cntl_field(2, per(SizeKind::A3)), cntl_field(4, per(SizeKind::A3))},
     per(SizeKind::A3, kCntlRecordBytes), 0},
    {0x8046, NCL_ROW_NAME(pmc_set_data_table_group_count, pmc::set_cntl_group_count),
     [](Call& c) { return set_cntl_group_count(c.h, kDataTableKind, c.a1, static_cast<int32_t>(c.a2)); }, kNone, kNone,
     {}, {}, kNone, 0},
    // Its room is asked for although the reply is empty.
    {0x8047, NCL_ROW_NAME(pmc_write_data_table_group_data, pmc::write_cntl_group_data),
     [](Call& c) {
         return write_cntl_group_data(c.h, kDataTableKind, c.a1, static_cast<int32_t>(c.a2), static_cast<int32_t>(c.a3),
                                      reinterpret_cast<const PmcCntlEntry*>(c.in), lo8(c.a4));
     },
     per(SizeKind::A3, kCntlRecordBytes), per(SizeKind::A3, kCntlRecordBytes),
     {cntl_field(2, per(SizeKind::A3)), cntl_field(4, per(SizeKind::A3))}, {}, kNone, gateway::kReadsIn},
    {0x8048, NCL_ROW_NAME(pmc_delete_data_table_group_data, pmc::delete_cntl_group_data),
     [](Call& c) {
         return delete_cntl_group_data(c.h, kDataTableKind, c.a1, static_cast<int32_t>(c.a2), static_cast<int32_t>(c.a3));
     },
     kNone, kNone, {}, {}, kNone, 0},
    {0x8049, NCL_ROW_NAME(pmc_initialize_data_table_group, pmc::initialize_cntl_group),
     [](Call& c) { return initialize_cntl_group(c.h, kDataTableKind, c.a1); }, kNone, kNone, {}, {}, kNone, 0},
    {0x804A, NCL_ROW_NAME(pmc_get_timer_type, pmc::get_timer_type),
     [](Call& c) {
         return get_timer_type(c.h, static_cast<uint16_t>(c.a1), static_cast<uint16_t>(c.a2),
                               reinterpret_cast<int16_t*>(c.out));
     },
     kNone, per(SizeKind::RangeA1loA2lo, 2), {}, {swap(kCodeU16, per(SizeKind::RangeA1loA2lo))},
     per(SizeKind::RangeA1loA2lo, 2), 0},
    {0x804B, NCL_ROW_NAME(pmc_set_timer_type, pmc::set_timer_type),
     [](Call& c) {
         return set_timer_type(c.h, static_cast<uint16_t>(c.a1), static_cast<uint16_t>(c.a2),
                               reinterpret_cast<const int16_t*>(c.in));
     },
     per(SizeKind::RangeA1loA2lo, 2), kNone, {swap(kCodeU16, per(SizeKind::InLen, 1, 2))}, {}, kNone,
     gateway::kReadsIn},
    {0x804C, NCL_ROW_NAME(pmc_read_seq_program_and_memory_type, pmc::run_seq_request),
     [](Call& c) { return run_seq_request(c.h, SeqRequest::ReadProgramAndMemoryType, 0, 0, 0, c.out); }, kNone,
     bytes(kSeqProgramAndMemoryTypeBytes), {}, {swap(kCodeU32, bytes(4))}, bytes(kSeqProgramAndMemoryTypeBytes), 0},
    // The password is a text of the request; the executor wipes its copies.
    {0x8050, NCL_ROW_NAME(pmc_check_permission_with_passwd, pmc::check_pmc_permission),
     [](Call& c) { return check_pmc_permission(c.h, c.a1, c.a2, reinterpret_cast<const char*>(c.in), c.a3); }, kNone,
     kNone, {}, {}, kNone, gateway::kReadsIn, {}, {0, gateway::kTextWholePayload}},
};

constexpr bool rows_in_order() {
    for (size_t i = 1; i < std::size(kRows); ++i) {
        if (kRows[i - 1].command >= kRows[i].command) return false;
    }
    return true;
}
static_assert(rows_in_order(), "rows in command order, one per command");
static_assert(gateway::commands_unique(kRows), "one row per command");

}  // namespace

const RowSpec* find_pmc_record_row(uint16_t command) {
    const auto it = std::lower_bound(std::begin(kRows), std::end(kRows), command,
                                     [](const RowSpec& r, uint16_t c) { return r.command < c; });
    return it != std::end(kRows) && it->command == command ? it : nullptr;
}

std::span<const RowSpec> pmc_record_rows() { return kRows; }

}  // namespace pmc
