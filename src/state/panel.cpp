#include "src/state/panel.h"

#include <algorithm>
#include <cstring>

#include "nclink_cnc.h"
#include "src/capabilities/capabilities.h"
#include "src/datatables/catalogue.h"
#include "src/datatables/queries.h"
#include "src/frame/answer_records.h"
#include "src/frame/guard.h"
#include "src/frame/mailbox.h"
#include "src/frame/node_context.h"
#include "src/frame/results.h"
#include "src/frame/session.h"

namespace state {
namespace {

constexpr uint16_t kCmdReadPanel = 0x101A;
constexpr uint16_t kCmdWritePanel = 0x2018;
constexpr uint16_t kCmdReadGeneral = 0x101B;
constexpr uint16_t kCmdWriteGeneral = 0x2019;
constexpr uint16_t kCmdReadName = 0x1022;
constexpr uint16_t kCmdWriteName = 0x2028;
constexpr uint16_t kCmdReadMenu = 0x1021;
constexpr uint16_t kCmdWriteMenu = 0x2027;
constexpr uint16_t kParamPanelWords = 7200;
constexpr uint32_t kAllBits = 0xFFFFFFFFu;
constexpr uint32_t kNoPosition = 0xFFFF;

enum class Encoding { kPlain, kMode, kOffsetOne, kOverride, kTenths };

struct PanelWord {
    uint16_t signal;  // controller signal index: request argument and answer slot
    Encoding encoding;
};

// Word w is selected by mask bit w and reported as detail number w.
constexpr PanelWord kPanelWordTable[kPanelWords] = {
    {0, Encoding::kMode},     {11, Encoding::kOffsetOne}, {12, Encoding::kPlain}, {1, Encoding::kPlain},
    {8, Encoding::kOverride}, {9, Encoding::kTenths},     {10, Encoding::kTenths}, {4, Encoding::kPlain},
    {3, Encoding::kPlain},    {5, Encoding::kPlain},      {6, Encoding::kPlain},   {7, Encoding::kPlain},
    {2, Encoding::kPlain},
};

constexpr uint32_t kModeFromCnc[8] = {2, 1, 6, 0, 4, 3, 7, 5};
constexpr uint32_t kModeToCnc[8] = {3, 1, 0, 5, 4, 7, 2, 6};

constexpr int32_t kOverrideScale[] = {0,    10,   14,   20,   27,   37,    52,    72,    100,
                                      140,  200,  270,  370,  520,  720,   1000,  1400,  2000,
                                      2700, 3700, 5200, 7200, 10000, 14000, 20000};
constexpr uint32_t kOverrideSteps = sizeof kOverrideScale / sizeof kOverrideScale[0];

// The parameter 7200 bits and the panel words each offers.
struct ConfigBit {
    uint8_t bit;
    uint16_t words;
};
constexpr ConfigBit kConfigBits[] = {{0x01, 0x0001}, {0x04, 0x0006}, {0x08, 0x0078},
                                     {0x10, 0x0780}, {0x20, 0x0800}, {0x40, 0x1000}};

uint16_t word_from_cnc(Encoding e, uint32_t v) {
    switch (e) {
        case Encoding::kMode: return static_cast<uint16_t>(mode_position_from_cnc(v));
        case Encoding::kOffsetOne: return static_cast<uint16_t>(v - 1);
        case Encoding::kOverride: return static_cast<uint16_t>(override_step_from_value(static_cast<int32_t>(v)));
        case Encoding::kTenths: return static_cast<uint16_t>(static_cast<int32_t>(v) / 10);
        case Encoding::kPlain: break;
    }
    return static_cast<uint16_t>(v);
}

uint32_t word_to_cnc(Encoding e, uint16_t w) {
    switch (e) {
        case Encoding::kMode: return mode_position_to_cnc(w);
        case Encoding::kOffsetOne: return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(w)) + 1);
        case Encoding::kOverride: return override_value_from_step(w);
        case Encoding::kTenths: return static_cast<uint32_t>(w) * 10;
        case Encoding::kPlain: break;
    }
    return w;
}

uint32_t general_signal_count(LibHandle* h) {
    const PathRecord* p = frame::get_path_record(h);
    return p != nullptr ? std::min<uint32_t>(p->wParam9928Word, kGeneralSignalsMax) : 0;
}

bool selected(uint32_t mask, uint32_t i) { return (mask >> i) & 1u; }

