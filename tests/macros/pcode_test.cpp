// Compiled-macro (P-code) variables: ranges and clamps, word and decimal
// forms, the extended word area, doubles, the background area, information
// records, the requests of every export and the link-fault sweep.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "sim/pcode_sim.h"
#include "src/macros/pcode_macros.h"
#include "tests/macros/macro_fixture.h"
#include "tests/support/requests.h"

namespace {

using namespace macrotest;

// Borrows the helpers of MacroTest but not its controller: SetUp calls the base fixture directly,
// so state and rtm stay null in these tests and pcode takes their place.
class PcodeTest : public MacroTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        begin({});
    }
    // Works like start(), with the same order of free, rebuild and open, but installs only the
    // P-code simulator on the first node. Pointers and handles from before the call are stale
    // afterwards.
    void begin(const sim::PcodeModel& m) {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        rebuild(sim::make_node(1, 3, 1));
        pcode = sim::install_pcode_sim(node(), m);
        handle = open();
    }
    std::shared_ptr<sim::PcodeSim> pcode;
};

// A P-code range record with room for n elements.
struct PRange {
    // The header is 12 bytes here, not 8, because the range numbers are 32-bit.
    explicit PRange(size_t n) : bytes(12 + 8 * n, 0) {}
    PMacroRangeRecord* rec() { return reinterpret_cast<PMacroRangeRecord*>(bytes.data()); }
    // An unsigned 16-bit length allows up to 8190 elements: 12 + 8 * 8190 = 65532.
    uint16_t length() const { return static_cast<uint16_t>(bytes.size()); }
    MacroRangeElement at(size_t i) const {
        MacroRangeElement e;
        std::memcpy(&e, bytes.data() + 12 + 8 * i, sizeof e);
        return e;
    }
    void set(size_t i, int32_t v, int16_t d) {
        MacroRangeElement e{v, d, 0};
        std::memcpy(bytes.data() + 12 + 8 * i, &e, sizeof e);
    }
    std::vector<uint8_t> bytes;
};

