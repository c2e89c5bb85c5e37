// The PROFIBUS master's parameters and functions and the slave's records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/boards/board_fixture.h"

namespace {

using boardtest::BoardTest;
using Bytes = std::vector<uint8_t>;

class ProfibusTest : public BoardTest {
   protected:
    void SetUp() override {
        BoardTest::SetUp();
        board = sim::add_ethernet_profibus_handlers(server);
    }
    void expect_refused(const char* what, const std::function<int16_t()>& call, int16_t result,
                        CncDetailError expected) {
        SCOPED_TRACE(what);
        server.log.clear();
        EXPECT_EQ(call(), result);
        EXPECT_EQ(detail(), expected);
        EXPECT_TRUE(server.log.empty());
    }
    // An answer for parameter reads of `kind`, in the board's order.
    void board_param(int16_t kind, Bytes image) {
        image.resize(392, 0);
        board->pbm_params[kind] = image;
    }
    std::shared_ptr<sim::EthProfibusBoard> board;
};

void put_be16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
uint16_t host16(const PbmParamRecord& r, size_t at) {
    uint16_t v;
    std::memcpy(&v, r.cBytes + at, 2);
    return v;
}
void set16(PbmParamRecord& r, size_t at, uint16_t v) { std::memcpy(r.cBytes + at, &v, 2); }

TEST_F(ProfibusTest, ParameterArgumentChecks) {
    PbmParamRecord r;
    PbmParamSelect sel{};
    const uint8_t selector[2] = {1, 2};
    expect_refused("read kind 5", [&] { return pbm_rd_param(handle, 5, selector, &r); }, 5, {2, 3});
    expect_refused("read kind 20 without a selector", [&] { return pbm_rd_param(handle, 20, nullptr, &r); }, 4,
                   {3, 0});
    expect_refused("read kind 41 without a selector", [&] { return pbm_rd_param(handle, 41, nullptr, &r); }, 4,
                   {3, 0});
    expect_refused("write kind 2", [&] { return pbm_wr_param(handle, 2, &sel, &r); }, 5, {2, 3});
    expect_refused("initialise kind 261", [&] { return pbm_ini_prm(handle, 261, nullptr); }, 5, {2, 3});
    expect_refused("initialise kind 5", [&] { return pbm_ini_prm(handle, 5, selector); }, 5, {2, 3});
    expect_refused("initialise kind 270 without a selector", [&] { return pbm_ini_prm(handle, 270, nullptr); }, 4,
                   {3, 0});
    for (int16_t kind : {0, 1}) EXPECT_EQ(pbm_rd_param(handle, kind, nullptr, &r), 0) << kind;
    for (int16_t kind : {999, 260, 0, 9}) EXPECT_EQ(pbm_ini_prm(handle, kind, nullptr), 0) << kind;
}

TEST_F(ProfibusTest, ReadLengthsBeyondTheirFieldAreRefusedWithTheOtherElementsConverted) {
    PbmParamRecord r;
    Bytes image(392, 0);
    image[0] = 0xA1;
    put_be16(image, 2, 0x1234);
    image[12] = 0x01, image[13] = 0x02, image[14] = 0x03, image[15] = 0x04;
    std::memset(image.data() + 32, 'T', 32);  // unterminated
    put_be16(image, 64, 62);
    std::memset(image.data() + 66, 'D', 64);
    board_param(0, image);
    std::memset(&r, 0xEE, sizeof r);
    ASSERT_EQ(pbm_rd_param(handle, 0, nullptr, &r), 0);
    EXPECT_EQ(r.cBytes[0], 0xA1);
    EXPECT_EQ(host16(r, 2), 0x1234);
    uint32_t u32;
    std::memcpy(&u32, r.cBytes + 12, 4);
    EXPECT_EQ(u32, 0x01020304u);
    EXPECT_EQ(strnlen(reinterpret_cast<const char*>(r.cBytes + 32), 32), 31u);
    EXPECT_EQ(r.cBytes[66 + 61], 'D');
    EXPECT_EQ(r.cBytes[66 + 62], 0);
    EXPECT_EQ(r.cBytes[200], 0);  // the record is cleared first

    put_be16(image, 64, 63);
    board_param(0, image);
    EXPECT_EQ(pbm_rd_param(handle, 0, nullptr, &r), 5);
    EXPECT_EQ(detail(), (CncDetailError{2, 130}));
    EXPECT_EQ(r.cBytes[0], 0xA1);
    EXPECT_EQ(r.cBytes[66], 0);

    // Kind 21: the last failing length wins, the first text is still copied.
    Bytes k21(392, 0);
    put_be16(k21, 24, 5);
    std::memcpy(k21.data() + 26, "FIRST", 5);
    put_be16(k21, 228, 129);
    put_be16(k21, 358, 31);
    std::memset(k21.data() + 230, 'S', 128);
    board_param(21, k21);
    const uint8_t selector[1] = {7};
    EXPECT_EQ(pbm_rd_param(handle, 21, selector, &r), 5);
    EXPECT_EQ(detail(), (CncDetailError{2, 210}));
    EXPECT_EQ(std::memcmp(r.cBytes + 26, "FIRST", 5), 0);
    EXPECT_EQ(r.cBytes[230], 0);
    put_be16(k21, 358, 30);
    board_param(21, k21);
    EXPECT_EQ(pbm_rd_param(handle, 21, selector, &r), 5);
    EXPECT_EQ(detail(), (CncDetailError{2, 200}));
}

TEST_F(ProfibusTest, WritesCheckSelectedLengthsAndSendEveryElementWithinItsField) {
    PbmParamRecord r{};
    PbmParamSelect sel{};
    set16(r, 64, 200);
    std::memset(r.cBytes + 66, 'D', 200);
    server.log.clear();
    ASSERT_EQ(pbm_wr_param(handle, 0, &sel, &r), 0);
    ASSERT_EQ(server.log.size(), 1u);
    const Bytes& d = server.log[0].data;
    ASSERT_EQ(d.size(), 160u);
    EXPECT_EQ(d[32 + 64], 0);
    EXPECT_EQ(d[32 + 65], 200);
    EXPECT_EQ(d[32 + 66 + 61], 'D');  // the 62nd byte ends the data
    sel.cSelect[24] = 1;
    expect_refused("kind 0, length selected", [&] { return pbm_wr_param(handle, 0, &sel, &r); }, 5, {2, 130});

    PbmParamRecord k21{};
    PbmParamSelect s21;
    std::memset(&s21, 1, sizeof s21);
    set16(k21, 24, 202);
    set16(k21, 358, 31);
    expect_refused("kind 21, both lengths", [&] { return pbm_wr_param(handle, 21, &s21, &k21); }, 5, {2, 210});
    set16(k21, 358, 30);
    expect_refused("kind 21, first length", [&] { return pbm_wr_param(handle, 21, &s21, &k21); }, 5, {2, 190});
    PbmParamRecord k40{};
    set16(k40, 2, 129);
    expect_refused("kind 40", [&] { return pbm_wr_param(handle, 40, &s21, &k40); }, 5, {2, 232});

    // Kind 21 never sends its second text; its block carries the kind's bytes only.
    set16(k21, 24, 3);
    set16(k21, 228, 4);
    std::memcpy(k21.cBytes + 230, "SECOND", 6);
    std::memcpy(k21.cBytes + 26, "ABC", 3);
    server.log.clear();
    ASSERT_EQ(pbm_wr_param(handle, 21, &s21, &k21), 0);
    const Bytes& w = server.log[0].data;
    ASSERT_EQ(w.size(), 422u);
    for (int i = 228; i < 358; ++i) ASSERT_EQ(w[32 + i], 0) << i;
    EXPECT_EQ(w[32 + 26], 'A');
    for (int i = 0; i < 32; ++i) {
        const bool used = i <= 3 || (i >= 16 && i <= 23) || i == 26 || i == 27;
        EXPECT_EQ(w[i], used ? 1 : 0) << i;
    }
    // And the board's copy reads back.
    PbmParamRecord back;
    const uint8_t selector[1] = {0};
    ASSERT_EQ(pbm_rd_param(handle, 21, selector, &back), 0);
    EXPECT_EQ(std::memcmp(back.cBytes + 24, k21.cBytes + 24, 5), 0);
    EXPECT_EQ(host16(back, 228), 0);
}

TEST_F(ProfibusTest, MasterFunctionChecks) {
    uint8_t table[126];
    PbmNodeInfo nodes[126];
    PbmSlotInfo slots[128];
    uint8_t answer[3];
    expect_refused("node table station 126", [&] { return pbm_rd_nodetable(handle, 126, table); }, 4, {2, 1});
    expect_refused("node table station -2", [&] { return pbm_rd_nodetable(handle, -2, table); }, 4, {2, 1});
    expect_refused("node info station 126", [&] { return pbm_rd_nodeinfo(handle, 126, 1, nodes); }, 4, {2, 1});
    expect_refused("node info station -1", [&] { return pbm_rd_nodeinfo(handle, -1, 1, nodes); }, 4, {2, 1});
    expect_refused("node info count 127", [&] { return pbm_rd_nodeinfo(handle, 0, 127, nodes); }, 4, {2, 9});
    expect_refused("node info count 0", [&] { return pbm_rd_nodeinfo(handle, 0, 0, nodes); }, 4, {2, 9});
    expect_refused("slot info first 128", [&] { return pbm_rd_slotinfo(handle, 128, 1, slots); }, 4, {2, 2});
    expect_refused("slot info count 129", [&] { return pbm_rd_slotinfo(handle, 0, 129, slots); }, 4, {2, 10});
    expect_refused("slot info count 0", [&] { return pbm_rd_slotinfo(handle, 0, 0, slots); }, 4, {2, 10});
    expect_refused("sub-function kind 2", [&] { return pbm_exe_subfunc(handle, 2, answer); }, 5, {2, 5});
    expect_refused("sub-function kind 10 without arguments", [&] { return pbm_exe_subfunc(handle, 10, nullptr); }, 4,
                   {3, 0});
    expect_refused("sub-parameter kind 21", [&] { return pbm_rd_subprm(handle, 21, answer, answer); }, 5, {2, 5});
    expect_refused("sub-parameter kind 100 without arguments",
                   [&] { return pbm_rd_subprm(handle, 100, nullptr, answer); }, 4, {3, 0});

    // The sum of first slot and count is not limited.
    server.log.clear();
    board->slot_info_bytes = 2016;
    EXPECT_EQ(pbm_rd_slotinfo(handle, 127, 128, slots), 5);
    EXPECT_EQ(server.log.size(), 1u);
    server.log.clear();
    EXPECT_EQ(pbm_exe_subfunc(handle, 20, nullptr), 0);
    EXPECT_EQ(server.log[0].args[1], 0u);
}

TEST_F(ProfibusTest, MasterAnswersAreCheckedForTheirLength) {
    uint8_t table[126];
    std::memset(table, 0xEE, sizeof table);
    board->node_table_bytes = 125;
    EXPECT_EQ(pbm_rd_nodetable(handle, -1, table), 5);
    EXPECT_EQ(detail(), (CncDetailError{0, 0}));
    EXPECT_EQ(table[0], 0xEE);
    board->node_table_bytes = 2;
    EXPECT_EQ(pbm_rd_nodetable(handle, 3, table), 5);
    board->node_table_bytes = 200;  // at least 126: 126 copied
    auto exact = std::make_unique<uint8_t[]>(126);
    ASSERT_EQ(pbm_rd_nodetable(handle, -1, exact.get()), 0);
    EXPECT_EQ(exact[125], 126);
    board->node_table_bytes = -1;
    ASSERT_EQ(pbm_rd_nodetable(handle, 3, table), 0);
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[1], 0xEE);

