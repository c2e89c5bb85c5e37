// Servo and spindle identification: the records the drives report and the
// second set the controller stores, read, written and cleared.
#include <cstring>

#include "src/capabilities/capabilities.h"
#include "src/servo/servo.h"
#include "src/servo/servo_common.h"
#include "src/frame/guard.h"
#include "src/frame/relay.h"
#include "src/frame/session.h"

namespace servo {
namespace {

using frame::relay::in;

constexpr uint16_t kCmdServoId = 0x1098;
constexpr uint16_t kCmdSpindleId = 0x1099;
constexpr uint16_t kCmdFromServoId = 0x109A;
constexpr uint16_t kCmdFromSpindleId = 0x109B;
constexpr uint16_t kCmdWriteFromServoId = 0x20F9;
constexpr uint16_t kCmdWriteFromSpindleId = 0x20FA;
constexpr uint16_t kCmdClearFromIds = 0x219E;
constexpr uint16_t kServoIdBytes = sizeof(ServoIdRecord);
constexpr uint16_t kSpindleIdBytes = sizeof(SpindleIdRecord);

// The one width table of the identification fields, per record kind.
struct FieldSpan {
    uint8_t at;
    uint8_t width;
};
constexpr FieldSpan kServoFields[8] = {{0, 20}, {20, 10}, {30, 22}, {52, 9}, {61, 22}, {83, 12}, {95, 22}, {117, 12}};
constexpr FieldSpan kSpindleFields[8] = {{0, 20}, {20, 10}, {30, 20}, {50, 10}, {60, 22}, {82, 12}, {94, 22}, {116, 12}};
static_assert(kServoFields[7].at + kServoFields[7].width == kServoIdBytes);
static_assert(kSpindleFields[7].at + kSpindleFields[7].width == kSpindleIdBytes);

void copy_fields(const FieldSpan (&fields)[8], uint8_t* dst, const uint8_t* src) {
    for (const FieldSpan& f : fields) {
        uint32_t i = 0;
        for (; i < f.width; ++i) {
            dst[f.at + i] = src[f.at + i];
            if (src[f.at + i] == 0) break;
        }
        for (; i < f.width; ++i) dst[f.at + i] = 0;
    }
}

constexpr frame::relay::Row read_row(uint16_t cls, uint16_t command, bool two, uint16_t bytes) {
    return {cls,   command, {in(0), two ? in(1) : frame::relay::kZero}, kTypeBytes, static_cast<int16_t>(bytes), 0, {},
            bytes, {},      false};
}
constexpr frame::relay::Row kServoIdRow = read_row(kClass0, kCmdServoId, true, kServoIdBytes);
constexpr frame::relay::Row kSpindleIdRow = read_row(kClass0, kCmdSpindleId, true, kSpindleIdBytes);
constexpr frame::relay::Row kFromServoIdRow = read_row(kClass0, kCmdFromServoId, false, kServoIdBytes);
constexpr frame::relay::Row kFromSpindleIdRow = read_row(kClass0, kCmdFromSpindleId, false, kSpindleIdBytes);
constexpr frame::relay::Row kClearFromIdsRow = {kClass1, kCmdClearFromIds, {}, kTypeNone, 0, 0, {}, 0, {}, false};

// A read: the answer lands in a buffer of the record's size, copied whole.
int16_t read_id(LibHandle* h, const frame::relay::Row& row, int16_t s1, int16_t s2, void* record, uint16_t bytes) {
    const uint32_t args[2] = {sign_extend32(s1), sign_extend32(s2)};
    uint8_t buffer[kServoIdBytes] = {};
    const int16_t r = frame::relay::exchange_row(h, row, args, 2, buffer, sizeof buffer);
    if (r == frame::kOk) std::memcpy(record, buffer, bytes);
    return r;
}

int16_t write_id(LibHandle* h, uint16_t command, int16_t selector, const void* record, uint16_t bytes) {
    frame::reset_call_context(h);
    uint8_t buffer[kServoIdBytes] = {};
    std::memcpy(buffer, record, bytes);
    return exchange_in_buffer(h, kClass1, command, sign_extend32(selector), 0, 0, kTypeBytes, bytes, buffer, bytes);
}

}  // namespace

void copy_servo_id(ServoIdRecord* dst, const ServoIdRecord* src) {
    copy_fields(kServoFields, reinterpret_cast<uint8_t*>(dst), reinterpret_cast<const uint8_t*>(src));
}

void copy_spindle_id(SpindleIdRecord* dst, const SpindleIdRecord* src) {
    copy_fields(kSpindleFields, reinterpret_cast<uint8_t*>(dst), reinterpret_cast<const uint8_t*>(src));
}

int16_t read_servo_id(LibHandle* h, int16_t s1, int16_t s2, ServoIdRecord* record) {
    return read_id(h, kServoIdRow, s1, s2, record, kServoIdBytes);
}
int16_t read_spindle_id(LibHandle* h, int16_t s1, int16_t s2, SpindleIdRecord* record) {
    return read_id(h, kSpindleIdRow, s1, s2, record, kSpindleIdBytes);
}
int16_t read_from_servo_id(LibHandle* h, int16_t selector, ServoIdRecord* record) {
    return read_id(h, kFromServoIdRow, selector, 0, record, kServoIdBytes);
}
int16_t read_from_spindle_id(LibHandle* h, int16_t selector, SpindleIdRecord* record) {
    return read_id(h, kFromSpindleIdRow, selector, 0, record, kSpindleIdBytes);
}
int16_t write_from_servo_id(LibHandle* h, int16_t selector, const ServoIdRecord* record) {
    return write_id(h, kCmdWriteFromServoId, selector, record, kServoIdBytes);
}
int16_t write_from_spindle_id(LibHandle* h, int16_t selector, const SpindleIdRecord* record) {
    return write_id(h, kCmdWriteFromSpindleId, selector, record, kSpindleIdBytes);
}
int16_t clear_from_ids(LibHandle* h) { return frame::relay::run(h, kClearFromIdsRow, nullptr, 0, nullptr, 0); }

}  // namespace servo

