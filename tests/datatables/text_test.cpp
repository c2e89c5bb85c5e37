// Controller text into the PC's code page: the shift states, the degree
// sign, two-byte codes, the conversion without a code page, and that nothing
// is ever written past the destination.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "src/frame/libhandle.h"
#include "src/frame/text.h"

namespace {

using Bytes = std::vector<uint8_t>;

// All other fields of the handle are zero. No controller or open connection is involved; the
// conversion runs on these three settings alone.
LibHandle settings(uint16_t code_page, uint16_t language, uint8_t option4) {
    LibHandle h{};
    h.wCodePage = code_page;
    h.wLibOpt6 = language;
    h.cLibOpt4 = option4;
    return h;
}

std::string hex(const uint8_t* p, size_t n) {
    std::string s;
    // Two digits, the space and the terminating zero take exactly four bytes.
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X ", p[i]);
        s += b;
    }
    return s;
}

// None of the expected outputs in kCases contains this value, so finding it means that the byte
// was not written.
constexpr uint8_t kUntouched = 0xEE;

struct TextCase {
    const char* name;
    // 0 selects the conversion without a code page, where the language decides which national
    // shifts are recognised. The other values change single results: the degree pair gives 0xB0
    // under 1252 but stays two bytes under 932.
    uint16_t code_page;
    // With a code page set, 32 turns on the two-byte codes into Big5. With code page 0, the rows
    // use 8, 16 and 64 to choose what states 5, 13 and 14 give: in state 14, 0xA0 becomes 0xC1
    // under language 8 and a space under 16.
    uint16_t language;
    // With code page 0, a cleared option copies every byte unchanged, shift codes and zeros
    // included, up to the destination size.
    uint8_t option4;
    Bytes source;
    // A two-byte result is written whole or not at all. With size 2 and one byte already used, the
    // conversion stops with result 1 and leaves the second byte untouched.
    uint32_t size;  // of the destination
    // Can be one byte longer than result. With a code page, a 0 in the source is written but not
    // counted: 0x41 0x00 lands in the destination with result 1. Without one, a 0 in state 1 ends
    // the text and is not written, while in state 2 it is plain data.
    Bytes written;  // what lands in the destination, terminator included
    uint32_t result;
};

