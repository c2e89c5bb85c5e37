// The simulated controller: memory of up to eight nodes as the link presents
// it, the link board registers, the driver's status and control answers, a
// transfer log, a fault plan and a virtual clock.
//
// Memory is kept in the controller's own order: big-endian 16-bit words. The
// link byte at address a is the controller byte at a XOR 1, so a 16-bit link
// transfer delivers a controller word in host order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/mailbox_engine.h"

namespace sim {

constexpr int kNodes = 8;
constexpr uint32_t kRawLinkRegister = 0x400000;
constexpr uint32_t kRawBoardReady = 0x400002;
constexpr uint32_t kRawBoardState = 0x400006;
constexpr uint32_t kWinReadyWord = 0xD0004;
constexpr uint32_t kWinRestartMarker = 0xD0024;

enum class Op : uint8_t { Read, Write, Control, Sleep };

struct Transfer {
    uint64_t number;             // 1-based driver call number (0 for sleeps)
    Op op;
    uint32_t node;
    uint32_t address;            // link address as sent; control: the control code
    uint32_t length;             // bytes; sleep: milliseconds
    std::vector<uint8_t> bytes;  // read: as delivered; write: as sent; control: the output
};

// Short text form: "R2 @80000010", "W512 @88100000", "C 9C406050", "S1".
std::string describe(const Transfer& t);

// Link address helpers that mirror the library's encoding.
constexpr uint32_t link_address(uint16_t space, uint32_t offset) {
    return 0x80000000u | (static_cast<uint32_t>(space) << 26) | (offset & 0x3FFFFFFu);
}

struct NodeSim {
    NodeSim();

    bool present = true;
    uint32_t node_check_value = 5;  // 5 or more: usable
    uint32_t node_info_value = 1;
    uint32_t window_word = (2u << 26) | 0x100000u;  // space 2, base 0x100000
    uint16_t reg_link = 0;
    uint16_t reg_board_ready = 1;
    uint16_t reg_board_state = 0xF;
    uint8_t status = 0x40;  // driver status: 0x40 link up, 0x20 link error
    MailboxEngine mailboxes;  // the controller's side of the request mailboxes

    // Strict mode: what a real controller could not take (a request past its
    // mailbox's room, a write past a mailbox, the PMC window or a laid-out
    // area, a write into the data-table space outside every table, a mailbox
    // step out of order) is noted here, naming the request. The test
    // fixtures fail the test that caused one and the harnesses report it.
    bool strict = true;
    std::vector<std::string> violations;  // the first few, in order
    uint64_t violation_count = 0;
    uint64_t layout_violation_count = 0;  // of them, writes outside a laid-out area
    void violation(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Areas the node lays out (data tables, controller memory): a write that
    // starts in one must end in it; a write into the data-table space must
    // lie in one.
    struct Area {
        uint16_t space;
        uint32_t offset;
        uint32_t bytes;
        std::string name;
    };
    std::vector<Area> areas;
    int data_table_space = -1;  // set by the node builder
    int memory_space = -1;      // controller memory: a write there must lie in a laid-out area
    int pmc_space = -1;         // the PMC's tables: a write there must lie in a laid-out area
    void lay_out(uint16_t space, uint32_t offset, uint32_t bytes, std::string name);
    void check_write(uint16_t space, uint32_t offset, uint32_t length);

    // Controller-order memory access.
    uint8_t peek(uint16_t space, uint32_t offset) const;
    void poke(uint16_t space, uint32_t offset, uint8_t value);
    void put_bytes(uint16_t space, uint32_t offset, const void* data, uint32_t n);
    void get_bytes(uint16_t space, uint32_t offset, void* data, uint32_t n) const;
    void put_u16(uint16_t space, uint32_t offset, uint16_t value);
    uint16_t get_u16(uint16_t space, uint32_t offset) const;
    void put_u32(uint16_t space, uint32_t offset, uint32_t value);  // high word first
    uint32_t get_u32(uint16_t space, uint32_t offset) const;
    void put_u64(uint16_t space, uint32_t offset, uint64_t value);
    uint64_t get_u64(uint16_t space, uint32_t offset) const;

    // The node window: offsets relative to the window the driver reports.
    uint16_t window_space() const { return static_cast<uint16_t>((window_word >> 26) & 0x1F); }
    uint32_t window_base() const { return window_word & 0x3FFFFFFu; }
    void win_put_u16(uint32_t x, uint16_t v) { put_u16(window_space(), window_base() + (x & 0xFFFFF), v); }
    uint16_t win_get_u16(uint32_t x) const { return get_u16(window_space(), window_base() + (x & 0xFFFFF)); }
    void win_put_u32(uint32_t x, uint32_t v) { put_u32(window_space(), window_base() + (x & 0xFFFFF), v); }
    uint32_t win_get_u32(uint32_t x) const { return get_u32(window_space(), window_base() + (x & 0xFFFFF)); }

    // What the node's simulator parts keep outside its memory (a program
    // store, a sampling set-up, a history), registered by the part as it is
    // installed, so that a saved node takes and puts back all of it.
    // A part owned by its handlers is saved while they hold it (a part
    // installed again replaces its handlers, and the old part is let go).
    template <class T>
    void keep(const std::shared_ptr<T>& part) {
        keepers_.push_back([weak = std::weak_ptr<T>(part)] {
            std::function<void()> put_back;
            if (std::shared_ptr<T> p = weak.lock()) put_back = [p, was = *p] { *p = was; };
            return put_back;
        });
    }
    template <class T>
    void keep(T* part) {
        keepers_.push_back([part] { return std::function<void()>([part, was = *part] { *part = was; }); });
    }
    // Driver calls served for the node: a node no call reached since a save
    // has nothing of its parts to put back.
    uint64_t accesses = 0;

    // The node as it stands: its registers, its memory, its mailboxes'
    // controller side and what its parts keep. From save() on the node notes
    // the memory pages written, and restore() puts back those pages and all
    // the rest, as often as asked, at a cost that follows what changed.
    struct Saved {
        NodeSim* node = nullptr;
        bool present = true;
        uint32_t node_check_value = 0, node_info_value = 0, window_word = 0;
        uint16_t reg_link = 0, reg_board_ready = 0, reg_board_state = 0;
        uint8_t status = 0;
        bool strict = true;
        std::vector<Area> areas;
        int data_table_space = -1;
        int memory_space = -1;
        int pmc_space = -1;
        MailboxEngine::Saved mailboxes;
        std::vector<std::function<void()>> parts;
        uint64_t accesses = 0;
    };
    Saved save();
    void restore(const Saved& saved);

   private:
    using Page = std::array<uint8_t, 4096>;
    std::unordered_map<uint64_t, Page> pages_;
    void note_page(uint64_t key);
    bool noting_ = false;
    uint64_t last_noted_ = ~uint64_t{0};
    std::unordered_map<uint64_t, std::optional<Page>> undo_;  // pages as they stood at save()
    std::vector<std::function<std::function<void()>()>> keepers_;
};

struct FaultPlan {
    uint64_t link_down_from = 0;   // driver call number from which the link is down (0: never)
    uint64_t link_up_again_at = 0; // driver call number at which it comes back (0: never)
    uint8_t down_status = 0x00;    // driver status reported while down
    uint64_t calls_fail_from = 0;  // driver calls report failure from this number on (0: never)
    uint64_t one_read_fails_from = 0;  // the first read from this driver call number on fails, once (0: never)
    bool device_open_fails = false;
};

struct Controller {
    Controller();

