// The viewer's writes into the communication area, the periodic map update,
// and the display unit's file service over the area's file-request block.
#include <algorithm>
#include <cstring>

#include "src/frame/link.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/display/display.h"

namespace gateway::display {
namespace {

// The file-request block.
constexpr uint32_t kRequestFlag = 0;
// Offsets in this group count from DisplayBlockOffset. The flags, the data count and the data
// position are 16-bit words, the request code is one byte, and the reply code and the file size
// are 32-bit longs.
constexpr uint32_t kReplyFlag = 2;
constexpr uint32_t kRequestCode = 21;
constexpr uint32_t kReplyCode = 24;
constexpr uint32_t kDataCount = 38;
constexpr uint32_t kDataPosition = 40;
constexpr uint32_t kFileSize = 54;
constexpr uint32_t kFileName = 64;
constexpr uint32_t kWindow = 256;
constexpr uint32_t kEntryFirst = 277;
constexpr uint32_t kEntryWords = 278;
constexpr uint32_t kEntrySize = 282;
constexpr uint32_t kEntryName = 286;
constexpr uint32_t kEntryEnd = 298;

constexpr uint32_t kWaitStepMs = 4;

// Reply codes the library sends itself.
constexpr uint32_t kReplyDone = 0;
constexpr uint32_t kReplyEndOfListing = 114;
constexpr uint32_t kReplyNothingOpen = 117;
constexpr uint32_t kReplyNothingMoved = 121;
constexpr uint32_t kReplyUnknown = 129;
constexpr uint32_t kReplyAlreadyOpen = 133;
constexpr uint32_t kReplySupplying = 201;
constexpr uint32_t kReplyUnexpected = 255;

// Both values are negative, so they never look like kOk to a caller that tests for 0. kNothing
// means poll again; kRefused means this call is over for the caller.
constexpr int16_t kNothing = -1;   // no request for the caller
constexpr int16_t kRefused = -2;   // the request was answered (or left) without the caller

uint16_t fb_word(LibHandle* w, uint32_t off) { return frame::link_read_u16(w, w->DisplayBlockSpace, w->DisplayBlockOffset + off); }
void fb_put_word(LibHandle* w, uint32_t off, uint16_t v) {
    frame::link_write_u16(w, w->DisplayBlockSpace, w->DisplayBlockOffset + off, v);
}
uint8_t fb_byte(LibHandle* w, uint32_t off) { return frame::link_read_u8(w, w->DisplayBlockSpace, w->DisplayBlockOffset + off); }
void fb_put_long(LibHandle* w, uint32_t off, uint32_t v) {
    frame::link_write_u32(w, w->DisplayBlockSpace, w->DisplayBlockOffset + off, v);
}

// A reply's nonzero result stands for the caller's own.
int16_t or_else(int16_t reply, int16_t otherwise) { return reply != 0 ? reply : otherwise; }

// Waits for a request, 4 ms at a time while there is none; any other
// nonzero result of the wait is given back.
int16_t next_request(LibHandle* w, uint8_t* code) {
    // The wait also gives kNothing for housekeeping requests it has answered itself, so the loop
    // covers those as well as an idle block. A stopped or closed emulation gives another result,
    // which ends the loop.
    for (;;) {
        const int16_t r = wait_display_file_request(w, code, nullptr);
        if (r != kNothing) return r;
        frame::sleep_ms(kWaitStepMs);
    }
}

// The bytes of the current data window the caller's length may take.
uint32_t window_part(LibHandle* w, uint32_t length, uint32_t* window) {
    *window = std::min<uint32_t>(kFileWindow, fb_word(w, kDataCount));
    // The position is capped at the window before the subtraction, which would wrap below zero
    // otherwise. With a count of 512 (if kFileWindow allows it), position 500 and length 100, the
    // caller gets 12 bytes.
    const uint32_t done = std::min<uint32_t>(w->DisplayFilePosition, *window);
    return std::min(length, *window - done);
}

// Moves part of a data window; answers the request once the window is used up.
int16_t move_window(LibHandle* w, uint32_t* length, uint8_t* buffer, const uint8_t* data) {
    uint32_t window = 0;
    const uint32_t n = window_part(w, *length, &window);
    const uint32_t at = w->DisplayBlockOffset + kWindow + w->DisplayFilePosition;
    if (n > 0) {
        // The pointer that is set picks the direction: a buffer takes bytes out of the area,
        // otherwise the data go into it.
        if (buffer != nullptr) frame::link_read_block(w, w->DisplayBlockSpace, at, buffer, n);
        else frame::link_write_block(w, w->DisplayBlockSpace, at, data, n);
    }
    *length = n;
    w->DisplayFilePosition = static_cast<uint16_t>(w->DisplayFilePosition + n);
    // A window used only in part is left unanswered. The request flag stays set, so the next call
    // meets the same request and goes on at DisplayFilePosition.
    if (w->DisplayFilePosition < window) return frame::kOk;
    // The position must be stored before the reply, because a taken reply sets DisplayFilePosition
    // back to 0.
    fb_put_word(w, kDataPosition, w->DisplayFilePosition);
    return reply_display_file_request(w, kReplyDone);
}

// Shared by both directions: a buffer means the caller reads and expects request 7, no buffer
// means it writes and expects request 6. `length` is the most to move on entry and the bytes moved
// on return; a call that ends before move_window leaves it as it was.
int16_t data_request(LibHandle* w, uint32_t* length, uint8_t* buffer, const uint8_t* data) {
    if (w->DisplayFileOpen == 0) return frame::kNotAvailable;
    const uint8_t mine = buffer != nullptr ? 7 : 6;
    uint8_t code = 0;
    const int16_t r = next_request(w, &code);
    if (r != frame::kOk) return r;
    // Request 5 is left pending on purpose: close_display_file answers it with the caller's result
    // code.
    if (code == 5) return kRefused;
    if (code != mine) {
        const uint32_t reply = (buffer == nullptr && code == 7) ? kReplySupplying : kReplyUnexpected;
        return or_else(reply_display_file_request(w, reply), kRefused);
    }
    return move_window(w, length, buffer, data);
}

// The words of the graphic channel's command ring: read index, write index.
uint32_t graphic_ring(uint32_t ch, uint32_t g) { return g + (ch == kChannel12 ? kGraphic12Ring : kGraphicRing); }

}  // namespace

// --- the viewer's writes -----------------------------------------------------

int16_t apply_remote_display_writes(LibHandle* w, uint32_t offset, const uint16_t* words, uint32_t bytes) {
    frame::reset_call_context(w);
    DisplayEmulationState& s = state();
    // The words are taken one by one, since each address may have its own meaning below. An odd
    // last byte is ignored.
    for (uint32_t i = 0; i < bytes / 2; ++i) {
        const uint32_t a = offset + 2 * i;
        const uint16_t v = words[i];
        bool write = true;
        bool done = false;
        walk_channels(s.descriptorTable, s.descriptorCount, [&](uint32_t ch, uint32_t y) {
            if (a != y + 2) return;
            // A zero here is the viewer's answer to a descriptor state that was sent to it. Only
            // now does the enable bit follow: state 1 clears it, states 2 and 5 set it. Channel 0
            // keeps its bit.
            if (v == 0 && ch != 0) {
                if (s.descriptorState[ch] == 1) s.enableBits = static_cast<uint16_t>(s.enableBits & ~(1u << ch));
                if (s.descriptorState[ch] == 2 || s.descriptorState[ch] == 5)
                    s.enableBits = static_cast<uint16_t>(s.enableBits | (1u << ch));
            }
            // Stored after the tests above, which need the previous state. A stored 0 also lets
            // descriptor() send the channel's next state.
            s.descriptorState[ch] = v;
        });
        walk_channels(s.graphicTable, s.graphicCount, [&](uint32_t ch, uint32_t g) {
            if (done) return;
            if (s.rawActive[ch] != 0) {
                if (a == graphic_ring(ch, g)) {
                    // This is the viewer's read index, kept only to limit copy_ring. The area's
                    // own read index is moved by copy_ring, so the viewer's value must not
                    // overwrite it.
                    s.viewerRingIndex[ch] = v;
                    write = false;
                }
                if (a == g + 22) s.graphicWord22[ch] = v;
                return;
            }
            if (a != g + 16) return;
            // graphic_command sends nothing for this channel while the value is nonzero, so the
            // viewer's 0 releases a command that waited for it.
            s.graphicPending[ch] = v;
            if (s.displayMode == 2 && ch / 2 < 2) {
                // The answer names the pair's other channel as the next one.
                const uint32_t pair = ch / 2;
                // For channel 2 the pair is 1 and the next one is 1, which graphic_command turns
                // into channel 3; the word goes to offset 356. The command word is written first
                // here, so the general write at the end is switched off.
                s.pairNext[pair] = ch % 2 == 0 ? 1 : 0;
                write_display_registers(w, a, &v, 2);
                write_display_registers(w, 352 + 4 * pair, &s.pairNext[pair], 2);
                write = false;
                done = true;
            }
        });
        for (uint32_t r = 0; r < s.ringCount && r < 3; ++r) {
            const uint32_t x = s.ringTable[r];
            if (x == 0) continue;
            // As with the graphic rings, the viewer's read index is only remembered. Entries from
            // ringCount on belong to the second ring at kRingB.
            if (a == x) {
                s.viewerByteIndex[r] = v;
                write = false;
            } else if (a == x + kRingB) {
                s.viewerByteIndex[r + s.ringCount] = v;
                write = false;
            } else if (a == x + 580) {
                s.ringWord580[r] = v;
            }
        }
        // The channel tables are the controller's: the viewer does not move a channel.
        if (a < kGraphicTable + 4 * 16) write = false;
        if (a == 346) {
            s.setting346 = v;
            write = false;
        }
        if (a == 348) {
            s.setting348 = v;
            write = false;
        }
        if (write) write_display_registers(w, a, &v, 2);
    }
    return frame::kOk;
}

// --- the periodic map update ---------------------------------------------------

int16_t update_display_map(LibHandle* w) {
    frame::reset_call_context(w);
    DisplayEmulationState& s = state();
    uint16_t v = 0;
    read_display_registers(w, 290, &v, 2);
    // The table of the new mode is written before word 292 repeats the mode, so a controller that
    // waits for 292 finds the offsets in place.
    if (v != s.displayMode) {
        uint32_t tables[64];
        mode_layout(v, tables);
        write_display_longs(w, kRingTable, tables, sizeof tables);
        write_display_registers(w, 292, &v, 2);
    }
    read_display_registers(w, 300, &v, 2);
    if (v != s.textMode) write_display_registers(w, 302, &v, 2);
    // Words 306, 310 and 360 are each repeated in the word behind them: 308, 312 and 362.
    for (const uint32_t r : {306u, 310u, 360u}) {
        read_display_registers(w, r, &v, 2);
        write_display_registers(w, r + 2, &v, 2);
    }
    const uint16_t zero = 0;
    write_display_registers(w, 314, &zero, 2);

    const bool graphic_mode = s.displayMode == 1 || s.displayMode == 4;
    walk_channels(s.descriptorTable, s.descriptorCount, [&](uint32_t ch, uint32_t y) {
        // The state is read before the end of this step clears it; a zero word changes no enable
        // bit.
        const uint16_t st = read_display_word(w, y + 2);
        if (st == 1) s.enableBits = static_cast<uint16_t>(s.enableBits & ~(1u << ch));
        if (st == 2) {
            s.enableBits = static_cast<uint16_t>(s.enableBits | (1u << ch));
            if (!graphic_mode && ch != kChannel12 && ch < 3 && s.ringTable[ch] != 0) {
                write_display_word(w, s.ringTable[ch] + 2, 0);
                write_display_word(w, s.ringTable[ch], 0);
            }
            // In display mode 2 a descriptor stands for a pair of graphic
            // channels; channel 12 has no pair and stands for itself.
            const bool paired = s.displayMode == 2 && ch != kChannel12;
            // In display mode 2 descriptor 1 covers graphic channels 2 and 3. Outside that mode,
            // and for channel 12, the loop runs once with the channel's own number.
            for (uint32_t k = 0; k < (paired ? 2u : 1u); ++k) {
                const uint32_t g = paired ? 2 * ch + k : ch;
                if (g >= kChannels || s.graphicTable[g] == 0) continue;
                write_display_word(w, s.graphicTable[g] + 16, 0);
                write_display_word(w, s.graphicTable[g] + 18, 0);
            }
        }
        write_display_word(w, y + 2, 0);
    });
    for (uint32_t i = 0; i < s.textCount && i < 3; ++i) {
        const uint32_t t = s.textTable[i];
        // Only enabled text channels are emptied. The 4864 bytes hold the row and cell flags in
        // front of the cells, so pending changes and commands are dropped while the cells stay.
        if (t == 0 || (s.enableBits & (1u << i)) == 0) continue;
        clear_display_area(w, t, 4864);
        clear_display_area(w, t + 14464, 32);
        write_display_word(w, t + 14592, 0);
        write_display_word(w, t + 14608, 0);
        write_display_word(w, t + 14624, 0);
    }
    auto graphic_open = [&](uint32_t ch) {
        // In display mode 2 two channels share one enable bit: channels 0 and 1 use bit 0,
        // channels 2 and 3 use bit 1.
        const uint32_t bit = s.displayMode == 2 ? ch / 2 : ch;
        return bit < 16 && (s.enableBits & (1u << bit)) != 0;
    };
    bool last_open = false;
    walk_channels(s.graphicTable, s.graphicCount, [&](uint32_t ch, uint32_t g) {
        // Channel 12 has no enable bit of its own here and follows the last ordinary channel. That
        // needs walk_channels to visit it after channel graphicCount - 1.
        const bool open = ch == kChannel12 ? last_open : graphic_open(ch);
        if (ch + 1 == s.graphicCount) last_open = open;
        if (!open) return;
        const uint16_t command = read_display_word(w, g + 16);
        if (command == 46 || command == 47) {
            const uint32_t ring = graphic_ring(ch, g);
            // Setting the read index to the write index empties the ring. Command 46 then stays in
            // place, so the channel remains in the raw form; 47 goes on to be cleared.
            write_display_word(w, ring, read_display_word(w, ring + 2));
            if (command == 46) return;
        }
        write_display_word(w, g + 18, 0);
        write_display_word(w, g + 16, 0);
    });
    for (uint32_t i = 0; i < s.ringCount && i < 3; ++i) {
        const uint32_t x = s.ringTable[i];
        if (x == 0 || (s.enableBits & (1u << i)) == 0) continue;
        write_display_word(w, x, read_display_word(w, x + 2));
        if (i == 0) write_display_word(w, x + kRingB, read_display_word(w, x + kRingB + 2));
    }
    // A pending file request is answered with code 30 so that the controller is not kept waiting.
    // Without a request this does nothing; with one it blocks until the controller clears its flag
    // or the emulation stops.
    reply_display_file_request(w, 30);
    return frame::kOk;
}

// --- the file service ---------------------------------------------------------------

int16_t wait_display_file_request(LibHandle* w, uint8_t* code, char* name) {
    // One poll without sleeping; the callers do the repeating. kOk hands a request over
    // unanswered, so the caller owes the reply. Other requests are answered here, or left pending,
    // and give kNothing or kRefused.
    uint16_t run = 0;
    check_display_state(w, &run);
    if (run == 65535) return kDisplayClosed;
    // A stopped emulation, or one this area no longer serves: an open
    // since (the controller may have moved the area) started another.
    if (run == 0 || !serves_emulation(w)) return kStopped;
    if (fb_word(w, kRequestFlag) == 0) return kNothing;
    *code = fb_byte(w, kRequestCode);
    auto take_name = [&] {
        if (name != nullptr) copy_display_file_name(w, name, kFileName);
    };
    if ((*code == 3 || *code == 4 || *code == 8) && w->DisplayListingOpen != 0) {
        // The listing is dropped without an answer. The request stays pending, and the next poll
        // takes it up with the listing closed.
        w->DisplayListingOpen = 0;
        return kRefused;
    }
    switch (*code) {
        case 1:
        case 38:
        case 44: return or_else(reply_display_file_request(w, kReplyDone), kNothing);
        case 2:
        case 45: {
            const int16_t r = reply_display_file_request(w, kReplyDone);
            if (r != 0) return r;
            // The controller's reset is answered in either case, but the caller hears of it only
            // if a file or a listing was open and has now been dropped.
            if (w->DisplayFileOpen == 0 && w->DisplayListingOpen == 0) return kNothing;
            w->DisplayFileOpen = w->DisplayListingOpen = 0;
            return kRefused;
        }
        case 3:
        case 4:
            if (w->DisplayFileOpen != 0) return or_else(reply_display_file_request(w, kReplyAlreadyOpen), kRefused);
            // The file counts as open before the caller has agreed. If the caller then replies
            // with a nonzero code, reply_display_file_request takes this back.
            w->DisplayFileOpen = 1;
            w->DisplayFilePosition = 0;
            take_name();
            return frame::kOk;
        case 5:
        case 6:
        case 7:
            if (w->DisplayFileOpen != 0) return frame::kOk;
            return or_else(reply_display_file_request(w, kReplyNothingOpen), kRefused);
        case 8: take_name(); return frame::kOk;
        case 36:
            if (w->DisplayListingOpen != 0) return or_else(reply_display_file_request(w, kReplyAlreadyOpen), kRefused);
            w->DisplayListingOpen = 1;
            take_name();
            return frame::kOk;
        case 37:
            if (w->DisplayListingOpen != 0) return frame::kOk;
            return or_else(reply_display_file_request(w, kReplyNothingOpen), kRefused);
        default: return or_else(reply_display_file_request(w, kReplyUnknown), kNothing);
    }
}

int16_t reply_display_file_request(LibHandle* w, uint32_t code) {
    // Read before the wait below: once the controller has taken the answer it may put another
    // request into the block.
    const uint8_t request = fb_byte(w, kRequestCode);
    if (fb_word(w, kRequestFlag) == 0) return frame::kOk;
    // The code goes in before the reply flag, which tells the controller that the code is valid.
    fb_put_long(w, kReplyCode, code);
    fb_put_word(w, kReplyFlag, 1);
    // The controller takes the answer by clearing its request flag; the
    // wait ends otherwise only when the emulation stops or another open
    // starts a new one.
    while (fb_word(w, kRequestFlag) != 0) {
        if (!is_display_running(w) || !serves_emulation(w)) return kStopped;
        frame::sleep_ms(kWaitStepMs);
    }
    fb_put_word(w, kReplyFlag, 0);
    // A taken answer ends the data window, so the next one starts at byte 0.
    w->DisplayFilePosition = 0;
    if (code != 0 && (request == 3 || request == 4 || request == 36)) w->DisplayFileOpen = w->DisplayListingOpen = 0;
    return frame::kOk;
}

// `name` needs room for kFileNameChars + 1 bytes. Only the part behind the last separator is kept:
// "DIR/SUB/A.NC" gives "A.NC", and a name that ends in a separator gives an empty string.
void copy_display_file_name(LibHandle* w, char* name, uint32_t at) {
    char full[kFileNameChars + 1] = {};
    uint32_t n = 0;
    while (n < kFileNameChars) {
        const uint8_t c = fb_byte(w, at + n);
        if (c == 0) break;
        full[n++] = static_cast<char>(c);
    }
    uint32_t start = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (full[i] == '\\' || full[i] == ':' || full[i] == '/') start = i + 1;
    }
    std::memcpy(name, full + start, n - start);
    name[n - start] = '\0';
}