TEST_F(PcodeTest, RangesAreClampedOrRefused) {
    struct Case {
        int32_t first, last;
        int16_t result;
        // Checked only when the result is 0. For 90..120 it is 99: the locals end there and the
        // read does not run on into #100.
        int32_t last_returned;
        // Tells the two ways of reading apart: 1 means asked from the controller, 0 means taken
        // from memory or refused before sending.
        size_t requests;
    };
    const Case cases[] = {
        {0, 5, 3, 0, 0},          // no #0
        {5000, 5001, 3, 0, 0},    // system variables one at a time
        {5000, 5000, 0, 5000, 1},
        {98500, 98500, 3, 0, 0},  // between the #90000 area and #99100
        {90, 120, 0, 99, 1},      // locals end at 99
        {540, 560, 0, 560, 1},
        {10098, 10200, 0, 10099, 0},  // area 1 holds 100 values, from memory
        {200000, 200000, 6, 0, 0},    // no extended area
        {4000000, 4000000, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Room for 40 elements is more than any successful case returns, the largest being
        // 540..560 with 21, so the record's length cuts none of them.
        PRange r(40);
        node().mailboxes.clear_request_log();
        EXPECT_EQ(cnc_rdpmacror(handle, c.first, c.last, r.length(), r.rec()), c.result);
        EXPECT_EQ(log().size(), c.requests);
        if (c.result == 0) {
            EXPECT_EQ(r.rec()->iFirst, c.first);
            EXPECT_EQ(r.rec()->iLast, c.last_returned);
        }
    }
    // Local variables are read-only here; a write needs a 12-byte record.
    PRange w(5);
    w.rec()->iFirst = 1;
    w.rec()->iLast = 5;
    // The read case above returned locals from #90 up, but a write to #1..#5 gives 3.
    EXPECT_EQ(cnc_wrpmacror(handle, w.length(), w.rec()), 3);
    w.rec()->iFirst = 100;
    EXPECT_EQ(cnc_wrpmacror(handle, 11, w.rec()), 2);
    // The caller's length bounds what lands in its record.
    PRange small(2);
    // Three values need 12 + 2 * 8 + 6 = 34 bytes, as the last element counts without its two
    // padding bytes. For two values 12 + 8 + 6 = 26 is exactly enough, which the next call checks.
    EXPECT_EQ(cnc_rdpmacror(handle, 100, 102, 25, small.rec()), 2);
    EXPECT_EQ(cnc_rdpmacror(handle, 100, 101, 26, small.rec()), 0);
}

TEST_F(PcodeTest, ValueFormsAndVacantMapping) {
    sim::PcodeModel m;
    // Element size 2 turns area 1, which starts at #10000, into 16-bit words.
    m.area1_size = 2;
    begin(m);
    // #10000..#10004 receive -3, -2, -1, 0 and 1, so that the sign of a word is tested too.
    for (uint32_t i = 0; i < 5; ++i) sim::put_pcode(node(), *pcode, 10000 + i, -3.0 + i);
    // The key is the set and the variable number; set 0 is the one the default model has.
    pcode->vars[{0, 100}] = 1.5;
    pcode->vars[{0, 20}] = 2.25;
    // Type 1 selects the binary floating form. It is set before the word area is read to show that
    // words are not affected by it.
    ASSERT_EQ(cnc_setpmactype(handle, 1), 0);
    // Word-form area: 16-bit values, decimals 0, no binary floating conversion.
    PRange r(5);
    ASSERT_EQ(cnc_rdpmacror(handle, 10000, 10004, r.length(), r.rec()), 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.at(i).iValue, -3 + i);
        EXPECT_EQ(r.at(i).wDecimals, 0);
    }
    // Decimal values travel in the floating form with a machine type.
    PRange d(1);
    ASSERT_EQ(cnc_rdpmacror(handle, 100, 100, d.length(), d.rec()), 0);
    // 1.5 * 2^30 = 1610612736, with binary exponent 30.
    EXPECT_EQ(d.at(0).iValue, 1610612736);
    EXPECT_EQ(d.at(0).wDecimals, 30);
    // Back to decimal form, which the exact pairs below depend on.
    ASSERT_EQ(cnc_setpmactype(handle, 0), 0);
    // Vacant travels as {0, 1} toward the controller, {0, -1} back.
    ASSERT_EQ(cnc_wrpmacro(handle, 101, 0, -1), 0);
    EXPECT_EQ(log().back().payload, be_words({0, 1}));
    ASSERT_EQ(cnc_wrpmacro(handle, 101, 0, 1), 0);
    // A caller's {0, 1} is an ordinary zero. It is sent as {0, 0}, since {0, 1} would store
    // vacant.
    EXPECT_EQ(log().back().payload, be_words({0, 0}));
    PMacroValueRecord v{};
    // #102 was not written, so it reads as vacant.
    ASSERT_EQ(cnc_rdpmacro(handle, 102, &v), 0);
    EXPECT_EQ(v.iNumber, 102);
    EXPECT_EQ(v.iValue, 0);
    EXPECT_EQ(v.wDecimals, -1);
    ASSERT_EQ(cnc_rdpmacro(handle, 20, &v), 0);
    // 2.25 arrives as 225 with 2 decimals. Values that come by request are not stretched to nine
    // digits.
    EXPECT_EQ(v.iValue, 225);
    EXPECT_EQ(v.wDecimals, 2);
    // Ten digits are refused with 5, as in the custom macro writes.
    EXPECT_EQ(cnc_wrpmacro(handle, 100, 1000000000, 0), 5);
}

