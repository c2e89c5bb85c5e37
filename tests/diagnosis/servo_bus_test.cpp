// The servo bus: list chunking at both levels, the end and range rules, a
// bus whose layout request failed at open, and what the axis write sends.
#include <gtest/gtest.h>

#include "src/servo/servo.h"
#include "tests/diagnosis/servo_fixture.h"

namespace {

using servotest::ServoTest;

// Records asked per logged request (argument 2).
std::vector<uint32_t> asked(const std::vector<sim::MailboxCall>& log) {
    std::vector<uint32_t> out;
    for (const auto& c : log) out.push_back(c.args[1]);
    return out;
}

TEST_F(ServoTest, AmplifierListsAreCutByTheLineAndChunkedAtBothLevels) {
    start();
    VrexAmpRecord recs[100] = {};
    int16_t count = 20;
    clear_log();
    EXPECT_EQ(cnc_rdvrex_amp(handle, 1, 4, &count, recs), 0);
    // From slave 4 of 10 there are 10 - 4 + 1 = 7 left, so the 20 asked are cut before the request
    // goes out and count returns the real number.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(asked(log()), (std::vector<uint32_t>{7}));
    EXPECT_EQ(recs[0].wWord1, 104);  // slave 4 of line 1, host order
    EXPECT_EQ(recs[6].wWord1, 110);
    const std::vector<uint8_t> wire = sim::vrex_wire(42, 104);
    // The wire holds words high byte first, so the expected host word is put together from bytes
    // 36 and 37; a single byte such as wire[4] is copied as it is.
    EXPECT_EQ(recs[0].wWord3, (wire[36] << 8) | wire[37]);
    EXPECT_EQ(recs[0].cBytes1[0], wire[4]);

    count = 100;
    clear_log();
    EXPECT_EQ(cnc_rdvrex_amp(handle, 2, 1, &count, recs), 0);
    EXPECT_EQ(count, 100);
    // The first front call takes 22 + 22 + 22 + 7 = 73 records and the second the remaining 22 + 5
    // = 27. The short 7 in the middle marks the border between the two calls.
    EXPECT_EQ(asked(log()), (std::vector<uint32_t>{22, 22, 22, 7, 22, 5}));
    EXPECT_EQ(args()[4][0], 74u);  // the front's second call starts after the 73 asked
    EXPECT_EQ(recs[99].wWord1, 300);
}

// A first number past the end gives 3 when it is the caller's own, and count then keeps its value.
// Met by a later chunk, after records have come, it closes the list with 0 and the count so far.
TEST_F(ServoTest, AFirstNumberPastTheEndIsRefusedOrEndsTheList) {
    // Line 1 with exactly one front call's worth of slaves: the second call
    // starts past the end, which ends the list normally.
    start_with([](sim::NodeSim&, sim::ServoSim& s) {
        s.lines[0].amps.clear();
        for (uint32_t i = 1; i <= 73; ++i) s.lines[0].amps.push_back(sim::vrex_wire(42, i));
    });
    static VrexAmpRecord recs[100];
    int16_t count = 100;
    EXPECT_EQ(cnc_rdvrex_amp(handle, 1, 1, &count, recs), 0);
    EXPECT_EQ(count, 73);
    count = 5;
    EXPECT_EQ(cnc_rdvrex_amp(handle, 1, 74, &count, recs), 3);
    EXPECT_EQ(count, 5);
    VrexPulseModuleRecord mods[5];
    EXPECT_EQ(cnc_rdvrex_plsmod(handle, 2, 21, &count, mods), 3);
    VrexAxisRecord axes[5];
    EXPECT_EQ(cnc_rdvrex_axis(handle, 4, &count, axes), 3);
    EXPECT_EQ(count, 5);
}

TEST_F(ServoTest, CountsBelowOneGiveTwoForEveryList) {
    start();
    static VrexAmpRecord amps[2];
    static VrexPulseModuleRecord mods[2];
    static VrexAxisRecord axes[2];
    static VrexMainteRecord maint[2];
    static const uint16_t numbers[2] = {1, 2};
    // Each lambda takes the count by value, so the readers get the address of a private copy and
    // one call cannot change the count of the next.
    const std::vector<std::function<int16_t(int16_t)>> calls = {
        [&](int16_t c) { return cnc_rdvrex_amp(handle, 1, 1, &c, amps); },
        [&](int16_t c) { return cnc_rdvrex_plsmod(handle, 1, 1, &c, mods); },
        [&](int16_t c) { return cnc_rdvrex_axis(handle, 1, &c, axes); },
        [&](int16_t c) { return cnc_rdvrex_mainte(handle, 1, &c, maint); },
        [&](int16_t c) { return cnc_wrvrex_axis_num(handle, 1, 1, c, numbers); },
        [&](int16_t c) { return cnc_wrvrex_axis(handle, 1, 0, c, axes); },
    };
    clear_log();
    for (size_t i = 0; i < calls.size(); ++i)
        for (int16_t c : {0, -1}) {
            SCOPED_TRACE(testing::Message() << "list " << i << " count " << c);
            EXPECT_EQ(calls[i](c), 2);
        }
    EXPECT_TRUE(log().empty());
}

TEST_F(ServoTest, ALayoutRequestThatFailedAtOpenLeavesNoLines) {
    start_with([](sim::NodeSim&, sim::ServoSim& s) { s.layout_status = 3; });
    VrexInfoRecord info;
    // The fill makes unwritten fields visible: a word that still reads 0x5A5A was not touched. A
    // caller must therefore look at wLines before reading a Line entry.
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(cnc_rdvrex_info(handle, &info), 0);
    EXPECT_EQ(info.wLines, 0);
    EXPECT_EQ(info.Line[0].wSlaves, 0x5A5A);  // nothing else written
    static VrexAmpRecord amps[2];
    static VrexPulseModuleRecord mods[2];
    static const uint16_t numbers[1] = {1};
    for (int16_t line : {1, 2, 8}) {
        int16_t count = 1;
        EXPECT_EQ(cnc_rdvrex_amp(handle, line, 1, &count, amps), 4);
        EXPECT_EQ(cnc_rdvrex_plsmod(handle, line, 1, &count, mods), 4);
        EXPECT_EQ(cnc_wrvrex_axis_num(handle, line, 1, 1, numbers), 4);
    }
}

TEST_F(ServoTest, BusInfoCopiesTheLayoutOfTheOpen) {
    start();
    VrexInfoRecord info{};
    EXPECT_EQ(cnc_rdvrex_info(handle, &info), 0);
    EXPECT_EQ(info.wLines, 2);
    EXPECT_EQ(info.Line[0].wSlaves, 10);
    EXPECT_EQ(info.Line[0].wModules, 4);
    EXPECT_EQ(info.Line[1].wSlaves, 100);
    EXPECT_EQ(info.Line[1].wModules, 20);
}

TEST_F(ServoTest, AxisWriteSendsOnlyTheSettingsWordsAndLeavesTheRecordsAlone) {
    start();
    VrexAxisRecord recs[2];
    // With 0xEE everywhere but in the settings of the first record, a byte leaking from another
    // field would show up as nonzero in the payload.
    std::memset(recs, 0xEE, sizeof recs);
    for (int w = 0; w < 7; ++w) recs[0].wSettings[w] = static_cast<uint16_t>(0x1200 + w);
    VrexAxisRecord before[2];
    std::memcpy(before, recs, sizeof recs);
    clear_log();
    ASSERT_EQ(cnc_wrvrex_axis(handle, 3, 1, 2, recs), 0);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].args[2], 1u);  // axis 3 is the last: one record goes
    const std::vector<uint8_t>& p = log()[0].payload;
    ASSERT_EQ(p.size(), 32u);
    for (size_t b = 0; b < 32; ++b) {
        SCOPED_TRACE(b);
        // The seven settings words fill bytes 16 to 29, high byte first. Word 3 is 0x1203, so byte
        // 22 is 0x12 and byte 23 is (23 - 16) / 2 = 3.
        if (b >= 16 && b < 30)
            EXPECT_EQ(p[b], b % 2 == 0 ? 0x12 : (b - 16) / 2);
        else
            EXPECT_EQ(p[b], 0);
    }
    EXPECT_EQ(std::memcmp(before, recs, sizeof recs), 0);
}

