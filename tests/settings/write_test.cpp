// Parameter and setting writes, synchronous and asynchronous.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "tests/settings/settings_fixture.h"

namespace {

using namespace settingstest;

constexpr uint16_t kWrite = 0x2017;
constexpr uint8_t kOwnFlags = 0xE0;  // the bits the writers choose (the exchange adds its own)

struct Entry {
    int32_t value, decimals;
    uint32_t number, target;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries_of(const sim::MailboxCall& call) {
    std::vector<Entry> out;
    for (int16_t i = 0; i < call.count; ++i) {
        out.push_back({static_cast<int32_t>(sim::payload_u32(call, 4 * i)), static_cast<int32_t>(sim::payload_u32(call, 4 * i + 1)),
                       sim::payload_u32(call, 4 * i + 2), sim::payload_u32(call, 4 * i + 3)});
    }
    return out;
}

ParamDataRecord record(int16_t number, int16_t axis) {
    ParamDataRecord r{};
    r.wNumber = number;
    r.wAxis = axis;
    return r;
}

TEST_F(SettingsTest, SingleWritesNeedTheirExactLength) {
    ParamDataRecord r = record(1001, 0);
    r.u.wValues[0] = 77;
    struct Case {
        int16_t length, result;
    } const cases[] = {{5, 2}, {7, 2}, {3, 3}, {6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        mailboxes().clear_request_log();
        EXPECT_EQ(cnc_wrparam(handle, c.length, &r), c.result);
        EXPECT_EQ(requests_of(kWrite), c.result == 0 ? 1u : 0u);
    }
    const sim::MailboxCall& call = mailboxes().last_call();
    EXPECT_EQ(call.cls, 1u);
    EXPECT_EQ(call.flags & kOwnFlags, 0x20);
    EXPECT_EQ(entries_of(call), (std::vector<Entry>{{77, 0, 1001, (1u << 16) | (2u << 8) | 0xFF}}));
    ParamDataRecord back{};
    ASSERT_EQ(cnc_rdparam(handle, 1001, 0, 6, &back), 0);
    EXPECT_EQ(back.u.wValues[0], 77);
}

TEST_F(SettingsTest, WrittenDecimalsFollowTheParameter) {
    // A real with decimals not given gets the parameter's own; a long value
    // goes with 0 whatever the caller gave.
    ParamDataRecord real = record(1031, 0);
    real.u.Reals[0] = ScaledValue{2500, -1};
    ASSERT_EQ(cnc_wrparam(handle, 12, &real), 0);
    EXPECT_EQ(entries_of(mailboxes().last_call())[0].decimals, 3);
    ParamDataRecord back{};
    ASSERT_EQ(cnc_rdparam(handle, 1031, 0, 12, &back), 0);
    EXPECT_EQ(back.u.Reals[0].iValue, 2500);
    EXPECT_EQ(back.u.Reals[0].iDecimals, 3);

    ParamDataRecord word = record(1002, 0);
    word.u.iValues[0] = -9;
    ASSERT_EQ(cnc_wrparam(handle, 8, &word), 0);
    EXPECT_EQ(entries_of(mailboxes().last_call())[0], (Entry{-9, 0, 1002, (1u << 16) | (3u << 8) | 0xFF}));

    // Compatibility mode: a real takes bare 32-bit values.
    const int32_t on = 1;
    ASSERT_EQ(cnc_setlibopt(handle, 0, &on, 4), 0);
    ParamDataRecord axes = record(1030, -1);
    axes.u.iValues[0] = 1;
    axes.u.iValues[1] = 2;
    axes.u.iValues[2] = 3;
    ASSERT_EQ(cnc_wrparam(handle, 4 + 4 * 3, &axes), 0);
    const std::vector<Entry> sent = entries_of(mailboxes().last_call());
    ASSERT_EQ(sent.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i], (Entry{static_cast<int32_t>(i + 1), 3, 1030, (1u << 16) | (4u << 8) | i}));
    }
}

TEST_F(SettingsTest, FortyValuesGoInTwoRequestsAndReadBack) {
    sim::NodeModel m = sim::make_node(1, 40, 1);
    m.axis_max = 48;
    std::vector<ParamDef> params = {{1040, ParamType::DWord, ParamKind::PerAxis, 0, {}}};
    start(m, params, {});
    ParamDataRecord r = record(1040, -1);
    for (int i = 0; i < 40; ++i) r.u.iValues[i] = 1000 + i;
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_wrparam(handle, 4 + 4 * 40, &r), 0);
    const auto& log = mailboxes().request_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].count, 32);
    EXPECT_EQ(log[1].count, 8);
    EXPECT_EQ(log[1].flags & kOwnFlags, 0x20);
    ParamDataRecord back{};
    ASSERT_EQ(cnc_rdparam(handle, 1040, -1, 4 + 4 * 40, &back), 0);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(back.u.iValues[i], 1000 + i) << i;

    // One asynchronous request holds 32 entries: more are refused.
    AsyncParamRecord a{};
    a.dwNumber = 1040;
    a.wType = 3;
    a.wAxis = -1;
    mailboxes().clear_request_log();
    EXPECT_EQ(cnc_start_async_wrparam(handle, &a), 2);
    EXPECT_TRUE(mailboxes().request_log().empty());
}

