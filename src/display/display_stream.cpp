// The screen-update stream: what the controller puts into the communication
// area, as records {length, offset, bytes} a viewer applies to its own copy
// of the area. The driver walks registers, text channels and the channel
// table of the mode; the encoders send only what changed, new commands and
// new ring data, and never more than the room the caller gave.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "src/frame/link.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/display/display.h"
#include "src/display/display_stream.h"

namespace gateway::display {
namespace {

DisplayEmulationState& S() { return state(); }

constexpr uint32_t kGraphicParams = 128;   // P = G + 128
constexpr uint32_t kGraphicBlock = 1152;   // B = G + 1152
constexpr uint32_t kGraphicData = 1216;    // D = G + 1216
constexpr uint32_t kGraphicDataBytes = kGraphicBytes - kGraphicData;  // what D may carry
constexpr uint32_t kGraphicRingBytes = 4048;
constexpr uint32_t kByteRingBytes = 256;
constexpr uint32_t kTextCellsAt = 4864;
// The 64 bytes before this offset hold 32 row flags. From 64 to 4864 there are 2400 cell flags of
// two bytes, enough for 80 columns by 30 rows.
constexpr uint32_t kCellFlagsAt = 64;
constexpr uint32_t kAttrCommands = 14464;
constexpr uint32_t kAttrParams = 14496;
constexpr uint32_t kBlockCommands = 14592;
constexpr uint32_t kTextCommand = 14624;
// A new pass over a text channel's rows starts at most once in this time; a pass already begun is
// not held back.
constexpr uint32_t kFrameMs = 32;
constexpr uint32_t kRowsPerCall = 15;
constexpr uint16_t kStatusRefused = 4;
// The most one call can ever send; a command that needs more can never go.
constexpr uint32_t kMostRoom = 6144 - 2;

// --- the output and the record primitives ----------------------------------

struct Out {
    LibHandle* w;
    uint8_t* cursor;
    // Shrinks by exactly what `bytes` grows, so the sum of both stays the room this object started
    // with.
    uint32_t room;   // left
    uint32_t bytes = 0;
    uint32_t count = 0;

