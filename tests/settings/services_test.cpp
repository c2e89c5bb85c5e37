// Cutting conditions, parameter services and measurement readers; the
// request each export of the family sends and its capability row.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/settings/settings_fixture.h"
#include "tests/support/capability.h"
#include "tests/support/requests.h"

namespace {

using namespace settingstest;
using testsupport::ExpectedRequest;
using testsupport::RequestCase;

std::vector<uint8_t> be(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t v : words) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
    }
    return out;
}

// The parameters of the cutting-condition function, available.
std::vector<ParamDef> cutting_params(uint8_t option = 0x08) {
    std::vector<ParamDef> p = standard_params();
    p.push_back({9909, ParamType::Byte, ParamKind::Common, 0, {double(option)}});
    p.push_back({9925, ParamType::Byte, ParamKind::Common, 0, {8}});
    p.push_back({13610, ParamType::Real, ParamKind::PerAxis, kRealAxis, {100000.0, 200000.0, 300000.0}});
    p.push_back({13612, ParamType::Byte, ParamKind::Common, 0, {-2}});
    p.push_back({13622, ParamType::Word, ParamKind::PerAxis, 0, {7, 8, 9}});
    p.push_back({13628, ParamType::DWord, ParamKind::Common, 0, {1}});
    p.push_back({13630, ParamType::DWord, ParamKind::PerAxis, 0, {41, 42, 43}});
    p.push_back({13634, ParamType::Byte, ParamKind::Common, 0, {0}});
    return p;
}

TEST_F(SettingsTest, CuttingConditionsNeedTheFunction) {
    CutCondRecord rec{};
    uint16_t flags = 0;
    EXPECT_EQ(cnc_rdcdslctprmm(handle, 1, &flags, &rec), 6);
    EXPECT_EQ(cnc_cdautoset(handle, 0, 1), 6);

    start(standard_model(), cutting_params(), {});
    std::memset(&rec, 0xEE, sizeof rec);
    EXPECT_EQ(cnc_rdcdslctprmm(handle, 4, &flags, &rec), 4);
    ASSERT_EQ(cnc_rdcdslctprmm(handle, 1, &flags, &rec), 0);
    EXPECT_EQ(flags, 0x01E3 | 0x0200);
    EXPECT_EQ(rec.L0[1].iValue, 2);
    EXPECT_EQ(rec.L0[3].iValue, 0) << "32 slots come from the cleared read";
    EXPECT_EQ(rec.iL1, -2);
    EXPECT_EQ(rec.L2[0].iValue, static_cast<int32_t>(0xEEEEEEEE)) << "L2 needs the optional flag";
    EXPECT_EQ(rec.cL4, 0xEE);
    EXPECT_EQ(rec.wL6[2], 9);
    EXPECT_EQ(rec.ListA.wNumber, 13630);
    EXPECT_EQ(rec.ListA.cAxis, -1);
    EXPECT_EQ(rec.ListA.cType, 3);
    EXPECT_EQ(rec.ListA.iValues[2], 43);

    mailboxes().clear_request_log();
    EXPECT_EQ(cnc_cdautoset(handle, 0, 11), 4);
    EXPECT_EQ(cnc_cdautoset(handle, 1, 5), 5);
    EXPECT_TRUE(mailboxes().request_log().empty());
    ASSERT_EQ(cnc_cdautoset(handle, 0, 5), 0);
    const auto& log = mailboxes().request_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].command, 0x2017);
    EXPECT_EQ(log[1].command, 0x2099);
    EXPECT_EQ(sim::param_value(node(), *state, 13634, 0), 5.0);
}

TEST_F(SettingsTest, SramStatusAsksThirtyAtATimeAndStopsShort) {
    state->sram_records = 65;
    std::vector<SramStatusRecord> recs(70);
    int16_t count = 70;
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_sramstat(handle, 0, &count, recs.data()), 0);
    const auto& log = mailboxes().request_log();
    ASSERT_EQ(log.size(), 3u);
    const uint32_t want[3][3] = {{1, 70, 30}, {31, 70, 30}, {61, 70, 10}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(log[i].args[k], want[i][k]) << i << " " << k;
    }
    EXPECT_EQ(count, 65);
    EXPECT_EQ(recs[64].wWord0, 64);
    // The controller answers more records than asked: refused, not copied.
    state->sram_records = 100;
    mailboxes().on(1, 0x218E, [](const sim::MailboxCall&) { return sim::answer_bytes(std::vector<uint8_t>(64, 1)); });
    count = 1;
    EXPECT_EQ(cnc_sramstat(handle, 0, &count, recs.data()), -7);
    count = 0;
    EXPECT_EQ(cnc_sramstat(handle, 0, &count, recs.data()), 3);
    count = 1;
    EXPECT_EQ(cnc_sramstat(handle, -1, &count, recs.data()), 5);
}

