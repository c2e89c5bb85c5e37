// The simulated PMC's devices, searches and I/O assignment behind the
// window: a memory card, flash-ROM images, a floppy cassette and an RS-232C
// port as byte stores that the transfer commands fill and read; transfers
// whose status advances with every status request until they are done or
// aborted; a cross reference and a multiple-write check answering from
// result lists; the I/O assignment table and raw store of each path and
// the SNP driver. Every model must outlive the server.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "sim/pmc_sim.h"

namespace sim {

// Window statuses the simulated PMC answers with.
constexpr uint32_t kPmcStatusRange = 23;    // no such entry or file number
constexpr uint32_t kPmcStatusBadData = 25;  // bad request data
constexpr uint32_t kPmcStatusMissing = 26;  // no such file

struct PmcDeviceFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

struct PmcTransferRun {
    uint16_t command = 0;
    uint32_t path = 0;
    uint32_t done = 0;   // bytes moved
    uint32_t total = 0;
    uint32_t state = 0;  // 0 running, 1 done, 2 aborted
    uint32_t polls = 0;  // status requests seen
};

// One start of command 177 as the PMC decoded it.
struct PmcStartRecord {
    uint32_t params[4] = {};
    uint32_t words[6] = {};  // semaphore, path word, R4, R5, R6, name word
    std::string name;
    uint32_t length = 0;     // request bytes
};

struct PmcDeviceModel {
    // What a write takes from the PMC, per kind.
    std::vector<uint8_t> program = std::vector<uint8_t>(600, 0x5A);
    std::vector<uint8_t> parameters = std::vector<uint8_t>(200, 0x11);
    std::vector<uint8_t> trace = std::vector<uint8_t>(300, 0x22);
    std::vector<uint8_t> messages = std::vector<uint8_t>(100, 0x33);
    std::map<std::string, std::vector<uint8_t>> card;        // memory card files by name
    std::map<uint32_t, std::vector<uint8_t>> flash_program;  // by path
    std::map<uint32_t, std::vector<uint8_t>> flash_message;  // by path
    std::vector<PmcDeviceFile> floppy;                       // file n is floppy[n - 1]
    std::vector<uint8_t> port;                               // what went out of the RS-232C port
    std::array<uint8_t, 8> default_comm = {1, 2, 3, 4, 5, 6, 7, 8};
    std::array<uint8_t, 8> floppy_comm = default_comm;
    std::array<uint8_t, 8> port_comm = default_comm;
    std::map<uint32_t, PmcTransferRun> transfers;  // by the number answered
    uint32_t next_transfer = 1;
    uint32_t bytes_per_poll = 256;
    std::vector<PmcStartRecord> starts;
    uint32_t default_name_word = 0x50524F47;  // answer of 109
};

// Commands 74-113, 161-164 and 177. Starts answer the transfer's number;
// reads and compares of a file that is not there give status 26.
void serve_pmc_devices(PmcServer& server, PmcDeviceModel& model);

struct PmcSearchModel {
    // Cross reference: status, address result lists, instruction data.
    std::array<uint8_t, 8> xref_status = {1, 0, 0, 0, 0, 0, 0, 2};
    uint32_t xref_result_word = 0;
    std::array<std::vector<uint8_t>, 3> xref_lists;
    std::vector<uint8_t> xref_instruction;  // sent behind a 12-byte header
    std::vector<PmcRequest> starts;        // 126 and 166 as received
    // Multiple-write check: the result entries (a first field of 0 would
    // end the list early), at most `per_reply` of them a reply.
    std::array<uint8_t, 16> check_header = {};
    uint8_t check_result = 0;
    std::vector<std::array<uint8_t, 16>> check_entries;
    uint32_t per_reply = 3;
    std::deque<std::vector<uint8_t>> scripted_replies;  // answered first, in order
    uint32_t aborts = 0;
};

// Commands 126-128 and 166-168.
void serve_pmc_xref_checks(PmcServer& server, PmcSearchModel& model);
// A check reply built as the PMC builds it.
std::vector<uint8_t> check_reply(const std::array<uint8_t, 16>& header, const std::array<uint8_t, 16>& next,
                                 uint32_t left, uint8_t result, const std::vector<std::array<uint8_t, 16>>& entries);

struct PmcIoModel {
    using Entry = std::array<uint16_t, 6>;
    std::vector<std::vector<Entry>> tables = std::vector<std::vector<Entry>>(4);  // per path
    std::vector<std::vector<uint8_t>> raw = std::vector<std::vector<uint8_t>>(4);  // per path
    std::vector<std::vector<uint32_t>> raw_chunks = std::vector<std::vector<uint32_t>>(4);  // positions, in order
    uint32_t max_entries = 64;
    uint32_t channels = 4;
    uint32_t addresses[3] = {0x1000, 0x2000, 0x3000};
    uint32_t snp_status[2] = {7, 9};
    std::array<uint8_t, 64> snp_comm = {};  // as sent
    std::vector<std::array<uint32_t, 2>> snp_controls;
    std::vector<uint16_t> versions = std::vector<uint16_t>(4, 3);  // entry 2 of each path
};

// Commands 30-35, 122, 123 and 129; every change raises version entry 2
// of its path.
void serve_pmc_io_assignment(PmcServer& server, PmcIoModel& model, NodeSim& node, const PmcLayout& layout);

}  // namespace sim