// Answers of one u32 per signal or switch, bit i set for each nonzero one.
int16_t read_flag_words(LibHandle* h, uint16_t command, uint32_t count, uint32_t mask, uint32_t* bits) {
    uint32_t staged[kGeneralSignalsMax] = {};
    frame::MailboxRequest r = frame::make_request(0, command, 0, count - 1);
    const int16_t result = frame::exchange_request(h, &r, staged, 4 * count);
    if (result != frame::kOk) return result;
    uint32_t out = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (selected(mask, i) && staged[i] != 0) out |= 1u << i;
    }
    *bits = out;
    return frame::kOk;
}

}  // namespace

uint32_t mode_position_from_cnc(uint32_t value) { return value < 8 ? kModeFromCnc[value] : kNoPosition; }
uint32_t mode_position_to_cnc(uint32_t position) { return position < 8 ? kModeToCnc[position] : kNoPosition; }

uint32_t override_value_from_step(uint32_t step) {
    return step < kOverrideSteps ? static_cast<uint32_t>(kOverrideScale[step]) : kAllBits;
}

uint32_t override_step_from_value(int32_t value) {
    uint32_t step = 0;
    while (step + 1 < kOverrideSteps && kOverrideScale[step + 1] <= value) ++step;
    return step;
}

int16_t read_panel_signals(LibHandle* h, uint16_t mask, uint16_t words[kPanelWords]) {
    frame::reset_call_context(h);
    uint32_t staged[kPanelWords] = {};
    frame::MailboxRequest r = frame::make_request(0, kCmdReadPanel);
    const int16_t result = frame::exchange_request(h, &r, staged, sizeof staged);
    if (result != frame::kOk) return result;
    for (uint32_t w = 0; w < kPanelWords; ++w) {
        if (selected(mask, w)) words[w] = word_from_cnc(kPanelWordTable[w].encoding, staged[kPanelWordTable[w].signal]);
    }
    return frame::kOk;
}

int16_t write_panel_signal(LibHandle* h, uint16_t signal, uint32_t value) {
    frame::reset_call_context(h);
    frame::MailboxRequest r = frame::make_request(1, kCmdWritePanel, signal, 0, frame::kPayloadU32, 1);
    const int16_t result = frame::exchange_request(h, &r, &value, sizeof value);
    if (result == frame::kBadData) {
        uint16_t word = 0xFFFF;
        for (uint16_t w = 0; w < kPanelWords; ++w) {
            if (kPanelWordTable[w].signal == signal) word = w;
        }
        h->DetailError.wNumber = word;
    }
    return result;
}

int16_t write_panel_signals(LibHandle* h, uint16_t mask, const uint16_t words[kPanelWords]) {
    frame::reset_call_context(h);
    for (uint32_t w = 0; w < kPanelWords; ++w) {
        if (!selected(mask, w)) continue;
        const PanelWord& p = kPanelWordTable[w];
        const int16_t r = write_panel_signal(h, p.signal, word_to_cnc(p.encoding, words[w]));
        if (r != frame::kOk) return r;
    }
    return frame::kOk;
}

int16_t read_panel_general_signals(LibHandle* h, uint16_t mask, uint16_t* bits) {
    frame::reset_call_context(h);
    const uint32_t g = general_signal_count(h);
    if (g < 1) return frame::kNoCapability;
    uint32_t out = 0;
    const int16_t r = read_flag_words(h, kCmdReadGeneral, g, mask, &out);
    if (r == frame::kOk) *bits = static_cast<uint16_t>(out);
    return r;
}

int16_t write_panel_general_signals(LibHandle* h, uint16_t mask, uint16_t values) {
    frame::reset_call_context(h);
    const uint32_t g = general_signal_count(h);
    if (g < 1) return frame::kNoCapability;
    for (uint32_t i = 0; i < g; ++i) {
        if (!selected(mask, i)) continue;
        uint32_t value = selected(values, i) ? 1 : 0;
        frame::MailboxRequest r = frame::make_request(1, kCmdWriteGeneral, i, i, frame::kPayloadU32, 1);
        const int16_t result = frame::exchange_request(h, &r, &value, sizeof value);
        if (result != frame::kOk) return result;
    }
    return frame::kOk;
}

int16_t read_panel_signal_names(LibHandle* h, uint16_t mask, uint8_t* names) {
    frame::reset_call_context(h);
    const uint32_t g = general_signal_count(h);
    if (g < 1) return frame::kNoCapability;
    for (uint32_t i = 0; i < g; ++i) {
        if (!selected(mask, i)) continue;
        uint8_t staged[kSignalNameBytes] = {};
        frame::MailboxRequest r = frame::make_request(0, kCmdReadName, i);
        const int16_t result = frame::exchange_request(h, &r, staged, sizeof staged);
        if (result != frame::kOk) return result;
        const uint32_t n = frame::answer_records(r, 1, kSignalNameBytes);
        std::memcpy(names + kSignalNameBytes * i, staged, n);
    }
    return frame::kOk;
}

