// A PMC for the address services: paths of chosen unit types, the X/V, F/U
// and M/W partner areas, P areas with and without the text bar, a T area
// from byte 8998 (the timer types), and the window commands 154 (scoped
// address parse) and 4 (instruction monitor).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/pmc_sim.h"

namespace sim {

// Path 0: X 0-127 (read-only, virtual type 1), Y 0-127 (type 2), F 0-127
// (read-only), G 0-127, R 0-199, A 0-63 (read-only, range writable), K 0-19
// (no bit access), M 0-63 (hidden), V 0-127 (type 3), U 0-127 (type 4),
// W 0-63 (type 5), P 0-63 (text barred), P 100-199, T 8998-9253, D 0-99
// (read-only), N 0-69999. Other paths: X, Y, R and V 0-127 (types 1, 2, 3).
PmcModel make_address_pmc(const std::vector<uint32_t>& unit_types);

// Area records of make_address_pmc on path 0, in their order.
enum AddressArea : uint32_t { kAdrX, kAdrY, kAdrF, kAdrG, kAdrR, kAdrA, kAdrK, kAdrM, kAdrV, kAdrU, kAdrW, kAdrP,
                              kAdrP2, kAdrT, kAdrD, kAdrN, kAdrPath0Areas };

struct AddressSimModel {
    // 154: the four words answered for a text (status 26 for others).
    std::map<std::string, std::array<uint32_t, 4>> scoped;
    int64_t scoped_reply_bytes = 16;
    // 4: the 12-byte status answered per instruction kind (status 26 for
    // others); the request data last received.
    std::map<uint32_t, std::array<uint8_t, 12>> monitor;
    std::vector<uint8_t> last_monitor_request;
};

// Serves 154 and 4 from `model` (which must outlive the server).
void serve_pmc_address(PmcServer& server, AddressSimModel& model);

}  // namespace sim