    NodeSim nodes[kNodes];
    FaultPlan faults;

    // Transfer log: every driver call (and virtual sleep) while logging.
    bool logging = false;
    std::vector<Transfer> log;
    // Called after every read, with the controller lock held; may change memory.
    std::function<void(Controller&, const Transfer&)> after_read;
    // Called after every write the controller took in, with the controller
    // lock held; may change memory.
    std::function<void(Controller&, const Transfer&)> after_write;

    uint64_t transfers = 0;  // driver calls so far (reads, writes, control requests)
    int device_opens = 0;
    int device_closes = 0;
    int devices_open = 0;

    // A new restart marker: the controller has restarted.
    void restart(uint32_t node);
    // Arms "link down" `after` driver calls from now (1 = the very next call).
    void fail_link_after(uint64_t after);
    void heal_link();
    bool link_down_now() const;

    void clear_log();
    // Every node's violations ("node N: ..."), and forgetting them.
    std::vector<std::string> violations() const;
    uint64_t violation_count() const;
    void clear_violations();
    std::vector<std::string> trace() const;  // describe() of every log entry
    size_t count(Op op) const;

    // Serves one driver call; used by the backends.
    bool serve_read(uint32_t address, uint32_t node, void* buffer, uint32_t length);
    bool serve_write(uint32_t address, uint32_t node, const void* buffer, uint32_t length);
    bool serve_control(uint32_t code, const void* in, uint32_t in_length, void* out, uint32_t out_length,
                       uint32_t* returned);
    void note_sleep(uint32_t ms);

    std::recursive_mutex mu;

   private:
    bool begin_call(uint64_t* number, bool* down);
};

// Installs the in-process backend over `c` as the library's link backend;
// nullptr restores the build's default backend.
void install_in_process(Controller* c);

// Virtual time: sleep_ms advances it (and is logged as a sleep when the
// controller logs), tick_ms reads it.
struct VirtualClock {
    uint64_t now_ms = 0;
    Controller* controller = nullptr;
    // Virtual time each answered request costs (a mailbox answer, a PMC
    // window reply), so that a call looping over the link spends time even
    // when every answer comes at once; 0 by default.
    uint32_t answer_ms = 0;
    // Called whenever the time moves (a sleep, a charged answer).
    std::function<void(uint64_t now_ms)> watch;
    void install();
    void uninstall();
};

// Charges an answered request to the installed virtual clock (the mailbox
// engine and the PMC window server call it).
void charge_answer();

}  // namespace sim
