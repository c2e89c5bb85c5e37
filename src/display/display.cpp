// The display communication area and the emulation's process-wide state:
// the area's primitives, the registers and their side effects, the modes
// with their channel layouts and geometry, the palette, start and stop, and
// the viewer's keys and pointer.
#include "src/display/display.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>

#include "src/frame/areas.h"
#include "src/frame/async.h"
#include "src/frame/link.h"
#include "src/frame/memio.h"
#include "src/frame/results.h"
#include "src/frame/session.h"
#include "src/state/operations.h"

namespace gateway::display {
namespace {

DisplayEmulationState g_state{};
uint32_t g_closed = 0;
PostedStop g_stop{};

// The work areas whose open or attach set their file-block address since
// the last open: an emulation is served by a handful of areas.
// Each is kept with the serial of the area's open: memory that an area gave
// up with eth_exit and a new area took over is not the attached one.
constexpr uint32_t kAttachedAreas = 32;
struct AttachedArea {
    const LibHandle* area;
    uint32_t serial;
};
AttachedArea g_attached[kAttachedAreas] = {};
uint32_t g_attached_count = 0;

bool attach_area(const LibHandle* w) {
    const uint32_t serial = frame::open_area_serial(w);
    AttachedArea* stale = nullptr;
    for (uint32_t i = 0; i < g_attached_count; ++i) {
        AttachedArea& a = g_attached[i];
        if (a.area == w) {
            a.serial = serial;
            return true;
        }
        if (stale == nullptr && a.serial != frame::open_area_serial(a.area)) stale = &a;
    }
    if (g_attached_count < kAttachedAreas) stale = &g_attached[g_attached_count++];
    if (stale == nullptr) return false;
    *stale = AttachedArea{w, serial};
    return true;
}

// The run state and the closed flag are read by a waiter while another
// caller stops or closes the emulation.
uint16_t run_state() { return std::atomic_ref<uint16_t>(g_state.runState).load(); }
void set_run_state(uint16_t v) { std::atomic_ref<uint16_t>(g_state.runState).store(v); }
bool closed() { return std::atomic_ref<uint32_t>(g_closed).load() != 0; }
void set_closed(uint32_t v) { std::atomic_ref<uint32_t>(g_closed).store(v); }

// The number of the emulation in force: every open starts a new one. A
// work area keeps the number its open or attach served, and a file-service
// wait on it compares the two at each poll, while another area may open.
std::atomic<uint32_t> g_emulation{0};

// The controller directory and the word of its first entry that leads to
// the communication area.
constexpr uint32_t kControllerDirectory = 0x604000;
constexpr uint32_t kDirectoryEntry1 = kControllerDirectory + 8;
constexpr uint32_t kAreaPointerBase = 0x604068;

constexpr uint16_t kCmdDisplay = 0x104B;
constexpr uint16_t kCmdDisplayMode = 0x0011;
constexpr uint16_t kStartStatus = 5;
constexpr uint16_t kStopStatus = 4;
constexpr uint32_t kLockTries = 10000;

constexpr PaletteEntry kDefaultPalette[16] = {
    {{0, 0, 0}},    {{63, 0, 0}},   {{0, 63, 0}},   {{63, 63, 0}},  {{0, 0, 63}},   {{63, 0, 63}},
    {{0, 63, 63}},  {{63, 63, 63}}, {{24, 24, 24}}, {{28, 12, 12}}, {{12, 28, 12}}, {{28, 28, 12}},
    {{12, 12, 28}}, {{28, 12, 28}}, {{12, 28, 28}}, {{40, 40, 40}},
};

uint32_t at(uint32_t offset) { return g_state.areaOffset + offset; }

// Zero bytes go out in blocks: the controller sees the same bytes as from
// one word write each.
void clear_bytes(LibHandle* w, uint32_t offset, uint32_t bytes) {
    static const uint8_t zeros[1024] = {};
    bytes &= ~1u;
    while (bytes > 0) {
        const uint32_t n = std::min<uint32_t>(bytes, sizeof zeros);
        frame::link_write_block(w, g_state.areaSpace, at(offset), zeros, n);
        offset += n;
        bytes -= n;
    }
}

struct Geometry {
    uint16_t width, height;
};

Geometry geometry(uint16_t mode, uint16_t resolution, uint16_t text_mode) {
    const uint16_t high = static_cast<uint16_t>(resolution >> 8);
    if (mode == 1) return {640, 480};
    if (mode == 4) {
        if (high == 1) return {800, 600};
        if (high == 2) return {1024, 768};
        return {640, 480};
    }
    if (mode == 3 && high == 1) return {100, 37};
    if (mode == 3 && high == 2) return {128, 48};
    return text_mode != 0 ? Geometry{80, 30} : Geometry{40, 19};
}

// The work area's own fields of the emulation: the caller's memory holds
// anything until an open or an attach sets them.
void reset_area_fields(LibHandle* w) {
    w->DisplayBlockSpace = g_state.areaSpace;
    w->DisplayBlockOffset = g_state.areaOffset + kFileBlock;
    w->DisplayFilePosition = 0;
    w->DisplaySeenRunState = 0;
    w->DisplayFileOpen = 0;
    w->DisplayListingOpen = 0;
    w->DisplayEmulation = g_emulation.load();
}

}  // namespace

DisplayEmulationState& state() { return g_state; }
uint32_t& display_closed() { return g_closed; }

bool owns_emulation(const LibHandle* w) { return g_state.areaFound != 0 && g_state.ownerNode == w->wNode; }

bool area_attached(const LibHandle* w) {
    const uint32_t serial = frame::open_area_serial(w);
    for (uint32_t i = 0; i < g_attached_count; ++i) {
        if (g_attached[i].area == w) return g_attached[i].serial == serial;
    }
    return false;
}

// --- the posted stop ----------------------------------------------------------
//
// The stop's mailbox is kept as the node's reservation, so that every other
// exchange on it, and a re-read of the node, is refused while it is held.

namespace {

// g_stop is read and written only under this lock, from any area's entry on
// any thread.
std::mutex g_stop_lock;

MailboxReservation* stop_reservation(uint16_t node, uint32_t mailbox) {
    NodeContext* ctx = frame::node_context_of(node);
    if (ctx == nullptr || mailbox >= static_cast<uint32_t>(kMaxMailboxes)) return nullptr;
    return &ctx->Reservations[mailbox][0];
}

// The stop still holds its mailbox: its record and the node's reservation
// name the same area. A road that gave the area's holds up without its end
// step (the unload, a close that must not wait) left the record alone.
bool keeps_stop_mailbox(const PostedStop& s) {
    const MailboxReservation* res = stop_reservation(s.node, s.mailbox);
    return res != nullptr && res->pOwner == s.holder && res->wResCommand == kCmdDisplay;
}

// The record, under the lock; one whose mailbox has gone is cleared.
PostedStop current_stop() {
    std::lock_guard<std::mutex> lock(g_stop_lock);
    if (g_stop.holder != nullptr && !keeps_stop_mailbox(g_stop)) g_stop = PostedStop{};
    return g_stop;
}

// Takes the area's own stop out of the record, under the lock: from then on
// no other area sees it pending, while the mailbox is still held.
bool take_own_stop(const LibHandle* w, PostedStop* out) {
    std::lock_guard<std::mutex> lock(g_stop_lock);
    if (g_stop.holder == nullptr || g_stop.holder != w) return false;
    *out = g_stop;
    g_stop = PostedStop{};
    return true;
}

void end_kept_stop(LibHandle* owner, uint32_t index, uint32_t cls);

// Keeps the mailbox as the stop's and sets the record, under the lock: the
// mutex is held, nobody else keeps it.
bool reserve_stop(LibHandle* w, uint32_t index, const frame::MailboxRequest& r) {
    std::lock_guard<std::mutex> lock(g_stop_lock);
    if (g_stop.holder != nullptr || index >= static_cast<uint32_t>(kMaxMailboxes) ||
        frame::busy_byte_set(w->wNode, index, 0) || frame::lib_mutex_held_by_other(w, static_cast<int>(index), 0) ||
        frame::mailbox_kept_elsewhere(w->wNode, index, 0) || w->pNodeContext->Reservations[index][0].pOwner != nullptr)
        return false;
    frame::keep_mailbox(w, index, 0, MailboxReservation{nullptr, kCmdDisplay, w->wPathNo, 0, 0, &end_kept_stop, 0});
    g_stop = PostedStop{w, w->wNode, index, r};
    return true;
}

// The stop taken out of the record is over: its mailbox goes (the record
// went first).
void release_stop(LibHandle* w, const PostedStop& s) { frame::give_up_kept_mailbox(w, s.mailbox, 0); }

// The holder gives its stop up before collecting it. An answer still owed
// is cancelled, as the exchange cancels a request it stops waiting for, so
// that the mailbox is free for the next request.
void give_up_stop(LibHandle* w, PostedStop s) {
    bool overflow = false;
    auto answered = [&] {
        return frame::poll_mailbox_answer(w, &s.request, s.mailbox, nullptr, 0, &overflow) != frame::kMbNotFree;
    };
    try {
        if (!answered()) {
            frame::cancel_mailbox_request(w, &s.request, s.mailbox);
            for (int i = 0; i < frame::kCancelPolls && !answered(); ++i) frame::sleep_ms(1);
        }
    } catch (...) {
        release_stop(w, s);
        throw;
    }
    release_stop(w, s);
}

// The stop's end step: its area goes without collecting it (eth_exit, a
// link error that stays, the thread's or process's end).
void end_kept_stop(LibHandle* owner, uint32_t index, uint32_t cls) {
    PostedStop s{};
    if (take_own_stop(owner, &s)) {
        give_up_stop(owner, s);
        return;
    }
    frame::give_up_kept_mailbox(owner, index, cls);
}

}  // namespace

PostedStop& posted_stop() { return g_stop; }

const PostedStop* pending_stop() {
    std::lock_guard<std::mutex> lock(g_stop_lock);
    if (g_stop.holder == nullptr) return nullptr;
    if (!keeps_stop_mailbox(g_stop)) {
        g_stop = PostedStop{};
        return nullptr;
    }
    return &g_stop;
}

bool stop_held_by_other(const LibHandle* w) {
    const PostedStop s = current_stop();
    return s.holder != nullptr && s.holder != w;
}

ChannelCounts channel_counts(uint16_t mode) {
    if (mode == 1 || mode == 4) return {0, 12, 0, 12};
    if (mode == 2) return {2, 4, 2, 2};
    return {3, 3, 3, 3};
}

void mode_layout(uint16_t mode, uint32_t tables[64]) {
    std::fill(tables, tables + 64, 0u);
    uint32_t* ring = tables;
    uint32_t* text = tables + 16;
    uint32_t* descriptor = tables + 32;
    uint32_t* graphic = tables + 48;
    const ChannelCounts n = channel_counts(mode);
    const uint32_t text_base = mode == 2 ? 32256 : 17408;
    for (uint32_t i = 0; i < n.ring; ++i) ring[i] = 62464 + kRingBytes * i;
    for (uint32_t i = 0; i < n.text; ++i) text[i] = text_base + kTextBytes * i;
    for (uint32_t i = 0; i < n.descriptor; ++i) descriptor[i] = 512 + kDescriptorBytes * i;
    for (uint32_t i = 0; i < n.graphic; ++i) graphic[i] = 1024 + kGraphicBytes * i;
}

// --- primitives ------------------------------------------------------------

uint16_t read_display_word(LibHandle* w, uint32_t offset) { return frame::link_read_u16(w, g_state.areaSpace, at(offset)); }
void write_display_word(LibHandle* w, uint32_t offset, uint16_t v) { frame::link_write_u16(w, g_state.areaSpace, at(offset), v); }

void write_display_registers(LibHandle* w, uint32_t first, const uint16_t* words, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 2; ++i) {
        const uint32_t r = first + 2 * i;
        const uint16_t v = words[i];
        if (r >= 288 && r <= 319) g_state.registerMirror[(r - 288) / 2] = v;
        if (r == 360) g_state.mirror360 = v;
        if (r == 292 && v != g_state.displayMode) set_display_mode(w, v);
        if (r == 302 && v != g_state.textMode) set_display_text_mode(w, v);
        write_display_word(w, r, v);
    }
}

