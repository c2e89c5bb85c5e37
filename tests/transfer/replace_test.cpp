// The replace-and-select download: the executing program is deleted before
// its new text comes, and selected after.
#include <gtest/gtest.h>

#include "sim/catalogue_builder.h"
#include "sim/state_sim.h"
#include "tests/transfer/transfer_fixture.h"

namespace {

using transfer_test::TransferTest;

class ReplaceTest : public TransferTest {
   protected:
    // Parameter 3201 with `bits`, the mode code 3 and `executing` running.
    void start_node(uint8_t bits, uint32_t executing) {
        cnc_freelibhndl(handle);
        sim::NodeModel model;
        rebuild(model);
        sim::build_state_tables(node(), model);
        sim::build_catalogue(node(), model,
                             {{9968, sim::ParamType::Byte, sim::ParamKind::Common, 0, {1}},
                              {13104, sim::ParamType::Byte, sim::ParamKind::Common, 0, {0}},
                              {3201, sim::ParamType::Byte, sim::ParamKind::Common, 0, {static_cast<double>(bits)}}});
        sim::table_put_u32(node(), 1, 0, executing);
        sim::table_put_u32(node(), 1, 12, 3);
        handle = open();
        store().add_program(0, 7).text = "O7\nOLD\n";
        clear_requests();
    }
    std::vector<uint16_t> commands() {
        std::vector<uint16_t> c;
        for (const sim::MailboxCall& r : requests()) c.push_back(r.command);
        return c;
    }
    const std::string text = "O7\nNEW\nM30\n";
};

TEST_F(ReplaceTest, TheExecutingProgramIsDeletedThenSelected) {
    start_node(0x04, 7);
    ASSERT_EQ(cnc_dwnstart3m(handle, 0, 7), 0);
    ASSERT_EQ(send_all(text, cnc_download3m), 0);
    ASSERT_EQ(cnc_dwnend3m(handle, 1), 0);
    EXPECT_EQ(commands(), (std::vector<uint16_t>{0x200C, 0x2011, 0x200B}));
    EXPECT_EQ(store().find_number(0, 7)->text, text);
}

TEST_F(ReplaceTest, ARefusedDeletionOpensNoStream) {
    start_node(0x04, 7);
    store().statuses[0x200C] = 7;
    EXPECT_EQ(cnc_dwnstart3m(handle, 0, 7), 13);
    EXPECT_EQ(commands(), (std::vector<uint16_t>{0x200C}));
    int32_t n = 3;
    EXPECT_EQ(cnc_download3m(handle, &n, "O7\n"), 1);
}

TEST_F(ReplaceTest, NothingIsDeletedUnlessAllConditionsHold) {
    struct Case {
        const char* what;
        uint8_t bits;
        uint32_t executing;
        int16_t type;
        int32_t number;
        std::vector<uint16_t> sent;
    } cases[] = {
        {"bit clear", 0x00, 7, 0, 7, {0x2011, 0x200B}},
        {"another program runs", 0x04, 8, 0, 7, {0x2011, 0x200B}},
        {"no number: a plain download", 0x04, 7, 0, -1, {0x2011}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_node(c.bits, c.executing);
        ASSERT_EQ(cnc_dwnstart3m(handle, c.type, c.number), 0);
        ASSERT_EQ(send_all(text, cnc_download3m), 0);
        ASSERT_EQ(cnc_dwnend3m(handle, 1), 0);
        EXPECT_EQ(commands(), c.sent);
    }
}

}  // namespace
