// Transfers to the PMC's devices: every request as it reaches the PMC, the
// checks made before anything is sent, answers of the wrong length, the
// status of a running transfer and the start record of command 177.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "src/pmc/services/device_transfer.h"
#include "tests/pmc/transfer_fixture.h"

namespace {

using namespace pmctest;

// Pairs one call with the request it must put on the link. A row whose call needs no permission
// ignores the id argument, and a call that fills a structure writes to a static of the test
// instead of to out, so rows of different shapes can share one table.
struct Row {
    const char* what;
    // The id arrives at run time, but a row's expected semaphore is fixed when the table is built,
    // so the id passed in has to be the one that semaphore came from.
    std::function<int16_t(uint16_t h, uint32_t id, uint32_t* out)> call;
    // Command number, four parameters, then the data bytes if the call sends some. In {74, {1, 5,
    // s, 0}, bytes("PA")} the 1 is the id's path, 5 the number passed to the call, s the semaphore
    // behind the id, and the data is 'P', 'A' and a closing zero byte.
    Req want;
};

// Puts known files on the card and the floppy before each test. The tests rely on the names, and
// on the floppy files having different lengths, so that a length in an answer tells which file it
// came from.
class DeviceTransferTest : public TransferTest {
   protected:
    void SetUp() override {
        TransferTest::SetUp();
        // PRG1 is a copy of the model's own program, which gives the read and compare calls a file
        // that exists; OLD is there to be deleted.
        devices.card["PRG1"] = devices.program;
        devices.card["OLD"] = {1, 2, 3};
        // Files of one, two and three bytes, asked for by a number that starts at 1 or by name.
        devices.floppy = {{"FA", {1}}, {"FB", {2, 2}}, {"FC", {3, 3, 3}}};
    }
};

// Runs the table from top to bottom against one set of devices, so the order of the rows is part
// of the test. Files are written, read and deleted before the calls that wipe a device, the floppy
// parameters are read between being set and being reset, and transfer 1, started by the first row,
// is asked for its status, then aborted, then resumed. A new row has to leave the devices fit for
// the rows after it.
TEST_F(DeviceTransferTest, EveryRequestGoesOutAsItsRowSays) {
    const uint32_t id = id_on_path1();
    // The id itself does not appear in the expected requests: the semaphore held for it goes out
    // in its place. It must not be 0, because 0 is what a call without an id sends, as in the row
    // "flash write program without id", and the two kinds of row could then not be told apart.
    const uint32_t s = sem_of(id);
    ASSERT_NE(s, 0u);
    // Eight different values in falling order, so that swapped or shifted bytes would show in the
    // comparison.
    const PmcCommParameter comm{{9, 8, 7, 6, 5, 4, 3, 2}};
    // Exactly the eight bytes, without the closing zero that bytes() adds to a name.
    const std::vector<uint8_t> comm_bytes(comm.cData, comm.cData + 8);
    // Static, so that the lambdas can write to these without capturing them. Two rows share fs and
    // two share got, and the later row overwrites what the earlier one read: after the loop both
    // hold the answer of the later call.
    static PmcFileStatus fs;
    static PmcCommParameter got;
    static PmcTransferStatus ts;
    // Path 1 is the id's, path 0 the current one.
    const std::vector<Row> rows = {
        {"mcard write program", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_mcard_write_seq_program(h, 5, "PA", i, o); }, {74, {1, 5, s, 0}, bytes("PA")}},
        {"mcard write parameter", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_mcard_write_pmc_parameter(h, 6, "PB", i, o); }, {75, {1, 6, s, 0}, bytes("PB")}},
        {"mcard write trace", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_mcard_write_trace_result(h, "TR", 7, i, o); }, {76, {1, 7, s, 0}, bytes("TR")}},
        {"mcard read", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_mcard_read_file(h, "PRG1", o); }, {77, {0, 0, 0, 0}, bytes("PRG1")}},
        {"mcard compare", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_mcard_compare_file(h, "PRG1", o); }, {78, {0, 0, 0, 0}, bytes("PRG1")}},
        {"mcard delete", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_mcard_delete_file(h, "OLD", o); }, {79, {0, 0, 0, 0}, bytes("OLD")}},
        {"mcard directory", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_mcard_read_directory(h, o); }, {81, {0, 0, 0, 0}}},
        {"mcard file status", [](uint16_t h, uint32_t, uint32_t*) { return pmc_mcard_read_file_status(h, 2, &fs); }, {82, {0, 2, 0, 0}}},
        {"mcard file count", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_mcard_read_file_count(h, o); }, {83, {0, 0, 0, 0}}},
        {"flash write program", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_flashrom_write_seq_program(h, 8, i, o); }, {84, {1, 8, s, 0}}},
        {"flash read program", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_flashrom_read_seq_program(h, 9, i, o); }, {85, {1, 9, s, 0}}},
        {"flash compare program", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_flashrom_compare_seq_program(h, 10, i, o); }, {86, {1, 10, s, 0}}},
        {"flash write program without id", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_flashrom_write_seq_program(h, 8, 0, o); }, {84, {0, 8, 0, 0}}},
        {"floppy write program", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_vobra_write_seq_program(h, 11, "FP", i, o); }, {87, {1, 11, s, 0}, bytes("FP")}},
        {"floppy write parameter", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_vobra_write_pmc_parameter(h, 12, "FQ", i, o); }, {88, {1, 12, s, 0}, bytes("FQ")}},
        {"floppy read by number", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_vobra_read_file_by_number(h, 1, o); }, {89, {0, 1, 0, 0}}},
        {"floppy read by name", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_vobra_read_file_by_name(h, "FA", o); }, {90, {0, 0, 0, 0}, bytes("FA")}},
        {"floppy compare by number", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_vobra_compare_file_by_number(h, 2, o); }, {91, {0, 2, 0, 0}}},
        {"floppy compare by name", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_vobra_compare_file_by_name(h, "FB", o); }, {92, {0, 0, 0, 0}, bytes("FB")}},
        {"floppy delete by number", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_vobra_delete_file_by_number(h, 3, o); }, {93, {0, 3, 0, 0}}},
        {"floppy delete by name", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_vobra_delete_file_by_name(h, "FB", o); }, {94, {0, 0, 0, 0}, bytes("FB")}},
        {"floppy set comm", [comm](uint16_t h, uint32_t, uint32_t*) { return pmc_vobra_set_comm_parameter(h, &comm); }, {96, {0, 0, 0, 0}, comm_bytes}},
        {"floppy get comm", [](uint16_t h, uint32_t, uint32_t*) { return pmc_vobra_get_comm_parameter(h, &got); }, {97, {0, 0, 0, 0}}},
        {"floppy init comm", [](uint16_t h, uint32_t, uint32_t*) { return pmc_vobra_init_comm_parameter(h); }, {98, {0, 0, 0, 0}}},
        {"floppy directory", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_vobra_read_directory(h, o); }, {99, {0, 0, 0, 0}}},
        {"floppy file status", [](uint16_t h, uint32_t, uint32_t*) { return pmc_vobra_read_file_status(h, 1, &fs); }, {100, {0, 1, 0, 0}}},
        {"floppy file count", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_vobra_read_file_count(h, o); }, {101, {0, 0, 0, 0}}},
        {"floppy delete all", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_vobra_delete_all_files(h, o); }, {95, {0, 0, 0, 0}}},
        {"port write program", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_rs232c_write_seq_program(h, 13, i, o); }, {102, {1, 13, s, 0}}},
        {"port write parameter", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_rs232c_write_pmc_parameter(h, 14, i, o); }, {103, {1, 14, s, 0}}},
        {"port read", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_rs232c_read(h, o); }, {104, {0, 0, 0, 0}}},
        {"port compare", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_rs232c_compare(h, o); }, {105, {0, 0, 0, 0}}},
        {"port set comm", [comm](uint16_t h, uint32_t, uint32_t*) { return pmc_rs232c_set_comm_parameter(h, &comm); }, {106, {0, 0, 0, 0}, comm_bytes}},
        {"port get comm", [](uint16_t h, uint32_t, uint32_t*) { return pmc_rs232c_get_comm_parameter(h, &got); }, {107, {0, 0, 0, 0}}},
        {"port init comm", [](uint16_t h, uint32_t, uint32_t*) { return pmc_rs232c_init_comm_parameter(h); }, {108, {0, 0, 0, 0}}},
        {"default file name", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_get_default_filename(h, 1, 2, 3, o); }, {109, {0, 1, 2, 3}}},
        {"transfer status", [](uint16_t h, uint32_t, uint32_t*) { return pmc_get_transfer_status(h, 1, &ts); }, {110, {0, 1, 0, 0}}},
        {"abort transfer", [](uint16_t h, uint32_t, uint32_t*) { return pmc_abort_transfer(h, 1); }, {111, {0, 1, 0, 0}}},
        {"resume transfer", [](uint16_t h, uint32_t i, uint32_t*) { return pmc_resume_transfer(h, 1, 44, i); }, {112, {1, 1, 44, s}}},
        {"abort all", [](uint16_t h, uint32_t, uint32_t*) { return pmc_abort_all_transfer(h); }, {113, {0, 0, 0, 0}}},
        {"mcard write messages", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_mcard_write_pmc_message(h, 15, "MS", i, o); }, {161, {1, 15, s, 0}, bytes("MS")}},
        {"flash write messages", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_flashrom_write_message(h, 16, i, o); }, {162, {1, 16, s, 0}}},
        {"flash read messages", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_flashrom_read_message(h, 17, i, o); }, {163, {1, 17, s, 0}}},
        {"flash compare messages", [](uint16_t h, uint32_t i, uint32_t* o) { return pmc_flashrom_compare_message(h, 18, i, o); }, {164, {1, 18, s, 0}}},
        {"mcard format", [](uint16_t h, uint32_t, uint32_t* o) { return pmc_mcard_format(h, o); }, {80, {0, 0, 0, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Drops the requests of the row before, so that the check below sees this call alone and a
        // second, unexpected request would not be blamed on the wrong row.
        clear_log();
        // Gives the call somewhere to put its answer. The loop checks the return code and the
        // request; the answers of a few calls are checked after it.
        uint32_t out = 0xDEADBEEF;
        EXPECT_EQ(row.call(h, id, &out), 0);
        expect_requests({row.want});
    }
    // Answers in host order: the card held PRG1 and PA, PB, TR, MS were written.
    uint32_t count = 0;
    // Asks once more after the table has run. The format row stands last, so the files written by
    // the earlier rows are gone by now.
    ASSERT_EQ(pmc_mcard_read_file_count(h, &count), 0);
    EXPECT_EQ(count, 0u);  // formatted last
    // From the floppy status row, which ran after the card's. By then files 3 and FB had been
    // deleted, and the one-byte FA was still first.
    EXPECT_EQ(fs.dwValue, 1u);  // floppy file 1 holds one byte
    EXPECT_EQ(fs.wValue, 1u);
    EXPECT_EQ(std::memcmp(fs.cData1, "FILE", 4), 0);
    EXPECT_EQ(std::memcmp(got.cData, comm.cData, 8), 0);  // as sent, before the init
    // The port's parameters were set to comm and then reset by the init row, so the model is back
    // at its defaults while got still has the bytes read in between.
    EXPECT_EQ(devices.port_comm, devices.default_comm);
}

// Each call here must come back with its code and leave the request log empty. The codes fall into
// groups: 5 for a missing or empty name or a null pointer, 3 for a file number below 1, 19 for an
// id that does not stand for a usable permission of this handle.
TEST_F(DeviceTransferTest, ChecksRefuseBeforeAnythingIsSent) {
    const uint32_t id = id_on_path1();
    // The ids the trace refuses too: held at mode 0 (no controller
    // semaphore), and held by another handle.
    const uint32_t asked = request(17, 0);  // an object nothing else holds
    // A second handle, so that a permission can be real and still not belong to h.
    const uint16_t other = open();
    const uint32_t foreign = request(kProgramObject, kWriteMode, other);
    uint32_t out = 0;
    PmcFileStatus fs;
    struct Case {
        const char* what;
        std::function<int16_t()> call;
        int16_t result;
    };
    // Id 0 means no id and is let through, so the 19 expected for asked and foreign also shows
    // that both requests gave a real, nonzero id.
    const std::vector<Case> cases = {
        {"empty name", [&] { return pmc_mcard_read_file(h, "", &out); }, 5},
        {"no name", [&] { return pmc_vobra_read_file_by_name(h, nullptr, &out); }, 5},
        {"empty name with id", [&] { return pmc_mcard_write_seq_program(h, 1, "", id, &out); }, 5},
        {"file number 0", [&] { return pmc_vobra_read_file_by_number(h, 0, &out); }, 3},
        {"file number -1", [&] { return pmc_mcard_read_file_status(h, -1, &fs); }, 3},
        {"no comm parameters", [&] { return pmc_rs232c_set_comm_parameter(h, nullptr); }, 5},
        {"no out word", [&] { return pmc_mcard_read_file_count(h, nullptr); }, 5},
        {"id not held", [&] { return pmc_flashrom_write_seq_program(h, 1, id + 1000, &out); }, 19},
        {"id not held on resume", [&] { return pmc_resume_transfer(h, 1, 2, 0x7777); }, 19},
        {"id held at mode 0", [&] { return pmc_flashrom_write_seq_program(h, 1, asked, &out); }, 19},
        {"another handle's id", [&] { return pmc_flashrom_write_seq_program(h, 1, foreign, &out); }, 19},
    };
    // Opening the second handle and asking for the permissions sent requests of their own.
    // Clearing here, after that setup, is what lets the empty-log check further down speak for the
    // refused calls alone.
    clear_log();
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.result) << c.what;
    // A current path the node does not have.
    hwa(h)->wCurrentPath = 2;
    EXPECT_EQ(pmc_abort_all_transfer(h), 1);
    EXPECT_EQ(pmc_mcard_read_file(h, "PRG1", &out), 1);
    // Covers the table of cases and the two calls on the bad path together. It has to stand before
    // the next call, which does send a request.
    EXPECT_TRUE(requests().empty());
    // The id's own path still works from there.
    EXPECT_EQ(pmc_flashrom_write_seq_program(h, 1, id, &out), 0);
    // Back to path 0, the value id_on_path1 left behind, before the handle is used for anything
    // else.
    hwa(h)->wCurrentPath = 0;
    cnc_freelibhndl(other);
}

