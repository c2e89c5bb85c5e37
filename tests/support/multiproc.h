// Support for tests with two or more processes on one simulated controller
// served over the shared-memory link (real time everywhere: no virtual clock).
//
//   parent:  ShmLibrary lib;                    // hosts the controller, attaches
//            Steps steps("name");              // before the child starts
//            auto child = ncltest::spawn_self("scenario", {plat::object_prefix()});
//   child:   attach_over_shm_link(args.at(0)); // same prefix, same objects
//            Steps steps("name"); steps.wait_for(1, ...); ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/model.h"
#include "sim/shm_server.h"
#include "sim/sim.h"
#include "src/platform/platform.h"
#include "tests/support/spawn.h"

namespace ncltest {

// Real-time limits of the harness: long enough for a loaded machine or wine,
// short enough that a broken test ends well before CTest's limit.
constexpr uint32_t kChildLimitMs = 30000;
// A child that makes first opens of the test node over the cross-process link
// (each scans the parameter numbers one read at a time: about 120,000 round
// trips between two processes, 1 to 3 s on a quiet machine, 50 to 60 s under
// wine beside twice the cores' busy loops). A hang still ends well inside
// CTest's limit.
constexpr uint32_t kOpeningChildLimitMs = 100000;
constexpr uint32_t kStepLimitMs = 60000;  // generous: a child opens the node anew, slow under a sanitizer on a busy machine

// The library attached over the shared-memory link. With `host` it also
// serves a controller laid out from `model` on a server thread of this
// process; the run prefix is installed first.
struct ShmLibrary {
    explicit ShmLibrary(bool host = true, const sim::NodeModel& model = {});
    ~ShmLibrary();
    ShmLibrary(const ShmLibrary&) = delete;
    ShmLibrary& operator=(const ShmLibrary&) = delete;

    sim::Controller ctrl;
    sim::ShmServer server;
    bool attached = false;
};

// A child's side: takes the parent's object prefix, installs the shared-memory
// link and attaches. Returns false when the library did not attach.
bool attach_over_shm_link(const std::string& prefix);
void detach_library();

// Numbered steps shared by the processes of one test, in a small named
// mapping: one process announces a step, the other waits for it. The creator
// removes the name when it goes away.
struct Steps {
    explicit Steps(const char* name);
    ~Steps();
    Steps(const Steps&) = delete;
    Steps& operator=(const Steps&) = delete;

    bool ok() const { return words != nullptr; }
    // Word `which` (0..15) becomes `value`.
    void set(uint32_t value, uint32_t which = 0);
    uint32_t get(uint32_t which = 0) const;
    // Adds one to word `which`; returns the new value.
    uint32_t arrive(uint32_t which = 0);
    // Waits until word `which` is at least `value`.
    bool wait_for(uint32_t value, uint32_t timeout_ms = kStepLimitMs, uint32_t which = 0) const;

    std::string name;
    plat::Mapping* mapping = nullptr;
    uint32_t* words = nullptr;
    bool created = false;
};

// Waits until the process of `pid` no longer runs (a killed child that is
// not yet reaped counts as gone); false when it still runs at the limit. A
// kill takes effect after a scheduler slice or more, and a process with a
// large address space (a sanitizer's) takes longer to end.
bool wait_until_gone(uint32_t pid, uint32_t timeout_ms = kChildLimitMs);

// A program other than the test itself (ctrlsim), its stdout read through a
// pipe.
struct Program {
    ChildProcess process;
    // Reads stdout until a line equal to `line` arrives; false on time-out or
    // when the program closed its output first.
    bool wait_for_line(const std::string& line, uint32_t timeout_ms);
    // Asks the program to end as a user would (SIGTERM; Windows: Ctrl-C).
    // Returns false when that cannot be sent.
    bool request_stop();

    std::string pending;  // output read but not yet consumed as lines
    intptr_t out = -1;    // read end of the pipe (fd or HANDLE)
    Program() = default;
    Program(Program&&) noexcept;
    Program& operator=(Program&&) = delete;
    ~Program();
};

Program spawn_program(const std::string& path, const std::vector<std::string>& args);

}  // namespace ncltest
