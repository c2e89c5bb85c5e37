// The implementations called directly, as the remote executor calls them:
// every value their fronts refuse is refused here too, with nothing sent.
#include <gtest/gtest.h>

#include <functional>

#include "src/tools/tools.h"
#include "tests/tools/tool_fixture.h"

namespace {

using tooltest::ToolTest;

using ToolImplementations = ToolTest;

TEST_F(ToolImplementations, RefuseWhatTheirFrontsRefuse) {
    start();
    LibHandle* lh = h();
    uint32_t wide[59 * 4] = {};
    uint32_t count = 0;
    int16_t c16 = 0;
    uint16_t value = 5;
    const uint32_t two[2] = {1, 2};
    ToolGeomRecord geom[21] = {};
    tools::WideToolHistoryRecord hist[2];
    MagPropertyRecord mags[8] = {};
    PotPropertyRecord pots[2] = {};
    TlmgrNameEntry names[2];
    uint8_t figures[40];
    ToolLifeDataRecord life[2];
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t result;
    };
    const Case cases[] = {
        {"register_tools count 0", [&] { count = 0; return tools::register_tools(lh, 1, &count, wide); }, 2},
        {"register_tools count -1", [&] { count = 0xFFFFFFFF; return tools::register_tools(lh, 1, &count, wide); }, 2},
        {"register_tools_f2 start 0", [&] { count = 2; return tools::register_tools_f2(lh, 0, &count, wide); }, 3},
        {"register_tools past the largest number",
         [&] { count = 2; return tools::register_tools(lh, 0x7FFFFFFF, &count, wide); }, 3},
        {"register_tools_f2 start 2^31", [&] { count = 1; return tools::register_tools_f2(lh, 0x80000000u, &count, wide); }, 3},
        {"read_tools count 0", [&] { count = 0; return tools::read_tools(lh, 1, &count, wide); }, 2},
        {"read_tools_f2 count -5", [&] { count = 0xFFFFFFFB; return tools::read_tools_f2(lh, 1, &count, wide); }, 2},
        {"register_magazines count 0", [&] { count = 0; return tools::register_magazines(lh, &count, wide); }, 2},
        {"delete_magazines count -1", [&] { count = 0xFFFFFFFF; return tools::delete_magazines(lh, &count, wide); }, 2},
        {"read_magazines count 0", [&] { count = 0; return tools::read_magazines(lh, &count, wide); }, 2},
        {"read_tool_geom_tlm count 0", [&] { c16 = 0; return tools::read_tool_geom_tlm(lh, 1, &c16, geom); }, 2},
        {"write_tool_geom_tlm count 21", [&] { c16 = 21; return tools::write_tool_geom_tlm(lh, 1, &c16, geom); }, 2},
        {"write_tool_geom_tlm count 0", [&] { c16 = 0; return tools::write_tool_geom_tlm(lh, 1, &c16, geom); }, 2},
        {"search_btlf_pot selector -2", [&] { return tools::search_btlf_pot(lh, -2, 0, 0, &value); }, 3},
        {"send_tool_out cause 6", [&] { return tools::send_tool_out(lh, 6, two); }, 5},
        {"send_tool_out cause -1", [&] { return tools::send_tool_out(lh, -1, two); }, 5},
        {"read_tool_in_history start 0", [&] { c16 = 2; return tools::read_tool_in_history(lh, 0, &c16, hist); }, 3},
        {"read_tool_out_history count 0", [&] { c16 = 0; return tools::read_tool_out_history(lh, 1, &c16, hist); }, 2},
        {"read_toollife_data start 0",
         [&] { c16 = 2; return tools::read_toollife_data(lh, 0, &c16, ToolLifeSelect{}, life); }, 3},
        {"read_sorted_tools count 0",
         [&] {
             count = 0;
             tools::WideSortedToolRecord s[1];
             return tools::read_sorted_tools(lh, 1, &count, 0, two, s);
         }, 2},
        {"read_tlmgr_names count 0", [&] { c16 = 0; return tools::read_tlmgr_names(lh, 0, 0, &c16, names); }, 2},
        {"read_cstm_dec_fig_items count 0",
         [&] { c16 = 0; return tools::read_cstm_dec_fig_items(lh, 0, 0, &c16, figures); }, 2},
        {"read_mag_properties count 9", [&] { c16 = 9; return tools::read_mag_properties(lh, &c16, mags); }, 2},
        {"write_mag_properties count -2", [&] { c16 = -2; return tools::write_mag_properties(lh, &c16, mags); }, 2},
        {"delete_mag_properties count 0", [&] { c16 = 0; return tools::delete_mag_properties(lh, &c16, two); }, 2},
        {"read_pot_properties count 0", [&] { c16 = 0; return tools::read_pot_properties(lh, 0, 1, &c16, pots); }, 2},
        {"write_pot_properties count -1", [&] { c16 = -1; return tools::write_pot_properties(lh, 0, 1, &c16, pots); }, 2},
        {"delete_pot_properties count 0", [&] { c16 = 0; return tools::delete_pot_properties(lh, 0, 1, &c16); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_TRUE(log().empty());
    }
    c16 = 2;
    ASSERT_EQ(tools::register_tools_f2(lh, 0, &count, wide), 3);
    EXPECT_EQ(count, 0u) << "start 0 registers nothing";
}

}  // namespace
