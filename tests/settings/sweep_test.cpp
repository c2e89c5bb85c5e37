// Every export of the family under link faults.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/settings/settings_fixture.h"

namespace {

using namespace settingstest;

// The calls of the 49 exports, each succeeding on the sweep's controller.
std::vector<std::function<int16_t(uint16_t)>> export_calls() {
    static ParamDataRecord rec;
    static uint8_t buffer[512];
    static ParamAttrRecord attrs[4];
    static ParamExtRecord ext[2];
    static CutCondRecord cut;
    static SramStatusRecord sram[4];
    static uint32_t words[NCL_PALAXIS_WORDS];
    auto range = [](auto fn, int16_t from, int16_t to) {
        return [fn, from, to](uint16_t h) {
            int16_t s = from, e = to, len = sizeof buffer;
            return fn(h, &s, 0, &e, &len, buffer);
        };
    };
    auto info = [](auto fn, int16_t from) { return [fn, from](uint16_t h) { return fn(h, from, 3, reinterpret_cast<ParamInfoBlock*>(buffer)); }; };
    auto info2 = [](auto fn, int16_t from) {
        return [fn, from](uint16_t h) {
            int16_t count = 3;
            uint16_t p = 0, n = 0;
            return fn(h, from, &count, &p, &n, attrs);
        };
    };
    auto write = [](auto fn, int16_t number, int16_t length) {
        return [fn, number, length](uint16_t h) {
            rec = ParamDataRecord{};
            rec.wNumber = number;
            return fn(h, length, &rec);
        };
    };
    static const uint32_t numbers[2] = {1020, 1500};
    static const uint32_t diags[2] = {100, 308};
    const std::vector<std::function<int16_t(uint16_t)>> exports = {
        [](uint16_t h) { return cnc_rdparam(h, 1030, -1, 28, &rec); },
        [](uint16_t h) { return cnc_rdparam3(h, 1020, -1, 7, 1, &rec); },
        [](uint16_t h) { return cnc_rdset(h, 3000, 0, 5, &rec); },
        range(cnc_rdparar, 1000, 1002),
        [](uint16_t h) { int16_t s = 1000, e = 1002, len = sizeof buffer; return cnc_rdparar3(h, &s, 0, &e, &len, 1, buffer); },
        range(cnc_rdsetr, 3000, 3001),
        write(cnc_wrparam, 1002, 8),
        [](uint16_t h) { rec = ParamDataRecord{}; rec.wNumber = 1002; return cnc_wrparam3(h, 8, 1, &rec); },
        write(cnc_wrset, 3000, 5),
        [](uint16_t h) { const uint8_t l[8] = {0xEA, 3, 0, 3}; return cnc_wrparas(h, 8, l); },
        [](uint16_t h) { const uint8_t l[8] = {0xEA, 3, 0, 3}; return cnc_wrparas3(h, 8, 1, l); },
        [](uint16_t h) { const uint8_t l[8] = {0xB8, 0x0B, 0, 0}; return cnc_wrsets(h, 8, l); },
        [](uint16_t h) {
            AsyncParamRecord a{};
            a.dwNumber = 1002;
            a.wType = 3;
            int16_t r = cnc_start_async_wrparam(h, &a), result = 0;
            if (r != 0) return r;
            while ((r = cnc_end_async_wrparam(h, &result)) == -1) {
            }
            return r;
        },
        [](uint16_t h) {
            int16_t result = 0;
            const int16_t r = cnc_end_async_wrparam(h, &result);
            return r == 1 ? int16_t{0} : r;  // nothing pending
        },
        [](uint16_t h) { uint16_t s = 0; return cnc_async_busy_state(h, &s); },
        [](uint16_t h) { ParamNumRange r; return cnc_rdparanum(h, &r); },
        [](uint16_t h) { ParamNumRange r; return cnc_rdsetnum(h, &r); },
        [](uint16_t h) { ParamNumRange r; return cnc_rddiagnum(h, &r); },
        info(cnc_rdparainfo, 1000),
        info(cnc_rdsetinfo, 3000),
        info(cnc_rddiaginfo, 100),
        info2(cnc_rdparainfo2, 1000),
        info2(cnc_rdsetinfo2, 3000),
        info2(cnc_rddiaginfo2, 100),
        [](uint16_t h) { return cnc_diagnoss(h, 100, -1, 16, &rec); },
        range(cnc_diagnosr, 101, 104),
        [](uint16_t h) { return cnc_rdparam_ext(h, numbers, 2, ext); },
        [](uint16_t h) { return cnc_rddiag_ext(h, diags, 2, ext); },
        [](uint16_t h) { HsParamRequest r; return cnc_rdhsprminfo(h, 1020, &r); },
        [](uint16_t h) {
            HsParamRequest r{};
            r.wNumber = 1002;
            r.wLength = 8;
            return cnc_rdhsparam(h, 1, &r, buffer);
        },
        [](uint16_t h) {
            HsParamRequest r{};
            r.wNumber = 1000;
            r.wLength = 8;
            return cnc_rdhsparamm(h, 1, &r, buffer);
        },
        [](uint16_t h) { uint16_t f; return cnc_rdcdslctprmm(h, 1, &f, &cut); },
        [](uint16_t h) { return cnc_cdautoset(h, 0, 3); },
        [](uint16_t h) { return cnc_set_cutcnd_exval(h); },
        [](uint16_t h) { return cnc_set_smth_exval(h); },
        [](uint16_t h) { return cnc_preset_prm(h, 1, buffer); },
        [](uint16_t h) { return cnc_validate_prm(h, 1); },
        [](uint16_t h) { return cnc_cancel_prm(h, 1); },
        [](uint16_t h) { return cnc_wrftl(h, 1, 2); },
        [](uint16_t h) { return cnc_rdcncid(h, words); },
        [](uint16_t h) { int16_t n = 4; return cnc_sramstat(h, 0, &n, sram); },
        [](uint16_t h) { DravelRecord d; return cnc_rddravel(h, &d); },
        [](uint16_t h) { uint8_t b; return cnc_rdenblinfo(h, &b); },
        [](uint16_t h) { uint8_t b; return cnc_rdcenblinfo(h, &b); },
        [](uint16_t h) { int32_t a, b; return cnc_rdzofsmes(h, 1, 2, 3, &a, &b); },
        [](uint16_t h) { int32_t d[2]; return cnc_rdtldata(h, d); },
        [](uint16_t h) { return cnc_wrtldata(h, 1, 2, 3); },
        [](uint16_t h) { int32_t c[6]; return cnc_rdcenter(h, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]); },
        [](uint16_t h) { return cnc_rdpalaxis(h, 1, words); },
    };
    return exports;
}

