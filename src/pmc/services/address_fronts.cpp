// The exports of the address texts, attributes and logical operations: the
// PMC export frame around one implementation each.
#include "nclink_pmc_address.h"
#include "src/pmc/core/export_frame.h"
#include "src/pmc/services/address_attrs.h"
#include "src/pmc/services/address_text.h"
#include "src/pmc/services/logic_ops.h"

namespace {

template <typename F>
int16_t front(uint16_t handle, F&& f) {
    return pmc::pmc_front(handle, f);
}

}  // namespace

extern "C" {

int16_t pmc_convert_pmc_address_to_string(uint16_t handle, uint32_t address, uint32_t form, uint32_t digits,
                                          uint32_t flags, char* text) {
    return front(handle, [&](LibHandle* h) { return pmc::convert_pmc_adr_to_text(h, address, form, digits, flags, text); });
}
int16_t pmc_convert_vio_address_to_string(uint16_t handle, uint32_t address, int32_t path, uint32_t form,
                                          uint32_t digits, uint32_t flags, char* text) {
    return front(handle,
                 [&](LibHandle* h) { return pmc::convert_vio_adr_to_text(h, address, path, form, digits, flags, text); });
}
int16_t pmc_convert_pmc_address_to_sync(uint16_t handle, uint32_t address, uint32_t* sync_address) {
    return front(handle, [&](LibHandle* h) { return pmc::convert_pmc_adr_to_sync(h, address, sync_address); });
}
int16_t pmc_convert_pmc_address_from_sync(uint16_t handle, uint32_t sync_address, uint32_t* address) {
    return front(handle, [&](LibHandle* h) { return pmc::convert_pmc_adr_from_sync(h, sync_address, address); });
}
int16_t pmc_convert_vio_address_to_sync(uint16_t handle, uint32_t address, uint32_t* sync_address) {
    return front(handle, [&](LibHandle* h) { return pmc::convert_vio_adr_to_sync(h, address, sync_address); });
}
int16_t pmc_convert_vio_address_from_sync(uint16_t handle, uint32_t sync_address, uint32_t* address) {
    return front(handle, [&](LibHandle* h) { return pmc::convert_vio_adr_from_sync(h, sync_address, address); });
}
int16_t pmc_parse_string_into_pmc_address(uint16_t handle, const char* text, uint32_t* address, uint8_t* byte_flag) {
    return front(handle, [&](LibHandle* h) { return pmc::parse_pmc_adr_text(h, text, address, byte_flag); });
}
int16_t pmc_parse_string_into_scoped_pmc_address(uint16_t handle, uint32_t* scope, const char* text, uint32_t* result1,
                                                 uint32_t* result2, uint32_t* result3, uint32_t option) {
    return front(handle, [&](LibHandle* h) {
        return pmc::parse_scoped_adr_text(h, scope, text, result1, result2, result3, option);
    });
}

int16_t pmc_is_writable_pmc_address(uint16_t handle, uint32_t address) {
    return front(handle, [&](LibHandle* h) { return pmc::check_area_attr(h, address, pmc::AreaAttr::Writable); });
}
int16_t pmc_is_bit_accessible_pmc_address(uint16_t handle, uint32_t address) {
    return front(handle, [&](LibHandle* h) { return pmc::check_area_attr(h, address, pmc::AreaAttr::BitAccessible); });
}
int16_t pmc_is_visible_pmc_address(uint16_t handle, uint32_t address) {
    return front(handle, [&](LibHandle* h) { return pmc::check_area_attr(h, address, pmc::AreaAttr::Visible); });
}
int16_t pmc_is_effective_pmc_address(uint16_t handle, uint32_t address) {
    return front(handle, [&](LibHandle* h) { return pmc::is_effective_pmc_adr(h, address); });
}
int16_t pmc_convert_address_pmc_to_vio(uint16_t handle, uint32_t address, uint32_t* vio_address, uint32_t* path) {
    return front(handle, [&](LibHandle* h) { return pmc::convert_pmc_to_vio(h, address, vio_address, path); });
}
int16_t pmc_convret_address_vio_to_pmc(uint16_t handle, uint32_t vio_address, int32_t path, uint32_t* address) {
    return front(handle, [&](LibHandle* h) { return pmc::convert_vio_to_pmc(h, vio_address, path, address); });
}

int16_t pmc_logical_or_pmc_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte) {
    return front(handle, [&](LibHandle* h) { return pmc::logic_pmc_adr_bits(h, pmc::LogicOp::Or, address, mask, byte); });
}
int16_t pmc_logical_and_pmc_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte) {
    return front(handle, [&](LibHandle* h) { return pmc::logic_pmc_adr_bits(h, pmc::LogicOp::And, address, mask, byte); });
}
int16_t pmc_logical_xor_pmc_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte) {
    return front(handle, [&](LibHandle* h) { return pmc::logic_pmc_adr_bits(h, pmc::LogicOp::Xor, address, mask, byte); });
}
int16_t pmc_logical_or_vio_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte) {
    return front(handle, [&](LibHandle* h) { return pmc::logic_vio_adr_bits(h, pmc::LogicOp::Or, address, mask, byte); });
}
int16_t pmc_logical_and_vio_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte) {
    return front(handle, [&](LibHandle* h) { return pmc::logic_vio_adr_bits(h, pmc::LogicOp::And, address, mask, byte); });
}
int16_t pmc_logical_xor_vio_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte) {
    return front(handle, [&](LibHandle* h) { return pmc::logic_vio_adr_bits(h, pmc::LogicOp::Xor, address, mask, byte); });
}

int16_t pmc_read_instruction_monitor_status(uint16_t handle, uint32_t kind, const uint8_t* request, uint8_t* status) {
    return front(handle, [&](LibHandle* h) { return pmc::rd_instr_monitor(h, kind, request, status); });
}
int16_t pmc_get_pmc_address_map(uint16_t handle, uint32_t unit_type, uint16_t letter, uint32_t byte_number,
                                PmcAreaRecord* record) {
    return front(handle, [&](LibHandle* h) { return pmc::get_pmc_adr_map(h, unit_type, letter, byte_number, record); });
}
int16_t pmc_set_timer_type(uint16_t handle, uint16_t first, uint16_t last, const int16_t* types) {
    return front(handle, [&](LibHandle* h) { return pmc::set_timer_type(h, first, last, types); });
}
int16_t pmc_get_timer_type(uint16_t handle, uint16_t first, uint16_t last, int16_t* types) {
    return front(handle, [&](LibHandle* h) { return pmc::get_timer_type(h, first, last, types); });
}
int16_t pmc_getpmcptr(uint16_t handle, uint16_t area_code, uint32_t first_byte, uint32_t length, PmcPtrRecord* record) {
    return front(handle, [&](LibHandle* h) { return pmc::get_pmc_ptr(h, area_code, first_byte, length, record); });
}

}  // extern "C"
