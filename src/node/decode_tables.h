// Tables of the answer decoding: the common table from answer status to
// result, the per-command results of answer statuses 4, 5 and 6, and the
// per-command refinement that adjusts a result and fills the DetailError.
// The rows are written grouped as the controller's command families are
// documented and sorted by command at compile time; decode.cpp looks them up
// and the tests walk them row by row.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "src/frame/results.h"

namespace frame {

// Results the decoding gives beyond those of results.h. The meaning of 8,
// 11 and 13 to 16 differs per command; they keep their numbers.
constexpr int16_t kProtected = 7;
constexpr int16_t kResult8 = 8;
constexpr int16_t kForbidden = 9;
constexpr int16_t kNotReady = 10;
constexpr int16_t kResult11 = 11;
constexpr int16_t kWrongMode = 12;
constexpr int16_t kResult13 = 13;
constexpr int16_t kResult14 = 14;
constexpr int16_t kResult15 = 15;
constexpr int16_t kResult16 = 16;

// Answer statuses that the decoding treats by name.
constexpr uint16_t kAnsOk = 0;          // success, not refined
constexpr uint16_t kAnsPerCommand4 = 4; // result from the command's row
constexpr uint16_t kAnsPerCommand5 = 5;
constexpr uint16_t kAnsPerCommand6 = 6;
constexpr uint16_t kAnsBadItem = 9;     // the answer words say which item
constexpr uint16_t kAnsProtected = 11;
constexpr uint16_t kAnsStatus17 = 17;
constexpr uint16_t kAnsStatus24 = 24;

// ---- Stage 1: answer status to result ----

struct StatusResult {
    uint16_t wStatus;
    int16_t sResult;
};

// Every status not listed here (nor 0, 4, 5, 6) gives kControllerData.
inline constexpr StatusResult kCommonStatusRows[] = {
    {1, kBusy},           {2, kBusy},          {3, kNotAvailable},  {7, kSystemError},   {8, kSystemError},
    {9, kBadData},        {10, kNoCapability}, {11, kProtected},    {12, kBadNumber},    {13, kBadNumber},
    {14, kBadData},       {15, kResult8},      {16, kResult15},     {17, kResult13},     {18, kOk},
    {19, kWrongMode},     {20, kResult13},     {21, kResult13},     {22, kBadNumber},    {23, kBadData},
    {24, kResult13},      {25, kBusy},         {26, kBadData},      {27, kBadData},      {28, kBadData},
    {29, kBadData},       {30, kBadData},      {31, kBusy},         {32, kForbidden},    {33, kResult13},
    {34, kBadData},       {35, kBadData},      {38, kBusy},         {39, kBadData},      {40, kBadData},
    {41, kWrongMode},     {43, kBadData},      {44, kBadData},      {45, kNotAvailable},
};

// ---- Stage 2: per-command results of answer statuses 4, 5 and 6 ----

// Commands wFirst to wLast (inclusive).
struct CommandResult {
    uint16_t wFirst;
    uint16_t wLast;
    int16_t sResult;
};

template <typename Row, size_t N>
constexpr std::array<Row, N> sorted_by_command(const Row (&rows)[N]) {
    std::array<Row, N> out{};
    std::copy(rows, rows + N, out.begin());
    std::sort(out.begin(), out.end(), [](const Row& a, const Row& b) { return a.wFirst < b.wFirst; });
    return out;
}

// True when the rows are sorted, each range is well formed and no two overlap.
template <typename Row, size_t N>
constexpr bool rows_disjoint(const std::array<Row, N>& rows) {
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].wFirst > rows[i].wLast) return false;
        if (i > 0 && rows[i - 1].wLast >= rows[i].wFirst) return false;
    }
    return true;
}