// Replaces the answers of single commands to see what reaches the caller. On a wrong length the
// call returns -6, yet the bytes that did arrive are already in the caller's memory in the order
// they were received, so a caller must go by the return code and not by the contents.
TEST_F(DeviceTransferTest, AnswerOfTheWrongLengthFailsAndStaysUnconverted) {
    server.on(83, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0x12, 0x34}); });
    // A fill pattern that shows which bytes the two-byte answer left alone.
    uint32_t out = 0xAAAAAAAA;
    EXPECT_EQ(pmc_mcard_read_file_count(h, &out), -6);
    // Looks at the bytes in memory order, which does not depend on the byte order of the host. The
    // answer 0x12, 0x34 fills the first two, and the third keeps its 0xAA.
    uint8_t b[4];
    std::memcpy(b, &out, 4);
    EXPECT_EQ(b[0], 0x12);
    EXPECT_EQ(b[1], 0x34);
    EXPECT_EQ(b[2], 0xAA);
    // 47 bytes is not the length this call expects. With all of them equal to 1, the first word
    // reads 0x01010101 in either byte order, so this part shows that the bytes were stored, not
    // how they were ordered.
    server.on(110, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(47, 1)); });
    PmcTransferStatus ts;
    EXPECT_EQ(pmc_get_transfer_status(h, 1, &ts), -6);
    EXPECT_EQ(ts.dwValue[0], 0x01010101u);
    // Comm parameters come back as sent, byte for byte.
    server.on(97, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0, 1, 2, 3, 4, 5, 6, 7}); });
    PmcCommParameter c;
    ASSERT_EQ(pmc_vobra_get_comm_parameter(h, &c), 0);
    // Each byte was sent with its own index as value. Had the answer been treated as four-byte
    // words and reversed, cData[0] would be 3.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(c.cData[k], k);
    // A refusal by the controller comes through with its detail pair.
    uint32_t answer = 0;
    // Command 77 still has the model's own handler, as only 83, 110 and 97 were replaced above.
    EXPECT_EQ(pmc_mcard_read_file(h, "MISSING", &answer), 6);
}

