// The adversary harness's table of calls: each row calls one export with
// arguments a caller could pass. Numbers come from the input: `Count`
// arguments stay within the records a scaled buffer holds, `Len` arguments
// within its bytes, `Any` are any value (mostly small). A count or length
// drawn with its buffers (draw) and the texts an export sends also reach past
// the room of the largest mailbox, so the frame's room check and each
// family's own limits are run. Every pointer points into a buffer of the
// arena, with canaries on both sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/shape.h"
#include "nclink_gateway.h"
#include "nclink_sampling.h"

namespace fz {

enum Kind { Any, Count, Len };
constexpr int32_t kCountMax = 80;        // records a scaled buffer holds
constexpr size_t kByteBuffer = 4 * 4096; // untyped and text outputs, and arrays of numbers
// Bytes a length argument may say: every buffer a length may describe holds
// at least this, and it is twice a mailbox's room.
constexpr int32_t kLenMax = static_cast<int32_t>(kByteBuffer);
// A mailbox's room when the handle has no node to measure it on (a mailbox
// laid out alone, less its 64-byte header).
constexpr int64_t kDefaultRoom = 0x2000 - 64;
// A PMC reply holds 476 bytes at most: a text taken whole from it, with the
// zero the copy adds, needs no more than this.
constexpr int64_t kReplyText = 476 + 1;

struct Call {
    FuzzedDataProvider& data;
    Arena& arena;
    uint16_t handle;

    uint16_t h() const { return handle; }