// To be called before the request is answered, because the controller may read the block as soon
// as the reply flag is set.
int16_t write_display_file_size(LibHandle* w, uint32_t size) {
    fb_put_long(w, kFileSize, size);
    return frame::kOk;
}

int16_t write_display_dir_entry(LibHandle* w, const DirEntryRecord& e) {
    frame::link_write_u8(w, w->DisplayBlockSpace, w->DisplayBlockOffset + kEntryFirst, static_cast<uint8_t>(e.first));
    fb_put_word(w, kEntryWords, e.word1);
    fb_put_word(w, kEntryWords + 2, e.word2);
    fb_put_long(w, kEntrySize, e.size);
    frame::link_write_block(w, w->DisplayBlockSpace, w->DisplayBlockOffset + kEntryName, e.name, sizeof e.name);
    // The zero behind the name field ends the name even when the name fills the field.
    frame::link_write_u8(w, w->DisplayBlockSpace, w->DisplayBlockOffset + kEntryEnd, 0);
    return frame::kOk;
}

int16_t read_display_file_data(LibHandle* w, uint32_t* length, uint8_t* buffer) {
    return data_request(w, length, buffer, nullptr);
}

int16_t write_display_file_data(LibHandle* w, uint32_t* length, const uint8_t* data) {
    return data_request(w, length, nullptr, data);
}