// In the model a transfer moves on when its status is asked for, not with time, which makes the
// progress exact: up to 256 bytes per status call. The first transfer runs to its end; the second
// is aborted untouched, then resumed and finished.
TEST_F(DeviceTransferTest, RunningTransferReportsProgressUntilDoneOrAborted) {
    uint32_t first = 0, second = 0;
    // Id 0 starts both transfers without a permission. The numbers handed out count up from 1 on a
    // fresh model, and later calls name the transfer by them.
    ASSERT_EQ(pmc_mcard_write_seq_program(h, 0, "BIG", 0, &first), 0);  // 600 bytes
    ASSERT_EQ(pmc_rs232c_write_pmc_parameter(h, 0, 0, &second), 0);      // 200 bytes
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    PmcTransferStatus ts;
    std::vector<uint32_t> done;
    // One more call than the transfer needs, to show that a finished transfer can still be asked
    // and stays at its total.
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(pmc_get_transfer_status(h, first, &ts), 0);
        done.push_back(ts.dwValue[2]);
        EXPECT_EQ(ts.dwValue[3], 600u);
        EXPECT_EQ(ts.dwValue[1], 74u);
        // Counts the status calls, so it goes on to 4 even though the byte count stops at 600
        // after the third.
        EXPECT_EQ(ts.dwValue2[0], static_cast<uint32_t>(k + 1));
        EXPECT_EQ(std::memcmp(ts.cData1, "XFER", 4), 0);
        EXPECT_EQ(ts.cData2[0], 0xA1);
    }
    // 600 bytes in steps of 256: 256, 512, then the remaining 88 bring it to 600, and the fourth
    // call adds nothing.
    EXPECT_EQ(done, (std::vector<uint32_t>{256, 512, 600, 600}));
    EXPECT_EQ(ts.dwValue[4], 1u);  // done
    // The second transfer has not been asked about yet, so it is stopped at 0 bytes, and asking
    // for its status while it is aborted does not move it on.
    ASSERT_EQ(pmc_abort_all_transfer(h), 0);
    ASSERT_EQ(pmc_get_transfer_status(h, second, &ts), 0);
    EXPECT_EQ(ts.dwValue[4], 2u);  // aborted before its first step
    EXPECT_EQ(ts.dwValue[2], 0u);
    ASSERT_EQ(pmc_resume_transfer(h, second, 0, 0), 0);
    ASSERT_EQ(pmc_get_transfer_status(h, second, &ts), 0);
    // Its 200 bytes fit in one step of 256, so the first status call after the resume already
    // reports it done.
    EXPECT_EQ(ts.dwValue[4], 1u);
    // No transfer has number 99, which gives the same code 3 as a bad file number.
    EXPECT_EQ(pmc_get_transfer_status(h, 99, &ts), 3);
}

