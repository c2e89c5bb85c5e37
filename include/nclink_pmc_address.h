/* PMC addresses as text and back, their sync forms, attribute queries,
 * conversions, logical operations on signal bytes, instruction monitors,
 * area records and timer types.
 *
 * A PMC address packs bit (0-2), byte (3-19), area type (20-27) and PMC path
 * (29-31); a virtual I/O address packs bit, virtual byte (3-19) and virtual
 * I/O area type (20-24). */
#ifndef NCLINK_PMC_ADDRESS_H
#define NCLINK_PMC_ADDRESS_H

#include "nclink_pmc.h"

NCL_EXTERN_C_BEGIN

/* Text forms: 0 bit form (X10.3), 1 byte form (X10). Flags: bits 0-3 the
 * path prefix (1 always, 2 when the path is not the current PMC path, else
 * never); bit 31 writes the bit's glyph in place of '.' and the bit number.
 * Digits (at most 10) pad the byte number with zeros. The text buffer must
 * hold 6 + max(digits, 6) characters and the zero byte (17 bytes always do). */
#define NCL_PMC_TEXT_PREFIX_ALWAYS 1u
#define NCL_PMC_TEXT_PREFIX_OTHER_PATH 2u
#define NCL_PMC_TEXT_GLYPH 0x80000000u
#define NCL_PMC_ADDRESS_TEXT_SIZE 17

/* pmc_getpmcptr's record. */
typedef struct PmcPtrRecord {
    uint32_t dwFlags;    /* bit 31 accessible, bit 30 writable, bits 0-15 the length asked */
    uint32_t dwAddress;  /* link address of the run's first byte */
} PmcPtrRecord;

/* A copy of one area record of the controller. */
typedef struct PmcAreaRecord {
    uint16_t wPath;
    uint16_t wLetter;
    uint32_t dwFirstByte;
    uint32_t dwByteCount;
    uint32_t dwStatedAddress;
    uint32_t dwLinkAddress;
    uint16_t wAttributes;
    uint8_t cReserved22;
    uint8_t cVioType;
    uint32_t dwVioFirstByte;
    uint32_t dwReserved28;
    uint32_t dwBitImageAddress;
} PmcAreaRecord;

#ifdef __cplusplus
static_assert(sizeof(PmcPtrRecord) == 8, "PmcPtrRecord layout");
static_assert(sizeof(PmcAreaRecord) == 36 && offsetof(PmcAreaRecord, wAttributes) == 20 &&
                  offsetof(PmcAreaRecord, cVioType) == 23 && offsetof(PmcAreaRecord, dwBitImageAddress) == 32,
              "PmcAreaRecord layout");
#endif

/* Text forms, parsing and sync forms */
NCL_API int16_t pmc_convert_pmc_address_to_string(uint16_t handle, uint32_t address, uint32_t form, uint32_t digits, uint32_t flags, char* text);
NCL_API int16_t pmc_convert_vio_address_to_string(uint16_t handle, uint32_t address, int32_t path, uint32_t form, uint32_t digits, uint32_t flags, char* text);
NCL_API int16_t pmc_convert_pmc_address_to_sync(uint16_t handle, uint32_t address, uint32_t* sync_address);
NCL_API int16_t pmc_convert_pmc_address_from_sync(uint16_t handle, uint32_t sync_address, uint32_t* address);
NCL_API int16_t pmc_convert_vio_address_to_sync(uint16_t handle, uint32_t address, uint32_t* sync_address);
NCL_API int16_t pmc_convert_vio_address_from_sync(uint16_t handle, uint32_t sync_address, uint32_t* address);
/* byte_flag: 1 when the text named a byte, 0 for a bit. A symbol that the
 * controller knows wins over the literal form. */
NCL_API int16_t pmc_parse_string_into_pmc_address(uint16_t handle, const char* text, uint32_t* address, uint8_t* byte_flag);
NCL_API int16_t pmc_parse_string_into_scoped_pmc_address(uint16_t handle, uint32_t* scope, const char* text, uint32_t* result1, uint32_t* result2, uint32_t* result3, uint32_t option);

/* Attributes and conversions */
NCL_API int16_t pmc_is_writable_pmc_address(uint16_t handle, uint32_t address);
NCL_API int16_t pmc_is_bit_accessible_pmc_address(uint16_t handle, uint32_t address);
NCL_API int16_t pmc_is_visible_pmc_address(uint16_t handle, uint32_t address);
NCL_API int16_t pmc_is_effective_pmc_address(uint16_t handle, uint32_t address);
NCL_API int16_t pmc_convert_address_pmc_to_vio(uint16_t handle, uint32_t address, uint32_t* vio_address, uint32_t* path);
/* path < 0: the current PMC path. */
NCL_API int16_t pmc_convret_address_vio_to_pmc(uint16_t handle, uint32_t vio_address, int32_t path, uint32_t* address);

/* Logical operations on the byte that holds the address, bit by bit through
 * the area's bit image; byte receives the byte read back afterwards. Areas
 * that refuse bit writes refuse these too (4). XOR reads first and is not
 * atomic against other writers. */
NCL_API int16_t pmc_logical_or_pmc_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte);
NCL_API int16_t pmc_logical_and_pmc_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte);
NCL_API int16_t pmc_logical_xor_pmc_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte);
NCL_API int16_t pmc_logical_or_vio_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte);
NCL_API int16_t pmc_logical_and_vio_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte);
NCL_API int16_t pmc_logical_xor_vio_address_uint8(uint16_t handle, uint32_t address, uint8_t mask, uint8_t* byte);

/* Monitors, area records, timer types, runs of PMC memory */
/* request and status: 12 bytes each, three 32-bit words in host order. */
NCL_API int16_t pmc_read_instruction_monitor_status(uint16_t handle, uint32_t kind, const uint8_t* request, uint8_t* status);
NCL_API int16_t pmc_get_pmc_address_map(uint16_t handle, uint32_t unit_type, uint16_t letter, uint32_t byte_number, PmcAreaRecord* record);
/* Types 0 to 5, one per timer from first to last. */
NCL_API int16_t pmc_set_timer_type(uint16_t handle, uint16_t first, uint16_t last, const int16_t* types);
NCL_API int16_t pmc_get_timer_type(uint16_t handle, uint16_t first, uint16_t last, int16_t* types);
NCL_API int16_t pmc_getpmcptr(uint16_t handle, uint16_t area_code, uint32_t first_byte, uint32_t length, PmcPtrRecord* record);

NCL_EXTERN_C_END

#endif
