// The parameter catalogue (walk, descriptors, values by kind, real
// conversion, loads) and the typed parameter readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "sim/catalogue_builder.h"
#include "src/datatables/catalogue.h"
#include "src/frame/guard.h"
#include "src/datatables/queries.h"
#include "src/frame/session.h"
#include "tests/support/fixture.h"

namespace {

using sim::ParamKind;
using sim::ParamType;
using testsupport::LibraryTest;
using testsupport::record;

constexpr uint32_t bit(int n) { return 1u << n; }
constexpr uint32_t kAll = 0xFFFFFFFFu;  // record axis field of an all-values read

// Two paths: node-wide axes 0..2 on path 0 and 3..4 on path 1; spindles 0, 1
// and 2, 3; three units of the node word, path 1 on unit 2.
sim::NodeModel fixture_node() {
    // Path 1 is cut from three axes to two, which gives five axes in the node. Its unit 2 selects
    // the third value of a per-unit parameter, so 1023 with {7, 8, 9} reads as 9 on path 1 and as
    // 7 on path 0.
    sim::NodeModel m = sim::make_node(2, 3, 2);
    m.paths[1].axes = 2;
    m.paths[1].word40 = 2;
    m.node_word36 = 3;
    return m;
}

constexpr uint32_t kRealAxis = sim::kParamAttrAxisDecimals;
// Chosen so that truncation shows. With three decimal places the conversion divides by 10^5,
// giving 1234.56789, and the expected value is 1234 where rounding would give 1235.
const double kStored = 123456789.0;

// The tests depend on the numbers as well as the values. The gap from 1004 to 1012 serves the
// walks, 3000 is the one setting, and 30000 drops out under a limit of 29999. Lists are node-wide:
// the five bytes of 1020 split into 1, 2, 3 for path 0 and 4, 5 for path 1. Adding or removing a
// parameter changes the expected counts of 14 and 13.
std::vector<sim::ParamDef> fixture_params() {
    return {
        {1000, ParamType::Byte, ParamKind::Common, 0, {255}},
        {1001, ParamType::Word, ParamKind::Common, 0, {0x8000}},
        {1002, ParamType::Word, ParamKind::Common, 0, {0x1234}},
        {1003, ParamType::DWord, ParamKind::Common, 0, {-123456789}},
        {1013, ParamType::Byte, ParamKind::PerAxis, 0, {}},
        {1020, ParamType::Byte, ParamKind::PerAxis, 0, {1, 2, 3, 4, 5}},
        {1021, ParamType::Word, ParamKind::PerSpindle, 0, {10, 20, 30, 40}, 1},
        {1022, ParamType::DWord, ParamKind::PerPath, 0, {100, 200}, 2},
        {1023, ParamType::Byte, ParamKind::PerUnit, 0, {7, 8, 9}},
        {1030, ParamType::Real, ParamKind::PerAxis, kRealAxis, {kStored, kStored, kStored, kStored, kStored}},
        {3000, ParamType::Byte, ParamKind::Common, sim::kParamAttrSetting, {5}},
        {9968, ParamType::Byte, ParamKind::Common, 0, {1}},
        {13104, ParamType::Byte, ParamKind::Common, 0, {0x04}},
        {30000, ParamType::Byte, ParamKind::Common, 0, {1}},
    };
}

// Owns one handle and its record `h`. Most tests call start() first and then change the node's
// tables directly. As a cursor keeps what it has loaded, a test opens a new cursor after such a
// change.
class Catalogue : public LibraryTest {
   protected:
    void TearDown() override {
        // Zero means that no handle is held, as in a test that opens and frees its own. The free
        // comes before the base teardown, while the controller is still there.
        if (handle != 0) cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    // A controller with the catalogue of `defs`; a handle on path 0 with a
    // fresh call context.
    LibHandle* start(const std::vector<sim::ParamDef>& defs = fixture_params()) {
        // Frees the handle of an earlier start before rebuild() replaces the controller it belongs
        // to.
        if (handle != 0) cnc_freelibhndl(handle);
        handle = 0;
        rebuild(model);
        // Has to come before open(), which reads parameter 9968 from the catalogue.
        sim::build_catalogue(node(), model, defs);
        handle = open();
        h = record(handle);
        frame::reset_call_context(h);
        return h;
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    // Takes a table out after the open (which needs the catalogue) and puts
    // it back: the node's table addresses are looked up again each time.
    void drop_table(int table) {
        // There is room for one address, so restore_table() can put back just the table dropped
        // last. A second drop without a restore loses the first address.
        dropped = sim::table_address(node(), table);
        sim::remove_table(node(), table);
        forget_table_addresses();
    }
    void restore_table(int table) {
        const uint32_t directory = sim::link_address(sim::kDirectorySpace, sim::kDirectoryOffset);
        // A directory entry is the distance from the directory to the table, not an address. The
        // subtraction is unsigned and the cast makes it signed, so a table lying below the
        // directory gets a negative entry.
        sim::set_table_entry(node(), table, static_cast<int32_t>(dropped - directory));
        forget_table_addresses();
    }
    void forget_table_addresses() {
        // Without this the library would go on using an address it has already looked up, and a
        // dropped table would still be found.
        for (uint32_t& slot : h->pNodeContext->TableAddressCache) slot = 0;
    }
    dt::ParameterCatalogue cursor(int32_t path) {
        dt::ParameterCatalogue c;
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. On a failed open the test goes on with the cursor as it is.
        EXPECT_EQ(dt::open_prm_catalogue(&c, h, path), 0);
        return c;
    }
    size_t reads_of(const std::function<void()>& f) {
        // Clearing the log first keeps earlier traffic out of the count. Table look-ups made
        // inside `f` do count, so tests with exact figures have the tables located beforehand. An
        // ASSERT inside `f` leaves just the lambda, not the test.
        ctrl().clear_log();
        ctrl().logging = true;
        f();
        ctrl().logging = false;
        return ctrl().count(sim::Op::Read);
    }
    // Table 40 has one row of 56 bytes per path, so offset 20 of path 1 is byte 76 of the table.
    void put_path_u32(int path, uint32_t offset, uint32_t v) { sim::table_put_u32(node(), 40, 56 * path + offset, v); }
    // No parameter of any number (the open itself needs some).
    void clear_index_table() {
        // Each number has a two-byte index in table 45, and 0xFFFF there means that the number is
        // absent.
        const std::vector<uint8_t> none(2 * sim::kCatalogueNumbers, 0xFF);
        sim::table_put_bytes(node(), 45, 0, none.data(), static_cast<uint32_t>(none.size()));
    }

    sim::NodeModel model = fixture_node();
    uint16_t handle = 0;
    LibHandle* h = nullptr;
    uint32_t dropped = 0;
};

// ---- walk ---------------------------------------------------------------

TEST_F(Catalogue, NextAndPreviousSkipGapsAndWrap) {
    // The two directions treat the start differently. Forward includes it, so a caller listing the
    // numbers has to add one before the next call; backward excludes it, so 1020 gives 1013 and
    // not 1020.
    start();
    struct Case {
        bool next;
        int32_t start;
        uint32_t settings;
        // Highest number the walk may reach; 0 leaves the default. With 29999 the forward walk
        // from 13105 passes over 30000 and wraps to 1000.
        int32_t limit;
        int32_t expected;
    } const cases[] = {
        {true, 1000, 0, 0, 1000},     // a present number is its own next
        {true, 1004, 0, 0, 1013},
        {true, 0, 0, 0, 1000},
        {true, 30000, 0, 0, 30000},
        {true, 30001, 0, 0, 1000},    // past the highest present: wraps to the lowest
        {true, 45000, 0, 0, 1000},    // above the limit: continues at 0
        {true, 1000, 1, 0, 3000},     // settings only
        {true, 3001, 1, 0, 3000},
        {true, 13105, 0, 29999, 1000},
        {false, 1020, 0, 0, 1013},
        {false, 1000, 0, 0, 30000},   // below the lowest: wraps to the highest
        {false, 0, 0, 0, 30000},
        {false, -7, 0, 0, 30000},
        {false, 1000, 1, 0, 3000},
        {false, 0, 0, 29999, 13104},
        {false, 50000, 0, 29999, 13104},  // far above the limit: walks down from the limit
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.next ? "next " : "prev ") << k.start << " settings " << k.settings
                                        << " limit " << k.limit);
        dt::ParameterCatalogue c = cursor(0);
        dt::set_prm_catalogue_limit(&c, k.limit);
        int32_t n = k.start;
        EXPECT_EQ(k.next ? dt::next_prm_number(&c, &n, k.settings) : dt::prev_prm_number(&c, &n, k.settings), 0);
        EXPECT_EQ(n, k.expected);
    }
    dt::ParameterCatalogue c = cursor(0);
    // Forward refuses a negative start, while backward takes -7 and wraps to the highest number.
    int32_t n = -1;
    EXPECT_EQ(dt::next_prm_number(&c, &n, 0), -3);
}

TEST_F(Catalogue, AWalkOverAnEmptyCatalogueEndsAfterOneSweep) {
    const sim::ParamDef capability{9968, ParamType::Byte, ParamKind::Common, 0, {1}};  // the open reads it
    struct Case {
        bool empty;     // no number at all once the node is open
        uint32_t settings;
        // Numbers 0 to 100 make 101 index reads. Number 5 is present in the first case, so its
        // attribute is read as well to see whether it is a setting, which gives 102.
        size_t reads;   // one index read per number of 0 .. 100, plus attribute reads
    } const cases[] = {
        {false, 1, 102},  // number 5 present, but no setting
        {true, 0, 101},
    };
    // Number 9968 lies above the limit of 100 set below, so it satisfies the open without showing
    // up in the sweeps.
    start({capability, {5, ParamType::Byte, ParamKind::Common, 0, {1}}});
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "empty " << k.empty << ", settings " << k.settings);
        // Not undone afterwards, so the case with number 5 present has to come first. The check
        // over the default range at the end also relies on the cleared table.
        if (k.empty) clear_index_table();
        dt::ParameterCatalogue c = cursor(0);
        dt::set_prm_catalogue_limit(&c, 100);
        for (bool next : {true, false}) {
            int32_t n = 50;
            EXPECT_EQ(reads_of([&] {
                          EXPECT_EQ(next ? dt::next_prm_number(&c, &n, k.settings)
                                         : dt::prev_prm_number(&c, &n, k.settings),
                                    -3);
                      }),
                      k.reads);
            // A walk that finds nothing leaves the caller's number as it was.
            EXPECT_EQ(n, 50);
        }
        // A descriptor read moves on to the next present number in the same way, so it too has to
        // end with -3 when there is none.
        dt::ParamDescriptor d{};
        EXPECT_EQ(dt::read_prm_descriptor(&c, 7, &d, k.settings), -3);
    }
    // The whole default range of an empty catalogue ends too.
    dt::ParameterCatalogue c = cursor(-1);
    int32_t n = 0;
    EXPECT_EQ(dt::next_prm_number(&c, &n, 0), -3);
}

