// The simulated controller's PMC side: the tree of PMC tables that the
// controller directory leads to (PMC table, global directory, one directory
// per PMC path, area records, the request window, control tables, override
// blocks, unit blocks, object versions, CNC signal areas), laid out from a
// declarative model, and a PMC that serves the request window.
//
// The window server runs "when polled": it watches every driver read of a
// node it serves (through the controller's after_read hook), picks a request
// up once the request counter differs from the response counter, and answers
// it by its command's handler under that command's policy, writing status,
// detail pair, reply length and data first and the response counter last.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

// Where the builder puts the PMC tables (stored addresses have bit 31
// clear, as the controller keeps them).
constexpr uint16_t kPmcSpace = 5;
constexpr uint32_t kControllerDirectoryOffset = 0x604000;  // in space 0
constexpr uint32_t kCtrlDirEntryArea = 0x1000;             // entries 1 to 3 from root + this
// The directory's board part, beside the PMC entries at +8 to +16 (the
// board tables it leads to are laid out by sim/board_sim.h).
constexpr uint32_t kCtrlDirBoardCount = 0;       // 9 or more: the extension table exists
constexpr uint32_t kCtrlDirBoardInfo = 4;        // board-information record, from the directory
constexpr uint32_t kCtrlDirBoardTable = 32;      // board table, from the directory
constexpr uint32_t kCtrlDirBoardExtension = 36;  // extension table, from the board table

struct PmcAreaModel {
    uint16_t path = 0;
    char letter = 'R';
    uint32_t first_byte = 0;
    uint32_t bytes = 64;
    uint32_t stated_address = 0;
    uint16_t attributes = 0;
    uint8_t byte22 = 0;
    uint8_t vio_type = 0;
    uint32_t vio_first_byte = 0;
    uint32_t word28 = 0;
};

struct PmcPathModel {
    uint32_t unit_type = 0;
    uint16_t dt_group_limit = 16;
    uint16_t er_group_limit = 8;
    uint32_t path_entries = 10;  // items of the path directory
    uint32_t dt_control_bytes = 2 + 8 * 16;  // room for every group the limits state
    uint32_t er_control_bytes = 2 + 8 * 8;
    uint32_t title_bytes = 256;
    uint32_t program_bytes = 1024;
    uint32_t entry8_bytes = 16;
    uint32_t entry9_bytes = 16;
    std::vector<uint32_t> versions = {0x00010000, 0x00020000};  // version << 16 | state
    int64_t version_table_bytes = -1;  // size of entry 4 (-1: 4 per version)
    std::vector<std::array<uint32_t, 6>> override_groups = {{8, 8, 8, 8, 8, 8}};  // item sizes
    int64_t override_dir_bytes = -1;   // size of entry 5 (-1: 8 + 48 per group)
    uint32_t unit_block_bytes = 112;
    bool directory_at_zero = false;    // the path record stores address 0
};

struct PmcModel {
    std::vector<PmcPathModel> paths = {PmcPathModel{}};
    int64_t path_count = -1;        // global item 0's count (-1: paths.size())
    uint32_t path_info_length = 8;  // global item 0's length word
    int64_t path_records = -1;      // PMC table's path record count (-1: paths.size())
    std::vector<PmcAreaModel> areas;
    int64_t area_count = -1;        // global item 1's count word (-1: areas.size())
    uint32_t window_size = 512;     // header included; 0: global item 2 has no window item
    std::vector<std::array<uint32_t, 2>> cnc_areas;  // sizes of areas 0 and 1 per CNC path
    int64_t cnc_items = -1;         // count of global item 3's directory (-1: 2 per CNC path)
    uint32_t global_items = 4;      // items of the global directory
    uint32_t language = 0;
    uint32_t keep_memory_bytes = 256;
};

// A plausible PMC of `paths` paths: X, Y, F, G and R areas per path and
// two CNC signal areas per path.
PmcModel make_pmc(int paths);

// A PMC whose path 0 has an area of every range code (G 0-127, F 0-127
// read-only, Y 0-127, X 0-127 read-only, A 0-63 read-only but range
// writable, R 0-99 and R 100-199 in two records, T 0-79 without bit access,
// K 0-19, C 0-79, D 39990-40009, M 0-63 hidden, N 0-63, E 0-63, Z of size
// 0), virtual I/O type 1 over X and 2 over Y (both from virtual byte 0),
// and further paths with X, Y and R 0-127. Unit types are the path index.
PmcModel make_signal_pmc(int paths);

// Link addresses (bit 31 set) of what the builder placed.
struct PmcLayout {
    uint32_t root = 0;
    uint32_t entry[4] = {};
    uint32_t pmc_table = 0;
    uint32_t global_directory = 0;
    uint32_t global_item[4] = {};
    uint32_t window = 0;
    uint32_t window_size = 0;
    uint32_t keep_memory = 0;
    struct Path {
        uint32_t directory = 0;
        uint32_t entry_pair[10] = {};  // link address of each entry's pair (0: absent)
        uint32_t entry_data[10] = {};  // link address of each entry's data
        std::vector<std::array<uint32_t, 6>> override_items;
    };
    std::vector<Path> paths;
    std::vector<uint32_t> area_bytes;       // per area record: its signal bytes
    std::vector<uint32_t> area_bit_image;   // per area record: its bit image
    std::vector<uint32_t> area_size;        // per area record: its bytes
    std::vector<std::array<uint32_t, 2>> cnc_area;
};