// A conversion starts in state 1. The codes 0x01, 0x02, 0x04, 0x05, 0x0D, 0x0E and 0x0F switch the
// state and give no output where they are recognised; otherwise they pass through as data. Take
// the source 0x0F 0x01 0x10 with code page 1252: the first two bytes only shift, to state 15 and
// back to 1, and 0x10 then becomes the line end 0x0A, so the result is 1.
const TextCase kCases[] = {
    // The basic sets.
    {"empty source", 1252, 0, 1, {}, 8, {}, 0},
    {"0 ends the text, its terminator is not counted", 1252, 0, 1, {0x41, 0x00, 0x42}, 8, {0x41, 0x00}, 1},
    {"destination of 0 bytes", 1252, 0, 1, {0x41, 0x42}, 0, {}, 0},
    {"a full destination gets no terminator", 1252, 0, 1, {0x41, 0x42, 0x00}, 2, {0x41, 0x42}, 2},
    {"line end in state 1", 1252, 0, 1, {0x41, 0x10}, 8, {0x41, 0x0A}, 2},
    {"0x10 stays in state 2", 1252, 0, 1, {0x02, 0x10}, 8, {0x10}, 1},
    {"0x10 stays in state 4", 1252, 0, 1, {0x04, 0x10}, 8, {0x10}, 1},
    // Degree sign.
    {"degree in code page 1252", 1252, 0, 1, {0x81, 0x8B}, 8, {0xB0}, 1},
    {"degree in code page 932", 932, 0, 1, {0x81, 0x8B}, 8, {0x81, 0x8B}, 2},
    {"degree in code page 950, state 2", 950, 0, 1, {0x02, 0x81, 0x8B}, 8, {0x81, 0x8B}, 2},
    {"degree in 932 without room for two", 932, 0, 1, {0x41, 0x81, 0x8B}, 2, {0x41}, 1},
    {"no degree rule in state 4", 1252, 0, 1, {0x04, 0x81, 0x8B}, 8, {0x81, 0x8B}, 2},
    {"0x81 alone is a byte", 1252, 0, 1, {0x81, 0x41}, 8, {0x81, 0x41}, 2},
    // Language 32: two-byte codes into Big5.
    {"0x8ECA into Big5", 936, 32, 1, {0x8E, 0xCA}, 8, {0xBC, 0x67}, 2},
    {"0x976C into Big5", 936, 32, 1, {0x97, 0x6C}, 8, {0xBC, 0xCB}, 2},
    {"degree goes through the table with language 32", 932, 32, 1, {0x81, 0x8B}, 8, {0xA2, 0x58}, 2},
    {"a code outside every range gives two spaces", 1252, 32, 1, {0xE0, 0x40}, 8, {0x20, 0x20}, 2},
    {"lead byte at the end of the source", 1252, 32, 1, {0x41, 0x8E}, 8, {0x41}, 1},
    {"lead byte with room for one byte", 1252, 32, 1, {0x41, 0x8E, 0xCA}, 2, {0x41}, 1},
    {"lead byte before the terminator is dropped", 1252, 32, 1, {0x8E, 0x00, 0x8E, 0xCA}, 8, {0x00}, 0},
    {"no two-byte codes in state 4", 1252, 32, 1, {0x04, 0x8E, 0xCA}, 8, {0x8E, 0xCA}, 2},
    // Cyrillic, state 14.
    {"Cyrillic letters", 1251, 0, 1, {0x0E, 0xC0, 0xC1, 0xC2, 0xC3}, 8, {0xC0, 0xC1, 0xC3, 0xC2}, 4},
    {"Cyrillic capitals", 1251, 0, 1, {0x0E, 0xA0, 0xA3, 0xB6}, 8, {0xC1, 0xC6, 0xB6}, 3},
    {"0xC9 is Io in code page 1251", 1251, 0, 1, {0x0E, 0xC9}, 8, {0xA8}, 1},
    {"0xC9 through the table elsewhere", 1252, 0, 1, {0x0E, 0xC9}, 8, {0xC9}, 1},
    {"other codes of state 14 unchanged", 1251, 0, 1, {0x0E, 0x41, 0xB7, 0xFD}, 8, {0x41, 0xB7, 0xFD}, 3},
    // Central European, state 5.
    {"short list and spaces below 0xC8", 1250, 0, 1, {0x05, 0x6B, 0x61, 0xBE, 0xC7}, 8, {0xD0, 0x20, 0xB5, 0x20}, 4},
    {"Central European table", 1250, 0, 1, {0x05, 0xC8, 0xC9, 0xCA, 0xF7}, 8, {0x81, 0xAA, 0x8A, 0xF7}, 4},
    {"other codes of state 5 unchanged", 1250, 0, 1, {0x05, 0x41, 0xF8}, 8, {0x41, 0xF8}, 2},
    // Narrow Cyrillic, state 13.
    {"narrow Cyrillic", 1251, 0, 1, {0x0D, 0xA0, 0xA3, 0xDC}, 8, {0xC0, 0xC2, 0xFC}, 3},
    {"0xA9 is Io in code page 1251", 1251, 0, 1, {0x0D, 0xA9}, 8, {0xA8}, 1},
    {"0xDD to 0xDF give spaces", 1251, 0, 1, {0x0D, 0xDD, 0xDF, 0xE0}, 8, {0x20, 0x20, 0xE0}, 3},
    // Extension codes, state 15.
    {"extension code without a character", 1252, 0, 1, {0x0F, 0xF3, 0xC2}, 8, {0x20, 0x20}, 2},
    {"extension trail outside its table", 1252, 0, 1, {0x0F, 0xF3, 0x41, 0xF7, 0xAE}, 8, {0x20, 0x20, 0x20, 0x20}, 4},
    {"extension lead at the end of the source", 1252, 0, 1, {0x0F, 0x41, 0xF4}, 8, {0x41}, 1},
    {"extension lead with room for one byte", 1252, 0, 1, {0x0F, 0x41, 0xF4, 0x40}, 2, {0x41}, 1},
    {"other codes of state 15 unchanged", 1252, 0, 1, {0x0F, 0x41, 0xF8}, 8, {0x41, 0xF8}, 2},
    {"the state starts again at 1", 1252, 0, 1, {0x0F, 0x01, 0x10}, 8, {0x0A}, 1},
    // Without a code page.
    {"option 4 clear copies bytes as they are", 0, 0, 0, {0x01, 0x41, 0x00, 0x10}, 8, {0x01, 0x41, 0x00, 0x10}, 4},
    {"option 4 clear stops at the destination size", 0, 0, 0, {0x01, 0x41, 0x00, 0x10}, 2, {0x01, 0x41}, 2},
    {"0 ends state 1 without a terminator", 0, 0, 1, {0x01, 0x41, 0x10, 0x00, 0x42}, 8, {0x41, 0x0A}, 2},
    {"0 is data in state 2", 0, 0, 1, {0x02, 0x41, 0x00, 0x42}, 8, {0x41, 0x00, 0x42}, 3},
    {"national shifts are data without their language", 0, 0, 1, {0x05, 0x6B, 0x0F, 0x04}, 8, {0x05, 0x6B, 0x0F, 0x04}, 4},
    {"no degree rule", 0, 0, 1, {0x81, 0x8B}, 8, {0x81, 0x8B}, 2},
    {"language 8, state 5", 0, 8, 1, {0x05, 0xD0, 0xE4, 0x60, 0x41}, 8, {0xD0, 0xE4, 0x20, 0x41}, 4},
    {"language 16, state 5", 0, 16, 1, {0x05, 0x6B, 0x61, 0xC8}, 8, {0xD0, 0x20, 0x20}, 3},
    {"language 64, state 5", 0, 64, 1, {0x05, 0x60, 0xEF, 0xF0}, 8, {0x60, 0xEF, 0x20}, 3},
    {"language 8, state 14", 0, 8, 1, {0x0E, 0xA0, 0xC9, 0xC0, 0x41}, 8, {0xC1, 0xA8, 0x20, 0x41}, 4},
    {"language 16, state 14", 0, 16, 1, {0x0E, 0xC2, 0xA0}, 8, {0xC3, 0x20}, 2},
    {"language 8, state 13", 0, 8, 1, {0x0D, 0xA9, 0xA0, 0xE0}, 8, {0xA8, 0x20, 0xE0}, 3},
    {"language 16, state 13", 0, 16, 1, {0x0D, 0xC2, 0xA0}, 8, {0xC3, 0x20}, 2},
    {"language 64, state 13", 0, 64, 1, {0x0D, 0xA2, 0xDD}, 8, {0xC3, 0x20}, 2},
};