void read_display_registers(LibHandle* w, uint32_t first, uint16_t* words, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 2; ++i) {
        const uint32_t r = first + 2 * i;
        const uint16_t v = read_display_word(w, r);
        words[i] = v;
        if (r == 290) g_state.requestedMode = v;
        if (r == 300) g_state.requestedTextMode = v;
        if (r == 294) {
            if (v != g_state.paletteSelect) reset_display_palette(w);
            g_state.paletteSelect = v;
        }
    }
}

void read_display_longs(LibHandle* w, uint32_t offset, uint32_t* longs, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 4; ++i)
        longs[i] = frame::swap_halves(frame::link_read_u32(w, g_state.areaSpace, at(offset + 4 * i)));
}

void write_display_longs(LibHandle* w, uint32_t offset, const uint32_t* longs, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 4; ++i)
        frame::link_write_u32(w, g_state.areaSpace, at(offset + 4 * i), frame::swap_halves(longs[i]));
}

void clear_display_area(LibHandle* w, uint32_t offset, uint32_t bytes) { clear_bytes(w, offset, bytes); }

// --- open, close, attach, state check ---------------------------------------

// A stop posted through `w` is given up and its mailbox released. Another
// area's stop is not touched: the entries refuse every change from other
// areas while it is pending.
static void cancel_own_stop(LibHandle* w) {
    PostedStop s{};
    if (take_own_stop(w, &s)) give_up_stop(w, s);
}

