// A controller with work and fixture offsets, work shift, volumetric data,
// M-code groups and interference sets, and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "nclink_cnc.h"
#include "sim/catalogue_builder.h"
#include "sim/work_offset_sim.h"
#include "tests/support/fixture.h"

namespace offsetstest {

// The parameter that holds the active contour fine level.
constexpr int32_t kFineParameter = 31519;
// The request flag bits the offset writers choose (the exchange adds its own).
constexpr uint8_t kOwnFlags = 0xE0;

// Two lathe paths of 3 axes on a node of 32 axes: the shift and the
// interference sets are served on path 1.
// The answer of a request the controller refuses (status 3).
inline sim::MailboxAnswer refusal() {
    sim::MailboxAnswer a;
    a.status = 3;
    return a;
}

inline sim::NodeModel lathe_node(int axes = 3, int32_t axis_max = 32) {
    sim::NodeModel m = sim::make_node(2, axes, 1, true);
    m.axis_max = axis_max;
    for (sim::PathModel& p : m.paths) p.kind_word = 2;  // kind T
    return m;
}

inline sim::NodeModel mill_node(int paths = 1, int axes = 3, int32_t axis_max = 32) {
    sim::NodeModel m = sim::make_node(paths, axes, 1, false);
    m.axis_max = axis_max;
    return m;
}

class OffsetsTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        start(lathe_node());
    }
    void TearDown() override {
        close();
        testsupport::LibraryTest::TearDown();
    }
    void start(const sim::NodeModel& m, const sim::WorkOffsetModel& wm = {}) {
        close();
        model = m;
        offsets = wm;
        offsets.volccomp = true;
        rebuild(model);
        build(ctrl().nodes[0]);
        handle = open();
    }
    // Lays the offsets out on a node of the current controller.
    void build(sim::NodeSim& n) {
        sim::build_catalogue(n, model,
                             {{9968, sim::ParamType::Byte, sim::ParamKind::Common, 0, {static_cast<double>(model.capability)}},
                              {13104, sim::ParamType::Byte, sim::ParamKind::Common, 0, {0}},
                              {kFineParameter, sim::ParamType::DWord, sim::ParamKind::Common, 0, {0x10005}}});
        sim::install_work_offset_sim(n, model, offsets);
    }
    void close() {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    sim::WorkOffsetStore& store() { return sim::work_offset_store(node()); }
    sim::MailboxEngine& mailboxes() { return node().mailboxes; }
    const std::vector<sim::MailboxCall>& requests() { return mailboxes().request_log(); }
    LibHandle* rec() { return testsupport::record(handle); }
    // The i-th u32 of a request's payload.
    static uint32_t word(const sim::MailboxCall& c, size_t i) { return sim::payload_u32(c, i); }

    sim::NodeModel model;
    sim::WorkOffsetModel offsets;
    uint16_t handle = 0;
};

}  // namespace offsetstest