// The rows as written; the lookups use the sorted copies below.
namespace decode_rows {

constexpr CommandResult cmd(uint16_t c, int16_t result) { return {c, c, result}; }
constexpr CommandResult cmds(uint16_t first, uint16_t last, int16_t result) { return {first, last, result}; }

inline constexpr CommandResult kStatus4[] = {
    cmd(0x1020, kOk), cmd(0x1036, kOk), cmd(0x10AE, kOk),
    cmd(0x1049, kNotAvailable), cmd(0x104B, kNotAvailable),
    cmd(0x1004, kBadNumber), cmd(0x1006, kBadNumber), cmd(0x1008, kBadNumber), cmd(0x100C, kBadNumber),
    cmd(0x1013, kBadNumber), cmd(0x102A, kBadNumber), cmd(0x1037, kBadNumber), cmd(0x1038, kBadNumber),
    cmd(0x103A, kBadNumber), cmd(0x1044, kBadNumber), cmd(0x1045, kBadNumber), cmd(0x105D, kBadNumber),
    cmds(0x1063, 0x1066, kBadNumber), cmd(0x106C, kBadNumber), cmd(0x106E, kBadNumber), cmd(0x108A, kBadNumber),
    cmd(0x10A1, kBadNumber), cmd(0x10A2, kBadNumber), cmd(0x10AB, kBadNumber), cmd(0x10B6, kBadNumber),
    cmd(0x10B7, kBadNumber), cmd(0x10C5, kBadNumber), cmd(0x10CD, kBadNumber), cmd(0x2008, kBadNumber),
    cmd(0x2014, kBadNumber), cmds(0x2035, 0x203C, kBadNumber), cmd(0x2072, kBadNumber), cmd(0x2074, kBadNumber),
    cmd(0x207C, kBadNumber), cmd(0x207D, kBadNumber), cmd(0x208D, kBadNumber), cmd(0x2090, kBadNumber),
    cmd(0x20E2, kBadNumber), cmd(0x20E7, kBadNumber), cmd(0x20FD, kBadNumber), cmd(0x20FE, kBadNumber),
    cmd(0x210A, kBadNumber), cmd(0x211D, kBadNumber), cmd(0x2121, kBadNumber), cmd(0x2122, kBadNumber),
    cmd(0x2144, kBadNumber), cmd(0x215D, kBadNumber), cmd(0x216B, kBadNumber), cmd(0x21DC, kBadNumber),
    cmd(0x21DF, kBadNumber), cmd(0x21E6, kBadNumber), cmd(0x21E7, kBadNumber),
    cmd(0x0005, kBadAttribute), cmd(0x000D, kBadAttribute), cmd(0x0039, kBadAttribute), cmd(0x0056, kBadAttribute),
    cmd(0x101C, kBadAttribute), cmd(0x101D, kBadAttribute), cmd(0x1094, kBadAttribute), cmd(0x1095, kBadAttribute),
    cmd(0x10A9, kBadAttribute), cmd(0x10AA, kBadAttribute), cmd(0x10CE, kBadAttribute), cmd(0x10CF, kBadAttribute),
    cmd(0x2001, kBadAttribute), cmd(0x2002, kBadAttribute), cmd(0x201A, kBadAttribute), cmd(0x201B, kBadAttribute),
    cmd(0x2042, kBadAttribute), cmd(0x205A, kBadAttribute), cmds(0x2075, 0x2077, kBadAttribute),
    cmd(0x207E, kBadAttribute), cmd(0x207F, kBadAttribute), cmd(0x2088, kBadAttribute), cmd(0x20FC, kBadAttribute),
    cmd(0x2108, kBadAttribute), cmd(0x2109, kBadAttribute), cmd(0x214E, kBadAttribute), cmd(0x2152, kBadAttribute),
    cmd(0x2155, kBadAttribute), cmd(0x216E, kBadAttribute), cmd(0x2170, kBadAttribute), cmd(0x2177, kBadAttribute),
    cmd(0x2178, kBadAttribute), cmds(0x217B, 0x217E, kBadAttribute), cmds(0x2182, 0x2185, kBadAttribute),
    cmd(0x2187, kBadAttribute), cmd(0x218D, kBadAttribute), cmd(0x2190, kBadAttribute), cmd(0x21DE, kBadAttribute),
    cmds(0x21E0, 0x21E2, kBadAttribute),
    cmd(0x200B, kBadData), cmd(0x200C, kBadData), cmd(0x2026, kBadData), cmd(0x2053, kBadData),
    cmd(0x2054, kBadData), cmd(0x20CE, kBadData), cmd(0x2145, kBadData), cmd(0x2146, kBadData),
    cmd(0x214F, kBadData), cmd(0x216C, kBadData), cmd(0x218E, kBadData), cmds(0x21C5, 0x21CB, kBadData),
    cmds(0x0027, 0x002A, kNoCapability),
    cmd(0x20B0, kResult13), cmd(0x20F7, kResult13), cmd(0x2149, kResult13), cmd(0x21AE, kResult13),
};

inline constexpr CommandResult kStatus5[] = {
    cmd(0x1020, kOk), cmd(0x1033, kOk), cmd(0x104A, kOk), cmd(0x10AE, kOk),
    cmds(0x1063, 0x1066, kBadLength), cmd(0x106C, kBadLength), cmd(0x108A, kBadLength), cmd(0x10A1, kBadLength),
    cmd(0x10A2, kBadLength), cmd(0x10AB, kBadLength), cmd(0x10B7, kBadLength), cmd(0x10C5, kBadLength),
    cmd(0x207C, kBadLength), cmd(0x208D, kBadLength), cmd(0x20E2, kBadLength), cmd(0x20FD, kBadLength),
    cmd(0x20FE, kBadLength), cmd(0x210A, kBadLength), cmd(0x215D, kBadLength), cmd(0x21DC, kBadLength),
    cmd(0x0010, kBadNumber), cmd(0x004A, kBadNumber), cmd(0x1006, kBadNumber), cmd(0x1008, kBadNumber),
    cmd(0x100C, kBadNumber), cmd(0x100D, kBadNumber), cmd(0x101C, kBadNumber), cmd(0x101D, kBadNumber),
    cmd(0x1044, kBadNumber), cmd(0x1045, kBadNumber), cmd(0x105D, kBadNumber), cmd(0x1094, kBadNumber),
    cmd(0x1095, kBadNumber), cmd(0x10A9, kBadNumber), cmd(0x10AA, kBadNumber), cmd(0x10B6, kBadNumber),
    cmds(0x10CD, 0x10CF, kBadNumber), cmd(0x2008, kBadNumber), cmd(0x2014, kBadNumber), cmd(0x2072, kBadNumber),
    cmd(0x2108, kBadNumber), cmd(0x2109, kBadNumber), cmd(0x2121, kBadNumber), cmd(0x2122, kBadNumber),
    cmd(0x216B, kBadNumber), cmd(0x2170, kBadNumber), cmd(0x2175, kBadNumber), cmd(0x2177, kBadNumber),
    cmd(0x2178, kBadNumber), cmds(0x217B, 0x2187, kBadNumber), cmd(0x218D, kBadNumber), cmd(0x2190, kBadNumber),
    cmd(0x2192, kBadNumber), cmds(0x2194, 0x2197, kBadNumber), cmd(0x2199, kBadNumber), cmd(0x219A, kBadNumber),
    cmd(0x21A1, kBadNumber), cmd(0x21E2, kBadNumber), cmd(0x21E6, kBadNumber),
    cmd(0x0005, kBadAttribute), cmd(0x1004, kBadAttribute), cmd(0x1038, kBadAttribute), cmd(0x2001, kBadAttribute),
    cmd(0x2002, kBadAttribute), cmd(0x201A, kBadAttribute), cmd(0x201B, kBadAttribute), cmd(0x207D, kBadAttribute),
    cmd(0x2083, kBadAttribute), cmd(0x2085, kBadAttribute), cmd(0x2088, kBadAttribute), cmd(0x20E7, kBadAttribute),
    cmd(0x21E7, kBadAttribute),
    cmd(0x214F, kBadData), cmd(0x216C, kBadData), cmd(0x218E, kBadData), cmd(0x21DE, kBadData),
    cmds(0x0027, 0x002A, kNoCapability), cmd(0x104B, kNoCapability),
    cmds(0x2144, 0x2146, kNotReady),
};

inline constexpr CommandResult kStatus6[] = {
    cmd(0x1033, kOk), cmd(0x104A, kOk),
    cmd(0x10A9, kBadLength), cmd(0x207D, kBadLength), cmd(0x2108, kBadLength), cmd(0x2177, kBadLength),
    cmd(0x2178, kBadLength), cmds(0x217B, 0x217E, kBadLength), cmd(0x2181, kBadLength), cmd(0x2190, kBadLength),
    cmd(0x2192, kBadLength), cmd(0x2199, kBadLength), cmd(0x219A, kBadLength), cmd(0x21E2, kBadLength),
    cmd(0x0010, kBadNumber), cmd(0x100C, kBadNumber), cmd(0x100D, kBadNumber), cmd(0x2014, kBadNumber),
    cmd(0x218E, kBadNumber),
    cmd(0x1004, kBadAttribute), cmd(0x1008, kBadAttribute), cmd(0x1028, kBadAttribute), cmd(0x1037, kBadAttribute),
    cmd(0x1038, kBadAttribute), cmds(0x103D, 0x103F, kBadAttribute), cmd(0x1063, kBadAttribute),
    cmd(0x1064, kBadAttribute), cmd(0x106E, kBadAttribute), cmd(0x108A, kBadAttribute),
    cmds(0x2035, 0x2038, kBadAttribute), cmds(0x203A, 0x203C, kBadAttribute), cmd(0x2079, kBadAttribute),
    cmd(0x207C, kBadAttribute), cmd(0x2090, kBadAttribute), cmd(0x20E2, kBadAttribute), cmd(0x20E7, kBadAttribute),
    cmd(0x210A, kBadAttribute), cmd(0x2130, kBadAttribute), cmd(0x2170, kBadAttribute), cmd(0x2187, kBadAttribute),
    cmd(0x21E6, kBadAttribute),
    cmds(0x0027, 0x002A, kNoCapability), cmd(0x2026, kNoCapability),
};

}  // namespace decode_rows

