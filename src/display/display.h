// Display-unit emulation on a gateway work area: the library plays the
// display unit's side of the controller's display communication area. It
// lays out the channels when the controller asks for a display mode,
// acknowledges the controller's register requests, applies the viewer's
// writes, passes keys and pointer positions on and answers the
// controller's file requests. The entries (display_entries.h) are the only
// callers; all link traffic goes to the work area's node.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/frame/mailbox.h"

namespace gateway::display {

// --- layout of the communication area (offsets from the area's start) -----
constexpr uint32_t kRingTable = 0;
constexpr uint32_t kTextTable = 64;
constexpr uint32_t kDescriptorTable = 128;
constexpr uint32_t kGraphicTable = 192;
constexpr uint32_t kOpenLongs[5][2] = {{0x100D0, 4096}, {0x100D4, 256}, {0x100E0, 512}, {0x10200, 768}, {0x10204, 1024}};
constexpr uint32_t kPointerWords = 0x10100;
constexpr uint32_t kAuxRead = 0x10110;
constexpr uint32_t kAuxWrite = 0x10112;
constexpr uint32_t kKeyEvent = 0x10410;
constexpr uint32_t kKeyCode1 = 0x10412;
constexpr uint32_t kKeyCode2 = 0x10414;
constexpr uint32_t kFileBlock = 0x11000;
constexpr uint32_t kFileBlockBytes = 0x8100;  // 256 bytes of head, a 32 KB data window
constexpr uint32_t kAreaBytes = kFileBlock + kFileBlockBytes;

constexpr uint32_t kRingBytes = 640;
constexpr uint32_t kRingB = 288;
constexpr uint32_t kTextBytes = 14848;
constexpr uint32_t kDescriptorBytes = 32;
constexpr uint32_t kGraphicBytes = 5312;
constexpr uint32_t kGraphic12Bytes = 1024;
constexpr uint32_t kGraphicRing = 1216;    // command ring of channels 0 to 11
constexpr uint32_t kGraphic12Ring = 128;   // and of channel 12
constexpr uint32_t kGraphic12RingBytes = 896;
// Channel 12 is cleared as 1024 bytes, but its ring's data runs to +1028.
constexpr uint32_t kGraphic12Extent = kGraphic12Ring + 4 + kGraphic12RingBytes;
constexpr uint32_t kChannel12 = 12;
constexpr uint32_t kChannels = 13;

constexpr uint16_t kTextCells = 2400;

// Results of the emulation beyond the library's common ones.
constexpr int16_t kNotAnswered = 10;  // a stop posted and not answered yet
constexpr int16_t kStopped = 13;      // the emulation stopped (or the stop was refused)
constexpr int16_t kNoArea = 1;        // no open found the area, or another node owns it
constexpr int16_t kDisplayClosed = 1;  // the emulation is closed: a file request's wait ends

// --- the process-wide state ----------------------------------------------
struct PaletteEntry {
    uint16_t c[3];
};
struct TextCell {
    uint16_t character;
    uint16_t attribute;
};

struct DisplayEmulationState {
    uint32_t ringTable[16];
    uint32_t textTable[16];
    uint32_t descriptorTable[16];
    uint32_t graphicTable[16];
    uint32_t areaOffset;
    uint16_t areaSpace;
    uint16_t displayMode;
    uint16_t paletteSelect;
    uint16_t textMode;
    uint16_t resolution;
    uint16_t modeOption;
    uint16_t textCount, graphicCount, ringCount, descriptorCount;
    uint16_t registerMirror[16];
    uint16_t setting348, setting346;
    uint16_t mirror360;
    uint16_t requestedMode;
    uint16_t requestedTextMode;
    uint16_t descriptorState[kChannels];
    uint16_t graphicPending[kChannels];
    uint16_t pairNext[2];
    uint16_t rawMode[kChannels];
    uint16_t viewerRingIndex[kChannels];
    uint16_t graphicWord22[kChannels];
    uint16_t viewerByteIndex[6];
    uint16_t ringWord576[3], ringWord580[3], ringWord578[3];
    PaletteEntry palette[256];
    TextCell textMirror[3][kTextCells];
    uint32_t frameStamp[3];
    frame::MailboxRequest request;  // of the start and the mode query
    uint16_t runState;     // 0 closed, 1 stopped, 2 started
    uint16_t started;
    uint16_t textOption;
    uint16_t enableBits;
    uint16_t rowCursor[3];
    uint16_t streamStage, streamCursor;
    uint16_t rawActive[kChannels];

