// Custom macro variables: ranges from memory and by request, the value forms,
// writes and what they send, names, layout information and call levels.
#include <gtest/gtest.h>

#include <cmath>

#include "src/capabilities/capabilities.h"
#include "tests/macros/macro_fixture.h"
#include "tests/support/capability.h"
#include "tests/support/requests.h"

namespace {

using namespace macrotest;

// Each case sets a layout kind and asks for a range, then checks the result code, the last number
// returned and how many requests went out. The default model has kind 1, so the first case runs on
// the controller from SetUp. The second and third switch the kind and restart it; the rest stay on
// kind 1.
TEST_F(MacroTest, RangeReadsClampToThePathsLayout) {
    // Local #n holds n * 1.5, so #2 is 3.0, which the exact check after the loop relies on.
    for (uint32_t n = 1; n <= 33; ++n) sim::put_macro(node(), *state, n, n * 1.5);
    for (uint32_t n = 150; n <= 160; ++n) sim::put_macro(node(), *state, n, n);
    // The pair is value and decimals as the controller answers them: 42 with 1 decimal stands for
    // 4.2.
    state->system[1000] = {42, 1};
    struct Case {
        uint16_t kind;
        int16_t first, last, length;
        // got_last is compared for successful reads only. For 1..99 it is 33, because the range is
        // cut to the locals the path has and still returns 0.
        int16_t result, got_last;
        // Variables read from memory log nothing, while system variable #1000 logs one request.
        // The 13-byte case expects 1 as well as result 2: the length is refused after the request
        // has gone out, unlike a bad number, which is refused before.
        size_t requests;
    } const cases[] = {
        {1, 1, 99, 8 + 8 * 99, 0, 33, 0},        // the path has 33 local variables
        {0, 150, 160, 8 + 8 * 11, 3, 0, 0},      // layout 0 ends the #100 range at 149
        {1, 150, 160, 8 + 8 * 11, 0, 160, 0},
        {1, 1000, 1001, 100, 3, 0, 0},           // system variables one at a time
        {1, 1000, 1000, 14, 0, 1000, 1},
        {1, 1000, 1000, 13, 2, 0, 1},            // 6 + 8 bytes are needed for one element
        {1, 0, 5, 100, 3, 0, 0},                 // below the lowest number
        {1, -5, -5, 100, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " kind " << c.kind);
        // A new layout kind needs a new controller. start() also replaces state and handle, so the
        // variables must be stored again or the reads would find none of them.
        if (state->model.layout_kind != c.kind) {
            sim::MacroModel m = state->model;
            m.layout_kind = c.kind;
            start(m);
            for (uint32_t n = 1; n <= 33; ++n) sim::put_macro(node(), *state, n, n * 1.5);
            for (uint32_t n = 150; n <= 160; ++n) sim::put_macro(node(), *state, n, n);
            state->system[1000] = {42, 1};
        }
        // The buffer holds 400 elements whatever length the case passes, so c.length alone decides
        // what the call may use.
        Range r(400);
        // Drops what was logged so far, so that the size checked below counts this read alone.
        node().mailboxes.clear_request_log();
        EXPECT_EQ(cnc_rdmacror(handle, c.first, c.last, c.length, r.rec()), c.result);
        EXPECT_EQ(log().size(), c.requests);
        if (c.result != 0) {
            // Range starts zeroed, so a first number still at 0 shows that the refused call left
            // the header alone.
            EXPECT_EQ(r.rec()->wFirst, 0) << "the header is written on success only";
            continue;
        }
        EXPECT_EQ(r.rec()->wFirst, c.first);
        EXPECT_EQ(r.rec()->wLast, c.got_last);
    }
    // The last case ran on kind 1, so the locals and #1000 stored by the latest restart are still
    // in place.
    Range r(400);
    ASSERT_EQ(cnc_rdmacror(handle, 1, 33, r.length(), r.rec()), 0);
    // Element 1 is the second of the range, #2 = 2 * 1.5 = 3.0. A value from memory is scaled to
    // nine digits: 300000000 / 10^8.
    EXPECT_EQ(r.at(1).iValue, 300000000);  // 3.0
    EXPECT_EQ(r.at(1).wDecimals, 8);
    ASSERT_EQ(cnc_rdmacror(handle, 1000, 1000, r.length(), r.rec()), 0);
    // A system variable keeps the controller's own pair, 42 and 1, and is not stretched to nine
    // digits.
    EXPECT_EQ(r.at(0).iValue, 42);
    EXPECT_EQ(r.at(0).wDecimals, 1);
}

// Reads single variables in decimal form, as a raw double and, after the machine type is set to 1,
// in binary floating form. The order matters: the type stays on the handle, so the decimal checks
// have to come first.
TEST_F(MacroTest, ValueFormsOfOneVariable) {
    sim::put_macro(node(), *state, 2, 12345.0, 2);  // decimal shift: reads 123.45
    sim::put_macro(node(), *state, 100, 1.0);
    // On the wire vacant is {0, 1}, and the library hands it to the caller as {0, -1}. The read of
    // #1001 below checks that mapping.
    state->system[1001] = {0, 1};                   // vacant as the controller answers it
    MacroValueRecord v{};
    ASSERT_EQ(cnc_rdmacro(handle, 2, 10, &v), 0);
    EXPECT_EQ(v.wNumber, 2);
    // 12345 shifted by two places is 123.45, and in nine digits 123450000 / 10^6.
    EXPECT_EQ(v.iValue, 123450000);
    EXPECT_EQ(v.wDecimals, 6);
    // The record needs 10 bytes; one less gives the length error 2.
    EXPECT_EQ(cnc_rdmacro(handle, 2, 9, &v), 2);
    // #101 was not stored since the controller was built, so its memory still has the vacant
    // pattern.
    ASSERT_EQ(cnc_rdmacro(handle, 101, 10, &v), 0);  // vacant in memory
    EXPECT_EQ(v.iValue, 0);
    EXPECT_EQ(v.wDecimals, -1);
    ASSERT_EQ(cnc_rdmacro(handle, 1001, 10, &v), 0);  // vacant by request
    EXPECT_EQ(v.wDecimals, -1);
    double d = 0;
    uint32_t count = 1;
    ASSERT_EQ(cnc_rdmacror2(handle, 101, &count, &d), 0);
    uint64_t bits;
    // Copies the bits out so that the check is on the exact vacant pattern and not on a numeric
    // comparison of doubles.
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(bits, sim::kVacantBits);

    ASSERT_EQ(cnc_setmactype(handle, 1), 0);
    ASSERT_EQ(cnc_rdmacro(handle, 100, 10, &v), 0);
    // With machine type 1 the value is a mantissa and the decimals word a binary exponent: 1.0 =
    // 1073741824 / 2^30.
    EXPECT_EQ(v.iValue, 1073741824);
    EXPECT_EQ(v.wDecimals, 30);
    // A binary floating value written back arrives as nine digits.
    ASSERT_EQ(cnc_wrmacro(handle, 100, 10, 0x40000000, 31), 0);
    // 0x40000000 with exponent 31 is 2^30 / 2^31 = 0.5. It is sent in decimal as 500000000 / 10^9,
    // so the controller does not see the binary form.
    EXPECT_EQ(log().back().payload, be_words({500000000, 9}));
    EXPECT_DOUBLE_EQ(sim::get_macro(node(), *state, 100), 0.5);
}

// Follows written pairs to the request payload and into the simulator's memory, then checks the
// writes that are refused before anything is sent.
TEST_F(MacroTest, WritesMapTheVacantFormsAndRefuseTenDigits) {
    Range r(3);
    r.rec()->wFirst = 500;
    r.rec()->wLast = 502;
    // The caller's vacant form {0, -1} is sent as {0, 1}.
    r.set(0, 0, -1);
    // Here {0, 1} means plain zero with one decimal. On the wire the same pair would mean vacant,
    // so the foreground write sends {0, 0} instead.
    r.set(1, 0, 1);
    r.set(2, 0, 0);
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_wrmacror(handle, r.length(), r.rec()), 0);
    // Three variables fit in one batch, so one request carries them all.
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].payload, be_words({0, 1, 0, 0, 0, 0}));
    uint64_t bits;
    const double back = sim::get_macro(node(), *state, 500);
    std::memcpy(&bits, &back, 8);
    // The simulator took {0, 1} as vacant and stored the vacant pattern in #500, not the number 0.
    EXPECT_EQ(bits, sim::kVacantBits);

    // The background write keeps {0, 1} as it is.
    ASSERT_EQ(cnc_wrmacro_bg(handle, 1002, 10, 0, 1), 0);
    EXPECT_EQ(log().back().command, 0x216B);
    EXPECT_EQ(log().back().payload, be_words({0, 1}));

    // A value may have nine digits at most. 1000000000 is the smallest positive number with ten,
    // and INT32_MIN has ten digits and no positive counterpart in 32 bits.
    for (int32_t bad : {1000000000, INT32_MIN}) {
        node().mailboxes.clear_request_log();
        EXPECT_EQ(cnc_wrmacro(handle, 500, 10, bad, 0), 5) << bad;
        // Result 5 comes from the check ahead of the transfer, so no request may appear.
        EXPECT_TRUE(log().empty());
    }
    EXPECT_EQ(cnc_wrmacro(handle, 1, 10, 5, 0), 3);  // local variables only on a " W" path
    // 7 bytes is less than the 8-byte header that stands before the first element.
    EXPECT_EQ(cnc_wrmacror(handle, 7, r.rec()), 2);
    // Changes the type of the path behind the same handle. The same write to #1 that gave 3 above
    // now succeeds, so the type is looked at on each call and not fixed when the handle is opened.
    make_w_path();
    EXPECT_EQ(cnc_wrmacro(handle, 1, 10, 5, 0), 0);
    EXPECT_DOUBLE_EQ(sim::get_macro(node(), *state, 1), 5.0);
}