namespace {

using frame::guarded;

// Read fronts: the caller's record is touched only on success, by the field rule.
template <typename Rec, typename Impl, typename Copy>
int16_t read_record_front(Rec* record, Impl impl, Copy copy) {
    if (record == nullptr) return frame::kBadData;
    Rec buffer{};
    const int16_t r = impl(&buffer);
    if (r == frame::kOk) copy(record, &buffer);
    return r;
}

template <typename Rec, typename Impl, typename Copy>
int16_t write_record_front(const Rec* record, Impl impl, Copy copy) {
    if (record == nullptr) return frame::kBadData;
    Rec buffer{};
    copy(&buffer, record);
    return impl(&buffer);
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdservoid(uint16_t handle, int16_t s1, int16_t s2, ServoIdRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdservoid), [&](LibHandle* h) {
        return read_record_front(record, [&](ServoIdRecord* b) { return servo::read_servo_id(h, s1, s2, b); },
                          servo::copy_servo_id);
    });
}

NCL_API int16_t cnc_rdspindleid(uint16_t handle, int16_t s1, int16_t s2, SpindleIdRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdspindleid), [&](LibHandle* h) {
        return read_record_front(record, [&](SpindleIdRecord* b) { return servo::read_spindle_id(h, s1, s2, b); },
                          servo::copy_spindle_id);
    });
}

NCL_API int16_t cnc_rdfromservoid(uint16_t handle, int16_t selector, ServoIdRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdfromservoid), [&](LibHandle* h) {
        return read_record_front(record, [&](ServoIdRecord* b) { return servo::read_from_servo_id(h, selector, b); },
                          servo::copy_servo_id);
    });
}

NCL_API int16_t cnc_rdfromspindleid(uint16_t handle, int16_t selector, SpindleIdRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdfromspindleid), [&](LibHandle* h) {
        return read_record_front(record, [&](SpindleIdRecord* b) { return servo::read_from_spindle_id(h, selector, b); },
                          servo::copy_spindle_id);
    });
}

NCL_API int16_t cnc_wrfromservoid(uint16_t handle, int16_t selector, const ServoIdRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrfromservoid), [&](LibHandle* h) {
        return write_record_front(record, [&](const ServoIdRecord* b) { return servo::write_from_servo_id(h, selector, b); },
                           servo::copy_servo_id);
    });
}

NCL_API int16_t cnc_wrfromspindleid(uint16_t handle, int16_t selector, const SpindleIdRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wrfromspindleid), [&](LibHandle* h) {
        return write_record_front(
            record, [&](const SpindleIdRecord* b) { return servo::write_from_spindle_id(h, selector, b); },
            servo::copy_spindle_id);
    });
}

NCL_API int16_t cnc_clrfromsvspid(uint16_t handle) {
    return guarded(handle, NCL_GUARD(cnc_clrfromsvspid), [&](LibHandle* h) { return servo::clear_from_ids(h); });
}

}  // extern "C"