int16_t write_panel_signal_names(LibHandle* h, uint16_t mask, const uint8_t* names) {
    frame::reset_call_context(h);
    const uint32_t g = general_signal_count(h);
    if (g < 1) return frame::kNoCapability;
    for (uint32_t i = 0; i < g; ++i) {
        if (!selected(mask, i)) continue;
        uint8_t payload[kSignalNameBytes];
        std::memcpy(payload, names + kSignalNameBytes * i, sizeof payload);
        frame::MailboxRequest r =
            frame::make_request(1, kCmdWriteName, i, 0, frame::kPayloadBytes4, kSignalNameBytes);
        const int16_t result = frame::exchange_request(h, &r, payload, sizeof payload);
        if (result != frame::kOk) return result;
    }
    return frame::kOk;
}

int16_t read_panel_signal_config(LibHandle* h, uint16_t out[2]) {
    frame::reset_call_context(h);
    const PathRecord* p = frame::get_path_record(h);
    if (p == nullptr || p->cParam9928Flag == 0) return frame::kNoCapability;
    uint8_t values[dt::kPrmMapSlots] = {};
    if (dt::read_prm_byte_array(h, kParamPanelWords, values, dt::kPrmMapSlots) != dt::kPrmReaderDone) {
        return frame::kControllerData;
    }
    uint16_t words = 0;
    for (const ConfigBit& c : kConfigBits) {
        if (values[0] & c.bit) words |= c.words;
    }
    out[0] = words;
    out[1] = static_cast<uint16_t>(general_signal_count(h));
    return frame::kOk;
}

int16_t read_menu_switches(LibHandle* h, uint32_t* mask) {
    frame::reset_call_context(h);
    return read_flag_words(h, kCmdReadMenu, kMenuSwitches, 0xFFFF, mask);
}

// One request per run of neighbouring selected switches.
int16_t write_menu_switches(LibHandle* h, uint32_t mask, uint32_t values) {
    frame::reset_call_context(h);
    uint32_t payload[kMenuSwitches];
    uint32_t first = 0, n = 0;
    for (uint32_t i = 0; i < kMenuSwitches; ++i) {
        if (!selected(mask, i)) continue;
        if (n == 0) first = i;
        payload[n++] = selected(values, i) ? 1 : 0;
        if (i + 1 < kMenuSwitches && selected(mask, i + 1)) continue;
        frame::MailboxRequest r = frame::make_request(1, kCmdWriteMenu, first, i, frame::kPayloadU32, n);
        const int16_t result = frame::exchange_request(h, &r, payload, 4 * n);
        if (result != frame::kOk) return result;
        n = 0;
    }
    return frame::kOk;
}

}  // namespace state

using frame::guarded;

namespace {

// The general-signal records of 8 and 16 signals share the mask at +2 and
// differ in the width of their values at +4: the 8-signal form keeps the
// low byte, and its write widens that byte as a signed value, so bit 7 also
// stands for signals 8 to 15 when the mask selects them.
void store_values(GeneralSignalRecord* r, uint16_t bits) { r->cValues = static_cast<uint8_t>(bits); }
void store_values(GeneralSignalRecord2* r, uint16_t bits) { r->wValues = bits; }
uint16_t values_of(const GeneralSignalRecord* r) {
    return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(r->cValues)));
}
uint16_t values_of(const GeneralSignalRecord2* r) { return r->wValues; }

template <typename Record>
int16_t read_general(uint16_t handle, uint32_t flags, uint16_t mask, Record* record) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint16_t bits = 0;
        const int16_t r = state::read_panel_general_signals(h, mask, &bits);
        if (r != frame::kOk) return r;
        record->wMask = mask;
        store_values(record, bits);
        return frame::kOk;
    });
}

template <typename Record>
int16_t write_general(uint16_t handle, uint32_t flags, const Record* record) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        return state::write_panel_general_signals(h, record->wMask, values_of(record));
    });
}