// ---- descriptors --------------------------------------------------------

TEST_F(Catalogue, DescriptorWordsDecodeTheAttribute) {
    // Each row sets several bits at once to fix which one wins. Type is the low three bits: 4 with
    // bit 3 still gives 4. For the real scale, bit 21 goes before 22 and 22 before 26, giving 1, 2
    // and 3. For the setting word, bit 4 gives 1 even with bit 5 set, and bit 5 alone gives 2.
    struct Case {
        uint32_t attribute;
        uint32_t words[7];  // type, kind, real scale, conversion, setting, flags A, flags B
    } const cases[] = {
        {4 | bit(3) | bit(16) | bit(21) | bit(22) | bit(4) | bit(5) | bit(23) | bit(24) | bit(25) | bit(30) | bit(12) |
             bit(7) | bit(15) | bit(13) | bit(8) | bit(10) | bit(9) | bit(29),
         {4, 1, 1, 15, 1, 15, 30}},
        {2 | bit(16) | bit(17) | bit(22) | bit(26) | bit(5) | bit(24) | bit(12) | bit(9), {2, 2, 2, 2, 2, 1, 8}},
        {3 | bit(17) | bit(27) | bit(26) | bit(7) | bit(10), {3, 3, 3, 0, 0, 2, 4}},
        {1 | bit(27) | bit(30) | bit(15) | bit(8), {1, 4, 0, 8, 0, 4, 2}},
        {bit(13) | bit(29), {0, 0, 0, 0, 0, 8, 16}},
    };
    std::vector<sim::ParamDef> defs = {{9968, ParamType::Byte, ParamKind::Common, 0, {1}}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Steps of ten leave gaps, so the lookup can start nine below each parameter: 2001 has to
        // arrive at 2010.
        const auto number = static_cast<int32_t>(2000 + 10 * i);
        defs.push_back({number, ParamType::Byte, ParamKind::Common, cases[i].attribute, {0}});
    }
    start(defs);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        dt::ParameterCatalogue c = cursor(0);
        dt::ParamDescriptor d{};
        // A number in the gap before the parameter moves on to it.
        ASSERT_EQ(dt::read_prm_descriptor(&c, static_cast<int32_t>(2000 + 10 * i - 9), &d, 0), 0);
        const uint32_t got[7] = {d.dwType,    d.dwKind,   d.dwRealScale, d.dwConversion,
                                 d.dwSetting, d.dwFlagsA, d.dwFlagsB};
        EXPECT_EQ(d.dwNumber, 2000 + 10 * i);
        EXPECT_EQ(d.dwAttribute, cases[i].attribute);
        EXPECT_EQ(std::vector<uint32_t>(got, got + 7), std::vector<uint32_t>(cases[i].words, cases[i].words + 7));
    }
    dt::ParameterCatalogue c = cursor(0);
    // Number 2010 comes first after 2001 but has bit 5 and not bit 4, so a settings-only read
    // passes over it and wraps round to 2000.
    dt::ParamDescriptor d{};
    EXPECT_EQ(dt::read_prm_descriptor(&c, 2001, &d, 1), 0);  // settings only: the first with bit 4
    EXPECT_EQ(d.dwNumber, 2000u);                             // ... after wrapping
    // Numbers out of range are refused here. This differs from next_prm_number, which takes a
    // start above the limit and continues at 0.
    EXPECT_EQ(dt::read_prm_descriptor(&c, -1, &d, 0), -3);
    EXPECT_EQ(dt::read_prm_descriptor(&c, 40000, &d, 0), -3);
}

