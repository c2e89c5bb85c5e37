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

using Call = PmcRecordCall;

constexpr uint32_t kTitleBlockBytes = 256;
constexpr uint32_t kAlarmHeaderBytes = 8;
constexpr uint32_t kCntlRecordBytes = 8;
constexpr uint32_t kAddressEntryBytes = 12;
constexpr uint32_t kSeqProgramAndMemoryTypeBytes = 80;
constexpr uint32_t kFlagBytes = 4;

constexpr uint32_t lo16(uint32_t v) { return v & 0xFFFFu; }
constexpr uint8_t lo8(uint32_t v) { return static_cast<uint8_t>(v); }

void swap16_at(uint8_t* p) { std::swap(p[0], p[1]); }
void swap32_at(uint8_t* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}
void swap16_run(uint8_t* p, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) swap16_at(p + 2 * i);
}
void swap32_run(uint8_t* p, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) swap32_at(p + 4 * i);
}
// The u16 at +2 (length) and +4 (start) of each 8-byte data-table group.
void swap_cntl_entries(uint8_t* p, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
        swap16_at(p + kCntlRecordBytes * i + 2);
        swap16_at(p + kCntlRecordBytes * i + 4);
    }
}

// Counts and their room, in 64 bits.
uint64_t range_count(uint32_t first, uint32_t last) { return uint32_t(last - first + 1u); }
uint64_t timer_count(const Call& c) {
    return lo16(c.a2) >= lo16(c.a1) ? uint64_t{lo16(c.a2)} - lo16(c.a1) + 1 : 0;
}

template <uint64_t N>
uint64_t fixed(const Call&) {
    return N;
}

