/*
 * Builds a PMC model with a fixed set of address areas per path and answers two window commands
 * from lookup tables. make_address_pmc gives path 0 the full list and other paths a short one.
 * serve_pmc_address registers handlers that look into the caller's model at each request, so
 * entries changed later take effect.
 */
#include "sim/pmc_address_sim.h"

#include <iterator>

namespace sim {
namespace {

constexpr uint32_t kStatusNotFound = 26;

struct Area {
    char letter;
    uint32_t first, bytes;
    uint16_t attributes;
    uint8_t vio_type;
};

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

}  // namespace

PmcModel make_address_pmc(const std::vector<uint32_t>& unit_types) {
    PmcModel m;
    m.paths.assign(unit_types.size(), PmcPathModel{});
    // The order here is what the AddressArea values index, so a new area needs its enumerator at
    // the same position.
    const Area first_path[] = {
        {'X', 0, 128, 0x80, 1}, {'Y', 0, 128, 0, 2},    {'F', 0, 128, 0x80, 0}, {'G', 0, 128, 0, 0},
        {'R', 0, 200, 0, 0},    {'A', 0, 64, 0x90, 0},  {'K', 0, 20, 0x40, 0},  {'M', 0, 64, 0x20, 0},
        {'V', 0, 128, 0, 3},    {'U', 0, 128, 0, 4},    {'W', 0, 64, 0, 5},     {'P', 0, 64, 0x08, 0},
        {'P', 100, 100, 0, 0},  {'T', 8998, 256, 0, 0}, {'D', 0, 100, 0x80, 0},
        {'N', 0, 70000, 0, 0},
    };
    // This compares only the number of areas; two swapped rows would still compile.
    static_assert(std::size(first_path) == kAdrPath0Areas, "area order");
    const Area other_path[] = {{'X', 0, 128, 0x80, 1}, {'Y', 0, 128, 0, 2}, {'R', 0, 128, 0, 0}, {'V', 0, 128, 0, 3}};
    for (size_t p = 0; p < unit_types.size(); ++p) {
        m.paths[p].unit_type = unit_types[p];
        const Area* list = p == 0 ? first_path : other_path;
        const size_t n = p == 0 ? std::size(first_path) : std::size(other_path);
        for (size_t i = 0; i < n; ++i) {
            PmcAreaModel a;
            a.path = static_cast<uint16_t>(p);
            a.letter = list[i].letter;
            a.first_byte = list[i].first;
            a.bytes = list[i].bytes;
            a.attributes = list[i].attributes;
            a.vio_type = list[i].vio_type;
            a.vio_first_byte = 0;
            // The address tells area and path apart: R is fifth on path 0 and gets 0x5000, but
            // third on path 1 and gets 0x3001.
            a.stated_address = 0x1000u * static_cast<uint32_t>(i + 1) + static_cast<uint32_t>(p);
            m.areas.push_back(a);
        }
        m.cnc_areas.push_back({256, 128});
    }
    return m;
}

void serve_pmc_address(PmcServer& server, AddressSimModel& model) {
    server.on(154, [&model](NodeSim&, const PmcRequest& r) {
        std::string text;
        // The text ends at the first zero byte or, without one, at the end of the data.
        for (uint8_t b : r.data) {
            if (b == 0) break;
            text.push_back(static_cast<char>(b));
        }
        const auto it = model.scoped.find(text);
        if (it == model.scoped.end()) return pmc_reply({}, kStatusNotFound);
        std::vector<uint8_t> out;
        for (uint32_t w : it->second) put_be32(out, w);
        // 16 bytes hold the four words exactly; a smaller setting cuts the reply and a larger one
        // pads it with zeros.
        out.resize(static_cast<size_t>(model.scoped_reply_bytes));
        return pmc_reply(out);
    });
    server.on(4, [&model](NodeSim&, const PmcRequest& r) {
        // Kept before the lookup, so the data of a request answered with status 26 can be
        // inspected too.
        model.last_monitor_request = r.data;
        const auto it = model.monitor.find(r.params[1]);
        if (it == model.monitor.end()) return pmc_reply({}, kStatusNotFound);
        return pmc_reply(std::vector<uint8_t>(it->second.begin(), it->second.end()));
    });
}

}  // namespace sim
