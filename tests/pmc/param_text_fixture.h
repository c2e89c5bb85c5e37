// A PMC path laid out for the parameter text: small T, C, K (two ranges, the
// second holding K906), D and E areas on path 0 (unit type 1), three
// data-table groups, a four-character type name, and the parameter
// permission answered as the test says.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "nclink_pmc.h"
#include "sim/pmc_trace_sim.h"
#include "src/pmc/core/signals.h"
#include "src/pmc/services/param_text.h"
#include "tests/pmc/objects_fixture.h"

namespace pmctest {

class ParamTextTest : public ObjectsTest {
   protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        objects.type_name = "abcd";
        sim::script_text_permission(server, permission);
        seed();
    }
    void adjust_objects(sim::PmcModel& model) override {
        model.paths[0].unit_type = 1;
        model.paths[1].unit_type = 9;
        for (sim::PmcAreaModel& a : model.areas) {
            if (a.path != 0) continue;
            switch (a.letter) {
                case 'T': a.first_byte = 0, a.bytes = 6; break;
                case 'C': a.first_byte = 0, a.bytes = 4; break;
                case 'K': a.first_byte = 0, a.bytes = 8; break;
                case 'D': a.first_byte = 0, a.bytes = 16; break;
                case 'E': a.first_byte = 0, a.bytes = 4; break;
                default: break;
            }
        }
        sim::PmcAreaModel k2;
        k2.path = 0;
        k2.letter = 'K';
        k2.first_byte = 904;
        k2.bytes = 4;
        // Beside the first: a path's records lie together.
        for (size_t i = 0; i < model.areas.size(); ++i) {
            if (model.areas[i].path == 0 && model.areas[i].letter == 'K') {
                model.areas.insert(model.areas.begin() + static_cast<std::ptrdiff_t>(i) + 1, k2);
                break;
            }
        }
    }

    // Values through the library's own range writes, so that the test does
    // not depend on how the link lays words out.
    void put(uint16_t code, uint16_t type, uint32_t first, const std::vector<uint8_t>& bytes) {
        const int16_t rc = pmc::pmc_front(h, [&](LibHandle* x) {
            return pmc::wr_pmc_range(x, code, type, first, first + static_cast<uint32_t>(bytes.size()) - 1,
                                     static_cast<uint32_t>(bytes.size()), bytes.data());
        });
        ASSERT_EQ(rc, 0) << code << " " << first;
    }
    void put16(uint16_t code, uint32_t first, uint16_t v) { put(code, 1, first, {uint8_t(v), uint8_t(v >> 8)}); }
    std::vector<uint8_t> get(uint16_t code, uint32_t first, uint32_t n) {
        std::vector<uint8_t> out(n);
        const int16_t rc = pmc::pmc_front(h, [&](LibHandle* x) {
            return pmc::rd_pmc_range(x, code, 0, first, first + n - 1, n, out.data());
        });
        EXPECT_EQ(rc, 0);
        return out;
    }
    uint16_t get16(uint16_t code, uint32_t first) {
        uint16_t v = 0;
        const int16_t rc = pmc::pmc_front(h, [&](LibHandle* x) { return pmc::rd_pmc_range(x, code, 1, first, first + 1, 2, &v); });
        EXPECT_EQ(rc, 0);
        return v;
    }
    void seed() {
        put16(6, 0, 1);
        put16(6, 2, 65535);
        put16(6, 4, 12345);
        put16(8, 0, 0);
        put16(8, 2, 10000);
        put(7, 0, 0, {0x81, 0x00, 0xFF, 0x10});
        put(7, 0, 904, {0x00, 0x00, 0x00, 0x08});
        put16(9, 0, static_cast<uint16_t>(-2));
        put16(9, 2, 300);
        put(9, 0, 6, {0xA5, 0x01});
        const int32_t long_value = -100000;
        std::vector<uint8_t> l(4);
        std::memcpy(l.data(), &long_value, 4);
        put(9, 2, 10, l);
        put(12, 0, 0, {0xFF, 0x05, 0x80, 0x00});
        set_groups({{0x81, 1, 4, 0}, {0x00, 3, 2, 6}, {0x00, 2, 4, 10}});
    }
    void set_groups(const std::vector<sim::CntlGroup>& groups) {
        std::vector<sim::CntlGroup> all = groups;
        all.resize(16);
        sim::put_cntl_groups(node0(), sim::cntl_table_link(layout(), 0, false), static_cast<uint16_t>(groups.size()),
                             all);
    }

