// Node connection and initialisation from the controller, node queries and
// board mailbox discovery.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "src/frame/attach.h"
#include "src/frame/boards.h"
#include "src/frame/guard.h"
#include "src/datatables/queries.h"
#include "src/frame/session.h"
#include "sim/pmc_sim.h"
#include "tests/support/fixture.h"

namespace {

using testsupport::holdings;
using testsupport::LibraryTest;
using testsupport::record;

// Opens node 0 on a controller of the test's choosing. Each open_on starts from a new controller,
// so a test that opens several times frees its handle before the next one.
class NodeTest : public LibraryTest {
   protected:
    // Opens a handle on a controller laid out from `model` after `arrange`.
    int16_t open_on(const sim::NodeModel& model, const std::function<void(sim::NodeSim&)>& arrange = {}) {
        rebuild(model);
        if (arrange) arrange(ctrl().nodes[0]);
        // The snapshot comes after the rebuild and the arrangement and before the open, so
        // whatever a failed open leaves behind is the whole difference a test sees.
        before = holdings();
        handle = 0;
        return cnc_allclibhndl2(0, &handle);
    }
    NodeContext* context() { return frame::node_context_of(0); }
    testsupport::Holdings before{};
    uint16_t handle = 0;
};

TEST_F(NodeTest, ATwoPathLatheIsReadIntoTheNodeContext) {
    sim::NodeModel m = sim::make_node(2, 3, 1, true);
    // The second path gets four axes where the first has three, so the totals below are 3 + 4 = 7
    // axes and 1 + 1 = 2 spindles.
    m.paths[1].axes = 4;
    m.paths[0].word48 = 1;
    m.paths[1].word40 = 6;
    ASSERT_EQ(open_on(m), 0);
    const NodeContext* ctx = context();
    EXPECT_EQ(ctx->wPathCount, 2);
    EXPECT_EQ(ctx->wAxisTotal, 7);
    EXPECT_EQ(ctx->wSpindleTotal, 2);
    EXPECT_EQ(ctx->wMaxAxes, 32);
    EXPECT_EQ(ctx->wMaxSpindles, 8);
    EXPECT_EQ(ctx->wNodeLimitA, 4);
    EXPECT_EQ(ctx->wNodeLimitB, 12);
    EXPECT_EQ(ctx->cTypeCode[0], '3');
    EXPECT_EQ(ctx->cTypeCode[1], '0');
    EXPECT_EQ(std::string(ctx->cPathLetters, 2), "TT");
    // 0x2054 is a space (0x20) over the letter T (0x54), the letter that cPathLetters holds for
    // both paths.
    EXPECT_EQ(ctx->PathInfo[0][0], 0x2054);
    EXPECT_EQ(ctx->PathInfo[1][3], 4);
    EXPECT_EQ(ctx->PathInfo[1][6], 7);
    EXPECT_EQ(ctx->PathInfo[0][7], 1);
    EXPECT_EQ(ctx->wNodeFlags, 2 | 1);
    EXPECT_EQ(ctx->dwNodeReady, 1u);
    EXPECT_EQ(ctx->wOpenWords[0], 3);
    EXPECT_EQ(record(handle)->dwExtFunc, 1u);
    // Every path gets the mailbox addresses of the four classes.
    for (int c = 0; c < 4; ++c) {
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(ctx->MailboxAddressTable[c][p][4].wSpace, sim::kMailboxSpace);
            EXPECT_EQ(ctx->MailboxAddressTable[c][p][4].wWord, 4);
        }
    }
    // Classes lie eight strides apart although mailbox indices stop at 4. Class 1, mailbox 2 is
    // therefore 10 strides of 0x2000 in, at offset 0x14000.
    EXPECT_EQ(ctx->MailboxAddressTable[1][0][2].dwOffset, (1u * 8 + 2) * 0x2000);

    uint16_t path = 0, count = 0;
    // Path 0 is accepted and reads back as path 1. With two paths, 3 is refused with 11 and, as
    // the second cnc_getpath shows, the current path stays 2.
    EXPECT_EQ(cnc_setpath(handle, 0), 0);
    EXPECT_EQ(cnc_getpath(handle, &path, &count), 0);
    EXPECT_EQ(path, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cnc_setpath(handle, 2), 0);
    EXPECT_EQ(cnc_setpath(handle, 3), 11);
    EXPECT_EQ(cnc_getpath(handle, &path, &count), 0);
    EXPECT_EQ(path, 2);
    cnc_freelibhndl(handle);
}