TEST_F(SettingsTest, AnswersLargerThanTheirRecordsAreRefused) {
    uint32_t id[5] = {0, 0, 0, 0, 0xEE};
    ASSERT_EQ(cnc_rdcncid(handle, id), 0);
    EXPECT_EQ(id[3], 0x44444444u);
    state->cnc_id.push_back(5);
    EXPECT_EQ(cnc_rdcncid(handle, id), -7);
    EXPECT_EQ(id[4], 0xEEu);

    uint32_t axis[NCL_PALAXIS_WORDS + 1] = {};
    axis[NCL_PALAXIS_WORDS] = 0xEE;
    ASSERT_EQ(cnc_rdpalaxis(handle, 3, axis), 0);
    EXPECT_EQ(axis[2], 9u);
    state->palaxis.assign(NCL_PALAXIS_WORDS + 1, 1);
    EXPECT_EQ(cnc_rdpalaxis(handle, 3, axis), -7);
    EXPECT_EQ(axis[NCL_PALAXIS_WORDS], 0xEEu);
}

// Answers of a type or count the reader does not expect: a reader takes the
// records the answer's payload holds, never the bare element count, and never
// more than it asked for. Guard words follow each caller buffer.
TEST_F(SettingsTest, AnswersOfAnUnexpectedTypeOrCountStayInTheirBuffers) {
    constexpr uint32_t kGuard = 0xA5A5A5A5u;
    struct Buffers {
        uint32_t id[NCL_CNC_ID_WORDS];
        uint32_t id_guard[16];
        uint32_t axis[NCL_PALAXIS_WORDS];
        uint32_t axis_guard[16];
        SramStatusRecord sram[2];
        uint32_t sram_guard[320];
    } b;
    const auto answer = [](uint16_t type, int16_t count, size_t bytes) {
        sim::MailboxAnswer a;
        a.type = type;
        a.count = count;
        a.payload.assign(bytes, 0x11);
        return a;
    };
    int16_t sram_count = 0;
    struct Case {
        const char* what;
        uint16_t cls, command;
        sim::MailboxAnswer answer;
        std::function<int16_t()> call;
        int16_t result;
        uint32_t words;  // u32 words (or records) the reader takes
    } const cases[] = {
        {"id: 16 bytes", 1, 0x2188, answer(8, 16, 16), [&] { return cnc_rdcncid(handle, b.id); }, 0, 4},
        {"id: no payload, 20", 1, 0x2188, answer(0, 20, 0), [&] { return cnc_rdcncid(handle, b.id); }, 0, 0},
        {"id: no payload, 32767", 1, 0x2188, answer(0, 32767, 0), [&] { return cnc_rdcncid(handle, b.id); }, 0, 0},
        {"id: negative", 1, 0x2188, answer(1, -4, 0), [&] { return cnc_rdcncid(handle, b.id); }, 0, 0},
        {"axis: no payload, 100", 0, 0x10D8, answer(0, 100, 0), [&] { return cnc_rdpalaxis(handle, 2, b.axis); }, 0, 0},
        {"axis: 64 bytes", 0, 0x10D8, answer(8, 64, 64), [&] { return cnc_rdpalaxis(handle, 2, b.axis); }, 0, 16},
        {"sram: no payload, 40 records", 1, 0x218E, answer(0, 40 * 32, 0),
         [&] { sram_count = 2; return cnc_sramstat(handle, 0, &sram_count, b.sram); }, 0, 0},
        {"sram: 16 words", 1, 0x218E, answer(1, 16, 64),
         [&] { sram_count = 2; return cnc_sramstat(handle, 0, &sram_count, b.sram); }, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&b, 0xA5, sizeof b);
        const sim::MailboxAnswer a = c.answer;
        mailboxes().on(c.cls, c.command, [a](const sim::MailboxCall&) { return a; });
        EXPECT_EQ(c.call(), c.result);
        for (uint32_t g : b.id_guard) ASSERT_EQ(g, kGuard);
        for (uint32_t g : b.axis_guard) ASSERT_EQ(g, kGuard);
        for (uint32_t g : b.sram_guard) ASSERT_EQ(g, kGuard);
        if (c.command == 0x2188) {
            for (uint32_t i = 0; i < NCL_CNC_ID_WORDS; ++i) EXPECT_EQ(b.id[i], i < c.words ? 0x11111111u : kGuard) << i;
        } else if (c.command == 0x10D8) {
            for (uint32_t i = 0; i < NCL_PALAXIS_WORDS; ++i) EXPECT_EQ(b.axis[i], i < c.words ? 0x11111111u : kGuard) << i;
        } else {
            EXPECT_EQ(sram_count, static_cast<int16_t>(c.words));
        }
    }
}

