// Option-board mailbox discovery through the controller directory.
#include "src/frame/boards.h"

#include <cstring>

#include "src/frame/link.h"
#include "src/frame/memio.h"
#include "src/frame/session.h"

namespace frame {
namespace {

constexpr uint32_t kControllerDirectory = 0x80604000u;
constexpr uint32_t kDirectoryBytes = 40;
constexpr uint32_t kBoardTableBytes = 464;
constexpr uint32_t kExtendedTableBytes = 512;
constexpr uint32_t kExtendedLevel = 9;
constexpr uint16_t kHandleBoard = 5;
constexpr int16_t kAreas[5] = {1, 2, 3, 4, 6};
constexpr uint32_t kAreaColumn[4] = {16, 128, 240, 352};

// Words of the directory and its tables lie as two big-endian halves.
uint32_t word_at(const uint8_t* block, uint32_t offset) {
    uint32_t raw = 0;
    std::memcpy(&raw, block + offset, sizeof raw);
    return swap_halves(raw);
}

void read_at(LibHandle* h, uint32_t address, void* buffer, uint32_t bytes) {
    link_read_block(h, static_cast<uint16_t>((address >> 26) & 0x1F), address & 0x3FFFFFFu, buffer, bytes);
}

}  // namespace

uint32_t get_controller_directory_address() { return kControllerDirectory; }

uint32_t locate_board_mailbox(LibHandle* h, int16_t board, int16_t area) {
    if (board < 1 || board > 5) return 0;
    uint8_t dir[kDirectoryBytes];
    uint8_t table[kBoardTableBytes];
    uint8_t ext[kExtendedTableBytes];
    read_at(h, kControllerDirectory, dir, sizeof dir);
    const uint32_t table_offset = (kControllerDirectory & 0x3FFFFFFu) + word_at(dir, 32);
    read_at(h, 0x80000000u | table_offset, table, sizeof table);
    const bool extended = word_at(dir, 0) >= kExtendedLevel;
    if (extended) read_at(h, 0x80000000u | (table_offset + word_at(dir, 36)), ext, sizeof ext);

    uint16_t count = 0;
    std::memcpy(&count, table, sizeof count);
    if (count == 0) return 0;
    const uint32_t row = 16u * static_cast<uint32_t>(board - 1);
    if (area >= 1 && area <= 4) return word_at(table, kAreaColumn[area - 1] + row);
    if (area == 6) return extended ? word_at(ext, 128 + row) : 0;
    return 0;
}

void locate_board_mailboxes(LibHandle* h) {
    h->dwBoardInfo[0] = 0;
    h->dwBoardInfo[1] = 0;
    h->wBoardNo = kHandleBoard;
    // A link failure below leaves the handle without board addresses, not
    // with those of the slot's previous handle.
    for (uint64_t& address : h->qwBoardMailbox) address = 0;
    for (int i = 0; i < 5; ++i) h->qwBoardMailbox[i] = locate_board_mailbox(h, kHandleBoard, kAreas[i]);
}

}  // namespace frame