inline constexpr auto kStatus4Rows = sorted_by_command(decode_rows::kStatus4);
inline constexpr auto kStatus5Rows = sorted_by_command(decode_rows::kStatus5);
inline constexpr auto kStatus6Rows = sorted_by_command(decode_rows::kStatus6);
static_assert(rows_disjoint(kStatus4Rows) && rows_disjoint(kStatus5Rows) && rows_disjoint(kStatus6Rows));

// ---- Stage 3: refinement ----

// One rule per group of commands that the controller answers alike. Groups
// without a family name are named after their first command.
enum RefineRule : uint8_t {
    kRuleNone,
    kRuleParamWrite,       // 0x2017
    kRulePositionWrite,    // position and axis value writes
    kRuleAxisWriteEnd,     // 0x207C, 0x2089
    kRuleAxisSet1,         // 0x2032, 0x2121, 0x2122
    kRuleAxisSet2,         // 0x2033
    kRuleAxisSet3,         // 0x2034
    kRuleAxisData2,        // 0x2035
    kRuleAxisData3,        // 0x2036
    kRuleAxisData4,        // 0x2037
    kRuleAxisData1,        // 0x2038
    kRule207D,
    kRule2090,
    kRuleSelectExecuting,  // 0x200B: also compares with the executing program
    kRuleSelect,           // 0x200C, 0x200D
    kRule20CC,
    kRule20DE,
    kRule201C,
    kRule201D,
    kRule104C,
    kRule000D,
    kRule0057,
    kRuleSampling,         // sampling streams
    kRule1012,
    kRule2077,
    kRule208C,
    kRule20B0,
    kRule209D,
    kRule209DWith24,       // 0x20AC, 0x3027
    kRule200E,
    kRule200EWith45,       // 0x205D, 0x300F
    kRule2010,
    kRuleServo,            // 0x1082 group
    kRule2110,
    kRule2125,
    kRule2178,
    kRule102A,
    kRule1037,
    kRule1078,
    kRule1080,
    kRule10A7,
    kRule10BE,
    kRule10C9,
    kRule10CA,
    kRule10CB,
    kRule10CE,
    kRule10D1,
    kRule10D7,
    kRule2014,
    kRule2020,
    kRule2025,
    kRule2026,
    kRule2039,
    kRule203C,
    kRule203D,
    kRule203E,
    kRule2043,
    kRule2057,
    kRule2078,
    kRule2079,
    kRule2092,
    kRule20AE,
    kRule20AF,
    kRule20B1,
    kRule20F1,
    kRule2117,
    kRule2118,
    kRule211B,
    kRule211C,
    kRule211E,
    kRule211F,
    kRule212F,
    kRule214A,
    kRule214F,
    kRule216C,
    kRule216D,
    kRule216F,
    kRule2174,
    kRule2193,
    kRule2198,
    kRule219C,
    kRule21A5,
    kRule21A8,
    kRule21C5,
    kRule21C8,
    kRule21CF,
    kRule21D1,
    kRule21DE,
    kRule3056,
    kRule3066,
    kRuleCount
};

struct RefineRow {
    uint16_t wFirst;
    uint16_t wLast;
    RefineRule rule;
};

