// The controller's semaphores on PMC objects, behind window commands 15 to
// 19: one table of handle -> {path, target, SemMode, password}. Another
// semaphore on the same object belongs to another process or to the
// controller itself, so the table needs no process ids; in a test with two
// processes the server of the hosting process decides for both.
//
// Refusals (window status, detail number):
//   38/6  the SemMode conflicts with another semaphore of the object
//   38/1  the object has a password (`passwords`) and the request brings
//         another one or none
//   38/4  the object is marked invalid (`invalid_objects`)
//   28    the table is full (`capacity`)
//   25/1  a path not below `paths`; 25/2 a SemMode above 16 or an unknown
//         sub-operation
//   39    a handle the table does not have
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/pmc_sim.h"

namespace sim {

struct PmcSemaphore {
    uint32_t path = 0;
    uint32_t target = 0;
    uint32_t mode = 0;
    std::string password;
    bool controller = false;  // held by the controller itself
};

struct PmcSemaphoreModel {
    using Object = std::pair<uint32_t, uint32_t>;  // path, target
    std::map<uint32_t, PmcSemaphore> semaphores;   // by handle
    std::map<Object, std::string> passwords;
    std::set<Object> invalid_objects;
    uint32_t capacity = 64;
    uint32_t paths = 4;
    uint32_t next_handle = 0x1000;

    // A controller-held semaphore; its handle.
    uint32_t hold(uint32_t path, uint32_t target, uint32_t mode);
    std::vector<uint32_t> on_object(uint32_t path, uint32_t target) const;
};

// One permission command as it reached the PMC.
struct SemRequest {
    uint16_t command = 0;
    uint32_t p[4] = {};
    bool has_suspend = false;
    int32_t suspend_count = 0;
    std::pair<uint32_t, uint32_t> suspend[8] = {};  // handle, SemMode
    std::vector<uint8_t> suspend_bytes;             // the 68 bytes as sent
    std::vector<uint8_t> tail;                      // what follows: password and terminator
    std::string password;                           // tail up to its terminator
};
SemRequest decode_sem_request(const PmcRequest& r);
// The permission commands of a server's log, in order.
std::vector<SemRequest> sem_requests(const std::vector<PmcRequest>& log);

// Commands 15 to 19 answered from `model` (which must outlive the server).
void serve_pmc_semaphores(PmcServer& server, PmcSemaphoreModel& model, PmcPolicy policy = {});

// make_signal_pmc(paths) with 12 object versions per path (version k + 1,
// state 0) and two override groups per path (X and Y blocks 0 and 1 of
// 100 and 8 bytes).
PmcModel make_perm_pmc(int paths);

// Object version entry n of path p, as the controller keeps it.
void set_object_version(NodeSim& node, const PmcLayout& layout, uint32_t p, uint32_t n, uint16_t version,
                        uint16_t state);

}  // namespace sim
