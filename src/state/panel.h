// The software operator panel: the thirteen panel words, the general panel
// signals and their names, and the menu switches.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace state {

constexpr uint32_t kPanelWords = 13;
constexpr uint32_t kGeneralSignalsMax = 16;
constexpr uint32_t kSignalNameBytes = 8;
constexpr uint32_t kMenuSwitches = 16;

// Encodings between the caller's panel values and the controller's.
uint32_t mode_position_from_cnc(uint32_t value);
uint32_t mode_position_to_cnc(uint32_t position);
uint32_t override_value_from_step(uint32_t step);
uint32_t override_step_from_value(int32_t value);

int16_t read_panel_signals(LibHandle* h, uint16_t mask, uint16_t words[kPanelWords]);
int16_t write_panel_signals(LibHandle* h, uint16_t mask, const uint16_t words[kPanelWords]);
// A failure with result 5 names the panel word of the signal in the detail.
int16_t write_panel_signal(LibHandle* h, uint16_t signal, uint32_t value);
int16_t read_panel_general_signals(LibHandle* h, uint16_t mask, uint16_t* bits);
int16_t write_panel_general_signals(LibHandle* h, uint16_t mask, uint16_t values);
// Names of 8 bytes at 8i, for every signal the mask can select (16).
int16_t read_panel_signal_names(LibHandle* h, uint16_t mask, uint8_t* names);
int16_t write_panel_signal_names(LibHandle* h, uint16_t mask, const uint8_t* names);
// out[0]: the panel words the panel offers; out[1]: the general-signal count.
int16_t read_panel_signal_config(LibHandle* h, uint16_t out[2]);
int16_t read_menu_switches(LibHandle* h, uint32_t* mask);
int16_t write_menu_switches(LibHandle* h, uint32_t mask, uint32_t values);

}  // namespace state
