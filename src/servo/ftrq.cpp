// ftrq data: the three commands on the stored data and the readers of the
// two slots that data table 171 describes per path.
#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/dtaccess.h"
#include "src/datatables/text_and_exec_readers.h"
#include "src/servo/servo.h"
#include "src/servo/servo_common.h"
#include "src/frame/guard.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"

namespace servo {
namespace {

constexpr uint16_t kCmdSave = 0x219B;
constexpr uint16_t kCmdLoad = 0x219C;
constexpr uint16_t kCmdCopy = 0x219D;
constexpr uint16_t kEnableParam = 9985;
constexpr uint8_t kEnableMask = 0x01;
constexpr uint16_t kSlot1Param = 6350;
constexpr uint8_t kSlot1Mask = 0x04;

constexpr frame::relay::Row command_row(uint16_t command) {
    return {kClass1, command, {}, kTypeU32, 0, 0, {}, 0, {}, false};
}
constexpr frame::relay::Row kSaveRow = command_row(kCmdSave);
constexpr frame::relay::Row kLoadRow = command_row(kCmdLoad);
constexpr frame::relay::Row kCopyRow = command_row(kCmdCopy);

bool bit_set(LibHandle* h, uint16_t number, uint8_t mask) {
    uint8_t bit = 0;
    return dt::test_prm_bit(h, number, mask, &bit) == dt::kPrmReaderDone && bit != 0;
}

}  // namespace

int16_t save_ftrq_from(LibHandle* h) { return frame::relay::run(h, kSaveRow, nullptr, 0, nullptr, 0); }
int16_t load_ftrq_from(LibHandle* h) { return frame::relay::run(h, kLoadRow, nullptr, 0, nullptr, 0); }
int16_t copy_ftrq_data(LibHandle* h) { return frame::relay::run(h, kCopyRow, nullptr, 0, nullptr, 0); }

int16_t check_ftrq_enabled(LibHandle* h, int16_t slot) {
    if (!bit_set(h, kEnableParam, kEnableMask)) return frame::kNoCapability;
    if (slot == 1 && !bit_set(h, kSlot1Param, kSlot1Mask)) return 9;
    return frame::kOk;
}

int16_t map_ftrq_reader_result(int32_t result) {
    switch (result) {
        case dt::kDone: return frame::kOk;
        case dt::kAbsent: return frame::kNotAvailable;
        case dt::kPastEnd: return frame::kBadData;
        default: return frame::kSystemError;
    }
}

int16_t read_ftrq_store_count(LibHandle* h, int16_t slot, uint32_t* count) {
    frame::reset_call_context(h);
    if (const int16_t r = check_ftrq_enabled(h, slot); r != frame::kOk) return r;
    uint32_t base = 0, n = 0;
    const int16_t r = map_ftrq_reader_result(dt::read_dt_ftrq_store(slot, &base, &n, h, h->wPathIndex));
    if (r == frame::kOk) *count = n;
    return r;
}

int16_t read_ftrq_info(LibHandle* h, int16_t slot, FtrqInfo* info) {
    frame::reset_call_context(h);
    if (const int16_t r = check_ftrq_enabled(h, slot); r != frame::kOk) return r;
    FtrqInfo got{};
    const int16_t r = map_ftrq_reader_result(
        dt::read_dt_ftrq_info(slot, &got.cPresent, &got.cWidth, &got.cSizeCode, h, h->wPathIndex));
    if (r == frame::kOk) *info = got;
    return r;
}

int16_t read_ftrq_data_address(LibHandle* h, int16_t slot, int32_t number, uint16_t* size, uint32_t* address) {
    frame::reset_call_context(h);
    if (const int16_t r = check_ftrq_enabled(h, slot); r != frame::kOk) return r;
    FtrqInfo info{};
    int16_t r = map_ftrq_reader_result(
        dt::read_dt_ftrq_info(slot, &info.cPresent, &info.cWidth, &info.cSizeCode, h, h->wPathIndex));
    if (r != frame::kOk) return r;
    uint32_t base = 0, stored = 0;
    r = map_ftrq_reader_result(dt::read_dt_ftrq_store(slot, &base, &stored, h, h->wPathIndex));
    if (r != frame::kOk) return r;
    if (stored == 0 || info.cSizeCode == 0) {
        *size = 0;
        *address = 0;
        return frame::kOk;
    }
    if (number < 1 || number > static_cast<int32_t>(stored)) return frame::kBadNumber;
    uint16_t bytes = 0;
    switch (info.cSizeCode) {
        case 1:
        case 2: bytes = static_cast<uint16_t>(2 * info.cSizeCode); break;
        case 3:
        case 4: bytes = 8; break;
        default: bytes = 0; break;
    }
    *size = bytes;
    *address = base + static_cast<uint32_t>(bytes) * static_cast<uint32_t>(number - 1);
    return frame::kOk;
}

}  // namespace servo

extern "C" {

using frame::guarded;

NCL_API int16_t cnc_ftrq_from_save(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_ftrq_from_save), [&](LibHandle* h) { return servo::save_ftrq_from(h); });
}

NCL_API int16_t cnc_ftrq_from_load(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_ftrq_from_load), [&](LibHandle* h) { return servo::load_ftrq_from(h); });
}

NCL_API int16_t cnc_ftrq_data_copy(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_ftrq_data_copy), [&](LibHandle* h) { return servo::copy_ftrq_data(h); });
}

NCL_API int16_t cnc_rdftrq_storecount(uint16_t handle, int16_t slot, uint32_t* count) {
    return guarded(handle, NCL_GUARD(cnc_rdftrq_storecount), [&](LibHandle* h) -> int16_t {
        if (count == nullptr) return frame::kBadData;
        return servo::read_ftrq_store_count(h, slot, count);
    });
}

NCL_API int16_t cnc_rdftrq_info(uint16_t handle, int16_t slot, FtrqInfo* info) {
    return guarded(handle, NCL_GUARD(cnc_rdftrq_info), [&](LibHandle* h) -> int16_t {
        if (info == nullptr) return frame::kBadData;
        return servo::read_ftrq_info(h, slot, info);
    });
}

NCL_API int16_t cnc_rdftrq_data(uint16_t handle, int16_t slot, int32_t number, uint16_t* size, uint32_t* address) {
    return guarded(handle, NCL_GUARD(cnc_rdftrq_data), [&](LibHandle* h) -> int16_t {
        if (size == nullptr || address == nullptr) return frame::kBadData;
        return servo::read_ftrq_data_address(h, slot, number, size, address);
    });
}

}  // extern "C"
