// Checks of the drawn sizes and of the counts the data tables state: a row's
// drawn length reaches past a mailbox's room (the exchange refuses it, a
// call that skips the room check is seen), and a count the input sets is what
// the library reads (a reader that trusts it over its caller's room is seen).
#include <mutex>
#include <vector>

#include "fuzz/selftest/cases.h"
#include "fuzz/support/calls.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/mailbox_layout.h"
#include "fuzz/support/table_counts.h"
#include "nclink_cnc.h"
#include "sim/model.h"
#include "src/datatables/dtaccess.h"
#include "src/frame/attach.h"
#include "src/frame/guard.h"
#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"

namespace {

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    return bytes;
}

LibHandle* open_handle() {
    uint16_t handle = 0;
    if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
    return frame::lookup_lib_handle(handle);
}

const selftest::CaseList kCases({
    {"a drawn length past the room sent unchecked", "past the mailbox's",
     [] {
         fz::World& w = fz::world();
         fz::tick();
         LibHandle* h = open_handle();
         const std::vector<uint8_t> bytes = noise(1 << 16, 7);
         FuzzedDataProvider in(bytes.data(), bytes.size());
         fz::Arena arena;
         fz::Call call{in, arena, h->wHandle};
         int64_t n = 0;
         for (int k = 0; k < 1000 && n <= call.room(); ++k) n = call.draw<int16_t>(fz::Len);
         if (n <= call.room()) fz::finding("(no drawn length passed the room of %lld)", static_cast<long long>(call.room()));
         // The exchange refuses it before anything reaches the mailbox.
         uint8_t* payload = call.outl<uint8_t>(n);
         frame::MailboxRequest r = frame::make_request(0, 0x0011, 0, 0, frame::kPayloadBytes, static_cast<int32_t>(n));
         const int16_t got = frame::exchange_request(h, &r, payload, static_cast<uint32_t>(n));
         arena.check("the exchange");
         if (got != -6 || fz::take_violations() != 0) fz::finding("(the exchange gave %d or wrote it)", got);
         // A call that skips the room check posts it as it is.
         std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
         sim::NodeSim& node = w.ctrl.nodes[0];
         auto put16 = [&](uint32_t at, uint16_t v) { w.ctrl.serve_write(sim::link_address(sim::kMailboxSpace, at), 0, &v, 2); };
         put16(frame::kMbCommand, 0x0011);
         put16(frame::kMbType, frame::kPayloadBytes);
         put16(frame::kMbCount, static_cast<uint16_t>(n));
         const uint8_t toggle = static_cast<uint8_t>(node.peek(sim::kMailboxSpace, frame::kMbAnswerToggle) ^ 1u);
         w.ctrl.serve_write(sim::link_address(sim::kMailboxSpace, frame::kMbRequestToggle ^ 1u), 0, &toggle, 1);
         node.mailboxes.answer_all(node);
         fz::expect_strict("a request that skips the room check");
     }},
    {"a request that passes its front but not a shrunk mailbox", "past the mailbox's",
     [] {
         fz::World& w = fz::world();
         fz::tick();
         constexpr uint32_t kStride = 0x180;  // a room of 320 bytes
         {
             std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
             sim::NodeSim& node = w.ctrl.nodes[0];
             fz::lay_out_mailboxes(node, fz::mailbox_entries(node), kStride);
         }
         // The next open measures the shrunk rooms.
         frame::set_node_opened(0, 0);
         LibHandle* h = open_handle();
         const std::vector<uint8_t> bytes = noise(1 << 12, 3);
         FuzzedDataProvider in(bytes.data(), bytes.size());
         fz::Arena arena;
         fz::Call call{in, arena, h->wHandle};
         if (call.room() != kStride - 64) fz::finding("(the open measured a room of %lld)", static_cast<long long>(call.room()));
         // Within what a front allows (a mailbox of the node's first layout
         // holds it), past the shrunk room: the exchange refuses it.
         const uint32_t n = kStride - 64 + 1;
         uint8_t* payload = call.outl<uint8_t>(n);
         frame::MailboxRequest r = frame::make_request(0, 0x0011, 0, 0, frame::kPayloadBytes, static_cast<int32_t>(n));
         const int16_t got = frame::exchange_request(h, &r, payload, n);
         arena.check("the exchange");
         if (got != -6 || fz::take_violations() != 0) fz::finding("(the exchange gave %d or wrote it)", got);
         // An exchange without its own room check posts it as it is.
         std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
         sim::NodeSim& node = w.ctrl.nodes[0];
         auto put16 = [&](uint32_t at, uint16_t v) { w.ctrl.serve_write(sim::link_address(sim::kMailboxSpace, at), 0, &v, 2); };
         put16(frame::kMbCommand, 0x0011);
         put16(frame::kMbType, frame::kPayloadBytes);
         put16(frame::kMbCount, static_cast<uint16_t>(n));
         const uint8_t toggle = static_cast<uint8_t>(node.peek(sim::kMailboxSpace, frame::kMbAnswerToggle) ^ 1u);
         w.ctrl.serve_write(sim::link_address(sim::kMailboxSpace, frame::kMbRequestToggle ^ 1u), 0, &toggle, 1);
         node.mailboxes.answer_all(node);
         fz::expect_strict("an exchange without its room check");
     }},
    {"a reader that trusts a table's stated count", "wrote past the end of buffer 0",
     [] {
         fz::World& w = fz::world();
         fz::tick();
         LibHandle* h = open_handle();
         sim::NodeSim& node = w.ctrl.nodes[0];
         const std::vector<fz::DataTable> tables = fz::data_tables(node);
         // Inputs until one states a small count one past what it held.
         fz::StatedCount one{};
         for (uint32_t seed = 1; seed < 20000 && one.width == 0; ++seed) {
             const std::vector<uint8_t> bytes = noise(64, seed);
             FuzzedDataProvider in(bytes.data(), bytes.size());
             std::vector<fz::SavedBytes> saved;
             std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
             for (const fz::StatedCount& c : fz::state_counts(in, node, tables, saved)) {
                 if (one.width == 0 && c.natural >= 1 && c.natural <= 64 && c.value == c.natural + 1) one = c;
             }
             if (one.width != 0) break;
             for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
                 node.put_bytes(it->space, it->offset, it->bytes.data(), static_cast<uint32_t>(it->bytes.size()));
             }
         }
         if (one.width == 0) fz::finding("(no input stated a count one past its table's)");
         const uint32_t count = one.width == 4 ? dt::fetch_one_u32(one.link, h) : dt::fetch_one_u16(one.link, h);
         if (count != one.value) fz::finding("(the library read %u where the input stated %u)", count, one.value);
         // A reader that fills as many records as the table states into a
         // caller's room for what it held.
         const uint8_t none = 0;
         FuzzedDataProvider empty(&none, 0);
         fz::Arena arena;
         auto* records = reinterpret_cast<int32_t*>(arena.buffer(4 * one.natural, empty));
         for (uint32_t i = 0; i < count; ++i) records[i] = static_cast<int32_t>(i);
         arena.check("a reader that trusts the table's count");
     }},
});

}  // namespace