TEST_F(SettingsTest, MeasurementReadersConvertTheirAnswers) {
    DravelRecord d{};
    ASSERT_EQ(cnc_rddravel(handle, &d), 0);
    EXPECT_EQ(d.Head[0], 1);
    EXPECT_EQ(d.Head[3], 4);
    EXPECT_EQ(d.iWords[0], 258);
    uint8_t info[2] = {0, 0xEE};
    ASSERT_EQ(cnc_rdenblinfo(handle, info), 0);
    EXPECT_EQ(info[0], 0x5A);
    EXPECT_EQ(info[1], 0xEE);
    int32_t r1 = 0, r2 = 0;
    ASSERT_EQ(cnc_rdzofsmes(handle, 3, 10, 20, &r1, &r2), 0);
    EXPECT_EQ(r1, 11);
    EXPECT_EQ(r2, 23);
    int32_t c[6] = {};
    ASSERT_EQ(cnc_rdcenter(handle, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]), 0);
    EXPECT_EQ(c[5], -6);
    mailboxes().clear_request_log();
    EXPECT_EQ(cnc_rdpalaxis(handle, 0, nullptr), 4);
    EXPECT_EQ(cnc_rdpalaxis(handle, 4, nullptr), 4);
    EXPECT_TRUE(mailboxes().request_log().empty());
}

// Preset records past the mailbox's room would run into the next mailbox:
// refused with 2 before anything is written; records that fill it go.
TEST_F(SettingsTest, PresetRecordsPastTheMailboxAreRefusedBeforeAnythingIsWritten) {
    sim::MailboxEngine& m = mailboxes();
    const uint32_t next_at = 1 * m.class_stride + 3 * m.mailbox_stride;
    const uint16_t fit = static_cast<uint16_t>((m.mailbox_stride - 64) / 12);
    std::vector<uint8_t> records(2730 * 12, 0xA5), next(m.mailbox_stride), after(m.mailbox_stride);
    for (uint16_t count : {uint16_t{1000}, static_cast<uint16_t>(fit + 1), uint16_t{2730}}) {
        SCOPED_TRACE(count);
        node().get_bytes(m.space, next_at, next.data(), m.mailbox_stride);
        m.clear_request_log();
        EXPECT_EQ(cnc_preset_prm(handle, count, records.data()), 2);
        EXPECT_TRUE(m.request_log().empty());
        node().get_bytes(m.space, next_at, after.data(), m.mailbox_stride);
        EXPECT_EQ(after, next) << "the next mailbox is untouched";
    }
    m.clear_request_log();
    EXPECT_EQ(cnc_preset_prm(handle, fit, records.data()), 0);
    ASSERT_EQ(m.request_log().size(), 1u);
    EXPECT_EQ(m.request_log()[0].payload.size(), fit * 12u);
}