int16_t open_display_emulation(LibHandle* w) {
    if (stop_held_by_other(w)) return frame::kBusy;
    cancel_own_stop(w);
    const uint32_t entry = frame::swap_halves(frame::link_read_u32(w, 0, kDirectoryEntry1));
    const uint32_t address = frame::swap_halves(frame::link_read_u32(w, 0, kAreaPointerBase + entry));
    g_state = DisplayEmulationState{};
    // A new emulation: areas set up for the last one attach again, and
    // their waits end.
    g_attached_count = 0;
    g_emulation.fetch_add(1);
    g_state.areaSpace = static_cast<uint16_t>((address >> 26) & 0x1F);
    g_state.areaOffset = address & 0x3FFFFFFu;
    g_state.ownerNode = w->wNode;
    // Address 0 is no area: nothing may be written there.
    if (g_state.areaSpace == 0 && g_state.areaOffset == 0) return kNoArea;
    g_state.areaFound = 1;
    reset_area_fields(w);
    attach_area(w);
    for (const auto& v : kOpenLongs) frame::link_write_u32(w, g_state.areaSpace, at(v[0]), v[1]);
    return frame::kOk;
}

int16_t close_display_emulation(LibHandle* w) {
    if (stop_held_by_other(w)) return frame::kBusy;
    cancel_own_stop(w);
    set_closed(1);
    set_run_state(0);
    return frame::kOk;
}

