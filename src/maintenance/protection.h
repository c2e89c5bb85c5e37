// Machine-data protection, the operation level and the protection
// passwords: one request each. Passwords go from the caller's text into
// their field of the request and nowhere else; the field and the payload
// that carried it are wiped before the call returns.
#pragma once

#include <cstdint>

#include "nclink_maintenance.h"
#include "src/frame/libhandle.h"

namespace maintenance {

constexpr uint32_t kMddPasswordBytes = NCL_MDD_PASSWORD_CHARS;
constexpr uint32_t kProtPasswordBytes = NCL_PROT_PASSWORD_CHARS;

// A bounded copy of `text` into a field of `n` bytes: the characters up to
// the first zero byte (at most n), then zero bytes. A null text fills zeros.
void fill_password_field(uint8_t* field, uint32_t n, const char* text);

// One request of element type 4 whose payload holds a secret; the payload
// (`bytes` long, request and answer) is wiped on every way out.
int16_t send_secret(LibHandle* h, uint16_t cls, uint16_t command, uint32_t a1, uint8_t* payload, uint32_t bytes);

// Machine-data protection (mailbox class 1).
int16_t unlock_machine_data(LibHandle* h, int16_t kind, const char* password);
int16_t lock_machine_data(LibHandle* h, int16_t kind);
int16_t set_machine_data_password(LibHandle* h, int16_t kind, const char* password);
int16_t register_machine_data(LibHandle* h, int16_t kind);
int16_t read_machine_data_info(LibHandle* h, int16_t kind, MddInfoRecord* info);
int16_t set_machine_data_switch(LibHandle* h, int16_t kind, uint16_t value);
int16_t get_machine_data_switch(LibHandle* h, int16_t kind, uint16_t* value);

// Operation level and protection (mailbox class 0); the remote executor
// calls these too.
int16_t read_operation_level(LibHandle* h, uint16_t* level);
int16_t input_protect_password(LibHandle* h, const char* password);
int16_t cancel_protect_password(LibHandle* h);
int16_t change_protect_password(LibHandle* h, int16_t kind, const char* first, const char* second, const char* third);
int16_t init_protect_password(LibHandle* h, int16_t kind);
int16_t read_protect_level(LibHandle* h, int16_t kind, uint16_t* first, uint16_t* second);
int16_t write_protect_level(LibHandle* h, int16_t first, int16_t second, int16_t third);
int16_t read_protect_data(LibHandle* h, int16_t kind, uint16_t* value);

}  // namespace maintenance
