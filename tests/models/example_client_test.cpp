// The client in C that the install check built against the installed tree,
// run against one machine of the simulator program, as a user runs them: the
// program under its production names, the client as it is. CTest runs this
// once per machine (examples/MachineClient/<machine>), naming the machine and
// the client in the environment; run alone it has nothing to do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sim/model.h"
#include "tests/support/multiproc.h"
#include "tests/support/production_link.h"

namespace {

#if NCL_HAVE_CTRLSIM

using ncltest::kChildLimitMs;
using ncltest::ProductionLinkTurn;

TEST(ExampleClient, RunsAgainstTheMachine) {
    const char* machine = std::getenv("NCL_EXAMPLE_MACHINE");
    const char* client = std::getenv("NCL_EXAMPLE_CLIENT");
    if (machine == nullptr || client == nullptr) GTEST_SKIP() << "run by CTest as examples/MachineClient/<machine>";
    // Another checkout's test run or example may be serving the production
    // names right now: this run takes its turn.
    const ProductionLinkTurn turn(NCL_PRODUCTION_LINK_LOCK);
    ASSERT_TRUE(turn.held()) << NCL_PRODUCTION_LINK_LOCK;
    ASSERT_NE(sim::find_machine(machine), nullptr) << machine;

    ncltest::Program sim = ncltest::spawn_program(NCL_CTRLSIM_PATH, {"--model", machine});
    ASSERT_NE(sim.process.pid, 0u) << NCL_CTRLSIM_PATH;
    ASSERT_TRUE(sim.wait_for_line("ctrlsim: serving", kChildLimitMs));

    ncltest::Program run = ncltest::spawn_program(client, {});
    ASSERT_NE(run.process.pid, 0u) << client;
    EXPECT_TRUE(run.wait_for_line("every step passed", kChildLimitMs)) << "the client said:\n" << run.pending;
    EXPECT_EQ(run.process.wait(kChildLimitMs), 0);

    ASSERT_TRUE(sim.request_stop());
    EXPECT_EQ(sim.process.wait(kChildLimitMs), 0);
}

#endif

}  // namespace