int16_t attach_display_handle(LibHandle* w) {
    frame::reset_call_context(w);
    if (!attach_area(w)) return frame::kMemoryError;
    reset_area_fields(w);
    set_closed(0);
    return frame::kOk;
}

int16_t check_display_state(LibHandle* w, uint16_t* out) {
    frame::reset_call_context(w);
    const uint16_t run = run_state();
    if (closed()) {
        *out = 65535;
    } else if (run == 2 && run >= w->DisplaySeenRunState) {
        // Only a started emulation runs: a work area that never checked
        // during a run must not take a stopped one for running.
        w->DisplaySeenRunState = run;
        *out = 1;
    } else {
        *out = 0;
    }
    return frame::kOk;
}

bool is_display_running(LibHandle* w) {
    uint16_t s = 0;
    check_display_state(w, &s);
    return s == 1;
}

bool serves_emulation(const LibHandle* w) { return w->DisplayEmulation == g_emulation.load(); }

// --- registers, modes, palette ------------------------------------------------

void reset_display_registers(LibHandle* w) {
    write_display_word(w, 316, 0);
    write_display_word(w, 318, 0);
    write_display_word(w, 348, 1);
    write_display_word(w, kAuxRead, 0);
    write_display_word(w, kAuxWrite, 0);
    write_display_word(w, 346, 0);
    g_state.setting348 = std::clamp<uint16_t>(g_state.setting348, 1, 3);
    g_state.setting346 = static_cast<uint16_t>(g_state.setting346 & 7);
    write_display_word(w, 348, g_state.setting348);
    write_display_word(w, 346, g_state.setting346);
}

