// A handle on the standard simulated controller and its program store.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_programs.h"
#include "sim/program_store.h"
#include "src/frame/node_context.h"
#include "tests/support/fixture.h"

namespace programs_test {

class ProgramsTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        handle = open();
        clear_requests();
    }
    void TearDown() override {
        cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    sim::ProgramStore& store() { return sim::program_store(ctrl().nodes[0]); }
    sim::MailboxEngine& mailboxes() { return ctrl().nodes[0].mailboxes; }
    const std::vector<sim::MailboxCall>& requests() { return mailboxes().request_log(); }
    void clear_requests() { mailboxes().clear_request_log(); }
    LibHandle* rec() { return testsupport::record(handle); }
    void eight_digits(bool on) { rec()->pNodeContext->Paths[0].cEightDigitPrograms = on ? 1 : 0; }
    void pad_names(bool on) {
        const uint32_t v = on ? 1 : 0;
        ASSERT_EQ(cnc_setlibopt(handle, 10, &v, 4), 0);
    }
    uint16_t detail() {
        CncDetailError e{};
        cnc_getdtailerr(handle, &e);
        return e.wNumber;
    }
    // The text of a request's payload field.
    static std::string text_at(const sim::MailboxCall& c, size_t at, size_t field) {
        const char* p = reinterpret_cast<const char*>(c.payload.data() + at);
        return std::string(p, strnlen(p, field));
    }

    uint16_t handle = 0;
};

}  // namespace programs_test