// The simulated controller keeps a system variable as an integer: a double
// beyond its range, or not a number, is stored as 0 and never converted
// unchecked (undefined behaviour, and on this machine the most negative value).
TEST_F(MacroTest, TheSimulatorStoresZeroForASystemVariableBeyondItsIntegerRange) {
    // The first three values fit, including both ends of the 32-bit range; the other three must
    // come out as 0.
    const struct {
        double written;
        int32_t stored;
    } cases[] = {{-7.0, -7}, {2147483647.0, INT32_MAX}, {-2147483648.0, INT32_MIN},
                 {1e10, 0},  {-1e10, 0},             {std::nan(""), 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.written);
        // 99 is a marker: a stored 0 can then only come from the write, not from what was there
        // before.
        state->system[1000] = {99, 0};
        double v = k.written;
        uint32_t count = 1;  // system variables go one at a time
        ASSERT_EQ(cnc_wrmacror2(handle, 1000, &count, &v), 0);
        EXPECT_EQ(state->system[1000].first, k.stored);
    }
}

// Writes go out in batches of 32. The test covers both the pair and the double form, then a count
// that reaches past the end of the area.
TEST_F(MacroTest, BatchesOfThirtyTwoReadBack) {
    Range r(40);
    r.rec()->wFirst = 500;
    r.rec()->wLast = 539;
    // Element i is (1000 + i) / 10, so #500 is 100.0 and #539 is 103.9.
    for (int i = 0; i < 40; ++i) r.set(i, 1000 + i, 1);
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_wrmacror(handle, r.length(), r.rec()), 0);
    ASSERT_EQ(log().size(), 2u);
    // 40 variables split into 32 for #500..#531 and 8 for #532..#539, which is why the second
    // request starts at 532.
    EXPECT_EQ(log()[0].count, 32);
    EXPECT_EQ(log()[1].args[0], 532u);
    EXPECT_EQ(log()[1].count, 8);
    Range back(40);
    ASSERT_EQ(cnc_rdmacror(handle, 500, 539, back.length(), back.rec()), 0);
    // 1039 with 1 decimal is 103.9 and reads back from memory in nine digits as 103900000 / 10^6.
    EXPECT_EQ(back.at(39).iValue, 103900000);
    EXPECT_EQ(back.at(39).wDecimals, 6);

    double values[40];
    for (int i = 0; i < 40; ++i) values[i] = i;
    uint32_t count = 40;
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_wrmacror2(handle, 900, &count, values), 0);
    // Doubles use the same batch size: 40 values again take two requests.
    EXPECT_EQ(log().size(), 2u);
    double got[40] = {};
    // count is both input and output, so it is set again before each call.
    count = 40;
    ASSERT_EQ(cnc_rdmacror2(handle, 900, &count, got), 0);
    EXPECT_EQ(count, 40u);
    EXPECT_EQ(got[39], 39.0);
    // 990 + 200 - 1 would be #1189. The cut leaves #990..#999, and count comes back as 10, well
    // within the 40 slots of got.
    count = 200;  // cut at #999
    ASSERT_EQ(cnc_rdmacror2(handle, 990, &count, got), 0);
    EXPECT_EQ(count, 10u);
}

