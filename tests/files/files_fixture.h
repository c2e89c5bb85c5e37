// A handle on the standard simulated controller with the memory-card, USB and
// flash-ROM services laid out on node 0.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_files.h"
#include "sim/card_usb_sim.h"
#include "sim/flash_sim.h"
#include "sim/settings_sim.h"
#include "src/frame/libhandle.h"
#include "tests/support/fixture.h"

namespace files_test {

inline void add_services(sim::NodeSim& n) {
    sim::add_card_usb_tables(n);
    sim::flash_sim(n).add_tables(n);
}

class FilesTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        add_services(node());
        handle = open();
    }
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    // The controller again, with parameter 11376 (the USB time-out) set.
    void restart_with_usb_timeout(int16_t seconds) {
        cnc_freelibhndl(handle);
        rebuild(sim::NodeModel{});
        sim::install_settings_sim(node(), sim::NodeModel{},
                                  {sim::ParamDef{11376, sim::ParamType::Word, sim::ParamKind::Common, 0,
                                                 {static_cast<double>(seconds)}}},
                                  {}, true, false);
        add_services(node());
        handle = open();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    sim::CardSim& card() { return sim::card_sim(node()); }
    sim::UsbSim& usb() { return sim::usb_sim(node()); }
    sim::FlashSim& flash() { return sim::flash_sim(node()); }
    LibHandle* rec() { return testsupport::record(handle); }
    int16_t detail() {
        CncDetailError e{};
        cnc_getdtailerr(handle, &e);
        return static_cast<int16_t>(e.wNumber);
    }
    void set_detail(uint16_t v) {
        const CncDetailError e{v, 0};
        cnc_setdtailerr(handle, &e);
    }
    // Virtual milliseconds that `f` takes.
    template <typename F>
    uint64_t elapsed(F&& f) {
        const uint64_t t0 = lib->clock.now_ms;
        f();
        return lib->clock.now_ms - t0;
    }

    uint16_t handle = 0;
};

}  // namespace files_test