// Checks how the fields of the start record are spread over the request's parameters and the data
// block behind them: words first, then the name with its closing zero.
TEST_F(DeviceTransferTest, StartRecordCarriesItsWordsAndNameButNoAddress) {
    const uint32_t id = id_on_path1();
    const uint32_t s = sem_of(id);
    const char* name = "N";
    struct Case {
        const char* what;
        pmc::PmcStartTransferRecord record;
        // Expected second word of the block. It is R3, here 9, when R0 is 2 or R1 is 1; in the
        // other cases it is the path, 0 for the current one or 1 for the one the id was asked on.
        uint32_t path_word;
        // Six words of four bytes, the name and its closing zero: 24 + 0 + 1 = 25 without a name,
        // 24 + 1 + 1 = 26 for "N".
        uint32_t length;
        std::string name;
        // Expected first parameter, the path. It stays 0 in the two cases where the path word
        // carries R3 instead.
        uint32_t p0;
    };
    // A name goes out when the flag R6 is 1 and the pointer is not null. The first case has a name
    // with the flag at 0, the third a flag without a name, and both must send an empty string.
    const std::vector<Case> cases = {
        {"no name", {1, 0, 3, 9, 4, 5, 0, name, 0}, 0, 25, "", 0},
        {"one-character name", {1, 0, 3, 9, 4, 5, 1, name, 0}, 0, 26, "N", 0},
        {"name flag without a name", {1, 0, 3, 9, 4, 5, 1, nullptr, 0}, 0, 25, "", 0},
        {"R0 = 2 sends R3", {2, 0, 3, 9, 4, 5, 0, nullptr, 0}, 9, 25, "", 0},
        {"R1 = 1 sends R3", {1, 1, 3, 9, 4, 5, 0, nullptr, 0}, 9, 25, "", 0},
        {"the id's path", {1, 0, 3, 9, 4, 5, 1, name, id}, 1, 26, "N", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that a size of 1 below means this call started exactly one
        // transfer and starts[0] is its record.
        devices.starts.clear();
        clear_log();
        uint32_t out = 0;
        ASSERT_EQ(pmc::start_pmc_transfer(h, &out, &c.record), 0);
        EXPECT_NE(out, 0u);
        ASSERT_EQ(devices.starts.size(), 1u);
        const sim::PmcStartRecord& got = devices.starts[0];
        EXPECT_EQ(got.length, c.length);
        EXPECT_EQ(got.name, c.name);
        // As with the other transfers, the semaphore goes out in place of the id, and 0 when the
        // record has none.
        EXPECT_EQ(got.words[0], c.record.id != 0 ? s : 0u);
        EXPECT_EQ(got.words[1], c.path_word);
        EXPECT_EQ(got.words[2], 4u);
        EXPECT_EQ(got.words[3], 5u);
        // The flag goes out as given, so it is 1 in the third case although the name there is
        // empty.
        EXPECT_EQ(got.words[4], c.record.R6);
        EXPECT_EQ(got.words[5], 0u);  // never a PC address
        EXPECT_EQ(got.params[0], c.p0);
        EXPECT_EQ(got.params[1], c.record.R0);
        EXPECT_EQ(got.params[2], c.record.R1);
        EXPECT_EQ(got.params[3], c.record.R2);
    }
    // Without an out word the answer is not looked at.
    pmc::PmcStartTransferRecord plain{0, 0, 0, 0, 0, 0, 0, nullptr, 0};
    EXPECT_EQ(pmc::start_pmc_transfer(h, nullptr, &plain), 0);
    // A record is required, unlike the out word: a null one gives 5.
    EXPECT_EQ(pmc::start_pmc_transfer(h, nullptr, nullptr), 5);
    // A name that does not fit the window: nothing goes out.
    const std::string long_name(600, 'L');
    // The record holds a pointer to the text and not a copy, so long_name has to outlive the call.
    // The call ends with -6, the code also used for an answer of the wrong length, but here it
    // comes before anything is sent.
    pmc::PmcStartTransferRecord big{0, 0, 0, 0, 0, 0, 1, long_name.c_str(), 0};
    clear_log();
    EXPECT_EQ(pmc::start_pmc_transfer(h, nullptr, &big), -6);
    EXPECT_TRUE(requests().empty());
}

// Lists the transfers the link-fault sweep goes through, each as a function of the handle alone.
// The order matters, since a test first runs the entries before its own; a new entry belongs after
// the ones that create what it needs, and must return 0 when the link is good.
std::vector<SweptExport> transfer_exports() {
    // Static because the functions in the list are called long after this one has returned. What
    // ends up in these variables is not checked.
    static uint32_t out;
    static PmcFileStatus fs;
    static PmcCommParameter comm;
    static PmcTransferStatus ts;
    // Makes asking for the permission and giving it back part of the swept run, so link faults hit
    // those calls too. f is captured by copy because the returned function outlives this call; the
    // inner lambda may capture by reference, as with_permission calls it before returning.
    const auto with_id = [](std::function<int16_t(uint16_t, uint32_t)> f) {
        return [f](uint16_t h) {
            return with_permission(h, kProgramObject, kWriteMode, [&](uint32_t id) { return f(h, id); });
        };
    };
    // A sweep repeats its entry on the same devices, so an entry that deletes a file, or needs one
    // after a format or a delete-all, writes that file itself on every run. The result of that
    // write is dropped and the entry returns the code of the transfer it is named after.
    return {
        {"pmc_mcard_write_seq_program", with_id([](uint16_t h, uint32_t id) { return pmc_mcard_write_seq_program(h, 1, "P", id, &out); })},
        {"pmc_mcard_write_pmc_parameter", with_id([](uint16_t h, uint32_t id) { return pmc_mcard_write_pmc_parameter(h, 1, "P", id, &out); })},
        {"pmc_mcard_write_trace_result", with_id([](uint16_t h, uint32_t id) { return pmc_mcard_write_trace_result(h, "T", 1, id, &out); })},
        {"pmc_mcard_read_file", [](uint16_t h) { return pmc_mcard_read_file(h, "PRG1", &out); }},
        {"pmc_mcard_compare_file", [](uint16_t h) { return pmc_mcard_compare_file(h, "PRG1", &out); }},
        {"pmc_mcard_delete_file", [](uint16_t h) { uint32_t o; pmc_mcard_write_seq_program(h, 1, "D", 0, &o); return pmc_mcard_delete_file(h, "D", &out); }},
        {"pmc_mcard_format", [](uint16_t h) { return pmc_mcard_format(h, &out); }},
        {"pmc_mcard_read_directory", [](uint16_t h) { return pmc_mcard_read_directory(h, &out); }},
        {"pmc_mcard_read_file_status", [](uint16_t h) { uint32_t o; pmc_mcard_write_seq_program(h, 1, "S", 0, &o); return pmc_mcard_read_file_status(h, 1, &fs); }},
        {"pmc_mcard_read_file_count", [](uint16_t h) { return pmc_mcard_read_file_count(h, &out); }},
        {"pmc_flashrom_write_seq_program", with_id([](uint16_t h, uint32_t id) { return pmc_flashrom_write_seq_program(h, 1, id, &out); })},
        {"pmc_flashrom_read_seq_program", with_id([](uint16_t h, uint32_t id) { return pmc_flashrom_read_seq_program(h, 1, id, &out); })},
        {"pmc_flashrom_compare_seq_program", with_id([](uint16_t h, uint32_t id) { return pmc_flashrom_compare_seq_program(h, 1, id, &out); })},
        {"pmc_vobra_write_seq_program", with_id([](uint16_t h, uint32_t id) { return pmc_vobra_write_seq_program(h, 1, "V", id, &out); })},
        {"pmc_vobra_write_pmc_parameter", with_id([](uint16_t h, uint32_t id) { return pmc_vobra_write_pmc_parameter(h, 1, "W", id, &out); })},
        {"pmc_vobra_read_file_by_number", [](uint16_t h) { return pmc_vobra_read_file_by_number(h, 1, &out); }},
        {"pmc_vobra_read_file_by_name", [](uint16_t h) { return pmc_vobra_read_file_by_name(h, "V", &out); }},
        {"pmc_vobra_compare_file_by_number", [](uint16_t h) { return pmc_vobra_compare_file_by_number(h, 1, &out); }},
        {"pmc_vobra_compare_file_by_name", [](uint16_t h) { return pmc_vobra_compare_file_by_name(h, "V", &out); }},
        {"pmc_vobra_delete_file_by_number", [](uint16_t h) { uint32_t o; pmc_vobra_write_seq_program(h, 1, "X", 0, &o); return pmc_vobra_delete_file_by_number(h, 1, &out); }},
        {"pmc_vobra_delete_file_by_name", [](uint16_t h) { uint32_t o; pmc_vobra_write_seq_program(h, 1, "Y", 0, &o); return pmc_vobra_delete_file_by_name(h, "Y", &out); }},
        {"pmc_vobra_delete_all_files", [](uint16_t h) { return pmc_vobra_delete_all_files(h, &out); }},
        {"pmc_vobra_set_comm_parameter", [](uint16_t h) { return pmc_vobra_set_comm_parameter(h, &comm); }},
        {"pmc_vobra_get_comm_parameter", [](uint16_t h) { return pmc_vobra_get_comm_parameter(h, &comm); }},
        {"pmc_vobra_init_comm_parameter", [](uint16_t h) { return pmc_vobra_init_comm_parameter(h); }},
        {"pmc_vobra_read_directory", [](uint16_t h) { return pmc_vobra_read_directory(h, &out); }},
        {"pmc_vobra_read_file_status", [](uint16_t h) { uint32_t o; pmc_vobra_write_seq_program(h, 1, "Z", 0, &o); return pmc_vobra_read_file_status(h, 1, &fs); }},
        {"pmc_vobra_read_file_count", [](uint16_t h) { return pmc_vobra_read_file_count(h, &out); }},
        {"pmc_rs232c_write_seq_program", with_id([](uint16_t h, uint32_t id) { return pmc_rs232c_write_seq_program(h, 1, id, &out); })},
        {"pmc_rs232c_write_pmc_parameter", with_id([](uint16_t h, uint32_t id) { return pmc_rs232c_write_pmc_parameter(h, 1, id, &out); })},
        {"pmc_rs232c_read", [](uint16_t h) { return pmc_rs232c_read(h, &out); }},
        {"pmc_rs232c_compare", [](uint16_t h) { return pmc_rs232c_compare(h, &out); }},
        {"pmc_rs232c_set_comm_parameter", [](uint16_t h) { return pmc_rs232c_set_comm_parameter(h, &comm); }},
        {"pmc_rs232c_get_comm_parameter", [](uint16_t h) { return pmc_rs232c_get_comm_parameter(h, &comm); }},
        {"pmc_rs232c_init_comm_parameter", [](uint16_t h) { return pmc_rs232c_init_comm_parameter(h); }},
        {"pmc_get_default_filename", [](uint16_t h) { return pmc_get_default_filename(h, 1, 2, 3, &out); }},
        {"pmc_get_transfer_status", [](uint16_t h) { return pmc_get_transfer_status(h, 1, &ts); }},
        {"pmc_abort_transfer", [](uint16_t h) { return pmc_abort_transfer(h, 1); }},
        {"pmc_resume_transfer", with_id([](uint16_t h, uint32_t id) { return pmc_resume_transfer(h, 1, 0, id); })},
        {"pmc_abort_all_transfer", [](uint16_t h) { return pmc_abort_all_transfer(h); }},
        {"pmc_mcard_write_pmc_message", with_id([](uint16_t h, uint32_t id) { return pmc_mcard_write_pmc_message(h, 1, "M", id, &out); })},
        {"pmc_flashrom_write_message", with_id([](uint16_t h, uint32_t id) { return pmc_flashrom_write_message(h, 1, id, &out); })},
        {"pmc_flashrom_read_message", with_id([](uint16_t h, uint32_t id) { return pmc_flashrom_read_message(h, 1, id, &out); })},
        {"pmc_flashrom_compare_message", with_id([](uint16_t h, uint32_t id) { return pmc_flashrom_compare_message(h, 1, id, &out); })},
        {"start_pmc_transfer", with_id([](uint16_t h, uint32_t id) {
             // Built anew on each run, since it carries the id of that run's permission.
             const pmc::PmcStartTransferRecord r{1, 0, 0, 0, 0, 0, 1, "S", id};
             return pmc::start_pmc_transfer(h, &out, &r);
         })},
    };
}

// One test per transfer: each sweep stays well inside the time-out of a
// sanitizer run, and CTest spreads the transfers over its jobs. A transfer
// finds the devices as the transfers before it in the list leave them (a
// file written before it is read, a transfer started before its status is
// asked): each of those runs once first.
std::vector<std::string> transfer_export_names() {
    // The tests are parameterized by name, and the function is looked up again when the test runs.
    // Building the list here makes no call to the PMC, so it works while tests are being
    // registered and no handle exists.
    std::vector<std::string> names;
    for (const SweptExport& e : transfer_exports()) names.push_back(e.name);
    return names;
}

// Takes the prepared devices from DeviceTransferTest and the name of one transfer as its
// parameter.
class TransferSweepTest : public DeviceTransferTest, public ::testing::WithParamInterface<std::string> {};

// Brings the devices to the state the chosen transfer expects by running the entries before it
// once over a good link, then sweeps that transfer alone. Entries after it are not run.
TEST_P(TransferSweepTest, GivesALinkErrorWhereverTheLinkFails) {
    devices.card["PRG1"] = devices.program;
    std::vector<SweptExport> exports;
    for (const SweptExport& e : transfer_exports()) {
        if (e.name == GetParam()) {
            exports.push_back(e);
            break;
        }
        // Stops at the first earlier transfer that fails and names it; a sweep on devices in the
        // wrong state would say little about the link.
        ASSERT_EQ(e.run(h), 0) << "the transfer before it, " << e.name;
    }
    // A name that is not in the list would run every entry and leave this empty, and the sweep
    // below would then pass without having tested anything.
    ASSERT_EQ(exports.size(), 1u);
    // Frees h and opens a new handle at the end, so nothing tied to the old handle can be used
    // after this. The earlier runs have given their permissions back by then.
    sweep(exports);
}

// Names in the list must differ: the test takes the first match, and GoogleTest does not accept
// two tests of the same name in a suite.
INSTANTIATE_TEST_SUITE_P(EveryTransfer, TransferSweepTest, ::testing::ValuesIn(transfer_export_names()), export_case_name);

}  // namespace
