// The PMC's symbol and comment table, one per path, behind window commands
// 46 to 58, 133, 134, 138 and 159, and its scoped entries behind 139 to 144
// and 153 (a read reply carries one text at a time). Every change bumps the path's object
// version entry 4. Replies of the batch and association reads are cut to
// `reply_limit` bytes, so that a read takes several exchanges.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/pmc_sim.h"

namespace sim {

struct SymCmtEntry {
    uint32_t adr = 0;   // packed PMC address
    uint16_t type = 0;  // 0 bit, 1 byte
    std::string symbol;
    std::vector<std::string> comments;  // up to 20
};

struct ScopedEntry {
    uint32_t words[3] = {};
    uint8_t byte = 0;
    std::string symbol;
    std::vector<std::string> comments;
};

struct SymCmtPath {
    std::vector<SymCmtEntry> entries;  // by position
    std::map<std::pair<uint32_t, uint32_t>, ScopedEntry> scoped;  // by key1, key2
    uint32_t current_comment = 0;
    uint32_t comment_sets = 4;
};

struct SymCmtModel {
    std::vector<SymCmtPath> paths;
    uint32_t capacity = 64 * 1024;  // table bytes
    uint32_t max_symbol = 40;
    uint32_t max_comment = 255;
    uint32_t reply_limit = 476;     // batch and association replies
    const PmcLayout* layout = nullptr;
    uint16_t version = 5;           // version entry 4 of every path

    const SymCmtEntry* find(uint32_t path, uint32_t adr, uint16_t type) const;
    uint32_t used_bytes(uint32_t path) const;
};

// Commands of the table answered from `model` (which must outlive the
// server); `layout` places the version entries it bumps.
void serve_pmc_symbols(PmcServer& server, SymCmtModel& model, NodeSim& node, const PmcLayout& layout);

// The message table, one per path, behind commands 36 to 45; every change
// bumps version entry 3 of the path.
struct MessageModel {
    std::vector<std::vector<std::string>> paths;  // texts by position
    uint32_t capacity = 8 * 1024;
    uint32_t max_size = 256;
    const PmcLayout* layout = nullptr;
    uint16_t version = 7;
};
void serve_pmc_messages(PmcServer& server, MessageModel& model, NodeSim& node, const PmcLayout& layout);

// Settings by number (13, 14), the system parameter record (68, 69, bumping
// version entry 6), the title write (29, packed into the path's title block,
// bumping entry 1) and the message title (160: the text's link address and
// two values; 176: its text).
struct TitleModel {
    std::map<uint32_t, std::vector<uint8_t>> settings;  // by number: the bytes last written
    std::vector<uint8_t> system = std::vector<uint8_t>(64);
    uint32_t message_title_address = 0;
    uint32_t values[2] = {};
    std::string message_title_text;
    const PmcLayout* layout = nullptr;
    uint16_t version = 3;
};
void serve_pmc_titles(PmcServer& server, TitleModel& model);

// Searches 70-73 and 152 (a 32-byte answer), 135 (a 44-byte one), and the
// search job 155-158 whose result lists `hits` positions of 12 bytes.
struct SearchModel {
    uint32_t hits = 5;
    uint32_t jobs_started = 0;
    uint32_t jobs_ended = 0;
};
void serve_pmc_searches(PmcServer& server, SearchModel& model);

}  // namespace sim