    PbmNodeInfo nodes[3];
    std::memset(nodes, 0xEE, sizeof nodes);
    board->node_info_bytes = 16;
    EXPECT_EQ(pbm_rd_nodeinfo(handle, 0, 3, nodes), 5);
    EXPECT_EQ(detail(), (CncDetailError{0, 0}));
    EXPECT_EQ(nodes[0].wValue6, 0xEEEE);
    board->node_info_bytes = -1;
    ASSERT_EQ(pbm_rd_nodeinfo(handle, 0, 3, nodes), 0);
    EXPECT_EQ(nodes[2].cValue0[0], 0x0C + 16);
    EXPECT_EQ(nodes[2].wValue6, 0x2223);

    PbmSlotInfo slots[2];
    ASSERT_EQ(pbm_rd_slotinfo(handle, 0, 2, slots), 0);
    EXPECT_EQ(slots[1].wValue8, 0x2627);
    EXPECT_EQ(slots[1].wValue14, 0x2C2D);
    EXPECT_EQ(slots[1].cValue12, 0x0E + 28);
    board->slot_info_bytes = 33;
    EXPECT_EQ(pbm_rd_slotinfo(handle, 0, 2, slots), 5);
}

TEST_F(ProfibusTest, MasterRecords) {
    PbmSlaveTable slaves;
    ASSERT_EQ(pbm_rd_allslvtbl(handle, &slaves), 0);
    EXPECT_EQ(slaves.entry[79].cValue0[0], static_cast<uint8_t>(790));
    EXPECT_EQ(slaves.entry[79].wValue6, (static_cast<uint8_t>(796) << 8) | static_cast<uint8_t>(797));
    EXPECT_EQ(slaves.entry[79].cValue9, static_cast<uint8_t>(799));

    PbmModeAnswer mode;
    std::memset(&mode, 0xEE, sizeof mode);
    ASSERT_EQ(pbm_chg_mode(handle, 3, &mode), 0);
    EXPECT_EQ(mode.cValue0, 3);
    EXPECT_EQ(mode.cReserved1, 0xEE);
    EXPECT_EQ(mode.wValue2, 0x0808);

    uint8_t info[6];
    std::memset(info, 0xEE, sizeof info);
    ASSERT_EQ(pbm_rd_cominfo(handle, 2, info), 0);
    EXPECT_EQ(info[0], 0xEE);
    ASSERT_EQ(pbm_rd_cominfo(handle, 0, info), 0);
    EXPECT_EQ(info[0], 0x90);
    EXPECT_EQ(info[1], 0xEE);
    ASSERT_EQ(pbm_rd_cominfo(handle, 1, info), 0);
    EXPECT_EQ(info[5], 0x95);  // the board's byte order

    uint8_t answer[3] = {0xEE, 0xEE, 0xEE};
    ASSERT_EQ(pbm_rd_subprm(handle, 11, nullptr, answer), 0);
    EXPECT_EQ(answer[0], 0x61);
    EXPECT_EQ(answer[1], 0xEE);
    const uint8_t args[2] = {1, 2};
    ASSERT_EQ(pbm_rd_subprm(handle, 100, args, answer), 0);
    EXPECT_EQ(answer[2], 0x63);

    PbmErrorCode codes;
    ASSERT_EQ(pbm_rd_errcode(handle, &codes), 0);
    EXPECT_EQ(codes.wValue[7], 0x7E7F);

    uint16_t count = 0;
    ASSERT_EQ(pbm_rd_slot(handle, &count), 0);
    EXPECT_EQ(count, 4);
    answer_all_with(sim::board_reply({}, 3));
    EXPECT_EQ(pbm_rd_slot(handle, &count), -7);
    EXPECT_EQ(count, 0xFFFF);
}

