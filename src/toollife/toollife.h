// Tool life management: the implementations behind the exports of
// include/nclink_toollife.h. They work on the handle's current path, read
// the tool-life tables directly and change them only by request. Records are
// wide (one u32 per field); every range, count and capacity is checked here,
// because the remote executor calls these without the exports' fronts.
#pragma once

#include <cstdint>

#include "nclink_toollife.h"
#include "src/frame/libhandle.h"

namespace toollife {

// ToolLifeInfo: groups in use, group maximum, entries per group, the limit
// of count type 1, the limit of count type 0.
constexpr uint32_t kInfoWords = 5;
// ToolLifeGroupData: tool count, entries with information word 1, life,
// count type, count, current entry number, 0, 0.
constexpr uint32_t kGroupDataWords = 8;
enum GroupDataField : uint32_t {
    kGdToolCount = 0,
    kGdInfo1 = 1,
    kGdLife = 2,
    kGdCountType = 3,
    kGdCount = 4,
    kGdCurrentEntry = 5,
};
// ToolLifeToolData: tool number, length number, radius number, information word.
constexpr uint32_t kToolDataWords = 4;
// ToolLifeGroupWrite: life, count type, count, two unused words; -1 keeps an item.
constexpr uint32_t kGroupWriteWords = 5;
constexpr uint32_t kKeep = 0xFFFFFFFFu;
// The records of read_tlife_group_infos (group, tool count, life, count,
// count type, group word, group value) and read_tlife_group_states (tool
// count, information-1 entries, life, count, current entry, group word,
// group value, remaining-life flag, count type).
constexpr uint32_t kGroupInfoWords = 7;
constexpr uint32_t kGroupStateWords = 9;
// Group numbers one exchange-list request asks for, and the answer buffer of
// the change-group list.
constexpr int32_t kExchangeChunk = 64;
constexpr uint32_t kChangeGroupsMax = NCL_TLIFE_CHANGE_GROUPS_MAX;
// Values one group-word or group-value write request carries at most.
constexpr int32_t kWordsPerRequest = 768;
// Result of a write into a group that holds as many entries as it can.
constexpr int16_t kGroupFull = 8;
// Result of a read that needs parameters the path does not have set.
constexpr int16_t kNotSet = 9;

// --- Sizes, limits, the shared model -------------------------------------------
// `with_used` false leaves field 1 at 0 without counting the groups in use
// (for the calls that do not report it, which then also hold on a maximum
// too large to count over).
int32_t read_tlife_info(LibHandle* h, uint32_t info[kInfoWords], bool with_used = true);
int32_t read_tlife_info_path(LibHandle* h, uint32_t info[kInfoWords]);
int32_t get_tlife_group_max(LibHandle* h, uint32_t* groups);

// --- Group records and ranges ----------------------------------------------------
// *count: in, the records `records` holds; out, the records read.
int32_t read_tlife_groups(LibHandle* h, uint32_t* first, uint32_t* last, uint32_t* count, uint32_t* records);
int32_t read_tlife_used_group_ids(LibHandle* h, uint32_t groups[3]);
int32_t read_tlife_used_tool_nos(LibHandle* h, uint32_t* first, uint32_t* last, uint32_t* count, uint32_t* entries);
int32_t read_tlife_count_type(LibHandle* h, uint16_t group, uint32_t* count_type);
int32_t count_tlife_info1_tools(LibHandle* h, uint32_t group, uint32_t* number);
int32_t count_tlife_info1_tools_i16(LibHandle* h, int16_t group, uint32_t* number);
int32_t read_tlife_count_over(LibHandle* h, uint16_t* word);

// --- Group words, information lists, exchange lists -------------------------------
// `capacity`: the values `out` holds.
int32_t read_tlife_group_words(LibHandle* h, int16_t* first, int16_t* last, uint32_t* words, uint32_t capacity);
int32_t read_tlife_group_values(LibHandle* h, int16_t* first, int16_t* last, uint32_t* values, uint32_t capacity);
// `records` holds `most` records of kGroupInfoWords.
int32_t read_tlife_group_infos(LibHandle* h, int16_t start, int16_t direction, int16_t most, uint16_t* found,
                               uint32_t* records);
// `records` holds *count records of kGroupStateWords.
int32_t read_tlife_group_states(LibHandle* h, int16_t start, int16_t* count, uint32_t* records);
int32_t test_tlife_remaining_life(LibHandle* h, uint32_t life, uint32_t count, uint32_t value, uint32_t* flag);
// `pairs` holds *count pairs of two u32.
int32_t collect_tlife_exchange_groups(LibHandle* h, uint16_t start, int16_t* count, uint32_t* pairs);
int32_t read_tlife_exchange_groups(LibHandle* h, int16_t* count, uint32_t* pairs);
int32_t read_tlife_exchange_list(LibHandle* h, uint16_t start, int16_t* count, uint32_t* pairs);
// `groups` holds *number values (at most kExchangeChunk are asked for).
int32_t request_tlife_exchange_chunk(LibHandle* h, uint16_t start, int16_t* number, uint32_t* groups);
// Writes min(number, kChangeGroupsMax) values.
int32_t read_tlife_change_groups(LibHandle* h, uint16_t start, uint16_t number, uint32_t* values);

// --- Tool-entry reads ---------------------------------------------------------------
int32_t read_tlife_group_of_tool(LibHandle* h, uint32_t tool, uint32_t* group);
int32_t read_tlife_tool(LibHandle* h, uint32_t* group, uint32_t* tool, uint32_t data[kToolDataWords]);
// *count: in, the records `records` holds; out, the records read.
int32_t read_tlife_tools(LibHandle* h, uint32_t* group, uint32_t* first, uint32_t* last, uint32_t* count,
                         uint32_t* records);
int32_t read_tlife_current_tool_no(LibHandle* h, uint32_t group, uint32_t* tool);
int32_t read_tlife_current_entry(LibHandle* h, uint32_t group, uint32_t* entry);

// --- Group writes ---------------------------------------------------------------------
int32_t write_tlife_counts(LibHandle* h, uint32_t first, uint32_t last, uint32_t* count, const uint32_t* counts);
int32_t write_tlife_groups(LibHandle* h, uint32_t first, uint32_t last, uint32_t* count, const uint32_t* records);
// `values` holds last - first + 1 values.
int32_t write_tlife_group_words(LibHandle* h, int16_t first, int16_t last, const uint32_t* values);
int32_t write_tlife_group_values(LibHandle* h, int16_t first, int16_t last, const uint32_t* values);
int32_t write_tlife_life(LibHandle* h, uint16_t group, uint32_t value);
int32_t write_tlife_count(LibHandle* h, uint16_t group, uint32_t value);
int32_t write_tlife_count_type(LibHandle* h, uint16_t group, uint32_t value);
int32_t delete_tlife_group(LibHandle* h, uint32_t group);
int32_t clear_tlife_counts(LibHandle* h, uint32_t first, uint32_t last);

// --- Tool-entry writes -------------------------------------------------------------------
int32_t write_tlife_tools(LibHandle* h, uint32_t group, uint32_t first, uint32_t last, uint32_t* count,
                          const uint32_t* records);
int32_t write_tlife_tool(LibHandle* h, uint32_t group, uint32_t tool, const uint32_t data[kToolDataWords]);
int32_t insert_tlife_tool(LibHandle* h, const uint32_t record[3]);
int32_t delete_tlife_tool(LibHandle* h, uint32_t group, uint32_t tool);
int32_t write_tlife_tool_to_group(LibHandle* h, uint32_t tool, uint32_t group, uint32_t second, uint32_t third);
int32_t write_tlife_tool_no_by_entry(LibHandle* h, uint32_t group, uint32_t entry, uint32_t tool);
int32_t write_tlife_length_by_tool(LibHandle* h, uint32_t group, uint32_t key, uint32_t value);
int32_t write_tlife_length_by_entry(LibHandle* h, uint32_t group, uint32_t key, uint32_t value);
int32_t write_tlife_radius_by_tool(LibHandle* h, uint32_t group, uint32_t key, uint32_t value);
int32_t write_tlife_radius_by_entry(LibHandle* h, uint32_t group, uint32_t key, uint32_t value);
int32_t write_tlife_info_by_tool(LibHandle* h, uint32_t group, uint32_t key, uint32_t value);
int32_t write_tlife_info_by_entry(LibHandle* h, uint32_t group, uint32_t key, uint32_t value);

// --- Shared by the files of the family ---------------------------------------------
namespace detail {
// What a family of calls makes of the tool-life readers' codes; -7 (controller data
// outside what the library expects) always passes as -7.
struct CodeMap {
    int16_t absent;     // -1: a tool-life table is missing
    int16_t nothing;    // -3: not in use, no entries, no such tool, no word array
    int16_t range;      // -4: an argument out of range
    int16_t no_groups;  // -6: no groups, or the group is above the maximum
};
int16_t map_code(int32_t code, const CodeMap& map);
// Parameter bit tests on the current path; an unreadable parameter counts as clear.
bool prm_bit(LibHandle* h, uint16_t number, uint8_t mask);
// The two limits of read_tlife_info (fields 4 and 5).
void read_limits(LibHandle* h, uint32_t* type1, uint32_t* type0);
bool current_tool_option(const LibHandle* h);
uint8_t write_flags(const LibHandle* h);
}  // namespace detail

}  // namespace toollife
