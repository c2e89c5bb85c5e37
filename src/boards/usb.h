// USB memory functions of the controller's port, through the option-board
// mailbox. Only port 1 exists.
#pragma once

#include <cstdint>

#include "nclink_boards.h"
#include "src/frame/libhandle.h"

namespace boards {

constexpr uint16_t kUsbReadInfo = 0x0701;
constexpr uint16_t kUsbReadLog = 0x0702;
constexpr uint16_t kUsbClearLog = 0x0703;
constexpr uint16_t kUsbFormatStart = 0x0704;
constexpr uint16_t kUsbFormatResult = 0x0705;

int16_t read_usb_info(LibHandle* h, int16_t port, UsbInfoRecord* info);
int16_t read_usb_log(LibHandle* h, int16_t port, int16_t start, int16_t count, UsbLogRecord* log);
int16_t clear_usb_log(LibHandle* h);
int16_t start_usb_format(LibHandle* h, int16_t port);
// The output is 0 after any failure of the exchange (not after a refusal).
int16_t read_usb_format_result(LibHandle* h, int16_t port, uint16_t* result);

}  // namespace boards