// ---- values -------------------------------------------------------------

TEST_F(Catalogue, ValuesByKindOnPathAndCommonCursors) {
    start();
    struct Case {
        int32_t path;
        int32_t number;
        // Counts from 1 within the cursor's own range; -1 asks for all values and 0 for the one
        // value of a parameter that has no list. On path 1, axis 2 of parameter 1021 is the second
        // of the spindle values 30 and 40, so it reads 40.
        int32_t axis;
        int32_t result;
        // The axis stored in the record: the one asked for, kAll for a list, or 0 when the
        // parameter has a single value on this cursor, even if the call passed -1.
        uint32_t axis_field;
        std::vector<int32_t> values;
    } const cases[] = {
        {0, 1020, -1, 0, kAll, {1, 2, 3}},       // every axis of the path, in path order
        {1, 1020, -1, 0, kAll, {4, 5}},
        {0, 1020, 3, 0, 3, {3}},                 // axis equal to the count
        {0, 1020, 0, -2, 0, {}},                 // axis 0 does not fit a per-axis parameter
        {0, 1020, 4, -2, 0, {}},
        {1, 1020, 3, -2, 0, {}},
        {0, 1020, -2, -2, 0, {}},
        {-1, 1020, -1, 0, kAll, {1, 2, 3, 4, 5}},  // common cursor: node-wide axes
        {1, 1021, -1, 0, kAll, {30, 40}},          // the path's spindle units of table 90
        {1, 1021, 2, 0, 2, {40}},
        {-1, 1021, -1, 0, kAll, {10, 20, 30, 40}},
        {1, 1022, -1, 0, 0, {200}},                // per path on a path cursor: the path's own
        {1, 1022, 0, 0, 0, {200}},
        {1, 1022, 1, -2, 0, {}},
        {-1, 1022, -1, 0, kAll, {100, 200}},
        {-1, 1022, 2, 0, 2, {200}},
        {0, 1023, -1, 0, 0, {7}},                  // per unit on a path cursor: the path's unit
        {1, 1023, -1, 0, 0, {9}},
        {-1, 1023, -1, 0, kAll, {7, 8, 9}},
        {0, 1000, 0, 0, 0, {-1}},                  // byte 0xFF
        {0, 1001, -1, 0, 0, {-32768}},             // word 0x8000
        {0, 1003, 0, 0, 0, {-123456789}},
        {0, 1000, 1, -2, 0, {}},
        {0, 1004, 0, -3, 0, {}},                   // no parameter of that number
        {0, -1, 0, -3, 0, {}},
        {0, 40000, 0, -3, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "path " << k.path << " number " << k.number << " axis " << k.axis);
        dt::ParameterCatalogue c = cursor(k.path);
        dt::ParamValueRecord r{};
        // The result is compared before the record, as a refused read has no values to check.
        ASSERT_EQ(dt::read_prm_value(&c, k.number, k.axis, &r), k.result);
        if (k.result != 0) continue;
        EXPECT_EQ(r.dwNumber, static_cast<uint32_t>(k.number));
        EXPECT_EQ(r.dwAxis, k.axis_field);
        ASSERT_EQ(r.dwCount, k.values.size());
        for (size_t i = 0; i < k.values.size(); ++i) {
            // Integers arrive sign-extended from their own width, so byte 0xFF reads as -1 and
            // word 0x8000 as -32768.
            EXPECT_EQ(r.Values[i].iValue, k.values[i]) << i;
            EXPECT_EQ(r.Values[i].iDecimals, 0) << i;
        }
    }
}

