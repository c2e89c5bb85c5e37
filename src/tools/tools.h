// Tool management: the implementations behind the exports of
// include/nclink_tools.h. They take wide records (one 32-bit word per field,
// the caller's values widened) and check every count and range themselves,
// because the remote executor calls them without the exports' fronts.
#pragma once

#include <cstdint>

#include "nclink_tools.h"
#include "src/frame/libhandle.h"

namespace tools {

// --- Tools ---------------------------------------------------------------------
// Records are wide: 39 words each, 59 for the _f2 forms.
int32_t register_tools(LibHandle* h, uint32_t start, uint32_t* count, const uint32_t* records);
int32_t register_tools_f2(LibHandle* h, uint32_t start, uint32_t* count, const uint32_t* records);
int32_t delete_tools(LibHandle* h, uint32_t start, uint32_t* count);
int32_t read_tools(LibHandle* h, uint32_t start, uint32_t* count, uint32_t* records);
int32_t read_tools_f2(LibHandle* h, uint32_t start, uint32_t* count, uint32_t* records);
int32_t write_tool(LibHandle* h, uint32_t number, const uint32_t* record);
int32_t write_tool_f2(LibHandle* h, uint32_t number, const uint32_t* record);
int32_t write_tool_item(LibHandle* h, uint32_t number, const uint32_t item[2]);

// --- Magazines: records of three u32, keys of two --------------------------------
int32_t register_magazines(LibHandle* h, uint32_t* count, const uint32_t* records);
int32_t delete_magazines(LibHandle* h, uint32_t* count, const uint32_t* keys);
int32_t read_magazines(LibHandle* h, uint32_t* count, uint32_t* records);
int32_t write_magazine(LibHandle* h, uint32_t first, uint32_t second, uint32_t third);

// --- Names and customisation data ----------------------------------------------
constexpr uint32_t kCtNameBytes = 16;
constexpr uint32_t kTlNameBytes = 13;
int32_t read_ct_name(LibHandle* h, int16_t number, char* name);  // 16 bytes
int32_t read_tl_name(LibHandle* h, int16_t number, char* name);  // 13 bytes
// At most 200 words; *words_written (optional) the number written.
int32_t read_tl_dsp_cstms(LibHandle* h, uint16_t* words, uint32_t* words_written = nullptr);
int32_t read_spdl_wait_names(LibHandle* h, SpindleWaitNames names[NCL_SPDL_WAIT_PATHS]);
int32_t read_cstm_dec_fig(LibHandle* h, uint8_t figures[40]);
int32_t read_tl_new_status(LibHandle* h, uint32_t* status);

// --- Tool-life views -----------------------------------------------------------
int32_t read_toollife_count(LibHandle* h, int8_t kind, uint16_t* count);
int32_t read_toollife_data(LibHandle* h, int16_t start, int16_t* count, ToolLifeSelect select,
                           ToolLifeDataRecord* records);
int32_t read_toollifed_count(LibHandle* h, uint32_t value, uint16_t* count);
int32_t read_toollifed_data(LibHandle* h, uint32_t value, int16_t start, int16_t* count, ToolLifeDDataRecord* records);
int32_t read_toollife_tcode_data(LibHandle* h, uint32_t value, uint8_t kind, ToolLifeDataRecord* record);
// words[0] the 32-bit word, words[1] and words[2] the two 16-bit words.
int32_t read_tlmgr_check(LibHandle* h, uint32_t words[3]);

// --- Geometry, pot search, interference ----------------------------------------
int32_t read_tool_geom_tlm(LibHandle* h, int16_t number, int16_t* count, ToolGeomRecord* records);
int32_t write_tool_geom_tlm(LibHandle* h, int16_t number, int16_t* count, const ToolGeomRecord* records);
int32_t search_btlf_pot(LibHandle* h, int16_t selector, uint16_t value1, int16_t value2, uint16_t* value);
int32_t read_interference(LibHandle* h, uint16_t words[2]);

// --- Tool in and out, histories, causes ----------------------------------------
struct WideToolHistoryRecord {
    uint16_t wHeader[8];
    uint32_t dwTool[59];
};
int32_t send_tool_in(LibHandle* h, uint16_t* answer, const uint32_t* record);  // 59 words
int32_t send_tool_in2(LibHandle* h, const uint32_t words[3]);
int32_t send_tool_out(LibHandle* h, int8_t cause, const uint32_t words[2]);
int32_t send_tool_temp_in(LibHandle* h, const uint32_t words[2]);
int32_t send_tool_temp_out(LibHandle* h, const uint32_t words[2]);
int32_t read_tool_in_history(LibHandle* h, int16_t start, int16_t* count, WideToolHistoryRecord* records);
int32_t read_tool_out_history(LibHandle* h, int16_t start, int16_t* count, WideToolHistoryRecord* records);
int32_t read_tool_cause_names(LibHandle* h, ToolCauseNames* names);

// --- Sorted lists, names, decimal figures ----------------------------------------
struct WideSortedToolRecord {
    uint16_t wWord1;
    uint16_t wWord2;
    uint32_t dwTool[59];
};
int32_t read_sorted_tool_count(LibHandle* h, int16_t key, const uint32_t values[2], uint16_t* number);
int32_t read_sorted_tools(LibHandle* h, uint32_t start, uint32_t* count, int16_t key, const uint32_t values[2],
                          WideSortedToolRecord* records);
int32_t read_tlmgr_names(LibHandle* h, int16_t selector1, int16_t selector2, int16_t* count, TlmgrNameEntry* names);
int32_t read_cstm_dec_fig_items(LibHandle* h, int16_t selector1, int16_t selector2, int16_t* count, uint8_t* figures);

// --- Magazine and pot properties -----------------------------------------------
int32_t read_mag_properties(LibHandle* h, int16_t* count, MagPropertyRecord records[8]);
int32_t write_mag_properties(LibHandle* h, int16_t* count, const MagPropertyRecord records[8]);
int32_t delete_mag_properties(LibHandle* h, int16_t* count, const uint32_t numbers[8]);
int32_t read_pot_properties(LibHandle* h, int16_t selector, int16_t start, int16_t* count, PotPropertyRecord* records);
int32_t write_pot_properties(LibHandle* h, int16_t selector, int16_t start, int16_t* count,
                             const PotPropertyRecord* records);
int32_t delete_pot_properties(LibHandle* h, int16_t selector, int16_t start, int16_t* count);

// --- Move, storage, searches ---------------------------------------------------
struct ToolSearchArgs {
    uint32_t dwWords[9];
};
int32_t send_tool_move(LibHandle* h, const uint16_t source[2], const uint16_t destination[2]);
int32_t register_tool_storage(LibHandle* h, uint8_t flag, const uint32_t words[3]);
int32_t search_tool_data(LibHandle* h, int16_t mode, int16_t selector, ToolSearchArgs* args);
int32_t read_tool_free_min_num(LibHandle* h, ToolFreeMinNumRecord* record);

}  // namespace tools
