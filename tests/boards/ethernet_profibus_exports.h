// Every Ethernet, PROFIBUS master and slave export once, with plausible
// arguments and caller records; and the same with null records.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nclink_boards.h"
#include "tests/boards/exports.h"

namespace boardtest {

struct EthPbRecords {
    EthParamRecord eth_param;
    EthParamMask eth_mask;
    uint16_t word;
    uint16_t modes[10];
    uint32_t ping_count;
    EthPingResult ping;
    EthLsiState lsi;
    EthTaskState task;
    EthLogRecord log;
    EthTypeRecord type;
    EthType2Record type2;
    DsStateRecord ds_state;
    UnsolicStateRecord unsolic;
    WqClientList wq;
    MbsClientList mbs;
    char text[2016];
    PbmParamRecord pbm_param;
    PbmParamSelect pbm_select;
    uint8_t bytes[126];
    PbmSlaveTable slaves;
    PbmErrorCode errors;
    PbmModeAnswer mode;
    PbmNodeInfo nodes[3];
    uint16_t slots;
    PbmSlotInfo slot_info[2];
    PbsParamRecord pbs_param;
    PbsParamSelect pbs_select;
    PbsParam2Record pbs_param2;
    PbsParam2Select pbs_select2;
    PbsComInfo pbs_info;
    PbsComInfo2 pbs_info2;