TEST_F(Catalogue, LimitOfTheCatalogue) {
    start();
    struct Case {
        // Zero and negative limits select the default. The limit itself is still included: 30000
        // finds parameter 30000 and 29999 does not.
        int32_t limit;
        int32_t result;
    } const cases[] = {{0, 0}, {-5, 0}, {30000, 0}, {29999, -3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.limit);
        dt::ParameterCatalogue c = cursor(0);
        dt::set_prm_catalogue_limit(&c, k.limit);
        dt::ParamValueRecord r{};
        dt::ParamDescriptor d{};
        EXPECT_EQ(dt::read_prm_value(&c, 30000, 0, &r), k.result);
        EXPECT_EQ(dt::read_prm_descriptor(&c, 30000, &d, 0), k.result);
    }
}

TEST_F(Catalogue, AddressesOutsideTheRelocationRangesAreRefused) {
    start();
    const uint16_t index = sim::param_index(node(), 1000);
    // One address just under the start of range 0 and one just after the end of range 2, the
    // nearest values on either side that must fail.
    const uint32_t below = sim::kCatalogueRangeStart[0] - 1;
    const uint32_t past = sim::kCatalogueRangeStart[2] + sim::kCatalogueRangeLength;
    for (uint32_t address : {below, past}) {
        SCOPED_TRACE(address);
        // Table 46 holds eight bytes per index, starting with the address of the value.
        // Overwriting that word sends the read elsewhere while the number stays present.
        sim::table_put_u32(node(), 46, 8u * index, address);
        dt::ParameterCatalogue c = cursor(0);
        dt::ParamValueRecord r{};
        EXPECT_EQ(dt::read_prm_value(&c, 1000, 0, &r), -1);
    }
}

TEST_F(Catalogue, IndexMapEntries) {
    start();
    // Entries of the path's row are taken until a negative one; the pairs
    // of the axes after it are left as they were.
    sim::table_put_u32(node(), 41, 4, 0xFFFFFFFFu);
    dt::ParameterCatalogue c = cursor(0);
    dt::ParamValueRecord r{};
    // The value 77 does not occur in the parameter, so a pair that was skipped can be told from
    // one that was written.
    for (dt::PrmValuePair& p : r.Values) p = {77, 77};
    ASSERT_EQ(dt::read_prm_value(&c, 1020, -1, &r), 0);
    ASSERT_EQ(r.dwCount, 3u);
    EXPECT_EQ(r.Values[0].iValue, 1);
    EXPECT_EQ(r.Values[1].iValue, 77);
    EXPECT_EQ(r.Values[2].iValue, 77);
    // An axis number a map byte cannot hold is not taken for another axis.
    sim::table_put_u32(node(), 41, 4, 256);
    dt::ParameterCatalogue c2 = cursor(0);
    EXPECT_EQ(dt::read_prm_value(&c2, 1020, -1, &r), -7);
}

