// Every board export once, with plausible arguments and caller records that
// the tests can inspect; and the same with null records.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nclink_boards.h"

namespace boardtest {

struct Records {
    DnmParamRecord dnm_param;
    DnmParamPrefix dnm_prefix;
    DnmNodeTable dnm_table;
    DnmNodeInfo dnm_node;
    DnmFirmInfo dnm_firm;
    DnmErrorRecord dnm_errors;
    DnsParamRecord dns_param;
    DnsParamPrefix dns_prefix;
    DnsInfoRecord dns_info;
    FlntParamRecord flnt_param;
    FlntParamPrefix flnt_prefix;
    FlntParamWriteRecord flnt_write;
    FlntEntryRecord flnt_entry;
    FlntNodeRecord flnt_node;
    FlntNetworkRecord flnt_network;
    FlntLogRecord flnt_log;
    FlntMessageRecord flnt_message;
    UsbInfoRecord usb_info;
    UsbLogRecord usb_log;
    uint16_t usb_format = 0;

    Records() { fill(0xEE); }
    void fill(uint8_t value) { std::memset(static_cast<void*>(this), value, sizeof *this); }
};

struct ExportCase {
    std::string name;
    std::function<int16_t(uint16_t handle)> call;
    bool writes_record = false;  // fills a caller's record on success
};

// Every export with its records in `r` (r must outlive the cases).
inline std::vector<ExportCase> all_exports(Records& r) {
    return {
        {"dnm_rdparam", [&r](uint16_t h) { return dnm_rdparam(h, 2, 5, &r.dnm_param); }, true},
        {"dnm_wrparam", [&r](uint16_t h) { return dnm_wrparam(h, 1, 0, &r.dnm_prefix, &r.dnm_param); }},
        {"dnm_rdnodetable", [&r](uint16_t h) { return dnm_rdnodetable(h, &r.dnm_table); }, true},
        {"dnm_rdnodeinfo", [&r](uint16_t h) { return dnm_rdnodeinfo(h, 63, &r.dnm_node); }, true},
        {"dnm_rdfirminfo", [&r](uint16_t h) { return dnm_rdfirminfo(h, &r.dnm_firm); }, true},
        {"dnm_rderrorrecord", [&r](uint16_t h) { return dnm_rderrorrecord(h, &r.dnm_errors); }, true},
        {"dnm_clrerrorrecord", [](uint16_t h) { return dnm_clrerrorrecord(h); }},
        {"dns_rdparam", [&r](uint16_t h) { return dns_rdparam(h, &r.dns_param); }, true},
        {"dns_wrparam", [&r](uint16_t h) { return dns_wrparam(h, &r.dns_prefix, &r.dns_param); }},
        {"dns_rdinfo", [&r](uint16_t h) { return dns_rdinfo(h, &r.dns_info); }, true},
        {"dns_restart", [](uint16_t h) { return dns_restart(h); }},
        {"flnt_rdparam", [&r](uint16_t h) { return flnt_rdparam(h, &r.flnt_param); }, true},
        {"flnt_wrparam", [&r](uint16_t h) { return flnt_wrparam(h, &r.flnt_prefix, &r.flnt_write); }},
        {"flnt_rdentry", [&r](uint16_t h) { return flnt_rdentry(h, &r.flnt_entry); }, true},
        {"flnt_rdnodeinfo", [&r](uint16_t h) { return flnt_rdnodeinfo(h, 254, &r.flnt_node); }, true},
        {"flnt_rdnetwork", [&r](uint16_t h) { return flnt_rdnetwork(h, &r.flnt_network); }, true},
        {"flnt_rdlog", [&r](uint16_t h) { return flnt_rdlog(h, &r.flnt_log); }, true},
        {"flnt_clrlog", [](uint16_t h) { return flnt_clrlog(h); }},
        {"flnt_rdmsg", [&r](uint16_t h) { return flnt_rdmsg(h, 1, 249, 15, &r.flnt_message); }, true},
        {"flnt_clrmsg", [](uint16_t h) { return flnt_clrmsg(h); }},
        {"usb_rdinfo", [&r](uint16_t h) { return usb_rdinfo(h, 1, &r.usb_info); }, true},
        {"usb_rdlog", [&r](uint16_t h) { return usb_rdlog(h, 1, 299, 15, &r.usb_log); }, true},
        {"usb_clrlog", [](uint16_t h) { return usb_clrlog(h); }},
        {"usb_format_start", [](uint16_t h) { return usb_format_start(h, 1); }},
        {"usb_format_result", [&r](uint16_t h) { return usb_format_result(h, 1, &r.usb_format); }, true},
    };
}

// Every export with null records and otherwise valid arguments.
inline std::vector<ExportCase> null_record_exports() {
    return {
        {"dnm_rdparam", [](uint16_t h) { return dnm_rdparam(h, 1, 0, nullptr); }},
        {"dnm_wrparam", [](uint16_t h) { return dnm_wrparam(h, 1, 0, nullptr, nullptr); }},
        {"dnm_rdnodetable", [](uint16_t h) { return dnm_rdnodetable(h, nullptr); }},
        {"dnm_rdnodeinfo", [](uint16_t h) { return dnm_rdnodeinfo(h, 0, nullptr); }},
        {"dnm_rdfirminfo", [](uint16_t h) { return dnm_rdfirminfo(h, nullptr); }},
        {"dnm_rderrorrecord", [](uint16_t h) { return dnm_rderrorrecord(h, nullptr); }},
        {"dns_rdparam", [](uint16_t h) { return dns_rdparam(h, nullptr); }},
        {"dns_wrparam", [](uint16_t h) { return dns_wrparam(h, nullptr, nullptr); }},
        {"dns_rdinfo", [](uint16_t h) { return dns_rdinfo(h, nullptr); }},
        {"flnt_rdparam", [](uint16_t h) { return flnt_rdparam(h, nullptr); }},
        {"flnt_wrparam", [](uint16_t h) { return flnt_wrparam(h, nullptr, nullptr); }},
        {"flnt_rdentry", [](uint16_t h) { return flnt_rdentry(h, nullptr); }},
        {"flnt_rdnodeinfo", [](uint16_t h) { return flnt_rdnodeinfo(h, 1, nullptr); }},
        {"flnt_rdnetwork", [](uint16_t h) { return flnt_rdnetwork(h, nullptr); }},
        {"flnt_rdlog", [](uint16_t h) { return flnt_rdlog(h, nullptr); }},
        {"flnt_rdmsg", [](uint16_t h) { return flnt_rdmsg(h, 0, 0, 1, nullptr); }},
        {"usb_rdinfo", [](uint16_t h) { return usb_rdinfo(h, 1, nullptr); }},
        {"usb_rdlog", [](uint16_t h) { return usb_rdlog(h, 1, 0, 1, nullptr); }},
        {"usb_format_result", [](uint16_t h) { return usb_format_result(h, 1, nullptr); }},
    };
}

}  // namespace boardtest
