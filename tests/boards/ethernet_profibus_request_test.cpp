// Each Ethernet, PROFIBUS master and slave export's request as the board
// finds it: one table per family.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/boards/board_fixture.h"

namespace {

using boardtest::BoardTest;
using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s, size_t size = 0) {
    Bytes b(s.begin(), s.end());
    if (size > b.size()) b.resize(size, 0);
    return b;
}
// Takes a by value, so the block passed in stays as it was and the slave test can build two
// expectations from the same image.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(BoardTest, EthernetRequests) {
    // Rows whose call takes no path expect 1 in their last column, the path of the handle itself,
    // so the table holds only while this is so. Calls that take a path expect their own, such as 3
    // for eth_rddsstate(handle, 3, &ds), and 0 is passed on as 0.
    ASSERT_EQ(h->wPathNo, 1);
    EthParamRecord param{};
    EthParamMask mask{};
    uint16_t word = 0, modes[10];
    // eth_ping reads this through its pointer, and it must turn up as the second argument, after
    // the device: {1, 2, 0, 0}.
    uint32_t count = 2;
    EthPingResult ping;
    EthLsiState lsi;
    EthTaskState task;
    EthLogRecord log;
    EthTypeRecord type;
    EthType2Record type2;
    DsStateRecord ds;
    UnsolicStateRecord unsolic;
    WqClientList wq;
    MbsClientList mbs;
    // Static to keep the 2016 bytes off the stack. The directory and host name reads both write
    // here and the text is not looked at in this test.
    static char buffer[2016];
    // Expected data of eth_wrparam for number 2: 32 bytes followed by 22. Mask and parameters are
    // all zero, so the one byte that differs is at 32 + 3, which holds the 2 given in the call.
    Bytes set2(32 + 22, 0);
    set2[32 + 3] = 2;
    // Negative 16-bit arguments must arrive with their sign extended to 32 bits: -1 as 0xFFFFFFFF,
    // and -2 as all - 1, 0xFFFFFFFE. Zero extension would give 0x0000FFFF instead.
    const uint32_t all = 0xFFFFFFFFu;
    // A row gives the name, the call, the function code, the four arguments, the data bytes and,
    // last, the path. Words sent as data go most significant byte first, so 0x1234 is {0x12,
    // 0x34}, and texts go without their zero. The calls capture the locals above by reference, so
    // those must live until the table has run. Codes run from 0x01 to 0x28, with no row for 0x27.
    expect_requests({
        {"eth_rdparam", [&] { return eth_rdparam(handle, 1, &param); }, 0x01, 1, {1, 0, 0, 0}, {}, 1},
        {"eth_wrparam", [&] { return eth_wrparam(handle, 2, &mask, &param); }, 0x02, 1, {2, 0, 0, 0}, set2, 1},
        {"eth_rdembdev", [&] { return eth_rdembdev(handle, &word); }, 0x03, 1, {0, 0, 0, 0}, {}, 1},
        {"eth_wrembdev", [&] { return eth_wrembdev(handle, 5); }, 0x04, 1, {5, 0, 0, 0}, {}, 1},
        {"eth_embrestart", [&] { return eth_embrestart(handle, 1); }, 0x05, 1, {1, 0, 0, 0}, {}, 1},
        {"eth_rddsmode", [&] { return eth_rddsmode(handle, modes); }, 0x06, 1, {0, 0, 0, 0}, {}, 1},
        {"eth_wrdsmode", [&] { return eth_wrdsmode(handle, 2, 3); }, 0x07, 1, {3, 0, 0, 0}, {}, 2},
        {"eth_ping", [&] { return eth_ping(handle, 1, "10.0.0.1", &count); }, 0x08, 1, {1, 2, 0, 0},
         text("10.0.0.1", 64), 1},
        {"eth_ping_result", [&] { return eth_ping_result(handle, 2, &ping); }, 0x09, 1, {2, 0, 0, 0}, {}, 1},
        {"eth_ping_cancel", [&] { return eth_ping_cancel(handle, 3); }, 0x0A, 1, {3, 0, 0, 0}, {}, 1},
        {"eth_rdlsistate", [&] { return eth_rdlsistate(handle, 3, &lsi); }, 0x0B, 1, {3, 0, 0, 0}, {}, 1},
        {"eth_clrlsistate", [&] { return eth_clrlsistate(handle, 4); }, 0x0C, 1, {4, 0, 0, 0}, {}, 1},
        {"eth_rdtaskstate", [&] { return eth_rdtaskstate(handle, 5, &task); }, 0x0D, 1, {5, 0, 0, 0}, {}, 1},
        {"eth_rdlog", [&] { return eth_rdlog(handle, 44, 290, 10, &log); }, 0x0E, 1, {44, 290, 10, 0}, {}, 1},
        {"eth_clrlog", [&] { return eth_clrlog(handle, 2); }, 0x0F, 1, {2, 0, 0, 0}, {}, 1},
        {"eth_rdtype", [&] { return eth_rdtype(handle, &type); }, 0x10, 1, {0, 0, 0, 0}, {}, 1},
        {"eth_rddsstate", [&] { return eth_rddsstate(handle, 3, &ds); }, 0x11, 1, {0, 0, 0, 0}, {}, 3},
        {"eth_rdhost", [&] { return eth_rdhost(handle, 9, &word); }, 0x12, 1, {9, 0, 0, 0}, {}, 1},
        {"eth_wrhost", [&] { return eth_wrhost(handle, 1, 0x1234); }, 0x13, 1, {1, 0, 0, 0}, {0x12, 0x34}, 1},
        {"eth_rddsm198dir", [&] { return eth_rddsm198dir(handle, 2, buffer); }, 0x14, 1, {0, 0, 0, 0}, {}, 2},
        {"eth_wrdsm198dir", [&] { return eth_wrdsm198dir(handle, 4, "//DIR"); }, 0x15, 1, {0, 0, 0, 0},
         text("//DIR"), 4},
        {"eth_rddsm198host", [&] { return eth_rddsm198host(handle, 0, &word, buffer); }, 0x16, 1, {0, 0, 0, 0}, {},
         0},
        {"eth_wrdsm198host", [&] { return eth_wrdsm198host(handle, 2, 7, "AB"); }, 0x17, 1, {0, 0, 0, 0},
         {0x00, 0x07, 'A', 'B'}, 2},
        {"eth_rddsformat", [&] { return eth_rddsformat(handle, &word); }, 0x18, 1, {0, 0, 0, 0}, {}, 1},
        {"eth_dsformat", [&] { return eth_dsformat(handle, 2, &word); }, 0x19, 1, {2, 0, 0, 0}, {0, 2}, 1},
        {"eth_dschkdsk", [&] { return eth_dschkdsk(handle, &word); }, 0x1A, 1, {0, 0, 0, 0}, {}, 1},
        {"eth_rdrmdinquiry", [&] { return eth_rdrmdinquiry(handle, -1, &word); }, 0x1B, 1, {all, 0, 0, 0}, {}, 1},
        {"eth_wrrmdinquiry", [&] { return eth_wrrmdinquiry(handle, 1, 0x0102); }, 0x1C, 1, {1, 0, 0, 0}, {1, 2}, 1},
        {"eth_rdunsolicmode", [&] { return eth_rdunsolicmode(handle, 2, &word); }, 0x1D, 1, {2, 0, 0, 0}, {}, 1},
        {"eth_wrunsolicmode", [&] { return eth_wrunsolicmode(handle, 3, -2); }, 0x1E, 1, {3, all - 1, 0, 0}, {}, 1},
        {"eth_rdunsolicstate", [&] { return eth_rdunsolicstate(handle, 4, &unsolic); }, 0x1F, 1, {4, 0, 0, 0}, {}, 1},
        {"eth_applyunsolicprm", [&] { return eth_applyunsolicprm(handle, 5); }, 0x20, 1, {5, 0, 0, 0}, {}, 1},
        {"net_backup_param", [&] { return net_backup_param(handle, 0, "BACKUP"); }, 0x21, 1, {0, 0, 0, 0},
         text("BACKUP"), 0},
        {"net_restore_param", [&] { return net_restore_param(handle, 7, "R"); }, 0x22, 1, {7, 0, 0, 0}, text("R"), 0},
        {"eth_rdtype2", [&] { return eth_rdtype2(handle, &type2); }, 0x23, 1, {0, 0, 0, 0}, {}, 1},
        {"eth_rdwqclntinfo", [&] { return eth_rdwqclntinfo(handle, &wq); }, 0x24, 1, {0, 0, 0, 0}, {}, 1},
        {"eth_disconwqclnt", [&] { return eth_disconwqclnt(handle, 0x12345678u); }, 0x25, 1, {0x12345678u, 0, 0, 0},
         {}, 1},
        {"eth_disconwqclntall", [&] { return eth_disconwqclntall(handle); }, 0x26, 1, {0, 0, 0, 0}, {}, 1},
        {"eth_rdmbsclntinfo", [&] { return eth_rdmbsclntinfo(handle, &mbs); }, 0x28, 1, {0, 0, 0, 0}, {}, 1},
    });
}