// Counts come from the controller and size the cursor's maps, so one that is too large or negative
// must be refused before the maps are filled.
TEST_F(Catalogue, ControllerCountsTheCursorCannotHoldAreRefused) {
    struct Case {
        const char* what;
        int table;
        uint32_t offset;
        uint32_t value;
        int32_t path;
        int32_t number;
    } const cases[] = {
        {"path axis count 129", 40, 8, 129, 0, 1020},
        {"negative path axis count", 40, 8, 0xFFFFFFFFu, 0, 1020},
        {"node axis count 1000", 0, 8, 1000, -1, 1020},
        {"path spindle count 200", 91, 0, 200, 0, 1021},
        {"node word 5000", 0, 36, 5000, -1, 1023},
    };
    start();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Saved and written back at the end of each round, so that every case has one wrong count
        // and no more.
        const uint32_t before = sim::table_get_u32(node(), k.table, k.offset);
        sim::table_put_u32(node(), k.table, k.offset, k.value);
        dt::ParameterCatalogue c = cursor(k.path);
        dt::ParamValueRecord r{};
        EXPECT_EQ(dt::read_prm_value(&c, k.number, -1, &r), -7);
        EXPECT_EQ(dt::read_prm_value(&c, 1000, 0, &r), 0);  // parameters with one value still read
        // The typed readers take the handle's path, which is path 0 here, so the cases for the
        // common cursor do not apply to them.
        if (k.path == 0) {
            // Larger than any count in the path 0 cases, which keeps the caller's capacity out of
            // it: too small an array would give -7, whereas the refused count comes back as 3.
            uint8_t values[300];
            EXPECT_EQ(dt::read_prm_byte_array(h, static_cast<uint16_t>(k.number), values, sizeof values), 3);
        }
        sim::table_put_u32(node(), k.table, k.offset, before);
    }
    dt::ParameterCatalogue c;
    // Paths count from 0, so kMaxPaths is the first one that does not exist.
    EXPECT_EQ(dt::open_prm_catalogue(&c, h, kMaxPaths), -2);
}

TEST_F(Catalogue, LoadsRunOncePerCursor) {
    start();
    dt::ParameterCatalogue c = cursor(0);
    dt::ParamValueRecord r{};
    // The first read of a list also loads the index maps. The reads after it show that one load
    // serves axes and spindles alike: 3 + 3 axes = 6, then 3 + 2 spindles = 5, with no further
    // loading for parameter 1021.
    const size_t first = reads_of([&] { ASSERT_EQ(dt::read_prm_value(&c, 1020, -1, &r), 0); });
    // Index, attribute and address, then one read per element.
    EXPECT_EQ(reads_of([&] { ASSERT_EQ(dt::read_prm_value(&c, 1020, -1, &r), 0); }), 6u);
    EXPECT_EQ(reads_of([&] { ASSERT_EQ(dt::read_prm_value(&c, 1021, -1, &r), 0); }), 5u);
    EXPECT_GT(first, 6u);
    // A parameter with one value needs no index maps.
    dt::ParameterCatalogue fresh = cursor(0);
    ASSERT_EQ(dt::read_prm_value(&fresh, 1000, 0, &r), 0);
    // State 1 shows that the first load step ran and the maps were left out.
    EXPECT_EQ(fresh.cLoadState, 1);
}

// ---- count records and scans ---------------------------------------------

TEST_F(Catalogue, CountRecordsAndNumberScans) {
    start();
    uint32_t count = 0, first = 0, last = 0;
    ASSERT_EQ(dt::read_prm_count_record(&count, &first, &last, dt::kPrmRecordParameters, h), 0);
    EXPECT_EQ(std::vector<uint32_t>({count, first, last}), std::vector<uint32_t>({14, 1000, 30000}));
    ASSERT_EQ(dt::read_prm_count_record(&count, &first, &last, dt::kPrmRecordSettings, h), 0);
    EXPECT_EQ(std::vector<uint32_t>({count, first, last}), std::vector<uint32_t>({1, 3000, 3000}));

    struct Case {
        uint32_t settings;
        uint32_t expected[3];
        size_t reads;  // two located tables, one read per number, one attribute per present number
    } const cases[] = {{0, {13, 1000, 13104}, 2 + 30000}, {1, {1, 3000, 3000}, 2 + 30000 + 13}};
    // `last` is both the upper bound going in and the highest number found coming out. This short
    // scan up to 0 has the table look-ups done before reads are counted.
    last = 0;
    ASSERT_EQ(dt::scan_prm_numbers(&count, &first, &last, 0, h), 0);  // tables 45 and 46 located once
    for (const Case& k : cases) {
        SCOPED_TRACE(k.settings);
        // Set again for each case, as the scan before has replaced it with the highest number
        // found, such as 13104. Numbers 0 to 29999 then cost 30000 reads, and the settings scan
        // adds 13 for the attributes of the present ones.
        last = 29999;
        EXPECT_EQ(reads_of([&] { ASSERT_EQ(dt::scan_prm_numbers(&count, &first, &last, k.settings, h), 0); }), k.reads);
        EXPECT_EQ(std::vector<uint32_t>({count, first, last}),
                  std::vector<uint32_t>(k.expected, k.expected + 3));
    }
}

// ---- real conversion ----------------------------------------------------

