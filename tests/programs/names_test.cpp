// Program names in text, and the check every caller's name or path passes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/programs/names.h"

namespace {

using namespace programs;

TEST(ProgramNames, FormatAndParse) {
    const struct {
        uint32_t number;
        const char* text;
    } formats[] = {{0, "O0"}, {1234, "O1234"}, {12345678, "O12345678"}, {0xFFFFFFFE, "O4294967294"}, {0xFFFFFFFF, "MDI"}};
    for (const auto& c : formats) {
        char out[kProgramNameBytes];
        EXPECT_STREQ(format_program_name(c.number, out), c.text);
    }
    const struct {
        const char* text;
        uint32_t number;
    } parses[] = {{"MDI", 0xFFFFFFFF}, {"//DEV/DIR/O1234", 1234}, {"O0012", 12}, {"o12", 0},
                  {"O12A", 0},         {"O", 0},                 {"ABC", 0},    {"//DEV/DIR/MDI", 0}};
    for (const auto& c : parses) EXPECT_EQ(parse_program_name(c.text), c.number) << c.text;
}

TEST(ProgramNames, JoinedAndListedForms) {
    char out[kListedTextBytes];
    EXPECT_EQ(format_name_comment("O1234", "ABC", out), 12);
    EXPECT_STREQ(out, "<O1234>\"ABC\"");
    EXPECT_EQ(format_name_comment("O1234", "", out), 7);
    EXPECT_STREQ(out, "<O1234>");
    // A joined text that would pass 271 characters is not cut: it is refused.
    const std::string long_file(266, 'F');  // "<O1>" and quotes make 272
    std::strcpy(out, "x");
    EXPECT_EQ(format_name_comment("O1", long_file.c_str(), out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(format_name_comment("O1", long_file.substr(0, 265).c_str(), out), 271);

    EXPECT_EQ(format_name_comma_comment("O1234", "ABC", out), 14);
    EXPECT_STREQ(out, "<O1234>,\"ABC\"");
    EXPECT_EQ(format_name_comma_comment("//DEV/DIR/O1", "", out), 13);
    EXPECT_STREQ(out, "//DEV/DIR/O1");
    EXPECT_EQ(format_name_comma_comment("", "", out), 1);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "kept");
    EXPECT_EQ(format_name_comma_comment(std::string(246, 'N').c_str(), "", out), -1);
    EXPECT_EQ(format_name_comma_comment("O1", std::string(235, 'F').c_str(), out), -2);
    EXPECT_STREQ(out, "kept");
    EXPECT_EQ(format_name_comma_comment(std::string(245, 'N').c_str(), std::string(234, 'F').c_str(), out), 485);
}

TEST(ProgramNames, DecimalDigits) {
    const struct {
        const char* text;
        int32_t max;
        int32_t result;
        uint32_t value;
    } cases[] = {{"1234", 2, 0, 12}, {"12", 8, 0, 12},  {"12A", 8, -1, 12},        {"", 3, 0, 0},
                 {"5", 0, -1, 77},   {"5", 10, -1, 77}, {"999999999", 9, 0, 999999999}};
    for (const auto& c : cases) {
        uint32_t value = 77;
        EXPECT_EQ(parse_decimal_digits(&value, c.text, c.max), c.result) << c.text << " " << c.max;
        EXPECT_EQ(value, c.value) << c.text << " " << c.max;
    }
}

TEST(ProgramNames, NumberNamesAndPadding) {
    for (const char* yes : {"O1", "O12345678"}) EXPECT_TRUE(is_o_number_name(yes)) << yes;
    for (const char* no : {"O", "O123456789", "o12", "O12A"}) EXPECT_FALSE(is_o_number_name(no)) << no;

    const struct {
        bool eight;
        const char* name;
        int32_t result;
        const char* out;
    } pads[] = {{false, "O12", 0, "O0012"},
                {false, "O1234", 0, "O1234"},
                {false, "O123456", -1, "unchanged"},
                {true, "O12", 0, "O00000012"}};
    for (const auto& c : pads) {
        char out[16] = "unchanged";
        EXPECT_EQ(pad_o_number_name(c.eight, c.name, out), c.result) << c.name;
        EXPECT_STREQ(out, c.out) << c.name;
    }
    char in_place[16] = "O7";
    EXPECT_EQ(pad_o_number_name(false, in_place, in_place), 0);
    EXPECT_STREQ(in_place, "O0007");

    const struct {
        bool eight;
        const char* text;
        bool result;
    } numbers[] = {{false, "O1234", true}, {false, "o1", true},  {false, "O12345", false}, {true, "O12345", true},
                   {false, "O12A", false}, {false, "P1", false}, {false, "O", true}};
    for (const auto& c : numbers) EXPECT_EQ(is_program_number_text(c.eight, c.text), c.result) << c.text;
}

TEST(ProgramNames, BaseNames) {
    const std::string b32(32, 'B');
    const struct {
        std::string path;
        int32_t result;
        const char* out;
    } cases[] = {{"//DEV/DIR/O12", 3, "O12"}, {"O12", 3, "O12"},          {"", -1, "unchanged"},
                 {"//DEV/DIR/", -2, "unchanged"}, {"//D/" + b32, 32, nullptr}, {"//D/" + b32 + "B", -3, "unchanged"}};
    for (const auto& c : cases) {
        char out[40] = "unchanged";
        EXPECT_EQ(get_base_name(c.path.c_str(), out), c.result) << c.path;
        EXPECT_STREQ(out, c.out != nullptr ? c.out : b32.c_str()) << c.path;
    }
}

TEST(ProgramNames, CallerTextsMustFitAndNameOnlyWhatTheySay) {
    const std::string p243 = "//CNC_MEM/" + std::string(233, 'A');
    const struct {
        std::string text;
        uint32_t field;
        TextRule rule;
        int16_t result;
    } cases[] = {
        {p243, 244, TextRule::Path, 0},
        {p243 + "A", 244, TextRule::Path, 5},
        {std::string(211, 'A'), 212, TextRule::Path, 0},
        {std::string(212, 'A'), 212, TextRule::Path, 5},
        {"//CNC_MEM/USER/../SYSTEM/O1", 244, TextRule::Path, 5},
        {"..", 244, TextRule::Path, 5},
        {"//CNC_MEM/USER/..", 244, TextRule::Path, 5},
        {"//CNC_MEM/USER/..A/O1", 244, TextRule::Path, 0},
        {"//CNC_MEM/USER/./O1", 244, TextRule::Path, 0},
        {"//CNC_MEM/O1\n", 244, TextRule::Path, 5},
        {std::string("//CNC_MEM/O1\x7F"), 244, TextRule::Path, 5},
        {std::string("//CNC_MEM/\x83\x41"), 244, TextRule::Path, 0},  // two-byte text passes
        {"O1234", 32, TextRule::Name, 0},
        {"DIR/O1234", 32, TextRule::Name, 5},
        {std::string(31, 'N'), 32, TextRule::Name, 0},
        {std::string(32, 'N'), 32, TextRule::Name, 5},
        {"", 20, TextRule::Path, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(check_caller_text(c.text.c_str(), c.field, c.rule), c.result) << c.text;
    EXPECT_EQ(check_caller_text(nullptr, 244, TextRule::Path), 5);
}

}  // namespace
