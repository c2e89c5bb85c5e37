// ctrlsim: serves a simulated controller over the shared-memory link until it
// is stopped (SIGINT/SIGTERM, Ctrl-C) or the given time has passed.
//
//   ctrlsim [--prefix P] [--model NAME] [--seconds N]
//   ctrlsim --help                 lists the models and what each presents
//
// Prints "ctrlsim: serving" on stdout once clients can open the link. What
// clients write stays in memory while the program runs; nothing goes to disk.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#endif

#include "sim/model.h"
#include "sim/standard_node.h"
#include "sim/shm_server.h"
#include "sim/sim.h"
#include "src/platform/platform.h"

namespace {

std::atomic<bool> g_stop{false};

#if defined(_WIN32)
BOOL WINAPI on_console_event(DWORD) {
    g_stop.store(true);
    return TRUE;
}
void install_stop_handlers() { SetConsoleCtrlHandler(on_console_event, TRUE); }
#else
void on_signal(int) { g_stop.store(true); }
void install_stop_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}
#endif

struct Options {
    std::string prefix;
    std::string model = "standard";
    long seconds = 0;  // 0: until stopped
    bool help = false;
};

void print_models(FILE* out) {
    std::fprintf(out, "models:\n");
    for (const sim::MachineModel& m : sim::machine_models()) std::fprintf(out, "  %-12s %s\n", m.name, m.summary);
}

void print_usage(FILE* out) {
    std::fprintf(out,
                 "usage: ctrlsim [--prefix P] [--model NAME] [--seconds N]\n"
                 "Serves a simulated controller over the shared-memory link until stopped\n"
                 "(Ctrl-C) or N seconds have passed. One program serves the link at a time.\n"
                 "  --prefix P   prefix of the named objects (default: none, as applications open them)\n"
                 "  --model NAME the machine to present (default: standard)\n"
                 "  --seconds N  end after N seconds (default: 0, until stopped)\n");
    print_models(out);
}

int usage() {
    print_usage(stderr);
    return 2;
}

bool parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            o->help = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (std::strcmp(a, "--prefix") == 0) {
            o->prefix = value;
        } else if (std::strcmp(a, "--model") == 0) {
            o->model = value;
        } else if (std::strcmp(a, "--seconds") == 0) {
            char* end = nullptr;
            o->seconds = std::strtol(value, &end, 10);
            if (end == value || *end != '\0' || o->seconds < 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) return usage();
    if (o.help) {
        print_usage(stdout);
        return 0;
    }
    const sim::MachineModel* machine = sim::find_machine(o.model);
    if (machine == nullptr) {
        std::fprintf(stderr, "ctrlsim: unknown model '%s'\n", o.model.c_str());
        print_models(stderr);
        return 2;
    }
    install_stop_handlers();
    plat::set_object_prefix(o.prefix.c_str());

    static sim::Controller controller;  // outlives the server thread in every exit path
    static std::unique_ptr<sim::Machine> parts = sim::build_machine(controller, *machine);
    sim::ShmServer server = sim::start_shm_server(controller);
    if (!server.running()) {
        std::fprintf(stderr, "ctrlsim: cannot serve the link (another simulator serves it, or no shared memory)\n");
        return 1;
    }
    std::printf("ctrlsim: serving\n");
    std::fflush(stdout);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(o.seconds);
    auto next_trim = std::chrono::steady_clock::now();
    while (!g_stop.load() && (o.seconds == 0 || std::chrono::steady_clock::now() < until)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The servers log every request for tests; a program that runs for
        // days drops those logs now and then.
        if (std::chrono::steady_clock::now() >= next_trim) {
            std::lock_guard<std::recursive_mutex> lock(controller.mu);
            parts->forget_logs();
            next_trim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        }
    }
    server.stop();
    return 0;
}
