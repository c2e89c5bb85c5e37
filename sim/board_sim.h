// The simulated controller's option board: the board part of the controller
// directory (its count, the board-information record, the board table and
// the extension table) that leads to the mailbox areas of board 5, and a
// board that serves those areas.
//
// Each area is a 2048-byte request block followed by a 2048-byte answer
// block, in the controller's big-endian order. The board runs "when polled":
// after every driver read of a node it serves (through the controller's
// after_read hook) it looks at each area: a request block in state 1 is
// taken (state 0xFFFF) once its policy's polls have passed, its handler runs,
// and the answer (detail words, data_len, data, result last) is written once
// the answer's polls have passed. A taken request stays the board's until the
// block is freed or posted anew, so it can still be answered late.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

constexpr uint16_t kBoardSpace = 14;             // where the builder puts the areas
constexpr uint32_t kBoardAreaBase = 0x100000;
constexpr uint32_t kBoardAreaStride = 0x10000;
constexpr uint32_t kBoardBlockBytes = 2048;
constexpr uint32_t kBoardDataBytes = 2016;
constexpr int kBoardAreas = 7;                   // area numbers 1 to 6 (5 is never used)
constexpr int kBoardAreaNumbers[5] = {1, 2, 3, 4, 6};

struct BoardModel {
    uint32_t count = 9;                 // directory +0: 9 or more has the extension table
    uint16_t board_table_word = 1;      // board table +0: 0 means no boards
    uint32_t info_word = 0x0000005A;    // the board-information word
    uint16_t board = 5;                 // the board whose row holds the areas
    bool areas[kBoardAreas] = {false, true, true, true, true, false, true};  // by area number
};

// Link addresses (bit 31 set) of the areas placed, by area number (0: none).
struct BoardLayout {
    uint32_t area[kBoardAreas] = {};
};

// Writes the directory's board part and the tables into space 0 beside the
// PMC entries, and clears the areas.
BoardLayout build_board_directory(NodeSim& node, const BoardModel& model = {});

// A request as the board found it.
struct BoardRequestLog {
    uint32_t node = 0;
    int area = 0;
    uint16_t board_no = 0;
    uint16_t path_no = 0;
    uint16_t function = 0;
    uint32_t args[4] = {};
    uint16_t reserved = 0;
    uint16_t data_len = 0;
    std::vector<uint8_t> data;  // data_len bytes (at most the block's room)
};

struct BoardReply {
    int16_t result = 0;
    uint16_t detail1 = 0;
    uint16_t detail2 = 0;
    std::vector<uint8_t> data;    // controller order; cut to the block's room
    int32_t stated_length = -1;   // data_len word (-1: data.size())
};

using BoardHandler = std::function<BoardReply(NodeSim& node, const BoardRequestLog& request)>;

struct BoardPolicy {
    uint32_t take_after = 1;     // polls of the state word that still see 1 (the board acts after a read)
    bool never_take = false;
    uint32_t answer_after = 0;   // polls of the result word that still see 0xFFFF
    bool never_answer = false;
};

BoardReply board_reply(std::vector<uint8_t> data, int16_t result = 0);

struct BoardServer {
    void attach(uint32_t node, const BoardLayout& layout);
    void on(uint16_t function, BoardHandler handler, BoardPolicy policy = {});
    void set_policy(uint16_t function, BoardPolicy policy);
    // Functions without a handler: result 1.
    BoardHandler fallback;

    // Leaves an area's request block in `state` as if another party had
    // posted into it (0xFFFF: and the board had taken it and not answered
    // yet); the board does not serve it.
    void leave_busy(Controller& c, uint32_t node, int area, uint16_t state);
    // The board takes the area's pending request if it has not yet, and
    // answers it now, whatever its policy: an answer that comes after the
    // library stopped waiting.
    void answer_late(Controller& c, uint32_t node, int area);
    // Frees every request block of the node (state 0) and forgets what was
    // pending: what a failed run left posted or taken.
    void free_blocks(Controller& c, uint32_t node);
    uint16_t state(Controller& c, uint32_t node, int area);

    // Every request taken or found posted, in order (lock the controller
    // when another thread or process may be using the link).
    std::vector<BoardRequestLog> log;
    uint64_t takes = 0;
    uint64_t answers = 0;
    uint64_t state_polls = 0;    // state reads that saw a posted request
    uint64_t result_polls = 0;   // result reads while a taken request was unanswered
    uint64_t overlaps = 0;       // reads that found two areas of a node in use at once

    void on_read(Controller& c, const Transfer& t);

    struct Area {
        uint32_t address = 0;  // link address, 0: none
        bool pending = false;  // a request posted by the library and not freed
        bool stale = false;    // left busy on purpose: not served
        bool taken = false;
        bool answered = false;
        uint32_t polls = 0;
        uint32_t answer_polls = 0;
        BoardRequestLog request;
        BoardReply reply;
        BoardPolicy policy;
    };
    struct Node {
        bool served = false;
        Area areas[kBoardAreas];
        uint32_t low = 0, high = 0;  // offsets of the areas in kBoardSpace
    };
    Node nodes[kNodes];
    struct Entry {
        BoardHandler handler;
        BoardPolicy policy;
    };
    std::map<uint16_t, Entry> entries;
    std::function<void(Controller&, const Transfer&)> previous;
    // The answer of a request taken: its function's handler, else the fallback.
    BoardReply run_handler(NodeSim& node, const BoardRequestLog& request);
};

void install_board_server(Controller& c, BoardServer& server);
void uninstall_board_server(Controller& c, BoardServer& server);

// A plausible board: DeviceNet master and slave (0x0401-0x0407,
// 0x0501-0x0504), FL-net (0x0301-0x030A) and USB memory (0x0701-0x0705)
// handlers over settings that a write changes and a read returns; those
// settings are saved with `keeper`'s parts when one is given.
void add_standard_board_handlers(BoardServer& server, NodeSim* keeper = nullptr);

// What the Ethernet and PROFIBUS handlers keep and answer; tests change the
// counts and lengths to script the board.
struct EthProfibusBoard {
    std::map<int32_t, std::vector<uint8_t>> eth_sets;  // kind -> set image (header and body)
    int16_t ping_entries = 2;
    int16_t log_entries = -1;       // -1: as many as asked for
    int16_t wq_clients = 2;
    int16_t mbs_clients = 2;
    std::map<int32_t, std::vector<uint8_t>> pbm_params;  // kind -> record image (392 bytes)
    int32_t node_table_bytes = -1;  // -1: 126 for all stations, else 1
    int32_t node_info_bytes = -1;   // -1: count x 8
    int32_t slot_info_bytes = -1;   // -1: count x 16
    std::vector<uint8_t> pbs_param;  // the 18-byte image of the longer form
};

// The embedded Ethernet board (0x01-0x28) and the PROFIBUS master
// (0x101-0x10E) and slave (0x201-0x207). A parameter set written with any
// mask byte set is taken whole; device and path words are echoed.
std::shared_ptr<EthProfibusBoard> add_ethernet_profibus_handlers(BoardServer& server);

}  // namespace sim