int16_t reply_u32(Call& c, int16_t rc, uint32_t v) {
    if (rc == kOk) {
        frame::store_be32(c.out, v);
        c.out_length = 4;
    }
    return rc;
}
int16_t reply_bytes(Call& c, int16_t rc, uint32_t n) {
    if (rc == kOk) c.out_length = n;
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
        c.out_length = 4;
    } else if (Width == kWidthWord) {
        uint16_t x;
        std::memcpy(&x, v, 2);
        frame::store_be16(c.out, x);
        c.out_length = 2;
    } else {
        c.out[0] = v[0];
        c.out_length = 1;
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
uint32_t monitor_reply_words(uint32_t kind) {
    switch (kind) {
        case 3:
        case 24:
        case 54: return 3;
        case 5:
        case 56: return 2;
        default: return 0;
    }
}

uint64_t text_room_of(uint32_t digits) { return 6 + uint64_t{std::max<uint32_t>(digits, 6)} + 1; }

int16_t reply_text(Call& c, int16_t rc) {
    return reply_bytes(c, rc, rc == kOk ? static_cast<uint32_t>(std::strlen(reinterpret_cast<char*>(c.out)) + 1) : 0);
}

constexpr PmcRecordRow kRows[] = {
    {0x8001, [](const Call& c) { return range_count(c.a1, c.a2); }, nullptr, false, nullptr,
     [](Call& c) {
         const uint32_t n = static_cast<uint32_t>(range_count(c.a1, c.a2));
         const int16_t rc = rd_pmc_range(c.h, static_cast<uint16_t>(c.a3), static_cast<uint16_t>(c.a4), c.a1, c.a2, n, c.out);
         if (rc != kOk) return rc;
         if (c.a4 == 1) swap16_run(c.out, n / 2);
         if (c.a4 == 2) swap32_run(c.out, n / 4);
         return reply_bytes(c, rc, n);
     }},
    {0x8002, fixed<0>, nullptr, false,
     [](Call& c) {
         if (c.a4 == 1) swap16_run(c.in, c.in_length / 2);
         if (c.a4 == 2) swap32_run(c.in, c.in_length / 4);
     },
     [](Call& c) {
         return wr_pmc_range(c.h, static_cast<uint16_t>(c.a3), static_cast<uint16_t>(c.a4), c.a1, c.a2, c.in_length, c.in);
     }},
    {0x8003, fixed<sizeof(PmcInfo)>, nullptr, false, nullptr,
     [](Call& c) {
         const int16_t rc = rd_pmc_info(c.h, static_cast<uint16_t>(c.a1), reinterpret_cast<PmcInfo*>(c.out));
         if (rc == kOk) swap_pmc_counted_list(c.out, sizeof(PmcInfo), false);
         return reply_bytes(c, rc, sizeof(PmcInfo));
     }},
    {0x8004, [](const Call& c) { return kCntlRecordBytes * range_count(c.a1, c.a2); }, nullptr, false, nullptr,
     [](Call& c) {
         const uint32_t asked = static_cast<uint32_t>(range_count(c.a1, c.a2));
         uint32_t last = c.a2, count = asked;
         const int16_t rc = read_cntl_data(c.h, kDataTableKind, static_cast<int32_t>(c.a1), &last, &count,
                                           reinterpret_cast<PmcControl*>(c.out));
         if (rc != kOk) return rc;
         count = std::min(count, asked);
         swap16_run(c.out, 4 * uint64_t{count});
         return reply_bytes(c, rc, kCntlRecordBytes * count);
     }},
    {0x8005, fixed<0>, [](const Call& c) { return kCntlRecordBytes * range_count(c.a1, c.a2); }, false,
     [](Call& c) { swap16_run(c.in, 4 * range_count(c.a1, c.a2)); },
     [](Call& c) {
         return write_cntl_data(c.h, kDataTableKind, c.a1, c.a2, static_cast<uint32_t>(range_count(c.a1, c.a2)),
                                reinterpret_cast<const PmcControl*>(c.in));
     }},
    {0x8006, fixed<4>, nullptr, false, nullptr, query_u32<cntl_group_count>},
    {0x8007, fixed<0>, nullptr, false, nullptr,
     [](Call& c) { return write_cntl_group_count(c.h, kDataTableKind, static_cast<int32_t>(c.a1)); }},
    {0x800B, fixed<kTitleBlockBytes>, nullptr, false, nullptr,
     [](Call& c) {
         uint32_t length = 0;
         const int16_t rc = read_pmc_title_block(c.h, c.out, &length);
         return reply_bytes(c, rc, std::min<uint32_t>(lo16(length), kTitleBlockBytes));
     }},
    {0x800C, fixed<0>, nullptr, false, nullptr, [](Call& c) { return select_pmc_unit(c.h, c.a1); }},
    {0x800D, fixed<4>, nullptr, false, nullptr, query_u32<get_current_pmc_unit>},
    {0x800E, fixed<4>, nullptr, false, nullptr, query_u32<get_number_of_pmc>},
    {0x800F, [](const Call& c) { return 4 * uint64_t{c.a1}; }, nullptr, false, nullptr,
     [](Call& c) {
         auto count = static_cast<int32_t>(c.a1);
         const int16_t rc = get_pmc_unit_types(c.h, reinterpret_cast<uint32_t*>(c.out), &count);
         if (rc != kOk) return rc;
         const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(std::max(count, 0)), c.a1);
         swap32_run(c.out, n);
         return reply_bytes(c, rc, 4 * n);
     }},
    {0x8010, [](const Call& c) { return kAlarmHeaderBytes + uint64_t{kAlarmSlotBytes} * lo16(c.a2); }, nullptr, false,
     nullptr,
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
     }},
    {0x8011, fixed<0>, nullptr, false, nullptr, [](Call& c) { return select_pmc(c.h, static_cast<int32_t>(c.a1)); }},
    {0x8012, fixed<4>, nullptr, false, nullptr, query_u32<get_current_pmc>},
    {0x8013, fixed<4>, nullptr, false, nullptr, query_u32<get_pmc_node_language>},
    {0x8014, fixed<0>, nullptr, false, nullptr, [](Call& c) { return set_language(c.h, static_cast<int32_t>(c.a1)); }},
    {0x8015, fixed<4>, nullptr, false, nullptr, query_u32<get_pmc_language>},
    {0x8016, fixed<kSoftwareVersionSize>, nullptr, false, nullptr,
     [](Call& c) {
         return reply_bytes(c, read_pmc_software_version(c.h, reinterpret_cast<PmcSoftwareVersion*>(c.out)),
                            kSoftwareVersionSize);
     }},
    {0x8017, fixed<4>, nullptr, false, nullptr,
     [](Call& c) {
         uint32_t v = 0;
         const int16_t rc = get_unit_type(c.h, static_cast<int32_t>(c.a1), &v);
         return reply_u32(c, rc, v);
     }},
    {0x8018, fixed<4>, nullptr, false, nullptr, convert_u32<search_unit_type>},
    {0x8019, fixed<4>, nullptr, false, nullptr,
     [](Call& c) {
         uint32_t v = 0;
         const int16_t rc = get_alarm_status(c.h, static_cast<int32_t>(c.a1), &v);
         return reply_u32(c, rc, v);
     }},
    {0x801A, fixed<4>, nullptr, false, nullptr, query_u32<get_number_of_address_entries>},
    {0x801B, [](const Call& c) { return kAddressEntryBytes * uint64_t{c.a2}; }, nullptr, false, nullptr,
     [](Call& c) {
         const int16_t rc = get_address_entry(c.h, c.a1, c.a2, reinterpret_cast<PmcAddressEntry*>(c.out));
         if (rc != kOk) return rc;
         for (uint32_t i = 0; i < c.a2; ++i) {
             uint8_t* e = c.out + kAddressEntryBytes * i;
             swap16_at(e);
             swap16_at(e + 2);
             swap32_at(e + 4);
             swap32_at(e + 8);
         }
         return reply_bytes(c, rc, kAddressEntryBytes * c.a2);
     }},
    {0x801C, [](const Call& c) { return uint64_t{c.a4}; }, nullptr, false, nullptr,
     [](Call& c) {
         const int16_t rc = read_cnc_dido(c.h, static_cast<uint16_t>(c.a1), static_cast<uint16_t>(c.a2), c.a3, c.a4, c.out);
         return reply_bytes(c, rc, lo16(c.a4));
     }},
    {0x801D, fixed<0>, [](const Call& c) { return uint64_t{c.a4}; }, false, nullptr,
     [](Call& c) {
         return write_cnc_dido(c.h, static_cast<uint16_t>(c.a1), static_cast<uint16_t>(c.a2), c.a3, c.a4, c.in);
     }},
    {0x801E, fixed<0>, nullptr, false, nullptr, [](Call& c) { return is_effective_pmc_adr(c.h, c.a1); }},
    {0x801F, fixed<0>, nullptr, false, nullptr, attr<AreaAttr::Writable>},
    {0x8020, fixed<0>, nullptr, false, nullptr, attr<AreaAttr::BitAccessible>},
    {0x8021, fixed<0>, nullptr, false, nullptr, attr<AreaAttr::Visible>},
    {0x8022, fixed<8>, nullptr, false, nullptr,
     [](Call& c) {
         uint32_t v = 0, path = 0;
         const int16_t rc = convert_pmc_to_vio(c.h, c.a1, &v, &path);
         if (rc == kOk) {
             frame::store_be32(c.out, v);
             frame::store_be32(c.out + 4, path);
         }
         return reply_bytes(c, rc, 8);
     }},
    {0x8023, fixed<4>, nullptr, false, nullptr,
     [](Call& c) {
         uint32_t v = 0;
         const int16_t rc = convert_vio_to_pmc(c.h, c.a1, static_cast<int32_t>(c.a2), &v);
         return reply_u32(c, rc, v);
     }},
    {0x8024, fixed<4>, nullptr, false, nullptr, read_address<kWidthLong, false>},
    {0x8025, fixed<2>, nullptr, false, nullptr, read_address<kWidthWord, false>},
    {0x8026, fixed<1>, nullptr, false, nullptr, read_address<kWidthByte, false>},
    {0x8027, fixed<1>, nullptr, false, nullptr, read_address<kWidthBit, false>},
    {0x8028, fixed<1>, nullptr, false, nullptr,
     [](Call& c) { return reply_bytes(c, run_seq_request(c.h, SeqRequest::ReadStatus, 0, 0, 0, c.out), 1); }},
    {0x8029, fixed<0>, nullptr, false, nullptr, write_address<kWidthLong, false>},
    {0x802A, fixed<0>, nullptr, false, nullptr, write_address<kWidthWord, false>},
    {0x802B, fixed<0>, nullptr, false, nullptr, write_address<kWidthByte, false>},
    {0x802C, fixed<0>, nullptr, false, nullptr, write_address<kWidthBit, false>},
    {0x802D, fixed<1>, nullptr, false, nullptr, logic<LogicOp::Or, false>},
    {0x802E, fixed<1>, nullptr, false, nullptr, logic<LogicOp::And, false>},
    {0x802F, fixed<1>, nullptr, false, nullptr, logic<LogicOp::Xor, false>},
    {0x8030, fixed<4>, nullptr, false, nullptr, read_address<kWidthLong, true>},
    {0x8031, fixed<2>, nullptr, false, nullptr, read_address<kWidthWord, true>},
    {0x8032, fixed<1>, nullptr, false, nullptr, read_address<kWidthByte, true>},
    {0x8033, fixed<1>, nullptr, false, nullptr, read_address<kWidthBit, true>},
    {0x8034, fixed<0>, nullptr, false, nullptr, write_address<kWidthLong, true>},
    {0x8035, fixed<0>, nullptr, false, nullptr, write_address<kWidthWord, true>},
    {0x8036, fixed<0>, nullptr, false, nullptr, write_address<kWidthByte, true>},
    {0x8037, fixed<0>, nullptr, false, nullptr, write_address<kWidthBit, true>},
    {0x8038, fixed<1>, nullptr, false, nullptr, logic<LogicOp::Or, true>},
    {0x8039, fixed<1>, nullptr, false, nullptr, logic<LogicOp::And, true>},
    {0x803A, fixed<1>, nullptr, false, nullptr, logic<LogicOp::Xor, true>},
    {0x803B, fixed<5>, nullptr, true, nullptr,
     [](Call& c) {
         uint32_t a = 0;
         uint8_t flag = 0;
         const int16_t rc = parse_pmc_adr_text(c.h, reinterpret_cast<const char*>(c.in), &a, &flag);
         if (rc == kOk) {
             frame::store_be32(c.out, a);
             c.out[4] = flag;
         }
         return reply_bytes(c, rc, 5);
     }},
    {0x803C, [](const Call& c) { return text_room_of(c.a3); }, nullptr, false, nullptr,
     [](Call& c) {
         return reply_text(c, convert_pmc_adr_to_text(c.h, c.a1, c.a2, c.a3, c.a4, reinterpret_cast<char*>(c.out)));
     }},
    {0x803D, [](const Call& c) { return text_room_of(c.a4); }, fixed<kFlagBytes>, false, nullptr,
     [](Call& c) {
         // The flags travel in the PC's order.
         const uint32_t flags = uint32_t{c.in[0]} | uint32_t{c.in[1]} << 8 | uint32_t{c.in[2]} << 16 |
                                uint32_t{c.in[3]} << 24;
         return reply_text(c, convert_vio_adr_to_text(c.h, c.a1, static_cast<int32_t>(c.a2), c.a3, c.a4, flags,
                                                      reinterpret_cast<char*>(c.out)));
     }},
    {0x803E, fixed<4>, nullptr, false, nullptr, convert_u32<convert_pmc_adr_to_sync>},
    {0x803F, fixed<4>, nullptr, false, nullptr, convert_u32<convert_pmc_adr_from_sync>},
    {0x8040, fixed<4>, nullptr, false, nullptr, convert_u32<convert_vio_adr_to_sync>},
    {0x8041, fixed<4>, nullptr, false, nullptr, convert_u32<convert_vio_adr_from_sync>},
    {0x8042, fixed<kMonitorBytes>, fixed<kMonitorBytes>, false,
     [](Call& c) { swap_monitor_request(c.in, c.a1); },
     [](Call& c) {
         const int16_t rc = rd_instr_monitor(c.h, c.a1, c.in, c.out);
         const uint32_t words = monitor_reply_words(c.a1);
         if (rc == kOk) swap32_run(c.out, words);
         return reply_bytes(c, rc, 4 * words);
     }},
    {0x8043, fixed<4>, nullptr, false, nullptr, query_u32<cntl_max_group_count>},
    {0x8044, fixed<4>, nullptr, false, nullptr,
     [](Call& c) {
         uint32_t v = 0;
         const int16_t rc = get_cntl_group_count(c.h, kDataTableKind, c.a1, &v);
         return reply_u32(c, rc, v);
     }},
    {0x8045, [](const Call& c) { return kCntlRecordBytes * uint64_t{c.a3}; }, nullptr, false, nullptr,
     [](Call& c) {
         const int16_t rc = read_cntl_group_data(c.h, kDataTableKind, c.a1, static_cast<int32_t>(c.a2),
                                                 static_cast<int32_t>(c.a3), reinterpret_cast<PmcCntlEntry*>(c.out));
         if (rc != kOk) return rc;
         swap_cntl_entries(c.out, c.a3);
         return reply_bytes(c, rc, kCntlRecordBytes * c.a3);
     }},
    {0x8046, fixed<0>, nullptr, false, nullptr,
     [](Call& c) { return set_cntl_group_count(c.h, kDataTableKind, c.a1, static_cast<int32_t>(c.a2)); }},
    // Its room is asked for although the reply is empty.
    {0x8047, [](const Call& c) { return kCntlRecordBytes * uint64_t{c.a3}; },
     [](const Call& c) { return kCntlRecordBytes * uint64_t{c.a3}; }, false,
     [](Call& c) { swap_cntl_entries(c.in, c.a3); },
     [](Call& c) {
         return write_cntl_group_data(c.h, kDataTableKind, c.a1, static_cast<int32_t>(c.a2), static_cast<int32_t>(c.a3),
                                      reinterpret_cast<const PmcCntlEntry*>(c.in), lo8(c.a4));
     }},
    {0x8048, fixed<0>, nullptr, false, nullptr,
     [](Call& c) {
         return delete_cntl_group_data(c.h, kDataTableKind, c.a1, static_cast<int32_t>(c.a2), static_cast<int32_t>(c.a3));
     }},
    {0x8049, fixed<0>, nullptr, false, nullptr, [](Call& c) { return initialize_cntl_group(c.h, kDataTableKind, c.a1); }},
    {0x804A, [](const Call& c) { return 2 * timer_count(c); }, nullptr, false, nullptr,
     [](Call& c) {
         const int16_t rc = get_timer_type(c.h, static_cast<uint16_t>(c.a1), static_cast<uint16_t>(c.a2),
                                           reinterpret_cast<int16_t*>(c.out));
         if (rc != kOk) return rc;
         swap16_run(c.out, timer_count(c));
         return reply_bytes(c, rc, static_cast<uint32_t>(2 * timer_count(c)));
     }},
    {0x804B, fixed<0>, [](const Call& c) { return 2 * timer_count(c); }, false,
     [](Call& c) { swap16_run(c.in, c.in_length / 2); },
     [](Call& c) {
         return set_timer_type(c.h, static_cast<uint16_t>(c.a1), static_cast<uint16_t>(c.a2),
                               reinterpret_cast<const int16_t*>(c.in));
     }},
    {0x804C, fixed<kSeqProgramAndMemoryTypeBytes>, nullptr, false, nullptr,
     [](Call& c) {
         const int16_t rc = run_seq_request(c.h, SeqRequest::ReadProgramAndMemoryType, 0, 0, 0, c.out);
         if (rc == kOk) swap32_run(c.out, 4);
         return reply_bytes(c, rc, kSeqProgramAndMemoryTypeBytes);
     }},
    {0x8050, fixed<0>, nullptr, true, nullptr,
     [](Call& c) { return check_pmc_permission(c.h, c.a1, c.a2, reinterpret_cast<const char*>(c.in), c.a3); }},
};

constexpr bool rows_in_order() {
    for (size_t i = 1; i < std::size(kRows); ++i) {
        if (kRows[i - 1].command >= kRows[i].command) return false;
    }
    return true;
}
static_assert(rows_in_order(), "rows in command order, one per command");

}  // namespace

const PmcRecordRow* find_pmc_record_row(uint16_t command) {
    const auto it = std::lower_bound(std::begin(kRows), std::end(kRows), command,
                                     [](const PmcRecordRow& r, uint16_t c) { return r.command < c; });
    return it != std::end(kRows) && it->command == command ? it : nullptr;
}

const PmcRecordRow* pmc_record_rows(uint32_t* count) {
    *count = static_cast<uint32_t>(std::size(kRows));
    return kRows;
}

}  // namespace pmc
