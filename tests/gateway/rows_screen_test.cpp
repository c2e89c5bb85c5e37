// Row 230 against cnc_setcurscrn.
#include "sim/screen_sim.h"
#include "tests/gateway/equivalence.h"

namespace gatewaytest {
namespace {

class ScreenRowsTest : public EquivalenceTest {
   protected:
    void prepare() override { screens = &sim::install_screen_sim(ctrl().nodes[0]); }
    sim::ScreenSim* screens = nullptr;
};

TEST_F(ScreenRowsTest, ScreenSelectAnswersAsItsExport) {
    run_cases({
        {"230 screen 5", rec(230, 5), [](uint16_t h, auto&) { return cnc_setcurscrn(h, 5); }},
        {"230 screen 0x12345 takes the low word", rec(230, 0x12345), [](uint16_t h, auto&) { return cnc_setcurscrn(h, 0x2345); }},
    });
    EXPECT_EQ(screens->selected, (std::vector<uint32_t>{5, 5, 0x2345, 0x2345}));
    screens->status = 2;
    run_cases({{"230 refused", rec(230, 1), [](uint16_t h, auto&) { return cnc_setcurscrn(h, 1); }}});
}

}  // namespace
}  // namespace gatewaytest
