// What an application developer waits for: starting the simulator program
// (ctrlsim) until it serves, and the first open of a node against it through
// the shared-memory link (directories, configuration, the parameter
// catalogue number by number, the open-time requests), for every machine.
// Real time: the program runs in its own process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "sim/model.h"
#include "src/frame/attach.h"
#include "src/link/link_backend.h"
#include "src/link/shm_link.h"
#include "src/platform/platform.h"

extern char** environ;

namespace {

// One ctrlsim serving `machine` under a prefix of this process.
struct Program {
    pid_t pid = 0;
    int out = -1;

    bool start(const std::string& machine, const std::string& prefix) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        std::vector<std::string> words{NCL_CTRLSIM_PATH, "--prefix", prefix, "--model", machine};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        const int rc = posix_spawn(&pid, NCL_CTRLSIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
        if (rc != 0) {
            pid = 0;
            return false;
        }
        // Until it says it serves.
        std::string seen;
        char c = 0;
        while (seen.find("ctrlsim: serving\n") == std::string::npos) {
            if (read(out, &c, 1) != 1) return false;
            seen += c;
        }
        return true;
    }
    void stop() {
        if (pid != 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = 0;
        }
        if (out >= 0) close(out);
        out = -1;
    }
    ~Program() { stop(); }
};

std::string prefix_for(const char* what) { return std::string("nclbench") + std::to_string(getpid()) + what; }

const sim::MachineModel& machine_of(const benchmark::State& state) {
    return sim::machine_models().at(static_cast<size_t>(state.range(0)));
}

void BM_ProgramStartUntilServing(benchmark::State& state) {
    const sim::MachineModel& machine = machine_of(state);
    state.SetLabel(machine.name);
    const std::string prefix = prefix_for("_start_");
    for (auto _ : state) {
        Program p;
        if (!p.start(machine.name, prefix)) {
            state.SkipWithError("ctrlsim did not start");
            break;
        }
        state.PauseTiming();
        p.stop();
        state.ResumeTiming();
    }
}

void BM_FirstOpenAgainstTheProgram(benchmark::State& state) {
    const sim::MachineModel& machine = machine_of(state);
    state.SetLabel(machine.name);
    const std::string prefix = prefix_for("_open_");
    Program p;
    if (!p.start(machine.name, prefix)) {
        state.SkipWithError("ctrlsim did not start");
        return;
    }
    plat::set_object_prefix(prefix.c_str());
    linkb::install_backend(&linkb::shm_link_backend());
    if (!frame::process_attach()) {
        state.SkipWithError("the library did not attach");
        return;
    }
    for (auto _ : state) {
        uint16_t h = 0;
        if (cnc_allclibhndl2(0, &h) != 0) {
            state.SkipWithError("the open failed");
            break;
        }
        state.PauseTiming();
        cnc_freelibhndl(h);  // the node's last handle: the next open reads the node again
        state.ResumeTiming();
    }
    frame::process_detach(false);
    linkb::install_backend(nullptr);
}

void machines(benchmark::internal::Benchmark* b) {
    for (size_t i = 0; i < sim::machine_models().size(); ++i) b->Arg(static_cast<int64_t>(i));
}

BENCHMARK(BM_ProgramStartUntilServing)->Apply(machines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstOpenAgainstTheProgram)->Apply(machines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
