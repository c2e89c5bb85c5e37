// Addresses as text and back, the symbol lookup in front of the parser, the
// scoped parse and the sync forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/pmc/address_fixture.h"

namespace {

using namespace pmctest;

// Checks the PMC address texts in both directions against fixed tables and then against each
// other, by parsing what the formatter wrote. Two fixture helpers, one for formatting and one for
// parsing, fill their outputs with marker values before the call, so a test sees the result code
// and also whether a refused call wrote anything. The lookup and scoped-parse tests read the
// server's request log to check what was sent, and some replace the server's handler or the
// selected path, which then holds for the rest of that test. The sync tests convert addresses
// between paired areas in the same table style.
constexpr char kUnwritten = '#';

// On a refusal the text holds the untouched marker fill, which the cases compare just like a real
// result.
struct Text {
    int16_t rc;
    std::string text;
};

class AddressTextTest : public AddressTest {
   protected:
    // The buffer is larger than any valid text and ends in a zero byte of its own, so a call that
    // writes nothing still yields a readable string of 39 markers, and a text that runs too long
    // shows up in the length check.
    Text pmc_text(uint32_t a, uint32_t form, uint32_t digits, uint32_t flags) {
        char buf[40];
        std::memset(buf, kUnwritten, sizeof buf);
        buf[sizeof buf - 1] = 0;
        const int16_t rc = pmc_convert_pmc_address_to_string(h, a, form, digits, flags, buf);
        if (rc == 0) {
            // The bound is the longest form: "1:" is 2, the letter 1, ten digits 10 and the glyph
            // 3 bytes, together 16 without the zero byte.
            EXPECT_LE(std::strlen(buf), 16u);
        }
        return {rc, buf};
    }
    struct Parsed {
        int16_t rc;
        uint32_t adr;
        uint8_t flag;
    };
    Parsed parse(const std::string& t) {
        // The address and flag start with values that the table cases do not expect from a
        // successful parse, so 0xEE left in the flag means that the parser did not write it.
        Parsed p{0, 0xEEEEEEEEu, 0xEE};
        p.rc = pmc_parse_string_into_pmc_address(h, t.c_str(), &p.adr, &p.flag);
        return p;
    }
};

// One less than the helper's 40-byte buffer, whose last byte is the zero; the two sizes must
// change together.
const std::string kUntouched(39, kUnwritten);

TEST_F(AddressTextTest, FormatsOfThePmcAddress) {
    struct Case {
        const char* what;
        uint32_t adr, form, digits, flags;
        int16_t rc;
        std::string text;
    };
    // The low flag values choose the path prefix: 0 and 3 give none, 1 gives it for each path, 2
    // just for a path other than the current one. The top bit replaces ".bit" by three bytes whose
    // middle one is 0xD2 plus the bit: bit 3 gives 0xD5, bit 7 gives 0xD9. The digit count is a
    // minimum width filled with zeros, so 4 turns 10 into 0010, and more than 10 is refused with
    // 3.
    const Case cases[] = {
        {"current path, prefix when other", adr(kAtX, 10, 3), 0, 4, 2, 0, "X0010.3"},
        {"prefix always, unit type 1", adr(kAtX, 10, 3, 1), 0, 4, 1, 0, "1:X0010.3"},
        {"prefix for another path", adr(kAtX, 10, 3, 1), 0, 4, 2, 0, "1:X0010.3"},
        {"never a prefix", adr(kAtX, 10, 3, 1), 0, 4, 3, 0, "X0010.3"},
        {"unit type 0 is a blank", adr(kAtX, 10, 3), 0, 0, 1, 0, " :X10.3"},
        {"unit type 9", adr(kAtR, 1, 0, 3), 1, 0, 1, 0, "S:R1"},
        {"byte form drops the bit", adr(kAtX, 10, 3), 1, 4, 2, 0, "X0010"},
        {"glyph of bit 3", adr(kAtX, 10, 3), 0, 0, 0x80000000u, 0, "X10\x1B\xD5\x01"},
        {"glyph with prefix", adr(kAtX, 10, 7, 1), 0, 0, 0x80000001u, 0, "1:X10\x1B\xD9\x01"},
        {"digits 0", adr(kAtX, 10, 3), 0, 0, 0, 0, "X10.3"},
        {"digits 10, longest text", adr(kAtR, 131071, 7, 1), 0, 10, 1, 0, "1:R0000131071.7"},
        {"digits 11", adr(kAtX, 10, 3), 0, 11, 0, 3, kUntouched},
        {"huge digits", adr(kAtX, 10, 3), 0, 0x80000000u, 0, 3, kUntouched},
        {"form 2", adr(kAtX, 10, 3), 2, 0, 0, 3, kUntouched},
        {"any byte of a known letter", adr(kAtX, 70000, 0), 0, 0, 0, 0, "X70000.0"},
        {"barred P", adr(kAtP, 10), 0, 0, 0, 4, kUntouched},
        {"unbarred P", adr(kAtP, 150, 1), 0, 0, 0, 0, "P150.1"},
        {"P outside every record", adr(kAtP, 80), 0, 0, 0, 0, "P80.0"},
        {"area type without letter", adr(13, 1), 0, 0, 0, 4, kUntouched},
        {"path 4 of 4", adr(kAtX, 1, 0, 4), 0, 0, 0, 1, kUntouched},
    };
    for (const Case& c : cases) {
        const Text t = pmc_text(c.adr, c.form, c.digits, c.flags);
        EXPECT_EQ(t.rc, c.rc) << c.what;
        // Compared for refusals too, which proves that a refused call leaves the caller's buffer
        // as it was.
        EXPECT_EQ(t.text, c.text) << c.what;
    }
}

TEST_F(AddressTextTest, APathPrefixWithoutAPathCharacterIsRefused) {
    // Unit type 12 has no prefix character. The refusal depends on the prefix being asked for: the
    // same address formats normally with flags 0.
    node_area(h)->dwUnitType[3] = 12;  // as a controller stating unit type 12 leaves it
    EXPECT_EQ(pmc_text(adr(kAtR, 1, 0, 3), 0, 0, 1).rc, 4);
    EXPECT_EQ(pmc_text(adr(kAtR, 1, 0, 3), 0, 0, 0).text, "R1.0");
}

TEST_F(AddressTextTest, FormatsOfTheVirtualAddress) {
    char buf[20] = "unwritten";
    EXPECT_EQ(pmc_convert_vio_address_to_string(h, vadr(3, 5, 1), 0, 0, 0, 0, buf), 0);
    EXPECT_STREQ(buf, "V5.1");
    // Path 1 is not the current one, so flags 2 adds the prefix, and three digits turn 20 into
    // 020.
    EXPECT_EQ(pmc_convert_vio_address_to_string(h, vadr(1, 20, 2), 1, 0, 3, 2, buf), 0);
    EXPECT_STREQ(buf, "1:X020.2");
    EXPECT_EQ(pmc_convert_vio_address_to_string(h, vadr(9, 5), 0, 0, 0, 0, buf), 3);
    EXPECT_EQ(pmc_convert_vio_address_to_string(h, vadr(3, 5), -1, 0, 0, 0, buf), 1);
    EXPECT_EQ(pmc_convert_vio_address_to_string(h, vadr(3, 5), 4, 0, 0, 0, buf), 1);
    EXPECT_EQ(pmc_convert_vio_address_to_string(h, vadr(3, 5), 0, 2, 0, 0, buf), 3);
    EXPECT_EQ(pmc_convert_vio_address_to_string(h, vadr(3, 5), 0, 0, 0, 0, nullptr), 5);
    // The refused calls since the last success left its text in place.
    EXPECT_STREQ(buf, "1:X020.2");
}

TEST_F(AddressTextTest, ParsesTheLiteralForms) {
    struct Case {
        const char* text;
        int16_t rc;
        uint32_t adr;
        uint8_t flag;
    };
    const uint32_t kNone = 0;  // the lookup's "no symbol" stays in the address
    // The flag tells whether a bit was named: 0 with a bit, 1 for a byte address. Codes 1 and 5
    // leave address 0 and the flag unwritten, while 3 and 4 still deliver the parsed address and
    // flag. The byte number is cut to 17 bits, so X131072 (2 to the 17th) becomes X0 with code 0,
    // but 2147483648 no longer parses. Blanks may stand between the parts but not at the end.
    // "X12.1" is a symbol in the model, and it wins over the literal reading, giving R5.2.
    const Case cases[] = {
        {"x10.3", 0, adr(kAtX, 10, 3), 0},
        {"X10", 0, adr(kAtX, 10), 1},
        {"X 10 .3", 0, adr(kAtX, 10, 3), 0},
        {"X10.8", 5, kNone, 0xEE},
        {"X10.", 5, kNone, 0xEE},
        {"X10.33", 5, kNone, 0xEE},
        {"X10 ", 5, kNone, 0xEE},
        {"10.3", 5, kNone, 0xEE},
        {"Q10.3", 5, kNone, 0xEE},
        {"", 5, kNone, 0xEE},
        {"X2147483648", 5, kNone, 0xEE},
        {"X4294967296.0", 5, kNone, 0xEE},
        {"1:X10.3", 0, adr(kAtX, 10, 3, 1), 0},
        {"5:X10.3", 1, kNone, 0xEE},
        {"S:R0.0", 0, adr(kAtR, 0, 0, 3), 0},
        {"s;R0.0", 0, adr(kAtR, 0, 0, 3), 0},
        {"1/R3", 0, adr(kAtR, 3, 0, 1), 1},
        {"1\nR3", 0, adr(kAtR, 3, 0, 1), 1},
        {"1:X", 5, kNone, 0xEE},
        {"X131072.0", 0, adr(kAtX, 0), 0},
        {"X200.1", 3, adr(kAtX, 200, 1), 0},
        {"Z1.0", 4, adr(21, 1), 0},
        {"X12.1", 0, adr(kAtR, 5, 2), 0},
        {"LAMP", 0, adr(kAtR, 7), 1},
        {"1:P1SYM", 0, adr(kAtR, 1, 4, 1), 0},
        {"P1SYM", 5, kNone, 0xEE},  // a symbol of path 1 only
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.rc, c.rc) << '"' << c.text << '"';
        EXPECT_EQ(p.adr, c.adr) << '"' << c.text << '"';
        EXPECT_EQ(p.flag, c.flag) << '"' << c.text << '"';
    }
}

