// Tables that map a data kind to the command of each direction and command
// set, with the first argument some kinds carry.
#pragma once

#include <cstdint>
#include <span>

namespace programs {

// What argument 1 of a table's command carries.
enum class KindArg : uint8_t { None, Kind, FromFirst, Zero, One };

struct KindCell {
    uint16_t command;  // 0: the kind has no command here
    KindArg arg = KindArg::None;
};

// Kinds first .. last; the columns are the table's (direction, command set)
// pairs.
struct KindRow {
    int16_t first;
    int16_t last;
    KindCell cells[4];
};

// The command and argument 1 of `kind` in `column`; false when there is none.
inline bool look_up_kind(std::span<const KindRow> rows, int16_t kind, int column, uint16_t* command, uint32_t* arg1) {
    for (const KindRow& row : rows) {
        if (kind < row.first || kind > row.last) continue;
        const KindCell& c = row.cells[column];
        if (c.command == 0) return false;
        *command = c.command;
        switch (c.arg) {
            case KindArg::Kind: *arg1 = static_cast<uint32_t>(kind); break;
            case KindArg::FromFirst: *arg1 = static_cast<uint32_t>(kind - row.first); break;
            case KindArg::One: *arg1 = 1; break;
            default: *arg1 = 0; break;
        }
        return true;
    }
    return false;
}

}  // namespace programs
