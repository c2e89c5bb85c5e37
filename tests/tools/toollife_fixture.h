// A controller with tool life groups on its paths and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_toollife.h"
#include "sim/catalogue_builder.h"
#include "sim/model.h"
#include "sim/settings_sim.h"
#include "sim/toollife_sim.h"
#include "src/frame/libhandle.h"
#include "tests/support/fixture.h"

namespace toollifetest {

// A group of `tools` entries numbered base+1, base+2, ..., length number
// 10 x entry, radius number 20 x entry, information word 2.
inline sim::ToolGroupModel group_of(uint32_t tools, uint32_t base, uint32_t life = 1000, uint32_t count = 10) {
    sim::ToolGroupModel g;
    g.life = life;
    g.count = count;
    g.value = 50;
    g.word = 7000 + base;
    for (uint32_t t = 1; t <= tools; ++t)
        g.tools.push_back({base + t, 2, static_cast<uint16_t>(10 * t), static_cast<uint16_t>(20 * t)});
    return g;
}

inline sim::ToolGroupModel empty_group() {
    sim::ToolGroupModel g;
    g.flags = 0;
    return g;
}

// `groups` groups, group g holding g % 4 + 1 tools (numbered 100 g + 1 ...).
inline sim::ToolLifeModel numbered_groups(uint32_t groups, uint32_t per_group = 5) {
    sim::ToolLifeModel m;
    m.tools_per_group = per_group;
    for (uint32_t g = 1; g <= groups; ++g) m.groups.push_back(group_of(g % 4 + 1, 100 * g, 1000 + g, g));
    m.current_group = 1;
    return m;
}

struct Params {
    uint8_t p6805 = 0x10;
    uint8_t p6802 = 0x28;
};

class ToolLifeTest : public testsupport::LibraryTest {
   protected:
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    // One milling path with the groups of `model`, parameters 6805 and 6802
    // as given, and a handle on it.
    void start(const sim::ToolLifeModel& model, Params params = {}) {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        const sim::NodeModel nm = sim::make_node(1, 3, 1);
        rebuild(nm);
        std::vector<sim::ParamDef> defs = {
            {6802, sim::ParamType::Byte, sim::ParamKind::Common, 0, {static_cast<double>(params.p6802)}},
            {6805, sim::ParamType::Byte, sim::ParamKind::Common, 0, {static_cast<double>(params.p6805)}},
        };
        sim::install_settings_sim(node(), nm, defs, {}, true, false);
        tl = sim::install_toollife_sim(node(), {model});
        handle = open();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    void clear_log() { node().mailboxes.clear_request_log(); }
    LibHandle* h() { return testsupport::record(handle); }
    sim::ToolLifeModel& model() { return tl->models[0]; }
    // Changes the model and lays it out again.
    void relay_out() { tl->lay_out(node()); }

    std::shared_ptr<sim::ToolLifeSim> tl;
    uint16_t handle = 0;
};

}  // namespace toollifetest
