// A machine-state node for the G-code, commanded-value, compensation,
// 3-D and preset tests, with the simulated answers of those requests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "sim/gcode_sim.h"
#include "sim/mailbox_engine.h"
#include "sim/modal_tables.h"
#include "src/frame/session.h"
#include "tests/state/state_fixture.h"

namespace gcodetest {

class GCodeTest : public statetest::StateTest {
   protected:
    // The address list and other open-time tables are read when the node
    // connects: a fresh handle picks up what a test changed.
    void reopen() {
        close();
        handle = open();
    }
    sim::GCodeSimData& answers() { return sim::gcode_data(node()); }
    const std::vector<sim::MailboxCall>& requests() { return node().mailboxes.request_log(); }
    void clear_requests() { node().mailboxes.clear_request_log(); }
    // The path's kind code as the node context keeps it (" W", " M", " T").
    void set_path_type_code(uint16_t code) { frame::node_context_of(0)->PathInfo[0][0] = code; }
};

// One record of each kind the exports fill, for the tables that call them all.
struct ExportRecords {
    GCodeRecord g[8];
    ModalRecord modal;
    CommandValueEntry cmd[8];
    int16_t count;
    int32_t value;
    int32_t value_l;
    uint16_t number;
    uint32_t first;
    uint32_t second;
    BlockStatusRecord block;
    RadiusOffsetRecord rad;
    LengthOffsetRecord len;
    FixedCycleRecord fix;
    CoordRotationRecord rot;
    Conversion3dRecord cnv;
    MirrorImageRecord mir;
    ScalingRecord scl;
    ToolOffset3dRecord tofs;
    ToolTip3dRecord tip[2];
    Pulse3dRecord pulse[2];
    int32_t change[2];
    FiveAxisItemRecord items[5];
    NamedItemRecord named[3];
    FiveAxisManualRecord manual;
    FiveAxisOverlapRecord overlap;
    NextDistanceRecord next;
    OverlapRecord movrlap;
    AxisPositionRecord pos;
};

template <typename T>
T filled() {
    T r;
    std::memset(&r, 0x55, sizeof r);
    return r;
}

}  // namespace gcodetest
