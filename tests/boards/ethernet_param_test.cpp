// The Ethernet board's parameter sets: kinds, the round trip of every kind
// through the board's layout, the range checks and the write mask.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <tuple>

#include "tests/boards/board_fixture.h"

namespace {

using boardtest::BoardTest;
using Bytes = std::vector<uint8_t>;

constexpr int16_t kValidKinds[] = {1,  2,  3,  5,  6,  7,  9,  21, 22, 23, 25, 26, 27, 29, 41, 42, 43, 44,
                                   45, 46, 47, 48, 49, 50, 61, 62, 63, 65, 66, 67, 69, 81, 82, 83, 85, 86, 87, 89};

// The caller's side of every layout: what a write takes and a read gives back.
struct HostField {
    uint16_t at;
    char type;  // T text of `room`, W u16, L u32, N u32 within [low, high]
    uint32_t room_or_high = 0;
    uint32_t low = 0;
};
using Layout = std::vector<HostField>;

Layout layout_of(int16_t kind) {
    const uint32_t port = 65535;
    auto entries = [](Layout l, int n, uint16_t first, uint16_t stride, const Layout& entry) {
        for (int i = 0; i < n; ++i) {
            for (HostField f : entry) {
                f.at = static_cast<uint16_t>(f.at + first + stride * i);
                l.push_back(f);
            }
        }
        return l;
    };
    const Layout class3_entry = {{0, 'T', 64}, {64, 'N', 65535, 0}, {72, 'T', 32}, {104, 'T', 32}, {136, 'T', 128}};
    switch (kind % 20 == 4 && kind != 44 ? -1 : kind) {
        case 44: {
            Layout l = entries({}, 3, 12, 264, class3_entry);
            l.insert(l.end(), {{804, 'T', 32}, {836, 'T', 32}, {868, 'T', 128}});
            return l;
        }
        case 46: return entries({}, 3, 12, 68, {{0, 'T', 64}, {64, 'N', port, 5001}});
        case 48:
            return {{12, 'T', 64},  {76, 'N', port, 5001}, {80, 'N', 100, 10}, {84, 'N', 60, 0},
                    {88, 'T', 32},  {120, 'T', 32},        {152, 'T', 32}};
        case 50:
            return entries({{12, 'N', 65535, 0}, {16, 'W'}, {18, 'W'}, {20, 'W'}, {22, 'W'}, {24, 'L'}}, 3, 28, 16,
                           {{0, 'N', 65536, 0}, {4, 'L'}, {8, 'W'}, {10, 'W'}, {12, 'L'}});
        default: break;
    }
    switch (kind % 20) {
        case 1:
            return {{12, 'T', 13},  {25, 'T', 40},  {65, 'T', 16},  {81, 'T', 40},
                    {121, 'T', 40}, {161, 'T', 40}, {201, 'T', 32}, {233, 'T', 63}};
        case 2: return {{12, 'N', port, 5001}, {16, 'N', port, 5001}, {20, 'N', port, 10}};
        case 3: return entries({}, 3, 12, 264, class3_entry);
        case 5: return entries({{12, 'T', 17}, {29, 'T', 19}}, 3, 48, 132, {{0, 'T', 64}, {64, 'N', port, 5001}, {68, 'T', 64}});
        case 6: return {{12, 'T', 64}, {76, 'N', port, 5001}};
        case 7: return {{12, 'T', 64}, {76, 'N', 10, 0}};
        case 9:
            // Selectors 1: every field they select is transferred.
            return entries({{12, 'T', 64}, {76, 'N', port, 5001}, {80, 'W'}, {82, 'W'}, {84, 'W'}, {96, 'N', 1, 1},
                            {100, 'W'}, {102, 'W'}, {104, 'L'}, {112, 'W'}},
                           3, 128, 16, {{0, 'N', 1, 1}, {4, 'W'}, {6, 'W'}, {8, 'L'}, {12, 'L'}});
        default: return {};
    }
}

void fill_random(EthParamRecord& r, int16_t kind, std::mt19937& rng) {
    std::memset(&r, 0, sizeof r);
    auto* b = reinterpret_cast<uint8_t*>(&r);
    for (const HostField& f : layout_of(kind)) {
        switch (f.type) {
            case 'T': {
                const uint32_t n = rng() % f.room_or_high;  // at most room - 1
                for (uint32_t i = 0; i < n; ++i) b[f.at + i] = static_cast<uint8_t>('!' + rng() % 90);
                break;
            }
            case 'W': {
                const uint16_t v = static_cast<uint16_t>(rng());
                std::memcpy(b + f.at, &v, 2);
                break;
            }
            case 'L': {
                const uint32_t v = static_cast<uint32_t>(rng());
                std::memcpy(b + f.at, &v, 4);
                break;
            }
            case 'N': {
                const uint32_t v = f.low + static_cast<uint32_t>(rng() % (f.room_or_high - f.low + 1));
                // Class 7 keeps its number in 16 bits.
                std::memcpy(b + f.at, &v, kind % 20 == 7 ? 2 : 4);
                break;
            }
        }
    }
}

uint16_t mask_length(int16_t kind) { return kind % 20 == 9 ? 96 : 32; }

class EthParamTest : public BoardTest {
   protected:
    void SetUp() override {
        BoardTest::SetUp();
        board = sim::add_ethernet_profibus_handlers(server);
    }
    std::shared_ptr<sim::EthProfibusBoard> board;
    EthParamMask ones() {
        EthParamMask m;
        std::memset(&m, 1, sizeof m);
        return m;
    }
};

TEST_F(EthParamTest, OnlyTheListedKindsAreSets) {
    EthParamRecord r{};
    EthParamMask m{};
    for (int16_t kind : {0, 4, 8, 10, 24, 40, 51, 64, 90, -1, 28, 84}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(eth_rdparam(handle, kind, &r), 5);
        EXPECT_EQ(detail(), (CncDetailError{2, 1}));
        EXPECT_EQ(eth_wrparam(handle, kind, &m, &r), 5);
        EXPECT_EQ(detail(), (CncDetailError{2, 1}));
    }
    EXPECT_TRUE(server.log.empty());
    for (int16_t kind : {44, 48, 50}) EXPECT_EQ(eth_rdparam(handle, kind, &r), 0) << kind;
}

TEST_F(EthParamTest, EveryKindReadsBackWhatWasWritten) {
    std::mt19937 rng(32);
    for (int16_t kind : kValidKinds) {
        SCOPED_TRACE(kind);
        EthParamRecord written, read;
        fill_random(written, kind, rng);
        EthParamMask mask = ones();
        server.log.clear();
        ASSERT_EQ(eth_wrparam(handle, kind, &mask, &written), 0);
        ASSERT_EQ(server.log.size(), 1u);
        EXPECT_EQ(server.log[0].data_len, mask_length(kind) + board->eth_sets[kind].size());
        std::memset(&read, 0xEE, sizeof read);
        ASSERT_EQ(eth_rdparam(handle, kind, &read), 0);
        // The header comes from the board: its kind word, the rest zero.
        written.wHeader[1] = static_cast<uint16_t>(kind);
        EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
    }
}

TEST_F(EthParamTest, WriteLengthsAreTheMaskAndTheBoardsImage) {
    EthParamRecord r{};
    for (auto [kind, length] : {std::pair<int16_t, uint16_t>{1, 333}, {21, 333}, {41, 333}, {61, 333}, {81, 333},
                                {44, 1056}, {89, 320}, {9, 320}, {2, 54}, {50, 112}}) {
        SCOPED_TRACE(kind);
        EthParamMask m{};
        server.log.clear();
        ASSERT_EQ(eth_wrparam(handle, kind, &m, &r), 0);
        ASSERT_EQ(server.log.size(), 1u);
        EXPECT_EQ(server.log[0].data_len, length);
        EXPECT_EQ(server.log[0].data[mask_length(kind) + 3], kind & 0xFF);  // header word 1
    }
}

TEST_F(EthParamTest, ChecksRefuseOutOfRangeSelectedFieldsAndTheLastFailureWins) {
    struct Case {
        const char* what;
        int16_t kind;
        std::vector<std::pair<uint16_t, uint32_t>> values;  // host offset, u32 (u16 for kind 7)
        std::vector<int> mask;                              // bytes set
        uint16_t data_number;                               // 0: accepted
    };
    const std::vector<Case> cases = {
        {"5000, 65535 and 9: 201 first, 203 last", 2, {{12, 5000}, {16, 65535}, {20, 9}}, {0, 1, 2}, 203},
        {"5000 alone", 2, {{12, 5000}}, {0}, 201},
        {"unchecked without its mask byte", 2, {{12, 0x12345678}}, {1, 2}, 0},
        {"kind 50 takes 65536", 50, {{28, 65536}}, {4}, 0},
        {"kind 50 refuses 65537", 50, {{28, 65537}}, {4}, 911},
        {"kind 50 third entry", 50, {{60, 65537}}, {12}, 931},
        {"kind 50 first number", 50, {{12, 65536}}, {0}, 901},
        {"kind 3 takes 0", 3, {{76, 0}}, {1}, 0},
        {"kind 3 third entry", 3, {{604, 65536}}, {13}, 372},
        {"kind 44 second entry", 44, {{340, 65536}}, {7}, 322},
        {"kind 5 second entry", 5, {{244, 5000}}, {6}, 422},
        {"kind 26 checks an entry it does not send", 26, {{212, 1}}, {5}, 532},
        {"kind 7 refuses 11", 7, {{76, 11}}, {1}, 602},
        {"kind 7 takes 10", 7, {{76, 10}}, {1}, 0},
        {"kind 48", 48, {{80, 101}, {84, 61}}, {2, 3}, 704},
        {"kind 49", 49, {{76, 1}}, {1}, 812},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EthParamRecord r{};
        auto* b = reinterpret_cast<uint8_t*>(&r);
        for (auto [at, v] : c.values) std::memcpy(b + at, &v, c.kind == 7 ? 2 : 4);
        EthParamMask m{};
        for (int i : c.mask) m.cMask[i] = 1;
        server.log.clear();
        const int16_t result = eth_wrparam(handle, c.kind, &m, &r);
        if (c.data_number != 0) {
            EXPECT_EQ(result, 5);
            EXPECT_EQ(detail(), (CncDetailError{2, c.data_number}));
            EXPECT_TRUE(server.log.empty());
        } else {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(server.log.size(), 1u);
        }
    }
    // Unchecked, a number goes as its low 16 bits.
    EthParamRecord r{};
    const uint32_t v = 0x12345678;
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + 12, &v, 4);
    EthParamMask m{};
    server.log.clear();
    ASSERT_EQ(eth_wrparam(handle, 62, &m, &r), 0);
    ASSERT_EQ(server.log.size(), 1u);
    EXPECT_EQ(server.log[0].data[32 + 16], 0x56);
    EXPECT_EQ(server.log[0].data[32 + 17], 0x78);
}