namespace decode_rows {

constexpr RefineRow refine(uint16_t c, RefineRule rule) { return {c, c, rule}; }
constexpr RefineRow refine(uint16_t first, uint16_t last, RefineRule rule) { return {first, last, rule}; }

inline constexpr RefineRow kRefine[] = {
    refine(0x2017, kRuleParamWrite),
    refine(0x2001, kRulePositionWrite), refine(0x2002, kRulePositionWrite), refine(0x201A, kRulePositionWrite),
    refine(0x201B, kRulePositionWrite), refine(0x2088, kRulePositionWrite),
    refine(0x207C, kRuleAxisWriteEnd), refine(0x2089, kRuleAxisWriteEnd),
    refine(0x2032, kRuleAxisSet1), refine(0x2121, kRuleAxisSet1), refine(0x2122, kRuleAxisSet1),
    refine(0x2033, kRuleAxisSet2), refine(0x2034, kRuleAxisSet3),
    refine(0x2035, kRuleAxisData2), refine(0x2036, kRuleAxisData3), refine(0x2037, kRuleAxisData4),
    refine(0x2038, kRuleAxisData1),
    refine(0x207D, kRule207D), refine(0x2084, kRule207D), refine(0x2085, kRule207D),
    refine(0x2090, kRule2090),
    refine(0x200B, kRuleSelectExecuting), refine(0x200C, kRuleSelect), refine(0x200D, kRuleSelect),
    refine(0x20CC, 0x20DD, kRule20CC),
    refine(0x20DE, kRule20DE),
    refine(0x201C, kRule201C),
    refine(0x201D, kRule201D),
    refine(0x104C, kRule104C),
    refine(0x000D, kRule000D),
    refine(0x0057, kRule0057),
    refine(0x005C, kRuleSampling), refine(0x0073, kRuleSampling),
    refine(0x1012, kRule1012), refine(0x1039, kRule1012),
    refine(0x2077, kRule2077), refine(0x207A, kRule2077), refine(0x207B, kRule2077), refine(0x2080, 0x2083, kRule2077),
    refine(0x208A, kRule2077), refine(0x2094, kRule2077), refine(0x2095, kRule2077), refine(0x212B, kRule2077),
    refine(0x208C, kRule208C), refine(0x208F, kRule208C), refine(0x2091, kRule208C), refine(0x2112, kRule208C),
    refine(0x2168, 0x216A, kRule208C),
    refine(0x20B0, kRule20B0), refine(0x20F7, kRule20B0), refine(0x2115, kRule20B0), refine(0x2149, kRule20B0),
    refine(0x21AE, kRule20B0),
    refine(0x209D, 0x20AB, kRule209D), refine(0x20AD, kRule209D), refine(0x20C1, kRule209D),
    refine(0x20EC, kRule209D), refine(0x20EF, kRule209D), refine(0x20F0, kRule209D), refine(0x2101, kRule209D),
    refine(0x2102, kRule209D), refine(0x210D, kRule209D), refine(0x210E, kRule209D), refine(0x2133, kRule209D),
    refine(0x2136, kRule209D), refine(0x2137, kRule209D), refine(0x213E, kRule209D), refine(0x213F, kRule209D),
    refine(0x2150, kRule209D), refine(0x2151, kRule209D), refine(0x2153, kRule209D), refine(0x2156, kRule209D),
    refine(0x215B, kRule209D), refine(0x215C, kRule209D), refine(0x3018, 0x3026, kRule209D),
    refine(0x3028, kRule209D), refine(0x3029, kRule209D), refine(0x3031, kRule209D), refine(0x3034, kRule209D),
    refine(0x3035, kRule209D), refine(0x3039, kRule209D), refine(0x303A, kRule209D), refine(0x303D, kRule209D),
    refine(0x303E, kRule209D), refine(0x3042, 0x3044, kRule209D), refine(0x3049, 0x304E, kRule209D),
    refine(0x3051, kRule209D), refine(0x3052, kRule209D), refine(0x3054, kRule209D), refine(0x3055, kRule209D),
    refine(0x3058, kRule209D), refine(0x3059, kRule209D), refine(0x305B, 0x3060, kRule209D),
    refine(0x3062, 0x3065, kRule209D), refine(0x306E, kRule209D), refine(0x3070, kRule209D),
    refine(0x3075, kRule209D),
    refine(0x20AC, kRule209DWith24), refine(0x3027, kRule209DWith24),
    refine(0x200E, kRule200E), refine(0x200F, kRule200E), refine(0x202C, kRule200E), refine(0x205F, kRule200E),
    refine(0x2061, kRule200E), refine(0x2063, kRule200E), refine(0x2065, kRule200E), refine(0x20ED, kRule200E),
    refine(0x215A, kRule200E), refine(0x3001, kRule200E), refine(0x3002, kRule200E), refine(0x3008, kRule200E),
    refine(0x3011, kRule200E), refine(0x3013, kRule200E), refine(0x3015, kRule200E), refine(0x3017, kRule200E),
    refine(0x3032, kRule200E), refine(0x3050, kRule200E), refine(0x3061, kRule200E), refine(0x3067, kRule200E),
    refine(0x3068, kRule200E), refine(0x306A, kRule200E), refine(0x306D, kRule200E), refine(0x306F, kRule200E),
    refine(0x3077, kRule200E),
    refine(0x205D, kRule200EWith45), refine(0x300F, kRule200EWith45),
    refine(0x2010, kRule2010), refine(0x2011, kRule2010), refine(0x202B, kRule2010), refine(0x205E, kRule2010),
    refine(0x2060, kRule2010), refine(0x2062, kRule2010), refine(0x2064, kRule2010), refine(0x20EE, kRule2010),
    refine(0x20F6, kRule2010), refine(0x2159, kRule2010), refine(0x2189, kRule2010), refine(0x3003, kRule2010),
    refine(0x3004, kRule2010), refine(0x3007, kRule2010), refine(0x3010, kRule2010), refine(0x3012, kRule2010),
    refine(0x3014, kRule2010), refine(0x3016, kRule2010), refine(0x3033, kRule2010), refine(0x3036, kRule2010),
    refine(0x304F, kRule2010), refine(0x305A, kRule2010), refine(0x3069, kRule2010), refine(0x306B, kRule2010),
    refine(0x3076, kRule2010),
    refine(0x1082, 0x1085, kRuleServo), refine(0x10D2, kRuleServo), refine(0x20B4, 0x20BA, kRuleServo),
    refine(0x2171, kRuleServo), refine(0x21BC, kRuleServo), refine(0x2110, kRule2110),
    refine(0x2125, kRule2125),
    refine(0x2178, kRule2178), refine(0x217C, kRule2178), refine(0x217E, kRule2178), refine(0x2185, kRule2178),
    refine(0x219A, kRule2178),
    refine(0x102A, kRule102A), refine(0x1033, kRule102A), refine(0x1036, kRule102A), refine(0x105C, kRule102A),
    refine(0x1037, kRule1037),
    refine(0x1078, 0x107B, kRule1078),
    refine(0x1080, kRule1080), refine(0x209A, kRule1080),
    refine(0x10A7, kRule10A7), refine(0x2107, kRule10A7),
    refine(0x10BE, kRule10BE), refine(0x10BF, kRule10BE),
    refine(0x10C9, kRule10C9), refine(0x2164, kRule10C9), refine(0x2166, kRule10C9),
    refine(0x10CA, kRule10CA), refine(0x2165, kRule10CA), refine(0x2167, kRule10CA),
    refine(0x10CB, kRule10CB), refine(0x10CC, kRule10CB),
    refine(0x10CE, kRule10CE), refine(0x10CF, kRule10CE), refine(0x2170, kRule10CE), refine(0x2187, kRule10CE),
    refine(0x10D1, kRule10D1), refine(0x209C, kRule10D1),
    refine(0x10D7, kRule10D7),
    refine(0x2014, kRule2014),
    refine(0x2020, kRule2020),
    refine(0x2025, kRule2025),
    refine(0x2026, kRule2026),
    refine(0x2039, 0x203B, kRule2039),
    refine(0x203C, kRule203C), refine(0x2073, kRule203C), refine(0x20E8, kRule203C), refine(0x2126, kRule203C),
    refine(0x203D, kRule203D),
    refine(0x203E, kRule203E),
    refine(0x2043, kRule2043),
    refine(0x2057, kRule2057), refine(0x300A, kRule2057),
    refine(0x2078, kRule2078), refine(0x208B, kRule2078),
    refine(0x2079, kRule2079),
    refine(0x2092, kRule2092), refine(0x21A9, kRule2092),
    refine(0x20AE, kRule20AE), refine(0x2113, kRule20AE),
    refine(0x20AF, kRule20AF), refine(0x2114, kRule20AF),
    refine(0x20B1, kRule20B1), refine(0x20F8, kRule20B1), refine(0x2116, kRule20B1),
    refine(0x20F1, 0x20F4, kRule20F1),
    refine(0x2117, kRule2117), refine(0x211A, kRule2117),
    refine(0x2118, kRule2118),
    refine(0x211B, kRule211B),
    refine(0x211C, kRule211C),
    refine(0x211E, kRule211E),
    refine(0x211F, kRule211F),
    refine(0x212F, kRule212F),
    refine(0x214A, kRule214A),
    refine(0x214F, kRule214F),
    refine(0x216C, kRule216C),
    refine(0x216D, kRule216D),
    refine(0x216F, kRule216F), refine(0x3053, kRule216F),
    refine(0x2174, kRule2174),
    refine(0x2193, kRule2193),
    refine(0x2198, kRule2198), refine(0x21AC, kRule2198),
    refine(0x219C, kRule219C),
    refine(0x21A5, 0x21A6, kRule21A5), refine(0x306C, kRule21A5),
    refine(0x21A8, kRule21A8),
    refine(0x21C5, kRule21C5), refine(0x21C7, kRule21C5),
    refine(0x21C8, kRule21C8),
    refine(0x21CF, kRule21CF),
    refine(0x21D1, kRule21D1),
    refine(0x21DE, kRule21DE),
    refine(0x3056, 0x3057, kRule3056),
    refine(0x3066, kRule3066),
};

}  // namespace decode_rows

