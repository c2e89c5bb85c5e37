// Shared test fixtures: the library attached over an in-process simulated
// controller, and the link-fault sweep that every export runs through.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/model.h"
#include "sim/sim.h"
#include "src/frame/libhandle.h"

namespace testsupport {

// A per-run prefix for named objects, so parallel test runs never share them.
const std::string& run_prefix();
// Installs the prefix in the platform layer (idempotent).
void use_run_prefix();

// The library attached over a simulated controller with a virtual clock.
// Every node is laid out from `model` (by default one milling path with three
// axes and one spindle).
struct SimLibrary {
    explicit SimLibrary(bool attach_now = true);
    explicit SimLibrary(const sim::NodeModel& model, bool attach_now = true);
    ~SimLibrary();
    void attach();
    void detach();
    // Fails the running test when the simulated controller noted a
    // violation (see sim::NodeSim::strict) and forgets them; the destructor
    // checks too. A test that sends such a request on purpose sets
    // `violations_expected` (or turns a node's `strict` off).
    void expect_no_violations();

    sim::Controller ctrl;
    sim::VirtualClock clock;
    bool attached = false;
    bool violations_expected = false;
};

class LibraryTest : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;
    // Opens a handle on a node and expects success.
    uint16_t open(uint32_t node = 0);
    sim::Controller& ctrl() { return lib->ctrl; }
    // Replaces the library with one over a controller laid out from `model`.
    void rebuild(const sim::NodeModel& model);
    // The test sends what a real controller could not take, on purpose.
    void expect_violations() { lib->violations_expected = true; }

    std::unique_ptr<SimLibrary> lib;
};

// What the library holds right now: slots in use, node connections, link
// references, heap blocks and named objects. Two snapshots compare equal when
// nothing leaked.
struct Holdings {
    int slots_in_use;
    uint32_t connections;
    uint32_t device_refs;
    size_t heap_blocks;
    size_t named_objects;
    bool operator==(const Holdings&) const = default;
};
Holdings holdings();
std::string describe(const Holdings& h);

bool is_link_error(int16_t result);

// The record behind a handle of the calling thread (readers take it).
LibHandle* record(uint16_t handle);

// Runs `run` once on a fresh handle to count its driver calls, then again
// with the link failing at call 1, 2, 3, ... of the export: every run must
// give a link error, leave nothing held and free cleanly. Calls up to
// `dense` are all tried, then every `stride`-th.
struct SweepOptions {
    uint32_t node = 0;
    uint64_t dense = 200;
    uint64_t stride = 97;
    // Runs after each failed run, with the link healed: puts the controller
    // back as a run expects it (a stream a failed run left open, say).
    std::function<void()> reset;
    // What `run` gives on a healthy link; the fault-free runs must give it,
    // or the sweep would only sweep a refusal.
    int16_t expected = 0;
};
void link_fault_sweep(SimLibrary& lib, const std::function<int16_t(uint16_t handle)>& run,
                      const SweepOptions& options = {});

// One group of a sweep's fault points, so that a long sweep runs as several
// tests: of the fault points in the order the sweep tries them, those whose
// position leaves `index` when divided by `count` (every point when count
// is 1). Interleaved, each group reaches as far into the run as the others.
struct FaultPointGroup {
    uint32_t index = 0;
    uint32_t count = 1;
    bool holds(uint64_t position) const { return count <= 1 || position % count == index; }
};
// The `count` groups of a sweep, as test parameters ("group_1_of_3", ...).
std::vector<FaultPointGroup> fault_point_groups(uint32_t count);
void PrintTo(const FaultPointGroup& group, std::ostream* out);

// Sweeps the handle open itself: the link fails at call 1, 2, 3, ... of an
// open (every call up to `dense`, then every `stride`-th). Each failed open
// must give exactly its result (a link error; -3 where the failed call is
// the node check or the node-window request, whose failure the driver
// reports as a refused node) and leave nothing held. With `reread`, a keeper
// handle shares the node and the node is marked not opened before each
// open, as a link error leaves it: the sweep covers the re-read of a node in
// place.
struct OpenSweepOptions {
    uint32_t node = 0;
    uint64_t dense = 200;
    uint64_t stride = 1999;
    bool reread = false;
    FaultPointGroup group;
};
void open_fault_sweep(SimLibrary& lib, const OpenSweepOptions& options = {});

}  // namespace testsupport
