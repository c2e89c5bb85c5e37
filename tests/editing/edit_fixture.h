// A handle on the standard simulated controller with its program store, the
// editing side of the simulator and the execution tables laid out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nclink_programs.h"
#include "sim/edit_sim.h"
#include "sim/exec_tables.h"
#include "sim/model.h"
#include "tests/programs/programs_fixture.h"

namespace edit_test {

const std::string kFolder = "//CNC_MEM/USER/PATH1/";

class EditTest : public programs_test::ProgramsTest {
   protected:
    void SetUp() override {
        ProgramsTest::SetUp();
        sim::build_execution_tables(node(), 1);
        clear_requests();
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    sim::EditSimData& edit() { return sim::edit_sim(node()); }
    sim::StoredProgram& program(uint32_t number, const std::string& text) {
        sim::StoredProgram& p = store().add_program(0, number);
        p.text = text;
        return p;
    }
    std::string text_of(uint32_t number) { return store().find_number(0, number)->text; }
    void status(uint32_t offset, uint32_t value) { sim::put_path_status(node(), 0, offset, value); }
    void features(uint16_t word) { rec()->pNodeContext->wFeatureWord = word; }
    uint16_t detail_data() {
        CncDetailError e{};
        cnc_getdtailerr(handle, &e);
        return e.wDataNumber;
    }
    size_t sent(uint16_t command) {
        size_t n = 0;
        for (const sim::MailboxCall& c : requests()) n += c.command == command;
        return n;
    }
};

// Offsets of the path status block.
constexpr uint32_t kStatusWord = 12;
constexpr uint32_t kSubState = 16;
constexpr uint32_t kRunState = 20;
constexpr uint32_t kStatusFlags = 28;

}  // namespace edit_test
