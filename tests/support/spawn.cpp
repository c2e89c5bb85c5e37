/*
 * A test program can start itself again as a child that runs one named scenario instead of the
 * tests. Scenarios are entered in a table by name; spawn_self starts the same executable with the
 * child flag, the name and the arguments, and in the child run_child_if_requested finds the entry
 * and runs it. The parent holds a ChildProcess, which owns the child: wait collects the exit code,
 * kill ends it, and destruction or move assignment gets rid of a child still running.
 */
#include "tests/support/spawn.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace ncltest {
namespace {

// The table is built on first use, so a registration made while another source file's globals are
// being initialised finds it ready, whatever the order.
std::map<std::string, ChildScenario>& scenarios() {
    static std::map<std::string, ChildScenario> table;
    return table;
}

constexpr const char* kChildFlag = "--child";

}  // namespace

// The result is true in every case, which lets a global variable's initialiser make the call.
// Registering a name again replaces the earlier scenario.
bool register_child_scenario(const char* name, ChildScenario scenario) {
    scenarios()[name] = scenario;
    return true;
}

// True means the process was started as a child and *exit_code is set, even when the scenario is
// missing or unknown (code 2); main must then return it without running tests. The arguments
// "--child reader a b" run the scenario reader with {"a", "b"}.
bool run_child_if_requested(int argc, char** argv, int* exit_code) {
    if (argc < 2 || std::strcmp(argv[1], kChildFlag) != 0) return false;
    if (argc < 3) {
        std::fprintf(stderr, "%s: no child scenario named\n", kChildFlag);
        *exit_code = 2;
        return true;
    }
    auto it = scenarios().find(argv[2]);
    if (it == scenarios().end()) {
        std::fprintf(stderr, "unknown child scenario '%s'\n", argv[2]);
        *exit_code = 2;
        return true;
    }
    *exit_code = it->second(ChildArgs(argv + 3, argv + argc));
    return true;
}

// The source is left with pid 0 and no handle, so its destructor neither kills the child nor
// closes the handle that now belongs here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid(std::exchange(other.pid, 0)),
      process(std::exchange(other.process, nullptr)),
      ended(other.ended),
      exit_code(other.exit_code) {}

namespace {

// Kills and reaps a child still running, and closes its handle.
void discard(ChildProcess* child) {
    // A child already waited for is left alone: on POSIX its pid has been reaped and may belong to
    // another process by now.
    if (child->pid != 0 && !child->ended) {
        child->kill();
        // kill only sends the request. On POSIX this wait also reaps the child, which would
        // otherwise remain a zombie.
        child->wait(10000);
    }
#if defined(_WIN32)
    if (child->process) CloseHandle(static_cast<HANDLE>(child->process));
#endif
    child->process = nullptr;
    child->pid = 0;
}

}  // namespace

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    // Without this test a self-assignment would kill the child it is meant to keep.
    if (this != &other) {
        discard(this);
        pid = std::exchange(other.pid, 0);
        process = std::exchange(other.process, nullptr);
        ended = other.ended;
        exit_code = other.exit_code;
    }
    return *this;
}

ChildProcess::~ChildProcess() { discard(this); }

#if defined(_WIN32)

// Quotes one argument so that the child's command-line parser gives it back
// unchanged (backslashes count only before a quote).
void append_quoted(std::string& line, const std::string& arg) {
    if (!line.empty()) line += ' ';
    // An empty argument must be quoted, or it would vanish from the command line and shift those
    // after it.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote itself: one
        // backslash and a quote become three backslashes and a quote. Before other characters they
        // are copied as they are.
        if (c == '"') line.append(backslashes * 2 + 1, '\\');
        else line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    // The closing quote follows, so trailing backslashes are doubled as well; otherwise the last
    // one would escape that quote.
    line.append(backslashes * 2, '\\');
    line += '"';
}

ChildProcess spawn_self(const char* scenario, const ChildArgs& args) {
    ChildProcess child;
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    // A path that does not fit is cut off and the buffer size returned, so a length that fills the
    // buffer counts as failure.
    if (length == 0 || length >= sizeof(path)) return child;
    std::string line;
    append_quoted(line, path);
    append_quoted(line, kChildFlag);
    append_quoted(line, scenario);
    for (const std::string& arg : args) append_quoted(line, arg);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info;
    if (!CreateProcessA(path, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::fprintf(stderr, "CreateProcessA failed: %lu\n", GetLastError());
        return child;
    }
    CloseHandle(info.hThread);
    child.process = info.hProcess;
    child.pid = info.dwProcessId;
    return child;
}

int ChildProcess::wait(uint32_t timeout_ms) {
    if (ended) return exit_code;
    if (!process) return -1;
    // A time-out leaves the child running and ended false, so the caller may wait again or kill
    // it.
    if (WaitForSingleObject(static_cast<HANDLE>(process), timeout_ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    if (!GetExitCodeProcess(static_cast<HANDLE>(process), &code)) return -1;
    ended = true;
    exit_code = static_cast<int>(code);
    return exit_code;
}

void ChildProcess::kill() {
    // 137 is 128 + 9, the code the POSIX wait gives for a child ended by SIGKILL, so tests can
    // expect one number on both platforms.
    if (process && !ended) TerminateProcess(static_cast<HANDLE>(process), 137);
}

#else

ChildProcess spawn_self(const char* scenario, const ChildArgs& args) {
    ChildProcess child;
    // /proc/self/exe names the running executable itself, so the child is the same program
    // whatever the working directory or argv[0].
    std::vector<std::string> words{"/proc/self/exe", kChildFlag, scenario};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Keep stdin, stdout and stderr for diagnostics; no other descriptor.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so it is rc and not errno that gets printed.
    if (rc != 0) {
        std::fprintf(stderr, "posix_spawn failed: %s\n", std::strerror(rc));
        return child;
    }
    child.pid = static_cast<uint32_t>(pid);
    return child;
}

int ChildProcess::wait(uint32_t timeout_ms) {
    if (ended) return exit_code;
    if (pid == 0) return -1;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        // WNOHANG makes waitpid return at once, so the loop can keep its own time limit, pausing 1
        // ms between tries. The clock is read after the try, so a zero time-out still collects a
        // child that has ended.
        const pid_t r = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (r == static_cast<pid_t>(pid)) {
            // A child can be reaped only once. Remembering the result lets later calls return the
            // same code and keeps kill away from a pid that may be reused.
            ended = true;
            // A child that exits with 3 gives 3; one killed by signal 9 gives 128 + 9 = 137.
            exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_code;
        }
        if (r < 0 && errno != EINTR) return -1;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative and still adds up: from 5.9 s to 7.1 s is 2 * 1000 -
        // 800 = 1200 ms.
        const long long elapsed =
            (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
        if (elapsed >= static_cast<long long>(timeout_ms)) return -1;
        timespec pause{0, 1000000L};
        nanosleep(&pause, nullptr);
    }
}

void ChildProcess::kill() {
    // Does not reap the child; a wait has to follow for that. The pid test matters because
    // signalling pid 0 would hit this process's own group.
    if (pid != 0 && !ended) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

#endif

}  // namespace ncltest