    template <typename T>
    T num(Kind k) {
        if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(num<int32_t>(k));
        } else {
            switch (k) {
                case Count: {
                    // -1 only where the type has it (an unsigned -1 asks for 4 GB).
                    const int32_t low = std::is_signed_v<T> && data.ConsumeIntegralInRange<int>(0, 15) == 0 ? -1 : 0;
                    const int32_t most = data.ConsumeBool() ? 8 : kCountMax;
                    return static_cast<T>(shape::drawn<int32_t>(data, low, most));
                }
                case Len: {
                    static constexpr int32_t kSizes[] = {0, 1, 2, 4, 8, 12, 16, 32, 64, 100, 256, 512, 1024, 4096};
                    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
                        case 0: return static_cast<T>(data.PickValueInArray(kSizes));
                        case 1: return static_cast<T>(edge(kLenMax));
                        default: return static_cast<T>(shape::drawn<int32_t>(data, 0, kLenMax));
                    }
                }
                default:
                    switch (data.ConsumeIntegralInRange<int>(0, 5)) {
                        case 0: return static_cast<T>(shape::drawn<int32_t>(data, -1, 3));
                        case 1: return static_cast<T>(shape::drawn<int32_t>(data, 0, 16));
                        case 2: return static_cast<T>(shape::drawn<int32_t>(data, 0, 1000));
                        case 3: return static_cast<T>(shape::drawn<int32_t>(data, 0, 30000));
                        default:
                            if constexpr (sizeof(T) <= 4) {
                                return shape::drawn<T>(data, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
                            } else {
                                return data.ConsumeIntegral<T>();
                            }
                    }
            }
        }
    }
    // A number the export reads and writes back (or an array of them). Many
    // exports fill one element per path, axis, spindle or set without a count
    // argument, so every output holds kCountMax elements: the canaries catch
    // what a controller count or length stretches beyond any caller's room.
    template <typename T>
    T* io(Kind k, bool many) {
        T* p = reinterpret_cast<T*>(arena.buffer(many ? kByteBuffer : sizeof(T) * kCountMax, data));
        const T v = num<T>(k);
        std::memcpy(p, &v, sizeof v);
        return p;
    }
    // Records (scaled: with room for a length in bytes besides).
    template <typename T>
    T* out(bool scaled) {
        return reinterpret_cast<T*>(arena.buffer(sizeof(T) * kCountMax + (scaled ? kByteBuffer : 0), data));
    }
    // Exactly `n` records.
    template <typename T>
    T* outn(size_t n) {
        return reinterpret_cast<T*>(arena.buffer(sizeof(T) * n, data));
    }
    // An input holds records for every count drawn in its row too: a count
    // that sizes the outputs states the input's records as well.
    template <typename T>
    const T* in(bool scaled) {
        const size_t records = static_cast<size_t>(drawn > kCountMax ? drawn : kCountMax);
        return reinterpret_cast<T*>(arena.buffer(sizeof(T) * records + (scaled ? kByteBuffer : 0), data));
    }
    // One draw for a count or length argument and the buffers it describes:
    // the row passes `static_cast<T>(n)` (or held<T>(n)) and sizes its
    // outputs with outc / outl from the same n, so a buffer holds exactly
    // the room the caller stated and its canaries start right after it.
    // A count drawn so also passes kCountMax now and then: for a count of
    // records of `record` bytes, up to one record past the mailbox's room
    // (the room in records, one short, one past, or a common limit and one
    // past it); a row that names no record gets the common limits only.
    template <typename T>
    int64_t draw(Kind k, size_t record = 0) {
        int64_t n = 0;
        if (k == Count && data.ConsumeIntegralInRange<int>(0, 7) == 0) {
            const int64_t most = record > 0 ? room() / static_cast<int64_t>(record) + 1 : kCountLimit;
            n = static_cast<int64_t>(static_cast<T>(edge(most, most - 1)));
        } else {
            n = static_cast<int64_t>(num<T>(k));
        }
        if (n > drawn) drawn = n;
        return n;
    }
    // The most a count of no named record is drawn to.
    static constexpr int64_t kCountLimit = 1025;
    int64_t drawn = 0;  // the largest count or length drawn so far
    // The largest payload room of the handle's node's mailboxes, as the node
    // measured it at its open (kDefaultRoom without a node).
    int64_t room() const;
    // A size near an edge, at most `most`: the room, one past it, one short
    // of it, or a common limit of a field or batch and one past that.
    // `r` stands for the room (a count's room in its records).
    int64_t edge(int64_t most) { return edge(most, room()); }
    int64_t edge(int64_t most, int64_t r) {
        static constexpr int64_t kLimits[] = {16, 32, 64, 80, 128, 255, 256, 512, 1024, 2048, 4096};
        int64_t v = 0;
        switch (data.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: v = r; break;
            case 1: v = r + 1; break;
            case 2: v = r - 1; break;
            case 3: v = data.PickValueInArray(kLimits); break;
            default: v = data.PickValueInArray(kLimits) + 1; break;
        }
        return v < most ? v : most;
    }
    // Exactly n records. A count of -1 asks for every record there is
    // (every axis of the path, every magazine), and rows that take the
    // count unsigned read any negative one as "all", so a negative count
    // gets room for the most a row may ask for.
    template <typename T>
    T* outc(int64_t n) {
        if (n < 0) n = kCountMax;
        return reinterpret_cast<T*>(arena.buffer(n > 0 ? sizeof(T) * static_cast<size_t>(n) : 0, data));
    }
    // Exactly n bytes, whatever the record.
    template <typename T>
    T* outl(int64_t n) {
        return reinterpret_cast<T*>(arena.buffer(n > 0 ? static_cast<size_t>(n) : 0, data));
    }
    // Exactly n small numbers (-1 to most), such as the item types an
    // export checks before it writes anything.
    template <typename T>
    T* smalls(int64_t n, int32_t most) {
        T* p = outc<T>(n);
        for (int64_t i = 0; i < (n < 0 ? kCountMax : n); ++i) {
            p[i] = static_cast<T>(data.ConsumeIntegralInRange<int32_t>(-1, most));
        }
        return p;
    }
    // A count or length the export reads and writes back: one element holding n.
    // Noted, so that check_held sees it come back no larger than n.
    template <typename T>
    T* held(int64_t n) {
        T* p = reinterpret_cast<T*>(arena.buffer(sizeof(T), data));
        const T v = static_cast<T>(n);
        std::memcpy(p, &v, sizeof v);
        helds.push_back(Held{p, static_cast<int64_t>(v), sizeof(T), std::is_signed_v<T>});
        return p;
    }
    struct Held {
        const void* at;
        int64_t passed;
        uint8_t size;
        bool is_signed;
        int64_t now() const;
    };
    std::vector<Held> helds{};
    // After the row's call (result r): no count or length it passed in and
    // out came back larger than the caller passed (a negative one asks for
    // all there is; the exports that by design answer more are let pass).
    void check_held(const char* row, int32_t r) const;
    // The channel buffers of a sampling read of `frames` frames, as this
    // handle's own last accepted set-up of the input asks (what its caller
    // knows, never the node's table, which another handle may have set):
    // one buffer per channel it set; a channel's samples hold the frames
    // times its multiple (as its own start returned it; unknown, the most a
    // frame holds), at most its sample limit; nothing for a channel without
    // samples; its count one word.
    SamplingChannelBuffer* sampling(int64_t frames);
    // Garvo records of this handle's read: n records whose words past its
    // own start's channel count must come back as they were.
    GarvoSampleRecord* garvo(int64_t n);
    void check_garvo(const GarvoSampleRecord* records, int64_t n, const char* row);
    // The node's most axes per path, as the handle's node recorded it at its
    // open (0 without a node): the value blocks of the prepared parameter
    // reads hold that many values.
    int64_t max_axes() const;
    // A gateway work area of the display rows (see work_area below).
    GatewayWorkArea* work(bool emulation);
    // A text buffer of a PMC read: null now and then (the export skips
    // that text), else `size` bytes, or where the size sets no limit (0 or
    // less) room for a text taken whole from a reply.
    char* reply_text(int64_t size = 0) {
        if (data.ConsumeIntegralInRange<int>(0, 7) == 0) return nullptr;
        return outl<char>(size > 0 ? size : kReplyText);
    }
    // A text the export sends: null now and then, else up to 511
    // characters (more than one request holds), or now and then one whose
    // length is near an edge: a field's size, or the room of a mailbox.
    char* sent_text() {
        if (data.ConsumeIntegralInRange<int>(0, 7) == 0) return nullptr;
        return sized_text(512);
    }
    char* sized_text(size_t usual) {
        if (data.ConsumeIntegralInRange<int>(0, 7) != 0) return arena.text(usual, data);
        return arena.text_of(static_cast<size_t>(edge(room() + 1)), data);
    }
    // A symbol and comment record (either kind) with its comment pointers
    // laid after it: 0 to 21 of them (the count may also be -1), each text
    // a read's room or a text to send.
    template <typename R>
    R* symcmt(bool read) {
        const int32_t k = data.ConsumeIntegralInRange<int32_t>(-1, 21);
        const int32_t slots = k > 1 ? k : 1;
        R* r = reinterpret_cast<R*>(arena.buffer(offsetof(R, apszComment) + sizeof(char*) * slots, data));
        r->wCmtCount = static_cast<int16_t>(k);
        r->pszSymbol = read ? reply_text() : sent_text();
        char** comments = reinterpret_cast<char**>(reinterpret_cast<uint8_t*>(r) + offsetof(R, apszComment));
        for (int32_t i = 0; i < slots; ++i) comments[i] = read ? reply_text() : sent_text();
        return r;
    }
    const char* text() { return sized_text(256); }
    // Characters whose count another argument gives (a 0 at the end).
    const char* chars() {
        char* p = reinterpret_cast<char*>(arena.buffer(kByteBuffer, data));
        p[kByteBuffer - 1] = '\0';
        return p;
    }
    template <typename T>
    T* bytes() {
        return reinterpret_cast<T*>(arena.buffer(kByteBuffer, data));
    }
};

