// Serves a simulated controller to other processes over the shared-memory
// link (src/link/shm_link.h): creates the named mapping under the current
// object prefix and answers the clients' requests from a polling loop on a
// thread of its own, by calling the controller's serve_read, serve_write and
// serve_control.
#pragma once

#include <memory>

#include "sim/sim.h"

namespace sim {

struct ShmServerState;

// A running server. Stopping marks the link stopped (clients' calls then fail
// at once), ends the loop and removes the mapping's name. Move-only; the
// destructor stops it.
struct ShmServer {
    ShmServer();
    ShmServer(ShmServer&&) noexcept;
    ShmServer& operator=(ShmServer&&) noexcept;
    ~ShmServer();

    // False when the mapping could not be made or another live server holds it.
    bool running() const { return state != nullptr; }
    void stop();

    std::unique_ptr<ShmServerState> state;
};

// The loop uses real time only: a test may install a virtual clock in the
// platform layer of the same process. `c` must outlive the server.
ShmServer start_shm_server(Controller& c);

}  // namespace sim
