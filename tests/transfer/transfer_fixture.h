// A handle on the standard simulated controller with its program store and
// transfer side, and helpers that drive whole streams.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sim/catalogue_builder.h"
#include "sim/model.h"
#include "sim/transfer_sim.h"
#include "tests/programs/programs_fixture.h"

namespace transfer_test {

// One small program, offered in one data call.
inline const std::string kSmallProgram = "O1\nM30\n";
inline int16_t send_small(uint16_t h, int16_t (*data)(uint16_t, int32_t*, const char*)) {
    int32_t n = static_cast<int32_t>(kSmallProgram.size());
    return data(h, &n, kSmallProgram.data());
}
// One upload data call; the end of the data and "call again" count as done.
inline int16_t receive_some(uint16_t h, int16_t (*data)(uint16_t, int32_t*, char*)) {
    char b[64];
    int32_t n = sizeof b;
    const int16_t r = data(h, &n, b);
    return r == -2 || r == 10 ? 0 : r;
}
// Repeats an end call while the controller has not answered.
template <typename End>
int16_t collect(End end) {
    int16_t r;
    while ((r = end()) == -1) {
    }
    return r;
}

class TransferTest : public programs_test::ProgramsTest {
   protected:
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    sim::TransferSim& tsim() { return sim::transfer_sim(node()); }
    // The node with its DNC area, and a fresh handle that sees it.
    void with_dnc() {
        cnc_freelibhndl(handle);
        tsim().add_dnc_area(node());
        handle = open();
    }
    // 0 selects the class 1 commands, anything else class 3.
    void selector(uint16_t value) { sim::table_put_u16(node(), 153, 0, value); }
    uint8_t flags_of(const sim::MailboxCall& c) { return static_cast<uint8_t>(c.flags & ~0x10); }

    // Offers all of `text` through `data` (a download or verify data call).
    template <typename Data>
    int16_t send_all(const std::string& text, Data data) {
        size_t at = 0;
        while (at < text.size()) {
            int32_t n = static_cast<int32_t>(text.size() - at);
            const int16_t r = data(handle, &n, text.data() + at);
            if (r == 10) continue;
            if (r != 0) return r;
            at += static_cast<size_t>(n);
        }
        return 0;
    }
    // Reads an upload to its end (-2) into `out`.
    template <typename Data>
    int16_t read_all(std::string* out, Data data) {
        char buffer[300];
        for (int guard = 0; guard < 100000; ++guard) {
            int32_t n = sizeof buffer;
            const int16_t r = data(handle, &n, buffer);
            if (r == -2) return 0;
            if (r == 10) continue;
            if (r != 0) return r;
            out->append(buffer, static_cast<size_t>(n));
        }
        return -99;
    }
};

}  // namespace transfer_test
