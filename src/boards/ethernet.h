// The embedded Ethernet board: its parameter sets, settings, commands and
// state records, all over the board's area 1.
#pragma once

#include <cstdint>

#include "nclink_boards.h"
#include "src/frame/libhandle.h"

namespace boards {

constexpr uint16_t kEthReadParam = 0x01;

// The board's devices are 1 to 5; functions that test the number refuse
// others with {2, 3}.
constexpr uint16_t kDeviceRefusal = 3;
constexpr bool valid_device(int32_t device) { return device >= 1 && device <= 5; }
constexpr uint16_t kEthWriteParam = 0x02;

// Parameter sets.
bool check_eth_param_kind(int16_t kind);
// 0, or the negated data number of the last failing check.
int32_t check_eth_param_fields(int16_t kind, const uint8_t* mask, const EthParamRecord* record);
// 0, or -2 when the answer is of another kind (the record untouched).
int unpack_eth_param(EthParamRecord* record, const uint8_t* data, int16_t kind);
// The data bytes written: mask, then the board's image of the set. Clears
// bytes 44 to 95 of a 96-byte mask first.
uint16_t pack_eth_param(uint8_t* data, uint8_t* mask, const EthParamRecord* record, int16_t kind);

int16_t read_eth_param(LibHandle* h, int16_t kind, EthParamRecord* param);
int16_t write_eth_param(LibHandle* h, int16_t kind, EthParamMask* mask, const EthParamRecord* param);

// Settings and commands.
int16_t read_eth_embedded_device(LibHandle* h, uint16_t* device);
int16_t write_eth_embedded_device(LibHandle* h, uint16_t device);
int16_t restart_eth_embedded_device(LibHandle* h, uint16_t device);
int16_t read_eth_ds_modes(LibHandle* h, uint16_t* modes);
int16_t write_eth_ds_mode(LibHandle* h, uint16_t path, int16_t mode);
int16_t cancel_eth_ping(LibHandle* h, uint16_t device);
int16_t clear_eth_lsi_state(LibHandle* h, uint16_t device);
int16_t clear_eth_log(LibHandle* h, uint16_t device);
int16_t read_eth_host(LibHandle* h, int16_t device, uint16_t* value);
int16_t write_eth_host(LibHandle* h, uint16_t device, uint16_t value);
int16_t read_eth_ds_m198_dir(LibHandle* h, uint16_t path, char* directory);
int16_t write_eth_ds_m198_dir(LibHandle* h, uint16_t path, const char* directory);
int16_t read_eth_ds_m198_host(LibHandle* h, uint16_t path, uint16_t* number, char* name);
int16_t write_eth_ds_m198_host(LibHandle* h, uint16_t path, uint16_t number, const char* name);
int16_t read_eth_ds_format(LibHandle* h, uint16_t* value);
int16_t format_eth_ds(LibHandle* h, uint16_t type, uint16_t* value);
int16_t check_eth_ds_disk(LibHandle* h, uint16_t* value);
int16_t read_eth_rmd_inquiry(LibHandle* h, int16_t device, uint16_t* value);
int16_t write_eth_rmd_inquiry(LibHandle* h, uint16_t device, uint16_t value);
int16_t read_eth_unsolic_mode(LibHandle* h, int16_t device, uint16_t* mode);
int16_t write_eth_unsolic_mode(LibHandle* h, uint16_t device, int16_t mode);
int16_t apply_eth_unsolic_param(LibHandle* h, uint16_t device);
int16_t backup_net_param(LibHandle* h, uint16_t kind, const char* name);
int16_t restore_net_param(LibHandle* h, uint16_t kind, const char* name);
int16_t disconnect_eth_wq_client(LibHandle* h, uint32_t client);
int16_t disconnect_eth_wq_clients(LibHandle* h);

// State, log and client records.
int16_t start_eth_ping(LibHandle* h, uint16_t device, const char* host, uint32_t* count);
int16_t read_eth_ping_result(LibHandle* h, uint16_t device, EthPingResult* result);
int16_t read_eth_lsi_state(LibHandle* h, uint16_t device, EthLsiState* state);
int16_t read_eth_task_state(LibHandle* h, uint16_t device, EthTaskState* state);
int16_t read_eth_log(LibHandle* h, uint16_t type, int16_t start, int16_t count, EthLogRecord* log);
int16_t read_eth_type(LibHandle* h, EthTypeRecord* type);
int16_t read_eth_type2(LibHandle* h, EthType2Record* type);
int16_t read_eth_ds_state(LibHandle* h, uint16_t path, DsStateRecord* state);
int16_t read_eth_unsolic_state(LibHandle* h, int16_t device, UnsolicStateRecord* state);
int16_t read_eth_wq_clients(LibHandle* h, WqClientList* list);
int16_t read_eth_mbs_clients(LibHandle* h, MbsClientList* list);

}  // namespace boards
