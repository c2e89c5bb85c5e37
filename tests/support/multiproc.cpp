/*
 * Tests that span several processes get their plumbing here: a library attached over the
 * shared-memory link, step counters shared through a named mapping, and outside programs whose
 * stdout is read through a pipe. The parent builds ShmLibrary, which can also serve the
 * controller, and a child calls attach_over_shm_link with the parent's prefix. Steps then puts the
 * two sides in order by polling atomic words. For another executable, spawn_program fills a
 * Program with the process and the read end of its pipe, and wait_for_line consumes the output
 * line by line.
 */
#include "tests/support/multiproc.h"

#include "sim/standard_node.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "src/frame/attach.h"
#include "src/link/link_backend.h"
#include "src/link/shm_link.h"
#include "tests/support/fixture.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>
extern char** environ;
#endif

namespace ncltest {

// The order matters: the prefix is set before anything is created under it, and the server and the
// link backend are in place before process_attach needs them. The outcome is left in attached, so
// a test has to check it.
ShmLibrary::ShmLibrary(bool host, const sim::NodeModel& model) {
    testsupport::use_run_prefix();
    if (host) {
        // The nodes are laid out before the server starts, so that no client can meet a half-built
        // one.
        for (sim::NodeSim& n : ctrl.nodes) sim::build_standard_node(n, model);
        server = sim::start_shm_server(ctrl);
    }
    linkb::install_backend(&linkb::shm_link_backend());
    attached = frame::process_attach();
}

// Undoes the constructor backwards: the detach still runs with the backend installed and the
// server alive, and the server stops last. A failed attach is not detached.
ShmLibrary::~ShmLibrary() {
    if (attached) frame::process_detach(false);
    linkb::install_backend(nullptr);
    server.stop();
}

// No server is started here, so one must already be running under this prefix, normally the
// parent's ShmLibrary.
bool attach_over_shm_link(const std::string& prefix) {
    plat::set_object_prefix(prefix.c_str());
    linkb::install_backend(&linkb::shm_link_backend());
    return frame::process_attach();
}

void detach_library() {
    frame::process_detach(false);
    linkb::install_backend(nullptr);
}

// ---------------------------------------------------------------------------
namespace {

constexpr uint32_t kStepWords = 16;

// The index wraps instead of leaving the mapping: 17 % 16 selects word 1. Callers must have seen
// ok() return true, as words is null when the mapping failed.
std::atomic_ref<uint32_t> step_word(uint32_t* words, uint32_t which) {
    return std::atomic_ref<uint32_t>(words[which % kStepWords]);
}

}  // namespace

Steps::Steps(const char* n) : name(std::string("steps_") + n) {
    void* view = nullptr;
    // The mapping takes 16 * 4 = 64 bytes. Whichever process comes first creates it and the others
    // open it; created records which case this was, and the destructor uses it to decide who
    // removes the name.
    mapping = plat::mapping_create_or_open(name.c_str(), kStepWords * sizeof(uint32_t), &view, &created);
    words = mapping != nullptr ? static_cast<uint32_t*>(view) : nullptr;
}

Steps::~Steps() {
    plat::mapping_close(mapping);
    if (created) plat::mapping_unlink(name.c_str());
}

// The release store pairs with the acquire load in get: a process that sees the new value also
// sees what the setter wrote to shared memory before it.
void Steps::set(uint32_t value, uint32_t which) { step_word(words, which).store(value, std::memory_order_release); }

uint32_t Steps::get(uint32_t which) const { return step_word(words, which).load(std::memory_order_acquire); }

// fetch_add gives the value before the addition, hence the + 1: two processes arriving at a zero
// word get 1 and 2, never the same number.
uint32_t Steps::arrive(uint32_t which) { return step_word(words, which).fetch_add(1, std::memory_order_acq_rel) + 1; }

bool Steps::wait_for(uint32_t value, uint32_t timeout_ms, uint32_t which) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // A later step satisfies the wait too: waiting for 2 succeeds when the word already holds 3.
    // The word is read before the clock, so a zero time-out still succeeds if the step has been
    // reached.
    while (get(which) < value) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool wait_until_gone(uint32_t pid, uint32_t timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (plat::process_alive(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        plat::sleep_ms(2);
    }
    return true;
}

// ---------------------------------------------------------------------------
Program::Program(Program&& other) noexcept
    : process(std::move(other.process)), pending(std::move(other.pending)), out(other.out) {
    // Without this both objects would close the same pipe end. The child itself changes owner
    // through ChildProcess's move constructor.
    other.out = -1;
}

#if defined(_WIN32)

namespace {

// Reads what is there now (never blocks); false when the pipe is closed.
bool read_available(HANDLE pipe, std::string* into) {
    DWORD available = 0;
    // Peeking gives the number of bytes waiting without taking them. ReadFile on an empty pipe
    // would block, so the loop below asks for no more than this count: 1300 waiting bytes are read
    // as 512, 512 and 276.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    while (available > 0) {
        char buf[512];
        DWORD got = 0;
        const DWORD want = available < sizeof buf ? available : sizeof buf;
        if (!ReadFile(pipe, buf, want, &got, nullptr) || got == 0) return false;
        into->append(buf, got);
        available -= got;
    }
    return true;
}

}  // namespace

Program spawn_program(const std::string& path, const std::vector<std::string>& args) {
    Program p;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    // On failure the caller gets an empty Program, with pid 0 and out at -1, on which
    // wait_for_line and request_stop both return false.
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return p;
    // CreatePipe made both ends inheritable, but the child should get the write end alone.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    std::string line;
    append_quoted(line, path);
    for (const std::string& a : args) append_quoted(line, a);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info;
    // A console of its own, so that a Ctrl-C can be sent to it alone (see
    // request_stop); its output still goes to the pipe. The console has no
    // window: under wine a console window starts the desktop process, which
    // inherits the files of this process (the test runner's output pipe among
    // them) and stays until the session's last program ends.
    const BOOL started = CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &info);
    // The parent's copy of the write end has to go: while it is open the pipe never counts as
    // closed, and the end of the program's output would go unnoticed.
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        return p;
    }
    CloseHandle(info.hThread);
    p.process.process = info.hProcess;
    p.process.pid = info.dwProcessId;
    p.out = reinterpret_cast<intptr_t>(read_end);
    return p;
}