TEST_F(Catalogue, RealConversion) {
    constexpr uint32_t kPerAxis = sim::kParamAttrPerAxis;
    constexpr uint32_t kPerPath = sim::kParamAttrPerPath;
    constexpr uint32_t kOfs = sim::kParamAttrOffsetDecimals;
    constexpr uint32_t kConvA = sim::kParamAttrConvA, kConvB = sim::kParamAttrConvB;
    constexpr uint32_t kReduceA = sim::kParamAttrReduceA, kReduceB = sim::kParamAttrReduceB;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The lowest bit of the same word marks an axis without inch conversion: kDec3 | 1 keeps 1234
    // at three places where kDec3 gives 486 at four.
    constexpr uint32_t kDec3 = 0x10, kDec4 = 0x20, kDec5 = 0x30;  // table 2 words: 3, 4, 5 decimal places
    struct Case {
        const char* what;
        uint32_t attribute;
        // An axis or a path, depending on the kind bits in `attribute`. It must fit the cursor, so
        // 128 as an axis and kMaxPaths as a path both give -2.
        int32_t unit;
        double stored;
        // The flags go to offsets 20 and 24 of path 0's row. With flag_a set, lengths are divided
        // by 25.4: 1.2345 becomes 0.0486, expected as 486 with four places.
        uint32_t flag_a, flag_b, axis_word;
        // Just bit 7 counts. With 0x80 five places drop to four and 123456 becomes 12345; 0x7F has
        // every other bit set and changes nothing.
        uint8_t reduction;
        uint32_t offset_decimals;
        int32_t ref_axis;
        // A stored value that does not fit 32 bits is not an error: the call returns 0 with value
        // and decimals both -1, and callers have to look for that pair.
        int32_t result, value, decimals;
    } const cases[] = {
        {"axis decimals", kPerAxis | kRealAxis, 0, kStored, 0, 0, kDec3, 0, 3, 0, 0, 1234, 3},
        {"inch per axis", kPerAxis | kRealAxis, 0, kStored, 1, 0, kDec3, 0, 3, 0, 0, 486, 4},
        {"inch, axis without conversion", kPerAxis | kRealAxis, 0, kStored, 1, 0, kDec3 | 1, 0, 3, 0, 0, 1234, 3},
        {"inch common, axis without conversion", kRealAxis, 0, kStored, 1, 0, kDec3 | 1, 0, 3, 0, 0, 1234, 4},
        {"inch common", kRealAxis, 0, kStored, 1, 0, kDec3, 0, 3, 0, 0, 486, 4},
        {"inch common, pattern without conversion", kRealAxis | kConvB, 0, kStored, 1, 0, kDec3, 0, 3, 0, 0, 1234, 3},
        {"inch common, other pattern", kRealAxis | kConvB | kConvA, 0, kStored, 1, 0, kDec3, 0, 3, 0, 0, 486, 4},
        {"offset decimals", kOfs, 0, kStored, 0, 0, kDec3, 0, 3, 0, 0, 1234, 3},
        {"offset decimals inch", kOfs, 0, kStored, 1, 0, kDec3, 0, 3, 0, 0, 48, 3},
        {"second unit flag, base 9", 0, 0, kStored, 0, 0, kDec3, 0, 3, 0, 0, 123, 3},
        {"second unit flag set", 0, 0, kStored, 0, 1, kDec3, 0, 3, 0, 0, 1234, 4},
        {"reduction 5 to 4", kPerAxis | kRealAxis | kReduceA, 0, kStored, 0, 0, kDec5, 0x80, 3, 0, 0, 12345, 4},
        {"no bit 7, no reduction", kPerAxis | kRealAxis | kReduceA, 0, kStored, 0, 0, kDec5, 0x7F, 3, 0, 0, 123456, 5},
        {"reduction 4 to 3", kPerAxis | kRealAxis | kReduceB, 0, kStored, 0, 0, kDec4, 0x80, 3, 0, 0, 1234, 3},
        {"outside 32 bits", kPerAxis | kRealAxis, 0, 1e20, 0, 0, kDec3, 0, 3, 0, 0, -1, -1},
        {"infinity", kPerAxis | kRealAxis, 0, kInf, 0, 0, kDec3, 0, 3, 0, 0, -1, -1},
        {"NaN", kRealAxis, 0, std::nan(""), 0, 0, kDec3, 0, 3, 0, 0, -1, -1},
        // Offset decimal places of -2147483647 ask for 2^31 divisions.
        {"absurd offset decimals", kOfs, 0, kStored, 0, 0, kDec3, 0, 0x80000001u, 0, 0, 0, -2147483647},
        {"negative reference axis", kRealAxis, 0, kStored, 0, 0, kDec3, 0, 3, -1, -2, 0, 0},
        {"reference axis past the cursor", kRealAxis, 0, kStored, 0, 0, kDec3, 0, 3, 128, -2, 0, 0},
        {"path the cursor cannot hold", kPerPath | kRealAxis, kMaxPaths, kStored, 0, 0, kDec3, 0, 3, 0, -2, 0, 0},
        {"axis the cursor cannot hold", kPerAxis | kRealAxis, 128, kStored, 0, 0, kDec3, 0, 3, 0, -2, 0, 0},
        {"negative axis", kPerAxis | kRealAxis, -1, kStored, 0, 0, kDec3, 0, 3, 0, -2, 0, 0},
    };
    start();
    // Parameter 1013 has no values of its own in the fixture. Its first byte, that of axis 0, is
    // written directly for each case below.
    const uint32_t reduction_bytes = sim::param_value_address(node(), 1013);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        put_path_u32(0, 20, k.flag_a);
        put_path_u32(0, 24, k.flag_b);
        put_path_u32(0, 36, static_cast<uint32_t>(k.ref_axis));
        sim::table_put_u32(node(), 2, 0, k.axis_word);
        sim::table_put_u32(node(), 17, 8, k.offset_decimals);
        node().put_bytes(sim::space_of(reduction_bytes), sim::offset_of(reduction_bytes), &k.reduction, 1);
        // Opened after the writes, so that no setting of the previous case is still held in a
        // cursor.
        dt::ParameterCatalogue c = cursor(0);
        int32_t value = 0, decimals = 0;
        ASSERT_EQ(dt::convert_prm_real(&c, k.attribute, k.unit, k.stored, &value, &decimals), k.result);
        if (k.result != 0) continue;
        EXPECT_EQ(value, k.value);
        EXPECT_EQ(decimals, k.decimals);
    }
}

