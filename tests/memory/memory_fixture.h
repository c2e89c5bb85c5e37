// A controller with item memory, the C-executor and file-SRAM tables, an
// SRAM backup and a data server on node 0, and a handle on it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_memory.h"
#include "sim/mailbox_engine.h"
#include "sim/memory_sim.h"
#include "sim/model.h"
#include "src/frame/libhandle.h"
#include "tests/support/fixture.h"

namespace memtest {

class MemoryTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        begin({});
    }
    void TearDown() override {
        if (handle != 0) cnc_freelibhndl(handle);
        testsupport::LibraryTest::TearDown();
    }
    void begin(const sim::MemoryTables& t, bool tables = true) {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        rebuild(sim::make_node(1, 3, 1));
        if (tables) sim::add_memory_tables(node(), t);
        // The bus memory tests read and write here, as a caller would in
        // memory of its own machine's layout.
        node().lay_out(7, 0xE00000, 0x100, "bus memory the tests write");
        handle = open();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    sim::MemorySim& mem() { return sim::memory_sim(node()); }
    const std::vector<sim::MailboxCall>& log() { return node().mailboxes.request_log(); }
    void clear_log() { node().mailboxes.clear_request_log(); }
    LibHandle* h() { return testsupport::record(handle); }
    uint16_t detail() { return h()->DetailError.wNumber; }

    uint16_t handle = 0;
};

}  // namespace memtest