inline constexpr auto kRefineRows = sorted_by_command(decode_rows::kRefine);
static_assert(rows_disjoint(kRefineRows));

// What a rule does, as data. A value of a result, number or data field is
// either the value itself or one of these markers.
constexpr int32_t kKeep = -0x10000;          // the stage result or the DetailError word stays
constexpr int32_t kFromW1 = -0x10001;        // wAnswerWord1
constexpr int32_t kFromMinusW1 = -0x10002;   // -wAnswerWord1
constexpr int32_t kFromW2 = -0x10003;        // wAnswerWord2
constexpr int32_t kFromA1 = -0x10004;        // low 16 bits of dwArg1
constexpr int32_t kFromArg3Flagged = -0x10005;  // low 16 bits of dwArg3 with request flag 0x80, else 0
constexpr int32_t kAnyStatus = -1;           // every nonzero status not matched by an earlier action
constexpr uint8_t kFlagArg3Item = 0x80;

// The first answer-word case whose range holds wAnswerWord1 refines the
// action's result and number further.
struct W1Case {
    int16_t sFirst;
    int16_t sLast;
    int32_t lResult;
    int32_t lNumber;
};

// For one answer status: the result, the DetailError number and data.
struct StatusAction {
    int32_t lStatus;
    int32_t lResult;
    int32_t lNumber = kKeep;
    int32_t lData = kKeep;
    std::span<const W1Case> w1{};
};

enum class ClearFirst : uint8_t {
    kNothing,
    kNumber,         // every nonzero status sets the number to 0 before the actions
    kNumberAndData,  // ... the number and the data
};

// The actions are tried in order; the first whose status matches applies.
// Rules whose result is computed (from the counts, arguments or controller
// data) have code in decode.cpp, beside or instead of actions.
struct RuleActions {
    RefineRule rule;
    ClearFirst clear;
    std::span<const StatusAction> actions;
};