TEST_F(BoardTest, ProfibusMasterRequests) {
    PbmParamRecord param{};
    param.cBytes[0] = 0x11;
    param.cBytes[1] = 0x22;
    // Copied in the byte order of the host, while the request must carry 0x33 before 0x44. On a
    // little-endian host a plain copy of the record would therefore fail the row.
    const uint16_t v = 0x3344;
    std::memcpy(param.cBytes + 2, &v, 2);
    param.cBytes[4] = 0x55;  // never sent
    PbmParamRecord read_back;
    PbmParamSelect select;
    // Every selection byte is set, so a selection that does not belong to number 1 would show up
    // in the block if it were sent.
    std::memset(&select, 1, sizeof select);
    // Expected data of pbm_wr_param: a block of 16 with just its first three bytes set, although
    // the whole of select is 1, then six bytes of parameters. The last two of those are zero,
    // which is where the 0x55 would appear.
    Bytes kind1(16, 0);
    kind1[0] = kind1[1] = kind1[2] = 1;
    kind1 = cat(kind1, {0x11, 0x22, 0x33, 0x44, 0, 0});
    // Both values have their top bit set, so widening them as signed bytes would give 0xFFFFFF81
    // instead of 0x81. pbm_rd_param sends both, while pbm_ini_prm with 270 sends the first and
    // leaves the next argument 0.
    const uint8_t selector[2] = {0x81, 0x92};
    const uint8_t arguments[2] = {3, 4};
    // Shared as the output of three calls. What lands in it is not checked, since the table is
    // about the requests.
    uint8_t bytes[126];
    PbmSlaveTable slaves;
    PbmErrorCode codes;
    PbmModeAnswer mode;
    // Three nodes and two slots, the same numbers the calls ask for below, so the answers have
    // room for what was requested.
    PbmNodeInfo nodes[3];
    PbmSlotInfo slots[2];
    uint16_t slot_count = 0;
    const uint32_t all = 0xFFFFFFFFu;
    // These rows stop after the data and leave out the path that the Ethernet rows end with. There
    // is no row for code 0x10A.
    expect_requests({
        {"pbm_rd_param", [&] { return pbm_rd_param(handle, 41, selector, &read_back); }, 0x101, 2, {41, 0x81, 0x92, 0}, {}},
        {"pbm_wr_param", [&] { return pbm_wr_param(handle, 1, &select, &param); }, 0x102, 2, {1, 0, 0, 0}, kind1},
        {"pbm_ini_prm", [&] { return pbm_ini_prm(handle, 270, selector); }, 0x103, 2, {270, 0x81, 0, 0}, {}},
        {"pbm_rd_allslvtbl", [&] { return pbm_rd_allslvtbl(handle, &slaves); }, 0x104, 2, {0, 0, 0, 0}, {}},
        {"pbm_exe_subfunc", [&] { return pbm_exe_subfunc(handle, 10, arguments); }, 0x105, 2, {10, 3, 4, 0}, {}},
        {"pbm_rd_subprm", [&] { return pbm_rd_subprm(handle, 100, arguments, bytes); }, 0x106, 2, {100, 3, 4, 0}, {}},
        {"pbm_rd_errcode", [&] { return pbm_rd_errcode(handle, &codes); }, 0x107, 2, {0, 0, 0, 0}, {}},
        {"pbm_chg_mode", [&] { return pbm_chg_mode(handle, 0xC0, &mode); }, 0x108, 2, {0xC0, 0, 0, 0}, {}},
        {"pbm_rd_cominfo", [&] { return pbm_rd_cominfo(handle, -1, bytes); }, 0x109, 2, {all, 0, 0, 0}, {}},
        {"pbm_rd_nodetable", [&] { return pbm_rd_nodetable(handle, -1, bytes); }, 0x10B, 2, {all, 0, 0, 0}, {}},
        {"pbm_rd_nodeinfo", [&] { return pbm_rd_nodeinfo(handle, 125, 3, nodes); }, 0x10C, 2, {125, 3, 0, 0}, {}},
        {"pbm_rd_slot", [&] { return pbm_rd_slot(handle, &slot_count); }, 0x10D, 2, {0, 0, 0, 0}, {}},
        {"pbm_rd_slotinfo", [&] { return pbm_rd_slotinfo(handle, 127, 2, slots); }, 0x10E, 2, {127, 2, 0, 0}, {}},
    });
}

