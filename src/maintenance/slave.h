// The slave-controller manager: one request each on mailbox class 1 (the two
// parameter transfers on class 3 when the controller's transfer-channel
// selector says so) and two direct reads of data table 97.
#pragma once

#include <cstdint>

#include "nclink_maintenance.h"
#include "src/frame/libhandle.h"

namespace maintenance {

constexpr uint32_t kWvtTransferBytes = 138;

// out: the count of values delivered, then the values (1 + NCL_WVT_INIT_VALUES entries at most).
int16_t init_wvt(LibHandle* h, uint32_t unit, int32_t* out);
int16_t check_wvt_alarm(LibHandle* h, uint32_t unit, uint32_t* alarm);
int16_t read_wvt_system_data(LibHandle* h, uint32_t unit, uint32_t value, uint8_t record[12]);
int16_t start_wvt_get(LibHandle* h, uint32_t unit, uint32_t first, uint32_t second, const uint32_t pair[2]);
int16_t get_wvt_data(LibHandle* h, uint32_t unit, uint32_t value, uint32_t kind, WvtDataRecord* out);
int16_t end_wvt_get(LibHandle* h, uint32_t unit, uint32_t first, uint32_t second);
// out holds `count` entries; at most NCL_WVT_PAGE_ENTRIES are filled.
int16_t read_wvt_param_page(LibHandle* h, uint32_t unit, uint32_t first, uint32_t second, int16_t count,
                            WvtParamEntry* out);
int16_t write_wvt_param(LibHandle* h, uint32_t unit, uint32_t first, uint32_t second, WvtParamEntry* entry);
int16_t read_wvt_param_tp(LibHandle* h, const uint8_t record[kWvtTransferBytes]);
int16_t write_wvt_param_tp(LibHandle* h, const uint8_t record[kWvtTransferBytes]);
int16_t read_wvt_io_channel(LibHandle* h, uint32_t* channel);

}  // namespace maintenance