namespace decode_rows {

constexpr W1Case w1(int16_t value, int32_t result, int32_t number) { return {value, value, result, number}; }
constexpr W1Case w1s(int16_t first, int16_t last, int32_t result, int32_t number) { return {first, last, result, number}; }
constexpr int16_t kW1Min = INT16_MIN;
constexpr int16_t kW1Max = INT16_MAX;

inline constexpr W1Case kW1ParamWrite[] = {
    w1s(1, 2, kBadData, kKeep), w1(3, kBadNumber, kKeep), w1s(4, 5, kBadAttribute, kKeep),
    w1(6, kBadData, 1), w1(7, kBadData, 2),
};
inline constexpr W1Case kW1OrItem1[] = {w1(0, kKeep, 1), w1s(kW1Min, kW1Max, kKeep, kFromW1)};
inline constexpr W1Case kW1OrItem2[] = {w1(0, kKeep, 2), w1s(kW1Min, kW1Max, kKeep, kFromW1)};
inline constexpr W1Case kW1OrItem3[] = {w1(0, kKeep, 3), w1s(kW1Min, kW1Max, kKeep, kFromW1)};
inline constexpr W1Case kW1OrItem4[] = {w1(0, kKeep, 4), w1s(kW1Min, kW1Max, kKeep, kFromW1)};
inline constexpr W1Case kW1NonZero[] = {w1s(kW1Min, -1, kKeep, kFromW1), w1s(1, kW1Max, kKeep, kFromW1)};
inline constexpr W1Case kW1Sampling24[] = {
    w1(5, kKeep, 1), w1(6, kKeep, 2), w1(4, kKeep, kFromW1), w1s(20, 23, kKeep, kFromW1),
    w1s(kW1Min, kW1Max, kKeep, 4),
};
inline constexpr W1Case kW1Word3Or4[] = {w1(3, kBadNumber, kKeep), w1(4, kBadAttribute, kKeep)};
inline constexpr W1Case kW1Group2077At40[] = {w1(1, kKeep, 7), w1(2, kKeep, 8), w1(3, kKeep, 9)};
inline constexpr W1Case kW1Servo[] = {
    w1s(1, 18, kKeep, kFromW1), w1s(21, 25, kKeep, kFromW1), w1s(29, 70, kKeep, kFromW1), w1(97, kKeep, kFromW1),
    w1(77, kResult8, 77), w1(86, kKeep, 25), w1(87, kKeep, 26), w1(104, kKeep, 27),
};
inline constexpr W1Case kW12178[] = {
    w1(1, kKeep, 1), w1(4, kKeep, 1), w1(6, kKeep, 1), w1(8, kKeep, 1), w1(17, kKeep, 1),
    w1(2, kKeep, 2), w1(5, kKeep, 2), w1(7, kKeep, 2), w1(9, kKeep, 2), w1(18, kKeep, 2),
    w1(3, kKeep, 3), w1(10, kKeep, 3), w1(19, kKeep, 3),
    w1(11, kKeep, 4), w1(20, kKeep, 4),
    w1(12, kKeep, 5), w1(13, kKeep, 6), w1(14, kKeep, 7), w1(15, kKeep, 8), w1(16, kKeep, 9),
};
inline constexpr W1Case kW11078[] = {w1s(1, 3, kKeep, kFromW1), w1(4, kKeep, 3)};
inline constexpr W1Case kW1Item1Or2[] = {w1s(1, 2, kKeep, kFromW1)};
inline constexpr W1Case kW110BE[] = {w1(90, kKeep, 1), w1(91, kKeep, 2), w1s(kW1Min, kW1Max, kKeep, 0)};
inline constexpr W1Case kW110D1[] = {w1(6, kKeep, 2), w1s(kW1Min, kW1Max, kKeep, 3)};
inline constexpr W1Case kW12092[] = {w1s(1, 4, kKeep, kFromW1), w1s(20, 23, kKeep, kFromW1)};
inline constexpr W1Case kW1Item1[] = {w1(1, kKeep, 1)};
inline constexpr W1Case kW1Item1To3[] = {w1s(1, 3, kKeep, kFromW1)};
inline constexpr W1Case kW1211F[] = {w1(1, kBadData, 1), w1(28, kBadData, 28)};
inline constexpr W1Case kW1Item1To4[] = {w1s(1, 4, kKeep, kFromW1)};
inline constexpr W1Case kW12193[] = {w1(92, kKeep, 25), w1(93, kKeep, 26), w1s(kW1Min, kW1Max, kKeep, kFromW1)};
inline constexpr W1Case kW121CF[] = {w1(1, kBadData, 3), w1(2, kBadData, 2), w1s(kW1Min, kW1Max, kKeep, 0)};
inline constexpr W1Case kW121D1[] = {
    w1(2, kBadData, 1), w1(3, kBadData, 2), w1(4, kBadData, 3),
    w1(7, kBadData, 4), w1(8, kBadData, 5), w1(9, kBadData, 6),
    w1(12, kBadData, 7), w1(13, kBadData, 8), w1(14, kBadData, 9), w1(15, kBadData, 10),
    w1(5, kBadData, 11), w1(10, kBadData, 12),
};

inline constexpr StatusAction kParamWrite[] = {{kAnyStatus, kKeep, kKeep, kKeep, kW1ParamWrite}};
inline constexpr StatusAction kAxisSet1[] = {{9, kBadData, kKeep, kFromA1, kW1OrItem1}};
inline constexpr StatusAction kAxisSet2[] = {{9, kBadData, kKeep, kFromA1, kW1OrItem2}};
inline constexpr StatusAction kAxisSet3[] = {{9, kBadData, kKeep, kFromA1, kW1OrItem3}};
inline constexpr StatusAction kAxisData1[] = {{9, kBadData, kKeep, kFromArg3Flagged, kW1OrItem1}, {22, kBadAttribute}};
inline constexpr StatusAction kAxisData2[] = {{9, kBadData, kKeep, kFromArg3Flagged, kW1OrItem2}, {22, kBadAttribute}};
inline constexpr StatusAction kAxisData3[] = {{9, kBadData, kKeep, kFromArg3Flagged, kW1OrItem3}, {22, kBadAttribute}};
inline constexpr StatusAction kAxisData4[] = {{9, kBadData, kKeep, kFromArg3Flagged, kW1OrItem4}, {22, kBadAttribute}};
inline constexpr StatusAction kSelect[] = {
    {4, kBadData, 2}, {14, kBusy, 0}, {20, kBusy, 0}, {21, kBusy, 0}, {16, kBusy, 3}, {17, kBusy, 1},
    {31, kBusy, 7},   {37, kBadData, 1},
};
inline constexpr StatusAction k20CC[] = {{10, kKeep, kFromW1}, {13, kResult14, kFromMinusW1}, {23, kBadNumber}};
inline constexpr StatusAction k20DE[] = {{1, kResult13}, {10, kKeep, kFromW1}, {13, kResult14, kFromMinusW1}};
inline constexpr StatusAction k201D[] = {{16, kBadData}};
inline constexpr StatusAction k000D[] = {{13, kNotReady}};
inline constexpr StatusAction kSampling[] = {
    {21, kSystemError}, {37, kResult11}, {24, kResult13, kKeep, kKeep, kW1Sampling24},
};
inline constexpr StatusAction k1012[] = {{kAnyStatus, kKeep, kKeep, kKeep, kW1Word3Or4}};
inline constexpr StatusAction k2077[] = {
    {9, kKeep, 1},      {33, kKeep, 1}, {17, kKeep, 2},    {22, kBadData, 2},
    {26, kKeep, 4},     {30, kKeep, 3}, {31, kBadData, 5}, {40, kKeep, kKeep, kKeep, kW1Group2077At40},
};
inline constexpr StatusAction k208C[] = {
    {4, kBadData, 2},  {8, kBadData, 2}, {5, kBadData, 3}, {6, kBadData, 4}, {9, kKeep, 5},
    {13, kBadData, 7}, {34, kKeep, 1},   {41, kKeep, 1},   {35, kKeep, 8},
};
inline constexpr StatusAction k20B0[] = {{13, kResult13}, {34, kResult13}, {24, kKeep, 2}, {41, kKeep, 1}};
// The variant's extra row comes first; the group itself uses the rest.
inline constexpr StatusAction k209DWith24[] = {
    {24, kKeep, 5},
    {4, kBadData, 1},  {5, kBadData, 1},  {9, kKeep, 1},      {12, kBadData, 3}, {13, kBadData, 3},
    {20, kBadData, 3}, {21, kBadData, 3}, {14, kKeep, 3},     {26, kKeep, 4},    {30, kKeep, 6},
    {31, kBadData, 5}, {39, kBadNumber},  {40, kKeep, 2},
};
inline constexpr StatusAction k200EWith45[] = {
    {4, kBadData, 2}, {5, kBadData, 2},
    {14, kKeep, 3},   {20, kKeep, 3},   {17, kKeep, 2}, {21, kKeep, 4},
};
inline constexpr StatusAction k2010[] = {
    {9, kKeep, 1},  {40, kKeep, 1},    {14, kResult13, 1}, {17, kKeep, 2}, {27, kKeep, 2},    {28, kKeep, 2},
    {20, kBadData, 1}, {21, kKeep, 4}, {26, kKeep, 4},     {34, kKeep, 4}, {29, kKeep, 3},    {30, kKeep, 3},
    {31, kBadData, 5},
};
// 0x2125's own row first, then the group's.
inline constexpr StatusAction k2125[] = {
    {14, kResult8},
    {9, kBadData, kKeep, kKeep, kW1Servo}, {8, kBadNumber}, {22, kBadAttribute},
};
inline constexpr StatusAction k2110[] = {
    {9, kBadData, kKeep, kKeep, kW1Servo}, {4, kBadNumber}, {5, kBadData, 26}, {22, kBadAttribute},
};
inline constexpr StatusAction k2178[] = {{9, kBadData, kKeep, kFromW2, kW12178}};
inline constexpr StatusAction k102A[] = {{22, kOk}};
inline constexpr StatusAction k1037[] = {{22, kBadAttribute}};
inline constexpr StatusAction k1078[] = {{9, kBadData, kKeep, kKeep, kW11078}, {kAnyStatus, kKeep, 0}};
inline constexpr StatusAction k1080[] = {{9, kBadData, kKeep, kKeep, kW1Item1Or2}};
inline constexpr StatusAction k10A7[] = {{4, kBadNumber}, {5, kBadLength}, {9, kBadData, kFromW1}};
inline constexpr StatusAction k10BE[] = {
    {4, kBadNumber}, {5, kBadLength}, {6, kBadAttribute}, {10, kNoCapability}, {9, kBadData, kKeep, kKeep, kW110BE},
};
inline constexpr StatusAction k10C9[] = {
    {2, kBusy}, {5, kBadLength}, {8, kBadNumber}, {10, kNoCapability}, {9, kBadData, kFromW1},
};
inline constexpr StatusAction k10CA[] = {
    {5, kBadLength}, {6, kBadNumber}, {8, kBadAttribute}, {10, kNoCapability}, {9, kBadData, kFromW1},
};
inline constexpr StatusAction k10CB[] = {{4, kBadAttribute}, {5, kBadNumber}, {6, kBadLength}, {10, kNoCapability}};
inline constexpr StatusAction k10CE[] = {
    {8, kBadLength}, {5, kKeep, kKeep, kKeep, kW1NonZero}, {9, kKeep, kKeep, kKeep, kW1NonZero},
};
inline constexpr StatusAction k10D1[] = {{24, kResult13, kKeep, kKeep, kW110D1}, {kAnyStatus, kKeep, 0}};
inline constexpr StatusAction k10D7[] = {
    {2, kBusy}, {4, kBadAttribute}, {5, kBadNumber}, {9, kBadData, kFromW1}, {10, kNoCapability},
    {11, kProtected}, {23, kResult8},
};
inline constexpr StatusAction k2014[] = {{9, kBadData, 7}};
inline constexpr StatusAction k2020[] = {
    {5, kBadData, 3}, {6, kBadData, 2}, {7, kBadNumber}, {9, kBadData, 1}, {kAnyStatus, kKeep, 0},
};
inline constexpr StatusAction k2025[] = {{31, kResult13}};
inline constexpr StatusAction k2039[] = {{9, kBadData, kKeep, kFromA1, kW1NonZero}};
inline constexpr StatusAction k203C[] = {{9, kBadData, kFromW1}};
inline constexpr StatusAction k2057[] = {{24, kResult13, 5}};
inline constexpr StatusAction k2078[] = {{17, kProtected}, {22, kBadNumber}, {33, kResult13}, {37, kBadData}};
inline constexpr StatusAction k2079[] = {
    {9, kBadData, 1}, {17, kProtected}, {22, kBadNumber}, {33, kResult13}, {37, kBadData, 2},
};
inline constexpr StatusAction k2092[] = {{9, kBadData, kKeep, kKeep, kW12092}, {kAnyStatus, kKeep, 0}};
inline constexpr StatusAction k20AE[] = {
    {4, kBadData, 4}, {5, kBadData, 5},  {7, kBadData, 3}, {9, kBadData, 7},
    {34, kBadData, 1}, {40, kBadData, 8}, {41, kKeep, 1},
};
inline constexpr StatusAction k20AF[] = {{4, kBadNumber}, {5, kBadData}};
inline constexpr StatusAction k20B1[] = {
    {4, kBadAttribute}, {5, kBadData}, {13, kResult13}, {34, kBadData}, {41, kKeep, 1},
};
inline constexpr StatusAction k20F1[] = {{10, kKeep, kFromW1}};
inline constexpr StatusAction k2117[] = {{9, kBadData, kKeep, kKeep, kW1Item1}, {kAnyStatus, kBadData}};
inline constexpr StatusAction k2118[] = {{9, kBadData, kKeep, kKeep, kW1Item1To3}, {kAnyStatus, kBadData}};
inline constexpr StatusAction k211B[] = {{9, kBadData, 3}, {22, kBadData, 2}, {23, kResult8}, {34, kBadData, 1}};
inline constexpr StatusAction k211C[] = {{9, kBadData, 3}, {22, kBadData, 2}, {34, kBadData, 1}};
inline constexpr StatusAction k211E[] = {{9, kBadNumber}, {34, kBadData}};
inline constexpr StatusAction k211F[] = {
    {4, kKeep, kKeep, kKeep, kW1211F}, {5, kBadNumber}, {8, kOk}, {10, kNoCapability},
};
inline constexpr StatusAction k212F[] = {{4, kBadData, 1}, {5, kBadData, 2}, {6, kBadData}, {9, kBadData, 3}};
inline constexpr StatusAction k214A[] = {
    {4, kBadAttribute},  {5, kBadData, 2},  {6, kBadData, 3}, {9, kBadData, 5},  {11, kProtected},
    {12, kBadData, 4},   {17, kResult13},   {19, kWrongMode}, {23, kResult8},    {34, kBadData, 1},
    {41, kKeep, 1},
};
inline constexpr StatusAction k214F[] = {{4, kKeep, 4}, {5, kKeep, 5}, {34, kKeep, 2}, {40, kKeep, 1}, {41, kKeep, 1}};
inline constexpr StatusAction k216C[] = {{4, kKeep, 1}, {5, kKeep, 2}};
inline constexpr StatusAction k216D[] = {{22, kNotAvailable}};
inline constexpr StatusAction k216F[] = {{21, kSystemError, 1}, {24, kResult13, 1}};
inline constexpr StatusAction k2174[] = {{9, kBadData, kKeep, kKeep, kW1Item1To4}, {kAnyStatus, kKeep, 0}};
inline constexpr StatusAction k2193[] = {{9, kBadData, kKeep, kKeep, kW12193}};
inline constexpr StatusAction k2198[] = {{24, kKeep, kFromW1}};
inline constexpr StatusAction k219C[] = {{9, kBadData, 2}, {40, kBadData, 1}};
inline constexpr StatusAction k21A5[] = {{23, kResult8}, {39, kBadLength}};
inline constexpr StatusAction k21A8[] = {{9, kBadData, 1}, {40, kBadData, 2}};
inline constexpr StatusAction k21C5[] = {{4, kKeep, 1}, {9, kKeep, 2}, {43, kKeep, 3}, {44, kKeep, 5}};
inline constexpr StatusAction k21C8[] = {{4, kKeep, 1}, {40, kKeep, 4}, {44, kKeep, 5}};
inline constexpr StatusAction k21CF[] = {{kAnyStatus, kKeep, kKeep, kKeep, kW121CF}};
inline constexpr StatusAction k21D1[] = {{kAnyStatus, kKeep, kKeep, kKeep, kW121D1}};
inline constexpr StatusAction k21DE[] = {{5, kBadData, 1}, {9, kBadData, 2}};
inline constexpr StatusAction k3056[] = {{31, kResult13}, {40, kBadData, 1}};
inline constexpr StatusAction k3066[] = {
    {4, kBadAttribute}, {5, kBadNumber}, {6, kBadLength}, {13, kBadData, 3}, {21, kBadData, 3},
};

}  // namespace decode_rows