void reset_display_palette(LibHandle*) {
    if (g_state.displayMode == 1 || g_state.displayMode == 4) {
        std::memset(g_state.palette, 0, sizeof g_state.palette);
        std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), g_state.palette);
    } else {
        std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), g_state.palette);
        std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), g_state.palette + 16);
    }
}

// A table entry is its channel's offset in the area: a channel that does
// not lie inside the area is absent, so nothing the tables say makes the
// emulation write outside it.
static void keep_channels_inside(uint32_t* table, uint32_t bytes, uint32_t bytes12) {
    for (uint32_t ch = 0; ch < 16; ++ch) {
        const uint64_t size = ch == kChannel12 ? bytes12 : bytes;
        if (uint64_t{table[ch]} + size > kAreaBytes) table[ch] = 0;
    }
}

void set_display_mode(LibHandle* w, uint16_t mode) {
    read_display_longs(w, kRingTable, g_state.ringTable, 64);
    read_display_longs(w, kTextTable, g_state.textTable, 64);
    read_display_longs(w, kDescriptorTable, g_state.descriptorTable, 64);
    read_display_longs(w, kGraphicTable, g_state.graphicTable, 64);
    keep_channels_inside(g_state.ringTable, kRingBytes, kRingBytes);
    keep_channels_inside(g_state.textTable, kTextBytes, kTextBytes);
    keep_channels_inside(g_state.descriptorTable, kDescriptorBytes, kDescriptorBytes);
    keep_channels_inside(g_state.graphicTable, kGraphicBytes, kGraphic12Extent);
    const ChannelCounts n = channel_counts(mode);
    g_state.textCount = n.text;
    g_state.graphicCount = n.graphic;
    g_state.ringCount = n.ring;
    g_state.descriptorCount = n.descriptor;
    g_state.requestedMode = g_state.displayMode = mode;
    g_state.modeOption = read_display_word(w, 298);
    set_display_text_mode(w, g_state.modeOption == 0 ? 1 : 0);
    reset_display_palette(w);

    walk_channels(g_state.graphicTable, g_state.graphicCount, [&](uint32_t ch, uint32_t g) {
        g_state.graphicPending[ch] = 0;
        g_state.rawActive[ch] = 0;
        g_state.viewerRingIndex[ch] = 0;
        g_state.graphicWord22[ch] = 0;
        clear_bytes(w, g, ch == kChannel12 ? kGraphic12Bytes : kGraphicBytes);
        const uint16_t one = 1;
        write_display_registers(w, g, &one, 2);
        // Display mode 2 pairs channels 0 and 1, 2 and 3.
        if (mode == 2 && ch % 2 == 0 && ch / 2 < 2) {
            const uint32_t s = ch / 2;
            g_state.pairNext[s] = 0;
            write_display_word(w, 352 + 4 * s, 0);
            write_display_word(w, 354 + 4 * s, 0);
        }
    });
    for (uint32_t i = 0; i < g_state.ringCount; ++i) {
        if (g_state.ringTable[i] == 0) continue;
        g_state.viewerByteIndex[i] = 0;
        g_state.viewerByteIndex[i + g_state.ringCount] = 0;
        g_state.ringWord576[i] = g_state.ringWord578[i] = g_state.ringWord580[i] = 0;
        clear_bytes(w, g_state.ringTable[i], kRingBytes);
    }
}