// What a handle of the input asked for in its own set-ups, noted by the
// set-up rows from their arguments and results (forgotten at the next
// input): the sampling channels (cnc_sdsetchnl, cnc_sdtsetchnl), the
// multiples its start returned, and the garvo channel count.
struct OwnSetup {
    uint16_t channels = 0;
    uint32_t limit[8] = {};
    bool streamed[8] = {};
    uint16_t multiple[8] = {};
    bool multiples_known = false;
    int32_t garvo = -1;  // -1: no start of its own, or one whose count is unsure
};
const OwnSetup& own_setup(uint16_t handle);
void note_sampling_setup(uint16_t handle, int64_t count, const SamplingChannelSetting* channels, int32_t result);
void note_trace_setup(uint16_t handle, int64_t count, int64_t limit, int32_t result);
void note_sampling_clear(uint16_t handle, int32_t result);
void note_sampling_start(uint16_t handle, const uint16_t* multiples, int32_t result);
void note_garvo_start(uint16_t handle, int64_t count, int32_t result);
// How often a sampling read ran, handed samples out (to how many channels)
// and was refused as another handle's (printed by the sequences harness).
struct SamplingCounts {
    uint64_t reads = 0;
    uint64_t delivered = 0;
    uint64_t samples = 0;
    uint64_t not_owner = 0;
};
void note_sampling_read(uint16_t handle, const SamplingChannelBuffer* buffers, int32_t result);
const SamplingCounts& sampling_counts();