// Name records of 8 and 16 slots of 9 bytes; the staging holds every name
// the mask can select.
template <size_t Slots, typename Record>
int16_t read_names(uint16_t handle, uint32_t flags, uint16_t mask, Record* record) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint8_t staged[state::kGeneralSignalsMax * state::kSignalNameBytes] = {};
        const int16_t r = state::read_panel_signal_names(h, mask, staged);
        if (r != frame::kOk) return r;
        for (size_t i = 0; i < Slots; ++i) {
            std::memcpy(record->cNames[i], staged + state::kSignalNameBytes * i, state::kSignalNameBytes);
            record->cNames[i][state::kSignalNameBytes] = 0;
        }
        record->wMask = mask;
        return frame::kOk;
    });
}

template <size_t Slots, typename Record>
int16_t write_names(uint16_t handle, uint32_t flags, const Record* record) {
    return guarded(handle, flags, [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint8_t staged[state::kGeneralSignalsMax * state::kSignalNameBytes] = {};
        for (size_t i = 0; i < Slots; ++i) {
            std::memcpy(staged + state::kSignalNameBytes * i, record->cNames[i], state::kSignalNameBytes);
        }
        return state::write_panel_signal_names(h, record->wMask, staged);
    });
}

}  // namespace

extern "C" {

NCL_API int16_t cnc_rdopnlsgnl(uint16_t handle, uint16_t mask, PanelSignalRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_rdopnlsgnl), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint16_t words[state::kPanelWords] = {};
        const int16_t r = state::read_panel_signals(h, mask, words);
        if (r != frame::kOk) return r;
        record->wMask = mask;
        std::copy_n(words, state::kPanelWords, record->wWords);
        return frame::kOk;
    });
}

NCL_API int16_t cnc_wropnlsgnl(uint16_t handle, const PanelSignalRecord* record) {
    return guarded(handle, NCL_GUARD(cnc_wropnlsgnl), [&](LibHandle* h) -> int16_t {
        if (record == nullptr) return frame::kBadData;
        uint16_t words[state::kPanelWords];
        std::copy_n(record->wWords, state::kPanelWords, words);
        return state::write_panel_signals(h, record->wMask, words);
    });
}

NCL_API int16_t cnc_rdopnlgnrl(uint16_t handle, uint16_t mask, GeneralSignalRecord* record) {
    return read_general(handle, NCL_GUARD(cnc_rdopnlgnrl), mask, record);
}

NCL_API int16_t cnc_rdopnlgnrl2(uint16_t handle, uint16_t mask, GeneralSignalRecord2* record) {
    return read_general(handle, NCL_GUARD(cnc_rdopnlgnrl2), mask, record);
}

NCL_API int16_t cnc_wropnlgnrl(uint16_t handle, const GeneralSignalRecord* record) {
    return write_general(handle, NCL_GUARD(cnc_wropnlgnrl), record);
}

NCL_API int16_t cnc_wropnlgnrl2(uint16_t handle, const GeneralSignalRecord2* record) {
    return write_general(handle, NCL_GUARD(cnc_wropnlgnrl2), record);
}

NCL_API int16_t cnc_rdopnlgsname(uint16_t handle, uint16_t mask, SignalNameRecord* record) {
    return read_names<8>(handle, NCL_GUARD(cnc_rdopnlgsname), mask, record);
}

NCL_API int16_t cnc_rdopnlgsname2(uint16_t handle, uint16_t mask, SignalNameRecord2* record) {
    return read_names<16>(handle, NCL_GUARD(cnc_rdopnlgsname2), mask, record);
}

NCL_API int16_t cnc_wropnlgsname(uint16_t handle, const SignalNameRecord* record) {
    return write_names<8>(handle, NCL_GUARD(cnc_wropnlgsname), record);
}

NCL_API int16_t cnc_wropnlgsname2(uint16_t handle, const SignalNameRecord2* record) {
    return write_names<16>(handle, NCL_GUARD(cnc_wropnlgsname2), record);
}

NCL_API int16_t cnc_rdmenuswitch(uint16_t handle, uint16_t* switches) {
    return guarded(handle, NCL_GUARD(cnc_rdmenuswitch), [&](LibHandle* h) -> int16_t {
        if (switches == nullptr) return frame::kBadData;
        uint32_t mask = 0;
        const int16_t r = state::read_menu_switches(h, &mask);
        if (r == frame::kOk) *switches = static_cast<uint16_t>(mask);
        return r;
    });
}

NCL_API int16_t cnc_wrmenuswitch(uint16_t handle, int16_t mask, int16_t values) {
    return guarded(handle, NCL_GUARD(cnc_wrmenuswitch), [&](LibHandle* h) {
        return state::write_menu_switches(h, static_cast<uint16_t>(mask), static_cast<uint16_t>(values));
    });
}

}  // extern "C"
