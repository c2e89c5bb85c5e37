// Maintenance guidance: alarms, messages, flow charts, the processing order,
// the monitor state, and the views, waveforms and levels of an alarm. Each
// implementation checks what it needs itself and writes its outputs only on
// success; answers are taken no further than the receive areas and the
// counts asked for.
#pragma once

#include <cstdint>

#include "nclink_maintenance.h"
#include "src/frame/libhandle.h"

namespace maintenance {

constexpr int32_t kMdgAlarmInfoMax = 20;   // keys one call delivers at most
constexpr int32_t kMdgMessagesPerBatch = 4;
constexpr uint32_t kMdgWavePageValues = 125;
constexpr uint32_t kMdgWavePages = 4;

int16_t read_mdg_alarm_count(LibHandle* h, uint32_t* count);
// keys holds min(*count, kMdgAlarmInfoMax) keys.
int16_t read_mdg_alarm_info(LibHandle* h, int32_t start, int32_t* count, MdgAlarmKey* keys);
int16_t read_mdg_message(LibHandle* h, const MdgAlarmKey* key, MdgMessageRecord* message);
int16_t read_mdg_flow(LibHandle* h, int16_t selector1, int16_t selector2, const MdgAlarmKey* key, MdgFlowRecord* flow);
int16_t read_mdg_detail_message(LibHandle* h, int16_t selector, const MdgAlarmKey* key,
                                MdgDetailMessageRecord* message);
int16_t read_mdg_message_count(LibHandle* h, int16_t selector, uint32_t* count);
int16_t search_mdg_message(LibHandle* h, int16_t selector, uint32_t value, uint32_t* result);
// messages holds *count records.
int16_t read_mdg_messages_in_order(LibHandle* h, int16_t selector, int32_t start, int32_t* count,
                                   MdgMessageRecord* messages);
int16_t read_mdg_current_info(LibHandle* h, uint16_t* word, uint32_t* value1, uint32_t* value2, MdgAlarmKey* key);
int16_t read_mdg_order_alarm_number(LibHandle* h, const MdgAlarmKey* key, uint32_t* number);
int16_t read_mdg_latched_alarm(LibHandle* h, const MdgAlarmKey* key, uint16_t* value);
int16_t read_mdg_monitor_state(LibHandle* h, uint16_t* state);
int16_t clear_mdg_monitor(LibHandle* h);

int16_t read_mdg_alarm_view(LibHandle* h, int16_t kind, int16_t selector, int16_t number, MdgAlarmViewRecord* view);
int16_t read_mdg_wave_data(LibHandle* h, int16_t number, int8_t kind, MdgWaveRecord* wave);
// *values: the values filled into levels->wValues.
int16_t read_mdg_heat_simulation(LibHandle* h, int16_t kind, int16_t number, int16_t length, MdgLevelRecord* levels,
                                 uint32_t* values);
int16_t read_mdg_load_levels(LibHandle* h, int16_t kind, int16_t number, int16_t length, MdgLevelRecord* levels,
                             uint32_t* values);

}  // namespace maintenance
