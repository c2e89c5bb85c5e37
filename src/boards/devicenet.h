// DeviceNet master and slave functions of the option board.
#pragma once

#include <cstdint>

#include "nclink_boards.h"
#include "src/frame/libhandle.h"

namespace boards {

constexpr uint16_t kDnmReadParam = 0x0401;
constexpr uint16_t kDnmWriteParam = 0x0402;
constexpr uint16_t kDnmReadNodeTable = 0x0403;
constexpr uint16_t kDnmReadNodeInfo = 0x0404;
constexpr uint16_t kDnmReadFirmInfo = 0x0405;
constexpr uint16_t kDnmReadErrorRecord = 0x0406;
constexpr uint16_t kDnmClearErrorRecord = 0x0407;
constexpr uint16_t kDnsReadParam = 0x0501;
constexpr uint16_t kDnsWriteParam = 0x0502;
constexpr uint16_t kDnsReadInfo = 0x0503;
constexpr uint16_t kDnsRestart = 0x0504;

// Kind 1 with any node; kinds 2 and -2 with a node from 0 to 63.
bool check_dnm_kind_node(int16_t kind, int16_t node);

int16_t read_dnm_param(LibHandle* h, int16_t kind, int16_t node, DnmParamRecord* param);
int16_t write_dnm_param(LibHandle* h, int16_t kind, int16_t node, const DnmParamPrefix* prefix,
                        const DnmParamRecord* param);
int16_t read_dnm_node_table(LibHandle* h, DnmNodeTable* table);
int16_t read_dnm_node_info(LibHandle* h, int16_t node, DnmNodeInfo* info);
int16_t read_dnm_firm_info(LibHandle* h, DnmFirmInfo* info);
int16_t read_dnm_error_record(LibHandle* h, DnmErrorRecord* record);
int16_t clear_dnm_error_record(LibHandle* h);
int16_t read_dns_param(LibHandle* h, DnsParamRecord* param);
int16_t write_dns_param(LibHandle* h, const DnsParamPrefix* prefix, const DnsParamRecord* param);
int16_t read_dns_info(LibHandle* h, DnsInfoRecord* info);
int16_t restart_dns(LibHandle* h);

}  // namespace boards
