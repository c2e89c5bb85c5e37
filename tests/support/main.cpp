// Test programs run their tests, or one child scenario when a test started
// them as a second process (see spawn.h).
#include <gtest/gtest.h>

#include "tests/support/spawn.h"

#if !defined(_WIN32)
#include <dirent.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Shared-memory objects outlive processes on Linux: remove those of this run
// (and of earlier runs whose process is gone) so that /dev/shm does not fill.
void remove_test_objects(bool only_dead) {
    DIR* dir = opendir("/dev/shm");
    if (dir == nullptr) return;
    const std::string mine = "nclt" + std::to_string(getpid()) + "_";
    while (dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (std::strncmp(name, "nclt", 4) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name + 4, &end, 10);
        if (end == name + 4 || *end != '_') continue;
        const bool dead = kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (only_dead ? dead : std::strncmp(name, mine.c_str(), mine.size()) == 0) {
            shm_unlink((std::string("/") + name).c_str());
        }
    }
    closedir(dir);
}

}  // namespace
#endif

int main(int argc, char** argv) {
    int exit_code = 0;
    if (ncltest::run_child_if_requested(argc, argv, &exit_code)) return exit_code;
    ::testing::InitGoogleTest(&argc, argv);
#if !defined(_WIN32)
    remove_test_objects(true);
#endif
    const int result = RUN_ALL_TESTS();
#if !defined(_WIN32)
    remove_test_objects(false);
#endif
    return result;
}
