// The adversary controller whose choices come from the input: the status,
// words, element type, count and payload of every mailbox answer, and the
// status, data, stated length and details of every PMC window reply, each
// taken from the input as the request is answered.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "sim/adversary.h"
#include "sim/pmc_sim.h"

namespace fz {
namespace {

int16_t pick_count(FuzzedDataProvider& in, int16_t natural) {
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
        case 0: return 0;
        case 1: return -1;
        case 2: return static_cast<int16_t>(natural + 1);
        case 3: return 0x7FFF;
        case 4: return static_cast<int16_t>(natural > 0 ? natural - 1 : 1);
        default: return in.ConsumeIntegral<int16_t>();
    }
}

uint16_t pick_status(FuzzedDataProvider& in) {
    static constexpr uint16_t kStatuses[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 0x8000, 0xFFFF};
    return in.ConsumeBool() ? in.PickValueInArray(kStatuses) : in.ConsumeIntegral<uint16_t>();
}

void mutate(FuzzedDataProvider& in, std::vector<uint8_t>& bytes, uint32_t room) {
    const int how = in.ConsumeIntegralInRange<int>(0, 2);
    if (how == 0) {
        bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<uint32_t>(0, room));
    } else if (how == 1 && !bytes.empty()) {
        for (int k = in.ConsumeIntegralInRange<int>(1, 4); k > 0; --k) {
            bytes[in.ConsumeIntegralInRange<size_t>(0, bytes.size() - 1)] = in.ConsumeIntegral<uint8_t>();
        }
    } else {
        bytes.resize(in.ConsumeIntegralInRange<uint32_t>(0, room), 0);
    }
}

}  // namespace

sim::Adversary input_adversary(FuzzedDataProvider& in) {
    sim::Adversary adversary;
    adversary.mailbox = [&in](const sim::MailboxCall&, sim::MailboxAnswer& a, uint32_t room) {
        if (in.remaining_bytes() == 0) return;
        const uint8_t m = in.ConsumeIntegral<uint8_t>();
        if (m & 1) a.status = pick_status(in);
        if (m & 2) a.type = in.ConsumeIntegralInRange<uint16_t>(0, 9);
        if (m & 4) mutate(in, a.payload, room);
        if (m & 8) a.count = pick_count(in, a.count);
        if (m & 16) {
            a.word1 = in.ConsumeIntegral<int16_t>();
            a.word2 = in.ConsumeIntegral<int16_t>();
        }
        if (m & 32) a.answer_byte = in.ConsumeIntegral<uint8_t>();
    };
    adversary.pmc = [&in](const sim::PmcRequest&, sim::PmcReply& r, uint32_t room) {
        if (in.remaining_bytes() == 0) return;
        const uint8_t m = in.ConsumeIntegral<uint8_t>();
        if (m & 1) r.status = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 8) : in.ConsumeIntegral<uint32_t>();
        if (m & 2) mutate(in, r.data, room);
        if (m & 4) r.stated_length = in.ConsumeBool() ? in.ConsumeIntegralInRange<int64_t>(0, room + 16)
                                                     : in.ConsumeIntegral<uint32_t>();
        if (m & 8) {
            r.detail_number = in.ConsumeIntegral<uint16_t>();
            r.detail_data = in.ConsumeIntegral<uint16_t>();
        }
    };
    return adversary;
}

}  // namespace fz