// Reads names together with values. cnc_rdmacror2_name accepts #500..#549 and refuses a range that
// leaves it, where the plain reads above cut theirs.
TEST_F(MacroTest, NamesAndNamedValues) {
    sim::put_macro(node(), *state, 540, 2.5);
    // Sixteen characters, longer than the ten-byte name field, to show where the name is cut.
    sim::put_macro_name(node(), *state, 540, "ABCDEFGHIJKLMNOP");
    sim::put_macro_name(node(), *state, 541, "XY");
    MacroNameEntry e[50] = {};
    // 500 + 51 - 1 = 550 is one past the last named variable, so the call is refused with 3.
    uint32_t count = 51;
    EXPECT_EQ(cnc_rdmacror2_name(handle, 500, &count, e), 3);
    count = 10;
    ASSERT_EQ(cnc_rdmacror2_name(handle, 540, &count, e), 0);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(e[0].dValue, 2.5);
    // The name fills all ten bytes, so the length has to be given; a C string comparison would run
    // on past the field.
    EXPECT_EQ(std::string(e[0].cName, 10), "ABCDEFGHIJ");  // ten bytes, no NUL
    // A name shorter than the field can be compared as a C string, because the entries start
    // zeroed.
    EXPECT_STREQ(e[1].cName, "XY");
    count = 11;
    EXPECT_EQ(cnc_rdmacror2_name(handle, 540, &count, e), 3);  // past #549

    MacroNamedValue v[3] = {};
    count = 3;
    // The range is #539..#541, so v[1] is #540 with value 2.5 and v[2] is #541 with name XY.
    ASSERT_EQ(cnc_rdmacror3(handle, 539, &count, v), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(v[1].dValue, 2.5);
    EXPECT_STREQ(v[2].cName, "XY");
    count = 0;
    // A count of 0 is a length error, 2, not an empty success.
    EXPECT_EQ(cnc_rdmacror3(handle, 539, &count, v), 2);
}

TEST_F(MacroTest, InformationAndCallLevels) {
    MacroInfoRecord info{};
    ASSERT_EQ(cnc_rdmacroinfo(handle, &info), 0);
    // The default model reports 33 locals and layout kind 1, the values the other tests build on.
    EXPECT_EQ(info.wCount, 33);
    EXPECT_EQ(info.wLayoutKind, 1);

    sim::put_local_frame(node(), *state, 0, 1, 7.0);
    // The simulator's frame 10 is what the read below reaches as level 1; level 0 reads frame 0.
    sim::put_local_frame(node(), *state, 10, 1, 11.0);
    sim::put_local_frame(node(), *state, 10, 2, 1234.0, 3);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int16_t level = -1;
    ASSERT_EQ(cnc_rdmacrolclevel(handle, &level), 0);
    EXPECT_EQ(level, 0);
    double values[2] = {};
    ASSERT_EQ(cnc_rdmacrolcval(handle, 0, 1, 1, values), 0);
    EXPECT_EQ(values[0], 7.0);
    ASSERT_EQ(cnc_rdmacrolcval(handle, 1, 1, 2, values), 0);
    EXPECT_EQ(values[0], 11.0);
    // 1234.0 was stored with a shift of three places and so reads as 1.234.
    EXPECT_DOUBLE_EQ(values[1], 1.234);
    // Level 11 is out of range, and so are 34 variables in the next call, since a frame has 33.
    // Both give 3.
    EXPECT_EQ(cnc_rdmacrolcval(handle, 11, 1, 1, values), 3);
    EXPECT_EQ(cnc_rdmacrolcval(handle, 0, 1, 34, values), 3);

    sim::MacroModel none;
    // With kind 65535 and no frames the macro calls answer 6, not the 3 used for a bad number.
    none.layout_kind = 65535;
    none.frames = false;
    start(none);
    EXPECT_EQ(cnc_rdmacroinfo(handle, &info), 6);
    Range r(2);
    EXPECT_EQ(cnc_rdmacror(handle, 100, 100, r.length(), r.rec()), 6);
    EXPECT_EQ(cnc_rdmacrolclevel(handle, &level), 6);
}

TEST_F(MacroTest, UnknownLayoutKinds) {
    // A " W" path reports kinds above 4 shifted down by 4; other unknown kinds
    // name no layout.
    sim::MacroModel m;
    // On an ordinary path kind 5 names no layout, so #150 is refused. On a " W" path it counts as
    // 5 - 4 = 1, the layout that allows #150..#160.
    m.layout_kind = 5;
    start(m);
    Range r(60);
    EXPECT_EQ(cnc_rdmacror(handle, 150, 160, r.length(), r.rec()), 3);
    make_w_path();
    ASSERT_EQ(cnc_rdmacror(handle, 150, 160, r.length(), r.rec()), 0);  // as kind 1
    EXPECT_EQ(r.rec()->wLast, 160);
    MacroInfoRecord info{};
    ASSERT_EQ(cnc_rdmacroinfo(handle, &info), 0);
    // The information record shows the shifted kind too, 1 and not the stored 5.
    EXPECT_EQ(info.wLayoutKind, 1);
    // 200 - 4 = 196 is still no known layout, so shifting does not help here.
    m.layout_kind = 200;
    start(m);
    // start() built a new controller and opened a new handle, so the path has to be marked again.
    make_w_path();
    EXPECT_EQ(cnc_rdmacror(handle, 150, 160, r.length(), r.rec()), 3);
    EXPECT_EQ(cnc_rdmacror(handle, 5, 6, r.length(), r.rec()), 0);  // locals need no layout
}

// The table gives each export's call, the requests it should send and its result. In the expected
// requests 0 marks a read and 1 a write, type 5 goes with pairs of words and type 2 with doubles.
// An empty list means that the call works from memory or is refused before sending.
TEST_F(MacroTest, RequestsOfEachExport) {
    // The calls on #1000 need a stored system variable to answer them.
    state->system[1000] = {5, 0};
    // These buffers are static so that the lambdas can use them without a capture. They are shared
    // by the whole table, so an entry must set what an earlier one may have changed.
    static MacroValueRecord v;
    static Range r(4);
    // The double read overwrites d[0], so the write entry puts 1 back. As a big-endian double 1.0
    // is 3F F0 followed by six zero bytes, the payload expected there.
    static double d[4] = {1, 2, 3, 4};
    static uint32_t count;
    testsupport::expect_requests(
        ctrl(), handle,
        {
            {"cnc_rdmacro of a system variable", [](uint16_t hd) { return cnc_rdmacro(hd, 1000, 10, &v); },
             {{0, 0x1006, {1000, 1000, 0}, 0, 0}}, 0},
            {"cnc_rdmacro from memory", [](uint16_t hd) { return cnc_rdmacro(hd, 100, 10, &v); }, {}, 0},
            {"cnc_wrmacro", [](uint16_t hd) { return cnc_wrmacro(hd, 100, 10, 15, 1); },
             {{1, 0x2008, {100, 100, 0}, 5, 1, be_words({15, 1})}}, 0},
            {"cnc_rdmacror", [](uint16_t hd) { return cnc_rdmacror(hd, 1000, 1000, r.length(), r.rec()); },
             {{0, 0x1006, {1000, 1000, 0}, 0, 0}}, 0},
            {"cnc_wrmacror",
             [](uint16_t hd) {
                 // The cnc_rdmacror entry before this one left 1000 in both header numbers, so the
                 // range is written anew.
                 r.rec()->wFirst = 100;
                 r.rec()->wLast = 101;
                 r.set(0, 1, 0);
                 r.set(1, 2, 0);
                 return cnc_wrmacror(hd, r.length(), r.rec());
             },
             {{1, 0x2008, {100, 101, 0}, 5, 2, be_words({1, 0, 2, 0})}}, 0},
            {"cnc_rdmacro_bg", [](uint16_t hd) { return cnc_rdmacro_bg(hd, 1000, 10, &v); },
             {{0, 0x10CD, {1000, 1000, 0}, 0, 0}}, 0},
            {"cnc_rdmacro_bg outside system variables", [](uint16_t hd) { return cnc_rdmacro_bg(hd, 100, 10, &v); },
             {}, 3},
            {"cnc_wrmacro_bg", [](uint16_t hd) { return cnc_wrmacro_bg(hd, 1000, 10, 0, -1); },
             {{1, 0x216B, {1000, 1000, 0}, 5, 1, be_words({0, 1})}}, 0},
            {"cnc_rdmacror2", [](uint16_t hd) { count = 1; return cnc_rdmacror2(hd, 1000, &count, d); },
             {{0, 0x106C, {1000, 1000, 0}, 0, 0}}, 0},
            {"cnc_wrmacror2", [](uint16_t hd) { count = 1; d[0] = 1; return cnc_wrmacror2(hd, 100, &count, d); },
             {{1, 0x208D, {100, 100, 0}, 2, 1, std::vector<uint8_t>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}}}, 0},
            {"cnc_rdmacror3 of a system variable",
             [](uint16_t hd) {
                 // For a system variable this export sends the same double read, 0x106C, as
                 // cnc_rdmacror2.
                 static MacroNamedValue nv[1];
                 count = 1;
                 return cnc_rdmacror3(hd, 1000, &count, nv);
             },
             {{0, 0x106C, {1000, 1000, 0}, 0, 0}}, 0},
            {"cnc_rdmacror2_name", [](uint16_t hd) { static MacroNameEntry e[1]; count = 1; return cnc_rdmacror2_name(hd, 500, &count, e); }, {}, 0},
            {"cnc_rdmacroinfo", [](uint16_t hd) { static MacroInfoRecord i; return cnc_rdmacroinfo(hd, &i); }, {}, 0},
            {"cnc_rdmacrolclevel", [](uint16_t hd) { static int16_t l; return cnc_rdmacrolclevel(hd, &l); }, {}, 0},
            {"cnc_rdmacrolcval", [](uint16_t hd) { return cnc_rdmacrolcval(hd, 0, 1, 4, d); }, {}, 0},
        });
    // The option flag goes with the foreground writes only.
    h()->cLibOpt2048 = 1;
    ASSERT_EQ(cnc_wrmacro(handle, 100, 10, 1, 0), 0);
    // The log is not cleared here, so back() picks out the request of the call just made.
    EXPECT_EQ(log().back().flags & 0x40, 0x40);
    ASSERT_EQ(cnc_wrmacro_bg(handle, 1000, 10, 1, 0), 0);
    EXPECT_EQ(log().back().flags & 0x40, 0);
}

