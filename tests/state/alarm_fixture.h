// A machine-state node with pending alarms, operator messages, names and the
// parameters the name forms, figures and message set read.
#pragma once

#include <string>
#include <vector>

#include "sim/alarm_sim.h"
#include "sim/exec_tables.h"
#include "tests/state/state_fixture.h"

namespace statetest {

class AlarmTest : public StateTest {
   protected:
    // `extended` selects the extended message set (parameter 11931 bit 1).
    static std::vector<sim::ParamDef> params(bool extended = false, std::vector<sim::ParamDef> more = {}) {
        std::vector<sim::ParamDef> p = {common_param(11931, extended ? 2 : 0), common_param(3104, 0),
                                        common_param(6008, 0),       axis_param(3115, {0, 0, 0}),
                                        axis_param(3132, {0, 0, 0}), axis_param(3133, {0, 0, 0}),
                                        axis_param(8169, {0, 0, 0})};
        for (const sim::ParamDef& d : more) {
            bool replaced = false;
            for (sim::ParamDef& q : p) {
                if (q.number == d.number) q = d, replaced = true;
            }
            if (!replaced) p.push_back(d);
        }
        return p;
    }
    void start_alarms(const sim::NodeModel& m = sim::make_node(1, 3, 2), bool extended = false,
                      std::vector<sim::ParamDef> more = {}) {
        start(m, params(extended, std::move(more)));
        sim::build_alarm_tables(node());
        name_axes("XYZABCUVW");
    }
    // One-letter names for the first axes and "S" for every spindle.
    void name_axes(const std::string& letters) {
        for (int i = 0; i < model.axis_total() && i < static_cast<int>(letters.size()); ++i) {
            sim::put_axis_name(node(), i, 1, letters.substr(static_cast<size_t>(i), 1));
        }
        for (int s = 0; s < model.spindle_total(); ++s) {
            sim::put_spindle_signal_byte5(node(), s, 0);  // name form 0
            sim::put_spindle_name(node(), s, 0, 1, "S");
        }
    }
    sim::AlarmSimData& alarms() { return sim::alarm_data(node()); }
    LibHandle* lib_handle() { return testsupport::record(handle); }
};

}  // namespace statetest
