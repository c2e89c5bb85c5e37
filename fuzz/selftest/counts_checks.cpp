// Checks of the counts the data tables state by name: a count the input sets
// one past what it held is what the library's reader sees, an export that
// bounds its walk by its caller's count stays inside the caller's buffer,
// and a reader that trusts the table's count over its caller's is seen.
#include <cstring>
#include <mutex>
#include <vector>

#include "fuzz/selftest/cases.h"
#include "fuzz/support/calls.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/table_counts.h"
#include "nclink_cnc.h"
#include "sim/model.h"
#include "src/datatables/readers.h"
#include "src/frame/guard.h"
#include "src/frame/libhandle.h"
#include "src/frame/session.h"

namespace {

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    return bytes;
}

const selftest::CaseList kCases({
    {"a reader that trusts a path's stated axis count", "a reader that trusts the stated axes wrote past",
     [] {
         fz::World& w = fz::world();
         fz::tick();
         sim::NodeSim& node = w.ctrl.nodes[0];
         const std::vector<fz::DataTable> tables = fz::data_tables(node);
         const std::vector<fz::NamedCount>& names = fz::named_counts();
         const fz::NamedCount* axes = nullptr;
         for (const fz::NamedCount& c : names) {
             if (std::strcmp(c.name, "path axes") == 0) axes = &c;
         }
         if (axes == nullptr) fz::finding("(no named count of a path's axes)");
         const uint32_t link = fz::named_count_link(node, tables, *axes, 0);
         // Inputs until one states the first path's axes one past the node's.
         fz::StatedCount one{};
         for (uint32_t seed = 1; seed < 50000 && one.width == 0; ++seed) {
             const std::vector<uint8_t> bytes = noise(64, seed);
             FuzzedDataProvider in(bytes.data(), bytes.size());
             std::vector<fz::SavedBytes> saved;
             std::lock_guard<std::recursive_mutex> lock(w.ctrl.mu);
             for (const fz::StatedCount& c : fz::state_named_counts(in, node, tables, saved)) {
                 if (one.width == 0 && c.link == link && c.natural >= 1 && c.value == c.natural + 1) one = c;
             }
             if (one.width != 0) break;
             for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
                 node.put_bytes(it->space, it->offset, it->bytes.data(), static_cast<uint32_t>(it->bytes.size()));
             }
         }
         if (one.width == 0) fz::finding("(no input stated the path's axes one past the node's)");
         uint16_t handle = 0;
         if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
         LibHandle* h = frame::lookup_lib_handle(handle);
         uint32_t seen = 0;
         frame::reset_call_context(h);
         if (dt::read_dt_path_axis_count(&seen, h, 0) != dt::kDone || seen != one.value) {
             fz::finding("(the library read %u axes where the input stated %u)", seen, one.value);
         }
         // The export bounds its list by its caller's count.
         const uint8_t none = 0;
         FuzzedDataProvider empty(&none, 0);
         {
             fz::Arena arena;
             auto* list = reinterpret_cast<AxisNameEntry*>(arena.buffer(sizeof(AxisNameEntry) * one.natural, empty));
             int16_t count = static_cast<int16_t>(one.natural);
             cnc_rdaxisname(handle, &count, list);
             arena.check("cnc_rdaxisname");
             if (count > static_cast<int16_t>(one.natural)) fz::finding("(cnc_rdaxisname gave %d names)", count);
         }
         // A reader that lists as many axes as the table states into its
         // caller's room for what the node held.
         fz::Arena arena;
         auto* list = reinterpret_cast<AxisNameEntry*>(arena.buffer(sizeof(AxisNameEntry) * one.natural, empty));
         for (uint32_t i = 0; i < seen; ++i) std::memset(&list[i], 'X', sizeof list[i]);
         arena.check("a reader that trusts the stated axes");
     }},
    {"a reader whose count comes back larger than its caller passed", "came back as",
     [] {
         fz::world();
         fz::tick();
         uint16_t handle = 0;
         if (cnc_allclibhndl2(0, &handle) != 0) fz::finding("(no handle)");
         const uint8_t none = 0;
         // What the controller has pending, asked with room for all of it.
         int16_t all = 0;
         {
             FuzzedDataProvider empty(&none, 0);
             fz::Arena arena;
             fz::Call call{empty, arena, handle};
             int16_t* count = call.held<int16_t>(32);
             auto* list = reinterpret_cast<AlarmMessageEntry*>(arena.buffer(sizeof(AlarmMessageEntry) * 32, empty));
             const int16_t r = cnc_rdalmmsg(handle, -1, count, list);
             all = *count;
             if (r != 0 || all > 32) fz::finding("(cnc_rdalmmsg asked for 32 gave %d with %d)", r, all);
         }
         if (all < 2) fz::finding("(the machine has %d alarms pending, not several)", all);
         // Asked for one: the honest library gives one and passes the check.
         FuzzedDataProvider empty(&none, 0);
         fz::Arena arena;
         fz::Call call{empty, arena, handle};
         int16_t* count = call.held<int16_t>(1);
         auto* list = reinterpret_cast<AlarmMessageEntry*>(arena.buffer(sizeof(AlarmMessageEntry), empty));
         const int16_t r = cnc_rdalmmsg(handle, -1, count, list);
         arena.check("cnc_rdalmmsg");
         if (r != 0 || *count != 1) fz::finding("(cnc_rdalmmsg asked for 1 gave %d with %d)", r, *count);
         call.check_held("cnc_rdalmmsg", r);
         // A reader that answers with what the controller holds.
         *count = all;
         call.check_held("a reader that answers the controller's count", 0);
     }},
});

}  // namespace
