// ctrlsim: serves a simulated controller over the shared-memory link until it
// is stopped (SIGINT/SIGTERM, Ctrl-C) or the given time has passed.
//
//   ctrlsim [--prefix P] [--model standard|2path-lathe] [--seconds N]
//
// Prints "ctrlsim: serving" on stdout once clients can open the link.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
};

int usage() {
    std::fprintf(stderr, "usage: ctrlsim [--prefix P] [--model standard|2path-lathe] [--seconds N]\n");
    return 2;
}

bool parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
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

bool model_named(const std::string& name, sim::NodeModel* model) {
    if (name == "standard") *model = sim::NodeModel{};
    else if (name == "2path-lathe") *model = sim::make_node(2, 3, 1, true);
    else return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) return usage();
    sim::NodeModel model;
    if (!model_named(o.model, &model)) {
        std::fprintf(stderr, "ctrlsim: unknown model '%s'\n", o.model.c_str());
        return usage();
    }
    install_stop_handlers();
    plat::set_object_prefix(o.prefix.c_str());

    static sim::Controller controller;  // outlives the server thread in every exit path
    for (sim::NodeSim& n : controller.nodes) sim::build_standard_node(n, model);
    sim::ShmServer server = sim::start_shm_server(controller);
    if (!server.running()) {
        std::fprintf(stderr, "ctrlsim: cannot serve the link (another simulator serves it, or no shared memory)\n");
        return 1;
    }
    std::printf("ctrlsim: serving\n");
    std::fflush(stdout);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(o.seconds);
    while (!g_stop.load() && (o.seconds == 0 || std::chrono::steady_clock::now() < until)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    server.stop();
    return 0;
}