TEST_F(ServoTest, AxisReadsLeaveTheReservedBytesOfTheCallersRecords) {
    start();
    VrexAxisRecord axes[3];
    std::memset(axes, 0x77, sizeof axes);
    int16_t count = 3;
    ASSERT_EQ(cnc_rdvrex_axis(handle, 1, &count, axes), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(axes[1].wWord1, 2);
    EXPECT_EQ(axes[1].cReserved1[0], 0x77);
    EXPECT_EQ(axes[1].cReserved2[1], 0x77);
    const std::vector<uint8_t> wire = sim::vrex_wire(32, 2);
    // Settings word w lies at wire byte 16 + 2w, the same place the axis write uses, so word 6
    // comes from bytes 28 and 29.
    EXPECT_EQ(axes[1].wSettings[6], (wire[28] << 8) | wire[29]);
    VrexMainteRecord maint[1];
    std::memset(maint, 0x77, sizeof maint);
    count = 1;
    ASSERT_EQ(cnc_rdvrex_mainte(handle, 2, &count, maint), 0);
    const std::vector<uint8_t> mw = sim::vrex_wire(58, 2);
    EXPECT_EQ(maint[0].cReserved1[0], 0x77);
    EXPECT_EQ(maint[0].wWords2to5[3], (mw[54] << 8) | mw[55]);
    EXPECT_EQ(maint[0].cLast[0], mw[56]);  // as it came, not exchanged
    EXPECT_EQ(maint[0].cLast[1], mw[57]);
}

TEST_F(ServoTest, AxisNumbersPastTheLineAreIgnoredAndTheNextCallEndsWithThree) {
    start();
    std::vector<uint16_t> numbers(1600);
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<uint16_t>(i + 1);
    clear_log();
    // The 1600 numbers take more than one call of the front. The first is cut to the 10 slaves of
    // the line and sent; the next starts past the end and gives 3. Unlike in the amplifier list
    // read, that 3 reaches the caller, although the first 10 numbers were stored.
    EXPECT_EQ(cnc_wrvrex_axis_num(handle, 1, 1, static_cast<int16_t>(numbers.size()), numbers.data()), 3);
    ASSERT_EQ(log().size(), 1u);  // the 10 slaves of line 1 in one request
    EXPECT_EQ(log()[0].count, 10);
    EXPECT_EQ(ssim->axis_numbers.size(), 10u);
    clear_log();
    EXPECT_EQ(cnc_wrvrex_axis_num(handle, 2, 1, 100, numbers.data()), 0);
    // The 100 numbers go out in requests of at most 32: 3 x 32 + 4, the last starting at 97. The
    // list ends exactly with the line, so no later call starts past it and the result is 0.
    EXPECT_EQ(asked(log()), (std::vector<uint32_t>{32, 32, 32, 4}));
    EXPECT_EQ(args()[3][0], 97u);
}

// The executor calls the implementations without the fronts: they refuse
// lines, numbers and counts the fronts would never pass.
TEST_F(ServoTest, ImplementationsCheckTheirOwnRanges) {
    start();
    static VrexAmpRecord amps[4];
    static VrexAxisRecord axes[4];
    static const uint16_t numbers[4] = {};
    LibHandle* lh = h();
    struct Case {
        const char* what;
        std::function<int16_t(uint32_t*)> call;
        int16_t result;
    };
    // These parameters are unsigned, so 0xFFFFFFFF is what a caller's -1 becomes and must fail as
    // out of range. The rows with a null record pointer count on the range check coming before the
    // buffer is used.
    const Case cases[] = {
        {"line 0", [&](uint32_t* c) { return servo::read_vrex_amp(lh, 0, 1, c, amps); }, 4},
        {"line 9", [&](uint32_t* c) { return servo::read_vrex_amp(lh, 9, 1, c, amps); }, 4},
        {"negative line", [&](uint32_t* c) { return servo::read_vrex_amp(lh, 0xFFFFFFFF, 1, c, amps); }, 4},
        {"first 0", [&](uint32_t* c) { return servo::read_vrex_amp(lh, 1, 0, c, amps); }, 3},
        {"negative first", [&](uint32_t* c) { return servo::read_vrex_plsmod(lh, 1, 0xFFFFFFFF, c, nullptr); }, 3},
        {"axis past total", [&](uint32_t* c) { return servo::read_vrex_axis(lh, 4, c, axes); }, 3},
        {"mainte axis 0", [&](uint32_t* c) { return servo::read_vrex_mainte(lh, 0, c, nullptr); }, 3},
        {"numbers first past", [&](uint32_t*) { return servo::write_vrex_axis_num(lh, 1, 11, 1, numbers); }, 3},
        {"numbers count 0", [&](uint32_t*) { return servo::write_vrex_axis_num(lh, 1, 1, 0, numbers); }, 2},
        {"axis write past", [&](uint32_t*) { return servo::write_vrex_axis(lh, 0xFFFFFFFF, 0, 1, axes); }, 3},
    };
    clear_log();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t count = 4;
        EXPECT_EQ(c.call(&count), c.result);
    }
    uint32_t zero = 0;
    EXPECT_EQ(servo::read_vrex_amp(lh, 1, 1, &zero, amps), 2);
    EXPECT_TRUE(log().empty());
    // A huge count reads no more than exists and never past what is there.
    uint32_t huge = 0xFFFFFFFF;
    // From axis 2 on, axes 2 and 3 exist, so the count comes back as 2. The sum 2 + 0xFFFFFFFF
    // wraps to 1 in 32 bits, so a limit check on first plus count would let this count through.
    EXPECT_EQ(servo::read_vrex_axis(lh, 2, &huge, axes), 0);
    EXPECT_EQ(huge, 2u);
}

}  // namespace