TEST_F(ProfibusTest, SlaveRecordsMoveTheirElements) {
    Bytes image(18, 0);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0x40 + i);
    image[12] = 0x12;
    image[13] = 0x34;
    board->pbs_param = image;
    PbsParamRecord p;
    std::memset(&p, 0xEE, sizeof p);
    ASSERT_EQ(pbs_rd_param(handle, &p), 0);
    EXPECT_EQ(p.cValue0, 0x40);
    EXPECT_EQ(p.cReserved1, 0xEE);
    EXPECT_EQ(p.cValue2, 0x12);
    EXPECT_EQ(p.cValue3, 0x34);
    EXPECT_EQ(p.cValue4[0], 0x44);
    EXPECT_EQ(p.wValue8, 0x4849);
    EXPECT_EQ(p.wValue10, 0x4A4B);
    PbsParam2Record p2;
    ASSERT_EQ(pbs_rd_param2(handle, &p2), 0);
    EXPECT_EQ(p2.cValue12, 0x4E);
    EXPECT_EQ(p2.wValue14, 0x5051);

    // Written and read back, the record is what it was.
    PbsParam2Select all;
    std::memset(&all, 1, sizeof all);
    p2.param.cReserved1 = 0;
    ASSERT_EQ(pbs_wr_param2(handle, &all, &p2), 0);
    PbsParam2Record back{};
    ASSERT_EQ(pbs_rd_param2(handle, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &p2, sizeof back), 0);

    PbsComInfo info;
    PbsComInfo2 info2;
    std::memset(&info, 0xEE, sizeof info);
    std::memset(&info2, 0xEE, sizeof info2);
    ASSERT_EQ(pbs_rd_cominfo(handle, &info), 0);
    ASSERT_EQ(pbs_rd_cominfo2(handle, &info2), 0);
    EXPECT_EQ(info.cValue0[2], 0x26);
    EXPECT_EQ(info.cReserved3, 0xEE);
    EXPECT_EQ(info.wValue4, 0x2829);
    EXPECT_EQ(info2.cReserved3, 0xEE);
    EXPECT_EQ(info2.wValue4, 0x2B2C);
    EXPECT_EQ(info2.cValue6, 0x2D);
}

}  // namespace
