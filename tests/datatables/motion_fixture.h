// A two-path node with the position, feed, spindle, servo and status tables
// laid out, and a handle on it, for the motion reader tests.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "nclink_cnc.h"
#include "sim/motion_tables.h"
#include "src/datatables/motion_readers.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace motiontest {

// Path 0: 3 axes, 2 spindles. Path 1: 4 axes, 3 servo axes, 2 spindles; its
// axes are node-wide 3 .. 6 and its spindles 2 .. 3, so a reader that forgets
// the map reads path 0's entries.
inline sim::NodeModel two_path_model() {
    sim::NodeModel m = sim::make_node(2, 3, 2);
    m.paths[1].axes = 4;
    m.paths[1].servo_axes = 3;
    return m;
}

class MotionTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        testsupport::LibraryTest::SetUp();
        start();
    }
    void TearDown() override {
        close();
        testsupport::LibraryTest::TearDown();
    }
    // A fresh controller from `m` with the motion tables, without `absent`
    // (removed before the open: the node keeps a table's address once
    // found).
    void start(const std::vector<int>& absent = {}, const sim::NodeModel& m = two_path_model()) {
        close();
        model = m;
        rebuild(model);
        sim::build_motion_tables(node(), model);
        for (int t : absent) sim::remove_table(node(), t);
        handle = open();
    }
    void close() {
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
    }
    // The handle's record with a fresh call context, as callers pass it.
    LibHandle* h() {
        LibHandle* r = testsupport::record(handle);
        if (r == nullptr) throw std::runtime_error("no handle: the node did not open");
        frame::reset_call_context(r);
        return r;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    void log_on() {
        ctrl().clear_log();
        ctrl().logging = true;
    }
    void log_off() { ctrl().logging = false; }
    size_t reads_at(uint32_t address, uint32_t length) {
        size_t n = 0;
        for (const sim::Transfer& t : ctrl().log)
            n += (t.op == sim::Op::Read && t.address == address && t.length == length);
        return n;
    }
    // Reads that touch any byte of [address, address + bytes).
    size_t reads_within(uint32_t address, uint32_t bytes) {
        size_t n = 0;
        for (const sim::Transfer& t : ctrl().log) {
            n += (t.op == sim::Op::Read && t.address + t.length > address && t.address < address + bytes);
        }
        return n;
    }
    size_t counter_reads(int path, uint32_t k) { return reads_at(sim::sequence_byte_link(node(), path, k), 1); }
    uint32_t u32_at(uint32_t link) const {
        return lib->ctrl.nodes[0].get_u32(sim::space_of(link), sim::offset_of(link));
    }
    uint16_t u16_at(uint32_t link) const {
        return lib->ctrl.nodes[0].get_u16(sim::space_of(link), sim::offset_of(link));
    }
    void put_u16_at(uint32_t link, uint16_t v) { node().put_u16(sim::space_of(link), sim::offset_of(link), v); }
    void put_u32_at(uint32_t link, uint32_t v) { node().put_u32(sim::space_of(link), sim::offset_of(link), v); }

    sim::NodeModel model;
    uint16_t handle = 0;
};

}  // namespace motiontest