TEST_F(Catalogue, RealValuesFollowThePathOfTheirAxis) {
    start();
    // All five axes store the same number, so a difference in the results can come just from the
    // path. Axes 3 and 4 belong to path 1 and read 486 with four places, the others 1234 with
    // three.
    put_path_u32(1, 20, 1);  // path 1 in inch
    dt::ParameterCatalogue c = cursor(-1);
    dt::ParamValueRecord r{};
    ASSERT_EQ(dt::read_prm_value(&c, 1030, -1, &r), 0);
    ASSERT_EQ(r.dwCount, 5u);
    EXPECT_EQ(r.dwType, 4u);
    const int32_t expected[5][2] = {{1234, 3}, {1234, 3}, {1234, 3}, {486, 4}, {486, 4}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.Values[i].iValue, expected[i][0]) << i;
        EXPECT_EQ(r.Values[i].iDecimals, expected[i][1]) << i;
    }
}

// ---- absent tables ------------------------------------------------------

TEST_F(Catalogue, AbsentTables) {
    // The rows show which tables each read depends on. Without 45 or 46 no cursor opens. Table 41
    // is needed for lists but not for 1000, table 90 even for the per-axis 1020 because the maps
    // load together, and table 2 for reals alone.
    struct Case {
        int table;
        int32_t open;     // opening a path cursor
        int32_t number;
        // Not checked where the open fails, so the 0 in those rows has no meaning.
        int32_t value;    // read_prm_value on path 0, all values
        int32_t typed;    // read_prm_dword_array
    } const cases[] = {
        {45, -1, 1000, 0, -7}, {46, -1, 1000, 0, -7}, {47, 0, 1000, -1, 3}, {91, 0, 1000, -1, 3},
        {41, 0, 1020, -1, 3},  {41, 0, 1000, 0, 0},   {90, 0, 1021, -1, 3}, {90, 0, 1020, -1, 3},
        {17, 0, 1030, -1, 3},  {2, 0, 1030, -1, 3},   {2, 0, 1020, 0, 0},
    };
    start();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "table " << k.table << " number " << k.number);
        drop_table(k.table);
        dt::ParameterCatalogue c;
        ASSERT_EQ(dt::open_prm_catalogue(&c, h, 0), k.open);
        if (k.open == 0) {
            dt::ParamValueRecord r{};
            EXPECT_EQ(dt::read_prm_value(&c, k.number, -1, &r), k.value);
        }
        uint32_t values[32];
        // On failure the first element must keep this fill, which shows that the typed reader
        // writes nothing before it has all it needs.
        std::memset(values, 0xEE, sizeof values);
        EXPECT_EQ(dt::read_prm_dword_array(h, static_cast<uint16_t>(k.number), values, 32), k.typed);
        if (k.typed != 0) {
            EXPECT_EQ(values[0], 0xEEEEEEEEu);
        }
        restore_table(k.table);
    }
    // From here on the tables stay dropped, as nothing follows that needs them. The count record
    // depends on table 52 and the scan on table 45.
    drop_table(52);
    uint32_t count = 0, first = 0, last = 0;
    EXPECT_EQ(dt::read_prm_count_record(&count, &first, &last, 0, h), -1);
    drop_table(45);
    last = 100;
    EXPECT_EQ(dt::scan_prm_numbers(&count, &first, &last, 0, h), -1);
}

// ---- typed readers ------------------------------------------------------

TEST_F(Catalogue, BitTests) {
    start();
    struct Case {
        uint16_t path;
        uint16_t number;
        uint8_t mask;
        // Zero selects test_prm_bit, which expects a single value and so gives 3 for a per-axis
        // parameter. Other numbers count from 1 on the selected path.
        uint32_t axis;
        int32_t result;
        uint8_t bit;
    } const cases[] = {
        {0, 13104, 0x02, 0, 0, 0}, {0, 13104, 0x04, 0, 0, 1},
        {0, 1020, 0x02, 2, 0, 1},  {0, 1020, 0x01, 2, 0, 0},   // the second axis of the path: 2
        {1, 1020, 0x01, 2, 0, 1},                              // path 1's second axis: 5
        {0, 1020, 0xFF, 0, 3, 0xEE},                           // one value asked of a per-axis parameter
        {0, 1020, 0xFF, 4, 3, 0xEE},
        {1, 1022, 0x08, 0, 0, 1},                              // per path on the path: 200
        {0, 1004, 0xFF, 0, 3, 0xEE},
        {0, 1030, 0x02, 1, 0, 1},                              // a real as its converted value, 1234
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "path " << k.path << " number " << k.number << " axis " << k.axis);
        // select_path() counts paths from 1, the case table from 0.
        frame::select_path(h, static_cast<uint16_t>(k.path + 1));
        // A failed test must leave this value. A successful one stores 0 or 1 and not the masked
        // bits: value 4 with mask 0x04 gives 1. For the real, 1234 is 0x4D2, so mask 0x02 gives 1
        // too.
        uint8_t b = 0xEE;
        const int32_t r = k.axis == 0 ? dt::test_prm_bit(h, k.number, k.mask, &b)
                                      : dt::test_prm_bit_axis(h, k.number, k.mask, &b, k.axis);
        EXPECT_EQ(r, k.result);
        EXPECT_EQ(b, k.bit);
    }
}