// Lays the model out in the node's memory (space 0 for the controller
// directory, kPmcSpace for the rest). Every block of kPmcSpace is a laid-out
// area of the size the model gives it: in strict mode a driver write there
// must lie in one.
PmcLayout build_pmc(NodeSim& node, const PmcModel& model);

struct PmcRequest {
    uint32_t node = 0;
    uint8_t counter = 0;  // the request counter that announced it
    uint16_t command = 0;
    uint32_t params[4] = {};
    uint32_t length = 0;       // as written in the header
    std::vector<uint8_t> data; // request data, at most the window's data area
};

struct PmcReply {
    uint32_t status = 0;
    uint16_t detail_number = 0;
    uint16_t detail_data = 0;
    std::vector<uint8_t> data;   // copied into the data area (cut to it)
    int64_t stated_length = -1;  // reply length word (-1: data.size())
    // Set by an adversary: the PMC does not answer now; the request stays
    // pending and this reply is offered again at the next poll.
    bool withhold = false;
};

using PmcHandler = std::function<PmcReply(NodeSim& node, const PmcRequest& request)>;

struct PmcPolicy {
    uint32_t after_polls = 0;        // polls that still see no answer
    bool never = false;              // never answers
    uint32_t drop_link_at_poll = 0;  // the link goes down after this poll (1-based; 0: never)
};

// Answers with bytes.
PmcReply pmc_reply(std::vector<uint8_t> data, uint32_t status = 0);

struct PmcServer {
    // Serves the window of `node` as the layout placed it.
    void attach(uint32_t node, const PmcLayout& layout);
    void on(uint16_t command, PmcHandler handler, PmcPolicy policy = {});
    void set_policy(uint16_t command, PmcPolicy policy);
    // Commands without a handler: status 1 (no such command).
    PmcHandler fallback;

    // Leaves the node's window pending with a request that is never answered.
    void leave_pending(Controller& c, uint32_t node);
    // Answers the pending request of `node` now, by its handler.
    void answer_now(Controller& c, uint32_t node);

    // Request log, in order of arrival (lock the controller when another
    // thread or process may be using the link).
    std::vector<PmcRequest> log;
    uint64_t answers = 0;
    uint64_t polls = 0;  // response-counter reads while a request was pending
    uint64_t header_changes_while_pending = 0;

    // Called by the hook for every read.
    void on_read(Controller& c, const Transfer& t);
    // Called by the hook for every write: a 0xFF or 0x00 written into an
    // area's bit image sets or clears that bit of the area's byte.
    void on_write(Controller& c, const Transfer& t);

    struct BitImage {
        uint32_t bits = 0;   // link address of the bit image
        uint32_t bytes = 0;  // link address of the area's bytes
        uint32_t size = 0;
    };
    std::vector<BitImage> bit_images[kNodes];

    struct Window {
        bool served = false;
        uint16_t space = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
        bool active = false;  // a request picked up and not yet answered
        bool stale = false;   // left pending on purpose: never answered
        uint32_t polls = 0;
        PmcRequest request;
        std::array<uint8_t, 24> header{};
        bool header_changed = false;
        bool held = false;  // a reply was withheld: `kept` is offered at the next poll
        PmcReply kept;
    };
    Window windows[kNodes];
    struct Entry {
        PmcHandler handler;
        PmcPolicy policy;
    };
    std::map<uint16_t, Entry> entries;
    std::function<void(Controller&, const Transfer&)> previous;  // the hook installed before
    std::function<void(Controller&, const Transfer&)> previous_write;
};

// What the PMC answers to its information requests.
struct PmcActualIo {
    uint16_t assign[6] = {};
    uint32_t address = 0;  // a packed PMC address, host order
    uint32_t value = 0;
};
static_assert(sizeof(PmcActualIo) == 20, "an actual I/O record is 20 bytes");

struct PmcInfoModel {
    std::array<uint8_t, 12> software_version = {'P', 'M', 'C', '-', 'S', 'I', 'M', ' ', '0', '1', '.', '0'};
    std::vector<std::string> alarms;  // message n (from 1) is alarms[n - 1]
    uint32_t alarm_status[4] = {};    // per path
    std::array<uint8_t, 12> available_io = {};  // sent as they stand
    std::vector<uint32_t> device_ids;           // sent as host bytes
    std::vector<PmcActualIo> actual_io;         // in the PMC's order
    uint16_t instruction_set[2] = {};
    uint32_t common_memory_group[4] = {};
};

// Commands 1, 2, 3, 5, 6, 136, 137, 165 and 170 answered from `model`
// (which must outlive the server). An alarm message request answers one
// message: count 1, status 1, the text; status 0 on the last message, and
// 4 bytes of count 0 and status 0 past it. Actual I/O answers at most 19
// records a request, continuing behind the record that the position names
// (from the first when none matches); by address, one 16-byte record per
// address asked (zeros for an unknown address).
void serve_pmc_information(PmcServer& server, PmcInfoModel& model);

// Chains the server into the controller's after_read hook; uninstall puts
// the previous hook back.
void install_pmc_server(Controller& c, PmcServer& server);
void uninstall_pmc_server(Controller& c, PmcServer& server);

}  // namespace sim