TEST_F(AddressTextTest, TheLookupAsksTheControllerOnThePathOfThePrefix) {
    parse("1:X10.3");
    const auto lookups = sent(pmc::kCmdSymbolLookup);
    // The whole text is tried first on the current path 0, because a symbol could contain the
    // prefix characters. When that finds nothing, the rest after "1:" is tried on path 1.
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_EQ(lookups[0].params[0], 0u);
    // The length 8 is deliberate: seven characters and the zero byte, which is sent along. Without
    // the explicit length the string would stop before the zero.
    EXPECT_EQ(std::string(lookups[0].data.begin(), lookups[0].data.end()), std::string("1:X10.3", 8));
    EXPECT_EQ(lookups[1].params[0], 1u);
    EXPECT_EQ(lookups[1].params[2], 0u);
    EXPECT_EQ(std::string(lookups[1].data.begin(), lookups[1].data.end()), std::string("X10.3", 6));
}

TEST_F(AddressTextTest, ExchangeFailuresEndTheParseAndRefusalsFallBackToTheLiteral) {
    // A reply of the wrong length.
    server.on(pmc::kCmdSymbolLookup, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0, 0, 0, 1}); });
    // The reply has 4 bytes where the lookup takes 8. This is a failed exchange, not a missing
    // symbol, so the literal reading is not tried although X10.3 would be valid.
    EXPECT_EQ(parse("X10.3").rc, -6);
    // The controller's address 0 and its refusals are no symbol.
    server.on(pmc::kCmdSymbolLookup, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0, 0, 0, 0, 1, 0, 0, 0}); });
    EXPECT_EQ(parse("X10.3").adr, adr(kAtX, 10, 3));
    // A refusal by the controller counts as "no symbol", unlike the broken reply above. This
    // handler stays in force for the remaining parses.
    server.on(pmc::kCmdSymbolLookup, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({}, 1); });
    EXPECT_EQ(parse("X10.3").adr, adr(kAtX, 10, 3));
    // A window left pending by someone else.
    server.leave_pending(ctrl(), 0);
    const Parsed p = parse("X10.3");
    EXPECT_EQ(p.rc, -6);
    // The address is set to 0 even though the exchange failed, while the helper had filled it with
    // 0xEE bytes.
    EXPECT_EQ(p.adr, 0u);
    server.answer_now(ctrl(), 0);
    // A text the window cannot carry is not sent.
    server.log.clear();
    EXPECT_EQ(parse("X" + std::string(600, '1')).rc, 5);
    // Meaningful because the log was cleared just before; the earlier parses had filled it with
    // lookups.
    EXPECT_TRUE(sent(pmc::kCmdSymbolLookup).empty());
    uint32_t a = 0;
    uint8_t f = 0;
    EXPECT_EQ(pmc_parse_string_into_pmc_address(h, nullptr, &a, &f), 5);
    EXPECT_EQ(pmc_parse_string_into_pmc_address(h, "X1", &a, nullptr), 5);
}