// Indexed by rule. Rules with code only have no actions.
inline constexpr RuleActions kRuleActions[] = {
    {kRuleNone, ClearFirst::kNothing, {}},
    {kRuleParamWrite, ClearFirst::kNumberAndData, decode_rows::kParamWrite},
    {kRulePositionWrite, ClearFirst::kNothing, {}},
    {kRuleAxisWriteEnd, ClearFirst::kNothing, {}},
    {kRuleAxisSet1, ClearFirst::kNumberAndData, decode_rows::kAxisSet1},
    {kRuleAxisSet2, ClearFirst::kNumberAndData, decode_rows::kAxisSet2},
    {kRuleAxisSet3, ClearFirst::kNumberAndData, decode_rows::kAxisSet3},
    {kRuleAxisData2, ClearFirst::kNumberAndData, decode_rows::kAxisData2},
    {kRuleAxisData3, ClearFirst::kNumberAndData, decode_rows::kAxisData3},
    {kRuleAxisData4, ClearFirst::kNumberAndData, decode_rows::kAxisData4},
    {kRuleAxisData1, ClearFirst::kNumberAndData, decode_rows::kAxisData1},
    {kRule207D, ClearFirst::kNothing, {}},
    {kRule2090, ClearFirst::kNothing, {}},
    {kRuleSelectExecuting, ClearFirst::kNothing, decode_rows::kSelect},
    {kRuleSelect, ClearFirst::kNothing, decode_rows::kSelect},
    {kRule20CC, ClearFirst::kNothing, decode_rows::k20CC},
    {kRule20DE, ClearFirst::kNothing, decode_rows::k20DE},
    {kRule201C, ClearFirst::kNothing, {}},
    {kRule201D, ClearFirst::kNothing, decode_rows::k201D},
    {kRule104C, ClearFirst::kNothing, {}},
    {kRule000D, ClearFirst::kNothing, decode_rows::k000D},
    {kRule0057, ClearFirst::kNothing, {}},
    {kRuleSampling, ClearFirst::kNumber, decode_rows::kSampling},
    {kRule1012, ClearFirst::kNothing, decode_rows::k1012},
    {kRule2077, ClearFirst::kNumber, decode_rows::k2077},
    {kRule208C, ClearFirst::kNumber, decode_rows::k208C},
    {kRule20B0, ClearFirst::kNumber, decode_rows::k20B0},
    {kRule209D, ClearFirst::kNothing, std::span(decode_rows::k209DWith24).subspan(1)},
    {kRule209DWith24, ClearFirst::kNothing, decode_rows::k209DWith24},
    {kRule200E, ClearFirst::kNothing, std::span(decode_rows::k200EWith45).subspan(2)},
    {kRule200EWith45, ClearFirst::kNothing, decode_rows::k200EWith45},
    {kRule2010, ClearFirst::kNothing, decode_rows::k2010},
    {kRuleServo, ClearFirst::kNothing, std::span(decode_rows::k2125).subspan(1)},
    {kRule2110, ClearFirst::kNothing, decode_rows::k2110},
    {kRule2125, ClearFirst::kNothing, decode_rows::k2125},
    {kRule2178, ClearFirst::kNothing, decode_rows::k2178},
    {kRule102A, ClearFirst::kNothing, decode_rows::k102A},
    {kRule1037, ClearFirst::kNothing, decode_rows::k1037},
    {kRule1078, ClearFirst::kNothing, decode_rows::k1078},
    {kRule1080, ClearFirst::kNothing, decode_rows::k1080},
    {kRule10A7, ClearFirst::kNothing, decode_rows::k10A7},
    {kRule10BE, ClearFirst::kNothing, decode_rows::k10BE},
    {kRule10C9, ClearFirst::kNothing, decode_rows::k10C9},
    {kRule10CA, ClearFirst::kNothing, decode_rows::k10CA},
    {kRule10CB, ClearFirst::kNothing, decode_rows::k10CB},
    {kRule10CE, ClearFirst::kNothing, decode_rows::k10CE},
    {kRule10D1, ClearFirst::kNothing, decode_rows::k10D1},
    {kRule10D7, ClearFirst::kNothing, decode_rows::k10D7},
    {kRule2014, ClearFirst::kNothing, decode_rows::k2014},
    {kRule2020, ClearFirst::kNothing, decode_rows::k2020},
    {kRule2025, ClearFirst::kNothing, decode_rows::k2025},
    {kRule2026, ClearFirst::kNothing, {}},
    {kRule2039, ClearFirst::kNothing, decode_rows::k2039},
    {kRule203C, ClearFirst::kNothing, decode_rows::k203C},
    {kRule203D, ClearFirst::kNothing, {}},
    {kRule203E, ClearFirst::kNothing, {}},
    {kRule2043, ClearFirst::kNothing, {}},
    {kRule2057, ClearFirst::kNothing, decode_rows::k2057},
    {kRule2078, ClearFirst::kNothing, decode_rows::k2078},
    {kRule2079, ClearFirst::kNothing, decode_rows::k2079},
    {kRule2092, ClearFirst::kNothing, decode_rows::k2092},
    {kRule20AE, ClearFirst::kNumber, decode_rows::k20AE},
    {kRule20AF, ClearFirst::kNumber, decode_rows::k20AF},
    {kRule20B1, ClearFirst::kNumber, decode_rows::k20B1},
    {kRule20F1, ClearFirst::kNothing, decode_rows::k20F1},
    {kRule2117, ClearFirst::kNothing, decode_rows::k2117},
    {kRule2118, ClearFirst::kNothing, decode_rows::k2118},
    {kRule211B, ClearFirst::kNumber, decode_rows::k211B},
    {kRule211C, ClearFirst::kNumber, decode_rows::k211C},
    {kRule211E, ClearFirst::kNothing, decode_rows::k211E},
    {kRule211F, ClearFirst::kNothing, decode_rows::k211F},
    {kRule212F, ClearFirst::kNothing, decode_rows::k212F},
    {kRule214A, ClearFirst::kNumber, decode_rows::k214A},
    {kRule214F, ClearFirst::kNumber, decode_rows::k214F},
    {kRule216C, ClearFirst::kNothing, decode_rows::k216C},
    {kRule216D, ClearFirst::kNothing, decode_rows::k216D},
    {kRule216F, ClearFirst::kNothing, decode_rows::k216F},
    {kRule2174, ClearFirst::kNothing, decode_rows::k2174},
    {kRule2193, ClearFirst::kNothing, decode_rows::k2193},
    {kRule2198, ClearFirst::kNothing, decode_rows::k2198},
    {kRule219C, ClearFirst::kNothing, decode_rows::k219C},
    {kRule21A5, ClearFirst::kNothing, decode_rows::k21A5},
    {kRule21A8, ClearFirst::kNothing, decode_rows::k21A8},
    {kRule21C5, ClearFirst::kNothing, decode_rows::k21C5},
    {kRule21C8, ClearFirst::kNothing, decode_rows::k21C8},
    {kRule21CF, ClearFirst::kNothing, decode_rows::k21CF},
    {kRule21D1, ClearFirst::kNothing, decode_rows::k21D1},
    {kRule21DE, ClearFirst::kNothing, decode_rows::k21DE},
    {kRule3056, ClearFirst::kNothing, decode_rows::k3056},
    {kRule3066, ClearFirst::kNothing, decode_rows::k3066},
};

constexpr bool rule_actions_indexed() {
    if (std::size(kRuleActions) != kRuleCount) return false;
    for (size_t i = 0; i < std::size(kRuleActions); ++i)
        if (kRuleActions[i].rule != i) return false;
    return true;
}
static_assert(rule_actions_indexed(), "kRuleActions holds one entry per rule, in rule order");

// Lookups over the tables (null or kRuleNone when the command is not named).
const StatusResult* find_status_result(uint16_t status);
const CommandResult* find_command_result(std::span<const CommandResult> rows, uint16_t command);
RefineRule find_refine_rule(uint16_t command);

}  // namespace frame
