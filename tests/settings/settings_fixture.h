// A controller with a small parameter catalogue and diagnosis model, and a
// handle on it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_settings.h"
#include "sim/settings_sim.h"
#include "tests/support/fixture.h"

namespace settingstest {

using sim::DiagDef;
using sim::ParamDef;
using sim::ParamKind;
using sim::ParamType;

constexpr uint32_t kRealAxis = sim::kParamAttrAxisDecimals;

// One path of 3 axes and 2 spindles on a node of 32 axes.
inline sim::NodeModel standard_model() { return sim::make_node(1, 3, 2); }

inline std::vector<ParamDef> standard_params() {
    return {
        {1000, ParamType::Byte, ParamKind::Common, 0, {-3}},
        {1001, ParamType::Word, ParamKind::Common, 0, {0x1234}},
        {1002, ParamType::DWord, ParamKind::Common, 0, {-123456}},
        {1020, ParamType::Byte, ParamKind::PerAxis, 0, {1, 2, 3}},
        {1021, ParamType::Word, ParamKind::PerAxis, 0, {10, 20, 30}},
        {1022, ParamType::DWord, ParamKind::PerPath, 0, {100}},
        {1030, ParamType::Real, ParamKind::PerAxis, kRealAxis, {123400000.0, 0, 0}},
        {1031, ParamType::Real, ParamKind::Common, kRealAxis, {0}},
        {3000, ParamType::Byte, ParamKind::Common, sim::kParamAttrSetting, {7}},
        {3001, ParamType::Word, ParamKind::Common, sim::kParamAttrSetting, {8}},
        {3210, ParamType::DWord, ParamKind::Common, 0, {0}},
        {3211, ParamType::DWord, ParamKind::Common, 0, {0}},
        {3700, ParamType::Byte, ParamKind::PerSpindle, 0, {5, 6}},
        {3701, ParamType::Byte, ParamKind::PerAxis, 0, {1, 2, 3}},
        {4000, ParamType::Word, ParamKind::PerSpindle, 0, {11, 22}},
    };
}

inline std::vector<DiagDef> standard_diags() {
    return {
        {100, 1, 1, {10, 20, 30}},          // 32-bit, per axis
        {101, 7, 0, {5}},                   // byte
        {102, 8, 0, {6}},                   // byte of controller code 8
        {103, 9, 0, {1234}, 3},             // real
        {104, 3, 3, {77}},                  // 16-bit, per path
        {105, 3, 2, {40, 41}},              // 16-bit, per spindle
        {308, 5, 1, {1, 2, 3}},             // byte, per axis, from memory
        {752, 3, 1, {-1, -2, -3}},          // 16-bit, per axis, from memory
    };
}

// Values as a record packs them.
template <typename T>
inline std::vector<uint8_t> packed(std::initializer_list<T> values) {
    std::vector<uint8_t> out;
    for (T v : values) {
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), b, b + sizeof v);
    }
    return out;
}

class SettingsTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        start(standard_model(), standard_params(), standard_diags());
    }
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    // A controller laid out from `model`, `params` and `diags` on every
    // node, and a handle on node 0.
    void start(const sim::NodeModel& m, const std::vector<ParamDef>& params, const std::vector<DiagDef>& diags,
               bool direct = true) {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        model = m;
        rebuild(m);
        for (size_t i = std::size(ctrl().nodes); i-- > 0;) {
            auto s = sim::install_settings_sim(ctrl().nodes[i], m, params, diags, direct);
            if (i == 0) state = s;
        }
        handle = open();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    sim::MailboxEngine& mailboxes() { return node().mailboxes; }
    size_t requests_of(uint16_t command) {
        size_t n = 0;
        for (const sim::MailboxCall& c : mailboxes().request_log()) n += c.command == command;
        return n;
    }

    sim::NodeModel model;
    std::shared_ptr<sim::SettingsSim> state;
    uint16_t handle = 0;
};

}  // namespace settingstest
