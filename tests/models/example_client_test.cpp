// The client in C that the install check built against the installed tree,
// run against one machine of the simulator program, as a user runs them: the
// program under its production names, the client as it is. CTest runs this
// once per machine (examples/MachineClient/<machine>), naming the machine and
// the client in the environment; run alone it has nothing to do.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <string>

#include "sim/model.h"
#include "tests/support/multiproc.h"

namespace {

#if NCL_HAVE_CTRLSIM

using ncltest::kChildLimitMs;

// The production link's names belong to the machine: test runs of other
// build trees take turns on them through one lock file (the install check
// takes the same lock, with a record lock as CMake's file(LOCK) does).
class ProductionLinkTurn {
   public:
    explicit ProductionLinkTurn(const char* path) {
#if defined(_WIN32)
        (void)path;  // the Windows DLL opens the link driver, not the simulator program
#else
        if (path == nullptr || *path == 0) return;
        fd_ = ::open(path, O_RDWR | O_CREAT, 0666);
        if (fd_ < 0) return;
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        while (::fcntl(fd_, F_SETLKW, &l) != 0) {
            if (errno != EINTR) break;
        }
#endif
    }
    ~ProductionLinkTurn() {
#if !defined(_WIN32)
        if (fd_ >= 0) ::close(fd_);  // closing gives the lock back
#endif
    }
    ProductionLinkTurn(const ProductionLinkTurn&) = delete;
    ProductionLinkTurn& operator=(const ProductionLinkTurn&) = delete;

   private:
    int fd_ = -1;
};

TEST(ExampleClient, RunsAgainstTheMachine) {
    const char* machine = std::getenv("NCL_EXAMPLE_MACHINE");
    const char* client = std::getenv("NCL_EXAMPLE_CLIENT");
    if (machine == nullptr || client == nullptr) GTEST_SKIP() << "run by CTest as examples/MachineClient/<machine>";
    const ProductionLinkTurn turn(std::getenv("NCL_PRODUCTION_LINK_LOCK"));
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