    bool fits(uint32_t n) const { return n <= room; }
    // Called once per finished record, with its full length including the six header bytes.
    void advance(uint32_t n) {
        cursor += n;
        room -= n;
        bytes += n;
        ++count;
    }
    void header(uint32_t n, uint32_t offset) {
        // The length counts the header itself, and the offset is split into high and low word. Two
        // bytes at offset 0x12345 give the words 8, 1 and 0x2345.
        const uint16_t head[3] = {static_cast<uint16_t>(6 + n), static_cast<uint16_t>(offset >> 16),
                                  static_cast<uint16_t>(offset)};
        std::memcpy(cursor, head, sizeof head);
    }
    // Records keep an even length: an odd run of ring bytes takes one pad
    // byte, counted, past its valid data (the ring's write index record
    // tells the viewer how far the data are valid). A run that ends at the
    // ring's end takes no pad (copy_ring starts it a byte early instead).
    static uint32_t padded(uint32_t n) { return n + (n & 1u); }
    // n bytes of the area at `offset`.
    void area(uint32_t n, uint32_t offset) {
        const uint32_t len = 6 + padded(n);
        // A record that does not fit is left out without any result. Encoders therefore add up a
        // whole command and test the sum before the first record, so that none goes out in part.
        if (!fits(len)) return;
        header(padded(n), offset);
        if (n > 0) frame::link_read_block(w, S().areaSpace, S().areaOffset + offset, cursor + 6, n);
        if (n & 1u) cursor[6 + n] = 0;
        advance(len);
    }
    // n bytes of a ring at ring offset `from`, addressed at `offset`.
    void bytes_from(uint32_t n, uint32_t from, uint32_t offset) {
        // `from` and `offset` differ when the queue form sends ring data as if they lay at the
        // start of the data block. An odd n of 5 makes a record of 12 bytes, the last one a zero.
        const uint32_t len = 6 + padded(n);
        if (!fits(len)) return;
        header(padded(n), offset);
        if (n > 0) frame::link_read_block(w, S().areaSpace, S().areaOffset + from, cursor + 6, n);
        if (n & 1u) cursor[6 + n] = 0;
        advance(len);
    }
    // Words given by the encoder, at `offset`.
    void words(std::initializer_list<uint16_t> v, uint32_t offset) { words(v.begin(), static_cast<uint32_t>(v.size()), offset); }
    void words(const uint16_t* v, uint32_t n, uint32_t offset) {
        const uint32_t len = 6 + 2 * n;
        if (!fits(len)) return;
        header(2 * n, offset);
        std::memcpy(cursor + 6, v, 2 * n);
        advance(len);
    }
    uint16_t word(uint16_t v, uint32_t offset) {
        words({v}, offset);
        return v;
    }
    // The word record, then 0 written to that word in the area.
    uint16_t word_ack(uint16_t v, uint32_t offset) {
        // The area's word is cleared even if the record was left out, so the caller must have
        // tested the room before.
        words({v}, offset);
        const uint16_t zero = 0;
        write_display_registers(w, offset, &zero, 2);
        return 0;
    }
};

// A nested encoder writes behind what the caller has; its output stays
// when the caller keeps it.
Out behind(const Out& o) { return Out{o.w, o.cursor, o.room}; }
// Without this call the inner records are simply overwritten by the next encoder. Only the output
// can be dropped that way: changes an encoder made to the area or the state remain.
void keep(Out& o, const Out& inner) {
    o.cursor = inner.cursor;
    o.room = inner.room;
    o.bytes += inner.bytes;
    o.count += inner.count;
}

uint16_t word_at(LibHandle* w, uint32_t offset) { return read_display_word(w, offset); }
void put_word(LibHandle* w, uint32_t offset, uint16_t v) { write_display_word(w, offset, v); }

// --- ring arithmetic ----------------------------------------------------------

uint32_t waiting(uint32_t r, uint32_t wr, uint32_t z) { return wr >= r ? wr - r : wr + z - r; }
// Bytes that may still be sent before the viewer's copy would fill up, stopping two bytes short of
// its read index. With z = 256 and both indexes at 10 the limit is 8, which leaves 254 bytes.
uint32_t free_towards(uint32_t r, uint32_t v, uint32_t z) {
    const uint32_t limit = v >= 2 ? v - 2 : v + z - 2;
    return limit >= r ? limit - r : limit + z - r;
}

// Sends up to `most` bytes of the ring at `ring` (indexes at +0 and +2, data
// from +4, size z) towards a viewer whose copy has read index *viewer; the
// data first, then the write index record; the area's read index follows.
// Result 0 or 102; `flow` false: the viewer's index does not limit and
// follows the copy. `lead`, when not 0, is a word of the area sent first.
int16_t copy_ring(Out& o, uint32_t ring, uint32_t z, uint16_t* viewer, bool flow, uint32_t lead) {
    // The viewer's ring and the area's ring are separate copies with their own read indexes. This
    // moves bytes from one to the other and gives 102, with nothing sent or changed, when the room
    // is too small.
    LibHandle* w = o.w;
    const uint32_t r = word_at(w, ring);
    const uint32_t wr = word_at(w, ring + 2);
    // Indexes outside the ring are no data this library can trust.
    if (r >= z || wr >= z || r == wr) return 0;
    uint32_t n = std::min(waiting(r, wr, z), z);
    // A viewer index outside the ring counts as equal to the area's read index, as if the viewer
    // had taken everything so far.
    if (flow) n = std::min(n, free_towards(r, *viewer >= z ? r : *viewer, z));
    if (n == 0) return 0;
    // With z = 256, r = 250 and n = 10, next is 4: the first part has 6 bytes up to the ring's end
    // and the second has 4 from its start.
    const uint32_t next = (r + n) % z;
    const bool wraps = next <= r;
    const uint32_t first = wraps ? z - r : n;
    // The 14 are the first data record's header and the 8 bytes of the index record. For the 6 and
    // 4 bytes of a wrapped copy the sum is 6 + 10 + 14 = 30.
    const uint32_t need = Out::padded(first) + (wraps ? Out::padded(next) + 6 : 0) + 14 + (lead != 0 ? 8 : 0);
    if (!o.fits(need)) return 102;
    if (lead != 0) o.area(2, lead);
    // When the data wrap, the first part runs to the ring's end: an odd one
    // would put its pad byte past the ring (past the area for channel 12 at
    // the area's end). It starts one byte early instead. Ring sizes are
    // even, so r is odd there and that byte is the ring's own, sent as the
    // area holds it (the controller writes no byte just behind the read
    // index, so the viewer's copy holds the same already).
    const uint32_t early = wraps && (first & 1u) != 0 ? 1 : 0;
    o.bytes_from(first + early, ring + 4 + r - early, ring + 4 + r - early);
    if (wraps && next > 0) o.bytes_from(next, ring + 4, ring + 4);
    // The viewer is told `next`, not the controller's write index, since the flow limit may have
    // held bytes back. It comes after the data so that the viewer never counts bytes it has not
    // received.
    o.word(static_cast<uint16_t>(next), ring + 2);
    // Moving the read index gives the space back to the controller, so it must follow the reads
    // above.
    put_word(w, ring, static_cast<uint16_t>(next));
    if (!flow) *viewer = static_cast<uint16_t>(next);
    return 0;
}

// --- graphic channels: the register form ------------------------------------------

enum Base : uint8_t { kP, kB };
struct Field {
    Base base;
    uint8_t offset;
    uint8_t size;
};
enum DataRule : uint8_t {
    kNoData,
    k4xP50,        // 4 x word P+50, also when 0
    k2xP50,        // 2 x word P+50, none when 0
    k8xP50,
    k18xP50,
    kLineXP50,     // (L + 2) x word P+50, L by the mode option, halved outside modes 1 and 4
    kPixels,       // command 19
    kBits,         // command 22
    kLine24,       // command 24
    kFixed50,
};
struct Command {
    uint8_t code;
    Field fields[5];
    uint8_t nfields;
    bool block;     // B when bit 9 of word P+6 is set
    DataRule data;
    bool p124;      // P+124 sent
    // The viewer has to answer before the channel goes on: the command stays in the area, and
    // graphicPending blocks the channel until the viewer writes 0 to the command word.
    bool waits;
};

// The fields go out in the order listed, so code 16 sends P+16 ahead of P+0. A code without a row
// is refused. Codes 46 to 48 are taken by raw_command before this table is searched.
constexpr Command kCommands[] = {
    {1, {{kP, 0, 12}, {kP, 32, 8}}, 2, false, kNoData, true, false},
    {2, {{kP, 0, 14}, {kP, 40, 8}}, 2, true, kNoData, true, false},
    {3, {{kP, 0, 14}, {kP, 40, 8}}, 2, true, kNoData, true, false},
    {4, {{kP, 0, 12}, {kP, 32, 18}}, 2, false, kNoData, true, false},
    {5, {{kP, 0, 12}, {kP, 32, 18}}, 2, false, kNoData, true, false},
    {6, {{kP, 0, 14}, {kP, 32, 18}}, 2, true, kNoData, true, false},
    {7, {{kP, 0, 14}, {kP, 32, 18}}, 2, true, kNoData, true, false},
    {8, {{kP, 0, 14}, {kP, 32, 8}}, 2, true, kNoData, true, false},
    {9, {{kP, 0, 12}, {kP, 32, 4}}, 2, true, kNoData, true, false},
    {10, {{kP, 2, 2}}, 1, false, kNoData, true, false},
    {11, {{kP, 0, 2}, {kP, 8, 2}, {kP, 32, 4}}, 3, false, kNoData, true, false},
    {13, {{kP, 0, 12}, {kP, 50, 2}}, 2, false, k4xP50, true, false},
    {14, {{kP, 0, 12}, {kP, 50, 2}}, 2, false, k4xP50, true, false},
    {15, {{kP, 32, 18}}, 1, false, kNoData, false, true},
    {16, {{kP, 16, 4}, {kP, 0, 14}, {kP, 32, 8}}, 3, true, kNoData, true, false},
    {17, {{kP, 32, 4}}, 1, false, kNoData, true, true},
    {18, {{kP, 32, 12}}, 1, false, kNoData, true, true},
    {19, {{kP, 8, 2}, {kP, 36, 8}}, 2, false, kPixels, true, false},
    {20, {{kP, 8, 2}, {kP, 32, 12}, {kP, 56, 2}}, 3, false, kNoData, true, false},
    {21, {{kP, 0, 2}, {kP, 32, 12}}, 2, false, kNoData, true, true},
    {22, {{kP, 0, 10}, {kP, 36, 8}}, 2, false, kBits, true, false},
    {24, {{kP, 26, 2}}, 1, false, kLine24, true, false},
    {25, {{kP, 8, 2}, {kP, 26, 2}, {kP, 36, 4}, {kP, 50, 2}}, 4, false, k2xP50, true, false},
    {26, {{kP, 26, 2}}, 1, false, kFixed50, false, false},
    {27, {{kP, 0, 10}, {kP, 22, 2}, {kP, 26, 2}, {kP, 36, 8}, {kP, 50, 2}}, 5, false, k2xP50, true, false},
    {28, {{kP, 26, 2}}, 1, false, kNoData, false, true},
    {29, {{kP, 50, 2}}, 1, false, k18xP50, false, false},
    {30, {{kP, 0, 2}, {kP, 32, 4}, {kP, 40, 4}}, 3, false, kNoData, false, true},
    {31, {{kP, 32, 4}, {kP, 40, 4}}, 2, false, kNoData, false, true},
    {33, {{kP, 64, 2}}, 1, false, kNoData, false, true},
    {37, {{kP, 72, 8}}, 1, false, kNoData, false, false},
    {38, {{kP, 66, 2}}, 1, false, kNoData, false, false},
    {39, {{kP, 68, 4}}, 1, false, kNoData, true, false},
    {40, {{kP, 80, 6}, {kP, 112, 2}}, 2, false, kNoData, true, false},
    {41, {{kP, 112, 2}}, 1, false, kNoData, true, true},
    {44, {}, 0, false, kNoData, true, false},
    {45, {}, 0, false, kNoData, true, false},
    {49, {{kP, 50, 2}}, 1, false, k8xP50, true, false},
    {50, {{kP, 50, 2}}, 1, false, kLineXP50, false, false},
};

const Command* find_command(uint16_t code) {
    for (const Command& c : kCommands)
        if (c.code == code) return &c;
    return nullptr;
}

bool graphic_mode() { return S().displayMode == 1 || S().displayMode == 4; }
uint32_t even(uint32_t v) { return v + (v & 1u); }
uint32_t line_words() { return S().modeOption != 0 ? 400 : 128; }

// Bytes of bulk data the command sends from D, capped at what D can carry.
uint32_t data_size(LibHandle* w, const Command& c, uint32_t p) {
    uint32_t n = 0;
    switch (c.data) {
        case kNoData: return 0;
        case k4xP50: n = 4u * word_at(w, p + 50); break;
        case k2xP50: n = 2u * word_at(w, p + 50); break;
        case k8xP50: n = 8u * word_at(w, p + 50); break;
        case k18xP50: n = 18u * word_at(w, p + 50); break;
        case kLineXP50: {
            const uint32_t l = graphic_mode() ? line_words() : line_words() / 2;
            // With modeOption 0 outside modes 1 and 4, l is 64, so a count of 3 gives 66 x 3 = 198
            // bytes.
            n = (l + 2) * word_at(w, p + 50);
            break;
        }
        case kPixels: {
            const uint32_t width = word_at(w, p + 40);
            // Each line is rounded up to an even number of bytes. A width of 5 takes 6 bytes in
            // modes 1 and 4; elsewhere two units share a byte, which gives 3 and rounds to 4.
            n = even(graphic_mode() ? width : (width + 1) / 2) * word_at(w, p + 42);
            break;
        }
        // Eight units share a byte and lines are even: a width of 17 needs 3 bytes and takes 4.
        case kBits: n = even((word_at(w, p + 40) + 7u) / 8u) * word_at(w, p + 42); break;
        case kLine24: n = graphic_mode() ? line_words() / 2 : line_words(); break;
        case kFixed50: n = 50; break;
    }
    // The counts come from the controller's words, so the cap keeps the read inside the channel's
    // own data block.
    return std::min(n, kGraphicDataBytes);
}

// The 4 x P+50 commands send their data record even when it is empty; the other rules leave it
// out.
bool sends_data_record(const Command& c, uint32_t n) { return n > 0 || c.data == k4xP50; }

// `s` is the pair and `served` the channel just handled. The value 2 stands for no pair and does
// nothing. The new turn is also written to the area, where the controller can see it.
void switch_pair(LibHandle* w, uint32_t s, uint32_t served) {
    if (S().displayMode != 2 || s >= 2) return;
    S().pairNext[s] = served % 2 == 0 ? 1 : 0;
    write_display_registers(w, 352 + 4 * s, &S().pairNext[s], 2);
}

// Refused: status 4, the command word cleared, so the channel goes on.
void refuse_command(LibHandle* w, uint32_t g) {
    // The status is set before the command word is cleared, so a controller that sees the word
    // free finds the result there already.
    put_word(w, g + 18, kStatusRefused);
    put_word(w, g + 16, 0);
}

void apply_colour(LibHandle* w, uint32_t p) {
    uint32_t index = word_at(w, p + 112);
    if (index == 65535) {
        reset_display_palette(w);
        return;
    }
    // Outside modes 1 and 4 a nonzero P+124 selects the second group of 16 entries: index 3
    // becomes 19.
    if (!graphic_mode() && word_at(w, p + 124) != 0) index += 16;
    if (index > 255) return;  // outside the colour table
    PaletteEntry& e = S().palette[index];
    // The old colour goes back to the controller at P+86 before the new one from P+80 replaces it.
    // In the other order the old colour would be lost.
    for (uint32_t k = 0; k < 3; ++k) put_word(w, p + 86 + 2 * k, e.c[k]);
    for (uint32_t k = 0; k < 3; ++k) e.c[k] = word_at(w, p + 80 + 2 * k);
}

int16_t raw_command(Out& o, uint32_t ch, uint32_t g, uint16_t command);

// Sends at most one command in the register form. Result 105 means the channel has no turn now,
// 102 that the command needs more room than is left, and 103 that it was sent and must be answered
// first. A 102 from the room test changes nothing, so the command can be tried again.
int16_t graphic_command(Out& o, uint32_t ch) {
    DisplayEmulationState& s = S();
    LibHandle* w = o.w;
    uint32_t served = ch;
    uint32_t pair = 2;
    if (s.displayMode == 2 && ch != kChannel12) {
        if (ch >= 2) return 105;
        pair = ch;
        if ((s.enableBits & (1u << pair)) == 0) return 105;
        // In mode 2 `ch` is a pair and pairNext picks its member: pair 1 with pairNext 1 serves
        // channel 3.
        served = 2 * pair + (s.pairNext[pair] != 0 ? 1 : 0);
    } else if (ch >= kChannels || (s.enableBits & (1u << ch)) == 0) {
        return 105;
    }
    const uint32_t g = s.graphicTable[served];
    if (g == 0) return 105;
    if (s.graphicPending[served] != 0) return 105;
    const uint16_t command = word_at(w, g + 16);
    if (command == 0) return 0;
    // These three carry ring data rather than a parameter block, so they must branch off before
    // the table lookup.
    if (command >= 46 && command <= 48) return raw_command(o, served, g, command);
    const Command* c = find_command(command);
    // Channel 12 has no parameter block: only its raw commands go.
    if (c == nullptr || served == kChannel12) {
        refuse_command(w, g);
        switch_pair(w, pair, served);
        return 0;
    }
    const uint32_t p = g + kGraphicParams;
    const bool block = c->block && (word_at(w, p + 6) & 0x200) != 0;
    const uint32_t data = data_size(w, *c, p);
    // A word record takes 8 bytes, a field its size plus 6. Command 9 needs 16 + 18 + 10 + 8 = 52
    // bytes, or 90 when its 32-byte block goes too.
    uint32_t need = 8 + 8;  // the command word, G + 4
    for (uint32_t i = 0; i < c->nfields; ++i) need += c->fields[i].size + 6u;
    if (block) need += 32 + 6;
    if (sends_data_record(*c, data)) need += data + 6;
    if (c->p124) need += 8;
    // Answering 102 here would repeat on every call and stall the channel for good, so a command
    // larger than the greatest room is refused.
    if (need > kMostRoom) {
        refuse_command(w, g);
        switch_pair(w, pair, served);
        return 0;
    }
    if (!o.fits(need)) return 102;
    // This exchanges palette entries, so it runs only once the command is sure to fit. Run before
    // a 102 it would happen again on the retry and give the controller the wrong old colour.
    if (command == 40) apply_colour(w, p);
    o.area(2, g + 4);
    for (uint32_t i = 0; i < c->nfields; ++i) o.area(c->fields[i].size, p + c->fields[i].offset);
    if (block) o.area(32, g + kGraphicBlock);
    if (sends_data_record(*c, data)) o.area(data, g + kGraphicData);
    if (c->p124) o.area(2, p + 124);
    // The command word is the last record, after its parameters and data, so the viewer has
    // everything when it acts. The area keeps the command, and the viewer's answer clears the
    // pending mark.
    if (c->waits) {
        o.word(command, g + 16);
        s.graphicPending[served] = command;
        return 103;
    }
    // The status goes first, because the next step clears the command word and so frees the
    // channel for the controller.
    put_word(w, g + 18, 0);
    o.word_ack(command, g + 16);
    s.graphicPending[served] = 0;
    switch_pair(w, pair, served);
    return 0;
}

// --- graphic channels: the queue form ------------------------------------------------

constexpr uint8_t kZ = 0xFF;  // a zero word in a record
// One parameter record built from a queued command. Each entry of `words` is an index into the
// words behind the code, or kZ for a zero.
struct QRecord {
    uint8_t offset;  // from P
    uint8_t n;
    uint8_t words[10];
};
enum QData : uint8_t { kQNone, kQ2x, kQBits };
enum : int8_t { kQArea = -1 };
struct QCode {
    uint8_t codes[2];
    // In bytes, without bulk data: a length of 20 is the code and 9 parameter words.
    uint8_t length;  // code word included
    uint8_t room;
    QRecord records[5];
    uint8_t nrecords;
    QData data;
    uint8_t data_word;   // kQ2x: 2 x p[data_word]; kQBits: even((p6 + 7) / 8) x p7
    int8_t p124;         // kQArea: an area record; else the word p[p124]
};

// A row serves up to two codes with the same layout. Codes with bit 7 set carry the word for P+124
// themselves if p124 is an index, while kQArea sends the word the area holds.
constexpr QCode kQueue[] = {
    {{1, 8}, 20, 32, {{0, 6, {0, 1, kZ, 2, 3, 4}}, {32, 4, {5, 6, 7, 8}}}, 2, kQNone, 0, kQArea},
    {{129, 136}, 22, 40, {{0, 6, {0, 1, kZ, 2, 3, 4}}, {32, 4, {5, 6, 7, 8}}}, 2, kQNone, 0, 9},
    {{2, 2}, 18, 30, {{0, 6, {0, 1, kZ, 2, 3, 4}}, {40, 3, {5, 6, 7}}}, 2, kQNone, 0, kQArea},
    {{130, 130}, 20, 38, {{0, 6, {0, 1, kZ, 2, 3, 4}}, {40, 3, {5, 6, 7}}}, 2, kQNone, 0, 8},
    {{131, 131}, 22, 40, {{0, 6, {0, 1, kZ, 2, 3, 4}}, {40, 4, {5, 6, 7, 8}}}, 2, kQNone, 0, 9},
    {{4, 4}, 26, 42, {{0, 6, {0, 1, kZ, 2, 3, 4}}, {32, 9, {5, 6, 7, 8, 9, 10, kZ, kZ, 11}}}, 2, kQNone, 0, kQArea},
    {{132, 134}, 28, 50, {{0, 6, {0, 1, kZ, 2, 3, 4}}, {32, 9, {5, 6, 7, 8, 9, 10, kZ, kZ, 11}}}, 2, kQNone, 0, 12},
    {{133, 135}, 32, 50, {{0, 6, {0, 1, kZ, 2, 3, 4}}, {32, 9, {5, 6, 7, 8, 9, 10, 11, 12, 13}}}, 2, kQNone, 0, 14},
    {{9, 9}, 14, 28, {{0, 6, {0, 1, 2, 3, kZ, kZ}}, {32, 2, {4, 5}}}, 2, kQNone, 0, kQArea},
    {{137, 137}, 16, 36, {{0, 6, {0, 1, 2, 3, kZ, kZ}}, {32, 2, {4, 5}}}, 2, kQNone, 0, 6},
    {{138, 138}, 6, 16, {{2, 1, {0}}}, 1, kQNone, 0, 1},
    {{139, 139}, 12, 32, {{0, 4, {0, kZ, kZ, 1}}, {32, 2, {2, 3}}}, 2, kQNone, 0, 4},
    {{141, 142}, 16, 26, {{0, 6, {0, 1, kZ, 2, 3, 4}}}, 1, kQ2x, 5, 6},
    {{144, 144}, 26, 48, {{0, 10, {0, 1, kZ, 2, 3, 4, kZ, kZ, 5, 6}}, {32, 4, {7, 8, 9, 10}}}, 2, kQNone, 0, 11},
    {{148, 148}, 20, 42, {{8, 1, {0}}, {32, 6, {1, 2, 3, 4, 5, 6}}, {56, 1, {7}}}, 3, kQNone, 0, 8},
    {{22, 150}, 20, 38, {{0, 5, {0, 1, kZ, 2, 3}}, {36, 4, {4, 5, 6, 7}}}, 2, kQBits, 0, 8},
    {{25, 153}, 14, 42, {{8, 1, {0}}, {26, 1, {1}}, {36, 2, {2, 3}}, {50, 1, {4}}}, 4, kQ2x, 4, 5},
    {{27, 155}, 26, 62, {{0, 5, {0, 1, kZ, 2, 3}}, {22, 1, {4}}, {26, 1, {5}}, {36, 4, {6, 7, 8, 9}}, {50, 1, {10}}}, 5, kQ2x, 10, 11},
    {{165, 165}, 10, 14, {{72, 4, {0, 1, 2, 3}}}, 1, kQNone, 0, kQArea},
    {{166, 166}, 4, 8, {{66, 1, {0}}}, 1, kQNone, 0, kQArea},
    {{167, 167}, 8, 18, {{68, 2, {0, 1}}}, 1, kQNone, 0, 2},
    {{168, 168}, 12, 28, {{80, 3, {0, 1, 2}}, {112, 1, {3}}}, 2, kQNone, 0, 4},
    {{172, 173}, 4, 8, {}, 0, kQNone, 0, 0},
};

const QCode* find_queue_code(uint16_t c) {
    for (const QCode& q : kQueue)
        if (q.codes[0] == c || q.codes[1] == c) return &q;
    return nullptr;
}

// Bytes passed over for the codes 80 to 115 outside the table.
constexpr uint8_t kSkip[36] = {8,  10, 22, 112, 18, 50, 10, 50,  50, 2,  4,  4,  4,  2,  26,  20, 6,  2,
                               154, 146, 38, 4, 4, 4,  22, 26, 26, 42, 30, 4, 38, 54, 32, 154, 30, 6};

// Bytes of the ring from index r on (wrapping), in link order.
void ring_bytes(LibHandle* w, uint32_t d, uint32_t r, uint32_t n, uint8_t* out) {
    // Needs r inside the ring and n no larger than the ring; the second read then starts at the
    // ring's first byte.
    const uint32_t first = std::min(n, kGraphicRingBytes - r);
    frame::link_read_block(w, S().areaSpace, S().areaOffset + d + 4 + r, out, first);
    if (n > first) frame::link_read_block(w, S().areaSpace, S().areaOffset + d + 4, out + first, n - first);
}

// Turns queued commands into the records the register form would send, one after the other until
// the ring runs dry or the room ends. The read index moves on with each command, so those already
// sent are not repeated after a 102.
int16_t graphic_queue(Out& o, uint32_t ch, uint32_t g) {
    LibHandle* w = o.w;
    const uint32_t d = g + kGraphicData;
    const uint32_t p = g + kGraphicParams;
    const uint32_t z = kGraphicRingBytes;
    uint32_t r = word_at(w, d);
    const uint32_t wr = word_at(w, d + 2);
    if (r >= z || wr >= z) return 0;
    (void)ch;
    while (waiting(r, wr, z) >= 3) {
        const uint32_t have = waiting(r, wr, z);
        uint8_t head[2];
        ring_bytes(w, d, r, 2, head);
        // The low byte comes first in the ring, whatever the order of the link's words.
        const uint16_t code = static_cast<uint16_t>(head[0] | head[1] << 8);
        const QCode* q = find_queue_code(code);
        if (q == nullptr) {
            // A code with no row and no known length gives no hint where the next command starts,
            // so everything waiting is dropped.
            uint32_t skip = have;
            if (code >= 80 && code <= 115) skip = kSkip[code - 80];
            if (skip > have) return 0;  // the rest has not arrived yet
            r = (r + skip) % z;
            put_word(w, d, static_cast<uint16_t>(r));
            return 0;
        }
        uint32_t need = 24u + q->room;
        // The command has not arrived whole. The read index stays where it is, and a later call
        // reads the command again from its code.
        if (have < q->length) return 0;
        uint8_t raw[32] = {};
        ring_bytes(w, d, r, q->length, raw);
        uint16_t pw[16] = {};
        for (uint32_t i = 0; i + 1 < q->length - 2u; i += 2) pw[i / 2] = static_cast<uint16_t>(raw[2 + i] | raw[3 + i] << 8);
        uint32_t data = 0;
        if (q->data == kQ2x) data = 2u * pw[q->data_word];
        // With 17 in word 6 and 3 in word 7 this is 4 x 3 = 12 bytes.
        if (q->data == kQBits) data = even((pw[6] + 7u) / 8u) * pw[7];
        const uint32_t data_at = (r + q->length) % z;
        const bool data_wraps = data > 0 && data_at + data > z;
        if (data > 0) need += Out::padded(data) + 6 + (data_wraps ? 7 : 0);
        // A command that can never be waiting whole, or never fit any room,
        // is refused and passed over, so the channel goes on.
        if (q->length + data > z - 1 || need > kMostRoom) {
            refuse_command(w, g);
            // The whole waiting part is passed over, not only this command, because its end cannot
            // be reached.
            put_word(w, d, static_cast<uint16_t>(wr));
            return 0;
        }
        if (have < q->length + data) return 0;
        if (!o.fits(need)) return 102;
        o.area(2, g + 4);
        if (data > 0) {
            const uint32_t first = std::min(data, z - data_at);
            // The data are taken from the ring but addressed from D on in one run, which is where
            // the register form has them. A wrapped part follows directly behind the first.
            o.bytes_from(first, d + 4 + data_at, d);
            if (data > first) o.bytes_from(data - first, d + 4, d + first);
        }
        r = (r + q->length + data) % z;
        // Moved only after the bulk data have been read, since from here on the controller may
        // write over them.
        put_word(w, d, static_cast<uint16_t>(r));
        for (uint32_t k = 0; k < q->nrecords; ++k) {
            const QRecord& rec = q->records[k];
            uint16_t words[10] = {};
            for (uint32_t i = 0; i < rec.n; ++i) words[i] = rec.words[i] == kZ ? 0 : pw[rec.words[i]];
            o.words(words, rec.n, p + rec.offset);
        }
        if (q->p124 == kQArea) o.area(2, p + 124);
        else o.word(pw[q->p124], p + 124);
        // Bit 7 is taken off, so 129 reaches the viewer as command 1. The command comes after its
        // data and parameters, as in the register form.
        o.word(static_cast<uint16_t>(code & ~0x80u), g + 16);
    }
    return 0;
}

// --- graphic channels: the raw form ----------------------------------------------------

int16_t copy_queue(Out& o, uint32_t ch, uint32_t g) {
    DisplayEmulationState& s = S();
    LibHandle* w = o.w;
    // rawMode is set by descriptor state 5. Without it the queue is decoded here into register
    // records; with it, and for channel 12, the ring's bytes are passed on as they are.
    if (ch != kChannel12 && s.rawMode[ch] == 0) return graphic_queue(o, ch, g);
    const uint16_t w22 = word_at(w, g + 22);
    // Only the change to 0 is reported. On too little room the call leaves before graphicWord22 is
    // updated, so the change is still seen next time.
    if (w22 == 0 && s.graphicWord22[ch] != 0) {
        if (!o.fits(8)) return 102;
        o.word(0, g + 22);
    }
    s.graphicWord22[ch] = w22;
    const bool twelve = ch == kChannel12;
    const uint32_t ring = g + (twelve ? kGraphic12Ring : kGraphicData);
    // Channel 12 is copied without regard to the viewer's index and sends G+4 ahead of its data.
    // For other channels the viewer's index limits the copy.
    return copy_ring(o, ring, twelve ? kGraphic12RingBytes : kGraphicRingBytes, &s.viewerRingIndex[ch], !twelve,
                     twelve ? g + 4 : 0);
}

// Command 46 keeps the raw transfer open, 47 ends it once the ring is empty, and 48 ends it at
// once.
int16_t raw_command(Out& o, uint32_t ch, uint32_t g, uint16_t command) {
    DisplayEmulationState& s = S();
    LibHandle* w = o.w;
    const bool twelve = ch == kChannel12;
    const uint32_t ring = g + (twelve ? kGraphic12Ring : kGraphicData);
    if (command != 48 && (s.rawMode[ch] != 0 || twelve) && s.rawActive[ch] == 0) {
        // Six word records of 8 bytes; channel 12 sends one fewer. They set the viewer's ring
        // indexes to 0 before the first data arrive.
        if (!o.fits(48)) return 102;
        o.area(2, g + 4);
        if (!twelve) o.area(2, g + kGraphicParams + 124);
        o.word(0, g + 22);
        put_word(w, g + 22, 0);
        o.word(0, ring);
        o.word(0, ring + 2);
        o.word(command, g + 16);
        s.viewerRingIndex[ch] = 0;
        s.graphicWord22[ch] = 0;
        s.rawActive[ch] = 1;
    }
    if (command != 48) {
        Out inner = behind(o);
        const int16_t r = copy_queue(inner, ch, g);
        if (r == 0 || r == 102 || r == 103) keep(o, inner);
        // The command word is left in the area, so the next turn comes back here and sends
        // whatever the ring has gained.
        if (command == 46) return r;
        // Command 47 stays in force while bytes are waiting, so the end record cannot overtake
        // them.
        if (word_at(w, ring) != word_at(w, ring + 2)) return 0;
    }
    // The viewer hears of the end only if it was told of a start; otherwise the command is just
    // cleared in the area.
    if (s.rawActive[ch] != 0) {
        if (!o.fits(16)) return 102;
        o.area(2, g + 4);
        o.word(command, g + 16);
        s.rawActive[ch] = 0;
    }
    put_word(w, g + 18, 0);
    put_word(w, g + 16, 0);
    return 0;
}

// --- byte rings and descriptors ------------------------------------------------------------

int16_t ring_channel(Out& o, uint32_t ch) {
    DisplayEmulationState& s = S();
    LibHandle* w = o.w;
    if (ch >= s.ringCount || ch >= 3 || s.ringTable[ch] == 0 || (s.enableBits & (1u << ch)) == 0) return 105;
    // 101 means nothing was begun and the walk stays on this step, whereas 102 ends the call after
    // moving past the step.
    if (!o.fits(8)) return 101;
    const uint32_t x = s.ringTable[ch];
    const uint16_t v576 = word_at(w, x + 576);
    // Each word is sent on change and remembered directly after, so a 102 further down does not
    // send it a second time.
    if (v576 != s.ringWord576[ch]) {
        if (!o.fits(8)) return 102;
        o.word(v576, x + 576);
        s.ringWord576[ch] = v576;
    }
    const uint16_t v578 = word_at(w, x + 578);
    if (v578 != s.ringWord578[ch]) {
        if (!o.fits(8)) return 102;
        o.word(v578, x + 578);
        s.ringWord578[ch] = v578;
    }
    const uint16_t v580 = word_at(w, x + 580);
    // Here only the change to 0 matters. The viewer's own writes set the remembered value in
    // apply_remote_display_writes, and this tells it when the word has been taken.
    if (v580 == 0 && s.ringWord580[ch] != 0) {
        if (!o.fits(8)) return 102;
        o.word(0, x + 580);
    }
    s.ringWord580[ch] = v580;
    const int16_t a = copy_ring(o, x, kByteRingBytes, &s.viewerByteIndex[ch], true, 0);
    if (a != 0) return a;
    // Only channel 0 has a second ring. Its viewer index lies behind those of the first rings, at
    // entry 3 when ringCount is 3.
    if (ch == 0) return copy_ring(o, x + kRingB, kByteRingBytes, &s.viewerByteIndex[s.ringCount], true, 0);
    return 0;
}

// Offers a descriptor's new state to the viewer. The enable bit does not change here but when the
// viewer answers with 0, so a channel stays shut until its viewer is ready.
int16_t descriptor(Out& o, uint32_t ch) {
    DisplayEmulationState& s = S();
    LibHandle* w = o.w;
    if (ch == 0 || ch >= kChannels || s.descriptorTable[ch] == 0) return 105;
    // Two word records of 8 bytes and one of 18.
    if (!o.fits(34)) return 101;
    // A state still waiting for its answer blocks the next one.
    if (s.descriptorState[ch] != 0 && s.descriptorState[ch] != 65535) return 105;
    const uint32_t y = s.descriptorTable[ch];
    const uint16_t st = word_at(w, y + 2);
    if (st == 0 || st == 65535) return 0;
    o.area(2, y);
    o.area(12, y + 4);
    o.word(st, y + 2);
    s.descriptorState[ch] = st;
    if (st == 2 || st == 5) {
        if (!graphic_mode() && ch != kChannel12 && ch < 3) {
            // An emptied mirror makes the next pass compare against zero cells, so whatever is not
            // zero in a flagged row is sent again.
            std::memset(s.textMirror[ch], 0, sizeof s.textMirror[ch]);
            s.rowCursor[ch] = 0;
            if (ch < s.ringCount && s.ringTable[ch] != 0) {
                s.viewerByteIndex[ch] = 0;
                // Both area indexes and the viewer's index start at 0 together; a leftover value
                // in one of them would make the copies disagree.
                put_word(w, s.ringTable[ch] + 2, 0);
                put_word(w, s.ringTable[ch], 0);
            }
        }
    }
    // In display mode 2 a descriptor stands for its pair of graphic channels
    // (channel 12 for itself): the state the stream keeps per channel goes
    // with the words.
    const bool paired = s.displayMode == 2 && ch != kChannel12;
    // In mode 2 descriptor 1 resets graphic channels 2 and 3.
    for (uint32_t k = 0; k < (paired ? 2u : 1u); ++k) {
        const uint32_t g = paired ? 2 * ch + k : ch;
        if (g >= kChannels) continue;
        if (st == 2 || st == 5) {
            if (s.graphicTable[g] != 0) {
                put_word(w, s.graphicTable[g] + 16, 0);
                put_word(w, s.graphicTable[g] + 18, 0);
            }
            s.graphicPending[g] = 0;
            s.rawActive[g] = 0;
            s.rawMode[g] = st == 5 ? 1 : 0;
        }
        if (st == 1) s.rawMode[g] = 0;
    }
    // The call ends here, so the viewer can answer the state before more for this channel follows.
    return 103;
}

// --- registers and text ----------------------------------------------------------------------

int16_t registers(Out& o) {
    DisplayEmulationState& s = S();
    LibHandle* w = o.w;
    // The 16 registers take 38 bytes and word 360 takes 8.
    if (!o.fits(46)) return 101;
    uint16_t words[16];
    read_display_registers(w, 288, words, sizeof words);
    // The steps below change the mirror, so the final comparison needs its value from before them.
    uint16_t before[16];
    std::memcpy(before, s.registerMirror, sizeof before);
    for (const uint32_t r : {306u, 310u}) {
        const uint32_t i = (r - 288) / 2;
        if (words[i] != s.registerMirror[i]) {
            // The controller's word is repeated behind itself, 306 in 308 and 310 in 312. The
            // local copy is changed too, so the record carries the repeated value.
            write_display_registers(w, r + 2, &words[i], 2);
            s.registerMirror[i] = s.registerMirror[i + 1] = words[i];
            words[i + 1] = words[i];
        }
    }
    const uint32_t i314 = (314 - 288) / 2;
    if (words[i314] != s.registerMirror[i314]) {
        // The word is taken by clearing it. If its mirror was already 0, the value then equals the
        // old one and causes no record by itself.
        put_word(w, 314, 0);
        words[i314] = 0;
        s.registerMirror[i314] = 0;
    }
    for (uint32_t i = 0; i < 16; ++i) {
        if (words[i] == before[i]) continue;
        std::copy(words + i, words + 16, s.registerMirror + i);
        // The first difference sends the whole block once, and the loop ends. Entries before i are
        // equal, so the mirror is copied from i on.
        o.words(words, 16, 288);
        break;
    }
    const uint16_t v360 = word_at(w, 360);
    if (v360 != s.mirror360) {
        s.mirror360 = v360;
        o.word(v360, 360);
    }
    return 0;
}

struct TextGeometry {
    uint32_t width, height;
};
TextGeometry text_geometry(LibHandle* w, uint32_t ch) {
    const uint32_t y = S().descriptorTable[ch];
    if (y == 0) return {0, 0};
    // The limits of 80 columns and 30 rows keep the row buffer and the cell offsets in bounds,
    // whatever the descriptor holds. A channel without a descriptor gives 0 by 0, which callers
    // take as nothing to do.
    return {std::min<uint32_t>(word_at(w, y + 24), 80), std::min<uint32_t>(word_at(w, y + 26), 30)};
}

// Sends a text channel row by row and gives its graphic commands a turn after each row. Result 100
// means 15 rows were done and more remain: a channel of 25 rows takes one call with 100 and a
// second that finishes the last 10.
int16_t text_channel(Out& o, uint32_t ch) {
    DisplayEmulationState& s = S();
    LibHandle* w = o.w;
    if (ch >= 3 || ch >= s.textCount || s.textTable[ch] == 0 || (s.enableBits & (1u << ch)) == 0) return 105;
    const uint32_t x = s.textTable[ch];
    if (s.rowCursor[ch] == 0) {
        const uint32_t now = frame::read_tick_count();
        // The unsigned difference stays right when the tick count wraps.
        if (now - s.frameStamp[ch] < kFrameMs) return 0;
        s.frameStamp[ch] = now;
        for (uint32_t i = 0; i < 16; ++i) {
            const uint16_t c = word_at(w, x + kAttrCommands + 2 * i);
            if (c == 0) continue;
            if (!o.fits(20)) return 102;
            // The parameters go before the command, whose slot is then cleared for the controller.
            // Each pair takes 12 + 8 = 20 bytes.
            o.area(6, x + kAttrParams + 6 * i);
            o.word_ack(c, x + kAttrCommands + 2 * i);
        }
        for (uint32_t i = 0; i < 2; ++i) {
            const uint32_t at = x + kBlockCommands + 16 * i;
            const uint16_t c = word_at(w, at);
            if (c == 0) continue;
            if (!o.fits(26)) return 102;
            o.area(12, at + 2);
            o.word_ack(c, at);
        }
    }
    const TextGeometry geo = text_geometry(w, ch);
    if (geo.width == 0 || geo.height == 0) {
        s.rowCursor[ch] = 0;
        return 0;
    }
    for (uint32_t row = 0; row < kRowsPerCall; ++row) {
        // The worst case for one row: the whole width with its header, and the flag record. For 80
        // columns that is 334 bytes.
        if (!o.fits(geo.width * 4 + 14)) return 102;
        // The height may have shrunk since the last call, so the stored row is brought back into
        // range.
        const uint32_t r = s.rowCursor[ch] % geo.height;
        s.rowCursor[ch] = static_cast<uint16_t>((r + 1) % geo.height);
        const uint16_t flag = word_at(w, x + 2 * r);
        // Cleared before the cells are read. A change the controller makes afterwards sets the
        // flag anew and is picked up by a later pass, not lost.
        put_word(w, x + 2 * r, 0);
        // A nonzero textOption compares every row with the mirror, flagged or not.
        if (flag != 0 || s.textOption != 0) {
            const uint32_t base = r * geo.width;
            TextCell cells[80];
            frame::link_read_block(w, s.areaSpace, s.areaOffset + x + kTextCellsAt + 4 * base, cells, 4 * geo.width);
            int first = -1, last = -1;
            for (uint32_t c = 0; c < geo.width; ++c) {
                TextCell& m = s.textMirror[ch][base + c];
                if (m.character == cells[c].character && m.attribute == cells[c].attribute) continue;
                m = cells[c];
                if (first < 0) first = static_cast<int>(c);
                last = static_cast<int>(c);
            }
            if (s.textOption == 0) clear_display_area(w, x + kCellFlagsAt + 2 * base, 2 * geo.width);
            if (first >= 0) {
                // One record runs from the first to the last changed cell, with unchanged ones
                // between them. Changes in columns 5 and 9 send five cells, 20 bytes.
                const uint32_t n = static_cast<uint32_t>(last - first + 1);
                o.words(reinterpret_cast<const uint16_t*>(cells + first), 2 * n,
                        x + kTextCellsAt + 4 * (base + static_cast<uint32_t>(first)));
                // The row flag follows its cells, so the viewer redraws from cells it already has.
                o.word(flag, x + 2 * r);
            }
        }
        Out inner = behind(o);
        int16_t g = graphic_command(inner, ch);
        if (g == 0 || g == 102 || g == 103 || g == 101) keep(o, inner);
        // Rows may already be in the output, so a plain lack of room is turned into 102, which the
        // driver keeps.
        if (g == 101) g = 102;
        if (g == 105) g = 0;
        if (g != 0) return g;
        // The row cursor is back at the top, so the pass is complete.
        if (s.rowCursor[ch] == 0) return 0;
    }
    return 100;
}

// Parameter bytes by command number; entry 0 is never used because command 0 means none.
constexpr uint32_t kTextCommandParams[7] = {0, 12, 220, 2, 16, 4, 2};

// Copies a rectangle of cells within the channel. The six words are target row and column, source
// row and column, height and width.
void block_copy(LibHandle* w, uint32_t ch, uint32_t x, uint32_t k) {
    uint16_t p[6];
    for (uint32_t i = 0; i < 6; ++i) p[i] = word_at(w, k + 4 + 2 * i);
    const TextGeometry geo = text_geometry(w, ch);
    const uint32_t cols = geo.width;
    if (cols == 0) return;
    // The channel's rows, and no more than its row flags (before the cell flags) hold.
    const uint32_t rows = std::min({kTextCells / cols, geo.height, kCellFlagsAt / 2});
    const uint32_t drow = p[0], dcol = p[1], srow = p[2], scol = p[3];
    // The copy stays inside the channel's cells.
    if (drow >= rows || srow >= rows || dcol >= cols || scol >= cols) return;
    // The size is cut so that neither rectangle leaves the screen. With 25 rows, target row 20,
    // source row 3 and height 10, five rows are copied.
    const uint32_t height = std::min<uint32_t>(p[4], rows - std::max(drow, srow));
    const uint32_t width = std::min<uint32_t>(p[5], cols - std::max(dcol, scol));
    for (uint32_t i = 0; i < height; ++i) {
        // Source and target may overlap, so the copy runs from the far end when it moves down or
        // right. Three rows moved from 0 to 1 go in the order 2, 1, 0, which reads each row before
        // it is overwritten.
        const uint32_t ri = drow > srow ? height - 1 - i : i;
        for (uint32_t j = 0; j < width; ++j) {
            const uint32_t cj = dcol > scol ? width - 1 - j : j;
            const uint32_t from = (srow + ri) * cols + scol + cj;
            const uint32_t to = (drow + ri) * cols + dcol + cj;
            for (uint32_t h = 0; h < 2; ++h)
                put_word(w, x + kTextCellsAt + 4 * to + 2 * h, word_at(w, x + kTextCellsAt + 4 * from + 2 * h));
            // The mirror is left alone here. The cell and row flags make text_channel compare the
            // copied cells and send those that differ.
            put_word(w, x + kCellFlagsAt + 2 * to, 1);
        }
        put_word(w, x + 2 * (drow + ri), 1);
    }
}

// Sends the channel's text command and carries out on the area those that change cells, so that
// the area and the viewer's copy agree afterwards. The command word is cleared last, which frees
// the slot.
int16_t text_command(Out& o, uint32_t ch) {
    DisplayEmulationState& s = S();
    LibHandle* w = o.w;
    if (ch >= 3 || ch >= s.textCount || s.textTable[ch] == 0 || (s.enableBits & (1u << ch)) == 0) return 105;
    if (!o.fits(16)) return 101;
    const uint32_t x = s.textTable[ch];
    const uint32_t k = x + kTextCommand;
    const uint16_t command = word_at(w, k);
    if (command == 0) return 0;
    if (command > 6) {
        // An unknown command is cleared without a record, so it cannot block the slot.
        put_word(w, k, 0);
        return 0;
    }
    const uint32_t params = kTextCommandParams[command];
    if (!o.fits(params + 14)) return 102;
    o.area(params, k + 4);
    if (command == 1) block_copy(w, ch, x, k);
    if (command == 3) s.textOption = word_at(w, k + 4);
    if (command == 5) {
        const TextCell fill{word_at(w, k + 4), word_at(w, k + 6)};
        // The fill clears the row and cell flags, then sets the cells and the mirror to one value.
        // text_channel then finds no difference, and the viewer fills its screen from the command
        // alone.
        clear_display_area(w, x, kTextCellsAt);
        const std::vector<TextCell> cells(kTextCells, fill);
        frame::link_write_block(w, s.areaSpace, s.areaOffset + x + kTextCellsAt, cells.data(),
                                static_cast<uint32_t>(cells.size() * sizeof(TextCell)));
        std::fill(std::begin(s.textMirror[ch]), std::end(s.textMirror[ch]), fill);
    }
    o.word_ack(command, k);
    return 0;
}

// --- the driver --------------------------------------------------------------------------

int16_t stage_part(Out& o) {
    DisplayEmulationState& s = S();
    // The tables no longer match the requested mode, so 104 makes the driver start from stage 0.
    if (s.displayMode != s.requestedMode) return 104;
    const uint16_t st = s.streamStage;
    switch (s.displayMode) {
        case 0:
        // Stages 1 to 3 are text channels 0 to 2; stage 4 ends the round.
        case 3: return st <= 3 ? text_channel(o, st - 1u) : 104;
        case 1:
        case 4: return st <= 3 ? 105 : 104;
        case 2: return st <= 2 ? text_channel(o, st - 1u) : st == 3 ? 105 : 104;
        default: return 104;
    }
}

// The encoder the cursor names, or 104 past the mode's last range.
int16_t walk_step(Out& o, uint32_t c) {
    DisplayEmulationState& s = S();
    const uint32_t g = s.graphicCount, r = s.ringCount, t = s.textCount, d = s.descriptorCount;
    auto graphic = [&](uint32_t ch) {
        // A short pause whenever the cursor is a multiple of the channel count gives the
        // controller time to put in its next command.
        if (g > 0 && c != 0 && c % g == 0) frame::sleep_ms(1);
        return graphic_command(o, ch);
    };
    switch (s.displayMode) {
        case 0:
        case 3: {
            if (c < 8 * g + 8) {
                // Eight rounds over the graphic channels, each followed by channel 12. With g = 3
                // this is 32 steps, and step 7 gives 7 % 4 = 3, which stands for channel 12.
                const uint32_t ch = c % (g + 1);
                return graphic(ch == g ? kChannel12 : ch);
            }
            // The remainder only turns the starting point: with g = 3 and r = 3, steps 32, 33 and
            // 34 serve rings 2, 0 and 1, each of them once.
            if (r > 0 && c < 8 * g + 8 + r) return ring_channel(o, (c - 8 * g) % r);
            if (t > 0 && c < 8 * g + 8 + r + t) return text_command(o, (c - 8 * g - r) % t);
            if (c < 8 * g + 8 + r + t + d + 1) {
                const uint32_t ch = (c - 8 * g - r - t) % (d + 1);
                return descriptor(o, ch == d ? kChannel12 : ch);
            }
            return 104;
        }
        case 1:
        case 4: {
            if (c < 20 * (g + 1)) {
                const uint32_t ch = c % (g + 1);
                return graphic(ch == g ? kChannel12 : ch);
            }
            if (c < 20 * (g + 1) + d + 1) {
                const uint32_t ch = (c - 20 * g) % (d + 1);
                return descriptor(o, ch == d ? kChannel12 : ch);
            }
            return 104;
        }
        case 2: {
            // Here the number passed on is a pair, not a channel. Four graphic channels make two
            // pairs, and 40 steps give each pair 20 turns.
            if (g >= 2 && c < 10 * g) return graphic(c % (g / 2));
            if (r > 0 && c < 10 * g + r) return ring_channel(o, (c - 10 * g) % r);
            if (t > 0 && c < 10 * g + r + t) return text_command(o, (c - 10 * g - r) % t);
            if (d > 0 && c < 10 * g + r + t + d) return descriptor(o, (c - 10 * g - r - t) % d);
            return 104;
        }
        default: return 104;
    }
}

}  // namespace

// Fills the caller's buffer in two parts: first the current stage (registers, then text channels),
// then a walk over the other encoders. `room` is the space on entry and the bytes used on return.
// streamStage and streamCursor live in the shared state, so the next call goes on where this one
// stopped.
int16_t stream_display_updates(LibHandle* w, uint8_t* out, uint16_t* room, uint16_t* count) {
    frame::reset_call_context(w);
    DisplayEmulationState& s = S();
    Out o{w, out, *room};
    *room = 0;
    *count = 0;
    int16_t result = 0;
    bool walk = true;
    bool staged = false;
    if (s.streamStage == 0) {
        Out inner = behind(o);
        result = registers(inner);
        if (result == 0 && inner.count == 0) {
            // Unchanged registers cost no turn: the first text stage runs in this same call.
            s.streamStage = 1;
        } else {
            staged = true;
            if (result == 0) keep(o, inner);
        }
    }
    if (!staged && s.streamStage > 0) {
        Out inner = behind(o);
        result = stage_part(inner);
        // After 15 rows (100) the rows sent stay too: their flags are cleared
        // and their cells are in the mirror.
        if (result == 0 || result == 100 || result == 102 || result == 103) keep(o, inner);
        staged = true;
    }
    if (staged) {
        if (result == 104) {
            s.streamStage = s.streamCursor = 0;
        } else if (result == 100) {
            result = 0;
            // Unfinished rows skip the walk and keep the stage, so the next call continues with
            // the same channel.
            walk = false;
        } else if (result != 101) {
            // A 101 does not come here, so a stage that had no room to start is tried again.
            s.streamStage = static_cast<uint16_t>(s.streamStage + 1);
            if (result == 105) result = 0;
        }
    }
    if (s.displayMode != s.requestedMode) {
        s.streamStage = s.streamCursor = 0;
        result = 104;
    }
    while (walk && result == 0) {
        Out inner = behind(o);
        int16_t r = walk_step(inner, s.streamCursor);
        // Results 101, 104 and 105 have nothing to keep. With 102 the records sent before the room
        // ran out are valid, since their state has already moved on.
        if (r == 0 || r == 102 || r == 103) keep(o, inner);
        if (r == 104) {
            // The walk is complete. The call ends with 0 and the next walk begins at the first
            // step.
            s.streamCursor = 0;
            result = 0;
            break;
        }
        if (r == 105) r = 0;
        if (r == 101) {
            result = 101;
            break;
        }
        // The cursor also moves on after 102 and 103, so one busy channel cannot keep the others
        // from their turn.
        s.streamCursor = static_cast<uint16_t>(s.streamCursor + 1);
        result = r;
    }
    *room = static_cast<uint16_t>(o.bytes);
    *count = static_cast<uint16_t>(o.count);
    // With no channel but 0 enabled the later stages have nothing to send, so the next call starts
    // again at the registers, and this one reports 103.
    if (s.streamStage > 1 && (s.enableBits & ~1u) == 0) {
        s.streamStage = 0;
        result = 103;
    }
    return result;
}

}  // namespace gateway::display