void set_display_text_mode(LibHandle* w, uint16_t text_mode) {
    g_state.requestedTextMode = g_state.textMode = text_mode;
    g_state.textOption = 0;
    g_state.enableBits = 1;
    g_state.streamStage = g_state.streamCursor = 0;
    std::memset(g_state.textMirror, 0, sizeof g_state.textMirror);
    g_state.resolution = read_display_word(w, 304);
    for (uint32_t i = 0; i < g_state.textCount && i < 3; ++i) {
        if (g_state.textTable[i] == 0) continue;
        g_state.rowCursor[i] = 0;
        g_state.frameStamp[i] = frame::read_tick_count() - 32;
        clear_bytes(w, g_state.textTable[i], kTextBytes);
    }
    walk_channels(g_state.descriptorTable, g_state.descriptorCount, [&](uint32_t ch, uint32_t d) {
        g_state.descriptorState[ch] = 0;
        clear_bytes(w, d, kDescriptorBytes);
        if (ch == 0) {
            const Geometry g = geometry(g_state.displayMode, g_state.resolution, g_state.textMode);
            write_display_word(w, d + 24, g.width);
            write_display_word(w, d + 26, g.height);
        }
    });
}

// --- start and stop -----------------------------------------------------------

int16_t start_display_emulation(LibHandle* w) {
    frame::reset_call_context(w);
    if (stop_held_by_other(w)) return frame::kBusy;
    // A new start gives up the area's own stop first: its request goes
    // through the same mailbox.
    cancel_own_stop(w);
    reset_display_registers(w);
    set_display_mode(w, 0);
    g_state.request = frame::make_request(0, kCmdDisplay, 1, 2, frame::kPayloadU32);
    const int16_t r = frame::exchange_request(w, &g_state.request, nullptr, 0);
    if (g_state.request.wAnswerStatus != kStartStatus && r != frame::kOk) return r;
    set_run_state(2);
    bump_display_counter(w);
    bump_display_counter(w);
    write_display_word(w, kKeyEvent, 0);
    write_display_word(w, kKeyCode1, 0);
    write_display_word(w, kKeyCode2, 0);
    g_state.started = 1;
    return frame::kOk;
}

int16_t post_display_stop(LibHandle* w) {
    frame::reset_call_context(w);
    if (current_stop().holder != nullptr) return frame::kBusy;
    frame::MailboxRequest r = g_state.request;
    r.wCommand = kCmdDisplay;
    r.wClass = 0;
    r.dwPathIndex = 0;
    r.wAnswerStatus = 0;
    const uint32_t index = frame::select_mailbox_index(w, &r);
    // The lock waits for a holder inside its own call, not for one that
    // keeps the mailbox across calls (busy); a lock that cannot be taken at
    // all is tried again, but not for ever.
    uint32_t tries = 0;
    while (frame::lock_mailbox(w, static_cast<int32_t>(index), 0, frame::kWaitUnlessKept) != frame::kOk) {
        if (frame::mailbox_kept(w->wNode, index, 0)) return frame::kBusy;
        if (++tries >= kLockTries) return frame::kSystemError;
        frame::sleep_ms(1);
    }
    r.dwArg1 = 0;
    r.dwArg2 = 2;
    r.dwArg3 = 0;
    r.wType = frame::kPayloadU32;
    r.wCount = 0;
    r.cFlags = 0;
    // A mailbox another request or stream keeps is not the stop's to post in.
    if (!reserve_stop(w, index, r)) {
        frame::unlock_mailbox(w, static_cast<int32_t>(index), 0);
        return frame::kBusy;
    }
    // The request as sent is the holder's own copy: only it polls it.
    frame::MailboxRequest sent = r;
    if (frame::send_mailbox_request(w, &sent, index, nullptr) != frame::kMbDone) {
        PostedStop s{};
        if (take_own_stop(w, &s)) release_stop(w, s);
        return frame::kSystemError;
    }
    {
        std::lock_guard<std::mutex> lock(g_stop_lock);
        if (g_stop.holder == w) g_stop.request = sent;
    }
    // The mode query keeps the element type the last start or stop set.
    g_state.request.wType = r.wType;
    return frame::kOk;
}

