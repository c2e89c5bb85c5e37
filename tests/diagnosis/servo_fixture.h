// A controller with the servo family's parts and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_servo.h"
#include "sim/catalogue_builder.h"
#include "sim/mailbox_engine.h"
#include "sim/model.h"
#include "sim/servo_sim.h"
#include "sim/settings_sim.h"
#include "sim/state_sim.h"
#include "src/frame/libhandle.h"
#include "tests/support/fixture.h"

namespace servotest {

// Bytes of 16-bit words, high byte first.
inline std::vector<uint8_t> be16(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w >> 8));
        out.push_back(static_cast<uint8_t>(w));
    }
    return out;
}

// Bytes of a text with its zero byte.
inline std::vector<uint8_t> text0(const char* t) {
    std::vector<uint8_t> out(t, t + std::strlen(t));
    out.push_back(0);
    return out;
}

struct ServoSetup {
    int paths = 1;
    int axes = 3;              // per path
    uint16_t selector = 0;     // data table 153: the class-3 transfers when nonzero
    bool ftrq = true;          // parameter 9985 bit 0
    bool ftrq_slot1 = true;    // parameter 6350 bit 2
    std::vector<double> tuning_selected = {0x40, 0, 0x40};  // parameter 2420 per axis
    // Runs after the parts are installed, before the open.
    std::function<void(sim::NodeSim&, sim::ServoSim&)> before_open;
};

class ServoTest : public testsupport::LibraryTest {
   protected:
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    void start(const ServoSetup& s = {}) {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        sim::NodeModel nm = sim::make_node(s.paths, s.axes, 1);
        nm.transfer_selector = s.selector;
        rebuild(nm);
        model = nm;
        sim::build_state_tables(node(), nm);
        std::vector<double> tuning = s.tuning_selected;
        tuning.resize(static_cast<size_t>(nm.axis_total()), 0);
        std::vector<sim::ParamDef> params = {
            {2420, sim::ParamType::Byte, sim::ParamKind::PerAxis, 0, tuning},
            {6350, sim::ParamType::Byte, sim::ParamKind::Common, 0, {s.ftrq_slot1 ? 4.0 : 0.0}},
            {9985, sim::ParamType::Byte, sim::ParamKind::Common, 0, {s.ftrq ? 1.0 : 0.0}},
        };
        sim::install_settings_sim(node(), nm, params, {}, true, false);
        ssim = sim::install_servo_sim(node(), static_cast<uint32_t>(s.paths), static_cast<uint32_t>(nm.axis_total()));
        if (s.before_open) s.before_open(node(), *ssim);
        handle = open();
    }
    // A start whose only change is what runs before the open.
    void start_with(std::function<void(sim::NodeSim&, sim::ServoSim&)> f) {
        ServoSetup s;
        s.before_open = std::move(f);
        start(s);
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    void clear_log() { node().mailboxes.clear_request_log(); }
    LibHandle* h() { return testsupport::record(handle); }
    // The (argument 1, argument 2, argument 3) of each logged request.
    std::vector<std::array<uint32_t, 3>> args() {
        std::vector<std::array<uint32_t, 3>> out;
        for (const auto& c : log()) out.push_back({c.args[0], c.args[1], c.args[2]});
        return out;
    }

    sim::NodeModel model;
    std::shared_ptr<sim::ServoSim> ssim;
    uint16_t handle = 0;
};

}  // namespace servotest
