// Machine-data protection, the operation level and the protection
// passwords. The controller keeps and judges the passwords; the library
// builds each password field on its stack, sends it once and wipes the field
// and every buffer that held it, whatever the exchange gave.
#include "src/frame/diag_common.h"
#include "src/maintenance/protection.h"

#include <algorithm>
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/frame/async.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/memio.h"
#include "src/frame/relay.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/frame/wipe.h"

namespace maintenance {
namespace {

using frame::codec::Field;
using frame::codec::Kind;
using frame::codec::Order;
using frame::relay::in;
using frame::relay::Row;

constexpr uint16_t kClass0 = 0;
constexpr uint16_t kClass1 = 1;
constexpr uint16_t kTypeU32 = frame::kPayloadU32;
constexpr uint16_t kTypeText = frame::kPayloadBytes4;

constexpr uint16_t kCmdMddUnlock = 0x21C5;
constexpr uint16_t kCmdMddLock = 0x21C6;
constexpr uint16_t kCmdMddSetPassword = 0x21C7;
constexpr uint16_t kCmdMddRegister = 0x21C8;
constexpr uint16_t kCmdMddInfo = 0x21C9;
constexpr uint16_t kCmdMddSetSwitch = 0x21CA;
constexpr uint16_t kCmdMddGetSwitch = 0x21CB;

constexpr uint16_t kCmdOperationLevel = 0x106F;
constexpr uint16_t kCmdPasswordInput = 0x1070;
constexpr uint16_t kCmdPasswordCancel = 0x1071;
constexpr uint16_t kCmdPasswordChange = 0x1072;
constexpr uint16_t kCmdPasswordInit = 0x1073;
constexpr uint16_t kCmdProtectLevelRead = 0x1074;
constexpr uint16_t kCmdProtectLevelWrite = 0x1075;
constexpr uint16_t kCmdProtectData = 0x1076;

constexpr uint32_t kMddInfoWords = 11;
// The input password's field and the zero byte behind it.
constexpr uint32_t kInputPayload = kProtPasswordBytes + 1;
constexpr uint32_t kChangePayload = 3 * kProtPasswordBytes;

using frame::sign_extend32;

// Requests that carry no payload; a read takes the first 16-bit word of the
// answer as it lies in the payload (the low half of a 32-bit answer word).
constexpr Field kFirstWord[] = {{0, 2, 0, 2, Kind::Unsigned}};
constexpr Field kLevelWords[] = {{0, 2, 0, 2, Kind::Unsigned}, {4, 2, 2, 2, Kind::Unsigned}};

constexpr Row kMddLockRow = {kClass1, kCmdMddLock, {in(0)}, 0, 0, 0, {}, 0, {}, false, Order::Host};
constexpr Row kMddRegisterRow = {kClass1, kCmdMddRegister, {in(0)}, 0, 0, 0, {}, 0, {}, false, Order::Host};
constexpr Row kMddSetSwitchRow = {kClass1, kCmdMddSetSwitch, {in(0), in(1)}, 0, 0, 0, {}, 0, {}, false, Order::Host};
// Two bytes of the payload go out carrying nothing; the answer's come back.
constexpr Row kMddGetSwitchRow = {kClass1, kCmdMddGetSwitch, {in(0)}, kTypeText, 2, 2, {}, 2,
                                  frame::codec::table(kFirstWord), false, Order::Host};

constexpr Row kLevelRow = {kClass0, kCmdOperationLevel, {}, 0, 0, 0, {}, 4, frame::codec::table(kFirstWord), false,
                           Order::Host};
constexpr Row kCancelRow = {kClass0, kCmdPasswordCancel, {}, 0, 0, 0, {}, 0, {}, false, Order::Host};
constexpr Row kInitRow = {kClass0, kCmdPasswordInit, {in(0)}, 0, 0, 0, {}, 0, {}, false, Order::Host};
constexpr Row kLevelReadRow = {kClass0, kCmdProtectLevelRead, {in(0)}, 0, 0, 0, {}, 8,
                               frame::codec::table(kLevelWords), false, Order::Host};
constexpr Row kLevelWriteRow = {kClass0, kCmdProtectLevelWrite, {in(0), in(1), in(2)}, 0, 0, 0, {}, 0, {}, false,
                                Order::Host};
constexpr Row kDataRow = {kClass0, kCmdProtectData, {in(0)}, 0, 0, 0, {}, 4, frame::codec::table(kFirstWord), false,
                          Order::Host};

int16_t send_mdd_password(LibHandle* h, uint16_t command, int16_t kind, const char* password) {
    uint8_t field[kMddPasswordBytes];
    fill_password_field(field, sizeof field, password);
    return send_secret(h, kClass1, command, sign_extend32(kind), field, sizeof field);
}

}  // namespace

namespace {

// Zeros the payload the password went out in, while this handle holds the
// mailbox and only when no request is posted in it (the toggles agree) and
// no other request keeps it (an answer waiting for its owner stays).
void clear_sent_payload(LibHandle* h, const frame::MailboxRequest& r, uint32_t index, uint32_t bytes) {
    const uint32_t a = frame::locate_link_mailbox(h, &r, index);
    if (a == frame::kNoLinkMailbox || frame::busy_byte_set(h->wNode, index, r.wClass) ||
        h->pNodeContext->Reservations[index][r.wClass].pOwner != nullptr)
        return;
    const uint16_t space = static_cast<uint16_t>((a >> 26) & 0x1F);
    const uint32_t at = a & 0x3FFFFFFu;
    uint8_t toggles[2] = {};
    frame::read_mem_bytes(h, space, at + frame::kMbAnswerToggle, &toggles[0], 1);
    frame::read_mem_bytes(h, space, at + frame::kMbRequestToggle, &toggles[1], 1);
    if (toggles[0] != toggles[1]) return;
    uint8_t zeros[64] = {};
    for (uint32_t done = 0; done < bytes;) {
        const uint32_t n = std::min<uint32_t>(bytes - done, sizeof zeros);
        frame::write_mem_bytes(h, space, at + frame::kMbPayload + done, zeros, n);
        done += n;
    }
}

}  // namespace

int16_t send_secret(LibHandle* h, uint16_t cls, uint16_t command, uint32_t a1, uint8_t* payload, uint32_t bytes) {
    // Wiped however the exchange ends, a link failure's exception included.
    struct WipeOnExit {
        uint8_t* p;
        uint32_t n;
        ~WipeOnExit() { frame::wipe(p, n); }
    } wipe_on_exit{payload, bytes};
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(cls, command, a1, 0, kTypeText, bytes);
    // The controller's copy goes too: a hold taken around the exchange (the
    // exchange's own hold nests in it) keeps the mailbox until its payload
    // is cleared. A mailbox another holds now is left to the exchange, and
    // cleared afterwards only if it is free at once: another holder may keep
    // it across calls, and the call must not wait for it a second time.
    const uint32_t index = frame::select_mailbox_index(h, &r);
    struct Hold {
        LibHandle* h;
        int32_t index, cls;
        bool held;
        ~Hold() {
            if (held) frame::unlock_mailbox(h, index, cls);
        }
    } hold{h, static_cast<int32_t>(index), cls, frame::lock_mailbox(h, static_cast<int32_t>(index), cls, 0) == frame::kOk};
    const int16_t result = frame::exchange_request(h, &r, payload, bytes);
    if (!hold.held) hold.held = frame::lock_mailbox(h, static_cast<int32_t>(index), cls, 0) == frame::kOk;
    if (hold.held) clear_sent_payload(h, r, index, bytes);
    return result;
}

void fill_password_field(uint8_t* field, uint32_t n, const char* text) {
    uint32_t i = 0;
    if (text != nullptr)
        for (; i < n && text[i] != 0; ++i) field[i] = static_cast<uint8_t>(text[i]);
    for (; i < n; ++i) field[i] = 0;
}

int16_t unlock_machine_data(LibHandle* h, int16_t kind, const char* password) {
    return send_mdd_password(h, kCmdMddUnlock, kind, password);
}

int16_t lock_machine_data(LibHandle* h, int16_t kind) {
    const uint32_t in[] = {sign_extend32(kind)};
    return frame::relay::run(h, kMddLockRow, in, 1, nullptr, 0);
}

int16_t set_machine_data_password(LibHandle* h, int16_t kind, const char* password) {
    return send_mdd_password(h, kCmdMddSetPassword, kind, password);
}

int16_t register_machine_data(LibHandle* h, int16_t kind) {
    const uint32_t in[] = {sign_extend32(kind)};
    return frame::relay::run(h, kMddRegisterRow, in, 1, nullptr, 0);
}

int16_t read_machine_data_info(LibHandle* h, int16_t kind, MddInfoRecord* info) {
    frame::reset_call_context(h);
    // The eleven words go out carrying nothing and come back as the answer.
    uint32_t words[kMddInfoWords] = {};
    frame::MailboxRequest r =
        frame::make_request(kClass1, kCmdMddInfo, sign_extend32(kind), 0, kTypeU32, kMddInfoWords);
    const int16_t result = frame::exchange_request(h, &r, words, sizeof words);
    if (result != frame::kOk) return result;
    MddInfoRecord out{};
    for (int i = 0; i < 8; ++i) out.wWords[i] = static_cast<uint16_t>(words[i]);
    out.dwWord8 = words[8];
    out.dwWord9 = words[9];
    out.wWord10 = static_cast<uint16_t>(words[10]);
    *info = out;
    return frame::kOk;
}

int16_t set_machine_data_switch(LibHandle* h, int16_t kind, uint16_t value) {
    const uint32_t in[] = {sign_extend32(kind), value};
    return frame::relay::run(h, kMddSetSwitchRow, in, 2, nullptr, 0);
}

int16_t get_machine_data_switch(LibHandle* h, int16_t kind, uint16_t* value) {
    const uint32_t in[] = {sign_extend32(kind)};
    uint16_t v = 0;
    const int16_t r = frame::relay::run(h, kMddGetSwitchRow, in, 1, &v, sizeof v);
    if (r == frame::kOk) *value = v;
    return r;
}

int16_t read_operation_level(LibHandle* h, uint16_t* level) {
    uint16_t v = 0;
    const int16_t r = frame::relay::run(h, kLevelRow, nullptr, 0, &v, sizeof v);
    if (r == frame::kOk) *level = v;
    return r;
}

int16_t input_protect_password(LibHandle* h, const char* password) {
    uint8_t payload[kInputPayload];
    fill_password_field(payload, kProtPasswordBytes, password);
    payload[kProtPasswordBytes] = 0;
    return send_secret(h, kClass0, kCmdPasswordInput, 0, payload, sizeof payload);
}

int16_t cancel_protect_password(LibHandle* h) { return frame::relay::run(h, kCancelRow, nullptr, 0, nullptr, 0); }

int16_t change_protect_password(LibHandle* h, int16_t kind, const char* first, const char* second, const char* third) {
    uint8_t payload[kChangePayload];
    fill_password_field(payload, kProtPasswordBytes, first);
    fill_password_field(payload + kProtPasswordBytes, kProtPasswordBytes, second);
    fill_password_field(payload + 2 * kProtPasswordBytes, kProtPasswordBytes, third);
    return send_secret(h, kClass0, kCmdPasswordChange, sign_extend32(kind), payload, sizeof payload);
}

int16_t init_protect_password(LibHandle* h, int16_t kind) {
    const uint32_t in[] = {sign_extend32(kind)};
    return frame::relay::run(h, kInitRow, in, 1, nullptr, 0);
}

int16_t read_protect_level(LibHandle* h, int16_t kind, uint16_t* first, uint16_t* second) {
    const uint32_t in[] = {sign_extend32(kind)};
    uint16_t v[2] = {};
    const int16_t r = frame::relay::run(h, kLevelReadRow, in, 1, v, sizeof v);
    if (r != frame::kOk) return r;
    *first = v[0];
    *second = v[1];
    return frame::kOk;
}

int16_t write_protect_level(LibHandle* h, int16_t first, int16_t second, int16_t third) {
    const uint32_t in[] = {sign_extend32(first), sign_extend32(second), sign_extend32(third)};
    return frame::relay::run(h, kLevelWriteRow, in, 3, nullptr, 0);
}

int16_t read_protect_data(LibHandle* h, int16_t kind, uint16_t* value) {
    const uint32_t in[] = {sign_extend32(kind)};
    uint16_t v = 0;
    const int16_t r = frame::relay::run(h, kDataRow, in, 1, &v, sizeof v);
    if (r == frame::kOk) *value = v;
    return r;
}

}  // namespace maintenance

