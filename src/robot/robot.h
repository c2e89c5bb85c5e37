// Robot connection, 3-D interference check and dynamic graphics: the
// implementations behind include/nclink_robot.h. The remote executor calls
// the robot writes and the interference check ones without the exports'
// fronts, so each checks the counts that size its buffers itself.
#pragma once

#include <cstdint>

#include "nclink_robot.h"
#include "src/frame/libhandle.h"

namespace robot {

// Signals of a kind and the most one call takes (0 for a kind without any).
int32_t get_robot_signal_total(int8_t kind);
int32_t get_robot_signal_batch(int8_t kind);
// Entry checks of the selected-signal write: 0, or the DetailError number.
uint16_t check_robot_selected_entry(const RobotSelectedSignalEntry& e);
// Setting checks for the parts the mask selects: 0, or the DetailError number.
uint16_t check_robot_com_setting(uint16_t mask, const RobotComSetting& s);

int32_t read_robot_signals(LibHandle* h, int8_t with_names, int8_t kind, uint16_t start, uint16_t* count,
                           RobotSignalRecord* out);
int32_t read_robot_alarm_messages(LibHandle* h, uint16_t first, uint16_t* count, uint8_t* records);
int32_t read_robot_group_list(LibHandle* h, uint16_t first, uint16_t* count, uint8_t* records);
int32_t write_robot_group(LibHandle* h, uint16_t group, const uint8_t record[247]);
int32_t select_robot_group(LibHandle* h, uint16_t group);
int32_t write_robot_signal_names(LibHandle* h, int8_t kind, uint16_t first, uint16_t* count, const uint8_t* records);
int32_t write_robot_alarm_messages(LibHandle* h, uint16_t first, uint16_t* count, const uint8_t* records);
int32_t write_robot_com_setting(LibHandle* h, uint16_t field_mask, const RobotComSetting* setting);
int32_t read_robot_com_setting(LibHandle* h, RobotComSetting* setting);
int32_t write_robot_selected_signals(LibHandle* h, uint16_t group, uint16_t* count, const RobotSelectedSignal* in);
int32_t read_robot_selected_signals(LibHandle* h, uint16_t group, uint16_t* count, RobotSelectedSignal* out);

}  // namespace robot

namespace tdi {

// Byte order of 8-byte values.
void swap_qword(void* value);
double swap_double(double value);

// The shape cursor: elements per figure for a request at `figure`, and the
// cursor after a request that carried n elements. `paths` is the node's
// path count (0 counts as 1, more than 4 as 4).
int32_t elements_per_figure(int16_t selector, uint32_t figure, uint32_t paths);
void advance_shape_cursor(uint32_t* figure, uint32_t* element, uint32_t n, int32_t per_figure);

int32_t read_tdi_info(LibHandle* h, TdiInfoRecord* out);
int32_t read_tdi_name_settings(LibHandle* h, int16_t a, uint16_t b, uint16_t* count, TdiNameSettingRecord* out);
int32_t write_tdi_name_settings(LibHandle* h, int16_t a, uint16_t b, uint16_t count, const TdiNameSettingRecord* in);
int32_t read_tdi_fig_num(LibHandle* h, uint16_t* value);
int32_t write_tdi_fig_num(LibHandle* h, uint16_t value);
int32_t read_tdi_disp_settings(LibHandle* h, int16_t a, uint16_t b, uint16_t* count, TdiDispSettingRecord* out);
int32_t write_tdi_disp_settings(LibHandle* h, int16_t a, uint16_t b, uint16_t count, const TdiDispSettingRecord* in);
int32_t read_tdi_shape_data(LibHandle* h, int16_t selector, uint16_t figure, uint16_t element, uint16_t* count,
                            TdiShapeRecord* out);
int32_t write_tdi_shape_data(LibHandle* h, int16_t selector, uint16_t figure, uint16_t element, uint16_t count,
                             const TdiShapeRecord* in);
int32_t read_tdi_cube_data(LibHandle* h, uint16_t number, TdiCubeRecord* out);
int32_t write_tdi_cube_data(LibHandle* h, uint16_t number, const TdiCubeRecord* in);
int32_t read_tdi_cube_info(LibHandle* h, uint16_t number, uint16_t* count, TdiCubeInfoRecord* out);
int32_t read_tdi_effect_shape(LibHandle* h, int16_t a, uint16_t b, uint16_t* value);
int32_t write_tdi_effect_shape(LibHandle* h, int16_t a, uint16_t b, uint16_t value);
int32_t read_tdi_move_axis(LibHandle* h, int16_t a, uint16_t b, TdiMoveAxisRecord* out);
int32_t write_tdi_move_axis(LibHandle* h, int16_t a, uint16_t b, const TdiMoveAxisRecord* in);
int32_t read_tdi_sel_tool(LibHandle* h, uint32_t a, uint32_t* first, uint32_t* second);
int32_t read_tdi_current_shape(LibHandle* h, int16_t a, uint16_t b, uint16_t* value);
int32_t read_tdi_current_shape_info(LibHandle* h, int16_t a, uint16_t b, uint16_t c, uint16_t* count,
                                    TdiShapeInfoRecord* out);
int32_t open_tdi_cube_info(LibHandle* h, uint16_t* first, uint16_t* second);
int32_t seqread_tdi_cube_info(LibHandle* h, uint16_t a, uint16_t b, uint16_t* count, TdiCubeInfoRecord* out);
int32_t read_tdi_cylinder_data(LibHandle* h, uint16_t number, TdiCylinderRecord* out);
int32_t write_tdi_cylinder_data(LibHandle* h, uint16_t number, const TdiCylinderRecord* in);
int32_t read_tdi_plane_data(LibHandle* h, uint16_t number, TdiPlaneRecord* out);
int32_t write_tdi_plane_data(LibHandle* h, uint16_t number, const TdiPlaneRecord* in);
int32_t read_tdi_figure_data(LibHandle* h, uint16_t number, uint16_t* count, TdiFigureRecord* out);
int32_t write_tdi_figure_data(LibHandle* h, uint16_t number, uint16_t count, const TdiFigureRecord* in);
int32_t read_tdi_init_view(LibHandle* h, uint16_t* value);
int32_t write_tdi_init_view(LibHandle* h, uint16_t value);
int32_t set_tdi_object_shape(LibHandle* h, uint16_t a, uint16_t b);
int32_t set_tdi_tool_shape(LibHandle* h, uint16_t a, uint16_t b);

}  // namespace tdi

namespace graphics {

// Window offsets of the graphics command ring and its words.
constexpr uint32_t kRingData = 0xBF400;
constexpr uint32_t kReadyWord = 0xBFFDC;
constexpr uint32_t kReadIndex = 0xBFFF4;
constexpr uint32_t kWriteIndex = 0xBFFF8;
constexpr uint32_t kRingMax = kReadyWord - kRingData;

int32_t start_dynamic_graphics(LibHandle* h);
int32_t stop_dynamic_graphics(LibHandle* h);
int32_t read_graphics_commands(LibHandle* h, int16_t* length, uint8_t* buffer);
int32_t read_actpos_w(LibHandle* h, int16_t length, uint32_t values[6]);
int32_t copy_path_data(LibHandle* h, int16_t source, int16_t destination, int16_t kind);

}  // namespace graphics
