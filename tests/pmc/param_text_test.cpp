// The PMC parameter text: the text a path reads as, reading in pieces,
// the permission asks, writing a text back, and every refusal of the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/pmc/param_text_fixture.h"

namespace {

using namespace pmctest;

TEST_F(ParamTextTest, APathReadsAsItsText) {
    EXPECT_EQ(read_all(4096), kGoldenText);
}

TEST_F(ParamTextTest, AnyBufferGivesTheSameTextInWholeLines) {
    const std::string golden = kGoldenText;
    for (int32_t room = 20; room <= 200; ++room) {
        SCOPED_TRACE(room);
        ASSERT_EQ(pmc_rdprmstart(h), 0);
        std::string text;
        std::vector<char> buffer(static_cast<size_t>(room));
        for (int n = 0; n < 1000 && (text.empty() || text.back() != '%'); ++n) {
            int32_t length = room;
            ASSERT_EQ(pmc_rdpmcparam(h, &length, buffer.data()), 0);
            ASSERT_GT(length, 0);
            ASSERT_LE(length, room);
            // Whole lines only: a piece ends where a line ends.
            ASSERT_TRUE(buffer[static_cast<size_t>(length) - 1] == '\n' || buffer[static_cast<size_t>(length) - 1] == '%');
            text.append(buffer.data(), static_cast<size_t>(length));
        }
        int32_t length = room;
        EXPECT_EQ(pmc_rdpmcparam(h, &length, buffer.data()), -2);
        EXPECT_EQ(pmc_rdprmend(h), 0);
        ASSERT_EQ(text, golden);
    }
    // Rooms too small for the line that is due: 2 with nothing written.
    for (int32_t room : {1, 19}) {
        ASSERT_EQ(pmc_rdprmstart(h), 0);
        char buffer[20];
        int32_t length = 2;
        ASSERT_EQ(pmc_rdpmcparam(h, &length, buffer), 0);  // "%\n"
        length = room;
        EXPECT_EQ(pmc_rdpmcparam(h, &length, buffer), 2);
        EXPECT_EQ(length, 0);
        length = 0;
        EXPECT_EQ(pmc_rdpmcparam(h, &length, buffer), 2);
        EXPECT_EQ(pmc_rdprmend(h), 0);
    }
    int32_t length = 1;
    char one = 0;
    ASSERT_EQ(pmc_rdprmstart(h), 0);
    EXPECT_EQ(pmc_rdpmcparam(h, &length, &one), 2);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(pmc_rdprmend(h), 0);
}

TEST_F(ParamTextTest, ThePermissionIsAskedEveryTwentyLines) {
    ASSERT_EQ(pmc_rdprmstart(h), 0);
    ASSERT_EQ(permission.modes.size(), 1u);
    // A refusal does not stop reading.
    permission.status = 38;
    permission.detail_number = 3;
    permission.detail_data = 4;
    std::vector<char> buffer(24);
    std::vector<bool> asked, due;
    for (int n = 0; n < 100; ++n) {
        const uint16_t lines = state()->wLineCount;
        const size_t before = permission.modes.size();
        int32_t length = 24;
        const int16_t rc = pmc_rdpmcparam(h, &length, buffer.data());
        if (rc == -2) break;
        ASSERT_EQ(rc, 0);
        due.push_back(lines % 20 == 0);
        asked.push_back(permission.modes.size() == before + 1);
    }
    EXPECT_EQ(asked, due);
    EXPECT_GE(std::count(due.begin(), due.end(), true), 3);  // lines 0, 20 and 40 at least
    EXPECT_EQ(pmc_rdprmend(h), 0);
}

TEST_F(ParamTextTest, WritingTheTextBackRestoresThePath) {
    const std::string text = read_all(4096);
    ASSERT_EQ(text, kGoldenText);
    const std::vector<uint8_t> before = memory();
    // Wipe what the text carries, then write it back.
    put(6, 0, 0, std::vector<uint8_t>(6, 0x5A));
    put(7, 0, 904, std::vector<uint8_t>(4, 0x5A));
    for (uint32_t first : {0u, 2u, 6u, 10u, 12u}) put(9, 0, first, {0x5A, 0x5A});
    put(12, 0, 0, std::vector<uint8_t>(4, 0x5A));
    set_groups({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    ASSERT_NE(memory(), before);
    const Written w = write_all(text);
    EXPECT_EQ(w.write, 0);
    EXPECT_EQ(w.taken, static_cast<int32_t>(text.size()));
    EXPECT_EQ(w.end, 0);
    EXPECT_EQ(w.detail.wNumber, 0);
    EXPECT_EQ(memory(), before);
}

// A caller that hands the text over as it comes, in pieces of 1 to 100
// characters: a call that ends inside a line takes the lines before it and
// gives 0, the cut line waits for the next call, and the text ends clean.
TEST_F(ParamTextTest, TheTextWrittenInPiecesEndsWithoutError) {
    const std::string text = read_all(4096);
    ASSERT_EQ(text, kGoldenText);
    const std::vector<uint8_t> before = memory();
    for (size_t piece = 1; piece <= 100; ++piece) {
        SCOPED_TRACE(piece);
        put(6, 0, 0, std::vector<uint8_t>(6, 0x5A));
        put(12, 0, 0, std::vector<uint8_t>(4, 0x5A));
        ASSERT_EQ(pmc_wrprmstart(h), 0);
        std::string pending;
        size_t given = 0, taken = 0;
        int16_t r = 0;
        while (r == 0 && given < text.size()) {
            const size_t n = std::min(piece, text.size() - given);
            pending.append(text, given, n);
            given += n;
            // Handed over once it holds a line's end.
            if (pending.find('\n') == std::string::npos && given < text.size()) continue;
            std::vector<char> copy(pending.begin(), pending.end());
            int32_t length = static_cast<int32_t>(copy.size());
            r = pmc_wrpmcparam(h, &length, copy.data());
            ASSERT_GE(length, 0);
            pending.erase(0, static_cast<size_t>(length));
            taken += static_cast<size_t>(length);
        }
        EXPECT_EQ(r, 0);
        EXPECT_EQ(taken, text.size());
        EXPECT_EQ(pmc_wrprmend(h), 0);
        EXPECT_EQ(memory(), before);
    }
}

// A call that cannot take its first line gives 5 with code 2: a line longer
// than a line can be, or a piece cut inside its first line.
TEST_F(ParamTextTest, ACallThatCannotTakeItsFirstLineGivesCodeTwo) {
    const std::string head = "%\n(PMC=ABCD, MSID=1)\n";
    for (const std::string& rest : {std::string("N600002 P123456789012345678901234\n"), std::string("N600002 P1")}) {
        SCOPED_TRACE(rest);
        const std::vector<uint8_t> before = memory();
        const std::string text = head + "N600000 P1 \n" + rest;
        ASSERT_EQ(pmc_wrprmstart(h), 0);
        std::vector<char> copy(text.begin(), text.end());
        int32_t length = static_cast<int32_t>(copy.size());
        EXPECT_EQ(pmc_wrpmcparam(h, &length, copy.data()), 0);
        EXPECT_EQ(static_cast<size_t>(length), text.size() - rest.size());
        int32_t again = static_cast<int32_t>(rest.size());
        EXPECT_EQ(pmc_wrpmcparam(h, &again, copy.data() + length), 5);
        EXPECT_EQ(again, 0);
        EXPECT_EQ(pmc_wrprmend(h), 5);
        PmcDetailError e{};
        pmc_getdtailerr(h, &e);
        EXPECT_EQ(e.wNumber, 2);
        EXPECT_EQ(e.wData, 3);
        EXPECT_EQ(memory(), before);
    }
}

TEST_F(ParamTextTest, AFiveCharacterTypeNameStillWritesBack) {
    objects.type_name = "simpmc-a";
    const std::string text = read_all(4096);
    ASSERT_EQ(text.substr(0, 22), "%\n(PMC=SIMPM, MSID=1)\n");
    EXPECT_EQ(write_all(text).end, 0);
    // Texts that name the first four characters stay valid.
    EXPECT_EQ(write_all("%\n(PMC=SIMP, MSID=1)\n%").end, 0);
    const Written w = write_all("%\n(PMC=SIMPMC, MSID=1)\n%");
    EXPECT_EQ(w.end, 5);
    EXPECT_EQ(w.detail.wNumber, 5);
}

TEST_F(ParamTextTest, EachBadLineGivesItsCodeAndLineAndWritesNothing) {
    const std::string head = "%\n(PMC=ABCD, MSID=1)\n";
    struct Case {
        std::string text;
        uint16_t code;
        uint16_t line;
    } cases[] = {
        {"%x\n", 1, 0},
        {"\n", 1, 0},
        {"%\n(PMX=ABCD,MSID=1)\n", 3, 1},
        {"%\n(PMC=ABCE,MSID=1)\n", 4, 1},
        {"%\n(PMC=ABCD;MSID=1)\n", 5, 1},
        {"%\n(PMC=ABCD,MSIX=1)\n", 6, 1},
        {"%\n(PMC=ABCD,MSID=2)\n", 7, 1},
        {"%\n(PMC=ABCD,MSID=1]\n", 8, 1},
        {"%\n(PMC=AB\n", 4, 1},
        {head + "X600002 P1\n", 9, 2},
        {head + "\n", 9, 2},
        {head + "N60A002 P1\n", 10, 2},
        {head + "N60\n", 10, 2},
        {head + "N700000 P1\n", 11, 2},
        {head + "N650000 P1\n", 12, 2},
        {head + "N630034 P1\n", 13, 2},
        {head + "N630001 P1\n", 14, 2},
        {head + "N630007 P1\n", 14, 2},
        {head + "N600002 Q1\n", 15, 2},
        {head + "N600002\n", 15, 2},
        {head + "N600002 P1x\n", 16, 2},
        {head + "N600002 P2147483648\n", 16, 2},
        {head + "N600002 P-2147483649\n", 16, 2},
        {head + "N620005 P1000000\n", 17, 2},
        {head + "N620005 P10000002\n", 16, 2},
        {head + "N600100 P1\n", 18, 2},
        {head + "N630000 P101\n", 19, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<uint8_t> before = memory();
        const Written w = write_all(c.text);
        EXPECT_EQ(w.write, 5);
        EXPECT_EQ(w.end, 5);
        EXPECT_EQ(w.detail.wNumber, c.code);
        EXPECT_EQ(w.detail.wData, c.line);
        // The lines before the bad one are taken (and written) ...
        size_t taken = 0;
        for (uint16_t k = 0; k < c.line; ++k) taken = c.text.find('\n', taken) + 1;
        EXPECT_EQ(w.taken, static_cast<int32_t>(taken));
        // ... the bad one writes nothing (the one good T line writes its own value).
        EXPECT_EQ(memory(), before);
    }
}

TEST_F(ParamTextTest, LinesWriteWhatTheyCarry) {
    const std::string head = "%\n(PMC=ABCD, MSID=1)\n";
    EXPECT_EQ(write_all(head + "N600002 P-1\n").end, 0);
    EXPECT_EQ(get(6, 2, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    // Spaces anywhere are ignored.
    EXPECT_EQ(write_all(head + "N6 00002 P 1 2\n").end, 0);
    EXPECT_EQ(get16(6, 2), 12);
    // A field line only keeps its value; the StartAdr line writes the group.
    const uint32_t table = sim::cntl_table_link(layout(), 0, false);
    const std::vector<uint8_t> groups = sim::cntl_table_bytes(node0(), table, 2 + 8 * 4);
    ASSERT_EQ(pmc_wrprmstart(h), 0);
    std::string line = head + "N630003 P2\n";
    int32_t n = static_cast<int32_t>(line.size());
    EXPECT_EQ(pmc_wrpmcparam(h, &n, line.data()), 0);
    EXPECT_EQ(sim::cntl_table_bytes(node0(), table, 2 + 8 * 4), groups);
    EXPECT_EQ(state()->astPmcControl[0].DataType, 2);
    line = "N630006 P0\n";
    n = static_cast<int32_t>(line.size());
    EXPECT_EQ(pmc_wrpmcparam(h, &n, line.data()), 0);
    EXPECT_EQ(sim::cntl_table_bytes(node0(), table, 2 + 8 * 4)[3], 2);  // group 1's DataType
    // The last line ends the text; what follows it is accepted and ignored.
    line = "%\nN600000 P7\n";
    n = static_cast<int32_t>(line.size());
    EXPECT_EQ(pmc_wrpmcparam(h, &n, line.data()), 0);
    EXPECT_EQ(n, static_cast<int32_t>(line.size()));
    EXPECT_EQ(get(6, 0, 1)[0], 1);
    n = 2;
    EXPECT_EQ(pmc_wrpmcparam(h, &n, "%\n"), -2);
    EXPECT_EQ(pmc_wrprmend(h), 0);
    // A D byte no group holds is accepted and writes nothing.
    const std::vector<uint8_t> before = memory();
    EXPECT_EQ(write_all(head + "N640004 P9\n").end, 0);
    EXPECT_EQ(memory(), before);
}

TEST_F(ParamTextTest, ExtraRelayLinesOnlyForUnitTypeOneWithK906Bit3Clear) {
    put(7, 0, 906, {0x08});
    const std::string text = read_all(4096);
    EXPECT_EQ(text.find("N69"), std::string::npos);
    EXPECT_NE(text.find("N640010"), std::string::npos);
    // The skipped section is no line: the count the permission asks follow
    // is the count of lines the caller got.
    ASSERT_EQ(pmc_rdprmstart(h), 0);
    std::vector<char> buffer(4096);
    int32_t length = 4096;
    ASSERT_EQ(pmc_rdpmcparam(h, &length, buffer.data()), 0);
    const std::string whole(buffer.data(), static_cast<size_t>(length));
    ASSERT_EQ(whole, text);
    EXPECT_EQ(state()->wLineCount, std::count(whole.begin(), whole.end(), '\n') + 1);
    EXPECT_EQ(pmc_rdprmend(h), 0);
    put(7, 0, 906, {0xF7});
    EXPECT_NE(read_all(4096).find("N690003 P0 \n%"), std::string::npos);
    // Path 1 (unit type 9): no E snapshot, and its empty areas give one line each.
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    const std::string other = read_all(4096);
    EXPECT_EQ(other,
              "%\n(PMC=ABCD, MSID=9) \nN600000 P0 \nN610000 P0 \nN620000 P00000000\nN630000 P0 \n%");
}

TEST_F(ParamTextTest, TheTransferHasOneOwnerAndOneEnd) {
    char buffer[64];
    int32_t n = 64;
    EXPECT_EQ(pmc_rdpmcparam(h, &n, buffer), 1);
    EXPECT_EQ(pmc_wrpmcparam(h, &n, "%\n"), 1);
    EXPECT_EQ(pmc_rdprmend(h), 1);
    EXPECT_EQ(pmc_wrprmend(h), 1);
    ASSERT_EQ(pmc_rdprmstart(h), 0);
    EXPECT_EQ(pmc_rdprmstart(h), -1);
    EXPECT_EQ(pmc_wrprmstart(h), -1);
    EXPECT_EQ(pmc_rdpmcparam(h, nullptr, buffer), 5);
    // Another unit type on the current path: 11, kept as the transfer's error.
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    n = 64;
    EXPECT_EQ(pmc_rdpmcparam(h, &n, buffer), 11);
    EXPECT_EQ(detail_pair().wNumber, 0);
    ASSERT_EQ(pmc_select_pmc(h, 0), 0);
    // Either end ends either transfer.
    EXPECT_EQ(pmc_wrprmend(h), 11);
    EXPECT_EQ(detail_pair().wNumber, 1);
    EXPECT_EQ(pmc_rdprmend(h), 1);
    // A handle closed with its transfer open takes the transfer with it.
    const uint16_t other = open();
    ASSERT_EQ(pmc_wrprmstart(other), 0);
    EXPECT_NE(hwa(other)->pParamTextState, nullptr);
    pmc::PmcHandleWorkArea* area = hwa(other);
    cnc_freelibhndl(other);
    EXPECT_EQ(area->pParamTextState, nullptr);
}

TEST_F(ParamTextTest, TheControllerDecidesOnTheStartAndTheSnapshotMustFit) {
    struct Case {
        uint32_t status;
        uint16_t number, data;
        int16_t read, write;
    } cases[] = {
        {0, 0, 0, 0, 0},    {38, 3, 4, 0, 9},  {38, 3, 5, 0, 9},   {38, 3, 6, 0, 13},
        {38, 3, 7, 0, 13},  {38, 3, 1, 0, -6}, {38, 2, 4, 0, -6}, {25, 1, 0, -6, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << "/" << c.number << "/" << c.data);
        permission = {c.status, c.number, c.data, {}};
        EXPECT_EQ(pmc_rdprmstart(h), c.read);
        if (c.read == 0) {
            EXPECT_EQ(pmc_rdprmend(h), 0);
        }
        EXPECT_EQ(pmc_wrprmstart(h), c.write);
        if (c.write == 0) {
            EXPECT_EQ(pmc_wrprmend(h), 0);
        }
        EXPECT_EQ(hwa(h)->pParamTextState, nullptr);
    }
    permission = {};
    // More groups than the snapshot holds.
    set_groups({});
    sim::put_cntl_groups(node0(), sim::cntl_table_link(layout(), 0, false), 101, {});
    EXPECT_EQ(pmc_rdprmstart(h), -6);
    EXPECT_EQ(hwa(h)->pParamTextState, nullptr);
    seed();
    // A type name that cannot be read fails the start with that read's result.
    server.on(20, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({}, 25); });
    EXPECT_EQ(pmc_rdprmstart(h), 5);
    EXPECT_EQ(hwa(h)->pParamTextState, nullptr);
}

TEST_F(ParamTextTest, AnItemThatCannotBeReadEndsTheCall) {
    // Group 3 runs past the D area: its item at 14 is cut to the area's end,
    // byte 16 cannot be read.
    set_groups({{0x81, 1, 4, 0}, {0x00, 3, 2, 6}, {0x00, 2, 8, 10}});
    put(9, 0, 14, {0x34, 0x12});
    int16_t rc = 0;
    EXPECT_EQ(read_all(4096, &rc), "");
    EXPECT_EQ(rc, -6);
    ASSERT_EQ(pmc_rdprmstart(h), 0);
    std::vector<char> buffer(4096);
    int32_t n = 4096;
    EXPECT_EQ(pmc_rdpmcparam(h, &n, buffer.data()), -6);
    const std::string text(buffer.data(), static_cast<size_t>(n));
    EXPECT_NE(text.find("N640014 P4660\n"), std::string::npos) << text;
    EXPECT_EQ(pmc_rdprmend(h), -6);
}

}  // namespace
