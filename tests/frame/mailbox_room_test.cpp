// How far a mailbox reaches: the room a request's payload may take, as the
// library measures it and as the simulated controller lays it out, and the
// internal rings that the controller sizes inside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "nclink_cnc.h"
#include "src/frame/async.h"
#include "src/frame/mailbox.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::LibraryTest;
using testsupport::record;

constexpr uint32_t kMailboxStride = 0x2000;
constexpr uint32_t kRoom = kMailboxStride - 64;

class MailboxRoomTest : public LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        handle = open();
        h = record(handle);
        frame::reset_call_context(h);
    }
    void TearDown() override {
        cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    sim::MailboxEngine& engine() { return ctrl().nodes[0].mailboxes; }
    static uint32_t mailbox_base(uint32_t cls, uint32_t index) { return (cls * 8 + index) * kMailboxStride; }
    bool wrote_during(const std::function<void()>& call) {
        ctrl().clear_log();
        ctrl().logging = true;
        call();
        ctrl().logging = false;
        for (const sim::Transfer& t : ctrl().log) {
            if (t.op == sim::Op::Write) return true;
        }
        return false;
    }
    uint16_t handle = 0;
    LibHandle* h = nullptr;
};

// Every mailbox, the last of each class included, reaches as far as the
// controller lays it out: the library sends a payload that fills it and
// refuses one byte more before writing anything, and the controller's own
// check draws the line at the same byte.
TEST_F(MailboxRoomTest, EveryMailboxHasTheRoomTheControllerGivesIt) {
    std::vector<uint8_t> payload(kRoom + 1, 0x5A);
    for (uint16_t cls = 0; cls < 4; ++cls) {
        for (uint32_t index = 0; index < 5; ++index) {
            SCOPED_TRACE(testing::Message() << "mailbox " << cls << "." << index);
            frame::MailboxRequest r{};
            r.wClass = cls;
            r.wCommand = static_cast<uint16_t>((index << 12) | 0x0FFE);  // no handler: status 3 at once
            r.wType = frame::kPayloadBytes;
            ASSERT_EQ(engine().room(cls, index), kRoom);
            EXPECT_EQ(frame::mailbox_payload_room(h, &r, index), engine().room(cls, index));

            r.wCount = static_cast<int16_t>(kRoom + 1);
            int sent = -1;
            EXPECT_FALSE(wrote_during([&] { sent = frame::send_mailbox_request(h, &r, index, payload.data()); }));
            EXPECT_EQ(sent, frame::kMbNoRoom);
            const uint64_t requests = engine().counters(cls, index).requests;
            r.wCount = static_cast<int16_t>(kRoom);
            ASSERT_EQ(frame::send_mailbox_request(h, &r, index, payload.data()), frame::kMbDone);
            EXPECT_EQ(engine().counters(cls, index).requests, requests + 1);
            EXPECT_EQ(engine().last_call().payload.size(), kRoom);
            EXPECT_EQ(ctrl().violation_count(), 0u);
            EXPECT_EQ(frame::poll_mailbox_answer(h, &r, index, nullptr, 0, nullptr), frame::kMbDone);

            // The controller's side: a request posted straight into its
            // memory that claims one byte more is a violation, one that
            // fills the room is none.
            sim::NodeSim& node = ctrl().nodes[0];
            for (const uint32_t count : {kRoom, kRoom + 1}) {
                const uint32_t base = mailbox_base(cls, index);
                node.put_u16(sim::kMailboxSpace, base + frame::kMbType, frame::kPayloadBytes);
                node.put_u16(sim::kMailboxSpace, base + frame::kMbCount, static_cast<uint16_t>(count));
                const uint8_t toggle = node.peek(sim::kMailboxSpace, base + frame::kMbRequestToggle) ^ 1u;
                const uint64_t before = ctrl().violation_count();
                // The link carries bytes in pairs swapped.
                ctrl().serve_write(sim::link_address(sim::kMailboxSpace, (base + frame::kMbRequestToggle) ^ 1u), 0,
                                   &toggle, 1);
                EXPECT_EQ(ctrl().violation_count() - before, count > kRoom ? 1u : 0u) << count;
                ctrl().clear_violations();
            }
        }
    }
}

// An internal ring starts at +64 of its mailbox: a ring size from the
// controller past the mailbox's room is controller data gone wrong, and no
// chunk moves a byte through it, at the start of a download or an upload.
TEST_F(MailboxRoomTest, AnInternalRingPastItsMailboxMovesNothing) {
    const std::vector<uint8_t> data(0x3000, 0xC3);
    const uint32_t base = mailbox_base(1, 2);
    struct Case {
        int32_t ring_size;
        int16_t result;
    } const cases[] = {{static_cast<int32_t>(kRoom), 0}, {static_cast<int32_t>(kRoom) + 1, -7}, {0x4000, -7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ring_size);
        sim::StreamSpec down;
        down.upload = false;
        down.rate = 0;
        down.ring_size = k.ring_size;
        engine().stream(1, 0x2010, down);
        frame::MailboxRequest w{};
        w.wClass = 1;
        w.wCommand = 0x2010;
        ASSERT_EQ(frame::open_stream_transfer(h, &w, nullptr, 0), 0);
        uint32_t len = static_cast<uint32_t>(data.size());
        int16_t written = 99;
        const bool wrote = wrote_during([&] { written = frame::write_stream_chunk(h, &w, &len, data.data()); });
        EXPECT_EQ(written, k.result);
        EXPECT_EQ(wrote, k.result == 0);
        EXPECT_EQ(len, k.result == 0 ? kRoom - 1 : 0u);
        EXPECT_EQ(frame::end_stream_transfer(h, &w, frame::kEndCancel), 0);

        sim::StreamSpec up;
        up.data = data;
        up.rate = 0;
        up.ring_size = k.ring_size;
        engine().stream(1, 0x200E, up);
        frame::MailboxRequest r{};
        r.wClass = 1;
        r.wCommand = 0x200E;
        ASSERT_EQ(frame::open_stream_transfer(h, &r, nullptr, 0), 0);
        // The controller says it has put 0x1000 bytes into the ring.
        ctrl().nodes[0].put_u32(sim::kMailboxSpace, base + frame::kMbRingWrite, 0x1000);
        std::vector<uint8_t> got(data.size(), 0);
        len = static_cast<uint32_t>(got.size());
        uint16_t end = 0;
        ctrl().clear_log();
        ctrl().logging = true;
        EXPECT_EQ(frame::read_stream_chunk(h, &r, &len, got.data(), &end), k.result);
        ctrl().logging = false;
        uint32_t ring_bytes_read = 0;
        for (const sim::Transfer& t : ctrl().log) {
            if (t.op == sim::Op::Read && t.address >= sim::link_address(sim::kMailboxSpace, base + 64)) {
                ring_bytes_read += t.length;
            }
        }
        EXPECT_EQ(ring_bytes_read, k.result == 0 ? 0x1000u : 0u);
        EXPECT_EQ(len, k.result == 0 ? 0x1000u : 0u);
        EXPECT_EQ(frame::end_stream_transfer(h, &r, frame::kEndCancel), 0);
    }
    EXPECT_EQ(frame::lib_mutex_hold_count(0, 2, 1), 0u);
}

}  // namespace