TEST_F(AddressTextTest, ParseOfFormatIsTheAddressOverAllAreasBytesAndBits) {
    // Path 2 is left out because it shares unit type 1 with path 1: its prefix would also be "1:",
    // and the text would parse back to path 1.
    const uint32_t paths[] = {0, 1, 3};
    const uint32_t bytes[] = {0, 127, 9000, 131071};
    int checked = 0;
    for (uint32_t type = 1; type <= 21; ++type) {
        // Area type 13 has no letter and so no text.
        if (type == 13) continue;
        for (uint32_t path : paths) {
            for (uint32_t byte : bytes) {
                for (uint32_t bit = 0; bit < 8; ++bit) {
                    const uint32_t a = adr(type, byte, bit, path);
                    // Path 0 is the current path, which the parser assumes when there is no
                    // prefix; the others need theirs to come back.
                    const uint32_t flags = path == 0 ? 0 : 1;
                    const Text bit_text = pmc_text(a, 0, 0, flags);
                    if (bit_text.rc == 4) continue;  // a barred P
                    ASSERT_EQ(bit_text.rc, 0) << std::hex << a;
                    // The result code is not compared: a byte such as 9000 lies outside many areas
                    // and parses with code 3, yet the address is still delivered.
                    Parsed p = parse(bit_text.text);
                    EXPECT_EQ(p.adr, a) << bit_text.text;
                    EXPECT_EQ(p.flag, 0) << bit_text.text;
                    // The byte form drops the bit, so just the addresses with bit 0 can come back
                    // unchanged from it.
                    if (bit != 0) continue;
                    const Text byte_text = pmc_text(a, 1, 3, flags);
                    p = parse(byte_text.text);
                    EXPECT_EQ(p.adr, a) << byte_text.text;
                    EXPECT_EQ(p.flag, 1) << byte_text.text;
                    ++checked;
                }
            }
        }
    }
    // Guards against the skip for code 4 swallowing the test. There are 20 types, 3 paths and 4
    // bytes, 240 combinations; P accounts for 12 of them, so 228 remain even if all of those are
    // barred.
    EXPECT_GT(checked, 200);
}