TEST_F(PcodeTest, ExtendedNumberingReachesOneWordArea) {
    sim::PcodeModel m;
    m.ext = true;
    m.ext_numbering = true;
    // The area has 100 words, so its last one is word 99, reached for example as #20099.
    m.ext_count = 100;
    begin(m);
    // 0xFFFE is -2 as a signed word; the reads below must extend the sign to 32 bits.
    sim::put_pcode_word(node(), *pcode, 0, 0xFFFE);
    sim::put_pcode_word(node(), *pcode, 99, 7);
    // The three bases name the same word 0 of the area, so each read must return the same -2.
    for (int32_t first : {20000, 200000, 2000000}) {
        SCOPED_TRACE(first);
        PRange r(2);
        ASSERT_EQ(cnc_rdpmacror(handle, first, first, r.length(), r.rec()), 0);
        EXPECT_EQ(r.at(0).iValue, -2);
        EXPECT_EQ(r.at(0).wDecimals, 0);
    }
    PRange r(4);
    // The count is cut at the top of the area; past it is refused.
    ASSERT_EQ(cnc_rdpmacror(handle, 20098, 20101, r.length(), r.rec()), 0);
    // Four values were asked from #20098, but the area ends at #20099, so two come back and the
    // second is word 99 with its 7.
    EXPECT_EQ(r.rec()->iLast, 20099);
    EXPECT_EQ(r.at(1).iValue, 7);
    // A range that starts past the end has nothing left to cut down to, so it gives 3.
    EXPECT_EQ(cnc_rdpmacror(handle, 20100, 20100, r.length(), r.rec()), 3);
    // Writes take the low 16 bits of each value.
    r.rec()->iFirst = 200001;
    r.rec()->iLast = 200002;
    r.set(0, 0x12345, 0);
    r.set(1, -1, 0);
    ASSERT_EQ(cnc_wrpmacror(handle, r.length(), r.rec()), 0);
    // 0x12345 loses its upper bits and is stored as 0x2345; -1 becomes 0xFFFF.
    EXPECT_EQ(sim::get_pcode_word(node(), *pcode, 1), 0x2345);
    EXPECT_EQ(sim::get_pcode_word(node(), *pcode, 2), 0xFFFF);
    // The words go straight to memory, so the latest request must not be the P-code write 0x2072.
    // The test for an empty log comes first because back() needs an entry.
    EXPECT_TRUE(log().empty() || log().back().command != 0x2072);
}

