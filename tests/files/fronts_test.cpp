// Every file-service export: its capability row, the commands it gives the
// controller, and the link-fault sweep.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/files/files_fixture.h"
#include "tests/support/capability.h"

namespace files_test {
namespace {

using Call = std::function<int16_t(uint16_t)>;

// One row serves the command test, the name list and the link-fault sweep. The call takes just a
// handle; its other arguments are bound inside the lambda, so a row can be run again and again.
struct ExportCase {
    const char* name;
    Call call;
    // Commands the card, USB and flash services receive, in order.
    std::vector<uint16_t> card, usb;
    std::vector<uint32_t> flash;
    // No row of export_cases sets this, so each export is expected to succeed on the restored
    // files; the sweep takes it as the expected result of its runs.
    int16_t result = 0;
};

// Builds what the put call sends: 128 bytes of spaces, followed by the data bytes of a simulated
// PROGA file. The total length is therefore 128 plus the data size, and export_cases sizes its
// receive buffer from it.
std::vector<uint8_t> proga_image() {
    const sim::FlashFile f = sim::make_flash_file("PROGA", 1, 3);
    std::vector<uint8_t> image(128, ' ');
    image.reserve(128 + f.data.size());
    for (const uint8_t b : f.data) image.push_back(b);
    return image;
}

// The targets are static because the returned lambdas outlive this function and write through
// these addresses. Lambdas can use statics without capturing them. A second call builds new rows
// over the same storage, so rows must not run at the same time.
std::vector<ExportCase> export_cases() {
    static CardFileEntry entry;
    static uint8_t byte;
    static char comment[NCL_CARD_COMMENT_SIZE];
    static UsbDeviceInfo info;
    static UsbFileListRequest list;
    static UsbFileListHeader header;
    static UsbFileEntry entries[32];
    static UsbFileSearchRequest search;
    static uint32_t index;
    static FromInfo from;
    static uint16_t devices;
    static std::vector<uint8_t> image = proga_image();
    // Has to stay below the image, whose size it takes: statics are initialised in the order in
    // which control reaches them, on the first call only.
    static std::vector<uint8_t> buffer(image.size());
    // Runs a whole get as one call. A step that fails returns its code at once, so the end call is
    // reached only after a successful get, and the row's result tells of the first failure.
    auto get = [](uint16_t h) {
        if (int16_t r = cnc_fromgetstart(h, 0, "PROGA"); r != 0) return r;
        // The length is passed by address, so it is set to the full buffer size again on each run.
        uint32_t n = static_cast<uint32_t>(buffer.size());
        uint16_t more = 0;
        if (int16_t r = cnc_fromget(h, &more, buffer.data(), &n); r != 0) return r;
        return cnc_fromgetend(h);
    };
    auto put = [](uint16_t h) {
        if (int16_t r = cnc_fromputstart(h, 0); r != 0) return r;
        uint32_t n = static_cast<uint32_t>(image.size());
        if (int16_t r = cnc_fromput(h, image.data(), &n); r != 0) return r;
        return cnc_fromputend(h);
    };
    // Builds the request anew before each run, because cnc_rdusbfilelist writes the count it used
    // back into wCount; a reused request could ask for something else on the next run.
    auto fresh_list = [] {
        list = UsbFileListRequest{};
        std::strcpy(list.szPath, "\\DATA");
        list.wCount = 2;
    };
    auto fresh_search = [] {
        search = UsbFileSearchRequest{};
        std::strcpy(search.szPath, "\\DATA");
        std::strcpy(search.Name, "B.NC");
    };
    // Parentheses give a count and a value: reads is eight times 3, and writes is seven times 5
    // followed by a single 6. With braces, {8, 3} would be a vector of two commands.
    std::vector<uint32_t> reads(8, 3), writes(7, 5);
    writes.push_back(6);
    // Three empty lists mean that the export succeeds without a command to any service, as for
    // cnc_rdusbdevinfo. The names also select the row in the sweep, so each must occur once.
    return {
        {"cnc_rdmcdfinfo", [](uint16_t h) { return cnc_rdmcdfinfo(h, 2, &entry); }, {11}, {}, {}},
        {"cnc_canmcdfinfo", [](uint16_t h) { return cnc_canmcdfinfo(h); }, {8}, {}, {}},
        {"cnc_chkmcdfile", [](uint16_t h) { return cnc_chkmcdfile(h, "O0001", &byte); }, {1, 2}, {}, {}},
        {"cnc_delmcdfile", [](uint16_t h) { return cnc_delmcdfile(h, "O0002"); }, {6}, {}, {}},
        {"cnc_delmcdfilebynum", [](uint16_t h) { return cnc_delmcdfilebynum(h, 1); }, {10}, {}, {}},
        {"cnc_rdmcdprgcmnt", [](uint16_t h) { return cnc_rdmcdprgcmnt(h, "O0001", comment); }, {1, 3, 2}, {}, {}},
        {"cnc_rdusbdevinfo", [](uint16_t h) { return cnc_rdusbdevinfo(h, "A:", &info); }, {}, {}, {}},
        {"cnc_rdusbfilelist",
         [fresh_list](uint16_t h) {
             fresh_list();
             return cnc_rdusbfilelist(h, &list, &header, entries);
         },
         {}, {5}, {}},
        {"cnc_usbmkdir", [](uint16_t h) { return cnc_usbmkdir(h, "\\NEW"); }, {}, {7}, {}},
        {"cnc_usbrmdir", [](uint16_t h) { return cnc_usbrmdir(h, "\\DATA"); }, {}, {9}, {}},
        {"cnc_usbremove", [](uint16_t h) { return cnc_usbremove(h, "\\DATA\\A.NC"); }, {}, {8}, {}},
        {"cnc_usbrename", [](uint16_t h) { return cnc_usbrename(h, "\\DATA\\A.NC", "C.NC"); }, {}, {6}, {}},
        {"cnc_chkusbfile", [](uint16_t h) { return cnc_chkusbfile(h, "\\DATA", &byte); }, {}, {11}, {}},
        {"cnc_searchusbfile",
         [fresh_search](uint16_t h) {
             fresh_search();
             return cnc_searchusbfile(h, &search, &index);
         },
         {}, {12}, {}},
        {"cnc_getfrominfo", [](uint16_t h) { return cnc_getfrominfo(h, 0, &devices, &from); }, {}, {}, {}},
        {"cnc_fromgetstart/get/end", get, {}, {}, reads},
        {"cnc_fromputstart/put/end", put, {}, {}, writes},
        {"cnc_fromremove", [](uint16_t h) { return cnc_fromremove(h, 0, "PARAMB"); }, {}, {}, {4}},
    };
}

// Copies the simulators' files once per test and puts them back on demand, so that exports which
// delete, rename or write can run repeatedly in one test.
class FrontsTest : public FilesTest {
   protected:
    void SetUp() override {
        FilesTest::SetUp();
        card_files = card().directory;
        usb_entries = usb().entries;
        flash_files = flash().files;
    }
    // The controller as at the start, so that every run finds the same files.
    void restore() {
        sim::reset_card_usb_blocks(node());
        flash().reset_block(node());
        card().directory = card_files;
        usb().entries = usb_entries;
        // The file list goes back before publish runs, so that publish works from the restored
        // files and not from what the last run left.
        flash().files = flash_files;
        flash().publish(node());
    }
    std::vector<sim::CardFile> card_files;
    std::vector<sim::UsbEntry> usb_entries;
    std::vector<sim::FlashFile> flash_files;
};

TEST_F(FrontsTest, ExportsFollowTheirCapabilityRows) {
    // The flash start, get and end calls stand singly here, unlike in export_cases, because each
    // export is checked under its own name.
    const std::vector<testsupport::CapabilityCase> cases = {
        {"cnc_rdmcdfinfo", [](uint16_t h) { return cnc_rdmcdfinfo(h, 1, nullptr); }},
        {"cnc_canmcdfinfo", [](uint16_t h) { return cnc_canmcdfinfo(h); }},
        {"cnc_chkmcdfile", [](uint16_t h) { return cnc_chkmcdfile(h, nullptr, nullptr); }},
        {"cnc_delmcdfile", [](uint16_t h) { return cnc_delmcdfile(h, nullptr); }},
        {"cnc_delmcdfilebynum", [](uint16_t h) { return cnc_delmcdfilebynum(h, 0); }},
        {"cnc_rdmcdprgcmnt", [](uint16_t h) { return cnc_rdmcdprgcmnt(h, nullptr, nullptr); }},
        {"cnc_rdusbdevinfo", [](uint16_t h) { return cnc_rdusbdevinfo(h, nullptr, nullptr); }},
        {"cnc_rdusbfilelist", [](uint16_t h) { return cnc_rdusbfilelist(h, nullptr, nullptr, nullptr); }},
        {"cnc_usbmkdir", [](uint16_t h) { return cnc_usbmkdir(h, nullptr); }},
        {"cnc_usbrmdir", [](uint16_t h) { return cnc_usbrmdir(h, nullptr); }},
        {"cnc_usbremove", [](uint16_t h) { return cnc_usbremove(h, nullptr); }},
        {"cnc_usbrename", [](uint16_t h) { return cnc_usbrename(h, nullptr, nullptr); }},
        {"cnc_chkusbfile", [](uint16_t h) { return cnc_chkusbfile(h, nullptr, nullptr); }},
        {"cnc_searchusbfile", [](uint16_t h) { return cnc_searchusbfile(h, nullptr, nullptr); }},
        {"cnc_getfrominfo", [](uint16_t h) { return cnc_getfrominfo(h, 0, nullptr, nullptr); }},
        {"cnc_fromgetstart", [](uint16_t h) { return cnc_fromgetstart(h, 0, nullptr); }},
        {"cnc_fromget", [](uint16_t h) { return cnc_fromget(h, nullptr, nullptr, nullptr); }},
        {"cnc_fromgetend", [](uint16_t h) { return cnc_fromgetend(h); }},
        {"cnc_fromputstart", [](uint16_t h) { return cnc_fromputstart(h, 0); }},
        {"cnc_fromput", [](uint16_t h) { return cnc_fromput(h, nullptr, nullptr); }},
        {"cnc_fromputend", [](uint16_t h) { return cnc_fromputend(h); }},
        {"cnc_fromremove", [](uint16_t h) { return cnc_fromremove(h, 0, nullptr); }},
    };
    testsupport::expect_capability_rows(ctrl(), handle, "files", cases);
    // One sum covers the three services: if a single call above had opened card, USB or flash, it
    // would no longer be 0.
    EXPECT_EQ(card().t.access_toggles + usb().t.access_toggles + flash().opens, 0);
}

TEST_F(FrontsTest, CommandsEachExportSends) {
    for (const ExportCase& c : export_cases()) {
        SCOPED_TRACE(c.name);
        restore();
        // The logs are emptied after the restore and right before the call, so they hold the
        // commands of this export alone.
        card().commands.clear();
        usb().commands.clear();
        flash().commands.clear();
        EXPECT_EQ(c.call(handle), c.result);
        // Only the codes are compared, in order. Comparing whole vectors also catches a command
        // too many: {1, 2, 2} is not {1, 2}.
        std::vector<uint16_t> card_codes, usb_codes;
        std::vector<uint32_t> flash_codes;
        for (const auto& x : card().commands) card_codes.push_back(x.code);
        for (const auto& x : usb().commands) usb_codes.push_back(x.code);
        for (const auto& x : flash().commands) flash_codes.push_back(x.code);
        EXPECT_EQ(card_codes, c.card);
        EXPECT_EQ(usb_codes, c.usb);
        EXPECT_EQ(flash_codes, c.flash);
        // The open check is skipped for cnc_rdmcdfinfo alone. The std::string makes this a
        // comparison of text; two char pointers would be compared by address.
        if (c.name != std::string("cnc_rdmcdfinfo")) { EXPECT_FALSE(card().t.open); }
        EXPECT_FALSE(usb().t.open);
        EXPECT_FALSE(flash().open);
    }
}

// One test per export: each sweep stays well inside the time-out of a
// sanitizer run, and CTest spreads the exports over its jobs.
std::vector<std::string> export_names() {
    std::vector<std::string> names;
    // Runs while the tests are registered, before a fixture exists, so export_cases must not use
    // the controller until one of its calls is run.
    for (const ExportCase& c : export_cases()) names.push_back(c.name);
    return names;
}

// The parameter is the row's name and not the row itself, which holds a std::function; the test
// looks the row up again by that name.
class FrontsSweepTest : public FrontsTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(FrontsSweepTest, PassesTheLinkFaultSweep) {
    // The callback below works on the handle that the sweep passes in, so the fixture's own is
    // given up first.
    cnc_freelibhndl(handle);
    handle = 0;
    testsupport::SweepOptions options;
    options.reset = [this] { restore(); };
    options.stride = 211;
    // Counts the rows that match. Without it, a name that matches no row would pass with no sweep
    // run at all; a duplicate name would give 2.
    size_t found = 0;
    for (const ExportCase& c : export_cases()) {
        if (c.name != GetParam()) continue;
        ++found;
        options.expected = c.result;
        testsupport::link_fault_sweep(*lib, [&](uint16_t h) {
            // Needed before each run: once cnc_delmcdfile has deleted O0002, another run would no
            // longer find it and would miss the expected result.
            restore();
            return c.call(h);
        }, options);
    }
    EXPECT_EQ(found, 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryExport, FrontsSweepTest, ::testing::ValuesIn(export_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;  // "a/b" names a group of calls: a_b
                             // Test names may hold only letters, digits and underscores, so
                             // "cnc_fromputstart/put/end" becomes "cnc_fromputstart_put_end".
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

}  // namespace
}  // namespace files_test