TEST_F(SettingsTest, SettingsExportsSendTheirRequests) {
    start(standard_model(), cutting_params(), standard_diags());
    ParamDataRecord rec{};
    rec.wNumber = 1002;
    std::vector<uint8_t> buffer(400);
    int16_t s = 0, e = 0, len = 0;
    ParamNumRange range{};
    std::vector<uint8_t> info(6 + 4 * 4);
    auto* block = reinterpret_cast<ParamInfoBlock*>(info.data());
    ParamAttrRecord attrs[2];
    int16_t count = 0;
    uint16_t prev = 0, next = 0;
    const uint32_t numbers[1] = {1002};
    const uint32_t diag_numbers[1] = {101};
    ParamExtRecord ext[1];
    HsParamRequest hs{};
    CutCondRecord cut{};
    uint16_t flags = 0;
    const uint8_t preset[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    uint32_t id[4];
    std::vector<SramStatusRecord> sram(2);
    int16_t sram_count = 2;
    DravelRecord dravel{};
    uint8_t byte = 0;
    int32_t a = 0, b = 0, c6[6], tl[2];
    uint32_t pal[NCL_PALAXIS_WORDS];
    AsyncParamRecord async{};
    async.dwNumber = 1002;
    async.wType = 3;
    async.Values[0].iValue = 5;
    uint16_t busy = 0;
    int16_t async_result = 0;
    uint8_t list[8] = {0xEA, 0x03, 0, 0, 9, 0, 0, 0};  // 1002 as a list record
    list[3] = 3;
    const ExpectedRequest write_one{1, 0x2017, {0, 0, 0}, 6, 1, be({5, 0, 1002, (1u << 16) | (3u << 8) | 0xFF})};
    const ExpectedRequest write_list{1, 0x2017, {0, 0, 0}, 6, 1, be({9, 0, 1002, (1u << 16) | (3u << 8) | 0xFF})};
    const ExpectedRequest diag101{0, 0x1039, {0, 0, 0}, 6, 1, be({0, 0, 101, 0})};
    auto range_call = [&](auto fn, int16_t from) {
        return [&, fn, from](uint16_t hd) {
            s = e = from;
            len = 400;
            return fn(hd, &s, 0, &e, &len, buffer.data());
        };
    };
    rec.u.iValues[0] = 5;
    const std::vector<RequestCase> cases = {
        {"cnc_rdparam", [&](uint16_t hd) { return cnc_rdparam(hd, 1002, 0, 8, &rec); }, {}, 0},
        {"cnc_rdparam3", [&](uint16_t hd) { return cnc_rdparam3(hd, 1002, 0, 8, 0, &rec); }, {}, 0},
        {"cnc_rdset", [&](uint16_t hd) { return cnc_rdset(hd, 3000, 0, 8, &rec); }, {}, 0},
        {"cnc_rdparar", range_call(cnc_rdparar, 1002), {}, 0},
        {"cnc_rdparar3", [&](uint16_t hd) { s = e = 1002; len = 400; return cnc_rdparar3(hd, &s, 0, &e, &len, 0, buffer.data()); }, {}, 0},
        {"cnc_rdsetr", range_call(cnc_rdsetr, 3000), {}, 0},
        {"cnc_wrparam", [&](uint16_t hd) { rec.wNumber = 1002; rec.u.iValues[0] = 5; return cnc_wrparam(hd, 8, &rec); }, {write_one}, 0},
        {"cnc_wrparam3", [&](uint16_t hd) { return cnc_wrparam3(hd, 8, 0, &rec); }, {write_one}, 0},
        {"cnc_wrset", [&](uint16_t hd) {
             ParamDataRecord r{};
             r.wNumber = 3000;
             r.u.cValues[0] = 4;
             return cnc_wrset(hd, 5, &r);
         }, {{1, 0x2017, {0, 0, 0}, 6, 1, be({4, 0, 3000, (1u << 16) | 0xFF})}}, 0},
        {"cnc_wrparas", [&](uint16_t hd) { return cnc_wrparas(hd, 8, list); }, {write_list}, 0},
        {"cnc_wrparas3", [&](uint16_t hd) { return cnc_wrparas3(hd, 8, 0, list); }, {write_list}, 0},
        {"cnc_wrsets", [&](uint16_t hd) { return cnc_wrsets(hd, 8, list); }, {}, 3},
        {"cnc_start_async_wrparam", [&](uint16_t hd) { return cnc_start_async_wrparam(hd, &async); }, {write_one}, 0},
        {"cnc_end_async_wrparam", [&](uint16_t hd) { return cnc_end_async_wrparam(hd, &async_result); }, {}, 0},
        {"cnc_async_busy_state", [&](uint16_t hd) { return cnc_async_busy_state(hd, &busy); }, {}, 0},
        {"cnc_rdparanum", [&](uint16_t hd) { return cnc_rdparanum(hd, &range); }, {}, 0},
        {"cnc_rdsetnum", [&](uint16_t hd) { return cnc_rdsetnum(hd, &range); }, {}, 0},
        {"cnc_rddiagnum", [&](uint16_t hd) { return cnc_rddiagnum(hd, &range); }, {}, 0},
        {"cnc_rdparainfo", [&](uint16_t hd) { return cnc_rdparainfo(hd, 1000, 4, block); }, {}, 0},
        {"cnc_rdsetinfo", [&](uint16_t hd) { return cnc_rdsetinfo(hd, 3000, 2, block); }, {}, 0},
        {"cnc_rddiaginfo", [&](uint16_t hd) { return cnc_rddiaginfo(hd, 100, 4, block); }, {}, 0},
        {"cnc_rdparainfo2", [&](uint16_t hd) { count = 2; return cnc_rdparainfo2(hd, 1000, &count, &prev, &next, attrs); }, {}, 0},
        {"cnc_rdsetinfo2", [&](uint16_t hd) { count = 2; return cnc_rdsetinfo2(hd, 3000, &count, &prev, &next, attrs); }, {}, 0},
        {"cnc_rddiaginfo2", [&](uint16_t hd) { count = 2; return cnc_rddiaginfo2(hd, 100, &count, &prev, &next, attrs); }, {}, 0},
        {"cnc_diagnoss", [&](uint16_t hd) { return cnc_diagnoss(hd, 101, 0, 8, &rec); }, {diag101}, 0},
        {"cnc_diagnosr", range_call(cnc_diagnosr, 101), {diag101}, 0},
        {"cnc_rdparam_ext", [&](uint16_t hd) { return cnc_rdparam_ext(hd, numbers, 1, ext); }, {}, 0},
        {"cnc_rddiag_ext", [&](uint16_t hd) { return cnc_rddiag_ext(hd, diag_numbers, 1, ext); }, {diag101}, 0},
        {"cnc_rdhsprminfo", [&](uint16_t hd) { return cnc_rdhsprminfo(hd, 1002, &hs); }, {}, 0},
        {"cnc_rdhsparam", [&](uint16_t hd) { return cnc_rdhsparam(hd, 1, &hs, buffer.data()); }, {}, 0},
        {"cnc_rdhsparamm", [&](uint16_t hd) { return cnc_rdhsparamm(hd, 1, &hs, buffer.data()); }, {}, 0},
        {"cnc_rdcdslctprmm", [&](uint16_t hd) { return cnc_rdcdslctprmm(hd, 2, &flags, &cut); }, {}, 0},
        {"cnc_cdautoset", [&](uint16_t hd) { return cnc_cdautoset(hd, 0, 2); },
         {{1, 0x2017, {0, 0, 0}, 6, 1, be({2, 0, 13634, (1u << 16) | 0xFF})}, {1, 0x2099, {0, 0, 0}, 0, 0}}, 0},
        {"cnc_set_cutcnd_exval", [](uint16_t hd) { return cnc_set_cutcnd_exval(hd); }, {{1, 0x2099, {0, 0, 0}, 0, 0}}, 0},
        {"cnc_set_smth_exval", [](uint16_t hd) { return cnc_set_smth_exval(hd); }, {{1, 0x2099, {1, 0, 0}, 0, 0}}, 0},
        {"cnc_preset_prm", [&](uint16_t hd) { return cnc_preset_prm(hd, 2, preset); },
         {{1, 0x2144, {2, 0, 0}, 8, 24, std::vector<uint8_t>(preset, preset + 24)}}, 0},
        {"cnc_validate_prm", [](uint16_t hd) { return cnc_validate_prm(hd, 7); }, {{1, 0x2145, {7, 0, 0}, 1, 0}}, 0},
        {"cnc_cancel_prm", [](uint16_t hd) { return cnc_cancel_prm(hd, 8); }, {{1, 0x2146, {8, 0, 0}, 1, 0}}, 0},
        {"cnc_wrftl", [](uint16_t hd) { return cnc_wrftl(hd, -2, 9); }, {{1, 0x2111, {0xFFFFFFFEu, 9, 0}, 0, 0}}, 0},
        {"cnc_rdcncid", [&](uint16_t hd) { return cnc_rdcncid(hd, id); }, {{1, 0x2188, {0, 0, 0}, 1, 0}}, 0},
        {"cnc_sramstat", [&](uint16_t hd) { sram_count = 2; return cnc_sramstat(hd, 4, &sram_count, sram.data()); },
         {{1, 0x218E, {5, 6, 2}, 8, 0}}, 0},
        {"cnc_rddravel", [&](uint16_t hd) { return cnc_rddravel(hd, &dravel); }, {{0, 0x107E, {0, 0, 0}, 0, 0}}, 0},
        {"cnc_rdenblinfo", [&](uint16_t hd) { return cnc_rdenblinfo(hd, &byte); }, {{0, 0x0063, {0, 0, 0}, 0, 0}}, 0},
        {"cnc_rdcenblinfo", [&](uint16_t hd) { return cnc_rdcenblinfo(hd, &byte); }, {{0, 0x0064, {0, 0, 0}, 0, 0}}, 0},
        {"cnc_rdzofsmes", [&](uint16_t hd) { return cnc_rdzofsmes(hd, 3, 10, 20, &a, &b); },
         {{0, 0x107F, {3, 0, 0}, 5, 1, be({10, 20})}}, 0},
        {"cnc_rdtldata", [&](uint16_t hd) { return cnc_rdtldata(hd, tl); }, {{0, 0x107D, {0, 0, 0}, 0, 0}}, 0},
        {"cnc_wrtldata", [](uint16_t hd) { return cnc_wrtldata(hd, 1, 2, 3); }, {{1, 0x2097, {1, 0, 0}, 5, 1, be({2, 3})}}, 0},
        {"cnc_rdcenter", [&](uint16_t hd) { return cnc_rdcenter(hd, &c6[0], &c6[1], &c6[2], &c6[3], &c6[4], &c6[5]); },
         {{0, 0x1080, {0, 0, 0}, 0, 0}}, 0},
        {"cnc_rdpalaxis", [&](uint16_t hd) { return cnc_rdpalaxis(hd, 2, pal); }, {{0, 0x10D8, {1, 0, 0}, 1, 0}}, 0},
    };
    EXPECT_EQ(cases.size(), 49u);
    testsupport::expect_requests(ctrl(), handle, cases);
}

TEST_F(SettingsTest, SettingsExportsFollowTheirCapabilityRows) {
    start(standard_model(), cutting_params(), standard_diags());
    int16_t count = 1, s = 0, e = 0, len = 0;
    uint16_t u = 0;
    const std::vector<testsupport::CapabilityCase> cases = {
        {"cnc_rdparam", [](uint16_t hd) { return cnc_rdparam(hd, 1000, 0, 8, nullptr); }},
        {"cnc_rdparam3", [](uint16_t hd) { return cnc_rdparam3(hd, 1000, 0, 8, 0, nullptr); }},
        {"cnc_rdset", [](uint16_t hd) { return cnc_rdset(hd, 3000, 0, 8, nullptr); }},
        {"cnc_rdparar", [&](uint16_t hd) { return cnc_rdparar(hd, &s, 0, &e, &len, nullptr); }},
        {"cnc_rdparar3", [&](uint16_t hd) { return cnc_rdparar3(hd, &s, 0, &e, &len, 0, nullptr); }},
        {"cnc_rdsetr", [&](uint16_t hd) { return cnc_rdsetr(hd, &s, 0, &e, &len, nullptr); }},
        {"cnc_wrparam", [](uint16_t hd) { return cnc_wrparam(hd, 8, nullptr); }},
        {"cnc_wrparam3", [](uint16_t hd) { return cnc_wrparam3(hd, 8, 0, nullptr); }},
        {"cnc_wrset", [](uint16_t hd) { return cnc_wrset(hd, 8, nullptr); }},
        {"cnc_wrparas", [](uint16_t hd) { return cnc_wrparas(hd, 8, nullptr); }},
        {"cnc_wrparas3", [](uint16_t hd) { return cnc_wrparas3(hd, 8, 0, nullptr); }},
        {"cnc_wrsets", [](uint16_t hd) { return cnc_wrsets(hd, 8, nullptr); }},
        {"cnc_start_async_wrparam", [](uint16_t hd) { return cnc_start_async_wrparam(hd, nullptr); }},
        {"cnc_end_async_wrparam", [](uint16_t hd) { return cnc_end_async_wrparam(hd, nullptr); }},
        {"cnc_async_busy_state", [](uint16_t hd) { return cnc_async_busy_state(hd, nullptr); }},
        {"cnc_rdparanum", [](uint16_t hd) { return cnc_rdparanum(hd, nullptr); }},
        {"cnc_rdsetnum", [](uint16_t hd) { return cnc_rdsetnum(hd, nullptr); }},
        {"cnc_rddiagnum", [](uint16_t hd) { return cnc_rddiagnum(hd, nullptr); }},
        {"cnc_rdparainfo", [](uint16_t hd) { return cnc_rdparainfo(hd, 0, 1, nullptr); }},
        {"cnc_rdsetinfo", [](uint16_t hd) { return cnc_rdsetinfo(hd, 0, 1, nullptr); }},
        {"cnc_rddiaginfo", [](uint16_t hd) { return cnc_rddiaginfo(hd, 0, 1, nullptr); }},
        {"cnc_rdparainfo2", [&](uint16_t hd) { return cnc_rdparainfo2(hd, 0, &count, &u, &u, nullptr); }},
        {"cnc_rdsetinfo2", [&](uint16_t hd) { return cnc_rdsetinfo2(hd, 0, &count, &u, &u, nullptr); }},
        {"cnc_rddiaginfo2", [&](uint16_t hd) { return cnc_rddiaginfo2(hd, 0, &count, &u, &u, nullptr); }},
        {"cnc_diagnoss", [](uint16_t hd) { return cnc_diagnoss(hd, 101, 0, 8, nullptr); }},
        {"cnc_diagnosr", [&](uint16_t hd) { return cnc_diagnosr(hd, &s, 0, &e, &len, nullptr); }},
        {"cnc_rdparam_ext", [](uint16_t hd) { return cnc_rdparam_ext(hd, nullptr, 1, nullptr); }},
        {"cnc_rddiag_ext", [](uint16_t hd) { return cnc_rddiag_ext(hd, nullptr, 1, nullptr); }},
        {"cnc_rdhsprminfo", [](uint16_t hd) { return cnc_rdhsprminfo(hd, 1000, nullptr); }},
        {"cnc_rdhsparam", [](uint16_t hd) { return cnc_rdhsparam(hd, 1, nullptr, nullptr); }},
        {"cnc_rdhsparamm", [](uint16_t hd) { return cnc_rdhsparamm(hd, 1, nullptr, nullptr); }},
        {"cnc_rdcdslctprmm", [](uint16_t hd) { return cnc_rdcdslctprmm(hd, 1, nullptr, nullptr); }},
        {"cnc_cdautoset", [](uint16_t hd) { return cnc_cdautoset(hd, 0, 1); }},
        {"cnc_set_cutcnd_exval", [](uint16_t hd) { return cnc_set_cutcnd_exval(hd); }},
        {"cnc_set_smth_exval", [](uint16_t hd) { return cnc_set_smth_exval(hd); }},
        {"cnc_preset_prm", [](uint16_t hd) { return cnc_preset_prm(hd, 1, nullptr); }},
        {"cnc_validate_prm", [](uint16_t hd) { return cnc_validate_prm(hd, 1); }},
        {"cnc_cancel_prm", [](uint16_t hd) { return cnc_cancel_prm(hd, 1); }},
        {"cnc_wrftl", [](uint16_t hd) { return cnc_wrftl(hd, 0, 0); }},
        {"cnc_rdcncid", [](uint16_t hd) { return cnc_rdcncid(hd, nullptr); }},
        {"cnc_sramstat", [](uint16_t hd) { return cnc_sramstat(hd, 0, nullptr, nullptr); }},
        {"cnc_rddravel", [](uint16_t hd) { return cnc_rddravel(hd, nullptr); }},
        {"cnc_rdenblinfo", [](uint16_t hd) { return cnc_rdenblinfo(hd, nullptr); }},
        {"cnc_rdcenblinfo", [](uint16_t hd) { return cnc_rdcenblinfo(hd, nullptr); }},
        {"cnc_rdzofsmes", [](uint16_t hd) { return cnc_rdzofsmes(hd, 0, 0, 0, nullptr, nullptr); }},
        {"cnc_rdtldata", [](uint16_t hd) { return cnc_rdtldata(hd, nullptr); }},
        {"cnc_wrtldata", [](uint16_t hd) { return cnc_wrtldata(hd, 0, 0, 0); }},
        {"cnc_rdcenter", [](uint16_t hd) { return cnc_rdcenter(hd, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"cnc_rdpalaxis", [](uint16_t hd) { return cnc_rdpalaxis(hd, 1, nullptr); }},
    };
    testsupport::expect_capability_rows(ctrl(), handle, "settings", cases);
}

}  // namespace