// Serves the controller until its close request arrives or the file is closed another way. The
// caller's code is given once, with the first data or close request; later answers carry 0, or 121
// for a write with nothing moved.
int16_t close_display_file(LibHandle* w, uint16_t code) {
    uint32_t reply = code;
    while (w->DisplayFileOpen != 0) {
        uint8_t request = 0;
        const int16_t r = wait_display_file_request(w, &request, nullptr);
        if (r == kNothing) {
            frame::sleep_ms(kWaitStepMs);
            continue;
        }
        if (r == kStopped || r == kDisplayClosed) return r;
        // kRefused comes here: the wait has dealt with the request and may have closed the file,
        // which the loop condition then sees.
        if (r != frame::kOk) continue;
        int16_t answered = 0;
        if (request == 5) {
            answered = reply_display_file_request(w, reply);
            w->DisplayFileOpen = 0;
        } else if (request == 6 || request == 7) {
            if (request == 6 && w->DisplayFilePosition == 0) reply = kReplyNothingMoved;
            // For a partly used window this tells the controller how many of its bytes count. It
            // is stored before the reply resets the position.
            fb_put_word(w, kDataPosition, w->DisplayFilePosition);
            answered = reply_display_file_request(w, reply);
            reply = 0;
        } else {
            answered = reply_display_file_request(w, kReplyUnexpected);
        }
        if (answered == kStopped) return kStopped;
    }
    return frame::kOk;
}