TEST(ControllerText, ConvertsEachCase) {
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const LibHandle h = settings(c.code_page, c.language, c.option4);
        // Larger than the largest size in the table, 8, so a write past the size given to the
        // conversion still lands inside the array, where the loop below finds it.
        uint8_t out[32];
        std::memset(out, kUntouched, sizeof out);
        const uint32_t r = frame::convert_cnc_text(&h, c.source.data(), static_cast<uint32_t>(c.source.size()), out, c.size);
        EXPECT_EQ(r, c.result);
        // Compared as hex text, so that a failure prints the whole byte sequence and not just the
        // first difference.
        EXPECT_EQ(hex(out, c.written.size()), hex(c.written.data(), c.written.size()));
        // Begins after the bytes expected, not after the destination's size. Unused bytes inside
        // the destination must therefore stay untouched too; the rest is not padded.
        for (size_t i = c.written.size(); i < sizeof out; ++i) ASSERT_EQ(out[i], kUntouched) << "byte " << i;
    }
}

TEST(ControllerText, KanjiTableRows) {
    struct Row {
        uint16_t code;
        uint16_t big5;
    } const rows[] = {
        {0x8ECA, 0xBC67},  // its traditional form
        {0x976C, 0xBCCB},
        {0x93FA, 0xA4E9},  // the same character
        {0x889F, 0xA8C8},  // traditional form
        {0x8141, 0xA142},  // first code of the table
        {0x88AA, 0x2020},  // no counterpart
        {0x8140, 0x2020},  // before the first range
        {0x9873, 0x2020},  // past the last
    };
    // The rows cover both edges: 0x8141 is the first code with an answer, while 0x8140 just before
    // it and 0x9873 just past the end give two spaces.
    for (const Row& r : rows) EXPECT_EQ(frame::lookup_kanji_big5(r.code), r.big5) << std::hex << r.code;
    // Every answer is a Big5 two-byte code or two spaces.
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        // code has 32 bits so that the loop can step past 0xFFFF and end; a 16-bit counter would
        // wrap to 0. The cast loses nothing within this range.
        const uint16_t b = frame::lookup_kanji_big5(static_cast<uint16_t>(code));
        // Two spaces are a valid answer for any code, also for gaps inside the table such as
        // 0x88AA, so only real counterparts are checked further.
        if (b == 0x2020) continue;
        ASSERT_TRUE(code >= 0x8141 && code <= 0x9872) << std::hex << code;
        // The high byte comes first: 0xBC67 splits into lead 0xBC and trail 0x67.
        const uint8_t lead = b >> 8, trail = b & 0xFF;
        // Trail bytes have a gap from 0x7F to 0xA0, so the two ranges are tested separately.
        ASSERT_TRUE(lead >= 0x81 && lead <= 0xFE && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE)))
            << std::hex << code << " gives " << b;
    }
}

