// Volumetric compensation: the run checks, the run's end, the per-point
// writes, the read's cut and the transfer starts.
#include <gtest/gtest.h>

#include "tests/offsets/work_fixture.h"

namespace {

using namespace offsetstest;

class Volumetric : public OffsetsTest {};

TEST_F(Volumetric, RunsAreCheckedInOrder) {
    struct Case {
        VolcRangeRecord range;
        int16_t result;
        uint16_t detail;
    } cases[] = {
        {{0, 1, 0, 0, 3, 0, {}}, 5, 1},
        {{15626, 1, 0, 0, 3, 0, {}}, 5, 1},
        {{1, 4, 0, 0, 3, 0, {}}, 5, 2},
        {{10, 1, 9, 1, 0, 1, {}}, 5, 3},
        {{10, 1, 15626, 1, 0, 1, {}}, 5, 3},
        {{10, 1, 11, 0, 0, 1, {}}, 5, 4},
        {{1, 1, 27, 1, 0, 1, {}}, 5, 5},   // 79 values
        {{1, 1, 26, 3, 0, 1, {}}, 0, 0},   // 78 values
        {{1, 1, 0, 0, 2, 2, {}}, 5, 6},
        {{1, 1, 0, 0, 79, 0, {}}, 5, 5},
        {{1, 1, 0, 0, 0, 0, {}}, 5, 5},
    };
    int32_t values[78] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range.iStartPoint << "," << c.range.iStartAxis << " mode "
                                        << int(c.range.cMode) << " detail " << c.detail);
        CncDetailError none{0, 0}, got{};
        cnc_setdtailerr(handle, &none);
        VolcRangeRecord r = c.range;
        EXPECT_EQ(cnc_wrvolc(handle, &r, values), c.result);
        cnc_getdtailerr(handle, &got);
        if (c.result == 5) {
            EXPECT_EQ(got.wNumber, c.detail);
        }
    }
}

TEST_F(Volumetric, CountedRunsEndWhereTheirLastValueIs) {
    struct Case {
        int32_t start_axis, count, end_point, end_axis;
    } cases[] = {
        {1, 3, 10, 3}, {3, 2, 11, 1}, {2, 2, 10, 3}, {2, 3, 11, 1}, {1, 6, 11, 3}, {3, 5, 12, 1}, {1, 1, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start_axis << " x " << c.count);
        VolcRangeRecord r{10, c.start_axis, 0, 0, c.count, 0, {}};
        int32_t values[78] = {};
        ASSERT_EQ(cnc_rdvolc(handle, &r, values), 0);
        EXPECT_EQ(r.iEndPoint, c.end_point);
        EXPECT_EQ(r.iEndAxis, c.end_axis);
        EXPECT_EQ(r.iCount, c.count);
    }
}

TEST_F(Volumetric, WritesGoPointByPoint) {
    struct Case {
        VolcRangeRecord range;
        std::vector<std::array<uint32_t, 4>> requests;  // point, first axis, last axis (0-based), values
    } cases[] = {
        {{10, 2, 10, 3, 0, 1, {}}, {{10, 1, 2, 2}}},
        {{10, 3, 12, 1, 0, 1, {}}, {{10, 2, 2, 1}, {11, 0, 2, 3}, {12, 0, 0, 1}}},
        {{10, 1, 11, 2, 0, 1, {}}, {{10, 0, 2, 3}, {11, 0, 1, 2}}},
    };
    const int32_t values[6] = {1, 2, 3, 4, 5, 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.iStartAxis);
        VolcRangeRecord r = c.range;
        mailboxes().clear_request_log();
        ASSERT_EQ(cnc_wrvolc(handle, &r, values), 0);
        ASSERT_EQ(requests().size(), c.requests.size());
        uint32_t taken = 0;
        for (size_t i = 0; i < requests().size(); ++i) {
            const sim::MailboxCall& got = requests()[i];
            EXPECT_EQ(got.command, 0x2014);
            EXPECT_EQ(got.args[0], c.requests[i][0]);
            EXPECT_EQ(got.args[1], c.requests[i][1]);
            EXPECT_EQ(got.args[2], c.requests[i][2]);
            EXPECT_EQ(static_cast<uint32_t>(got.count), c.requests[i][3]);
            EXPECT_EQ(word(got, 0), static_cast<uint32_t>(values[taken]));
            taken += c.requests[i][3];
        }
    }
    EXPECT_EQ(store().volc[3 * 10 + 1], 5);  // (11, 2), the last run
    EXPECT_EQ(store().volc[3 * 11 + 0], 5);  // (12, 1)
}

TEST_F(Volumetric, AReadCopiesExactlyTheRun) {
    for (int i = 0; i < 6; ++i) store().volc[3 * 4 + i] = 50 + i;  // points 5 and 6
    VolcRangeRecord r{5, 2, 6, 1, 0, 1, {}};
    int32_t values[4] = {-1, -1, -1, -1};
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_rdvolc(handle, &r, values), 0);
    EXPECT_EQ(r.iCount, 3);
    EXPECT_EQ(values[0], 51);
    EXPECT_EQ(values[2], 53);
    EXPECT_EQ(values[3], -1);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].args[1], 5u);
    EXPECT_EQ(requests()[0].args[2], 6u);
    EXPECT_EQ(requests()[0].count, 2);
    // A refused request leaves the count alone.
    mailboxes().on(0, 0x100D, [](const sim::MailboxCall&) { return refusal(); });
    r.iCount = 77;
    EXPECT_NE(cnc_rdvolc(handle, &r, values), 0);
    EXPECT_EQ(r.iCount, 77);
}

TEST_F(Volumetric, WordsAndTransferStarts) {
    int32_t words[3] = {};
    ASSERT_EQ(cnc_rdvolccomp(handle, words), 0);
    EXPECT_EQ(words[2], 102);
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_dvpunchvolc(handle, 0), 0);
    ASSERT_EQ(cnc_dvreadvolc(handle, 0), 0);
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[0].cls, 1u);
    EXPECT_EQ(requests()[0].command, 0x20E1);
    EXPECT_EQ(requests()[1].command, 0x20E0);
    sim::NodeModel m = lathe_node();
    m.transfer_selector = 1;
    start(m);
    mailboxes().clear_request_log();
    ASSERT_EQ(cnc_dvreadvolc(handle, 0), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].cls, 3u);
    EXPECT_EQ(requests()[0].command, 0x302D);
    sim::remove_table(node(), 19);
    EXPECT_EQ(cnc_rdvolccomp(handle, words), -6);
}

}  // namespace