TEST_F(AddressTextTest, ScopedParseSendsScopeAndOptionAndTakesFourWords) {
    model.scoped["ABC"] = {0x11, 0x22, 0x33, 0x44};
    // Selecting path 1 makes the path visible in the request, where the default 0 could not be
    // told from an unset field.
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    uint32_t scope = 7, r1 = 1, r2 = 2, r3 = 3;
    EXPECT_EQ(pmc_parse_string_into_scoped_pmc_address(h, &scope, "ABC", &r1, &r2, &r3, 9), 0);
    EXPECT_EQ(scope, 0x11u);
    EXPECT_EQ(r1, 0x22u);
    EXPECT_EQ(r2, 0x33u);
    EXPECT_EQ(r3, 0x44u);
    const auto requests = sent(pmc::kCmdScopedParse);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params[0], 1u);
    EXPECT_EQ(requests[0].params[1], 7u);
    EXPECT_EQ(requests[0].params[2], 9u);
    EXPECT_EQ(requests[0].data, (std::vector<uint8_t>{'A', 'B', 'C', 0}));

    scope = 5;
    EXPECT_EQ(pmc_parse_string_into_scoped_pmc_address(h, &scope, "NONE", &r1, &r2, &r3, 0), 6);
    // Twelve bytes are three words instead of four. The reply is refused as a whole, so the scope
    // keeps 5 and the first result keeps 0x22 from the earlier success.
    model.scoped_reply_bytes = 12;
    EXPECT_EQ(pmc_parse_string_into_scoped_pmc_address(h, &scope, "ABC", &r1, &r2, &r3, 0), -6);
    EXPECT_EQ(scope, 5u);
    EXPECT_EQ(r1, 0x22u);
    EXPECT_EQ(pmc_parse_string_into_scoped_pmc_address(h, &scope, "ABC", nullptr, &r2, &r3, 0), 5);
}

