// The requests each export of the family sends, or that it sends none.
#include <gtest/gtest.h>

#include "tests/offsets/work_fixture.h"
#include "tests/support/requests.h"

namespace {

using namespace offsetstest;
using testsupport::RequestCase;

// Checks what the exports put on the wire: a table gives, for each call, the exact requests
// expected and the return code, and an empty list means the call must answer without sending
// anything. A small helper builds the expected payload bytes, and the shared checker runs the
// table on the fixture's controller and handle. The rows share local records and buffers by
// reference, so their order matters: a read can leave values that a later write sends.
constexpr uint32_t kMinus1 = 0xFFFFFFFFu;

// Lays each word out with its high byte first, the order the expected payloads use. For example
// 1234 is 0x4D2 and becomes 00 00 04 D2, so the four words {1234, 3, 1, 1} of the wrzofs row give
// 16 bytes.
std::vector<uint8_t> be_words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words) {
        // The shift count has to be signed: after the last byte it goes from 0 to -8 and ends the
        // loop, where an unsigned count would wrap and never fall below zero.
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
    }
    return out;
}

class WorkRequests : public OffsetsTest {};

TEST_F(WorkRequests, EveryExportSendsItsRequests) {
    const int32_t values[6] = {1, 2, 3, 4, 5, 6};
    ZofsRecord z{};
    // Holds an 8-byte header and 8 numbers of 32 axis slots, 1032 bytes, which still fits the
    // 16-bit length argument. Being static it starts as zeros.
    static uint8_t range[8 + 4 * 32 * 8];
    auto* rr = reinterpret_cast<ZofsRangeRecord*>(range);
    // Rewrites only the first 8 bytes. The values behind them are whatever earlier rows left
    // there, which is why the write rows that use this buffer list a count but no payload bytes.
    auto header = [rr](int16_t first, int16_t axis, int16_t last) {
        const int16_t h[4] = {first, axis, last, 0};
        std::memcpy(rr, h, sizeof h);
    };
    // The read rows overwrite these values, and the write rows then send what was read. The first
    // write row sets the axis back to -1, and the five after it depend on that to send three
    // entries.
    WksftRecord shift{0, -1, {4, 5, 6}};
    InputRangeRecord ir{};
    MgrpRecord groups[20];
    // Asks for 40 groups from 480, but the expected request carries 20, ending at group 499. The
    // read row meets the same end: 20 groups from 495 become 5.
    MgrpWriteRecord mw{480, 0, 40, {}};
    ActFixofsRecord act{};
    JogMdiRecord jog{};
    // Shared by several rows as output and, for rdmgrpdata, as input too. That row sets it to 20
    // just before its call, because rdzofsinfo has already written its own count here.
    int16_t count = 0;
    int32_t words[3];
    // Taken from the model so that the boundary rows follow its size. Writing s - 1 to s covers
    // the last standard number and the first additional one, hence two commands, and the range
    // query for s + 1 is expected to carry index 1 within the additional table.
    const int16_t s = static_cast<int16_t>(offsets.standard);
    // A row holds a name, the call, the expected requests and the return code. In rdintchk the
    // axis -1 appears as kMinus1 because request arguments are unsigned words. In wrjogmdi the
    // text "G01" counts 4 elements, since its closing zero is sent as well.
    const std::vector<RequestCase> cases = {
        // Volumetric compensation.
        {"rdvolc", [&](uint16_t h) { VolcRangeRecord r{5, 2, 6, 1, 0, 1, {}}; int32_t v[6]; return cnc_rdvolc(h, &r, v); },
         {{0, 0x100D, {0, 5, 6}, 1, 2}}, 0},
        {"wrvolc", [&](uint16_t h) { VolcRangeRecord r{10, 2, 10, 3, 0, 1, {}}; return cnc_wrvolc(h, &r, values); },
         {{1, 0x2014, {10, 1, 2}, 1, 2, be_words({1, 2})}}, 0},
        {"rdvolccomp", [&](uint16_t h) { return cnc_rdvolccomp(h, words); }, {}, 0},
        {"dvpunchvolc", [](uint16_t h) { return cnc_dvpunchvolc(h, 0); }, {{1, 0x20E1, {0, 0, 0}, 4, 0}}, 0},
        {"dvreadvolc", [](uint16_t h) { return cnc_dvreadvolc(h, 0); }, {{1, 0x20E0, {0, 0, 0}, 4, 0}}, 0},
        // Work zero offsets: reads from memory, writes by entries.
        {"rdzofs", [&](uint16_t h) { return cnc_rdzofs(h, 1, -1, 16, &z); }, {}, 0},
        {"rdzofs_bg", [&](uint16_t h) { return cnc_rdzofs_bg(h, 1, -1, 16, &z); }, {}, 0},
        {"wrzofs", [&](uint16_t h) { z = ZofsRecord{1, 2, {1234}}; return cnc_wrzofs(h, 8, &z); },
         {{1, 0x2015, {0, 0, 0}, 6, 1, be_words({1234, 3, 1, 1})}}, 0},
        {"rdzofsr", [&](uint16_t h) { return cnc_rdzofsr(h, 0, -1, 1, sizeof range, rr); }, {}, 0},
        {"rdzofsr_bg", [&](uint16_t h) { return cnc_rdzofsr_bg(h, 0, -1, 1, sizeof range, rr); }, {}, 0},
        {"wrzofsr", [&](uint16_t h) { header(static_cast<int16_t>(s - 1), 1, s); return cnc_wrzofsr(h, 16, rr); },
         {{1, 0x2015, {0, 0, 0}, 6, 1}, {1, 0x2016, {0, 0, 0}, 6, 1}}, 0},
        {"rdzofsinfo", [&](uint16_t h) { return cnc_rdzofsinfo(h, &count); }, {}, 0},
        {"zofs_rnge standard", [&](uint16_t h) { return cnc_zofs_rnge(h, 2, 3, &ir); }, {{0, 0x1079, {2, 2, 0}, 0, 0}}, 0},
        {"zofs_rnge additional", [&](uint16_t h) { return cnc_zofs_rnge(h, static_cast<int16_t>(s + 1), 1, &ir); },
         {{0, 0x107A, {0, 1, 0}, 0, 0}}, 0},
        // Work shift.
        {"rdwkcdshft", [&](uint16_t h) { return cnc_rdwkcdshft(h, -1, 16, &shift); }, {}, 0},
        {"rdwkcdshft2", [&](uint16_t h) { return cnc_rdwkcdshft2(h, -1, 16, 1, &shift); }, {}, 0},
        {"rdwkcdshft3", [&](uint16_t h) { return cnc_rdwkcdshft3(h, 1, -1, 16, &shift); }, {}, 0},
        {"rdwkcdsfms", [&](uint16_t h) { return cnc_rdwkcdsfms(h, -1, 16, &shift); }, {}, 0},
        {"rdwkcdsfms2", [&](uint16_t h) { return cnc_rdwkcdsfms2(h, -1, 16, 0, &shift); }, {}, 0},
        {"rdwkcdsfms3", [&](uint16_t h) { return cnc_rdwkcdsfms3(h, 0, -1, 16, &shift); }, {}, 0},
        {"rdwkcdshft_bg", [&](uint16_t h) { return cnc_rdwkcdshft_bg(h, -1, 16, &shift); }, {}, 0},
        {"wrwkcdshft", [&](uint16_t h) { shift.wAxis = -1; return cnc_wrwkcdshft(h, 16, &shift); },
         {{1, 0x2073, {0, 0, 0}, 6, 3}}, 0},
        {"wrwkcdshft2", [&](uint16_t h) { return cnc_wrwkcdshft2(h, 1, 16, &shift); }, {{1, 0x2073, {0, 0, 0}, 6, 3}}, 0},
        {"wrwkcdshft3", [&](uint16_t h) { return cnc_wrwkcdshft3(h, 0, 16, &shift); }, {{1, 0x2073, {0, 0, 0}, 6, 3}}, 0},
        {"wrwkcdsfms", [&](uint16_t h) { return cnc_wrwkcdsfms(h, 16, &shift); }, {{1, 0x20E8, {0, 0, 0}, 6, 3}}, 0},
        {"wrwkcdsfms2", [&](uint16_t h) { return cnc_wrwkcdsfms2(h, 1, 16, &shift); }, {{1, 0x20E8, {0, 0, 0}, 6, 3}}, 0},
        {"wrwkcdsfms3", [&](uint16_t h) { return cnc_wrwkcdsfms3(h, 0, 16, &shift); }, {{1, 0x20E8, {0, 0, 0}, 6, 3}}, 0},
        {"wksft_rnge", [&](uint16_t h) { return cnc_wksft_rnge(h, 2, &ir); }, {{0, 0x107B, {1, 0, 0}, 0, 0}}, 0},
        // M-code groups and interference sets.
        {"rdmgrpdata", [&](uint16_t h) { count = 20; return cnc_rdmgrpdata(h, 495, &count, groups); },
         {{0, 0x1069, {495, 5, 0}, 0, 0}}, 0},
        {"wrmgrpdata", [&](uint16_t h) { return cnc_wrmgrpdata(h, &mw); }, {{1, 0x2089, {480, 20, 0}, 1, 20}}, 0},
        {"rdexecmcode", [](uint16_t h) { return cnc_rdexecmcode(h, 0, nullptr, nullptr); }, {}, 1},
        {"rdrstrmcode", [](uint16_t h) { return cnc_rdrstrmcode(h, 0, nullptr, nullptr); }, {}, 1},
        {"rdintchk", [&](uint16_t h) { return cnc_rdintchk(h, 1, -1, 2, sizeof range, rr); },
         {{0, 0x106E, {1, 2, kMinus1}, 5, 16}}, 0},
        {"wrintchk", [&](uint16_t h) { header(1, 0, 3); return cnc_wrintchk(h, 20, rr); },
         {{1, 0x2090, {1, 3, 0}, 5, 3}}, 0},
        {"rdintinfo", [&](uint16_t h) { return cnc_rdintinfo(h, &count); }, {}, 0},
        // Contour tuning.
        {"hpccatset", [](uint16_t h) { return cnc_hpccatset(h); }, {{1, 0x2055, {0, 0, 0}, 1, 0}}, 0},
        {"hpccattune", [&](uint16_t h) { return cnc_hpccattune(h, 7, &count); }, {{1, 0x2054, {7, 0, 0}, 1, 0}}, 0},
        {"hpccactfine", [&](uint16_t h) { return cnc_hpccactfine(h, &count); }, {}, 0},
        {"hpccselfine", [](uint16_t h) { return cnc_hpccselfine(h, 9); }, {{1, 0x2053, {9, 0, 0}, 1, 0}}, 0},
        // Fixture offsets.
        {"rdactfixofs", [&](uint16_t h) { return cnc_rdactfixofs(h, -1, &act); },
         {{0, 0x0025, {0, 0, 0}, 0, 0}, {0, 0x0026, {0, 2, 0}, 0, 0}}, 0},
        {"rdfixofs", [&](uint16_t h) { return cnc_rdfixofs(h, 1, -1, 1, sizeof range, rr); },
         {{0, 0x101F, {0, 0, 0}, 6, 3}}, 0},
        {"wrfixofs", [&](uint16_t h) { header(2, 1, 2); return cnc_wrfixofs(h, 12, rr); },
         {{1, 0x201F, {0, 0, 0}, 6, 1}}, 0},
        // Jog-MDI data.
        {"rdjogmdi", [&](uint16_t h) { return cnc_rdjogmdi(h, &jog); }, {{0, 0x1081, {0, 0, 0}, 8, 640}}, 0},
        {"wrjogmdi", [](uint16_t h) { return cnc_wrjogmdi(h, "G01"); },
         {{1, 0x209A, {0, 0, 0}, 4, 4, std::vector<uint8_t>{'G', '0', '1', 0}}}, 0},
        {"wrjogmdiclr", [](uint16_t h) { return cnc_wrjogmdiclr(h); }, {{1, 0x209B, {0, 0, 0}, 0, 0}}, 0},
    };
    // Catches a row that is dropped or added by accident: 44 exports have one row each and the
    // second input-range row makes 45. It does not stop the test, so the rows still run when the
    // number is off.
    EXPECT_EQ(cases.size(), 45u);  // every export, the input range twice
    // Has to run inside this function, as the lambdas hold references to the locals above.
    testsupport::expect_requests(ctrl(), handle, cases);
}

}  // namespace
