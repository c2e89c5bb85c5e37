// Direct readers of a path's modal state: the G codes of the modal groups,
// the one-shot G codes, the commanded addresses and values of blocks 0 to 3,
// the path's command address list, and the repeat value, address L,
// coordinate-system number and block status words. Each G-code and value
// reader has a background twin that reads the same layout from the tables of
// the path's background program.
//
// Results are the direct-reader results of dtaccess.h. Every reader takes
// the handle and the path index last. A count argument is in and out: on
// entry the capacity of the caller's array in entries, on return the number
// of entries filled. A link failure raises and leaves the array partly
// filled.
//
// This header includes no frame header, so that node_context.h can hold a
// CommandAddressList in its PathRecord.
#pragma once

#include <cstddef>
#include <cstdint>

struct LibHandle;

namespace dt {

constexpr int32_t kGCodeBlocks = 4;            // blocks 0 to 3
constexpr int32_t kAllGroups = -1;             // group selector: every group
constexpr int32_t kAllAxes = -1;               // any negative axis asks for every axis
constexpr int32_t kCommandAddressCapacity = 20;  // the longest command address list a path has

struct GCodeReadEntry {
    uint32_t dwGroup;
    uint32_t dwCode;
    uint32_t dwWord2;  // second word of the decoded code (0 when not decoded)
    uint32_t dwFlags;  // 0x80 bit 7 of the code byte (always for one-shot codes), 8 block-1 mark
};
static_assert(sizeof(GCodeReadEntry) == 16);

// One address of a path's command address list.
struct CommandAddressEntry {
    uint8_t cLetter;
    uint8_t cLetter2;
    uint8_t Reserved[2];
    uint32_t dwOccurrence;     // 0 ordinary, 1 the list's current entry, 2 and more the later M entries
    uint32_t dwValueIndex;     // value record of the address
    uint32_t dwLetterAddress;  // link address of the current entry's letter word, else 0
};
static_assert(sizeof(CommandAddressEntry) == 16);
static_assert(offsetof(CommandAddressEntry, dwOccurrence) == 4);
static_assert(offsetof(CommandAddressEntry, dwValueIndex) == 8);
static_assert(offsetof(CommandAddressEntry, dwLetterAddress) == 12);

// The list as the node open keeps it per path.
struct CommandAddressList {
    int32_t iCount;  // entries filled
    CommandAddressEntry Entries[kCommandAddressCapacity];
};
static_assert(sizeof(CommandAddressList) == 4 + 16 * kCommandAddressCapacity);

// One commanded value. The axis readers keep the axis name in the first four
// bytes (letter, second letter and NameTail), terminated there when it is
// shorter than four characters.
struct CommandReadEntry {
    uint8_t cLetter;
    uint8_t cLetter2;
    uint8_t NameTail[2];
    uint32_t dwOccurrence;  // occurrence, or the axis number plus 1 (axis readers)
    double dValue;
    int32_t iDecimals;
    uint32_t dwFlags;
};
static_assert(sizeof(CommandReadEntry) == 24);
static_assert(offsetof(CommandReadEntry, dValue) == 8);
static_assert(offsetof(CommandReadEntry, iDecimals) == 16);

// Modal G codes of `block` (0 to 3): `group` is kAllGroups or one group
// number; `decode` nonzero translates the code through the decode table.
int32_t read_dt_gcode_modal(int32_t decode, int32_t block, int32_t group, int32_t* count, GCodeReadEntry* entries,
                            LibHandle* h, int32_t path);
int32_t read_dt_gcode_modal_bg(int32_t decode, int32_t block, int32_t group, int32_t* count,
                               GCodeReadEntry* entries, LibHandle* h, int32_t path);
// One-shot G codes of `block`: `group` is kAllGroups or 0 to 3.
int32_t read_dt_gcode_oneshot(int32_t decode, int32_t block, int32_t group, int32_t* count, GCodeReadEntry* entries,
                              LibHandle* h, int32_t path);
int32_t read_dt_gcode_oneshot_bg(int32_t decode, int32_t block, int32_t group, int32_t* count,
                                 GCodeReadEntry* entries, LibHandle* h, int32_t path);

// The path's command address list.
int32_t read_dt_cmd_addresses(int32_t* count, CommandAddressEntry* entries, LibHandle* h, int32_t path);

// Values of the `item_count` listed addresses in `items`; `count` is the
// capacity of `entries` on entry.
int32_t read_dt_cmd_values(int32_t block, const CommandAddressEntry* items, int32_t item_count, int32_t* count,
                           CommandReadEntry* entries, LibHandle* h, int32_t path);
int32_t read_dt_cmd_values_bg(int32_t block, const CommandAddressEntry* items, int32_t item_count, int32_t* count,
                              CommandReadEntry* entries, LibHandle* h, int32_t path);
// Every commanded address of `block` except the G codes.
int32_t read_dt_cmd_other_values(int32_t block, int32_t* count, CommandReadEntry* entries, LibHandle* h,
                                 int32_t path);
int32_t read_dt_cmd_other_values_bg(int32_t block, int32_t* count, CommandReadEntry* entries, LibHandle* h,
                                    int32_t path);
// Commanded values of the path's axes: one axis, or all of them.
int32_t read_dt_cmd_axis_values(int32_t block, int32_t axis, int32_t* count, CommandReadEntry* entries,
                                LibHandle* h, int32_t path);
int32_t read_dt_cmd_axis_values_bg(int32_t block, int32_t axis, int32_t* count, CommandReadEntry* entries,
                                   LibHandle* h, int32_t path);

// Refreshes the letter of an entry that holds a letter address; always 0.
int32_t read_dt_entry_target(CommandAddressEntry* entry, LibHandle* h, int32_t path);

int32_t read_dt_repeat_value(uint32_t* value, LibHandle* h, int32_t path);
int32_t read_dt_cmd_l_value(uint32_t* value, LibHandle* h, int32_t path);
int32_t read_dt_coord_num(uint16_t* number, LibHandle* h, int32_t path);
// The code-byte area words of blocks 0 to 3 as the controller holds them
// (block 3 reads 0 when the controller has no block-3 table).
int32_t read_dt_block_status(uint32_t* block0, uint32_t* block1, uint32_t* block2, uint32_t* block3, LibHandle* h,
                             int32_t path);

}  // namespace dt