TEST_F(NodeTest, LimitsAndLettersFollowTheController) {
    // The maxima are steps and not the controller's own figures: 40 axes come out as 48 and 72 as
    // 72, while 80 is more than is taken and gives 32; 20 spindles come out as 32, and 0 as 8.
    // Without table 166 both limits drop, from 4 and 12 to 3 and 10.
    struct Case {
        const char* what;
        int32_t axis_max, spindle_max;
        bool table_166;
        uint32_t model_word;
        int paths;
        uint16_t max_axes, max_spindles, limit_a, limit_b;
        const char* letters;
        uint16_t flags;
    } const cases[] = {
        {"40 axes", 40, 8, true, 1, 1, 48, 8, 4, 12, " M", 2},
        {"80 axes", 80, 8, true, 1, 1, 32, 8, 4, 12, " M", 2},
        {"72 axes, 20 spindles", 72, 20, true, 1, 1, 72, 32, 4, 12, " M", 2},
        {"no table 166", 32, 0, false, 1, 1, 32, 8, 3, 10, " M", 2},
        {"model kind 4", 32, 8, true, 10, 2, 32, 8, 4, 12, " L", 2},
        {"three paths", 32, 8, true, 1, 3, 32, 8, 4, 12, "MM", 2 | 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        sim::NodeModel m = sim::make_node(k.paths, 3, 1);
        m.axis_max = k.axis_max;
        m.spindle_max = k.spindle_max;
        m.table_166 = k.table_166;
        m.model_word = k.model_word;
        ASSERT_EQ(open_on(m), 0);
        const NodeContext* ctx = context();
        EXPECT_EQ(ctx->wMaxAxes, k.max_axes);
        EXPECT_EQ(ctx->wMaxSpindles, k.max_spindles);
        EXPECT_EQ(ctx->wNodeLimitA, k.limit_a);
        EXPECT_EQ(ctx->wNodeLimitB, k.limit_b);
        EXPECT_EQ(std::string(ctx->cPathLetters, 2), k.letters);
        EXPECT_EQ(ctx->wNodeFlags, k.flags);
        if (k.model_word == 10) { EXPECT_EQ(ctx->PathInfo[1][0], 0x2000 | 'L'); }
        cnc_freelibhndl(handle);
    }
}

TEST_F(NodeTest, AClassWithFewerMailboxesLeavesTheRestEmpty) {
    sim::NodeModel m;
    m.mailboxes_per_class = 3;
    ASSERT_EQ(open_on(m), 0);
    // Index 2 is the last of the three mailboxes that exist. Indices 3 and 4 stay zeroed, and
    // space 0 marks such an entry as empty.
    EXPECT_NE(context()->MailboxAddressTable[1][0][2].wSpace, 0);
    EXPECT_EQ(context()->MailboxAddressTable[1][0][3].wSpace, 0);
    EXPECT_EQ(context()->MailboxAddressTable[1][0][4].dwOffset, 0u);
    cnc_freelibhndl(handle);
}

TEST_F(NodeTest, MissingOrOversizedControllerDataFailsTheOpenAndReleasesEverything) {
    struct Case {
        const char* what;
        // Either function may be empty, hence the checks before the calls: this one shapes the
        // model before the controller is built, the other alters the built node.
        std::function<void(sim::NodeModel&)> model;
        std::function<void(sim::NodeSim&)> arrange;
    };
    const Case cases[] = {
        {"no node configuration", {}, [](sim::NodeSim& n) { sim::remove_table(n, 0); }},
        {"no path configuration", {}, [](sim::NodeSim& n) { sim::remove_table(n, 40); }},
        {"directory count too small", {}, [](sim::NodeSim& n) { sim::set_directory_count(n, 40); }},
        {"eleven paths", [](sim::NodeModel& m) { m = sim::make_node(11, 1, 1); }, {}},
        {"six mailboxes a class", [](sim::NodeModel& m) { m.mailboxes_per_class = 6; }, {}},
        {"73 axes on a path", [](sim::NodeModel& m) { m.paths[0].axes = 73; }, {}},
        {"33 spindles on a path", [](sim::NodeModel& m) { m.paths[0].spindles = 33; }, {}},
        {"page entries past the bitmap",
         {},
         [](sim::NodeSim& n) {
             sim::add_table(n, 135, 32);
             sim::add_table(n, 131, 32);
             sim::table_put_u32(n, 135, 16, 0x1000);
             sim::table_put_u32(n, 135, 20, 8193);
         }},
        // Refusals of the settings read after the PMC step, which has taken
        // the PMC area table by then.
        {"diagnosis records beyond the diagnosis numbers, with a PMC",
         {},
         [](sim::NodeSim& n) {
             sim::build_pmc(n, sim::make_pmc(1));
             sim::table_put_u32(n, 68, 0, 0x7FFFFFFF);
         }},
        {"number-range records beyond the reader's count, with a PMC",
         {},
         [](sim::NodeSim& n) {
             sim::build_pmc(n, sim::make_pmc(2));
             // 24 bytes hold the count and a single 20-byte record, while the count written next
             // claims 0x10000 records.
             sim::add_table(n, 92, 24);
             sim::table_put_u32(n, 92, 0, 0x10000);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        sim::NodeModel m;
        if (k.model) k.model(m);
        EXPECT_EQ(open_on(m, k.arrange), -7);
        EXPECT_EQ(holdings(), before) << testsupport::describe(holdings());
        // Together, -7, unchanged holdings, no context and no open device mean that the steps
        // taken before the refusal were undone.
        EXPECT_EQ(frame::node_context_of(0), nullptr);
        EXPECT_EQ(ctrl().devices_open, 0);
    }
}

TEST_F(NodeTest, AReReadThatFailsLeavesTheOtherHandlesTheirNode) {
    // The node is marked not opened, as a transient link fault leaves it; the
    // next open reads it again and fails half-way.
    struct Case {
        const char* what;
        std::function<void(sim::Controller&)> spoil;
        std::function<void(sim::Controller&)> heal;
        bool link_error;
    };
    // The first case takes table 0 away, so the open answers -7. The second drops the link after a
    // number of transfers, so the failure falls inside the reading and the result is a link error.
    // Both are healed before the first handle is tried again.
    const Case cases[] = {
        {"a table gone", [](sim::Controller& c) { sim::remove_table(c.nodes[0], 0); },
         [](sim::Controller& c) { sim::add_table(c.nodes[0], 0, 64); }, false},
        {"the link down in the read", [](sim::Controller& c) { c.fail_link_after(120); },
         [](sim::Controller& c) { c.heal_link(); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(open_on(sim::make_node(2, 3, 1)), 0);
        ASSERT_EQ(cnc_setpath(handle, 2), 0);
        // The test sets this answer itself, so the mode 3 read below has to come from a mailbox
        // exchange with command 0x0011 that the first handle still manages.
        ctrl().nodes[0].mailboxes.on(0, 0x0011, [](const sim::MailboxCall&) { return sim::answer_u32({3}); });
        const testsupport::Holdings held = holdings();
        // Without this the second open would share the node already read and would not notice the
        // fault.
        frame::set_node_opened(0, 0);
        k.spoil(ctrl());
        uint16_t second = 0;
        const int16_t r = cnc_allclibhndl2(0, &second);
        k.heal(ctrl());
        if (k.link_error) {
            EXPECT_TRUE(testsupport::is_link_error(r)) << r;
        } else {
            EXPECT_EQ(r, -7);
        }
        EXPECT_EQ(holdings(), held) << testsupport::describe(holdings());

        uint16_t path = 0, paths = 0;
        EXPECT_EQ(cnc_getpath(handle, &path, &paths), 0);
        EXPECT_EQ(path, 2);
        EXPECT_EQ(paths, 2);
        ctrl().clear_log();
        ctrl().logging = true;
        uint16_t mode = 0;
        EXPECT_EQ(cnc_getdspmode(handle, &mode), 0);
        ctrl().logging = false;
        EXPECT_EQ(mode, 3);
        for (const sim::Transfer& t : ctrl().log) {
            if (t.op == sim::Op::Write) {
                // An empty mailbox address has space 0. A request written there by the first
                // handle would mean that the failed re-read had wiped the address table the
                // handles share.
                EXPECT_NE(sim::space_of(t.address), 0) << sim::describe(t);
            }
        }
        EXPECT_EQ(ctrl().nodes[0].mailboxes.last_call().command, 0x0011);
        cnc_freelibhndl(handle);
    }
}

TEST_F(NodeTest, NoReplaceProgramAfterAnOpenOrAReRead) {
    ASSERT_EQ(open_on(sim::NodeModel{}), 0);
    EXPECT_EQ(context()->dwReplaceProgramNumber, kNoReplaceProgram);
    context()->dwReplaceProgramNumber = 12;  // as a replacing download leaves it
    // Makes the second open read the node again in place. The first handle keeps the context
    // alive, so the 12 would still be there if the re-read did not reset it.
    frame::set_node_opened(0, 0);
    uint16_t second = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &second), 0);
    EXPECT_EQ(context()->dwReplaceProgramNumber, kNoReplaceProgram);
    cnc_freelibhndl(second);
    cnc_freelibhndl(handle);
}

TEST_F(NodeTest, ARestartedControllerIsReadAgainUnlessAnotherHandleIsBusy) {
    ASSERT_EQ(open_on(sim::NodeModel{}), 0);
    const uint16_t old_handle = handle;
    ctrl().restart(0);
    // A node is not read again while another handle is busy on it: the open answers -1, and
    // succeeds once the flag is cleared.
    record(old_handle)->dwBusy = 1;  // as if an export ran on it
    uint16_t fresh = 0;
    EXPECT_EQ(cnc_allclibhndl2(0, &fresh), -1);
    record(old_handle)->dwBusy = 0;
    sim::table_put_u32(ctrl().nodes[0], 0, 8, 5);  // the restarted controller reports more axes
    ASSERT_EQ(cnc_allclibhndl2(0, &fresh), 0);
    EXPECT_EQ(context()->wAxisTotal, 5);
    uint16_t type = 0;
    // The old handle dates from before the restart and answers -8, although the node has been read
    // again; only the handle opened since then works. Both still have to be freed.
    EXPECT_EQ(cnc_getmactype(old_handle, &type), -8);
    EXPECT_EQ(cnc_getmactype(fresh, &type), 0);
    cnc_freelibhndl(old_handle);
    cnc_freelibhndl(fresh);
}

TEST_F(NodeTest, QueriesOverTheCurrentPath) {
    // 10 axes and 6 spindles lie above the 8 and 4 that the queries answer at most while cLibOpt0
    // is 1, so the same calls give different results with it on and off.
    sim::NodeModel m = sim::make_node(2, 10, 6);
    m.paths[1].lathe = true;
    ASSERT_EQ(open_on(m), 0);
    LibHandle* h = record(handle);
    EXPECT_EQ(frame::query_path_axis_count(h), 10);
    EXPECT_EQ(frame::query_path_spindle_count(h), 6);
    EXPECT_EQ(frame::query_path_kind_code(h), frame::kKindCodeM);
    h->cLibOpt0 = 1;
    EXPECT_EQ(frame::query_path_axis_count(h), 8);
    EXPECT_EQ(frame::query_path_spindle_count(h), 4);
    EXPECT_EQ(frame::query_max_axes_compat(h), 8);
    h->cLibOpt0 = 0;
    EXPECT_EQ(frame::query_program_digits(h), 4);
    // Set straight in the context: the query looks at the current path's record each time, so 4
    // digits become 8 without a new open.
    context()->Paths[0].cEightDigitPrograms = 1;
    EXPECT_EQ(frame::query_program_digits(h), 8);
    EXPECT_EQ(frame::query_path_type_w(h), 0);
    frame::select_path(h, 2);
    EXPECT_EQ(frame::get_path_type_code(h), 0x2054);

    // Transfer descriptors.
    frame::TransferDescriptor d{};
    EXPECT_EQ(frame::read_transfer_descriptor(h, 0, &d), -7);
    cnc_freelibhndl(handle);
    sim::NodeModel with_descriptors;
    with_descriptors.transfer_descriptor_count = 2;
    // Descriptors are 8 bytes long from 0x14000 on, with a word at +0 and the offset at +4. The
    // second one gets its word at 0x14008 but no offset at 0x1400C, so reading it gives 6; index 2
    // is past the count of 2 and gives -7.
    ASSERT_EQ(open_on(with_descriptors, [](sim::NodeSim& n) {
                  n.win_put_u16(0x14000, 7);
                  n.win_put_u32(0x14004, 0x1234);
                  n.win_put_u16(0x14008, 7);
              }),
              0);
    h = record(handle);
    frame::reset_call_context(h);
    EXPECT_EQ(frame::read_transfer_descriptor(h, 0, &d), 0);
    EXPECT_EQ(d.wWord0, 7);
    EXPECT_EQ(d.dwOffset, 0x1234u);
    EXPECT_EQ(frame::read_transfer_descriptor(h, 1, &d), 6);  // offset word 0
    EXPECT_EQ(frame::read_transfer_descriptor(h, 2, &d), -7);
    cnc_freelibhndl(handle);
}

TEST_F(NodeTest, BoardMailboxesComeFromTheControllerDirectory) {
    // Directory at 0x604000 (space 0): level, board table at +0x100, extended
    // table at +0x400 from it. Words lie as big-endian halves.
    auto arrange = [](uint32_t level, uint16_t count) {
        // The inner lambda outlives this call and is run later by open_on, so it copies level and
        // count instead of referring to them.
        return [=](sim::NodeSim& n) {
            n.put_u32(0, 0x604000 + 0, level);
            n.put_u32(0, 0x604000 + 32, 0x100);
            n.put_u32(0, 0x604000 + 36, 0x400);
            const uint32_t table = 0x604100;
            n.put_u16(0, table, count);
            // The four entries lie 112 bytes apart, and 16 * 4 picks the fifth 16-byte place in
            // each, which agrees with board number 5 below. For a = 0 the address is 0x604100 + 16
            // + 64 = 0x604150, for a = 1 it is 0x6041C0.
            for (int a = 0; a < 4; ++a) n.put_u32(0, table + 16 + 112 * a + 16 * 4, 0x81000000u + a);
            n.put_u32(0, table + 0x400 + 128 + 16 * 4, 0x82000006u);
        };
    };
    ASSERT_EQ(open_on(sim::NodeModel{}, arrange(9, 1)), 0);
    const LibHandle* h = record(handle);
    EXPECT_EQ(h->wBoardNo, 5);
    EXPECT_EQ(h->qwBoardMailbox[0], 0x81000000u);
    EXPECT_EQ(h->qwBoardMailbox[3], 0x81000003u);
    EXPECT_EQ(h->qwBoardMailbox[4], 0x82000006u);
    cnc_freelibhndl(handle);

    // At level 8 the extended table still has its entry but is not used, so the fifth address
    // stays 0.
    ASSERT_EQ(open_on(sim::NodeModel{}, arrange(8, 1)), 0);
    EXPECT_EQ(record(handle)->qwBoardMailbox[1], 0x81000001u);
    EXPECT_EQ(record(handle)->qwBoardMailbox[4], 0u);
    cnc_freelibhndl(handle);

    // A count of 0 leaves all the addresses empty, the extended one included, even at level 9.
    ASSERT_EQ(open_on(sim::NodeModel{}, arrange(9, 0)), 0);
    for (uint64_t a : record(handle)->qwBoardMailbox) EXPECT_EQ(a, 0u);
    cnc_freelibhndl(handle);
}

TEST(SessionHelpers, TruncationAndNineDigitScaling) {
    // Truncation goes towards zero and clamps at both ends: 1e12 gives INT32_MAX, -1e300 gives
    // INT32_MIN, and a NaN gives 0. A plain cast of such values to int32_t is undefined in C++.
    struct Trunc {
        double value;
        int32_t expected;
    } const truncs[] = {{2.9, 2},           {-2.9, -2},         {0.0, 0},
                        {2147483647.0, INT32_MAX}, {1e12, INT32_MAX}, {-2147483648.0, INT32_MIN},
                        {-1e300, INT32_MIN}, {std::nan(""), 0}};
    for (const Trunc& t : truncs) EXPECT_EQ(frame::truncate_to_int(t.value), t.expected) << t.value;
    // Each division by ten takes one decimal off until at most nine digits are left: 1e12 needs
    // four, since 1e9 still has ten digits, and ends at 1e8 with 0 - 4 = -4 decimals. 999999999
    // has nine digits and is left alone.
    struct Scale {
        double value;
        int32_t decimals;
        double scaled;
        int32_t decimals_after;
    } const scales[] = {
        {1234567890.0, 3, 123456789.0, 2},  {-1234567890.0, 3, -123456789.0, 2}, {999999999.0, 4, 999999999.0, 4},
        {1e12, 0, 100000000.0, -4},         {5.0, 1, 5.0, 1},
    };
    for (const Scale& c : scales) {
        double v = c.value;
        int32_t d = c.decimals;
        frame::scale_to_9_digits(&v, &d);
        EXPECT_DOUBLE_EQ(v, c.scaled) << c.value;
        EXPECT_EQ(d, c.decimals_after) << c.value;
    }
    double inf = HUGE_VAL;
    int32_t d = 3;
    frame::scale_to_9_digits(&inf, &d);  // left as it is: dividing it never ends
    EXPECT_EQ(d, 3);
}

// Every open looks the board mailboxes up, a second handle of a shared node
// too. A link failure during the lookup leaves that handle without board
// addresses (not with its slot's earlier ones) and the open still succeeds.
TEST_F(NodeTest, BoardLookupFailingOnTheLinkStillOpensWithoutBoardAddresses) {
    const auto arrange = [](sim::NodeSim& n) {
        n.put_u32(0, 0x604000 + 0, 9);
        n.put_u32(0, 0x604000 + 32, 0x100);
        n.put_u32(0, 0x604000 + 36, 0x400);
        n.put_u16(0, 0x604100, 1);
        for (int a = 0; a < 4; ++a) n.put_u32(0, 0x604100 + 16 + 112 * a + 16 * 4, 0x81000000u + a);
    };
    ASSERT_EQ(open_on(sim::NodeModel{}, arrange), 0);
    const uint16_t first = handle;
    // The lookup's first call, found in a logged open of a second handle.
    ctrl().clear_log();
    ctrl().logging = true;
    // Transfer numbers run on across opens, so the base turns the lookup's number into a position
    // within this open. The position is used again for the next open, which must therefore make
    // the same transfers in the same order, with the first handle still held.
    const uint64_t base = ctrl().transfers;
    uint16_t second = 0;
    ASSERT_EQ(cnc_allclibhndl2(0, &second), 0);
    ctrl().logging = false;
    EXPECT_EQ(record(second)->qwBoardMailbox[2], 0x81000002u);
    uint64_t lookup = 0;
    for (const sim::Transfer& t : ctrl().log) {
        if (t.op == sim::Op::Read && t.address == 0x80604000u) {
            lookup = t.number - base;
            break;
        }
    }
    ctrl().clear_log();
    ASSERT_NE(lookup, 0u);
    // Gives the slot back for the next open. It has just held board addresses, so the zeros
    // expected later show that they were cleared.
    ASSERT_EQ(cnc_freelibhndl(second), 0);

    // The same slot again, with the link down for the lookup's read and the
    // status request after it.
    ctrl().faults.link_down_from = ctrl().transfers + lookup;
    // The fault covers two transfers: if the lookup is number 50 of the open, 50 and 51 fail and
    // 52 goes through, so the rest of the open is undisturbed.
    ctrl().faults.link_up_again_at = ctrl().faults.link_down_from + 2;
    ASSERT_EQ(cnc_allclibhndl2(0, &second), 0);
    ctrl().heal_link();
    for (uint64_t a : record(second)->qwBoardMailbox) EXPECT_EQ(a, 0u);
    EXPECT_EQ(record(first)->qwBoardMailbox[2], 0x81000002u);
    uint16_t type = 0;
    EXPECT_EQ(cnc_getmactype(second, &type), 0);
    cnc_freelibhndl(second);
    cnc_freelibhndl(first);
}

// A two-path node opened afresh, and read again in place while another
// handle shares it (the open after a link error): each sweep with its fault
// points in interleaved groups, one test per group.
struct OpenSweepGroup {
    bool reread;
    testsupport::FaultPointGroup group;
};
// GoogleTest finds this by argument-dependent lookup and prints these words instead of the bytes
// of the struct.
void PrintTo(const OpenSweepGroup& g, std::ostream* out) {
    *out << (g.reread ? "reread_" : "full_open_");
    testsupport::PrintTo(g.group, out);
}
class NodeOpenSweepTest : public LibraryTest, public ::testing::WithParamInterface<OpenSweepGroup> {};

TEST_P(NodeOpenSweepTest, TheFullOpenAndTheReReadPassTheLinkFaultSweep) {
    rebuild(sim::make_node(2, 3, 1));
    testsupport::open_fault_sweep(*lib, {.reread = GetParam().reread, .group = GetParam().group});
}

std::vector<OpenSweepGroup> open_sweep_groups() {
    std::vector<OpenSweepGroup> all;
    // Pairs every group with both kinds of open, so neither kind is swept with fewer fault points
    // than the other.
    for (bool reread : {false, true})
        for (const testsupport::FaultPointGroup& g : testsupport::fault_point_groups(3)) all.push_back({reread, g});
    return all;
}
INSTANTIATE_TEST_SUITE_P(FaultPoints, NodeOpenSweepTest, ::testing::ValuesIn(open_sweep_groups()));

}  // namespace
