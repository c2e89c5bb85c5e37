// The per-path title block (read from controller memory, written through
// the window), the message title, settings by number and kind, and the
// system parameter record.
#pragma once

#include <cstdint>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"
#include "src/frame/work_areas.h"

namespace pmc {

constexpr uint32_t kTitleBlockBytes = 256;
constexpr uint32_t kMessageTitleTextBytes = 257;  // room the command-176 text needs
constexpr uint32_t kSystemParameterBytes = 64;

// The 256 bytes of the path's title block: 0, or -7 without a block.
int16_t read_title_block(PmcHandleWorkArea* hwa, uint32_t path, uint8_t* block, uint32_t* length);
// The block of the current path between two reads of its version.
int16_t read_pmc_title_block(LibHandle* h, uint8_t* block, uint32_t* length);
void unpack_pmc_title(const uint8_t* block, TitleRecord* record);

int16_t rd_pmc_title(LibHandle* h, TitleRecord* record);
int16_t read_title_data(LibHandle* h, uint32_t id, TitleRecord* record);
int16_t write_title_data(LibHandle* h, uint32_t id, const TitleRecord* record);
int16_t read_message_title(LibHandle* h, uint32_t id, char* text, uint32_t text_size, uint32_t* value1,
                           uint32_t* value2);
// Command 176: at most 257 bytes into text, the last of a cut reply 0.
int16_t read_message_title_text(LibHandle* h, uint32_t id, uint32_t p2, uint32_t p3, char* text);
int16_t read_setting(LibHandle* h, uint32_t number, uint32_t kind, void* value);
int16_t write_setting(LibHandle* h, uint32_t number, uint32_t kind, const void* value);
int16_t read_system_parameter(LibHandle* h, uint32_t id, void* record);
int16_t write_system_parameter(LibHandle* h, uint32_t id, const void* record);

// The guarded entry of command 176 (no exported name).
int16_t pmc_read_message_title_text_front(uint16_t handle, uint32_t id, uint32_t p2, uint32_t p3, char* text);

}  // namespace pmc
