// The operator panel words and their encodings, general signals and their
// names, menu switches.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/state/panel.h"
#include "tests/state/panel_fixture.h"

namespace {

using paneltest::PanelTest;

constexpr uint32_t kAll = 0xFFFFFFFFu;

struct WordRead {
    int word;
    uint32_t controller;
    uint16_t expected;
};

TEST_F(PanelTest, PanelWordsReadThroughTheirEncodings) {
    // Signal index of each word: 0, 11, 12, 1, 8, 9, 10, 4, 3, 5, 6, 7, 2.
    const uint16_t signal[13] = {0, 11, 12, 1, 8, 9, 10, 4, 3, 5, 6, 7, 2};
    const WordRead cases[] = {
        {0, 3, 0},      {0, 0, 2},       {0, 7, 5},         {0, 9, 0xFFFF},  {1, 0, 0xFFFF},     {1, 5, 4},
        {4, 9, 0},      {4, 10, 1},      {4, 19999, 23},    {4, 20000, 24},  {4, 25000, 24},     {4, kAll, 0},
        {5, 125, 12},   {6, static_cast<uint32_t>(-125), static_cast<uint16_t>(-12)}, {8, 0x12345, 0x2345},
        {12, 77, 77},
    };
    for (const WordRead& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.word << " from " << c.controller);
        data().panel = {};
        data().panel[signal[c.word]] = c.controller;
        PanelSignalRecord rec;
        std::memset(&rec, 0xA5, sizeof rec);
        ASSERT_EQ(cnc_rdopnlsgnl(handle, static_cast<uint16_t>(1u << c.word), &rec), 0);
        EXPECT_EQ(rec.wMask, 1u << c.word);
        for (int w = 0; w < 13; ++w) EXPECT_EQ(rec.wWords[w], w == c.word ? c.expected : 0) << "word " << w;
    }
}

struct WordWrite {
    int word;
    uint16_t value;
    uint32_t sent;
};

TEST_F(PanelTest, PanelWordsWriteThroughTheirEncodings) {
    const WordWrite cases[] = {
        {0, 0, 3},  {0, 6, 2},   {0, 8, 0xFFFF}, {1, 0, 1},  {1, 0xFFFF, 0}, {4, 8, 100},
        {4, 0, 0},  {4, 24, 20000}, {4, 25, kAll}, {5, 12, 120}, {6, 0xFFFF, 655350}, {3, 0xFFFF, 0xFFFF},
    };
    for (const WordWrite& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.word << " = " << c.value);
        PanelSignalRecord rec{};
        rec.wMask = static_cast<uint16_t>(1u << c.word);
        rec.wWords[c.word] = c.value;
        clear_log();
        ASSERT_EQ(cnc_wropnlsgnl(handle, &rec), 0);
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(sim::payload_u32(log()[0], 0), c.sent);
    }
    // Words go out in word order, one request each, and read back.
    PanelSignalRecord rec{};
    rec.wMask = 0x0011;
    rec.wWords[0] = 0;
    rec.wWords[4] = 8;
    clear_log();
    ASSERT_EQ(cnc_wropnlsgnl(handle, &rec), 0);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].args[0], 0u);
    EXPECT_EQ(sim::payload_u32(log()[0], 0), 3u);
    EXPECT_EQ(log()[1].args[0], 8u);
    EXPECT_EQ(sim::payload_u32(log()[1], 0), 100u);
    PanelSignalRecord back{};
    ASSERT_EQ(cnc_rdopnlsgnl(handle, 0x0011, &back), 0);
    EXPECT_EQ(back.wWords[0], 0);
    EXPECT_EQ(back.wWords[4], 8);
}

TEST_F(PanelTest, FailingWordWriteNamesTheWord) {
    data().fail_panel_signal = 3;  // word 8
    PanelSignalRecord rec{};
    rec.wMask = 0x1FFF;
    for (int w = 0; w < 13; ++w) rec.wWords[w] = 1;
    EXPECT_EQ(cnc_wropnlsgnl(handle, &rec), 5);
    EXPECT_EQ(detail().wNumber, 8);
    EXPECT_EQ(data().panel[4], 1u);  // word 7 went out before
    EXPECT_EQ(data().panel[5], 0u);  // word 9 did not
    // A signal no word uses.
    data().fail_panel_signal = 13;
    EXPECT_EQ(state::write_panel_signal(testsupport::record(handle), 13, 0), 5);
    EXPECT_EQ(detail().wNumber, 0xFFFF);
}