    // Kept beside the record: which node opened the emulation (and whether
    // an open found an area at all).
    uint16_t ownerNode;
    uint8_t areaFound;
};

DisplayEmulationState& state();
// Set by close, cleared by attach.
uint32_t& display_closed();

// True when `w` may drive the emulation: an open found the area, from a
// work area on the same node.
bool owns_emulation(const LibHandle* w);
// True when `w`'s open or attach set its file-block address for the
// emulation in force: the file service runs only on such an area.
bool area_attached(const LibHandle* w);

// A posted stop keeps its class-0 mailbox from the post to the poll that
// collects the answer. One record holds all of it, and it lives outside the
// emulation state so that an open's zeroing cannot lose it. It counts only
// while its holder still keeps the mailbox as the node's reservation: when
// the frame gives the area's holds up (eth_exit, a link error, the exit)
// the stop goes with them.
struct PostedStop {
    const LibHandle* holder;  // the work area that posted; null when none
    uint16_t node;
    uint32_t mailbox;
    frame::MailboxRequest request;
};
// The record as it stands (the checks of the fuzzing build set it up).
PostedStop& posted_stop();
// The stop still pending, or null.
const PostedStop* pending_stop();
// A stop is pending that another work area (of any node) holds: nothing
// but that area may change the emulation meanwhile.
bool stop_held_by_other(const LibHandle* w);

// --- 10.130: area, registers, modes, start and stop, input ----------------
int16_t open_display_emulation(LibHandle* w);
int16_t close_display_emulation(LibHandle* w);
int16_t attach_display_handle(LibHandle* w);
int16_t check_display_state(LibHandle* w, uint16_t* out);
bool is_display_running(LibHandle* w);
// True while the emulation that `w`'s open or attach served is the one in
// force: no open (of any area) has started another since.
bool serves_emulation(const LibHandle* w);

void write_display_registers(LibHandle* w, uint32_t first, const uint16_t* words, uint32_t bytes);
void read_display_registers(LibHandle* w, uint32_t first, uint16_t* words, uint32_t bytes);
void read_display_longs(LibHandle* w, uint32_t offset, uint32_t* longs, uint32_t bytes);
void write_display_longs(LibHandle* w, uint32_t offset, const uint32_t* longs, uint32_t bytes);
void clear_display_area(LibHandle* w, uint32_t offset, uint32_t bytes);
uint16_t read_display_word(LibHandle* w, uint32_t offset);
void write_display_word(LibHandle* w, uint32_t offset, uint16_t v);

void reset_display_registers(LibHandle* w);
void set_display_mode(LibHandle* w, uint16_t mode);
void set_display_text_mode(LibHandle* w, uint16_t text_mode);
void reset_display_palette(LibHandle* w);

int16_t start_display_emulation(LibHandle* w);
int16_t post_display_stop(LibHandle* w);
int16_t poll_display_stop(LibHandle* w);
int16_t bump_display_counter(LibHandle* w);
int16_t put_display_key(LibHandle* w, uint16_t kind, uint16_t code1, uint16_t code2);
int16_t put_display_pointer(LibHandle* w, uint16_t p0, uint16_t p1, uint16_t p2);
int16_t read_display_mode(LibHandle* w, uint16_t* mode);
int16_t read_display_aux_word(LibHandle* w, uint16_t* out);
int16_t write_display_aux_word(LibHandle* w, uint16_t v);

// Channel counts of a display mode: text, graphic, ring, descriptor.
struct ChannelCounts {
    uint16_t text, graphic, ring, descriptor;
};
ChannelCounts channel_counts(uint16_t mode);
// The 64 table longs (ring, text, descriptor, graphic) of a mode's layout.
void mode_layout(uint16_t mode, uint32_t tables[64]);
// The channels of one kind that a walk visits: 0 to count - 1 with a table
// entry, then 12 when channel count - 1 has one and 12 has one too.
template <typename F>
void walk_channels(const uint32_t* table, uint16_t count, F&& f) {
    for (uint32_t ch = 0; ch < count && ch < kChannel12; ++ch) {
        if (table[ch] != 0) f(ch, table[ch]);
    }
    if (count > 0 && count <= kChannel12 && table[count - 1] != 0 && table[kChannel12] != 0)
        f(kChannel12, table[kChannel12]);
}

// --- remote writes and the periodic map update ----------------------------
// The viewer's words at area offset `offset` and on: `offset` even and the
// words inside the area, which the caller has checked.
int16_t apply_remote_display_writes(LibHandle* w, uint32_t offset, const uint16_t* words, uint32_t bytes);
int16_t update_display_map(LibHandle* w);

// --- the file service -----------------------------------------------------
constexpr uint32_t kFileNameChars = 192;
constexpr uint32_t kFileWindow = 32768;
struct DirEntryRecord {
    uint32_t first;  // its low byte is used
    uint16_t word1, word2;
    uint32_t size;
    char name[13];
};
int16_t wait_display_file_request(LibHandle* w, uint8_t* code, char* name);
int16_t reply_display_file_request(LibHandle* w, uint32_t code);
void copy_display_file_name(LibHandle* w, char* name, uint32_t at);
int16_t write_display_file_size(LibHandle* w, uint32_t size);
int16_t write_display_dir_entry(LibHandle* w, const DirEntryRecord& entry);
int16_t read_display_file_data(LibHandle* w, uint32_t* length, uint8_t* buffer);
int16_t write_display_file_data(LibHandle* w, uint32_t* length, const uint8_t* data);
int16_t close_display_file(LibHandle* w, uint16_t code);
int16_t put_display_dir_entry(LibHandle* w, uint16_t code, const DirEntryRecord& entry);
int16_t end_display_dir_listing(LibHandle* w, uint16_t code);

}  // namespace gateway::display