TEST_F(PcodeTest, DoublesBySetAndFromMemory) {
    double v[40] = {};
    uint32_t count = 1;
    // Set 3 does not exist on any path and gives 4, while set 1 is a valid number that this
    // controller lacks and gives 6.
    EXPECT_EQ(cnc_rdpmacror2(handle, 500, &count, 3, v), 4);
    EXPECT_EQ(cnc_rdpmacror2(handle, 500, &count, 1, v), 6);
    count = 0;
    EXPECT_EQ(cnc_rdpmacror2(handle, 500, &count, 0, v), 2);
    // Shared areas use the path's first set whatever was named.
    sim::put_pcode(node(), *pcode, 20005, 4.5);
    count = 1;
    // The controller has no set 2, yet the read succeeds, because #20005 lies in a shared area.
    ASSERT_EQ(cnc_rdpmacror2(handle, 20005, &count, 2, v), 0);
    EXPECT_EQ(v[0], 4.5);
    // The #90000 area is written to memory, others by request; both read back.
    double in[2] = {1.25, -2.0};
    count = 2;
    // #97999 is the last variable of the #90000 area, so the count of 2 is cut to 1 and only 1.25
    // is written.
    ASSERT_EQ(cnc_wrpmacror2(handle, 97999, &count, 0, in), 0);
    EXPECT_EQ(count, 1u);
    // Looks in the simulator's memory, past the library, so that a wrong address would show.
    EXPECT_EQ(sim::get_pcode(node(), *pcode, 97999), 1.25);
    count = 2;
    ASSERT_EQ(cnc_wrpmacror2(handle, 600, &count, 0, in), 0);
    // The calls write count back, so it is set again before the read.
    count = 2;
    ASSERT_EQ(cnc_rdpmacror2(handle, 600, &count, 0, v), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(v[1], -2.0);
}

TEST_F(PcodeTest, BackgroundArea) {
    // One slot more than the 8000 variables of the area, so that the count can ask for too many.
    std::vector<double> v(8001);
    uint32_t count = 1;
    EXPECT_EQ(cnc_rdpmacror_bg(handle, 10000, &count, v.data()), -6);
    // A failed read also sets count to 0, so the caller sees that no value was delivered.
    EXPECT_EQ(count, 0u);
    count = 1;
    EXPECT_EQ(cnc_rdpmacror_bg(handle, 9999, &count, v.data()), 3);
    // The simulator counts from the start of the area: offset 7999 is #97999.
    sim::put_pcode_bg(node(), *pcode, 7999, 3.5);
    count = 8001;
    ASSERT_EQ(cnc_rdpmacror_bg(handle, 90000, &count, v.data()), 0);
    // The request for 8001 values from #90000 is cut to the 8000 the area has.
    EXPECT_EQ(count, 8000u);
    EXPECT_EQ(v[7999], 3.5);
    double in = 6.0;
    count = 1;
    ASSERT_EQ(cnc_wrpmacror_bg(handle, 90010, &count, &in), 0);
    // #90010 lies at offset 10.
    EXPECT_EQ(sim::get_pcode_bg(node(), *pcode, 10), 6.0);
    count = 1;
    // A write to #10000 gives 3, where the read of the same number above gave -6.
    EXPECT_EQ(cnc_wrpmacror_bg(handle, 10000, &count, &in), 3);
}

// What the controller answers never lands beyond the batch asked, and a write
// stops at the first request that took fewer than it was sent.
TEST_F(PcodeTest, AnswersAreBoundedByTheBatch) {
    // The simulator now takes at most 20 values per request, fewer than the 32 of a full batch.
    pcode->model.take_limit = 20;
    std::vector<ScaledValue> in(40, ScaledValue{1, 0});
    // Input and output: the last number wanted goes in, the last number written comes back.
    uint32_t last = 139;
    node().mailboxes.clear_request_log();
    ASSERT_EQ(macros::write_pmacro_vars(testsupport::record(handle), 100, &last, 40, in.data()), 0);
    // 20 of the first 32 were taken, so the last one written is 100 + 20 - 1 = 119. The result is
    // still 0, so a caller learns of the short write from this number alone.
    EXPECT_EQ(last, 119u);
    // The second batch, #132..#139, must not be sent once the first fell short.
    EXPECT_EQ(log().size(), 1u);
    pcode->model.take_limit = 32;
    // Replaces the simulator's read answer: three elements of 8 bytes come back whatever was
    // asked.
    node().mailboxes.on(0, 0x105D, [](const sim::MailboxCall&) {
        sim::MailboxAnswer a;
        a.type = 5;
        a.count = 3;
        a.payload.assign(24, 0);
        return a;
    });
    // Room for three elements although one is asked, so a surplus value would land inside the
    // record and show up in element 1.
    PRange r(3);
    // An answer longer than the batch is an error, -7, and is not quietly cut.
    EXPECT_EQ(cnc_rdpmacror(handle, 100, 100, r.length(), r.rec()), -7);
    EXPECT_EQ(r.at(1).iValue, 0);
}

TEST_F(PcodeTest, InformationRecords) {
    sim::PcodeModel m;
    // Leaves out set 0, so that the first set present is 1.
    m.sets[0] = false;
    m.sets[1] = true;
    m.sets[2] = true;
    m.ext = true;
    m.ext_numbering = true;
    m.ext_count = 131072;
    m.area1_size = 2;
    // Both counts are beyond 16 bits, which makes the records with narrow and wide counts differ.
    m.area1_count = 70000;
    begin(m);
    PMacroInfoRecord i1{};
    ASSERT_EQ(cnc_rdpmacroinfo(handle, &i1), 0);
    // The narrow field keeps the low 16 bits: 70000 - 65536 = 4464. The second record below gives
    // the full 70000.
    EXPECT_EQ(i1.wArea1Count, 70000 & 0xFFFF);
    EXPECT_EQ(i1.wArea2Count, 2);
    EXPECT_EQ(i1.wArea2Form, 2);
    PMacroInfo2Record i2{};
    ASSERT_EQ(cnc_rdpmacroinfo2(handle, &i2), 0);
    EXPECT_EQ(i2.dwArea1Count, 70000u);
    EXPECT_EQ(i2.dwArea2Count, 131072u);
    EXPECT_EQ(i2.dwExtCount, 131072u);
    EXPECT_EQ(i2.wArea1Form, 1);
    EXPECT_EQ(i2.wArea2Form, 2);
    EXPECT_EQ(i2.wExtFlag, 2);
    PMacroInfo3Record i3{};
    // A marker that must survive the call, since the library leaves this field as the caller had
    // it.
    i3.wUnused = 0xABCD;
    ASSERT_EQ(cnc_rdpmacroinfo3(handle, &i3), 0);
    EXPECT_EQ(i3.wUnused, 0xABCD);
    EXPECT_EQ(i3.dwArea2Count, 131072u);
    EXPECT_EQ(i3.wArea1Form, 1);
    PMacroKindFlags f{};
    ASSERT_EQ(cnc_rdpmacvalflag(handle, &f), 0);
    EXPECT_EQ(f.wSet2, 1);
    EXPECT_EQ(f.wSet1, 1);
    EXPECT_EQ(f.wSet0, 0);
    // Requests name the first set the path has.
    PMacroValueRecord v{};
    ASSERT_EQ(cnc_rdpmacro(handle, 100, &v), 0);
    // The third argument of a request is the set, here 1 as the lowest one present.
    EXPECT_EQ(log().back().args[2], 1u);

    // The default model has set 0 alone, so the flags turn round.
    sim::PcodeModel only0;
    begin(only0);
    ASSERT_EQ(cnc_rdpmacvalflag(handle, &f), 0);
    EXPECT_EQ(f.wSet2, 0);
    EXPECT_EQ(f.wSet1, 0);
    EXPECT_EQ(f.wSet0, 1);

    sim::PcodeModel none;
    // With set 0 gone as well the path has no P-code variables at all, and calls answer 6.
    none.sets[0] = false;
    begin(none);
    EXPECT_EQ(cnc_rdpmacroinfo(handle, &i1), 6);
    EXPECT_EQ(cnc_rdpmacro(handle, 100, &v), 6);
}

TEST_F(PcodeTest, RequestsOfEveryExport) {
    // Static for the same reason as in the custom macro table: the lambdas capture nothing and
    // share these buffers.
    static PMacroValueRecord v;
    static PRange r(40);
    static double d[4] = {1, 2, 3, 4};
    static uint32_t count;
    static PMacroInfoRecord i1;
    static PMacroInfo2Record i2;
    static PMacroInfo3Record i3;
    static PMacroKindFlags f;
    // Set before the table runs, so the requests checked below are sent with the option on.
    h()->cLibOpt2048 = 1;
    testsupport::expect_requests(
        ctrl(), handle,
        {
            {"cnc_rdpmacro", [](uint16_t hd) { return cnc_rdpmacro(hd, 100, &v); }, {{0, 0x105D, {100, 100, 0}, 0, 0}}, 0},
            {"cnc_wrpmacro", [](uint16_t hd) { return cnc_wrpmacro(hd, 100, 5, 1); },
             {{1, 0x2072, {100, 100, 0}, 5, 1, be_words({5, 1})}}, 0},
            {"cnc_rdpmacror", [](uint16_t hd) { return cnc_rdpmacror(hd, 500, 539, r.length(), r.rec()); },
             {{0, 0x105D, {500, 531, 0}, 0, 0}, {0, 0x105D, {532, 539, 0}, 0, 0}}, 0},
            {"cnc_wrpmacror",
             [](uint16_t hd) {
                 // A write takes its range from the record, so the header is filled first. 40
                 // variables make two requests, #500..#531 with 32 and #532..#539 with 8.
                 r.rec()->iFirst = 500;
                 r.rec()->iLast = 539;
                 return cnc_wrpmacror(hd, r.length(), r.rec());
             },
             {{1, 0x2072, {500, 531, 0}, 5, 32}, {1, 0x2072, {532, 539, 0}, 5, 8}}, 0},
            {"cnc_rdpmacror2", [](uint16_t hd) { count = 2; return cnc_rdpmacror2(hd, 100, &count, 0, d); },
             {{0, 0x108A, {100, 101, 0}, 0, 0}}, 0},
            {"cnc_wrpmacror2", [](uint16_t hd) { count = 2; return cnc_wrpmacror2(hd, 100, &count, 0, d); },
             {{1, 0x20E2, {100, 101, 0}, 2, 2}}, 0},
            {"cnc_rdpmacror_bg", [](uint16_t hd) { count = 2; return cnc_rdpmacror_bg(hd, 90000, &count, d); }, {}, 0},
            {"cnc_wrpmacror_bg", [](uint16_t hd) { count = 2; return cnc_wrpmacror_bg(hd, 90000, &count, d); }, {}, 0},
            {"cnc_rdpmacroinfo", [](uint16_t hd) { return cnc_rdpmacroinfo(hd, &i1); }, {}, 0},
            {"cnc_rdpmacroinfo2", [](uint16_t hd) { return cnc_rdpmacroinfo2(hd, &i2); }, {}, 0},
            {"cnc_rdpmacroinfo3", [](uint16_t hd) { return cnc_rdpmacroinfo3(hd, &i3); }, {}, 0},
            {"cnc_rdpmacvalflag", [](uint16_t hd) { return cnc_rdpmacvalflag(hd, &f); }, {}, 0},
        });
    // Doubles are asked with the double flag; writes carry the option flag.
    count = 1;
    ASSERT_EQ(cnc_rdpmacror2(handle, 100, &count, 0, d), 0);
    // 0x80 is the double flag; the mask leaves the other flag bits out of the check.
    EXPECT_EQ(log().back().flags & 0x80, 0x80);
    ASSERT_EQ(cnc_wrpmacror2(handle, 100, &count, 0, d), 0);
    EXPECT_EQ(log().back().flags & 0x40, 0x40);
}

// One call per export for the fault sweep. The buffers are static because the returned functions
// are used after this one has ended. A call sets its own inputs, so each can run alone and be
// repeated.
std::vector<std::function<int16_t(uint16_t)>> export_calls() {
    static PMacroValueRecord v;
    static PRange r(40);
    static double d[40];
    static uint32_t count;
    static PMacroInfoRecord i1;
    static PMacroInfo2Record i2;
    static PMacroInfo3Record i3;
    static PMacroKindFlags f;
    return {
        [](uint16_t h) { return cnc_rdpmacro(h, 100, &v); },
        [](uint16_t h) { return cnc_wrpmacro(h, 100, 1, 0); },
        [](uint16_t h) { return cnc_rdpmacror(h, 500, 539, r.length(), r.rec()); },
        [](uint16_t h) {
            // The read above shares this record, so range and values are filled in again on every
            // run.
            r.rec()->iFirst = 500;
            r.rec()->iLast = 539;
            for (int i = 0; i < 40; ++i) r.set(i, i, 0);
            return cnc_wrpmacror(h, r.length(), r.rec());
        },
        [](uint16_t h) { count = 2; return cnc_rdpmacror2(h, 10000, &count, 0, d); },
        [](uint16_t h) { count = 2; return cnc_wrpmacror2(h, 100, &count, 0, d); },
        [](uint16_t h) { count = 2; return cnc_rdpmacror_bg(h, 90000, &count, d); },
        [](uint16_t h) { count = 2; return cnc_wrpmacror_bg(h, 90000, &count, d); },
        [](uint16_t h) { return cnc_rdpmacroinfo(h, &i1); },
        [](uint16_t h) { return cnc_rdpmacroinfo2(h, &i2); },
        [](uint16_t h) { return cnc_rdpmacroinfo3(h, &i3); },
        [](uint16_t h) { return cnc_rdpmacvalflag(h, &f); },
    };
}

// The parameter range is fixed before a test runs, so the count cannot be taken from
// export_calls(). It must be changed together with that list.
constexpr size_t kExports = 12;

// The base fixture is already a gtest test, so only the parameter interface is added.
class PcodeSweep : public PcodeTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(PcodeSweep, ExportPassesTheLinkFaultSweep) {
    // The sweep is given the library and not a handle, so the one from SetUp is returned first.
    // Setting it to 0 keeps TearDown from freeing it twice.
    cnc_freelibhndl(handle);
    handle = 0;
    const auto exports = export_calls();
    // Catches an export added to the list without raising kExports, which would otherwise never be
    // swept.
    ASSERT_EQ(exports.size(), kExports);
    const auto& run = exports[GetParam()];
    const uint16_t h = open();
    // A call that fails even on a sound link would tell nothing in the sweep, so it is run once
    // before.
    EXPECT_EQ(run(h), 0) << "the export works before the sweep";
    cnc_freelibhndl(h);
    testsupport::link_fault_sweep(*lib, run);
}

// Range leaves out its end, so the indexes run from 0 to 11, one test per export.
INSTANTIATE_TEST_SUITE_P(Exports, PcodeSweep, ::testing::Range<size_t>(0, kExports));

}  // namespace