TEST_F(AddressTextTest, SyncForms) {
    struct Case {
        const char* what;
        bool to_sync;
        uint32_t in;
        int16_t rc;
        uint32_t out;
    };
    const uint32_t kNone = 0xEEEEEEEEu;
    // The pairs are X with V, F with U and M with W, and each direction accepts just its own side:
    // X is refused with 4 on the way back. Code 3 still delivers the converted address, as for
    // X70000, whereas 1 and 4 leave the output alone. The path and bit carry over.
    const Case cases[] = {
        {"X5.1", true, adr(kAtX, 5, 1), 0, adr(kAtV, 5, 1)},
        {"F byte 5", true, adr(kAtF, 5), 0, adr(kAtU, 5)},
        {"M63.7", true, adr(kAtM, 63, 7), 0, adr(kAtW, 63, 7)},
        {"X5.1 on path 1", true, adr(kAtX, 5, 1, 1), 0, adr(kAtV, 5, 1, 1)},
        {"Y5.1", true, adr(kAtY, 5, 1), 4, kNone},
        {"X70000.0", true, adr(kAtX, 70000), 3, adr(kAtV, 70000)},
        {"path 4", true, adr(kAtX, 5, 0, 4), 1, kNone},
        {"V5.1", false, adr(kAtV, 5, 1), 0, adr(kAtX, 5, 1)},
        {"W5", false, adr(kAtW, 5), 0, adr(kAtM, 5)},
        {"U byte 200", false, adr(kAtU, 200), 3, adr(kAtF, 200)},
        {"X5.1 back", false, adr(kAtX, 5, 1), 4, kNone},
        {"path 5 back", false, adr(kAtV, 5, 0, 5), 1, kNone},
    };
    for (const Case& c : cases) {
        uint32_t out = kNone;
        const int16_t rc = c.to_sync ? pmc_convert_pmc_address_to_sync(h, c.in, &out)
                                     : pmc_convert_pmc_address_from_sync(h, c.in, &out);
        EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
    }
}

TEST_F(AddressTextTest, SyncFormsOfVirtualAddressesGoThroughTheCurrentPath) {
    uint32_t out = 0xEEEEEEEEu;
    EXPECT_EQ(pmc_convert_vio_address_to_sync(h, vadr(1, 5, 1), &out), 0);  // X5.1 -> V5.1
    EXPECT_EQ(out, vadr(3, 5, 1));
    EXPECT_EQ(pmc_convert_vio_address_from_sync(h, vadr(3, 5, 1), &out), 0);
    EXPECT_EQ(out, vadr(1, 5, 1));
    // Marked anew so that the comparison at the end covers the refusals that follow. Here code 3
    // writes nothing, unlike in the PMC address form, because an unknown virtual area has no
    // address to convert.
    out = 0xEEEEEEEEu;
    EXPECT_EQ(pmc_convert_vio_address_to_sync(h, vadr(2, 5), &out), 4);  // Y has no partner
    EXPECT_EQ(pmc_convert_vio_address_to_sync(h, vadr(7, 5), &out), 3);  // no such virtual area
    EXPECT_EQ(pmc_convert_vio_address_from_sync(h, vadr(1, 5), &out), 4);
    EXPECT_EQ(out, 0xEEEEEEEEu);
    EXPECT_EQ(pmc_convert_vio_address_to_sync(h, vadr(1, 5), nullptr), 5);
}

}  // namespace