int16_t put_display_dir_entry(LibHandle* w, uint16_t code, const DirEntryRecord& entry) {
    uint8_t request = 0;
    const int16_t r = next_request(w, &request);
    if (r != frame::kOk) return r;
    if (request != 36 && request != 37) return or_else(reply_display_file_request(w, kReplyUnexpected), kRefused);
    // The entry is filled in only for code 0 and before the reply. A nonzero code is sent alone
    // and leaves the entry fields as they were.
    if (code == 0) write_display_dir_entry(w, entry);
    return reply_display_file_request(w, code);
}

int16_t end_display_dir_listing(LibHandle* w, uint16_t code) {
    while (w->DisplayListingOpen != 0) {
        uint8_t request = 0;
        const int16_t r = wait_display_file_request(w, &request, nullptr);
        if (r == kNothing) {
            frame::sleep_ms(kWaitStepMs);
            continue;
        }
        if (r == kStopped || r == kDisplayClosed) return r;
        if (r != frame::kOk) continue;
        int16_t answered = 0;
        if (request == 36 || request == 37) {
            // Code 0 would mean another entry, so a listing without an error ends with 114. The
            // flag is cleared after the reply, and that ends the loop.
            answered = reply_display_file_request(w, code != 0 ? code : kReplyEndOfListing);
            w->DisplayListingOpen = 0;
        } else {
            answered = reply_display_file_request(w, kReplyUnexpected);
        }
        if (answered == kStopped) return kStopped;
    }
    return frame::kOk;
}

}  // namespace gateway::display