    EthPbRecords() { fill(0xEE); }
    void fill(uint8_t value) {
        std::memset(static_cast<void*>(this), value, sizeof *this);
        // Valid inputs where a call reads them.
        std::memset(&eth_mask, 0, sizeof eth_mask);
        std::memset(&eth_param, 0, sizeof eth_param);
        std::memset(&pbm_select, 0, sizeof pbm_select);
        ping_count = 2;
    }
};

inline std::vector<ExportCase> ethernet_profibus_exports(EthPbRecords& r) {
    return {
        {"eth_rdparam", [&r](uint16_t h) { return eth_rdparam(h, 1, &r.eth_param); }, true},
        {"eth_wrparam", [&r](uint16_t h) { return eth_wrparam(h, 2, &r.eth_mask, &r.eth_param); }},
        {"eth_rdembdev", [&r](uint16_t h) { return eth_rdembdev(h, &r.word); }, true},
        {"eth_wrembdev", [](uint16_t h) { return eth_wrembdev(h, 5); }},
        {"eth_embrestart", [](uint16_t h) { return eth_embrestart(h, 1); }},
        {"eth_rddsmode", [&r](uint16_t h) { return eth_rddsmode(h, r.modes); }, true},
        {"eth_wrdsmode", [](uint16_t h) { return eth_wrdsmode(h, 2, 3); }},
        {"eth_ping", [&r](uint16_t h) { return eth_ping(h, 1, "192.168.1.10", &r.ping_count); }, true},
        {"eth_ping_result", [&r](uint16_t h) { return eth_ping_result(h, 2, &r.ping); }, true},
        {"eth_ping_cancel", [](uint16_t h) { return eth_ping_cancel(h, 3); }},
        {"eth_rdlsistate", [&r](uint16_t h) { return eth_rdlsistate(h, 3, &r.lsi); }, true},
        {"eth_clrlsistate", [](uint16_t h) { return eth_clrlsistate(h, 4); }},
        {"eth_rdtaskstate", [&r](uint16_t h) { return eth_rdtaskstate(h, 5, &r.task); }, true},
        {"eth_rdlog", [&r](uint16_t h) { return eth_rdlog(h, 44, 290, 10, &r.log); }, true},
        {"eth_clrlog", [](uint16_t h) { return eth_clrlog(h, 2); }},
        {"eth_rdtype", [&r](uint16_t h) { return eth_rdtype(h, &r.type); }, true},
        {"eth_rddsstate", [&r](uint16_t h) { return eth_rddsstate(h, 1, &r.ds_state); }, true},
        {"eth_rdhost", [&r](uint16_t h) { return eth_rdhost(h, 9, &r.word); }, true},
        {"eth_wrhost", [](uint16_t h) { return eth_wrhost(h, 1, 0x1234); }},
        {"eth_rddsm198dir", [&r](uint16_t h) { return eth_rddsm198dir(h, 2, r.text); }, true},
        {"eth_wrdsm198dir", [](uint16_t h) { return eth_wrdsm198dir(h, 1, "DIR"); }},
        {"eth_rddsm198host", [&r](uint16_t h) { return eth_rddsm198host(h, 1, &r.word, r.text); }, true},
        {"eth_wrdsm198host", [](uint16_t h) { return eth_wrdsm198host(h, 1, 7, "AB"); }},
        {"eth_rddsformat", [&r](uint16_t h) { return eth_rddsformat(h, &r.word); }, true},
        {"eth_dsformat", [&r](uint16_t h) { return eth_dsformat(h, 2, &r.word); }, true},
        {"eth_dschkdsk", [&r](uint16_t h) { return eth_dschkdsk(h, &r.word); }, true},
        {"eth_rdrmdinquiry", [&r](uint16_t h) { return eth_rdrmdinquiry(h, -1, &r.word); }, true},
        {"eth_wrrmdinquiry", [](uint16_t h) { return eth_wrrmdinquiry(h, 1, 0x0102); }},
        {"eth_rdunsolicmode", [&r](uint16_t h) { return eth_rdunsolicmode(h, 2, &r.word); }, true},
        {"eth_wrunsolicmode", [](uint16_t h) { return eth_wrunsolicmode(h, 3, -2); }},
        {"eth_rdunsolicstate", [&r](uint16_t h) { return eth_rdunsolicstate(h, 4, &r.unsolic); }, true},
        {"eth_applyunsolicprm", [](uint16_t h) { return eth_applyunsolicprm(h, 5); }},
        {"net_backup_param", [](uint16_t h) { return net_backup_param(h, 0, "BACKUP"); }},
        {"net_restore_param", [](uint16_t h) { return net_restore_param(h, 7, "R"); }},
        {"eth_rdtype2", [&r](uint16_t h) { return eth_rdtype2(h, &r.type2); }, true},
        {"eth_rdwqclntinfo", [&r](uint16_t h) { return eth_rdwqclntinfo(h, &r.wq); }, true},
        {"eth_disconwqclnt", [](uint16_t h) { return eth_disconwqclnt(h, 0x12345678u); }},
        {"eth_disconwqclntall", [](uint16_t h) { return eth_disconwqclntall(h); }},
        {"eth_rdmbsclntinfo", [&r](uint16_t h) { return eth_rdmbsclntinfo(h, &r.mbs); }, true},
        {"pbm_rd_param", [&r](uint16_t h) { return pbm_rd_param(h, 1, nullptr, &r.pbm_param); }, true},
        {"pbm_wr_param", [&r](uint16_t h) { return pbm_wr_param(h, 22, &r.pbm_select, &r.pbm_param); }},
        {"pbm_ini_prm", [](uint16_t h) { return pbm_ini_prm(h, 999, nullptr); }},
        {"pbm_rd_allslvtbl", [&r](uint16_t h) { return pbm_rd_allslvtbl(h, &r.slaves); }, true},
        {"pbm_exe_subfunc", [](uint16_t h) { return pbm_exe_subfunc(h, 20, nullptr); }},
        {"pbm_rd_subprm", [&r](uint16_t h) { return pbm_rd_subprm(h, 11, nullptr, r.bytes); }, true},
        {"pbm_rd_errcode", [&r](uint16_t h) { return pbm_rd_errcode(h, &r.errors); }, true},
        {"pbm_chg_mode", [&r](uint16_t h) { return pbm_chg_mode(h, 0xC0, &r.mode); }, true},
        {"pbm_rd_cominfo", [&r](uint16_t h) { return pbm_rd_cominfo(h, 1, r.bytes); }, true},
        {"pbm_rd_nodetable", [&r](uint16_t h) { return pbm_rd_nodetable(h, -1, r.bytes); }, true},
        {"pbm_rd_nodeinfo", [&r](uint16_t h) { return pbm_rd_nodeinfo(h, 125, 3, r.nodes); }, true},
        {"pbm_rd_slot", [&r](uint16_t h) { return pbm_rd_slot(h, &r.slots); }, true},
        {"pbm_rd_slotinfo", [&r](uint16_t h) { return pbm_rd_slotinfo(h, 127, 2, r.slot_info); }, true},
        {"pbs_rd_param", [&r](uint16_t h) { return pbs_rd_param(h, &r.pbs_param); }, true},
        {"pbs_wr_param", [&r](uint16_t h) { return pbs_wr_param(h, &r.pbs_select, &r.pbs_param); }},
        {"pbs_ini_prm", [](uint16_t h) { return pbs_ini_prm(h, -1); }},
        {"pbs_rd_cominfo", [&r](uint16_t h) { return pbs_rd_cominfo(h, &r.pbs_info); }, true},
        {"pbs_rd_param2", [&r](uint16_t h) { return pbs_rd_param2(h, &r.pbs_param2); }, true},
        {"pbs_wr_param2", [&r](uint16_t h) { return pbs_wr_param2(h, &r.pbs_select2, &r.pbs_param2); }},
        {"pbs_rd_cominfo2", [&r](uint16_t h) { return pbs_rd_cominfo2(h, &r.pbs_info2); }, true},
    };
}

// The exports with a caller's record or buffer, each with it null.
inline std::vector<ExportCase> ethernet_profibus_null_records() {
    return {
        {"eth_rdparam", [](uint16_t h) { return eth_rdparam(h, 1, nullptr); }},
        {"eth_wrparam", [](uint16_t h) { return eth_wrparam(h, 1, nullptr, nullptr); }},
        {"eth_rdembdev", [](uint16_t h) { return eth_rdembdev(h, nullptr); }},
        {"eth_rddsmode", [](uint16_t h) { return eth_rddsmode(h, nullptr); }},
        {"eth_ping", [](uint16_t h) { return eth_ping(h, 1, "HOST", nullptr); }},
        {"eth_ping_result", [](uint16_t h) { return eth_ping_result(h, 1, nullptr); }},
        {"eth_rdlsistate", [](uint16_t h) { return eth_rdlsistate(h, 1, nullptr); }},
        {"eth_rdtaskstate", [](uint16_t h) { return eth_rdtaskstate(h, 1, nullptr); }},
        {"eth_rdlog", [](uint16_t h) { return eth_rdlog(h, 0, 0, 1, nullptr); }},
        {"eth_rdtype", [](uint16_t h) { return eth_rdtype(h, nullptr); }},
        {"eth_rddsstate", [](uint16_t h) { return eth_rddsstate(h, 1, nullptr); }},
        {"eth_rdhost", [](uint16_t h) { return eth_rdhost(h, 1, nullptr); }},
        {"eth_rddsm198dir", [](uint16_t h) { return eth_rddsm198dir(h, 1, nullptr); }},
        {"eth_wrdsm198dir", [](uint16_t h) { return eth_wrdsm198dir(h, 1, nullptr); }},
        {"eth_rddsm198host", [](uint16_t h) { return eth_rddsm198host(h, 1, nullptr, nullptr); }},
        {"eth_wrdsm198host", [](uint16_t h) { return eth_wrdsm198host(h, 1, 1, nullptr); }},
        {"eth_rddsformat", [](uint16_t h) { return eth_rddsformat(h, nullptr); }},
        {"eth_dsformat", [](uint16_t h) { return eth_dsformat(h, 1, nullptr); }},
        {"eth_dschkdsk", [](uint16_t h) { return eth_dschkdsk(h, nullptr); }},
        {"eth_rdrmdinquiry", [](uint16_t h) { return eth_rdrmdinquiry(h, 1, nullptr); }},
        {"eth_rdunsolicmode", [](uint16_t h) { return eth_rdunsolicmode(h, 1, nullptr); }},
        {"eth_rdunsolicstate", [](uint16_t h) { return eth_rdunsolicstate(h, 1, nullptr); }},
        {"eth_rdtype2", [](uint16_t h) { return eth_rdtype2(h, nullptr); }},
        {"eth_rdwqclntinfo", [](uint16_t h) { return eth_rdwqclntinfo(h, nullptr); }},
        {"eth_rdmbsclntinfo", [](uint16_t h) { return eth_rdmbsclntinfo(h, nullptr); }},
        {"pbm_rd_param", [](uint16_t h) { return pbm_rd_param(h, 0, nullptr, nullptr); }},
        {"pbm_wr_param", [](uint16_t h) { return pbm_wr_param(h, 0, nullptr, nullptr); }},
        {"pbm_rd_allslvtbl", [](uint16_t h) { return pbm_rd_allslvtbl(h, nullptr); }},
        {"pbm_rd_subprm", [](uint16_t h) { return pbm_rd_subprm(h, 0, nullptr, nullptr); }},
        {"pbm_rd_errcode", [](uint16_t h) { return pbm_rd_errcode(h, nullptr); }},
        {"pbm_chg_mode", [](uint16_t h) { return pbm_chg_mode(h, 0, nullptr); }},
        {"pbm_rd_cominfo", [](uint16_t h) { return pbm_rd_cominfo(h, 0, nullptr); }},
        {"pbm_rd_nodetable", [](uint16_t h) { return pbm_rd_nodetable(h, -1, nullptr); }},
        {"pbm_rd_nodeinfo", [](uint16_t h) { return pbm_rd_nodeinfo(h, 0, 1, nullptr); }},
        {"pbm_rd_slot", [](uint16_t h) { return pbm_rd_slot(h, nullptr); }},
        {"pbm_rd_slotinfo", [](uint16_t h) { return pbm_rd_slotinfo(h, 0, 1, nullptr); }},
        {"pbs_rd_param", [](uint16_t h) { return pbs_rd_param(h, nullptr); }},
        {"pbs_wr_param", [](uint16_t h) { return pbs_wr_param(h, nullptr, nullptr); }},
        {"pbs_rd_cominfo", [](uint16_t h) { return pbs_rd_cominfo(h, nullptr); }},
        {"pbs_rd_param2", [](uint16_t h) { return pbs_rd_param2(h, nullptr); }},
        {"pbs_wr_param2", [](uint16_t h) { return pbs_wr_param2(h, nullptr, nullptr); }},
        {"pbs_rd_cominfo2", [](uint16_t h) { return pbs_rd_cominfo2(h, nullptr); }},
    };
}

}  // namespace boardtest