    // Every byte the text can change: the five areas and the control table.
    std::vector<uint8_t> memory() {
        std::vector<uint8_t> out;
        for (const auto& [code, first, n] : std::vector<std::array<uint32_t, 3>>{
                 {6, 0, 6}, {8, 0, 4}, {7, 0, 8}, {7, 904, 4}, {9, 0, 16}, {12, 0, 4}}) {
            const std::vector<uint8_t> b = get(static_cast<uint16_t>(code), first, n);
            out.insert(out.end(), b.begin(), b.end());
        }
        const std::vector<uint8_t> t = sim::cntl_table_bytes(node0(), sim::cntl_table_link(layout(), 0, false), 2 + 8 * 16);
        out.insert(out.end(), t.begin(), t.end());
        return out;
    }

    // The whole text read with calls of `room` bytes; "" when a call fails
    // (its result in *rc) or the text does not end.
    std::string read_all(int32_t room, int16_t* rc = nullptr, int* calls = nullptr) {
        int16_t r = pmc_rdprmstart(h);
        std::string text;
        std::vector<char> buffer(static_cast<size_t>(room));
        int n = 0;
        while (r == 0 && n < 10000) {
            int32_t length = room;
            r = pmc_rdpmcparam(h, &length, buffer.data());
            ++n;
            if (r == 0) text.append(buffer.data(), static_cast<size_t>(length));
            if (r == 0 && !text.empty() && text.back() == '%') break;
        }
        if (rc != nullptr) *rc = r;
        if (calls != nullptr) *calls = n;
        const int16_t end = pmc_rdprmend(h);
        if (r != 0 || end != 0) return "";
        return text;
    }
    // Writes `text` in one call between a start and an end: the write's
    // result, the end's result and the detail pair after the end.
    struct Written {
        int16_t write = 0;
        int32_t taken = 0;
        int16_t end = 0;
        PmcDetailError detail{};
    };
    Written write_all(const std::string& text) {
        Written w;
        EXPECT_EQ(pmc_wrprmstart(h), 0);
        // Exactly the text's bytes, so that a read past them shows.
        std::vector<char> copy(text.begin(), text.end());
        w.taken = static_cast<int32_t>(copy.size());
        w.write = pmc_wrpmcparam(h, &w.taken, copy.data());
        w.end = pmc_wrprmend(h);
        pmc_getdtailerr(h, &w.detail);
        return w;
    }
    pmc::PmcParamTextState* state() { return static_cast<pmc::PmcParamTextState*>(hwa(h)->pParamTextState); }

    sim::PmcTextPermission permission;
};

// The text of the fixture's path, byte for byte.
inline const char* kGoldenText =
    "%\n"
    "(PMC=ABCD, MSID=1) \n"
    "N600000 P1 \n"
    "N600002 P65535 \n"
    "N600004 P12345 \n"
    "N610000 P0 \n"
    "N610002 P10000 \n"
    "N620000 P10000001\n"
    "N620001 P00000000\n"
    "N620002 P11111111\n"
    "N620003 P00010000\n"
    "N620004 P00000000\n"
    "N620005 P00000000\n"
    "N620006 P00000000\n"
    "N620007 P00000000\n"
    "N620904 P00000000\n"
    "N620905 P00000000\n"
    "N620906 P00000000\n"
    "N620907 P00001000\n"
    "N630000 P3 \n"
    "N630002 P10000001\n"
    "N630003 P1 \n"
    "N630004 P4 \n"
    "N630006 P0 \n"
    "N630010 P00000000\n"
    "N630011 P3 \n"
    "N630012 P2 \n"
    "N630014 P6 \n"
    "N630018 P00000000\n"
    "N630019 P2 \n"
    "N630020 P4 \n"
    "N630022 P10\n"
    "N640000 P-2\n"
    "N640002 P300 \n"
    "N640006 P10100101\n"
    "N640007 P00000001\n"
    "N640010 P-100000 \n"
    "N690000 P-1\n"
    "N690001 P5 \n"
    "N690002 P-128\n"
    "N690003 P0 \n"
    "%";

}  // namespace pmctest
