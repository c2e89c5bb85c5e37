// The simulated PMC's signal trace (commands 114 to 121, the result in
// numbered parts under a 12-byte header), its raw memory (124, 125) and its
// work-memory allocation (171).
//
// Requests that carry a semaphore (p1 of 117 to 121) are answered with
// status 39 when p1 is neither 0 nor a semaphore the model holds.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/pmc_perm_sim.h"
#include "sim/pmc_sim.h"

namespace sim {

struct PmcTraceModel {
    uint32_t specification[3] = {0x11, 0x22, 0x33};
    uint8_t active = 0;
    uint32_t maximum_frames = 1000;
    std::vector<uint8_t> parameter = std::vector<uint8_t>(304);  // the running trace's parameter
    std::vector<uint8_t> status = std::vector<uint8_t>(60);
    // The result parts as they are answered: part p (1-based) is parts[p - 1].
    std::vector<std::vector<uint8_t>> parts;
    // The parts a start with this parameter makes (a parameter not found
    // leaves the parts as they stand).
    std::map<std::vector<uint8_t>, std::vector<std::vector<uint8_t>>> results;
    std::vector<std::array<uint32_t, 2>> positions;  // stResultPos of every part request
    bool running = false;
    uint32_t aborts = 0;
    // Raw PMC memory: a byte store from address 0.
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x4000);
    int64_t raw_reply_cut = -1;  // a read chunk answers this many bytes (-1: as asked)
    uint32_t work_memory = 0x00C0FFEE;
    // Overrides of a reply's length for 114, 115, 116, 119, 120 and 171.
    std::map<uint16_t, uint32_t> reply_length;
};

// A result part: its header (result byte, 0, total, number, two words in
// host order) and its data.
std::vector<uint8_t> trace_part(uint8_t result, uint8_t total, uint8_t number, uint32_t word1, uint32_t word2,
                                const std::vector<uint8_t>& data);

// Serves the model (which, as `sems`, must outlive the server).
void serve_pmc_trace(PmcServer& server, PmcTraceModel& model, const PmcSemaphoreModel& sems);

// The parameter permission (command 16 on target 17): answered with
// `status` and its detail pair instead of by the semaphore model; other
// command-16 requests go to the handler installed before.
struct PmcTextPermission {
    uint32_t status = 0;
    uint16_t detail_number = 0;
    uint16_t detail_data = 0;
    std::vector<uint32_t> modes;  // p2 (the SemMode) of every ask
};
void script_text_permission(PmcServer& server, PmcTextPermission& model);

}  // namespace sim