TEST_F(MacroTest, CapabilityRows) {
    // Each entry pairs an export's name with a call that cannot make a full transfer: it passes
    // null pointers, a length of 9 where 10 is needed, or the local #1, which P-code writes
    // refuse.
    const std::vector<testsupport::CapabilityCase> cases = {
        {"cnc_rdmacro", [](uint16_t hd) { return cnc_rdmacro(hd, 100, 10, nullptr); }},
        {"cnc_wrmacro", [](uint16_t hd) { return cnc_wrmacro(hd, 100, 9, 0, 0); }},
        {"cnc_rdmacror", [](uint16_t hd) { return cnc_rdmacror(hd, 100, 100, 14, nullptr); }},
        {"cnc_wrmacror", [](uint16_t hd) { return cnc_wrmacror(hd, 14, nullptr); }},
        {"cnc_rdmacro_bg", [](uint16_t hd) { return cnc_rdmacro_bg(hd, 100, 10, nullptr); }},
        {"cnc_wrmacro_bg", [](uint16_t hd) { return cnc_wrmacro_bg(hd, 100, 9, 0, 0); }},
        {"cnc_rdmacror2", [](uint16_t hd) { return cnc_rdmacror2(hd, 100, nullptr, nullptr); }},
        {"cnc_wrmacror2", [](uint16_t hd) { return cnc_wrmacror2(hd, 100, nullptr, nullptr); }},
        {"cnc_rdmacror2_name", [](uint16_t hd) { return cnc_rdmacror2_name(hd, 500, nullptr, nullptr); }},
        {"cnc_rdmacror3", [](uint16_t hd) { return cnc_rdmacror3(hd, 500, nullptr, nullptr); }},
        {"cnc_rdmacroinfo", [](uint16_t hd) { return cnc_rdmacroinfo(hd, nullptr); }},
        {"cnc_rdmacrolclevel", [](uint16_t hd) { return cnc_rdmacrolclevel(hd, nullptr); }},
        {"cnc_rdmacrolcval", [](uint16_t hd) { return cnc_rdmacrolcval(hd, 0, 1, 1, nullptr); }},
        {"cnc_getrtmrvars", [](uint16_t hd) { return cnc_getrtmrvars(hd, nullptr); }},
        {"cnc_getrtmrvar", [](uint16_t hd) { return cnc_getrtmrvar(hd, nullptr); }},
        {"cnc_rdrtmrvars", [](uint16_t hd) { return cnc_rdrtmrvars(hd, 0, nullptr, nullptr); }},
        {"cnc_rdrtmrvar", [](uint16_t hd) { return cnc_rdrtmrvar(hd, 0, nullptr, nullptr); }},
        {"cnc_wrrtmrvars", [](uint16_t hd) { return cnc_wrrtmrvars(hd, 0, nullptr, nullptr); }},
        {"cnc_wrrtmrvar", [](uint16_t hd) { return cnc_wrrtmrvar(hd, 0, nullptr, nullptr); }},
        {"cnc_getrtmioinfo", [](uint16_t hd) { return cnc_getrtmioinfo(hd, 0, nullptr, nullptr); }},
        {"cnc_getrtmiorngnum", [](uint16_t hd) { return cnc_getrtmiorngnum(hd, nullptr); }},
        {"cnc_rdrtmiowrenbl", [](uint16_t hd) { return cnc_rdrtmiowrenbl(hd, nullptr, nullptr, nullptr); }},
        {"cnc_wrrtmiowrenbl", [](uint16_t hd) { return cnc_wrrtmiowrenbl(hd, nullptr, nullptr, nullptr); }},
        {"cnc_rdrtmiowrenblbit", [](uint16_t hd) { return cnc_rdrtmiowrenblbit(hd, nullptr, nullptr); }},
        {"cnc_wrrtmiowrenblbit", [](uint16_t hd) { return cnc_wrrtmiowrenblbit(hd, nullptr, nullptr, 0); }},
        {"cnc_rdrtmiowrenblrng", [](uint16_t hd) { return cnc_rdrtmiowrenblrng(hd, nullptr, 0, nullptr); }},
        {"cnc_wrrtmiowrenblrng", [](uint16_t hd) { return cnc_wrrtmiowrenblrng(hd, nullptr, 0, nullptr); }},
        {"cnc_rdpmacro", [](uint16_t hd) { return cnc_rdpmacro(hd, 100, nullptr); }},
        {"cnc_wrpmacro", [](uint16_t hd) { return cnc_wrpmacro(hd, 1, 0, 0); }},
        {"cnc_rdpmacror", [](uint16_t hd) { return cnc_rdpmacror(hd, 100, 100, 18, nullptr); }},
        {"cnc_wrpmacror", [](uint16_t hd) { return cnc_wrpmacror(hd, 18, nullptr); }},
        {"cnc_rdpmacror2", [](uint16_t hd) { return cnc_rdpmacror2(hd, 100, nullptr, 0, nullptr); }},
        {"cnc_wrpmacror2", [](uint16_t hd) { return cnc_wrpmacror2(hd, 100, nullptr, 0, nullptr); }},
        {"cnc_rdpmacror_bg", [](uint16_t hd) { return cnc_rdpmacror_bg(hd, 90000, nullptr, nullptr); }},
        {"cnc_wrpmacror_bg", [](uint16_t hd) { return cnc_wrpmacror_bg(hd, 90000, nullptr, nullptr); }},
        {"cnc_rdpmacroinfo", [](uint16_t hd) { return cnc_rdpmacroinfo(hd, nullptr); }},
        {"cnc_rdpmacroinfo2", [](uint16_t hd) { return cnc_rdpmacroinfo2(hd, nullptr); }},
        {"cnc_rdpmacroinfo3", [](uint16_t hd) { return cnc_rdpmacroinfo3(hd, nullptr); }},
        {"cnc_rdpmacvalflag", [](uint16_t hd) { return cnc_rdpmacvalflag(hd, nullptr); }},
    };
    // The P-code exports are checked here as well, though start() installs no P-code simulator.
    testsupport::expect_capability_rows(ctrl(), handle, "macros", cases);
}

}  // namespace