namespace {

using frame::guarded;

}  // namespace

extern "C" {

NCL_API int16_t cnc_mdd_unlock(uint16_t handle, int16_t kind, const char* password) {
    return guarded(handle, NCL_GUARD(cnc_mdd_unlock), [&](LibHandle* h) -> int16_t {
        if (password == nullptr) return frame::kBadData;
        return maintenance::unlock_machine_data(h, kind, password);
    });
}

NCL_API int16_t cnc_mdd_lock(uint16_t handle, int16_t kind) {
    return guarded(handle, NCL_GUARD(cnc_mdd_lock),
                   [&](LibHandle* h) -> int16_t { return maintenance::lock_machine_data(h, kind); });
}

NCL_API int16_t cnc_mdd_setpassword(uint16_t handle, int16_t kind, const char* password) {
    return guarded(handle, NCL_GUARD(cnc_mdd_setpassword), [&](LibHandle* h) -> int16_t {
        if (password == nullptr) return frame::kBadData;
        return maintenance::set_machine_data_password(h, kind, password);
    });
}

NCL_API int16_t cnc_mdd_register(uint16_t handle, int16_t kind) {
    return guarded(handle, NCL_GUARD(cnc_mdd_register),
                   [&](LibHandle* h) -> int16_t { return maintenance::register_machine_data(h, kind); });
}

NCL_API int16_t cnc_mdd_rdinfo(uint16_t handle, int16_t kind, MddInfoRecord* info) {
    return guarded(handle, NCL_GUARD(cnc_mdd_rdinfo), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        return maintenance::read_machine_data_info(h, kind, info);
    });
}

