/*
 * Runs the tool-offset calls against a simulated controller and checks both the caller's results
 * and the requests sent. The mofs tests lay out a simulated offset memory before the handle is
 * opened, then read it through the library or check what writes and clears did to it. The geometry
 * and work-setting tests go through the mailboxes: a test sets up the node, clears the request
 * log, makes a call and inspects the log. Starting a node again within a test replaces the earlier
 * one, so settings and log entries must be made after the start they belong to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nclink_cnc.h"
#include "sim/mailbox_engine.h"
#include "tests/offsets/tool_fixture.h"

namespace {

using offsettest::lathe;
using offsettest::milling;
using offsettest::OffsetTest;

constexpr uint16_t kMofsSpace = 16;
constexpr uint32_t kMofsStride = 32;   // four columns of reals
constexpr uint32_t kMofsBlockStride = 0x1000;

// The mofs table of data table 145: area 0 of reals, area 1 of bytes, with
// blocks of min(P, 50) elements.
struct Mofs {
    // The value goes into the data table as it is, even above 50, so the library has to apply the
    // limit itself. With 0 only lay_out may be used, because address divides by it.
    uint32_t per_block = 50;
    uint32_t base(uint32_t area) const { return sim::link_address(kMofsSpace, 0x100000 * (area + 1)); }
    uint32_t address(uint32_t area, uint32_t path, uint32_t number, uint32_t j, uint32_t column) const {
        const uint32_t d = std::min(per_block, 50u);
        // Elements run on across numbers and paths: five per number, ten numbers per path. Path 1
        // (0-based), number 1, item 2 is element 5 * (1 + 10 - 1) + 2 = 52, which is place 2 of
        // block 1 when a block has 50.
        const uint32_t e = 5 * (number + 10 * path - 1) + j;
        const uint32_t width = area == 0 ? 8 : 1;
        return base(area) + (e / d) * kMofsBlockStride + (e % d) * (area == 0 ? kMofsStride : 4) + column * width;
    }
    void lay_out(sim::NodeSim& n) const {
        // Four bytes for the block stride, then five areas of 20 bytes; just the first two areas
        // are filled in.
        sim::add_table(n, 145, 4 + 20 * 5);
        sim::table_put_u32(n, 145, 0, kMofsBlockStride);
        for (uint32_t a = 0; a < 2; ++a) {
            sim::table_put_u32(n, 145, 4 + 20 * a, base(a));
            sim::table_put_u32(n, 145, 12 + 20 * a, a == 0 ? 8 : 1);
            sim::table_put_u32(n, 145, 16 + 20 * a, a == 0 ? kMofsStride : 4);
            sim::table_put_u32(n, 145, 20 + 20 * a, per_block);
        }
    }
    void put(sim::NodeSim& n, uint32_t path, uint32_t number, uint32_t j, uint32_t column, double value) const {
        const uint32_t a = address(0, path, number, j, column);
        // The memory holds reals of fifty times the value that a read returns: 100 is stored as
        // 5000.0. Use this for area 0 only, since area 1 has single bytes.
        const double stored = value * 50;
        uint64_t bits;
        std::memcpy(&bits, &stored, 8);
        n.put_u64(sim::space_of(a), sim::offset_of(a), bits);
    }
};

class OffsetTables : public OffsetTest {
   protected:
    void start_mofs(const Mofs& m, uint32_t memory_type = 0, int paths = 1) {
        mofs = m;
        // The hook lays the table out before the handle is opened. It reads the member, not the
        // argument, so mofs must be assigned before start runs.
        before_open = [this](sim::NodeSim& n) { mofs.lay_out(n); };
        start(milling(memory_type, 20), false, paths);
    }
    Mofs mofs;
};

TEST_F(OffsetTables, MofsNumbersAndTypesAreCheckedFirst) {
    start_mofs({});
    MofsRecord r{};
    EXPECT_EQ(cnc_rdmofs(handle, 0, 0, &r), 3);
    // Numbers run from 1 to 10 and types from 0 to 7, so 11 and 8 are the first values refused.
    EXPECT_EQ(cnc_rdmofs(handle, 11, 0, &r), 3);
    EXPECT_EQ(cnc_rdmofs(handle, 1, 8, &r), 5);
    start(lathe(3, 20), true);
    EXPECT_EQ(cnc_rdmofs(handle, 1, 8, &r), 5);  // before the path kind
    EXPECT_EQ(cnc_rdmofs(handle, 1, 0, &r), 1);
    EXPECT_EQ(cnc_wrmofs(handle, 1, 0, 0, 5), 1);
    EXPECT_EQ(cnc_clrmofs(handle, 1, 0), 1);
}

TEST_F(OffsetTables, MofsTypesShareColumnsAndBlocksUseOneDivisor) {
    Mofs m;
    m.per_block = 60;  // more than the 50 a block is read with
    start_mofs(m, 0, 2);
    for (uint32_t j = 0; j < 5; ++j) {
        mofs.put(node(), 0, 3, j, 0, 100 + j);
        mofs.put(node(), 1, 1, j, 1, 200 + j);  // path 1, number 1: elements 50..54, the second block
    }
    MofsRecord r{};
    // Types 0, 1 and 3 all read column 0, so one set of stored values serves the three; type 2
    // below reads column 1.
    for (int16_t type : {0, 1, 3}) {
        ASSERT_EQ(cnc_rdmofs(handle, 3, type, &r), 0) << type;
        EXPECT_EQ(r.iValues[0], 100);
        EXPECT_EQ(r.iValues[4], 104);
    }
    ASSERT_EQ(cnc_setpath(handle, 2), 0);
    ASSERT_EQ(cnc_rdmofs(handle, 1, 2, &r), 0);
    // With 60 as the divisor, elements 50 to 54 would be looked for in the first block; these
    // values are found only when the limit of 50 is used for both the block and the place in it.
    EXPECT_EQ(r.iValues[0], 200);
    EXPECT_EQ(r.iValues[4], 204);
    // A byte area (type 7).
    const uint32_t a = mofs.address(1, 1, 1, 2, 0);
    node().poke(sim::space_of(a), sim::offset_of(a), 0xFE);
    ASSERT_EQ(cnc_rdmofs(handle, 1, 7, &r), 0);
    // A byte is read as unsigned: 0xFE gives 254, not -2, and it is not divided by fifty as the
    // reals are.
    EXPECT_EQ(r.iValues[2], 254);
}

// A value written to the offset memory reads back, for every item of a real
// type and of the byte type.
TEST_F(OffsetTables, MofsWritesReadBack) {
    start_mofs({}, 0, 2);
    // Working on the second path makes the writes and reads agree on the path's part of the
    // address as well as on the number.
    ASSERT_EQ(cnc_setpath(handle, 2), 0);
    for (int16_t item = 0; item < 5; ++item) {
        ASSERT_EQ(cnc_wrmofs(handle, 3, 5, item, 1000 + item), 0);
        ASSERT_EQ(cnc_wrmofs(handle, 3, 7, item, 10 + item), 0);
    }
    MofsRecord r{};
    ASSERT_EQ(cnc_rdmofs(handle, 3, 5, &r), 0);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(r.iValues[j], 1000 + j);
    ASSERT_EQ(cnc_rdmofs(handle, 3, 7, &r), 0);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(r.iValues[j], 10 + j);
    ASSERT_EQ(cnc_rdmofs(handle, 3, 0, &r), 0);
    EXPECT_EQ(r.iValues[0], 0) << "another column";
}

// A clear of every type empties the number's reals on the current path only;
// a single-type code leaves the memory as it was.
TEST_F(OffsetTables, MofsClearOfEveryTypeReadsBackEmpty) {
    for (uint32_t memory_type : {0u, 1u, 2u}) {
        SCOPED_TRACE(memory_type);
        start_mofs({}, memory_type, 2);
        for (int16_t path : {1, 2}) {
            ASSERT_EQ(cnc_setpath(handle, path), 0);
            // The value tells the type, 45 for type 5 and 46 for type 6, so a mix-up of columns
            // would show. The loop leaves path 2 current, and the clears below therefore act on
            // that path.
            for (int16_t type : {0, 2, 5, 6}) ASSERT_EQ(cnc_wrmofs(handle, 4, type, 3, 40 + type), 0);
        }
        MofsRecord r{};
        ASSERT_EQ(cnc_clrmofs(handle, 4, 0), 0);
        ASSERT_EQ(cnc_rdmofs(handle, 4, 5, &r), 0);
        EXPECT_EQ(r.iValues[3], 45) << "a single-type code";
        ASSERT_EQ(cnc_clrmofs(handle, 4, -1), 0);
        for (int16_t type : {0, 2, 5, 6}) {
            ASSERT_EQ(cnc_rdmofs(handle, 4, type, &r), 0);
            EXPECT_EQ(r.iValues[3], 0) << type;
        }
        ASSERT_EQ(cnc_setpath(handle, 1), 0);
        ASSERT_EQ(cnc_rdmofs(handle, 4, 6, &r), 0);
        EXPECT_EQ(r.iValues[3], 46) << "the other path";
    }
}

TEST_F(OffsetTables, MofsWithoutElementsPerBlockOrTableIsNotAvailable) {
    Mofs m;
    m.per_block = 0;
    start_mofs(m);
    MofsRecord r{};
    // Zero elements per block gives 6, the same result as a node without the mofs layout, and no
    // division by the zero takes place.
    EXPECT_EQ(cnc_rdmofs(handle, 1, 0, &r), 6);
    start(milling(0, 20));
    EXPECT_EQ(cnc_rdmofs(handle, 1, 0, &r), 6);
}

TEST_F(OffsetTables, MofsWritesCarryThePathDecimals) {
    start(milling(2, 20));
    node().mailboxes.clear_request_log();
    ASSERT_EQ(cnc_wrmofs(handle, 2, 5, -1, 777), 0);
    const sim::MailboxCall& w = log().back();
    EXPECT_EQ(w.command, 0x212F);
    // Item -1 is passed on sign-extended. The payload is the value followed by its decimals, here
    // 777 and 3.
    EXPECT_EQ(w.args[2], 0xFFFFFFFFu);
    EXPECT_EQ(sim::payload_u32(w, 0), 777u);
    EXPECT_EQ(sim::payload_u32(w, 1), 3u);
}

// A clear's code by memory type and offset type; the types a memory type
// lacks are refused before any request. One test per memory type: each row
// lays out its own node.
struct ClearCase {
    uint32_t memory_type;
    int16_t type;
    int16_t result;
    // The code is compared only in rows whose result is 0; in refused rows it is a filler.
    int32_t code;
};
// Type -1, a clear of all types, has its own code per memory type, -1 - memory_type: memory type 2
// gives -3.
constexpr ClearCase kClearCases[] = {{0, -1, 0, -1}, {1, -1, 0, -2}, {2, -1, 0, -3}, {0, 0, 0, 100}, {1, 1, 0, 102},
                                     {2, 3, 0, 106}, {0, 4, 0, 107}, {0, 1, 4, 0},   {1, 2, 4, 0},   {2, 5, 4, 0},
                                     {3, 0, 4, 0},   {2, -2, 4, 0}};

class MofsClearCode : public OffsetTables, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(MofsClearCode, ClearsCarryTheCodeOfTheirTypes) {
    // Rows are counted so that a memory type without a row in the table fails instead of passing
    // with nothing checked.
    size_t rows = 0;
    for (const ClearCase& c : kClearCases) {
        if (c.memory_type != GetParam()) continue;
        ++rows;
        SCOPED_TRACE(testing::Message() << c.memory_type << "/" << c.type);
        start(milling(c.memory_type, 20));
        node().mailboxes.clear_request_log();
        EXPECT_EQ(cnc_clrmofs(handle, 4, c.type), c.result);
        // A refused type must leave the log empty, which proves that the check comes before the
        // request.
        ASSERT_EQ(log().size(), c.result == 0 ? 1u : 0u);
        if (c.result == 0) {
            EXPECT_EQ(log()[0].args[0], 4u);
            EXPECT_EQ(static_cast<int32_t>(log()[0].args[1]), c.code);
        }
    }
    EXPECT_GT(rows, 0u);
}

// A row whose memory type is not listed here would never run, because the test skips rows of other
// types.
INSTANTIATE_TEST_SUITE_P(MemoryTypes, MofsClearCode, ::testing::Values(0u, 1u, 2u, 3u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "MemoryType" + std::to_string(info.param);
                         });

TEST_F(OffsetTables, GeometryReadsGoInBatchesAndALaterOutOfRangeEndsThem) {
    struct GeoCase {
        int records;  // the controller holds 1..records
        int16_t want;
        int16_t result, count;
        std::vector<int16_t> asked;
    };
    // A batch holds 48 records, so 100 go as 48, 48 and 4. A short or refused later batch ends the
    // read with result 0 and the count so far; only a refusal of the first batch reaches the
    // caller as 3.
    const GeoCase cases[] = {
        {200, 100, 0, 100, {48, 48, 4}},
        {48, 100, 0, 48, {48, 48}},   // the second answers 3
        {50, 100, 0, 50, {48, 48}},   // the second delivers 2
        {0, 10, 3, 0, {10}},          // the first answers 3
    };
    for (const GeoCase& c : cases) {
        SCOPED_TRACE(c.records);
        auto m = milling(0, 20);
        m.geometry_records = c.records;
        start(m);
        std::vector<TlGeomSizeRecord> out(static_cast<size_t>(c.want));
        int16_t count = c.want;
        node().mailboxes.clear_request_log();
        EXPECT_EQ(cnc_rdtlgeomsize(handle, 2, 1, &count, out.data()), c.result);
        EXPECT_EQ(count, c.count);
        ASSERT_EQ(log().size(), c.asked.size());
        for (size_t i = 0; i < log().size(); ++i) {
            // A record takes 20 bytes on the wire, and batch i starts at record 1 + 48 * i.
            EXPECT_EQ(log()[i].count, c.asked[i] * 20);
            EXPECT_EQ(log()[i].args[1], 1u + 48u * i);
        }
    }
    // Words are big-endian on the wire; the spare byte is left alone.
    std::vector<TlGeomSizeRecord> out(3);
    std::memset(out.data(), 0xAA, out.size() * sizeof out[0]);
    int16_t count = 3;
    // The node of the last case holds no records, hence the 3. The good read needs a newly started
    // node.
    ASSERT_EQ(cnc_rdtlgeomsize(handle, 2, 1, &count, out.data()), 3);
    start(milling(0, 20));
    count = 3;
    ASSERT_EQ(cnc_rdtlgeomsize(handle, 2, 5, &count, out.data()), 0);
    // The read starts at record 5, so out[1] is record 6.
    EXPECT_EQ(out[1].iWord1, 6);
    EXPECT_EQ(out[1].iWord2, 2);
    EXPECT_EQ(out[1].cByte1, 8);
    EXPECT_EQ(out[1].cBytes[8], 18);
    EXPECT_EQ(out[1].cSpare, 0xAA);
    std::vector<TlGeomSizeExtRecord> ext(40);
    count = 40;
    ASSERT_EQ(cnc_rdtlgeomsize_ext(handle, 1, 1, &count, ext.data()), 0);
    // An extended record takes 28 bytes, and the last request asks for the six records left over
    // from 40.
    EXPECT_EQ(log().back().count, 6 * 28);
    EXPECT_EQ(ext[39].iWords[0], 40);
    EXPECT_EQ(ext[39].iWords[3], 4);
    EXPECT_EQ(ext[39].cBytes[8], 27);
}

TEST_F(OffsetTables, GeometryAnswersBeyondTheBatchAreRefused) {
    start(milling(0, 20));
    // The handler holds this variable by reference, so changing it below changes the next answer
    // without installing a new handler.
    size_t answer = 10;
    node().mailboxes.on(0, 0x10CE, [&answer](const sim::MailboxCall&) {
        return sim::answer_bytes(std::vector<uint8_t>(answer * 20, 1));
    });
    // One record more than is asked for, all zeros, while the answer is all ones: a byte copied
    // from a refused answer would show up, also behind the fourth record.
    std::vector<TlGeomSizeRecord> out(5);
    std::memset(out.data(), 0, out.size() * sizeof out[0]);
    int16_t count = 4;
    EXPECT_EQ(cnc_rdtlgeomsize(handle, 0, 1, &count, out.data()), -7);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out[0].cByte1, 0);
    // More than the batch buffer holds is refused by the exchange itself.
    answer = 60;
    count = 4;
    EXPECT_EQ(cnc_rdtlgeomsize(handle, 0, 1, &count, out.data()), -7);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out[4].cByte1, 0);
}

TEST_F(OffsetTables, GeometryWritesCountWhatTheControllerTook) {
    struct WriteCase {
        int limit;
        int16_t give;
        int16_t result, count;
        size_t requests;
    };
    // With a limit of 60 the second batch of 48 is taken only in part: 48 + 12 = 60, and no third
    // request follows. With 48 the second batch is refused, yet the result is 0 because records
    // were already taken.
    const WriteCase cases[] = {{1000, 100, 0, 100, 3}, {60, 100, 0, 60, 2}, {48, 100, 0, 48, 2}, {0, 10, 3, 0, 1}};
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.limit);
        auto m = milling(0, 20);
        m.geometry_write_limit = c.limit;
        start(m);
        std::vector<TlGeomSizeRecord> in(static_cast<size_t>(c.give));
        for (size_t i = 0; i < in.size(); ++i) {
            in[i].iWord1 = static_cast<int32_t>(i);
            // A spare byte that is not zero shows that the library clears it in the payload
            // instead of passing it on.
            in[i].cSpare = 0x77;
        }
        int16_t count = c.give;
        node().mailboxes.clear_request_log();
        EXPECT_EQ(cnc_wrtlgeomsize(handle, 1, 9, 1, &count, in.data()), c.result);
        EXPECT_EQ(count, c.count);
        ASSERT_EQ(log().size(), c.requests);
        EXPECT_EQ(log()[0].args[2], 9u);
        EXPECT_EQ(log()[0].payload[3], 0);
        EXPECT_EQ(log()[0].payload[20 + 3], 1);  // record 1, word 1, big-endian
        EXPECT_EQ(log()[0].payload[19], 0);      // the spare goes as 0
    }
    int16_t zero = 0;
    TlGeomSizeRecord one{};
    EXPECT_EQ(cnc_wrtlgeomsize(handle, 1, 0, 1, &zero, &one), 2);
    EXPECT_EQ(zero, 0);
    TlGeomSizeExtRecord ext{};
    int16_t count = 1;
    // This still runs on the node of the last case above, so that case must keep its limit of 0.
    EXPECT_EQ(cnc_wrtlgeomsize_ext(handle, 1, 0, 1, &count, &ext), 3);  // limit 0
}

TEST_F(OffsetTables, WorkSettingErrorBlockRoundTrips) {
    start(milling(0, 20));
    WsetErrorRecord w{};
    w.dwWord0 = 0x01020304;
    w.dwWords7[5] = 12;
    w.dwWord14 = 14;
    w.Entries[7][7].iValue = -5;
    w.Entries[7][7].wWord = -2;
    w.Entries[0][1].wWord = 300;
    ASSERT_EQ(cnc_wrwseterror(handle, 1, -1, 3, &w), 0);
    const sim::MailboxCall& c = log().back();
    // 15 leading words and 64 entries of two words make 143 words, or 572 bytes. The last entry's
    // second word is therefore word 15 + 2 * 63 + 1 = 142.
    EXPECT_EQ(c.count, 572);
    EXPECT_EQ(c.args[1], 0xFFFFFFFFu);
    EXPECT_EQ(sim::payload_u32(c, 0), 0x01020304u);
    EXPECT_EQ(sim::payload_u32(c, 142), 0xFFFFFFFEu);  // the entry word, sign-extended
    WsetErrorRecord r;
    std::memset(&r, 0x55, sizeof r);
    ASSERT_EQ(cnc_rdwseterror(handle, 1, 2, 3, &r), 0);
    // The whole record is compared after a fill of 0x55, so a byte that the read failed to set
    // would make the test fail.
    EXPECT_EQ(std::memcmp(&r, &w, sizeof r), 0);

    // A refused read leaves a record of zeros.
    node().mailboxes.on(1, 0x2128, [](const sim::MailboxCall&) {
        sim::MailboxAnswer a;
        // Status 12 from the mailbox reaches the caller as 3.
        a.status = 12;
        return a;
    });
    std::memset(&r, 0x55, sizeof r);
    EXPECT_EQ(cnc_rdwseterror(handle, 1, 2, 3, &r), 3);
    const WsetErrorRecord zero{};
    EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);
    // Clearing this word of the open handle turns the same call into a 6.
    h()->dwExtFunc = 0;
    EXPECT_EQ(cnc_rdwseterror(handle, 1, 2, 3, &r), 6);
}

}  // namespace
