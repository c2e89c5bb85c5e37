// The production link's names belong to the machine, not to a build tree: a
// test that opens them (a simulator program serving them, or a client that
// must find nobody serving them) takes its turn through one lock file, also
// against other checkouts' test runs and scripts/run-example.sh. The lock is
// a record lock on the whole file, as CMake's file(LOCK) takes it, so the
// install check and the scripts (through scripts/production-link-turn.cmake)
// take the same one. Closing the file gives the turn back.
#pragma once

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ncltest {

class ProductionLinkTurn {
   public:
    explicit ProductionLinkTurn(const char* path) {
#if defined(_WIN32)
        (void)path;  // the Windows DLL opens the link driver, not the simulator program
#else
        if (path == nullptr || *path == 0) return;
        fd_ = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            held_ = false;
            return;
        }
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        while (::fcntl(fd_, F_SETLKW, &l) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                held_ = false;
                return;
            }
        }
#endif
    }
    ~ProductionLinkTurn() {
#if !defined(_WIN32)
        if (fd_ >= 0) ::close(fd_);
#endif
    }
    ProductionLinkTurn(const ProductionLinkTurn&) = delete;
    ProductionLinkTurn& operator=(const ProductionLinkTurn&) = delete;

    // False where a lock was asked for and could not be taken.
    bool held() const { return held_; }

   private:
    int fd_ = -1;
    bool held_ = true;
};

}  // namespace ncltest
