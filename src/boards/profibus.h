// The PROFIBUS master (area 2, functions 0x101 to 0x10E) and slave (0x201 to
// 0x207) boards.
#pragma once

#include <cstdint>

#include "nclink_boards.h"
#include "src/frame/libhandle.h"

namespace boards {

int16_t read_pbm_param(LibHandle* h, int16_t kind, const uint8_t* selector, PbmParamRecord* param);
int16_t write_pbm_param(LibHandle* h, int16_t kind, const PbmParamSelect* select, const PbmParamRecord* param);
int16_t init_pbm_param(LibHandle* h, int16_t kind, const uint8_t* selector);

int16_t read_pbm_slave_table(LibHandle* h, PbmSlaveTable* table);
int16_t exec_pbm_subfunc(LibHandle* h, int16_t kind, const uint8_t* arguments);
int16_t read_pbm_sub_param(LibHandle* h, int16_t kind, const uint8_t* arguments, uint8_t* answer);
int16_t read_pbm_error_code(LibHandle* h, PbmErrorCode* codes);
int16_t change_pbm_mode(LibHandle* h, uint8_t mode, PbmModeAnswer* answer);
int16_t read_pbm_com_info(LibHandle* h, int16_t kind, uint8_t* info);
int16_t read_pbm_node_table(LibHandle* h, int16_t station, uint8_t* table);
int16_t read_pbm_node_info(LibHandle* h, int16_t station, int16_t count, PbmNodeInfo* info);
int16_t read_pbm_slot(LibHandle* h, uint16_t* slots);
int16_t read_pbm_slot_info(LibHandle* h, int16_t first, int16_t count, PbmSlotInfo* info);

int16_t read_pbs_param(LibHandle* h, PbsParamRecord* param);
int16_t write_pbs_param(LibHandle* h, const PbsParamSelect* select, const PbsParamRecord* param);
int16_t init_pbs_param(LibHandle* h, int16_t value);
int16_t read_pbs_com_info(LibHandle* h, PbsComInfo* info);
int16_t read_pbs_param2(LibHandle* h, PbsParam2Record* param);
int16_t write_pbs_param2(LibHandle* h, const PbsParam2Select* select, const PbsParam2Record* param);
int16_t read_pbs_com_info2(LibHandle* h, PbsComInfo2* info);

}  // namespace boards