TEST_F(Catalogue, ArraysStayWithinTheCallersCapacity) {
    start();
    // The zero filling after a list runs up to this count or the caller's capacity, whichever is
    // smaller. The rows with 32 elements depend on it.
    ASSERT_EQ(frame::get_max_axes(h), 32);
    // Eight elements more than the largest capacity used, so a write beyond the capacity lands in
    // the buffer and is noticed.
    constexpr uint32_t kGuard = 40;
    struct Case {
        uint16_t path;
        uint16_t number;
        int width;  // 1, 2, 4: byte, word, dword array
        // Must cover all values of a list, otherwise the call gives -7 and writes nothing, not
        // even the part that would fit. A capacity of 0 fails the same way.
        uint32_t capacity;
        int32_t result;
        std::vector<uint32_t> written;  // the elements written; the rest stays untouched
    } const cases[] = {
        {0, 1020, 1, 32, 0, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // three values, 29 zeros
        {0, 1020, 1, 5, 0, {1, 2, 3, 0, 0}},     // zeros only up to the capacity
        {0, 1020, 1, 3, 0, {1, 2, 3}},
        {0, 1020, 1, 2, -7, {}},                 // more values than the caller holds
        {0, 1000, 1, 32, 0, {0xFF}},             // one value: one element, no zeros
        {0, 1002, 1, 32, 0, {0x34}},             // a word through a byte array
        {1, 1021, 2, 4, 0, {30, 40, 0, 0}},
        {1, 1022, 4, 32, 0, {200}},              // per path on the path cursor: one element
        {0, 1003, 4, 1, 0, {0xF8A432EBu}},
        {0, 1030, 4, 3, 0, {1234, 1234, 1234}},  // reals as converted values
        {0, 1020, 4, 0, -7, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "path " << k.path << " number " << k.number << " width " << k.width
                                        << " capacity " << k.capacity);
        frame::select_path(h, static_cast<uint16_t>(k.path + 1));
        // All three buffers are filled afresh for each case, and the check below reads the one
        // that matches the width.
        uint8_t b[kGuard];
        uint16_t w[kGuard];
        uint32_t d[kGuard];
        std::memset(b, 0xEE, sizeof b);
        std::memset(w, 0xEE, sizeof w);
        std::memset(d, 0xEE, sizeof d);
        int32_t r = 0;
        switch (k.width) {
            case 1: r = dt::read_prm_byte_array(h, k.number, b, k.capacity); break;
            case 2: r = dt::read_prm_word_array(h, k.number, w, k.capacity); break;
            default: r = dt::read_prm_dword_array(h, k.number, d, k.capacity); break;
        }
        EXPECT_EQ(r, k.result);
        for (uint32_t i = 0; i < kGuard; ++i) {
            // Compared as unsigned bits: -123456789 from parameter 1003 is expected as 0xF8A432EB.
            const uint32_t got = k.width == 1 ? b[i] : k.width == 2 ? w[i] : d[i];
            const uint32_t untouched = k.width == 1 ? 0xEEu : k.width == 2 ? 0xEEEEu : 0xEEEEEEEEu;
            EXPECT_EQ(got, i < k.written.size() ? k.written[i] : untouched) << "element " << i;
        }
    }
}

TEST_F(Catalogue, TypedReadersUnderLinkFaults) {
    rebuild(model);
    // start() builds the catalogue in the first node alone; here each node gets one, so a handle
    // finds it whichever node it uses. The handles are local and `handle` stays 0, so TearDown has
    // nothing to free.
    for (sim::NodeSim& n : ctrl().nodes) sim::build_catalogue(n, model, fixture_params());
    // An export-shaped call: a bit of a per-axis parameter and a real array.
    const auto run = [](uint16_t handle) -> int16_t {
        return frame::guarded(handle, frame::kGuardPlain, [](LibHandle* h) -> int16_t {
            uint8_t b = 0;
            // The codes 1 and 2 tell which of the two reads went wrong. Checking the values as
            // well catches a call that reports success with wrong data.
            if (dt::test_prm_bit_axis(h, 1020, 0x02, &b, 2) != 0 || b != 1) return 1;
            uint32_t values[32];
            if (dt::read_prm_dword_array(h, 1030, values, 32) != 0 || values[0] != 1234) return 2;
            return 0;
        });
    };
    // One run without faults first, so that a failure in the sweep points to the faults and not to
    // the catalogue. Its handle is freed before the sweep begins.
    const uint16_t first = open();
    EXPECT_EQ(run(first), 0);
    EXPECT_EQ(cnc_freelibhndl(first), 0);
    testsupport::link_fault_sweep(*lib, run);
}

}  // namespace