TEST_F(SettingsTest, CommonWritesSendOnlyTheValuesGiven) {
    // Two paths of 3 axes: the node-wide layout has 6 values, the caller's
    // record the path's 3; the other path's values must stay.
    start(sim::make_node(2, 3, 1), standard_params(), {});
    ParamDataRecord r = record(1020, -1);
    r.u.cValues[0] = 7;
    r.u.cValues[1] = 8;
    r.u.cValues[2] = 9;
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_wrparam3(handle, 4 + 3, 1, &r), 0);
    ASSERT_EQ(requests_of(kWrite), 1u);
    EXPECT_EQ(mailboxes().last_call().count, 3);
    EXPECT_EQ(sim::param_value(node(), *state, 1020, 3), 0.0);
    EXPECT_EQ(sim::param_value(node(), *state, 1020, 2), 9.0);
}

TEST_F(SettingsTest, SettingWritesAndListWrites) {
    ParamDataRecord plain = record(1000, 0);
    mailboxes().clear_request_log();
    EXPECT_EQ(cnc_wrset(handle, 5, &plain), 3);
    EXPECT_TRUE(mailboxes().request_log().empty());

    ParamDataRecord setting = record(3001, 0);
    setting.u.wValues[0] = 5;
    ASSERT_EQ(cnc_wrset(handle, 6, &setting), 0);
    EXPECT_EQ(mailboxes().last_call().flags & kOwnFlags, 0xA0);
    const int32_t on = 1;
    ASSERT_EQ(cnc_setlibopt(handle, 2048, &on, 4), 0);
    ASSERT_EQ(cnc_wrset(handle, 6, &setting), 0);
    EXPECT_EQ(mailboxes().last_call().flags & kOwnFlags, 0xE0);

    // Two records of one batch, the second longer than the length: nothing is sent.
    uint8_t list[16] = {};
    const int16_t a = 1000, b = 1002;
    std::memcpy(list, &a, 2);
    list[3] = 0;
    list[4] = 9;
    std::memcpy(list + 8, &b, 2);
    list[11] = 3;
    const int32_t v = 44;
    std::memcpy(list + 12, &v, 4);
    mailboxes().clear_request_log();
    EXPECT_EQ(cnc_wrparas(handle, 15, list), 2);
    EXPECT_TRUE(mailboxes().request_log().empty());
    ASSERT_EQ(cnc_wrparas(handle, 16, list), 0);
    EXPECT_EQ(entries_of(mailboxes().last_call()).size(), 2u);
    EXPECT_EQ(sim::param_value(node(), *state, 1002, 0), 44.0);
}

TEST_F(SettingsTest, RefusedWritesGiveTheControllersResult) {
    state->write_status = 11;
    ParamDataRecord r = record(1001, 0);
    EXPECT_EQ(cnc_wrparam(handle, 6, &r), 7);
}

TEST_F(SettingsTest, AsynchronousWriteHoldsTheMailboxUntilCollected) {
    int16_t result = 99;
    EXPECT_EQ(cnc_end_async_wrparam(handle, &result), 1);

    sim::AnswerPolicy late;
    late.after_polls = 3;
    mailboxes().set_policy(1, kWrite, late);
    AsyncParamRecord a{};
    a.dwNumber = 1002;
    a.wType = 3;
    a.wAxis = 0;
    a.Values[0].iValue = 31;
    ASSERT_EQ(cnc_start_async_wrparam(handle, &a), 0);

    uint16_t other = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &other), 0);
    ParamDataRecord r = record(1001, 0);
    EXPECT_EQ(cnc_wrparam(other, 6, &r), -1);
    uint16_t busy = 0;
    EXPECT_EQ(cnc_async_busy_state(other, &busy), 0);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(cnc_end_async_wrparam(other, &result), 1) << "only the starting handle collects";

    int waits = 0;
    int16_t r2 = 0;
    while ((r2 = cnc_end_async_wrparam(handle, &result)) == -1 && waits < 20) ++waits;
    EXPECT_EQ(r2, 0);
    EXPECT_GE(waits, 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sim::param_value(node(), *state, 1002, 0), 31.0);
    EXPECT_EQ(mailboxes().last_call().flags & kOwnFlags, 0x20);
    EXPECT_EQ(cnc_end_async_wrparam(handle, &result), 1);
    EXPECT_EQ(cnc_freelibhndl(other), 0);
}

}  // namespace
