#include "src/frame/relay.h"

#include <algorithm>
#include <cstring>

#include "src/frame/mailbox.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace frame::relay {
namespace {

constexpr uint32_t kMaxRowBytes = 1024;

uint32_t arg_of(const Arg& a, const uint32_t* inputs, uint32_t nin) {
    if (a.input < 0) return static_cast<uint32_t>(a.value);
    return static_cast<uint32_t>(a.input) < nin ? inputs[a.input] : 0;
}

}  // namespace

int16_t exchange_row(LibHandle* h, const Row& row, const uint32_t* inputs, uint32_t nin, uint8_t* buffer,
                     uint32_t capacity, int16_t* answered, uint32_t* answer_bytes) {
    reset_call_context(h);
    if (answered != nullptr) *answered = 0;
    if (answer_bytes != nullptr) *answer_bytes = 0;
    const uint32_t room = std::max<uint32_t>(row.payload_bytes, row.answer_bytes);
    if (room > capacity) return kSystemError;
    if (capacity > 0) std::memset(buffer, 0, capacity);
    if (row.payload_bytes > 0)
        codec::encode(row.request, inputs, sizeof(uint32_t) * std::min(nin, kMaxInputs), buffer, row.payload_bytes,
                      row.order);
    MailboxRequest r = make_request(row.cls, row.command, arg_of(row.args[0], inputs, nin),
                                    arg_of(row.args[1], inputs, nin), row.type,
                                    static_cast<uint32_t>(static_cast<int32_t>(row.count)), 0,
                                    arg_of(row.args[2], inputs, nin));
    const int16_t result = exchange_request(h, &r, room > 0 ? buffer : nullptr, room);
    if (answered != nullptr) *answered = r.wCount;
    if (answer_bytes != nullptr && result == kOk) *answer_bytes = std::min(payload_bytes(r.wType, r.wCount), room);
    return result;
}

int16_t run(LibHandle* h, const Row& row, const uint32_t* inputs, uint32_t nin, void* out, uint32_t out_size,
            int16_t* answered, uint32_t* answer_bytes) {
    uint8_t buffer[kMaxRowBytes];
    uint32_t got = 0;
    const int16_t result = exchange_row(h, row, inputs, nin, buffer, sizeof buffer, answered, &got);
    if (answer_bytes != nullptr) *answer_bytes = got;
    if (result != kOk) return result;
    // Fields past what the answer holds read as the zeroed buffer.
    if (out != nullptr && row.answer.count > 0)
        codec::decode(row.answer, buffer, row.answer_bytes, out, out_size, row.order, row.answer_sign_extend);
    return kOk;
}

}  // namespace frame::relay
