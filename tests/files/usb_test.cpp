/*
 * Drives the USB calls against the simulated USB service and compares the result, the detail
 * number and the commands that reached the simulator. Many of the tests are tables of cases run on
 * one fixture, so the command log, the detail number and the counters carry over from case to
 * case. A case therefore clears or presets what it checks, or compares a counter with its value
 * before the call. Output structures are filled with a known byte first, which shows what a call
 * left untouched.
 */
#include <string>

#include "tests/files/files_fixture.h"

namespace files_test {
namespace {

class UsbTest : public FilesTest {
   protected:
    // Fields not set here are zero: list type 0, no long names, mode flag 0. The selector is a
    // conspicuous value that the count test looks for in the command. strncpy adds no terminator
    // when the path fills the field, so paths must be shorter than szPath.
    UsbFileListRequest list_request(const char* path, uint32_t first, uint16_t count) {
        UsbFileListRequest q{};
        std::strncpy(q.szPath, path, sizeof q.szPath);
        q.dwFirst = first;
        q.wCount = count;
        q.wSelector = 0x4321;
        return q;
    }
    // The newest logged command. The log must not be empty, and the reference holds only until the
    // next command is logged or the log is cleared.
    const sim::UsbCommand& last() { return usb().commands.back(); }
};

// The limits come in pairs: 241 characters pass and 242 do not; drive A passes in either case,
// while b gives detail 773 and not 529. A closing backslash is dropped unless it is the whole
// path. ".." is refused as a complete path part, but "..A" is an ordinary name.
TEST_F(UsbTest, PathChecks) {
    const struct {
        std::string path;
        int16_t result;
        int16_t detail;
        std::string sent;
    } cases[] = {
        {"", 5, 529, ""},
        {std::string(242, 'P'), 5, 529, ""},
        {std::string(241, 'P'), 0, 0, std::string(241, 'P')},
        {"b:\\NEW", 5, 773, ""},
        {"a:\\NEW", 0, 0, "a:\\NEW"},
        {"A:\\NEW2\\", 0, 0, "A:\\NEW2"},
        {"\\", 0, 0, "\\"},
        {"\\DATA\\..\\X", 5, 529, ""},
        {"..\\X", 5, 529, ""},
        {"\\DATA\\..", 5, 529, ""},
        {"\\DATA\\A\nB", 5, 529, ""},
        {"\\DATA\\..A", 0, 0, "\\DATA\\..A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        usb().commands.clear();
        set_detail(0);
        EXPECT_EQ(cnc_usbmkdir(handle, c.path.c_str()), c.result);
        EXPECT_EQ(detail(), c.detail);
        EXPECT_FALSE(usb().t.open);
        if (c.result == 0) {
            // An assertion, because last() below must not be called on an empty log.
            ASSERT_EQ(usb().commands.size(), 1u);
            EXPECT_EQ(last().code, 7);
            EXPECT_EQ(last().path, c.sent);
        } else {
            EXPECT_TRUE(usb().commands.empty());
        }
    }
}

// List type 1 stops at 512 when it starts below: from 500, 512 - 500 = 12 of the 20 are sent, but
// from 600 all 20 are. Type 0 keeps the start plus the count within 32 bits: 0xFFFFFFFF -
// 0xFFFFFFF0 = 15.
TEST_F(UsbTest, ListCountsAreClampedAndWrittenBack) {
    const struct {
        uint8_t list_type;
        uint32_t first;
        uint16_t count;
        uint16_t sent;
        uint16_t mode;
    } cases[] = {
        {1, 500, 20, 12, 8 | 0x20 | 0x100},
        {0, 0xFFFFFFF0, 100, 15, 8 | 0x100},
        {0, 0, 3, 3, 8 | 0x100},
        {1, 600, 20, 20, 8 | 0x20 | 0x100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        UsbFileListRequest q = list_request("\\DATA", c.first, c.count);
        q.cListType = c.list_type;
        UsbFileListHeader hd{};
        UsbFileEntry entries[32];
        ASSERT_EQ(cnc_rdusbfilelist(handle, &q, &hd, entries), 0);
        EXPECT_EQ(q.wCount, c.sent);
        EXPECT_EQ(last().count, c.sent);
        // The caller counts from 0 and the command from 1, so a first of 500 is sent as 501.
        EXPECT_EQ(last().first, c.first + 1);
        // The mode is built from bits: 8 in each row, 0x20 for list type 1, and 0x100 while the
        // mode flag is 0.
        EXPECT_EQ(last().mode, c.mode);
        EXPECT_EQ(last().selector, 0x4321);
    }
}

TEST_F(UsbTest, ListEntries) {
    for (uint8_t long_names : {0, 1}) {
        SCOPED_TRACE(int{long_names});
        UsbFileListRequest q = list_request("\\DATA\\", 0, 32);
        q.cLongNames = long_names;
        q.cModeFlag = 1;
        UsbFileListHeader hd{};
        UsbFileEntry entries[32];
        // The fill shows later which bytes the call left alone: the reserved byte, the long name
        // when it was not asked for, and the entries after the second.
        std::memset(entries, 0x55, sizeof entries);
        ASSERT_EQ(cnc_rdusbfilelist(handle, &q, &hd, entries), 0);
        EXPECT_EQ(last().path, "\\DATA");
        // Long names add 0x40. The 0x100 seen in the count test is missing because cModeFlag is 1
        // here.
        EXPECT_EQ(last().mode, long_names ? 8 | 0x40 : 8);
        EXPECT_EQ(hd.sCount, 2);
        EXPECT_EQ(hd.cFlags, 0x5A);
        EXPECT_EQ(hd.dwValue, 0x12345678u);
        const UsbFileEntry& b = entries[1];
        EXPECT_EQ(b.dwSize, 3400u);
        EXPECT_EQ(b.wInfo1, 0x0506);
        EXPECT_EQ(b.wInfo2, 0x0708);
        EXPECT_EQ(b.wYear, 2001);
        EXPECT_EQ(b.cMonth, 2);
        EXPECT_EQ(b.cDay, 3);
        EXPECT_EQ(b.cHour, 4);
        EXPECT_EQ(b.cMinute, 5);
        EXPECT_EQ(b.cSecond, 6);
        EXPECT_EQ(b.cReserved, 0x55) << "not written";
        EXPECT_STREQ(b.Name, "B.NC");
        if (long_names) EXPECT_STREQ(b.LongName, "B PROGRAM.NC");
        else EXPECT_EQ(static_cast<uint8_t>(b.LongName[0]), 0x55);
        EXPECT_EQ(static_cast<uint8_t>(entries[2].Name[0]), 0x55);
    }
}

// The simulator reports a count of its own choosing, and the call must not write past what it
// returns: 40 listed and 40 asked give 32, 40 listed and 5 asked give 5. A listed 65535 comes back
// as -1, with no entry written.
TEST_F(UsbTest, ListedCountsFromTheControllerAreBounded) {
    for (int i = 0; i < 40; ++i) {
        sim::UsbEntry e;
        e.folder = "\\MANY";
        e.name = "F" + std::to_string(i);
        usb().entries.push_back(e);
    }
    const struct {
        int32_t listed;
        uint16_t asked;
        int16_t count;
    } cases[] = {{-1, 40, 40}, {40, 40, 32}, {65535, 40, -1}, {40, 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        usb().listed_count = c.listed;
        UsbFileListRequest q = list_request("\\MANY", 0, c.asked);
        UsbFileListHeader hd{};
        // One entry more than asked for, so that there is always one to check behind the last
        // written: with 5 asked, entries[5] must keep its fill.
        std::vector<UsbFileEntry> entries(c.asked + 1);
        std::memset(entries.data(), 0x55, entries.size() * sizeof(UsbFileEntry));
        ASSERT_EQ(cnc_rdusbfilelist(handle, &q, &hd, entries.data()), 0);
        // The row with listed -1 expects 32, whatever its count column holds.
        const int16_t expected = c.listed == -1 ? 32 : c.count;
        EXPECT_EQ(hd.sCount, expected);
        // A count of -1 becomes 0 here, so the check below looks at the very first entry.
        const size_t written = expected < 0 ? 0 : static_cast<size_t>(expected);
        if (written > 0) { EXPECT_STREQ(entries[written - 1].Name, ("F" + std::to_string(written - 1)).c_str()); }
        EXPECT_EQ(static_cast<uint8_t>(entries[written].Name[0]), 0x55) << "nothing past what was returned";
    }
}

TEST_F(UsbTest, ListFlagsAreCheckedAfterTheOpen) {
    const struct {
        uint8_t list_type, long_names, mode_flag;
        int16_t detail;
    } cases[] = {{2, 0, 0, 537}, {0, 2, 0, -3}, {0, 0, 2, -4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        UsbFileListRequest q = list_request("\\DATA", 0, 2);
        q.cListType = c.list_type;
        q.cLongNames = c.long_names;
        q.cModeFlag = c.mode_flag;
        UsbFileListHeader hd{};
        UsbFileEntry entries[2];
        // The counter runs on through the rows, so only its growth counts: one toggle for the open
        // and one for the close.
        const int toggles = usb().t.access_toggles;
        EXPECT_EQ(cnc_rdusbfilelist(handle, &q, &hd, entries), 5);
        EXPECT_EQ(detail(), c.detail);
        EXPECT_EQ(usb().t.access_toggles - toggles, 2) << "opened and closed";
        EXPECT_FALSE(usb().t.open);
    }
    // The log is not cleared between the rows, so this covers the three of them: the service was
    // opened, but no command was sent.
    EXPECT_TRUE(usb().commands.empty());
}

// Status 1 depends on the detail: 1023 counts as success, 529 gives 5 and 600 gives 13. Status 2
// gives -6.
TEST_F(UsbTest, StatusesAndDetails) {
    const struct {
        int16_t status;
        uint16_t detail;
        int16_t result;
        int16_t detail_after;
    } cases[] = {{1, 1023, 0, 99}, {1, 529, 5, 529}, {-1, 900, 5, 900}, {1, 600, 13, 600}, {2, 0, -6, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        // Preset to 99, so that the rows for success and for status 2 show that the call left the
        // detail alone.
        set_detail(99);
        usb().t.fail_status = c.status;
        usb().t.fail_detail = c.detail;
        const int acks = usb().t.acknowledges;
        EXPECT_EQ(cnc_usbremove(handle, "\\DATA\\A.NC"), c.result);
        EXPECT_EQ(detail(), c.detail_after);
        // One acknowledgement per command, after a failure as well as after success.
        EXPECT_EQ(usb().t.acknowledges - acks, 1);
    }
}

// The budget is the parameter in milliseconds less 96: 60 gives 60000 - 96 = 59904. Zero and
// negative values act like 30 seconds: 30000 - 96 = 29904.
TEST_F(UsbTest, CommandTimeOutFollowsParameter11376) {
    const struct {
        int16_t seconds;
        uint64_t budget;
    } cases[] = {{0, 29904}, {-5, 29904}, {60, 59904}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        restart_with_usb_timeout(c.seconds);
        // Set after the restart, so that the restart cannot undo it; the command then never gets
        // its answer and the call runs into its time-out.
        usb().t.command.never = true;
        int16_t r = 0;
        const uint64_t t = elapsed([&] { r = cnc_usbmkdir(handle, "\\NEW"); });
        EXPECT_EQ(r, 13);
        EXPECT_EQ(detail(), -2);
        EXPECT_GE(t, c.budget - 64);
        EXPECT_LE(t, c.budget + 3000);
    }
}

TEST_F(UsbTest, FolderAndFileCommands) {
    ASSERT_EQ(cnc_usbmkdir(handle, "\\NEW"), 0);
    EXPECT_EQ(last().code, 7);
    // Starts at a value that is none of the answers: 2 for a folder, 1 for a file and 0 for
    // neither.
    uint8_t answer = 9;
    ASSERT_EQ(cnc_chkusbfile(handle, "\\NEW", &answer), 0);
    EXPECT_EQ(last().code, 11);
    EXPECT_EQ(answer, 2);
    ASSERT_EQ(cnc_chkusbfile(handle, "\\DATA\\A.NC", &answer), 0);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(cnc_usbrmdir(handle, "\\NEW"), 0);
    EXPECT_EQ(last().code, 9);
    ASSERT_EQ(cnc_usbremove(handle, "\\DATA\\A.NC"), 0);
    EXPECT_EQ(last().code, 8);
    ASSERT_EQ(cnc_chkusbfile(handle, "\\DATA\\A.NC", &answer), 0);
    EXPECT_EQ(answer, 0);
    for (const auto& c : usb().commands) EXPECT_EQ(c.mode, 8);
}

TEST_F(UsbTest, RenameAndSearchNames) {
    // 32 characters is the longest name accepted; 33 is refused below. B.NC carries this name from
    // here on, so the later paths and the second search use it.
    const std::string n32(32, 'R');
    ASSERT_EQ(cnc_usbrename(handle, "\\DATA\\B.NC", n32.c_str()), 0);
    EXPECT_EQ(last().code, 6);
    EXPECT_EQ(last().second, n32);
    usb().commands.clear();
    for (const std::string& bad : {std::string(33, 'R'), std::string("X\\Y"), std::string("X/Y"), std::string(".."),
                                  std::string("A\x01")}) {
        SCOPED_TRACE(bad);
        const int toggles = usb().t.access_toggles;
        EXPECT_EQ(cnc_usbrename(handle, ("\\DATA\\" + n32).c_str(), bad.c_str()), 5);
        EXPECT_EQ(detail(), 530);
        // The new name is refused after the service was opened, so there is an open and a close
        // but no command.
        EXPECT_EQ(usb().t.access_toggles - toggles, 2);
    }
    EXPECT_TRUE(usb().commands.empty());

    UsbFileSearchRequest s{};
    std::strcpy(s.szPath, "\\DATA");
    std::strcpy(s.Name, "A.NC");
    s.wSelector = 3;
    s.cListType = 1;
    uint32_t index = 99;
    ASSERT_EQ(cnc_searchusbfile(handle, &s, &index), 0);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(last().code, 12);
    EXPECT_EQ(last().second, "A.NC");
    EXPECT_EQ(last().count, 1);
    EXPECT_EQ(last().selector, 3);
    EXPECT_EQ(last().mode, 8 | 0x20 | 0x40);
    std::strcpy(s.Name, n32.c_str());
    ASSERT_EQ(cnc_searchusbfile(handle, &s, &index), 0);
    // Indexes count from 0: A.NC is entry 0, and the renamed file has kept its place as entry 1.
    EXPECT_EQ(index, 1u);
    // Leaves no terminating zero in the field; the name is refused with detail 530.
    std::memset(s.Name, 'S', sizeof s.Name);
    EXPECT_EQ(cnc_searchusbfile(handle, &s, &index), 5);
    EXPECT_EQ(detail(), 530);
    // A valid name again, so that the list type alone can be the reason for the refusal.
    std::strcpy(s.Name, "A.NC");
    s.cListType = 2;
    EXPECT_EQ(cnc_searchusbfile(handle, &s, &index), 5);
    EXPECT_EQ(detail(), 537);
}

// The call succeeds but writes nothing and sends no command: the fill byte 0x33 still reads as
// 0x33333333 in each word.
TEST_F(UsbTest, DeviceInformationIsNotFilled) {
    UsbDeviceInfo info;
    std::memset(&info, 0x33, sizeof info);
    EXPECT_EQ(cnc_rdusbdevinfo(handle, "A:", &info), 0);
    for (uint32_t w : info.dwWords) EXPECT_EQ(w, 0x33333333u);
    EXPECT_TRUE(usb().commands.empty());
}

TEST_F(UsbTest, ServicesAbsentFromTheNode) {
    // The old handle is released before the node is rebuilt, and a new one is opened on the bare
    // node, where the USB, card and flash calls each return 1.
    cnc_freelibhndl(handle);
    rebuild(sim::NodeModel{});
    handle = open();
    UsbDeviceInfo info;
    EXPECT_EQ(cnc_rdusbdevinfo(handle, "A:", &info), 1);
    EXPECT_EQ(cnc_usbmkdir(handle, "\\X"), 1);
    EXPECT_EQ(cnc_canmcdfinfo(handle), 1);
    EXPECT_EQ(cnc_fromputstart(handle, 0), 1) << "no table 180 and no chain";
    EXPECT_EQ(flash().opens, 0);
}

}  // namespace
}  // namespace files_test
