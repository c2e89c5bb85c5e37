// The controller side of the maintenance functions: machine-data protection
// and the protection passwords (the controller keeps the passwords and
// refuses a wrong one), maintenance guidance with its waveform pages, remote
// diagnosis, the slave-controller manager with data table 97, and the cb
// area behind data table 149 with its parameters by band. Requests of one
// command can be refused with any status, or answered with a chosen
// element count.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/sim.h"

namespace sim {

// Where the cb area lies (3 MB).
constexpr uint16_t kCbAreaSpace = 21;
constexpr uint32_t kCbAreaOffset = 0x100000;
constexpr uint32_t kCbAreaBytes = 0x300000;

struct MddEntry {
    std::string password;  // the controller's; empty: none set
    bool unlocked = false;
    bool registered = false;
    uint16_t switch_value = 0;
};

struct GuidanceAlarm {
    uint32_t number;
    uint16_t words[3];
};

struct MaintenanceSim {
    // Protection.
    std::string protect_password;  // the controller's; empty: none set
    bool protect_unlocked = false;
    uint16_t operation_level = 4;
    std::map<int32_t, std::pair<uint16_t, uint16_t>> protect_levels;  // by kind
    std::vector<std::array<int32_t, 3>> level_writes;
    uint16_t protect_data = 0x0101;
    std::map<int32_t, MddEntry> mdd;  // by data kind
    std::array<uint32_t, 11> mdd_info{};
    // Maintenance guidance.
    std::vector<GuidanceAlarm> alarms;
    uint32_t messages = 9;            // messages in the processing order
    int32_t messages_per_answer = -1; // >= 0: at most this many entries per 0x21E2 answer
    std::vector<uint32_t> wave;       // the recorded values (pages of 125; the page after the last ends them)
    uint16_t monitor_state = 3;
    // Remote diagnosis.
    bool diagnosis_running = false;
    // Slave-controller manager.
    std::vector<uint32_t> init_values = {11, 22, 33};
    uint32_t init_count = 0xFFFFFFFF;  // the count the answer states (all ones: the values' own)
    std::array<uint32_t, 2> get_pair{};
    std::map<uint32_t, std::array<uint8_t, 8>> params;  // entries by number, wire form
    int32_t page_extra = 0;                             // entries answered past the count asked
    std::vector<uint8_t> last_transfer;                 // the payload of the last parameter transfer
    uint32_t io_channel = 0x00010203;
    // cb parameters: records by (number, axis) in wire form; numbers without
    // one answer a record made from the number.
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> cb_params;
    std::vector<uint8_t> cb_written;  // every 0x2070 payload, one behind the other
    // Per command: a refusal status, or the element count an answer reports.
    std::map<uint16_t, uint16_t> refuse;
    std::map<uint16_t, int32_t> answer_count;
};

// Installs the handlers on `node` and lays out data tables 97 and 149 (and
// 153 when absent); the cb area starts zeroed.
std::shared_ptr<MaintenanceSim> install_maintenance_sim(NodeSim& node);

// A request as one printable line; the payloads of the requests that carry
// passwords are shown as their length only.
std::string describe_call(const MailboxCall& call);
// True for the commands whose payloads carry passwords.
bool carries_secret(uint32_t cls, uint16_t command);

}  // namespace sim