int16_t poll_display_stop(LibHandle* w) {
    frame::reset_call_context(w);
    PostedStop s = current_stop();
    if (s.holder == nullptr) return frame::kNotAvailable;
    // The mailbox is held by the work area that posted: it collects the answer.
    if (s.holder != w) return frame::kBusy;
    bool overflow = false;
    const int polled = frame::poll_mailbox_answer(w, &s.request, s.mailbox, nullptr, 0, &overflow);
    if (polled == frame::kMbNotFree) return kNotAnswered;
    const uint16_t status = s.request.wAnswerStatus;
    if (take_own_stop(w, &s)) release_stop(w, s);
    int16_t result = frame::kOk;
    if (polled != frame::kMbDone) result = frame::kSystemError;
    else if (status == kStopStatus) result = frame::kNotAvailable;
    else if (status != 0) result = kStopped;
    if (g_state.started != 0) {
        write_display_word(w, kKeyEvent, 0);
        write_display_word(w, kKeyCode1, 0);
        write_display_word(w, kKeyCode2, 0);
    }
    set_run_state(1);
    return result;
}

int16_t bump_display_counter(LibHandle* w) {
    frame::reset_call_context(w);
    write_display_word(w, 350, static_cast<uint16_t>(read_display_word(w, 350) + 1));
    return frame::kOk;
}

int16_t put_display_key(LibHandle* w, uint16_t kind, uint16_t code1, uint16_t code2) {
    frame::reset_call_context(w);
    if (g_state.started == 0) return frame::kOk;
    if (kind == 3 && ((code1 == 134 && code2 == 144) || (code1 == 144 && code2 == 134))) {
        state::clear_alarms(w, 0);
        return frame::kOk;
    }
    write_display_word(w, kKeyEvent, 128);
    if (kind & 1) write_display_word(w, kKeyCode1, code1);
    if (kind & 2) write_display_word(w, kKeyCode2, code2);
    return frame::kOk;
}

int16_t put_display_pointer(LibHandle* w, uint16_t p0, uint16_t p1, uint16_t p2) {
    frame::reset_call_context(w);
    write_display_word(w, kPointerWords + 2, p1);
    write_display_word(w, kPointerWords + 4, p2);
    write_display_word(w, kPointerWords, p0);
    return frame::kOk;
}

int16_t read_display_mode(LibHandle* w, uint16_t* mode) {
    frame::reset_call_context(w);
    frame::MailboxRequest& r = g_state.request;
    r.wCommand = kCmdDisplayMode;
    r.wClass = 0;
    r.dwArg1 = r.dwArg2 = r.dwArg3 = 0;
    r.wCount = 0;
    r.cFlags = 0;
    uint32_t answer[4] = {};
    const int16_t result = frame::exchange_request(w, &r, answer, sizeof answer);
    if (result == frame::kOk) *mode = static_cast<uint16_t>(answer[0]);
    return result;
}

int16_t read_display_aux_word(LibHandle* w, uint16_t* out) {
    *out = read_display_word(w, kAuxRead);
    return frame::kOk;
}

int16_t write_display_aux_word(LibHandle* w, uint16_t v) {
    write_display_word(w, kAuxWrite, v);
    return frame::kOk;
}

}  // namespace gateway::display
