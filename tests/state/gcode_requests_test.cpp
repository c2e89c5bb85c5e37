// The requests of the G-code, commanded-value, compensation, 3-D,
// five-axis and preset exports (or that they send none).
#include <gtest/gtest.h>

#include <vector>

#include "tests/state/gcode_fixture.h"
#include "tests/support/requests.h"

namespace {

using gcodetest::ExportRecords;
using gcodetest::GCodeTest;
using testsupport::RequestCase;

// The item word that clears all entries of a set: -1 as an unsigned 32-bit value.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// Lays words out as big-endian bytes, the highest byte first: 0x01020304 becomes 01 02 03 04. An
// empty list gives no bytes.
std::vector<uint8_t> be(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> b;
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(w >> s));
    return b;
}

class GCodeRequestTest : public GCodeTest {};

TEST_F(GCodeRequestTest, EachExportSendsItsRequest) {
    // Five axes make 4 the last axis index in the requests below, and bit 0x40 of parameter 9908
    // lets the five-axis exports run.
    start(sim::make_node(1, 5, 1),
          {statetest::common_param(9908, 0x40), statetest::axis_param(3115, {0, 0, 0, 0, 0}),
           statetest::axis_param(3132, {0, 0, 0, 0, 0})});
    ExportRecords records{};
    // The names bind by position to the members of ExportRecords, so a member added to that struct
    // needs a name here at the same place, or this line no longer compiles. The binding is a
    // reference: the rows write into records itself.
    auto& [g, modal, cmd, count, value, value_l, number, first, second, block, rad, len, fix, rot, cnv, mir, scl, tofs, tip, pulse, change, items, named, manual, overlap, next, movrlap, pos] = records;
    // Axis 2 of the record goes out as index 1, so both presets expect 1 as first and last index.
    // Their length of 8 is the 4 bytes ahead of the values plus one value.
    pos.wAxis = 2;
    pos.iData[0] = 9;
    const std::vector<uint32_t> zero_pair = {0, 0};
    // A clear sends one pair of zero words, eight bytes, with the entry first and the set third.
    // The entry is the export's item after translation: 3-D item 9 is position 3 of set 2 and
    // becomes entry 2, while item 4 of cnc_clr5axpls becomes entry 0.
    const auto clear = [&](uint32_t item, uint32_t set) {
        return testsupport::ExpectedRequest{1, 0x2026, {item, 0, set}, 5, 1, be(zero_pair)};
    };
    // A row holds a name, the call, the requests it must send in order and, in most rows, the
    // result. An empty request list means that the call must send none, as with the null record,
    // which is refused with 5 beforehand. The pulse rows ask for indexes 0 to 5, one beyond the
    // five axes, because the offset change is the sixth entry. Cancelling the overlap of all axes
    // sends five zero pairs, ten words, where a single-axis request counts 1.
    const std::vector<RequestCase> cases = {
        // Direct data-table readers.
        {"G codes", [&](uint16_t hd) { count = 8; return cnc_rdgcode(hd, -1, 0, &count, g); }, {}, 0},
        {"G codes laid out", [&](uint16_t hd) { count = 8; return cnc_rdgcodem(hd, -1, 0, &count, g); }, {}, 0},
        {"modal", [&](uint16_t hd) { return cnc_modal(hd, -1, 0, &modal); }, {}, 0},
        {"modal bg", [&](uint16_t hd) { return cnc_modal_bg(hd, -2, 0, &modal); }, {}, 0},
        {"commanded", [&](uint16_t hd) { count = 8; return cnc_rdcommand(hd, -2, 0, &count, cmd); }, {}, 0},
        {"repeat", [&](uint16_t hd) { return cnc_rdrepeatval(hd, &value); }, {}},
        {"repeat ext", [&](uint16_t hd) { return cnc_rdrepeatval_ext(hd, &value, &value_l); }, {}, 0},
        {"coordinate number", [&](uint16_t hd) { return cnc_rdcoordnum(hd, &number); }, {}, 0},
        {"block status", [&](uint16_t hd) { return cnc_block_status(hd, &block); }, {}, 0},
        {"next pair", [&](uint16_t hd) { return cnc_rdhdnxt(hd, &first, &second); }, {}, 0},
        {"next distance", [&](uint16_t hd) { return cnc_nextdistance(hd, -1, sizeof next, &next); }, {}, 0},
        {"next distance bg", [&](uint16_t hd) { return cnc_nextdistance_bg(hd, -1, sizeof next, &next); }, {}, 0},
        {"overlap amounts", [&](uint16_t hd) { return cnc_rdmovrlap(hd, -1, sizeof movrlap, &movrlap); }, {}, 0},
        {"overlap amounts m", [&](uint16_t hd) { return cnc_rdmovrlapm(hd, -1, sizeof movrlap, &movrlap); }, {}, 0},
        // Compensation readouts: per-axis ones name the path's last axis.
        {"radius offset", [&](uint16_t hd) { return cnc_rdradofs(hd, &rad); }, {{0, 0x002D, {0, 0, 0}, 0, 0}}, 0},
        {"length offset", [&](uint16_t hd) { return cnc_rdlenofs(hd, &len); }, {{0, 0x002E, {0, 4, 0}, 0, 0}}, 0},
        {"fixed cycle", [&](uint16_t hd) { return cnc_rdfixcycle(hd, &fix); }, {{0, 0x002F, {0, 0, 0}, 0, 0}}, 0},
        {"rotation", [&](uint16_t hd) { return cnc_rdcdrotate(hd, &rot); }, {{0, 0x0030, {0, 0, 0}, 0, 0}}, 0},
        {"3-D conversion", [&](uint16_t hd) { return cnc_rd3dcdcnv(hd, &cnv); }, {{0, 0x0031, {0, 0, 0}, 0, 0}}, 0},
        {"mirror image", [&](uint16_t hd) { return cnc_rdmirimage(hd, &mir); }, {{0, 0x0032, {0, 4, 0}, 0, 0}}, 0},
        {"scaling", [&](uint16_t hd) { return cnc_rdscaling(hd, &scl); }, {{0, 0x0033, {0, 4, 0}, 0, 0}}, 0},
        {"3-D tool offset", [&](uint16_t hd) { return cnc_rd3dtofs(hd, &tofs); }, {{0, 0x0034, {0, 0, 0}, 0, 0}}, 0},
        // 3-D data, both sets; the axis numbers come from the table.
        {"3-D tool tip", [&](uint16_t hd) { return cnc_rd3dtooltip(hd, tip); },
         {{0, 0x0028, {0, 4, 1}, 0, 0}, {0, 0x0028, {0, 4, 2}, 0, 0}}, 0},
        {"3-D overlap", [&](uint16_t hd) { return cnc_rd3dmovrlap(hd, tip); },
         {{0, 0x0029, {0, 4, 1}, 0, 0}, {0, 0x0029, {0, 4, 2}, 0, 0}}, 0},
        {"3-D pulse", [&](uint16_t hd) { return cnc_rd3dpulse(hd, pulse); },
         {{0, 0x002A, {0, 5, 1}, 0, 0}, {0, 0x002A, {0, 5, 2}, 0, 0}}, 0},
        {"3-D offset change", [&](uint16_t hd) { return cnc_rd3dofschg(hd, change); },
         {{0, 0x002A, {0, 5, 1}, 0, 0}, {0, 0x002A, {0, 5, 2}, 0, 0}}, 0},
        {"3-D clear all", [&](uint16_t hd) { return cnc_clr3dplsmov(hd, -1); }, {clear(kAll, 1), clear(kAll, 2)}, 0},
        {"3-D clear item 9", [&](uint16_t hd) { return cnc_clr3dplsmov(hd, 9); }, {clear(2, 2)}, 0},
        // Five-axis data: data tables, clears of set 1.
        {"5-D tool tip", [&](uint16_t hd) { return cnc_rd5dtooltip(hd, &count, items); }, {}, 0},
        {"5-D machine", [&](uint16_t hd) { return cnc_rd5dmacmov(hd, &count, items); }, {}, 0},
        {"5-D pulse", [&](uint16_t hd) { return cnc_rd5dpulse(hd, 0, &count, named); }, {}, 0},
        {"5-axis manual", [&](uint16_t hd) { return cnc_rd5axmandt(hd, &manual); }, {}, 0},
        {"5-axis overlap", [&](uint16_t hd) { return cnc_rd5axovrlap(hd, -1, sizeof overlap, &overlap); }, {}, 0},
        {"5-D clear item 5", [&](uint16_t hd) { return cnc_clr5dplsmov(hd, 5); }, {clear(3, 1)}, 0},
        {"5-axis clear item 4", [&](uint16_t hd) { return cnc_clr5axpls(hd, 4); }, {clear(0, 1)}, 0},
        // Presets and zero requests.
        {"relative preset", [&](uint16_t hd) { return cnc_wrrelpos(hd, 8, &pos); },
         {{1, 0x2001, {1, 1, 0}, 5, 1}}, 0},
        {"work coordinate", [&](uint16_t hd) { return cnc_prstwkcd(hd, 8, &pos); },
         {{1, 0x201A, {1, 1, 0}, 5, 1}}, 0},
        {"frp", [](uint16_t hd) { return cnc_setfrp(hd, 3); }, {{1, 0x2088, {2, 2, 0}, 5, 1, be(zero_pair)}}, 0},
        {"cancel overlap", [](uint16_t hd) { return cnc_canmovrlap(hd, -1); },
         {{1, 0x201B, {0, 4, 0}, 5, 5, be(std::vector<uint32_t>(10, 0))}}, 0},
        {"null record", [](uint16_t hd) { return cnc_wrrelpos(hd, 8, nullptr); }, {}, 5},
    };
    // The cases share one handle and one set of records, so a row that depends on a count sets it
    // itself and does not rely on what an earlier row left.
    testsupport::expect_requests(ctrl(), handle, cases);
}

}  // namespace
