// The Ethernet board's settings and commands: one row per function run by
// one runner, and the state, log and client records as conversion tables.
#include "src/boards/ethernet.h"

#include <cstring>

#include "src/boards/front.h"
#include "src/capabilities/capabilities.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace boards {
namespace {

using K = FieldKind;

constexpr uint16_t kNoValue = 0xFFFF;
constexpr uint16_t kTextRefusal = 0;
constexpr uint16_t kTextRoom = kDataBytes;          // a text with its zero in the data area
constexpr uint16_t kHostNameRoom = kDataBytes - 2;  // behind the number

enum class PathFrom : uint8_t { Handle, Caller, None };
enum class Check : uint8_t { None, Device, Mode, FormatType, BackupKind };
// What the request's data holds.
enum class Data : uint8_t { None, Value, Text, NumberText };
// What a successful answer fills, and what a failed one leaves.
enum class Answer : uint8_t { None, Word, Words10, Text, WordText };

struct EthFunction {
    uint16_t code;
    PathFrom path;
    Check check;
    Data data;
    Answer answer;
    bool mark_failure;  // a failed exchange sets the outputs to "no value"
};

// The arguments of one call; what the row does not use stays unset.
struct EthArgs {
    uint16_t path = 0;
    uint32_t arg1 = 0;
    uint32_t arg2 = 0;
    int32_t checked = 0;  // the value the row's check tests
    uint16_t value = 0;   // data word
    const char* text = nullptr;
    uint16_t* word = nullptr;  // Word, Words10, WordText
    char* text_out = nullptr;  // Text, WordText
};

constexpr uint16_t kModeRefusal = 302;
constexpr int16_t kLastMode = 3;
constexpr uint16_t kFormatRefusal = 304;
constexpr uint16_t kBackupKindRefusal = 2;
constexpr uint16_t kLastBackupKind = 7;
constexpr int16_t kNameRefusal = 7;
constexpr uint16_t kNameNumber = 9;
constexpr uint16_t kNameDataNumber = 17;
constexpr size_t kNameRoom = 512;
constexpr uint16_t kModeWords = 10;

constexpr EthFunction kRdEmbDev{0x03, PathFrom::Handle, Check::None, Data::None, Answer::Word, true};
constexpr EthFunction kWrEmbDev{0x04, PathFrom::Handle, Check::Device, Data::None, Answer::None, false};
constexpr EthFunction kEmbRestart{0x05, PathFrom::Handle, Check::Device, Data::None, Answer::None, false};
constexpr EthFunction kRdDsMode{0x06, PathFrom::Handle, Check::None, Data::None, Answer::Words10, false};
constexpr EthFunction kWrDsMode{0x07, PathFrom::Caller, Check::Mode, Data::None, Answer::None, false};
constexpr EthFunction kPingCancel{0x0A, PathFrom::Handle, Check::Device, Data::None, Answer::None, false};
constexpr EthFunction kClrLsiState{0x0C, PathFrom::Handle, Check::Device, Data::None, Answer::None, false};
constexpr EthFunction kClrLog{0x0F, PathFrom::Handle, Check::Device, Data::None, Answer::None, false};
constexpr EthFunction kRdHost{0x12, PathFrom::Handle, Check::None, Data::None, Answer::Word, true};
constexpr EthFunction kWrHost{0x13, PathFrom::Handle, Check::Device, Data::Value, Answer::None, false};
constexpr EthFunction kRdM198Dir{0x14, PathFrom::Caller, Check::None, Data::None, Answer::Text, true};
constexpr EthFunction kWrM198Dir{0x15, PathFrom::Caller, Check::None, Data::Text, Answer::None, false};
constexpr EthFunction kRdM198Host{0x16, PathFrom::Caller, Check::None, Data::None, Answer::WordText, true};
constexpr EthFunction kWrM198Host{0x17, PathFrom::Caller, Check::None, Data::NumberText, Answer::None, false};
constexpr EthFunction kRdDsFormat{0x18, PathFrom::Handle, Check::None, Data::None, Answer::Word, true};
constexpr EthFunction kDsFormat{0x19, PathFrom::Handle, Check::FormatType, Data::Value, Answer::Word, true};
constexpr EthFunction kDsChkDsk{0x1A, PathFrom::Handle, Check::None, Data::None, Answer::Word, true};
constexpr EthFunction kRdRmdInquiry{0x1B, PathFrom::Handle, Check::None, Data::None, Answer::Word, true};
constexpr EthFunction kWrRmdInquiry{0x1C, PathFrom::Handle, Check::Device, Data::Value, Answer::None, false};
constexpr EthFunction kRdUnsolicMode{0x1D, PathFrom::Handle, Check::None, Data::None, Answer::Word, true};
constexpr EthFunction kWrUnsolicMode{0x1E, PathFrom::Handle, Check::Device, Data::None, Answer::None, false};
constexpr EthFunction kApplyUnsolicPrm{0x20, PathFrom::Handle, Check::Device, Data::None, Answer::None, false};
constexpr EthFunction kBackupParam{0x21, PathFrom::None, Check::BackupKind, Data::Text, Answer::None, false};
constexpr EthFunction kRestoreParam{0x22, PathFrom::None, Check::BackupKind, Data::Text, Answer::None, false};
constexpr EthFunction kDisconWqClnt{0x25, PathFrom::Handle, Check::None, Data::None, Answer::None, false};
constexpr EthFunction kDisconWqClntAll{0x26, PathFrom::Handle, Check::None, Data::None, Answer::None, false};

// 0, or the refusal's result with DetailError set.
int16_t check_row(LibHandle* h, const EthFunction& f, const EthArgs& a) {
    switch (f.check) {
        case Check::None: break;
        case Check::Device:
            if (!valid_device(a.checked)) return refuse(h, kDeviceRefusal);
            break;
        case Check::Mode:
            if (a.checked < 0 || a.checked > kLastMode) return refuse(h, kModeRefusal);
            break;
        case Check::FormatType:
            if (a.checked != 1 && a.checked != 2) return refuse(h, kFormatRefusal);
            break;
        case Check::BackupKind:
            if (a.checked < 0 || a.checked > kLastBackupKind) return refuse(h, kBackupKindRefusal);
            if (a.text == nullptr || strnlen(a.text, kNameRoom) >= kNameRoom) {
                h->DetailError = LibDetailError{kNameNumber, kNameDataNumber};
                return kNameRefusal;
            }
            break;
    }
    // A caller's text must end within the data area.
    const size_t room = f.data == Data::NumberText ? kHostNameRoom : kTextRoom;
    if (f.data == Data::Text || f.data == Data::NumberText) {
        if (a.text == nullptr || strnlen(a.text, room) >= room) return refuse(h, kTextRefusal);
    }
    return frame::kOk;
}

void mark_failure(const EthFunction& f, const EthArgs& a) {
    if (!f.mark_failure) return;
    if (f.answer == Answer::Word || f.answer == Answer::WordText) *a.word = kNoValue;
    if (f.answer == Answer::Text || f.answer == Answer::WordText) a.text_out[0] = 0;
}

int16_t run_eth_function(LibHandle* h, const EthFunction& f, const EthArgs& a) {
    frame::reset_call_context(h);
    const int16_t refused = check_row(h, f, a);
    if (refused != frame::kOk) return refused;
    BoardCall call(h, f.code);
    call.request.path_no = f.path == PathFrom::Handle ? h->wPathNo : f.path == PathFrom::Caller ? a.path : 0;
    call.request.arg1 = a.arg1;
    call.request.arg2 = a.arg2;
    uint8_t* d = call.request.data;
    switch (f.data) {
        case Data::None: break;
        case Data::Value:
            put_be16(d, a.value);
            call.request.data_len = 2;
            break;
        case Data::Text:
            call.request.data_len =
                static_cast<uint16_t>(copy_text(d, kTextRoom, reinterpret_cast<const uint8_t*>(a.text), kTextRoom));
            break;
        case Data::NumberText:
            put_be16(d, a.value);
            call.request.data_len = static_cast<uint16_t>(
                2 + copy_text(d + 2, kHostNameRoom, reinterpret_cast<const uint8_t*>(a.text), kHostNameRoom));
            break;
    }
    const int16_t r = call.run(h);
    if (r != frame::kOk) {
        mark_failure(f, a);
        return r;
    }
    const uint8_t* answer = call.answer.data;
    switch (f.answer) {
        case Answer::None: break;
        case Answer::Word: *a.word = get_be16(answer); break;
        case Answer::Words10:
            for (uint16_t i = 0; i < kModeWords; ++i) a.word[i] = get_be16(answer + 2 * i);
            break;
        case Answer::Text: copy_text(reinterpret_cast<uint8_t*>(a.text_out), kTextRoom, answer, kTextRoom); break;
        case Answer::WordText:
            *a.word = get_be16(answer);
            copy_text(reinterpret_cast<uint8_t*>(a.text_out), kHostNameRoom, answer + 2, kHostNameRoom);
            break;
    }
    return r;
}

// A single word read for a device passed on unchecked.
int16_t read_device_word(LibHandle* h, const EthFunction& f, int16_t device, uint16_t* out) {
    EthArgs a;
    a.arg1 = board_arg(device);
    a.word = out;
    return run_eth_function(h, f, a);
}

EthArgs device_args(uint16_t device) {
    EthArgs a;
    a.arg1 = device;
    a.checked = device;
    return a;
}

}  // namespace