NCL_API int16_t cnc_mdd_setswitch(uint16_t handle, int16_t kind, uint16_t value) {
    return guarded(handle, NCL_GUARD(cnc_mdd_setswitch),
                   [&](LibHandle* h) -> int16_t { return maintenance::set_machine_data_switch(h, kind, value); });
}

NCL_API int16_t cnc_mdd_getswitch(uint16_t handle, int16_t kind, uint16_t* value) {
    return guarded(handle, NCL_GUARD(cnc_mdd_getswitch), [&](LibHandle* h) -> int16_t {
        if (value == nullptr) return frame::kBadData;
        return maintenance::get_machine_data_switch(h, kind, value);
    });
}

NCL_API int16_t cnc_rdope_lvl(uint16_t handle, uint16_t* level) {
    return guarded(handle, NCL_GUARD(cnc_rdope_lvl), [&](LibHandle* h) -> int16_t {
        if (level == nullptr) return frame::kBadData;
        return maintenance::read_operation_level(h, level);
    });
}

NCL_API int16_t cnc_prot_pswinp(uint16_t handle, const char* password) {
    return guarded(handle, NCL_GUARD(cnc_prot_pswinp), [&](LibHandle* h) -> int16_t {
        if (password == nullptr) return frame::kBadData;
        return maintenance::input_protect_password(h, password);
    });
}

