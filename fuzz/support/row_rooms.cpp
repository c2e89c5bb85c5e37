#include "fuzz/support/row_rooms.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "src/frame/remote_rows.h"

namespace fz {
namespace {

WatchedRows g_watched;

constexpr uint16_t kFirstPmcCommand = 0x8000;

// NCL_FUZZ_ROOMS=list: the first break of each row and kind is printed and
// the input goes on (to survey a corpus); else a finding.
void broken_row(uint16_t command, int kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
void broken_row(uint16_t command, int kind, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    static const bool list = [] {
        const char* v = std::getenv("NCL_FUZZ_ROOMS");
        return v != nullptr && std::strcmp(v, "list") == 0;
    }();
    if (!list) finding("%s", text);
    static std::set<std::pair<uint16_t, int>> seen;
    if (seen.insert({command, kind}).second) std::fprintf(stderr, "==ROOM== %s\n", text);
}

// The PMC records' commands as their table writes them.
struct RowNumber {
    explicit RowNumber(uint16_t command) {
        std::snprintf(text, sizeof text, command >= kFirstPmcCommand ? "0x%04X" : "%u", command);
    }
    char text[8];
};

// The row runs on a heap block of exactly `room` bytes between canaries (a
// write further out is the sanitizer's), filled with what the runner left in
// its own area; what the row wrote goes back there when the call ends, also
// by a link failure.
class OwnRoom {
   public:
    OwnRoom(const gateway::RowSpec& row, gateway::RowCtx& c)
        : row_(row), c_(c), given_(c.out), room_(c.room), block_(size_t{c.room} + 2 * Arena::kCanary, Arena::kPattern) {
        std::memcpy(area(), given_, room_);
        c.out = area();
    }
    ~OwnRoom() {
        // The farthest canary byte changed on either side.
        size_t before = 0, past = 0;
        for (size_t k = 0; k < Arena::kCanary; ++k) {
            if (block_[Arena::kCanary - 1 - k] != Arena::kPattern) before = k + 1;
            if (block_[Arena::kCanary + room_ + k] != Arena::kPattern) past = k + 1;
        }
        if (before != 0) broken(0, "before", before);
        if (past != 0) broken(1, "past", past);
        std::memcpy(given_, area(), room_);
        c_.out = given_;
    }
    OwnRoom(const OwnRoom&) = delete;
    OwnRoom& operator=(const OwnRoom&) = delete;

   private:
    uint8_t* area() { return block_.data() + Arena::kCanary; }
    void broken(int kind, const char* where, size_t bytes) const {
        const std::string_view e = row_.name.export_name, impl = row_.name.implementation;
        broken_row(row_.command, kind, "remote row %s (%.*s, %.*s) wrote %zu bytes %s its room of %u bytes",
                   RowNumber(row_.command).text, static_cast<int>(e.size()), e.data(), static_cast<int>(impl.size()),
                   impl.data(), bytes, where, room_);
    }

    const gateway::RowSpec& row_;
    gateway::RowCtx& c_;
    uint8_t* given_;
    uint32_t room_;
    std::vector<uint8_t> block_;
};

int16_t call_in_own_room(const gateway::RowSpec& row, gateway::RowCtx& c) {
    ++(row.command >= kFirstPmcCommand ? g_watched.pmc : g_watched.cnc);
    const uint32_t room = c.room;
    int16_t r;
    {
        OwnRoom own(row, c);
        r = row.call(c);
    }
    // A reply the runner would send from a room that cannot hold it: the row
    // counts its room otherwise than its answer (the scratch rows are checked
    // after the call by the runner itself).
    uint32_t len = 0;
    if (r == 0 && !(row.flags & gateway::kRoomAfterCall) && row.out_len.kind != gateway::SizeKind::None &&
        (!gateway::eval_size(row.out_len, c, &len) || len > room)) {
        const std::string_view e = row.name.export_name;
        broken_row(row.command, 2, "remote row %s (%.*s) answers %u bytes in its room of %u", RowNumber(row.command).text,
                   static_cast<int>(e.size()), e.data(), len, room);
    }
    return r;
}

}  // namespace

void watch_row_rooms() { gateway::set_row_call_watch(call_in_own_room); }

WatchedRows watched_rows() { return g_watched; }

}  // namespace fz