TEST_F(EthParamTest, SelectorsDecideWhichFieldsTravel) {
    EthParamRecord r{};
    auto put16 = [&r](uint16_t at, uint16_t v) { std::memcpy(reinterpret_cast<uint8_t*>(&r) + at, &v, 2); };
    put16(100, 0x1001);
    put16(102, 0x1002);
    put16(104, 0x1004);
    put16(132, 0x2004);
    put16(134, 0x2006);
    for (auto [a, b, sends102, sends100, sends_b4, sends_b6] :
         {std::tuple{3, 5, false, true, true, false}, std::tuple{5, 2, false, false, true, true},
          std::tuple{2, 6, true, true, false, false}, std::tuple{0, 0, false, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "A " << a << ", B " << b);
        put16(96, static_cast<uint16_t>(a));
        put16(128, static_cast<uint16_t>(b));
        EthParamMask m{};
        server.log.clear();
        ASSERT_EQ(eth_wrparam(handle, 9, &m, &r), 0);
        const Bytes& d = server.log[0].data;
        const uint8_t* wire = d.data() + 96;
        EXPECT_EQ(wire[100] == 0x10, sends100);
        EXPECT_EQ(wire[106] == 0x10, sends100);  // the u32 at 104, low half
        EXPECT_EQ(wire[102] == 0x10, sends102);
        EXPECT_EQ(wire[132] == 0x20, sends_b4);
        EXPECT_EQ(wire[134] == 0x20, sends_b6);
        // A read converts by the selectors it has just converted.
        Bytes image(d.begin() + 96, d.end());
        image[101] = 0x55;  // a value the write did not send
        board->eth_sets[9] = image;
        EthParamRecord back;
        ASSERT_EQ(eth_rdparam(handle, 9, &back), 0);
        EXPECT_EQ(back.cBody[100 - 12] == 0x55, sends100);
    }
}

TEST_F(EthParamTest, TheLongMaskIsClearedOnlyAfterTheChecks) {
    EthParamRecord r{};
    const uint32_t bad = 5000;
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + 76, &bad, 4);
    EthParamMask m;
    std::memset(&m, 0xFF, sizeof m);
    EXPECT_EQ(eth_wrparam(handle, 69, &m, &r), 5);
    EXPECT_EQ(m.cMask[95], 0xFF);

    const uint32_t good = 5001;
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + 76, &good, 4);
    answer_all_with(sim::board_reply({}, 3));
    EXPECT_EQ(eth_wrparam(handle, 69, &m, &r), -7);
    for (int i = 0; i < 96; ++i) EXPECT_EQ(m.cMask[i], i < 44 ? 0xFF : 0) << i;
    ASSERT_EQ(server.log.back().data_len, 320);
    EXPECT_EQ(server.log.back().data[43], 0xFF);
    EXPECT_EQ(server.log.back().data[44], 0);
    // A short mask is sent as it is.
    EthParamMask shortmask;
    std::memset(&shortmask, 0xFF, sizeof shortmask);
    EXPECT_EQ(eth_wrparam(handle, 1, &shortmask, &r), -7);
    EXPECT_EQ(shortmask.cMask[95], 0xFF);
}

TEST_F(EthParamTest, AReadTakesOnlyItsKindsFields) {
    // Kind 26 carries one entry: whatever follows it on the board stays out.
    Bytes image(16 + 1024, 'Z');
    image[0] = image[1] = 0;
    image[2] = 0;
    image[3] = 26;
    board->eth_sets[26] = image;
    EthParamRecord r;
    std::memset(&r, 0xEE, sizeof r);
    ASSERT_EQ(eth_rdparam(handle, 26, &r), 0);
    const auto* b = reinterpret_cast<const uint8_t*>(&r);
    for (int i = 80; i <= 215; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(strnlen(reinterpret_cast<const char*>(b + 12), 64), 63u);
    EXPECT_EQ(r.wHeader[2], 0x5A5A);
    EXPECT_EQ(r.wHeader[1], 26);

    // An answer for another kind: {2, 2} and the record as it was.
    image[3] = 27;
    board->eth_sets[26] = image;
    std::memset(&r, 0xEE, sizeof r);
    EXPECT_EQ(eth_rdparam(handle, 26, &r), 5);
    EXPECT_EQ(detail(), (CncDetailError{2, 2}));
    EXPECT_EQ(r.wHeader[0], 0xEEEE);
}

}  // namespace