TEST_F(BoardTest, ProfibusSlaveRequests) {
    PbsParam2Record param{};
    // The values follow the offsets in the field names (4 to 7 at +4, 0x0809 at +8), so a byte in
    // the request tells which field it came from.
    param.param.cValue0 = 1;
    param.param.cValue2 = 2;
    param.param.cValue3 = 3;
    for (uint8_t i = 0; i < 4; ++i) param.param.cValue4[i] = static_cast<uint8_t>(4 + i);
    param.param.wValue8 = 0x0809;
    param.param.wValue10 = 0x0A0B;
    param.cValue12 = 0x0C;
    param.cValue13 = 0x0D;
    param.wValue14 = 0x0E0F;
    PbsParamSelect select{};
    // Setting a single selection shows where it moves: index 9 here must come out as byte 7 of the
    // block.
    select.cSelect[9] = 0x5A;  // the u16 at +10
    PbsParam2Select select2;
    // Each selection carries its own index in the low digit, so block2 can be read as a list of
    // indices.
    for (uint8_t i = 0; i < 13; ++i) select2.cSelect[i] = static_cast<uint8_t>(0xA0 + i);
    // The 14 parameter bytes in the order they are sent, which is not the order of the record:
    // cValue0, three zeros, the four bytes of cValue4, the two words most significant byte first,
    // and then cValue2 and cValue3 at the end.
    const Bytes image = {1, 0, 0, 0, 4, 5, 6, 7, 0x08, 0x09, 0x0A, 0x0B, 2, 3};
    Bytes block(16, 0);
    block[7] = 0x5A;
    // The selections in sending order are 0, a zero, 4 to 9, 2, 3 and 10 to 12, padded to 16
    // bytes. Index 1 is not sent, so 0xA1 must not appear.
    const Bytes block2 = {0xA0, 0, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xA2, 0xA3, 0xAA, 0xAB, 0xAC, 0, 0, 0};
    PbsComInfo info;
    PbsComInfo2 info2;
    PbsParamRecord short_param;
    PbsParam2Record read_back;
    // pbs_wr_param gets the shorter record that sits inside param and sends 16 + 14 bytes.
    // pbs_wr_param2 takes the whole of it and sends the same 14 with cValue12, cValue13 and
    // wValue14 behind them, 16 + 18 in all.
    expect_requests({
        {"pbs_rd_param", [&] { return pbs_rd_param(handle, &short_param); }, 0x201, 2, {0, 0, 0, 0}, {}},
        {"pbs_wr_param", [&] { return pbs_wr_param(handle, &select, &param.param); }, 0x202, 2, {0, 0, 0, 0},
         cat(block, image)},
        {"pbs_ini_prm", [&] { return pbs_ini_prm(handle, -1); }, 0x203, 2, {0xFFFFFFFFu, 0, 0, 0}, {}},
        {"pbs_rd_cominfo", [&] { return pbs_rd_cominfo(handle, &info); }, 0x204, 2, {0, 0, 0, 0}, {}},
        {"pbs_rd_param2", [&] { return pbs_rd_param2(handle, &read_back); }, 0x205, 2, {0, 0, 0, 0}, {}},
        {"pbs_wr_param2", [&] { return pbs_wr_param2(handle, &select2, &param); }, 0x206, 2, {0, 0, 0, 0},
         cat(block2, cat(image, {0x0C, 0x0D, 0x0E, 0x0F}))},
        {"pbs_rd_cominfo2", [&] { return pbs_rd_cominfo2(handle, &info2); }, 0x207, 2, {0, 0, 0, 0}, {}},
    });
}

}  // namespace
