// The adversary controller whose choices come from the input: the status,
// words, element type, count and payload of every mailbox answer, and the
// status, data, stated length and details of every PMC window reply, each
// taken from the input as the request is answered. The input may also have
// the controller withhold an answer, answer busy or stall a stream, and keep
// that once the input has ended (honest answers from then on otherwise).
#include <iterator>
#include <memory>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/shape.h"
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

// The statuses the library refines per command come last (9 "bad item":
// the answer names the item it refused; 11, 17, 24), so that a committed
// input's pick byte below 13 names the status it named before.
constexpr uint16_t kStatuses[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 0x8000, 0xFFFF, 9, 11, 17, 24};
uint16_t pick_status(FuzzedDataProvider& in) {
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

// What a controller may do instead of answering at once: withhold the answer
// (the request stays posted; a cancelled one is then answered as cancelled),
// withhold it even past a cancel (a controller that has hung), answer busy,
// or let an open stream stand still (the library is told to call again).
// Or answer with a status of its choice, kept once the input has ended as
// the others are (a call-again status such as 10 then meets a retry loop
// without a limit with the same answer until the time bound).
enum class Outlast : uint8_t { none, withhold, hang, busy, stall, status };

struct Lasting {
    Outlast now = Outlast::none;  // the choice of the answer being made
    Outlast kept = Outlast::none;  // kept once the input has ended
    uint16_t busy_status = 1;
    uint16_t kept_status = 0;
    uint32_t stall_steps = 0;
    bool pmc_kept = false;  // the PMC withholds every reply once the input has ended
};

// Bit 64 of an answer's choice byte: one more byte chooses, rarely, a way to
// outlast; bit 128 keeps it once the input has ended. 0xA0 to 0xBF answer
// with a status: the answer's own (its bit 1 picked one) or one of the list
// by the byte's low bits.
void pick_outlast(FuzzedDataProvider& in, uint8_t m, uint16_t status, Lasting& l) {
    l.now = Outlast::none;
    if ((m & 64) == 0) return;
    const uint8_t w = in.ConsumeIntegral<uint8_t>();
    if (w >= 0xA0 && w < 0xC0) {
        l.now = Outlast::status;
        l.kept_status = (m & 1) != 0 ? status : kStatuses[(w & 0x1F) % std::size(kStatuses)];
        if ((m & 128) != 0) l.kept = l.now;
        return;
    }
    if (w < 0xC0) return;
    static constexpr uint16_t kBusy[] = {1, 2, 25, 31, 38};
    switch (w & 3) {
        case 0: l.now = Outlast::withhold; break;
        case 1: l.now = Outlast::hang; break;
        case 2:
            l.now = Outlast::busy;
            l.busy_status = kBusy[(w >> 2) % 5];
            break;
        default:
            l.now = Outlast::stall;
            l.stall_steps = 16u * in.ConsumeIntegral<uint8_t>();
            break;
    }
    // A stall is kept to its steps: a stream that never moves again is a
    // wait the library leaves to its caller.
    if ((m & 128) != 0 && l.now != Outlast::stall) l.kept = l.now;
}

void apply_outlast(Outlast o, const sim::MailboxCall& call, sim::MailboxAnswer& a, const Lasting& l) {
    if (o == Outlast::withhold) a.withhold = !call.cancelled;
    if (o == Outlast::hang) a.withhold = true;
    if (o == Outlast::busy) a.status = l.busy_status;
    if (o == Outlast::status) a.status = l.kept_status;
}

}  // namespace

sim::Adversary input_adversary(FuzzedDataProvider& in) {
    sim::Adversary adversary;
    auto lasting = std::make_shared<Lasting>();
    adversary.mailbox = [&in, lasting](const sim::MailboxCall& call, sim::MailboxAnswer& a, uint32_t room) {
        if (in.remaining_bytes() == 0) {
            apply_outlast(lasting->kept, call, a, *lasting);
            return;
        }
        const uint8_t m = shape::answer_choice(in);
        if (m & 1) a.status = pick_status(in);
        if (m & 2) a.type = in.ConsumeIntegralInRange<uint16_t>(0, 9);
        if (m & 4) mutate(in, a.payload, room);
        if (m & 8) a.count = pick_count(in, a.count);
        if (m & 16) {
            a.word1 = in.ConsumeIntegral<int16_t>();
            a.word2 = in.ConsumeIntegral<int16_t>();
        }
        if (m & 32) a.answer_byte = in.ConsumeIntegral<uint8_t>();
        pick_outlast(in, m, a.status, *lasting);
        apply_outlast(lasting->now, call, a, *lasting);
    };
    adversary.stall = [lasting](const sim::MailboxCall&) {
        if (lasting->stall_steps > 0) {
            --lasting->stall_steps;
            return true;
        }
        return false;
    };
    adversary.pmc = [&in, lasting](const sim::PmcRequest&, sim::PmcReply& r, uint32_t room) {
        if (in.remaining_bytes() == 0) {
            r.withhold = lasting->pmc_kept;
            return;
        }
        const uint8_t m = shape::answer_choice(in);
        if (m & 1) r.status = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 8) : in.ConsumeIntegral<uint32_t>();
        if (m & 2) mutate(in, r.data, room);
        if (m & 4) r.stated_length = in.ConsumeBool() ? in.ConsumeIntegralInRange<int64_t>(0, room + 16)
                                                     : in.ConsumeIntegral<uint32_t>();
        if (m & 8) {
            r.detail_number = in.ConsumeIntegral<uint16_t>();
            r.detail_data = in.ConsumeIntegral<uint16_t>();
        }
        // Bit 16: one more byte may withhold the reply; bit 32 keeps that
        // once the input has ended.
        if ((m & 16) != 0 && in.ConsumeIntegral<uint8_t>() >= 0xC0) {
            r.withhold = true;
            if (m & 32) lasting->pmc_kept = true;
        }
    };
    return adversary;
}

}  // namespace fz
