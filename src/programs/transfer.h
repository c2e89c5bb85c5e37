// Program and data transfer streams: a start that names what moves, data
// calls through the mailbox ring, and an end; downloads and verifications
// write, uploads read. Other families drive the same streams directly.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace programs {

constexpr int16_t kKindPrograms = 0;
constexpr int16_t kKindVerify = -32768;
constexpr int16_t kKindVerifyNamed = -32762;
constexpr int16_t kKindSramBackup = -32765;
constexpr int16_t kKindServoDownload = -32760;
constexpr uint32_t kNoReplaceNumber = 0xFFFFFFFF;

int16_t start_download(LibHandle* h, int16_t type);
int16_t start_named_download(LibHandle* h, int16_t type, const char* name);
int16_t start_replacing_download(LibHandle* h, int16_t type, uint32_t number);
int16_t write_download_data(LibHandle* h, uint32_t* length, const char* data);
int16_t end_download(LibHandle* h);
int16_t end_download_and_select(LibHandle* h, int16_t mode);
int16_t start_upload(LibHandle* h, int16_t type, uint32_t first, uint32_t last);
int16_t start_named_upload(LibHandle* h, int16_t type, const char* name);
int16_t read_upload_data(LibHandle* h, uint32_t* length, char* buffer);
int16_t end_upload(LibHandle* h);

// The command set of the node now: 0 class 1, else class 3.
uint16_t transfer_class(LibHandle* h);

// One operation's command in each command set.
struct CommandPair {
    uint16_t c1;
    uint16_t c3;
};
inline uint16_t pick_command(uint16_t cls, CommandPair p) { return cls == 1 ? p.c1 : p.c3; }

}  // namespace programs
