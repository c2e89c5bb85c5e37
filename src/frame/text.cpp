#include "src/frame/text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "src/frame/text_tables.h"

namespace frame {
namespace {

using namespace text;

static_assert(kCyrillicCodeTable.size() == 61 && kCyrillicUpperTable.size() == 23);
static_assert(kCentralEuropeanTable.size() == 48 && kLegacyTable8.size() == 21 && kLegacyTable64.size() == 144);
static_assert(kExtensionTables[4].start + (kExtensionTables[4].last_trail - kExtensionTables[4].first_trail + 1) ==
              kExtensionCodeCount);
static_assert(std::size(kKanjiBig5) ==
              static_cast<size_t>(std::end(kKanjiRanges)[-1].start + std::end(kKanjiRanges)[-1].count));

// Shift states: the control byte that selects a set is its state's number.
constexpr uint8_t kBasic = 1;      // 0x10 is a line end here
constexpr uint8_t kBasicPlain = 2;
constexpr uint8_t kBasicOther = 4;
constexpr uint8_t kCentral = 5;
constexpr uint8_t kCyrillicNarrow = 13;
constexpr uint8_t kCyrillic = 14;
constexpr uint8_t kTwoByte = 15;

constexpr uint8_t kControllerLineEnd = 0x10;
constexpr uint8_t kLineEnd = 0x0A;
constexpr uint8_t kDegreeLead = 0x81;
constexpr uint8_t kDegreeTrail = 0x8B;
constexpr uint8_t kDegreeSign = 0xB0;  // single-byte code pages
constexpr uint16_t kFirstDoubleByteCodePage = 932;
constexpr uint16_t kLastDoubleByteCodePage = 950;
constexpr uint16_t kCyrillicCodePage = 1251;
constexpr uint8_t kCyrillicIo = 0xA8;         // what 0xC9 (state 14) and 0xA9 (state 13) give in code page 1251
constexpr uint8_t kCyrillicIoWide = 0xC9;
constexpr uint8_t kCyrillicIoNarrow = 0xA9;
constexpr uint8_t kKanjiLeadFirst = 0x81;
constexpr uint8_t kKanjiLeadLast = 0xEA;
constexpr uint8_t kExtensionLeadFirst = 0xF3;
constexpr uint8_t kExtensionLeadLast = 0xF7;

// Language words that enable the national sets without a code page.
constexpr uint16_t kLanguage8 = 8;
constexpr uint16_t kLanguage16 = 16;
constexpr uint16_t kLanguage64 = 64;

// Last codes the single-byte tables cover.
template <typename Table>
constexpr uint8_t last_of(uint8_t first, const Table& t) {
    return static_cast<uint8_t>(first + t.size() - 1);
}
constexpr uint8_t kCyrillicUpperLast = last_of(kCyrillicUpperFirst, kCyrillicUpperTable);   // 0xB6
constexpr uint8_t kCyrillicLast = last_of(kCyrillicFirst, kCyrillicCodeTable);              // 0xFC
constexpr uint8_t kCyrillicNarrowLast = last_of(kCyrillicNarrowFirst, kCyrillicCodeTable);  // 0xDC
constexpr uint8_t kCentralLast = last_of(kCentralFirst, kCentralEuropeanTable);             // 0xF7
constexpr uint8_t kLegacy8Last = last_of(kLegacy8First, kLegacyTable8);                     // 0xE4
constexpr uint8_t kLegacy64Last = last_of(kLegacy64First, kLegacyTable64);                  // 0xEF
constexpr uint8_t kCyrillicNarrowSpaceLast = 0xDF;  // 0xDD to 0xDF have no letter
constexpr uint8_t kCyrillicNarrowBlockFirst = 0xC0;  // language 16 maps the upper block only

bool in(uint8_t c, uint8_t first, uint8_t last) { return c >= first && c <= last; }

bool is_shift_byte(uint8_t c) {
    return c == kBasic || c == kBasicPlain || c == kBasicOther || c == kCentral || c == kCyrillicNarrow ||
           c == kCyrillic || c == kTwoByte;
}

// The destination and what has been written into it. The loops run only
// while count < size, and a pair is written only after room(2).
struct Output {
    uint8_t* bytes;
    uint32_t size;
    uint32_t count;
    bool room(uint32_t n) const { return size - count >= n; }
    void put(uint8_t c) { bytes[count++] = c; }
    void put_pair(uint16_t code) {
        bytes[count++] = static_cast<uint8_t>(code >> 8);
        bytes[count++] = static_cast<uint8_t>(code);
    }
};

uint8_t central_short(uint8_t c) {
    for (const ShortRow& r : kCentralShortList) {
        if (r.code == c) return r.value;
    }
    return kSpace;
}

uint16_t extension_code(uint8_t lead, uint8_t trail) {
    const ExtensionTable& t = kExtensionTables[lead - kExtensionLeadFirst];
    if (!in(trail, t.first_trail, t.last_trail)) return kNoCharacter;
    return kExtensionCodes[t.start + (trail - t.first_trail)];
}

uint32_t convert_with_code_page(const LibHandle* h, const uint8_t* src, uint32_t length, Output& out) {
    const uint16_t cp = h->wCodePage;
    const uint16_t language = h->wLibOpt6;
    uint8_t state = kBasic;
    uint32_t i = 0;
    while (i < length && out.count < out.size) {
        const uint8_t c = src[i];
        if (c == 0) {
            out.bytes[out.count] = 0;  // the terminator is not counted
            break;
        }
        if (is_shift_byte(c)) {
            state = c;
            ++i;
            continue;
        }
        // The second byte of a pair must lie inside the text: a 0 ends the
        // text, and what follows it is not the controller's.
        const bool has_trail = i + 1 < length && src[i + 1] != 0;
        const bool basic_two = state == kBasic || state == kBasicPlain;
        switch (state) {
            case kBasic:
            case kBasicPlain:
            case kBasicOther:
                if (basic_two && language != kLanguageBig5 && c == kDegreeLead && i + 1 < length &&
                    src[i + 1] == kDegreeTrail) {
                    if (cp >= kFirstDoubleByteCodePage && cp <= kLastDoubleByteCodePage) {
                        if (!out.room(2)) return out.count;
                        out.put(kDegreeLead);
                        out.put(kDegreeTrail);
                    } else {
                        out.put(kDegreeSign);
                    }
                    i += 2;
                    continue;
                }
                if (basic_two && language == kLanguageBig5 && in(c, kKanjiLeadFirst, kKanjiLeadLast)) {
                    if (!has_trail) {
                        ++i;  // a lead byte without its trail: dropped
                        continue;
                    }
                    if (!out.room(2)) return out.count;
                    out.put_pair(lookup_kanji_big5(static_cast<uint16_t>((c << 8) | src[i + 1])));
                    i += 2;
                    continue;
                }
                out.put(state == kBasic && c == kControllerLineEnd ? kLineEnd : c);
                break;
            case kCyrillic:
                if (in(c, kCyrillicUpperFirst, kCyrillicUpperLast)) {
                    out.put(kCyrillicUpperTable[c - kCyrillicUpperFirst]);
                } else if (in(c, kCyrillicFirst, kCyrillicLast)) {
                    out.put(cp == kCyrillicCodePage && c == kCyrillicIoWide ? kCyrillicIo
                                                                             : kCyrillicCodeTable[c - kCyrillicFirst]);
                } else {
                    out.put(c);
                }
                break;
            case kCentral:
                if (in(c, kCentralShortFirst, kCentralFirst - 1)) {
                    out.put(central_short(c));
                } else if (in(c, kCentralFirst, kCentralLast)) {
                    out.put(kCentralEuropeanTable[c - kCentralFirst]);
                } else {
                    out.put(c);
                }
                break;
            case kCyrillicNarrow:
                if (in(c, kCyrillicNarrowFirst, kCyrillicNarrowLast)) {
                    out.put(cp == kCyrillicCodePage && c == kCyrillicIoNarrow
                                ? kCyrillicIo
                                : kCyrillicCodeTable[c - kCyrillicNarrowFirst]);
                } else if (in(c, kCyrillicNarrowLast + 1, kCyrillicNarrowSpaceLast)) {
                    out.put(kSpace);
                } else {
                    out.put(c);
                }
                break;
            case kTwoByte:
                if (in(c, kExtensionLeadFirst, kExtensionLeadLast)) {
                    if (!has_trail) {
                        ++i;
                        continue;
                    }
                    if (!out.room(2)) return out.count;
                    out.put_pair(extension_code(c, src[i + 1]));
                    i += 2;
                    continue;
                }
                out.put(c);
                break;
        }
        ++i;
    }
    return out.count;
}

// A data byte of the conversion without a code page (option 4 set).
uint8_t legacy_data_byte(uint8_t state, uint16_t language, uint8_t c) {
    if (state == kCentral && c >= kCentralShortFirst) {
        if (language == kLanguage8) {
            return in(c, kLegacy8First, kLegacy8Last) ? kLegacyTable8[c - kLegacy8First]
                                                                                  : kSpace;
        }
        if (language == kLanguage16) return c < kCentralFirst ? central_short(c) : kSpace;
        return in(c, kLegacy64First, kLegacy64Last) ? kLegacyTable64[c - kLegacy64First]
                                                                                 : kSpace;
    }
    if (state == kCyrillic && c >= kCyrillicUpperFirst) {
        if (language == kLanguage8) {
            if (in(c, kCyrillicUpperFirst, kCyrillicUpperLast)) {
                return kCyrillicUpperTable[c - kCyrillicUpperFirst];
            }
            return c == kCyrillicIoWide ? kCyrillicIo : kSpace;
        }
        return in(c, kCyrillicFirst, kCyrillicLast) ? kCyrillicCodeTable[c - kCyrillicFirst]
                                                                                     : kSpace;
    }
    if (state == kCyrillicNarrow && in(c, kCyrillicNarrowFirst, kCyrillicNarrowSpaceLast)) {
        if (language == kLanguage8) return c == kCyrillicIoNarrow ? kCyrillicIo : kSpace;
        if (language == kLanguage16) return in(c, kCyrillicNarrowBlockFirst, kCyrillicNarrowLast) ? kCyrillicCodeTable[c - kCyrillicNarrowBlockFirst] : kSpace;
        return in(c, kCyrillicNarrowFirst, kCyrillicNarrowLast) ? kCyrillicCodeTable[c - kCyrillicNarrowFirst] : kSpace;
    }
    return state == kBasic && c == kControllerLineEnd ? kLineEnd : c;
}

uint32_t convert_without_code_page(const LibHandle* h, const uint8_t* src, uint32_t length, Output& out) {
    if (h->cLibOpt4 == 0) {
        const uint32_t n = std::min(length, out.size);
        std::memcpy(out.bytes, src, n);
        return n;
    }
    const uint16_t language = h->wLibOpt6;
    const bool national = language == kLanguage8 || language == kLanguage16 || language == kLanguage64;
    uint8_t state = kBasic;
    for (uint32_t i = 0; i < length && out.count < out.size; ++i) {
        const uint8_t c = src[i];
        if (c == 0 && state == kBasic) break;  // no terminator in this form
        if (c == kBasic || c == kBasicPlain || (national && (c == kCentral || c == kCyrillicNarrow || c == kCyrillic))) {
            state = c;
            continue;
        }
        out.put(legacy_data_byte(state, language, c));
    }
    return out.count;
}

}  // namespace

uint16_t lookup_kanji_big5(uint16_t code) {
    const KanjiRange* end = std::end(kKanjiRanges);
    const KanjiRange* r = std::upper_bound(std::begin(kKanjiRanges), end, code,
                                           [](uint16_t c, const KanjiRange& k) { return c < k.first_code; });
    if (r == std::begin(kKanjiRanges)) return kNoCharacter;
    --r;
    const uint32_t index = static_cast<uint32_t>(code - r->first_code);
    return index < r->count ? kKanjiBig5[r->start + index] : kNoCharacter;
}

uint32_t convert_kanji_big5(const LibHandle*, uint16_t code, uint8_t* destination, uint32_t destination_size) {
    if (destination == nullptr || destination_size < 2) return 0;
    Output out{destination, destination_size, 0};
    out.put_pair(lookup_kanji_big5(code));
    return out.count;
}

uint32_t convert_cnc_text(const LibHandle* h, const uint8_t* source, uint32_t source_length, uint8_t* destination,
                          uint32_t destination_size) {
    if (source == nullptr || destination == nullptr) return 0;
    Output out{destination, destination_size, 0};
    if (h->wCodePage != 0) return convert_with_code_page(h, source, source_length, out);
    return convert_without_code_page(h, source, source_length, out);
}

}  // namespace frame