TEST(ControllerText, TwoByteConversionNeedsRoomForTwo) {
    const LibHandle h = settings(932, 32, 1);
    // The third byte is a guard behind the two that the conversion may write.
    uint8_t out[3] = {kUntouched, kUntouched, kUntouched};
    // With room for one byte the result is 0, and no lead byte is left standing alone.
    EXPECT_EQ(frame::convert_kanji_big5(&h, 0x8ECA, out, 1), 0u);
    EXPECT_EQ(out[0], kUntouched);
    EXPECT_EQ(frame::convert_kanji_big5(&h, 0x8ECA, out, 2), 2u);
    EXPECT_EQ(hex(out, 3), "BC 67 EE ");
}

// Random controller text under every setting: the result never exceeds the
// destination, nothing is written past it (the sanitizers see the exact-size
// buffers, the guard bytes catch it without them), and only a terminator may
// follow the counted bytes.
TEST(ControllerText, RandomTextNeverWritesPastTheDestination) {
    // The seed is fixed and the generator's sequence is laid down by the C++ standard, so the
    // iteration number in a failure message leads back to the same input.
    std::mt19937 rng(20260430);
    const uint16_t code_pages[] = {0, 932, 936, 950, 1250, 1251, 1252};
    const uint16_t languages[] = {0, 8, 16, 32, 64};
    // Bytes that steer the conversion, drawn more often than their share.
    const uint8_t steering[] = {0x00, 0x01, 0x02, 0x04, 0x05, 0x0D, 0x0E, 0x0F, 0x10, 0x81, 0x8B, 0x8E, 0xCA, 0xF3, 0xF7};
    constexpr uint32_t kGuard = 16;
    for (int iteration = 0; iteration < 20000; ++iteration) {
        const LibHandle h = settings(code_pages[rng() % std::size(code_pages)], languages[rng() % std::size(languages)],
                                     static_cast<uint8_t>(rng() % 2));
        // Length runs from 0 to 47 and size from 0 to 39, drawn independently. Empty sources,
        // empty destinations and texts longer than the destination all occur.
        const uint32_t length = rng() % 48;
        const uint32_t size = rng() % 40;
        // Allocated at exactly the text's length, so that a sanitizer also notices a read past the
        // source, for example after a lead byte in the last position.
        auto source = std::make_unique<uint8_t[]>(length);
        for (uint32_t i = 0; i < length; ++i) {
            // About a third of the bytes come from the steering list. The others are uniform over
            // all 256 values and can hit a steering code as well.
            source[i] = (rng() % 3 == 0) ? steering[rng() % std::size(steering)] : static_cast<uint8_t>(rng());
        }
        auto exact = std::make_unique<uint8_t[]>(size);
        const uint32_t r1 = frame::convert_cnc_text(&h, source.get(), length, exact.get(), size);
        std::vector<uint8_t> guarded(size + kGuard, kUntouched);
        const uint32_t r2 = frame::convert_cnc_text(&h, source.get(), length, guarded.data(), size);
        // The first buffer starts out as zeros and the second as 0xEE, so equal results also show
        // that the outcome does not depend on what the destination held before.
        ASSERT_EQ(r1, r2);
        ASSERT_LE(r2, size) << "iteration " << iteration;
        ASSERT_LE(r2, length);  // no source byte gives more than one byte
        for (uint32_t i = size; i < size + kGuard; ++i) ASSERT_EQ(guarded[i], kUntouched) << "iteration " << iteration;
        // Starts at r2 + 1 because position r2 may hold the uncounted terminator. With size 8 and
        // r2 = 1, bytes 2 to 7 must still be 0xEE.
        for (uint32_t i = r2 + 1; i < size; ++i) ASSERT_EQ(guarded[i], kUntouched) << "iteration " << iteration;
    }
}

}  // namespace
