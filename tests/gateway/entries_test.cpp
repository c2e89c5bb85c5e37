// The node entries on a gateway work area: sizing, opening with the system
// description, the stored link error and closing.
#include <cstring>

#include "nclink_cnc.h"
#include "src/frame/attach.h"
#include "src/frame/link.h"
#include "src/frame/node_context.h"
#include "src/frame/session.h"
#include "tests/gateway/gateway_fixture.h"

namespace gatewaytest {
namespace {

uint32_t connections() { return frame::node_connection_count(0); }

TEST_F(GatewayTest, WorkinitSizesAndPreparesTheArea) {
    uint16_t e[3] = {7, 7, 7};
    EXPECT_EQ(eth_workinit(nullptr, 3, 0, &e[0], &e[1], &e[2]), 432);
    EXPECT_EQ(e[0] + e[1] + e[2], 0);
    EXPECT_EQ(eth_workinit(nullptr, 0, 0, nullptr, &e[1], &e[2]), -1);

    uint8_t fresh[432];
    std::memset(fresh, 0x5A, sizeof fresh);
    LibHandle* h = reinterpret_cast<LibHandle*>(fresh);
    EXPECT_EQ(eth_workinit(reinterpret_cast<GatewayWorkArea*>(fresh), 2, 0, &e[0], &e[1], &e[2]), 432);
    EXPECT_EQ(h->wNode, 2);
    EXPECT_EQ(h->StickyLinkError, 0);
    EXPECT_EQ(h->pPmcHandleArea, fresh + 384);
}

TEST_F(GatewayTest, InitRepliesTheDescriptionBigEndianForAtMostTenPaths) {
    // The standard node names 12 paths as its maximum: the reply stops at
    // the 10 the description holds.
    alignas(8) uint8_t reply[400];
    std::memset(reply, 0xCC, sizeof reply);
    const uint32_t before = connections();
    ASSERT_EQ(eth_init(work(), reply, 0x1234, &err, &dno, &ddata), 360);
    EXPECT_EQ(err + dno + ddata, 0);
    EXPECT_EQ(connections(), before + 1);
    EXPECT_EQ(be16(reply + 0), 9);   // series "30"
    EXPECT_EQ(be16(reply + 2), 5);
    EXPECT_EQ(be16(reply + 10), 12);
    EXPECT_EQ(be16(reply + 22), 1);  // paths
    EXPECT_EQ(reply[360], 0xCC);
    EXPECT_EQ(handle()->wEthInitWord, 0x1234);
    EXPECT_EQ(handle()->wCodePage, 932);
    EXPECT_EQ(frame::get_node_opened(0), 1u);

    // Opening again gives the first connection back first.
    ASSERT_EQ(eth_init(work(), reply, 0, &err, &dno, &ddata), 360);
    EXPECT_EQ(connections(), before + 1);
    EXPECT_EQ(eth_exit(work(), 0, &err, &dno, &ddata), 0);
    EXPECT_EQ(connections(), before);
    // A closed area has no node to close.
    EXPECT_EQ(eth_exit(work(), 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(static_cast<int16_t>(err), -8);
    EXPECT_EQ(connections(), before);
}

TEST_F(GatewayTest, AnUnknownSeriesRepliesFortyZeroBytes) {
    sim::NodeModel model;
    std::memcpy(model.type_code, "99  ", 4);
    rebuild_with(sim::make_pmc(2), model);
    ASSERT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
    uint8_t reply[360];
    std::memset(reply, 0xCC, sizeof reply);
    EXPECT_EQ(eth_init(work(), reply, 0, &err, &dno, &ddata), 40);
    EXPECT_EQ(err, 0);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(reply[i], 0) << i;
    EXPECT_EQ(reply[40], 0xCC);
}

TEST_F(GatewayTest, NullBuffersAndLockStates) {
    uint8_t reply[360];
    EXPECT_EQ(eth_init(work(), nullptr, 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 2);
    EXPECT_EQ(eth_init(nullptr, reply, 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(eth_init(work(), reply, 0, &err, nullptr, &ddata), -1);
    EXPECT_EQ(eth_exit(nullptr, 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(eth_remotecontrol(work(), nullptr, reply, 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 2);
    int x = 0;
    EXPECT_EQ(eth_getlockstat1(work(), &x, &x, 1), -1);
    EXPECT_EQ(eth_changelockstat1(nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(eth_getlockstat2(work(), &x, nullptr, 7), -1);
    EXPECT_EQ(eth_changelockstat2(work(), nullptr, &x, 0xFFFF), -1);
}

TEST_F(OpenGatewayTest, AStoredLinkErrorStaysUntilWorkinitAndExitStillCloses) {
    const uint32_t open_connections = connections();
    std::vector<Response> out;
    ctrl().fail_link_after(0);
    EXPECT_EQ(batch({{}}, &out), -1);
    const int16_t stored = static_cast<int16_t>(err);
    EXPECT_TRUE(testsupport::is_link_error(stored)) << stored;
    ctrl().heal_link();
    // The link is back, the error stays.
    EXPECT_EQ(batch({{}}, &out), -1);
    EXPECT_EQ(static_cast<int16_t>(err), stored);
    EXPECT_EQ(dno + ddata, 0);
    // eth_exit reports it, and closes the connection all the same.
    EXPECT_EQ(eth_exit(work(), 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(static_cast<int16_t>(err), stored);
    EXPECT_EQ(connections(), open_connections - 1);
    EXPECT_EQ(eth_exit(work(), 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(static_cast<int16_t>(err), stored);

    ASSERT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
    EXPECT_EQ(init(), 360);
    EXPECT_EQ(connections(), open_connections);
    EXPECT_EQ(batch({{}}, &out), 18);
}

TEST_F(GatewayTest, OpenFailuresKeepTheirResult) {
    // A node the link has no entry for: the open's -3, not remapped.
    ASSERT_EQ(eth_workinit(work(), 8, 0, &err, &dno, &ddata), 432);
    const uint32_t before = connections();
    EXPECT_EQ(init(), -1);
    EXPECT_EQ(static_cast<int16_t>(err), -3);
    EXPECT_EQ(dno + ddata, 0);
    EXPECT_EQ(connections(), before);
}

// A failed transfer after which the link reads alive: the entry gives the
// link error, with it as its reason, whatever the body had written, and the
// area stays usable.
TEST_F(OpenGatewayTest, ALinkFailureTheCheckDoesNotConfirmGivesTheLinkErrorUnstored) {
    err = dno = ddata = 0x7777;
    const int32_t r = gateway::gateway_guarded(handle(), words(), [&](LibHandle*) -> int32_t {
        words().set(5, 6, 7);
        throw frame::LinkDownException{};
    });
    EXPECT_EQ(r, -9);
    EXPECT_EQ(static_cast<int16_t>(err), -9);
    EXPECT_EQ(dno, 0);
    EXPECT_EQ(ddata, 0);
    EXPECT_EQ(handle()->StickyLinkError, 0);
    std::vector<Response> out;
    EXPECT_EQ(batch({{}}, &out), 18);
}

TEST_F(OpenGatewayTest, WorkinitClosesAnAreaLeftOpen) {
    const uint32_t open_connections = connections();
    ASSERT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
    EXPECT_EQ(connections(), open_connections - 1);
    EXPECT_EQ(init(), 360);
    EXPECT_EQ(connections(), open_connections);
}

TEST_F(OpenGatewayTest, NodeOptionsGoToTheNodeContext) {
    const uint16_t opts[3] = {1, 7, 9};
    EXPECT_EQ(gateway::init_gateway_options(handle(), opts, words()), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(handle()->cDncWait, 1);
    EXPECT_EQ(handle()->pNodeContext->wOpenWords[0], 7);
    EXPECT_EQ(handle()->pNodeContext->wOpenWords[1], 9);
    const uint32_t open_connections = connections();
    EXPECT_EQ(eth_exit(work(), 0, &err, &dno, &ddata), 0);
    EXPECT_EQ(connections(), open_connections - 1);
    EXPECT_EQ(gateway::init_gateway_options(handle(), opts, words()), -1);
    EXPECT_EQ(static_cast<int16_t>(err), -8);
}

}  // namespace
}  // namespace gatewaytest
