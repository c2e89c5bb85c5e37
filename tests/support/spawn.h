// Cross-process tests: a test starts a second copy of its own program, which
// runs one registered child scenario instead of the tests.
//
//   NCL_CHILD_SCENARIO(hold_lock) {
//       plat::set_object_prefix(args.at(0).c_str());
//       ...
//       return 0;  // the child's exit code
//   }
//
//   ncltest::ChildProcess child = ncltest::spawn_self("hold_lock", {plat::object_prefix()});
//   EXPECT_EQ(child.wait(10000), 0);
//
// The child inherits nothing but its command line (and the environment):
// pass it the test's object prefix so that both use the same named objects.
#pragma once

#include <cstdio>

#include <cstdint>
#include <string>
#include <vector>

namespace ncltest {

using ChildArgs = std::vector<std::string>;
using ChildScenario = int (*)(const ChildArgs& args);

// Registers a scenario under `name` (static initialisation time). Returns true
// so that it can initialise a static.
bool register_child_scenario(const char* name, ChildScenario scenario);

// When argv is `<program> --child <scenario> [args...]`, runs that scenario
// and returns true with its exit code (2 for an unknown scenario). Otherwise
// returns false and the program runs its tests.
bool run_child_if_requested(int argc, char** argv, int* exit_code);

// A started child. Not copyable; a child still running when its handle goes
// away is killed and reaped, so that no test leaves processes behind.
struct ChildProcess {
    uint32_t pid = 0;  // 0 when the start failed

    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // The exit code once the child has ended (POSIX: 128 + the signal for a
    // child ended by a signal), or -1 when it still runs after timeout_ms or
    // was never started. May be called again after it has returned a code.
    int wait(uint32_t timeout_ms);
    // Ends the child at once (SIGKILL, TerminateProcess); wait() reaps it.
    void kill();

    // Implementation state.
    void* process = nullptr;  // Windows process handle
    bool ended = false;
    int exit_code = -1;
};

// Starts `<this program> --child <scenario> args...`.
ChildProcess spawn_self(const char* scenario, const ChildArgs& args);

#if defined(_WIN32)
// Appends one argument to a Windows command line, quoted so that the
// program's argument parser gives it back unchanged.
void append_quoted(std::string& line, const std::string& arg);
#endif

}  // namespace ncltest

// In a child scenario: the first check that fails ends the child with its
// exit code, which the parent's test reports.
#define CHILD_CHECK(cond, code)                                                   \
    do {                                                                          \
        if (!(cond)) {                                                            \
            std::fprintf(stderr, "child: %s failed (exit %d)\n", #cond, (code)); \
            return (code);                                                        \
        }                                                                         \
    } while (0)

#define NCL_CHILD_SCENARIO(name)                                                         \
    static int ncl_child_scenario_##name(const ::ncltest::ChildArgs& args);              \
    [[maybe_unused]] static const bool ncl_child_scenario_registered_##name =            \
        ::ncltest::register_child_scenario(#name, ncl_child_scenario_##name);            \
    static int ncl_child_scenario_##name([[maybe_unused]] const ::ncltest::ChildArgs& args)