int16_t read_eth_embedded_device(LibHandle* h, uint16_t* device) {
    EthArgs a;
    a.word = device;
    return run_eth_function(h, kRdEmbDev, a);
}
int16_t write_eth_embedded_device(LibHandle* h, uint16_t device) {
    return run_eth_function(h, kWrEmbDev, device_args(device));
}
int16_t restart_eth_embedded_device(LibHandle* h, uint16_t device) {
    return run_eth_function(h, kEmbRestart, device_args(device));
}
int16_t read_eth_ds_modes(LibHandle* h, uint16_t* modes) {
    EthArgs a;
    a.word = modes;
    return run_eth_function(h, kRdDsMode, a);
}
int16_t write_eth_ds_mode(LibHandle* h, uint16_t path, int16_t mode) {
    EthArgs a;
    a.path = path;
    a.arg1 = board_arg(mode);
    a.checked = mode;
    return run_eth_function(h, kWrDsMode, a);
}
int16_t cancel_eth_ping(LibHandle* h, uint16_t device) { return run_eth_function(h, kPingCancel, device_args(device)); }
int16_t clear_eth_lsi_state(LibHandle* h, uint16_t device) {
    return run_eth_function(h, kClrLsiState, device_args(device));
}
int16_t clear_eth_log(LibHandle* h, uint16_t device) { return run_eth_function(h, kClrLog, device_args(device)); }
int16_t read_eth_host(LibHandle* h, int16_t device, uint16_t* value) {
    return read_device_word(h, kRdHost, device, value);
}
int16_t write_eth_host(LibHandle* h, uint16_t device, uint16_t value) {
    EthArgs a = device_args(device);
    a.value = value;
    return run_eth_function(h, kWrHost, a);
}
int16_t read_eth_ds_m198_dir(LibHandle* h, uint16_t path, char* directory) {
    EthArgs a;
    a.path = path;
    a.text_out = directory;
    return run_eth_function(h, kRdM198Dir, a);
}
int16_t write_eth_ds_m198_dir(LibHandle* h, uint16_t path, const char* directory) {
    EthArgs a;
    a.path = path;
    a.text = directory;
    return run_eth_function(h, kWrM198Dir, a);
}
int16_t read_eth_ds_m198_host(LibHandle* h, uint16_t path, uint16_t* number, char* name) {
    EthArgs a;
    a.path = path;
    a.word = number;
    a.text_out = name;
    return run_eth_function(h, kRdM198Host, a);
}
int16_t write_eth_ds_m198_host(LibHandle* h, uint16_t path, uint16_t number, const char* name) {
    EthArgs a;
    a.path = path;
    a.value = number;
    a.text = name;
    return run_eth_function(h, kWrM198Host, a);
}
int16_t read_eth_ds_format(LibHandle* h, uint16_t* value) {
    EthArgs a;
    a.word = value;
    return run_eth_function(h, kRdDsFormat, a);
}
int16_t format_eth_ds(LibHandle* h, uint16_t type, uint16_t* value) {
    EthArgs a;
    a.arg1 = type;
    a.checked = type;
    a.value = type;
    a.word = value;
    return run_eth_function(h, kDsFormat, a);
}
int16_t check_eth_ds_disk(LibHandle* h, uint16_t* value) {
    EthArgs a;
    a.word = value;
    return run_eth_function(h, kDsChkDsk, a);
}
int16_t read_eth_rmd_inquiry(LibHandle* h, int16_t device, uint16_t* value) {
    return read_device_word(h, kRdRmdInquiry, device, value);
}
int16_t write_eth_rmd_inquiry(LibHandle* h, uint16_t device, uint16_t value) {
    EthArgs a = device_args(device);
    a.value = value;
    return run_eth_function(h, kWrRmdInquiry, a);
}
int16_t read_eth_unsolic_mode(LibHandle* h, int16_t device, uint16_t* mode) {
    return read_device_word(h, kRdUnsolicMode, device, mode);
}
int16_t write_eth_unsolic_mode(LibHandle* h, uint16_t device, int16_t mode) {
    EthArgs a = device_args(device);
    a.arg2 = board_arg(mode);
    return run_eth_function(h, kWrUnsolicMode, a);
}
int16_t apply_eth_unsolic_param(LibHandle* h, uint16_t device) {
    return run_eth_function(h, kApplyUnsolicPrm, device_args(device));
}
int16_t backup_net_param(LibHandle* h, uint16_t kind, const char* name) {
    EthArgs a;
    a.arg1 = kind;
    a.checked = kind;
    a.text = name;
    return run_eth_function(h, kBackupParam, a);
}
int16_t restore_net_param(LibHandle* h, uint16_t kind, const char* name) {
    EthArgs a;
    a.arg1 = kind;
    a.checked = kind;
    a.text = name;
    return run_eth_function(h, kRestoreParam, a);
}
int16_t disconnect_eth_wq_client(LibHandle* h, uint32_t client) {
    EthArgs a;
    a.arg1 = client;
    return run_eth_function(h, kDisconWqClnt, a);
}
int16_t disconnect_eth_wq_clients(LibHandle* h) { return run_eth_function(h, kDisconWqClntAll, EthArgs{}); }

}  // namespace boards