TEST_F(PanelTest, GeneralSignalsInBothForms) {
    GeneralSignalRecord2 w2{0, 0x8003, 0x8001};
    ASSERT_EQ(cnc_wropnlgnrl2(handle, &w2), 0);
    EXPECT_EQ(data().general[0], 1u);
    EXPECT_EQ(data().general[1], 0u);
    EXPECT_EQ(data().general[15], 1u);
    GeneralSignalRecord2 r2{};
    ASSERT_EQ(cnc_rdopnlgnrl2(handle, 0xFFFF, &r2), 0);
    EXPECT_EQ(r2.wValues, 0x8001);
    GeneralSignalRecord r{};
    ASSERT_EQ(cnc_rdopnlgnrl(handle, 0xFFFF, &r), 0);
    EXPECT_EQ(r.wMask, 0xFFFF);
    EXPECT_EQ(r.cValues, 0x01);
    // The 8-signal byte widens as signed: bit 7 also sets signals 8 to 15.
    GeneralSignalRecord w{0, 0x0180, 0x80, 0};
    clear_log();
    ASSERT_EQ(cnc_wropnlgnrl(handle, &w), 0);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[1].args[0], 8u);
    EXPECT_EQ(sim::payload_u32(log()[1], 0), 1u);
}

TEST_F(PanelTest, SignalNamesInBothForms) {
    SignalNameRecord2 w{};
    w.wMask = 0x8001;
    std::memcpy(w.cNames[0], "SPINDLE1", 8);
    std::memcpy(w.cNames[15], "LAMP", 4);
    ASSERT_EQ(cnc_wropnlgsname2(handle, &w), 0);
    SignalNameRecord2 r2;
    std::memset(&r2, 0xA5, sizeof r2);
    ASSERT_EQ(cnc_rdopnlgsname2(handle, 0x8001, &r2), 0);
    EXPECT_EQ(std::string(r2.cNames[0]), "SPINDLE1");
    EXPECT_EQ(std::string(r2.cNames[15]), "LAMP");
    EXPECT_EQ(std::string(r2.cNames[1]), "");  // not selected: zero bytes
    // The 8-name form reads every selected name but hands out eight slots.
    SignalNameRecord r;
    std::memset(&r, 0xA5, sizeof r);
    clear_log();
    ASSERT_EQ(cnc_rdopnlgsname(handle, 0x8001, &r), 0);
    EXPECT_EQ(log().size(), 2u);
    EXPECT_EQ(std::string(r.cNames[0]), "SPINDLE1");
}

TEST_F(PanelTest, PathsWithoutGeneralSignals) {
    start_panel(model, 0x80);  // the panel without bit 5: no general signals
    GeneralSignalRecord r{};
    GeneralSignalRecord2 r2{};
    SignalNameRecord n{};
    SignalNameRecord2 n2{};
    clear_log();
    EXPECT_EQ(cnc_rdopnlgnrl(handle, 1, &r), 6);
    EXPECT_EQ(cnc_wropnlgnrl2(handle, &r2), 6);
    EXPECT_EQ(cnc_rdopnlgsname(handle, 1, &n), 6);
    EXPECT_EQ(cnc_wropnlgsname2(handle, &n2), 6);
    EXPECT_TRUE(log().empty());
}

TEST_F(PanelTest, PanelConfigurationFromTheParameters) {
    uint16_t out[2] = {};
    start_panel(model, paneltest::kPanelWithSignals, 0xFF);
    ASSERT_EQ(state::read_panel_signal_config(testsupport::record(handle), out), 0);
    EXPECT_EQ(out[0], 0x1FFF);
    EXPECT_EQ(out[1], 16);
    start_panel(model, 0x80, 0x09);
    ASSERT_EQ(state::read_panel_signal_config(testsupport::record(handle), out), 0);
    EXPECT_EQ(out[0], 0x0079);
    EXPECT_EQ(out[1], 0);
    start_panel(model, 0x20, 0xFF);
    EXPECT_EQ(state::read_panel_signal_config(testsupport::record(handle), out), 6);
}

struct MenuRun {
    uint32_t first, last;
    std::vector<uint32_t> values;
};

TEST_F(PanelTest, MenuSwitchesGoOutInRuns) {
    struct Case {
        int16_t mask, values;
        std::vector<MenuRun> runs;
    };
    const Case cases[] = {
        {0x0F0F, 0x0505, {{0, 3, {1, 0, 1, 0}}, {8, 11, {1, 0, 1, 0}}}},
        {static_cast<int16_t>(0x8001), static_cast<int16_t>(0x8000), {{0, 0, {0}}, {15, 15, {1}}}},
        {0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        clear_log();
        ASSERT_EQ(cnc_wrmenuswitch(handle, c.mask, c.values), 0);
        ASSERT_EQ(log().size(), c.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(log()[i].args[0], c.runs[i].first);
            EXPECT_EQ(log()[i].args[1], c.runs[i].last);
            EXPECT_EQ(log()[i].count, static_cast<int16_t>(c.runs[i].values.size()));
            for (size_t k = 0; k < c.runs[i].values.size(); ++k)
                EXPECT_EQ(sim::payload_u32(log()[i], k), c.runs[i].values[k]);
        }
    }
    uint16_t switches = 0;
    ASSERT_EQ(cnc_rdmenuswitch(handle, &switches), 0);
    EXPECT_EQ(switches, 0x8504);  // switch 0 cleared again by the second case
}

}  // namespace
