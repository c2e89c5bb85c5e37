// Which PMC path a handle works on, its language, the PMC detail pair, and
// the information requests of the PMC (versions, alarms, I/O). Every
// implementation opens and closes a PMC call and checks its own arguments
// (a null pointer gives 5 with nothing sent), so that the remote executor
// can call it without an export's front.
#pragma once

#include <cstdint>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"

namespace pmc {

constexpr int32_t kMaxLanguage = 14;
constexpr int32_t kNoLanguage = -1;
constexpr uint32_t kAlarmSlotBytes = 128;
constexpr uint32_t kActualIoPerRequest = 19;
constexpr uint32_t kActualIoByAddressPerRequest = 20;
constexpr uint32_t kActualIoReplyRecord = 16;

// Window commands.
constexpr uint16_t kCmdSoftwareVersion = 1;
constexpr uint16_t kCmdAlarmMessage = 2;
constexpr uint16_t kCmdAlarmStatus = 3;
constexpr uint16_t kCmdAvailableIo = 5;
constexpr uint16_t kCmdIoDeviceId = 6;
constexpr uint16_t kCmdActualIo = 136;
constexpr uint16_t kCmdActualIoByAddress = 137;
constexpr uint16_t kCmdInstructionSetVersion = 165;
constexpr uint16_t kCmdCommonMemoryGroup = 170;

int16_t select_pmc(LibHandle* h, int32_t path);
int16_t select_pmc_unit(LibHandle* h, uint32_t unit_type);
int16_t get_current_pmc(LibHandle* h, uint32_t* path);
int16_t get_current_pmc_unit(LibHandle* h, uint32_t* unit_type);
int16_t get_number_of_pmc(LibHandle* h, uint32_t* count);
int16_t get_unit_type(LibHandle* h, int32_t path, uint32_t* unit_type);
int16_t search_unit_type(LibHandle* h, uint32_t unit_type, uint32_t* path);
int16_t get_pmc_unit_types(LibHandle* h, uint32_t* unit_types, int32_t* count);
int16_t set_language(LibHandle* h, int32_t language);
// Does not open a PMC call: the pair of the previous call survives.
int16_t get_detail_error(LibHandle* h, PmcDetailError* error);
// Not exported; the remote executor answers with them.
int16_t get_pmc_node_language(LibHandle* h, uint32_t* language);
int16_t get_pmc_language(LibHandle* h, uint32_t* language);
// The handle's language, else the controller's.
int32_t effective_pmc_language(LibHandle* h);

int16_t read_pmc_software_version(LibHandle* h, PmcSoftwareVersion* version);
// count: in, the messages asked; out, the messages the PMC counted. buffer:
// 128 bytes per message asked.
int16_t read_alarm_messages(LibHandle* h, int16_t first_number, int16_t* count, int16_t* status, char* buffer);
int16_t get_alarm_status(LibHandle* h, int32_t path, uint32_t* status);
int16_t get_available_io_connection(LibHandle* h, uint32_t* value1, uint32_t* value2, uint32_t* value3);
int16_t get_io_device_id(LibHandle* h, uint32_t selector, int32_t* count, uint32_t* ids);
int16_t read_actual_io_assignment_data(LibHandle* h, ActualIoRequest* request, ActualIoList* list);
int16_t read_actual_io_assignment_data_by_address(LibHandle* h, ActualIoList* list);
int16_t get_instruction_set_version(LibHandle* h, PmcInstructionSetVersion* version);
int16_t get_common_memory_group(LibHandle* h, int32_t path, uint32_t* member);

// The guarded entry points of the two language queries (not exported).
int16_t pmc_get_node_language_front(uint16_t handle, uint32_t* language);
int16_t pmc_get_language_front(uint16_t handle, uint32_t* language);

}  // namespace pmc