struct CallRow {
    const char* name;
    int32_t (*run)(Call& c);
};

const CallRow* call_rows(size_t* count);

// The display rows run on two gateway work areas of node 0 per input, each
// row on the one the input picks (so that what the emulation keeps across
// areas is reached: a stop posted from one and polled from the other): each
// opened (eth_workinit, eth_init) with the machine's own answers at its
// first display row, the emulation opened there too for every row but the
// open itself (with the input's answers or the machine's, as the input
// says), and both closed with the emulation by close_work_area() once the
// input's calls are over, with the emulation's process-wide state put back
// to a process's start, so nothing of them carries into the next input.
GatewayWorkArea* work_area(FuzzedDataProvider& in, bool emulation);
void close_work_area();
// The controller's writes into node 0's display area before a display row
// (in the sequences harness's drawing variant): up to three runs of up to 16
// words at any even place of the area (where it draws: graphic commands and
// their parameters, queued commands, ring bytes, text, registers).
void display_controller_writes(FuzzedDataProvider& in);
// What the emulation keeps for each work area (its fields of the handle)
// and which area holds a posted stop (-1 none, 2 neither of the two): taken
// before a display row, then check_display_areas() after it: the area the
// row did not run on keeps all of its fields, and a stop it posted stays
// pending and its own. Either break is a finding.
struct DisplayAreas {
    struct Own {
        bool tried = false;
        uint32_t block_offset = 0;
        uint32_t block_space = 0, file_position = 0, seen_run_state = 0, file_open = 0, listing_open = 0;
    } own[2];
    int stop_holder = -1;
};
DisplayAreas display_areas();
void check_display_areas(const DisplayAreas& before, const char* row);
// How often a row ran beside the other area's state and beside a stop the
// other area posted (what the seeds reach, printed by the sequences harness).
struct DisplayCrossCounts {
    uint64_t other_kept = 0;
    uint64_t other_file = 0;  // of those, with a file or listing open there
    uint64_t stop_kept = 0;
    uint64_t stop_polled = 0;  // of those, a poll from the other area
};
const DisplayCrossCounts& display_cross_counts();
// A display entry's result: -1 gives its error word (checked against the
// documented results), a byte count within [0, most] gives 0, anything else
// is a finding.
int32_t display_result(const char* entry, int32_t r, uint16_t err, int32_t most = 0);

// The rows of one family (of one header, or the rows by hand): [first, end)
// of call_rows().
struct Family {
    const char* name;
    size_t first;
    size_t end;
};
const std::vector<Family>& call_families();

}  // namespace fz