bool Program::wait_for_line(const std::string& want, uint32_t timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            std::string got = pending.substr(0, eol);
            // Lines are used up as they are compared, including those that do not match, so tests
            // must wait for lines in the order the program prints them. What follows the match
            // stays in pending for the next call.
            pending.erase(0, eol + 1);
            if (!got.empty() && got.back() == '\r') got.pop_back();
            if (got == want) return true;
        }
        if (out == -1 || !read_available(reinterpret_cast<HANDLE>(out), &pending)) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Sleep(5);
    }
}

// Ctrl-C reaches the processes of a console: this one borrows the program's
// console for the moment of sending (ignoring the event itself), then goes
// back to its own console if it had one.
bool Program::request_stop() {
    if (process.pid == 0 || process.ended) return false;
    const bool had_console = GetConsoleWindow() != nullptr;
    // A process can be attached to one console at a time, so it must leave its own before it can
    // join the program's.
    FreeConsole();
    bool sent = false;
    if (AttachConsole(process.pid)) {
        // Group 0 in the next call means everybody on the console, this process included, so
        // Ctrl-C is ignored here first.
        SetConsoleCtrlHandler(nullptr, TRUE);
        sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
        FreeConsole();
    }
    if (had_console) AttachConsole(ATTACH_PARENT_PROCESS);
    return sent;
}

// Closes only the pipe. The process member is destroyed after this body, and its destructor kills
// a program that is still running.
Program::~Program() {
    if (out != -1) CloseHandle(reinterpret_cast<HANDLE>(out));
}

#else

Program spawn_program(const std::string& path, const std::vector<std::string>& args) {
    Program p;
    int fds[2];
    // Close-on-exec keeps both ends out of other programs this process starts. The copy that
    // adddup2 makes on descriptor 1 does not carry the flag, so the child keeps its stdout.
    if (pipe2(fds, O_CLOEXEC) != 0) return p;
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change or go away until posix_spawn
    // has returned.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // Has to follow the dup2: file actions run in the order they were added, and closing from 3 up
    // first would normally close the write end before it was copied.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read returns 0 once the program and its heirs have
    // closed theirs, which is how wait_for_line learns that the output has ended.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return p;
    }
    p.process.pid = static_cast<uint32_t>(pid);
    p.out = fds[0];
    return p;
}

bool Program::wait_for_line(const std::string& want, uint32_t timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            const std::string got = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (got == want) return true;
        }
        // Worked out anew on each round, so data that keeps arriving without the wanted line
        // cannot stretch the limit. Fractions are cut off: 0.7 ms left counts as 0 and ends the
        // wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (out < 0 || left.count() <= 0) return false;
        pollfd pfd{static_cast<int>(out), POLLIN, 0};
        const int r = poll(&pfd, 1, static_cast<int>(left.count()));
        // A signal cut the poll short; going round again recomputes the time left.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[512];
        const ssize_t got = read(static_cast<int>(out), buf, sizeof buf);
        // End of output or a read error. A last line without a newline stays in pending and is
        // never compared.
        if (got <= 0) return false;
        pending.append(buf, static_cast<std::size_t>(got));
    }
}

// The test for 0 is essential: kill with pid 0 would signal this process's whole group, the test
// included.
bool Program::request_stop() { return process.pid != 0 && kill(static_cast<pid_t>(process.pid), SIGTERM) == 0; }

Program::~Program() {
    if (out >= 0) close(static_cast<int>(out));
}

#endif

}  // namespace ncltest