NCL_API int16_t cnc_prot_pswcan(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_prot_pswcan),
                   [&](LibHandle* h) -> int16_t { return maintenance::cancel_protect_password(h); });
}

NCL_API int16_t cnc_prot_pswchg(uint16_t handle, int16_t kind, const char* first, const char* second,
                                const char* third) {
    return guarded(handle, NCL_GUARD(cnc_prot_pswchg), [&](LibHandle* h) -> int16_t {
        if (first == nullptr || second == nullptr || third == nullptr) return frame::kBadData;
        return maintenance::change_protect_password(h, kind, first, second, third);
    });
}

NCL_API int16_t cnc_prot_pswinit(uint16_t handle, int16_t kind) {
    return guarded(handle, NCL_GUARD(cnc_prot_pswinit),
                   [&](LibHandle* h) -> int16_t { return maintenance::init_protect_password(h, kind); });
}

NCL_API int16_t cnc_rdprt_lvl(uint16_t handle, int16_t kind, uint16_t* first, uint16_t* second) {
    return guarded(handle, NCL_GUARD(cnc_rdprt_lvl), [&](LibHandle* h) -> int16_t {
        if (first == nullptr || second == nullptr) return frame::kBadData;
        return maintenance::read_protect_level(h, kind, first, second);
    });
}

NCL_API int16_t cnc_wrprt_lvl(uint16_t handle, int16_t first, int16_t second, int16_t third) {
    return guarded(handle, NCL_GUARD(cnc_wrprt_lvl),
                   [&](LibHandle* h) -> int16_t { return maintenance::write_protect_level(h, first, second, third); });
}

NCL_API int16_t cnc_rdprt_data(uint16_t handle, int16_t kind, uint16_t* value) {
    return guarded(handle, NCL_GUARD(cnc_rdprt_data), [&](LibHandle* h) -> int16_t {
        if (value == nullptr) return frame::kBadData;
        return maintenance::read_protect_data(h, kind, value);
    });
}

}  // extern "C"