constexpr size_t kExports = 49;
constexpr size_t kPerGroup = 1;  // one export per test: each stays well inside the time-out of a sanitizer run

class SettingsSweep : public SettingsTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(SettingsSweep, ExportsPassTheLinkFaultSweep) {
    std::vector<ParamDef> params = standard_params();
    params.push_back({9909, sim::ParamType::Byte, ParamKind::Common, 0, {8}});
    params.push_back({9925, sim::ParamType::Byte, ParamKind::Common, 0, {8}});
    params.push_back({13634, sim::ParamType::Byte, ParamKind::Common, 0, {0}});
    // Neighbours of the numbers the calls start at, so that the walks to the
    // previous and next numbers stay short and the sweeps small.
    params.push_back({999, sim::ParamType::Byte, ParamKind::Common, 0, {0}});
    for (int32_t n : {2999, 3002, 3003}) params.push_back({n, sim::ParamType::Byte, ParamKind::Common, sim::kParamAttrSetting, {0}});
    start(standard_model(), params, standard_diags());
    cnc_freelibhndl(handle);
    handle = 0;
    const std::vector<std::function<int16_t(uint16_t)>> exports = export_calls();
    ASSERT_EQ(exports.size(), kExports);
    for (size_t i = GetParam() * kPerGroup; i < (GetParam() + 1) * kPerGroup && i < kExports; ++i) {
        SCOPED_TRACE(i);
        const uint16_t h = open();
        EXPECT_EQ(exports[i](h), 0) << "the export works before the sweep";
        cnc_freelibhndl(h);
        testsupport::link_fault_sweep(*lib, exports[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, SettingsSweep, ::testing::Range<size_t>(0, (kExports + kPerGroup - 1) / kPerGroup));

}  // namespace
