// The screen-update stream against a reference viewer: what the controller
// puts into the communication area reaches the viewer's copy, only changes
// are sent, and no controller value makes the stream read or write outside
// the area, the channel or the caller's buffer.
#include <cstring>
#include <vector>

#include "sim/display_sim.h"
#include "src/display/display.h"
#include "src/display/display_entries.h"
#include "src/display/display_stream.h"
#include "tests/gateway/gateway_fixture.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/display_viewer.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

namespace dsp = gateway::display;
using sim::kDisplayOffset;
using sim::kDisplaySpace;

constexpr uint32_t kText0 = 17408;  // mode 0 layout
constexpr uint32_t kGraphic0 = 1024;
constexpr uint32_t kRing0 = 62464;

class DisplayStreamTest : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        dsp::state() = dsp::DisplayEmulationState{};
        dsp::display_closed() = 0;
        sim::place_display_area(node0(), layout().entry[1]);
        sim::add_display_handlers(node0());
        // Bit 4 of 9968 set, bit 3 of 3100 clear: status bits 2 and 8.
        std::vector<settingstest::ParamDef> params = settingstest::standard_params();
        params.push_back({3100, settingstest::ParamType::Byte, settingstest::ParamKind::Common, 0, {0x01}});
        params.push_back({9968, settingstest::ParamType::Byte, settingstest::ParamKind::Common, 0, {0x10}});
        sim::install_settings_sim(node0(), sim::NodeModel{}, params, settingstest::standard_diags(), true);
        ASSERT_EQ(init(), 360);
        // A controller whose channel tables hold the layout of mode 0.
        uint32_t tables[64];
        dsp::mode_layout(0, tables);
        for (uint32_t i = 0; i < 64; ++i) node0().put_u32(kDisplaySpace, kDisplayOffset + 4 * i, tables[i]);
        ASSERT_EQ(dsp::display_open(work(), &e1, 0), 0);
        ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    }

    uint16_t word(uint32_t off) { return node0().get_u16(kDisplaySpace, kDisplayOffset + off); }
    void put(uint32_t off, uint16_t v) { node0().put_u16(kDisplaySpace, kDisplayOffset + off, v); }
    void put_words(uint32_t off, std::initializer_list<uint16_t> v) {
        for (uint16_t x : v) put(off, x), off += 2;
    }
    // One call of the stream entry on a fresh buffer; the viewer applies it.
    int32_t pull(uint32_t already = 0) {
        if (already == 0) buffer.assign(dsp::kStreamBufferBytes + 64, 0xEE);
        const int32_t n = dsp::display_read_stream(work(), buffer.data(), already, &e1, 0);
        EXPECT_EQ(buffer[dsp::kStreamBufferBytes], 0xEE) << "past the stream buffer";
        return n;
    }
    void pull_and_apply(int calls) {
        for (int i = 0; i < calls; ++i) {
            const int32_t n = pull();
            ASSERT_GE(n, 0) << e1;
            ASSERT_TRUE(viewer.apply(buffer.data(), n));
        }
    }
    bool viewer_has(uint32_t off, uint32_t words) {
        for (uint32_t i = 0; i < words; ++i)
            if (viewer.word(off + 2 * i) != word(off + 2 * i)) return false;
        return true;
    }
    const testsupport::DisplayRecord* find(uint32_t offset) const {
        for (const auto& r : viewer.records)
            if (r.offset == offset) return &r;
        return nullptr;
    }

    uint16_t e1 = 0;
    std::vector<uint8_t> buffer;
    testsupport::DisplayViewer viewer{dsp::kAreaBytes};
};

TEST_F(DisplayStreamTest, TextRowsAndABlockCopyReachTheViewer) {
    const uint32_t cells = kText0 + 4864;
    for (uint32_t row = 0; row < 3; ++row) {
        for (uint32_t c = 0; c < 80; ++c) put_words(cells + 4 * (row * 80 + c), {uint16_t('A' + row), uint16_t(c)});
        put(kText0 + 2 * row, 1);
    }
    pull_and_apply(6);
    EXPECT_TRUE(viewer_has(cells, 2 * 3 * 80));
    EXPECT_EQ(word(kText0), 0) << "row flags are cleared once sent";

    // Block copy of rows 0 to 2 to rows 1 to 3: bottom-up, overlapping rows
    // are read before they are overwritten.
    put_words(kText0 + 14624 + 4, {1, 0, 0, 0, 3, 80});
    put(kText0 + 14624, 1);
    pull_and_apply(40);
    EXPECT_EQ(word(kText0 + 14624), 0);
    EXPECT_EQ(word(cells + 4 * (3 * 80)), 'C');
    EXPECT_EQ(word(cells + 4 * (1 * 80)), 'A');
    EXPECT_TRUE(viewer_has(cells, 2 * 4 * 80));
}

TEST_F(DisplayStreamTest, OnlyChangedCellsGoAsOneRunPerRow) {
    const uint32_t cells = kText0 + 4864;
    pull_and_apply(4);  // the first frame sends nothing: the rows carry no flag
    viewer.records.clear();
    put_words(cells + 4 * 3, {'x', 7});
    put_words(cells + 4 * 7, {'y', 7});
    put(kText0 + 2 * 0, 1);
    put(kText0 + 2 * 1, 1);  // a flagged row without a change sends nothing
    pull_and_apply(40);
    const testsupport::DisplayRecord* run = find(cells + 4 * 3);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->words.size(), 10u) << "columns 3 to 7: 20 bytes";
    EXPECT_NE(find(kText0), nullptr) << "the row flag follows the cells";
    EXPECT_EQ(find(kText0 + 2), nullptr);
    EXPECT_EQ(word(kText0 + 2), 0);
}

TEST_F(DisplayStreamTest, RegistersGoAsOneBlockAndRequestsAreAcknowledged) {
    pull_and_apply(2);
    viewer.records.clear();
    put(306, 5);
    pull_and_apply(1);
    const testsupport::DisplayRecord* block = find(288);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->words.size(), 16u);
    EXPECT_EQ(block->words[(308 - 288) / 2], 5);
    EXPECT_EQ(word(308), 5);
    viewer.records.clear();
    pull_and_apply(3);
    EXPECT_EQ(find(288), nullptr) << "an unchanged block is not sent again";

    // With room under 46 bytes the register stage writes nothing.
    dsp::state().streamStage = 0;
    std::vector<uint8_t> small(45 + 16, 0xEE);
    uint16_t room = 45, count = 0;
    EXPECT_EQ(dsp::stream_display_updates(handle(), small.data(), &room, &count), 101);
    EXPECT_EQ(room, 0);
    EXPECT_EQ(small[0], 0xEE);
}

TEST_F(DisplayStreamTest, AppendedCallsAddUpTheirRecords) {
    put(306, 3);
    int32_t first = pull();
    ASSERT_GT(first, 2);
    const uint16_t count1 = static_cast<uint16_t>(buffer[0] << 8 | buffer[1]);
    put(310, 4);
    dsp::state().streamStage = 0;
    const int32_t second = pull(static_cast<uint32_t>(first));
    ASSERT_GT(second, first);
    const uint16_t count2 = static_cast<uint16_t>(buffer[0] << 8 | buffer[1]);
    EXPECT_GT(count2, count1);
    EXPECT_TRUE(viewer.apply(buffer.data(), second));
    // A buffer of more than 6144 bytes, or an odd count, is refused.
    std::vector<uint8_t> big(8000, 0);
    EXPECT_EQ(dsp::display_read_stream(work(), big.data(), 7000, &e1, 0), -1);
    EXPECT_EQ(e1, 2);
}

TEST_F(DisplayStreamTest, QueuedCommandsWaitUntilTheyHaveArrived) {
    const uint32_t d = kGraphic0 + 1216;
    const uint32_t p = kGraphic0 + 128;
    // Code 129: command 1 with its P + 124 word as the tenth parameter.
    std::vector<uint16_t> cmd = {129, 11, 12, 13, 14, 15, 16, 17, 18, 19, 99};
    for (size_t i = 0; i < cmd.size(); ++i) put(d + 4 + 2 * static_cast<uint32_t>(i), cmd[i]);
    put(d, 0);
    put(d + 2, 20);  // 20 of its 22 bytes
    put(kGraphic0 + 16, 46);
    pull_and_apply(3);
    EXPECT_EQ(word(d), 0) << "not consumed";
    put(d + 2, 22);
    viewer.records.clear();
    pull_and_apply(3);
    EXPECT_EQ(word(d), 22);
    const testsupport::DisplayRecord* fields = find(p);
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->words, (std::vector<uint16_t>{11, 12, 0, 13, 14, 15}));
    const testsupport::DisplayRecord* p124 = find(p + 124);
    ASSERT_NE(p124, nullptr);
    EXPECT_EQ(p124->words, (std::vector<uint16_t>{99}));
    const testsupport::DisplayRecord* command = find(kGraphic0 + 16);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->words, (std::vector<uint16_t>{1}));

    // A code outside the table passes over what its skip length says.
    put(d + 4 + 22, 99);
    put(d + 2, 22 + 146);
    pull_and_apply(3);
    EXPECT_EQ(word(d), 22 + 146);
}

TEST_F(DisplayStreamTest, ControllerSizesStayInsideTheChannel) {
    const uint32_t p = kGraphic0 + 128;
    // Command 19 with a 0xFFFF by 0xFFFF picture: its data are cut to the
    // data block and the channel goes on.
    put(p + 40, 0xFFFF);
    put(p + 42, 0xFFFF);
    put(kGraphic0 + 16, 19);
    pull_and_apply(4);
    EXPECT_EQ(word(kGraphic0 + 16), 0);
    const testsupport::DisplayRecord* data = find(kGraphic0 + 1216);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->words.size(), (5312u - 1216u) / 2);

    // A colour index past the table is not applied; index 3 with the second
    // bank selected sets entry 19.
    const dsp::PaletteEntry before = dsp::state().palette[255];
    put_words(p + 80, {1, 2, 3});
    put(p + 112, 300);
    put(kGraphic0 + 16, 40);
    pull_and_apply(3);
    EXPECT_EQ(dsp::state().palette[255].c[0], before.c[0]);
    put(p + 112, 3);
    put(p + 124, 1);
    put(kGraphic0 + 16, 40);
    pull_and_apply(3);
    EXPECT_EQ(dsp::state().palette[19].c[2], 3);

    // A command outside the table gets status 4 and is cleared.
    put(kGraphic0 + 16, 12);
    pull_and_apply(3);
    EXPECT_EQ(word(kGraphic0 + 18), 4);
    EXPECT_EQ(word(kGraphic0 + 16), 0);
}

TEST_F(DisplayStreamTest, StatusRecordAndPmcBit) {
    uint8_t record[dsp::kStatusRecordBytes + 2] = {};
    record[22] = 0xEE;
    const int32_t r = dsp::display_read_status(work(), record, &e1, 0);
    ASSERT_EQ(r, 22) << e1;
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[1], 0xFB) << "1, 16, 32, 64, 128 always; 2 by 9968; 8 by 3100";
    EXPECT_EQ(record[22], 0xEE);
    uint8_t bit = 7;
    EXPECT_EQ(dsp::display_read_pmc_bit(work(), 5, 0, 9, &bit, &e1, 0), 0);
    EXPECT_EQ(bit, 0) << "bit 9 of a byte";
}

TEST_F(DisplayStreamTest, ByteRingsSendNoMoreThanTheViewerCanHold) {
    put(kRing0, 0);
    for (uint32_t i = 0; i < 10; ++i) node0().poke(kDisplaySpace, (kDisplayOffset + kRing0 + 4 + i) ^ 1u, uint8_t(i + 1));
    put(kRing0 + 2, 10);
    dsp::state().viewerByteIndex[0] = 4;
    pull_and_apply(4);
    EXPECT_EQ(word(kRing0), 2) << "two bytes, up to two below the viewer's index";
    const testsupport::DisplayRecord* index = find(kRing0 + 2);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->words, (std::vector<uint16_t>{2}));
    // The viewer's write of its read index frees its copy: the rest follows.
    std::vector<uint8_t> write = {0, 1, 0, 8, 0, 0, uint8_t(kRing0 >> 8), uint8_t(kRing0), 0, 2};
    ASSERT_EQ(dsp::display_apply_writes(work(), write.data(), static_cast<uint32_t>(write.size()), &e1, 0), 0);
    EXPECT_EQ(dsp::state().viewerByteIndex[0], 2);
    pull_and_apply(4);
    EXPECT_EQ(word(kRing0), 10);
    EXPECT_TRUE(viewer_has(kRing0 + 4, 5));
}

// Runs of odd length: the next run starts at an odd byte, and the viewer
// applies both.
TEST_F(DisplayStreamTest, OddRingRunsFollowEachOther) {
    put(kRing0, 0);
    for (uint32_t i = 0; i < 10; ++i) node0().poke(kDisplaySpace, (kDisplayOffset + kRing0 + 4 + i) ^ 1u, uint8_t(i + 1));
    for (uint16_t written : {3, 6, 9}) {
        put(kRing0 + 2, written);
        pull_and_apply(4);
        EXPECT_EQ(word(kRing0), written);
    }
    ASSERT_NE(find(kRing0 + 4 + 3), nullptr) << "a run at an odd byte";
    // Bytes 0 to 7 are whole words; byte 8 is the first of the next.
    EXPECT_TRUE(viewer_has(kRing0 + 4, 4));
    EXPECT_EQ(viewer.word(kRing0 + 12) & 0xFF, word(kRing0 + 12) & 0xFF);
}

TEST_F(DisplayStreamTest, EntriesPassTheLinkFaultSweep) {
    const uint32_t cells = kText0 + 4864;
    sim::DisplayFileScript script;
    auto arm = [&] {
        script.requests.clear();
        script.replies.clear();
        script.posted = false;
        for (uint32_t off : {0u, 2u}) node0().put_u16(kDisplaySpace, kDisplayOffset + 0x11000 + off, 0);
        sim::DisplayFileRequest open_file, data, close;
        open_file.code = 3;
        open_file.name = "A:\\F.NC";
        data.code = 7;
        data.count = 4;
        data.data = {1, 2, 3, 4};
        close.code = 5;
        script.requests = {open_file, data, close};
        put_words(cells, {'Q', 1});
        put(kText0, 1);
        put(kGraphic0 + 16, 11);
    };
    sim::install_display_script(ctrl(), script);
    testsupport::GatewayRun run = [&](GatewayWorkArea* w, testsupport::GatewayErrors& e) -> int32_t {
        arm();  // the controller's side afresh: no driver call
        uint16_t err = 0;
        auto fail = [&] { return e.err = err, -1; };
        std::vector<uint8_t> stream(dsp::kStreamBufferBytes);
        uint8_t status[dsp::kStatusRecordBytes];
        uint8_t bit = 0;
        if (dsp::display_open(w, &err, 0) != 0 || dsp::display_start(w, nullptr, &err, 0) != 0) return fail();
        int32_t n = 0;
        for (int i = 0; i < 3; ++i) {
            n = dsp::display_read_stream(w, stream.data(), 0, &err, 0);
            if (n < 0) return fail();
        }
        if (dsp::display_read_status(w, status, &err, 0) != 22) return fail();
        if (dsp::display_read_pmc_bit(w, 5, 0, 1, &bit, &err, 0) != 0 && err != 0) return fail();
        uint16_t kind = 0;
        uint8_t report[dsp::kFileReportBytes];
        int32_t r = -1;
        for (int i = 0; i < 10 && r == -1; ++i) {
            r = dsp::display_wait_file_request(w, &kind, report, &err, 0);
            if (r == -1 && err != 0) return fail();
        }
        if (r != 0 || dsp::display_answer_file_request(w, 4, 0, nullptr, 0, &err, 0) != 0) return fail();
        std::vector<uint8_t> data(dsp::kFileReadBytes);
        int32_t more = 0;
        if (dsp::display_read_file_data(w, data.data(), &err, 0, &more) != 4) return fail();
        if (dsp::display_update_map(w, &err, 0) != 0 || dsp::display_post_stop(w, &err, 0) != 0) return fail();
        r = dsp::display_poll_stop(w, &err, 0);
        if (r == -1 && err != 1) return fail();  // a stop answers with status 4
        return 0;
    };
    testsupport::GatewaySweepOptions o;
    o.expected = 0;
    o.dense = 100;
    o.stride = 61;
    testsupport::gateway_link_fault_sweep(*lib, run, o);
    sim::uninstall_display_script(ctrl(), script);
}

// Graphic channel 0 in queue form, fed by `words` at ring index `at`.
TEST_F(DisplayStreamTest, QueueCodesAndTheirSkipLengths) {
    const uint32_t d = kGraphic0 + 1216;
    struct Case {
        const char* what;
        uint32_t at;                    // where the command starts in the ring
        std::vector<uint16_t> words;    // code, parameters and data words
        uint32_t consumed;              // bytes the read index moves
        uint32_t data_bytes;            // of the data record at D (0: none)
    } cases[] = {
        {"25 with 3 data words", 0, {25, 1, 2, 3, 4, 3, 9, 0xA, 0xB, 0xC}, 14 + 6, 6},
        {"50 passes over all that waits", 0, {50, 1, 2, 3, 4, 5}, 12, 0},
        {"83 passes over 112 bytes", 0, std::vector<uint16_t>(60, 83), 112, 0},
        {"129 across the end of the ring", 4048 - 6, {129, 11, 12, 13, 14, 15, 16, 17, 18, 19, 99}, 22, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < c.words.size(); ++i) {
            const uint32_t at = (c.at + 2 * static_cast<uint32_t>(i)) % 4048;
            put(d + 4 + at, c.words[i]);
        }
        put(d, static_cast<uint16_t>(c.at));
        put(d + 2, static_cast<uint16_t>((c.at + 2 * c.words.size()) % 4048));
        put(kGraphic0 + 16, 46);
        viewer.records.clear();
        pull_and_apply(3);
        EXPECT_EQ(word(d), (c.at + c.consumed) % 4048);
        const testsupport::DisplayRecord* data = find(d);
        if (c.data_bytes > 0) {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->words, (std::vector<uint16_t>{0xA, 0xB, 0xC}));
        }
        if (c.at != 0) {
            const testsupport::DisplayRecord* fields = find(kGraphic0 + 128);
            ASSERT_NE(fields, nullptr) << "parameters read across the wrap";
            EXPECT_EQ(fields->words, (std::vector<uint16_t>{11, 12, 0, 13, 14, 15}));
        }
        put(kGraphic0 + 16, 0);
    }
}

TEST_F(DisplayStreamTest, RegisterFormRoomAndDataSizes) {
    const uint32_t p = kGraphic0 + 128;
    // Command 11 needs 50 bytes: with 49 it waits, with 50 it goes.
    put(kGraphic0 + 16, 11);
    dsp::DisplayEmulationState& s = dsp::state();
    std::vector<uint8_t> out(64, 0xEE);
    for (uint16_t room : {uint16_t(49), uint16_t(50)}) {
        s.streamStage = 2;  // text channel 1 is not open: the walk follows at graphic channel 0
        s.streamCursor = 0;
        uint16_t r = room, n = 0;
        dsp::stream_display_updates(handle(), out.data(), &r, &n);
        EXPECT_EQ(word(kGraphic0 + 16), room == 49 ? 11 : 0) << room;
        EXPECT_EQ(out[50], 0xEE);
    }
    // Command 19 with a 5 by 3 picture: 6 bytes a line in the graphic modes,
    // (5 + 1) / 2 = 3 made 4 in the others.
    for (uint16_t mode : {uint16_t(1), uint16_t(0)}) {
        SCOPED_TRACE(mode);
        s.displayMode = s.requestedMode = mode;
        put(290, mode);
        s.graphicCount = mode == 1 ? 12 : 3;
        s.enableBits = 1;
        s.graphicPending[0] = 0;
        put(p + 40, 5);
        put(p + 42, 3);
        put(kGraphic0 + 16, 19);
        viewer.records.clear();
        for (int i = 0; i < 4 && word(kGraphic0 + 16) != 0; ++i) pull_and_apply(1);
        const testsupport::DisplayRecord* data = find(kGraphic0 + 1216);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->words.size() * 2, mode == 1 ? 18u : 12u);
    }
}

TEST_F(DisplayStreamTest, DescriptorsAndThePalette) {
    // Descriptor 0 is never streamed; descriptor 1 opening raw is, and waits.
    put(512 + 2, 2);
    put(512 + 32 + 2, 5);
    pull_and_apply(6);
    EXPECT_EQ(find(512 + 2), nullptr);
    ASSERT_NE(find(512 + 32 + 2), nullptr);
    EXPECT_EQ(dsp::state().descriptorState[1], 5);
    EXPECT_EQ(dsp::state().rawMode[1], 1);
    // Colour index 65535 resets the palette.
    dsp::state().palette[5].c[0] = 1;
    put(kGraphic0 + 128 + 112, 65535);
    put(kGraphic0 + 16, 40);
    pull_and_apply(3);
    EXPECT_EQ(dsp::state().palette[5].c[0], 63);
}

TEST_F(DisplayStreamTest, TextCommandsAndTheChannelWidth) {
    const uint32_t k = kText0 + 14624;
    // Command 9 is cleared without a record; command 2 needs 234 bytes of
    // room and sends its 220 parameter bytes.
    put(k, 9);
    viewer.records.clear();
    pull_and_apply(3);
    EXPECT_EQ(word(k), 0);
    EXPECT_EQ(find(k), nullptr);
    put(k, 2);
    pull_and_apply(3);
    const testsupport::DisplayRecord* params = find(k + 4);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->words.size(), 110u);
    ASSERT_NE(find(k), nullptr);
    // A width of 100 in the descriptor is scanned as 80 columns.
    put(512 + 24, 100);
    const uint32_t cells = kText0 + 4864;
    put_words(cells + 4 * 79, {'E', 1});
    put_words(cells + 4 * 80, {'N', 1});  // row 1, column 0 with 80 columns
    put(kText0, 1);
    viewer.records.clear();
    pull_and_apply(6);
    const testsupport::DisplayRecord* run = find(cells + 4 * 79);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->words.size(), 2u) << "the run ends at column 79";
}

// A block copy stays inside the channel's rows (at most 30) and their row
// flags, however narrow the channel: width 2 has no row 100.
TEST_F(DisplayStreamTest, ABlockCopyStaysInsideTheChannelsRows) {
    put(512 + 24, 2);
    put(512 + 26, 30);
    const uint32_t cells = kText0 + 4864;
    put_words(cells, {'S', 7});
    put_words(cells + 4 * 200, {0x77, 0x77});
    const uint16_t flag_before = word(kText0 + 200);
    put_words(kText0 + 14624 + 4, {100, 0, 0, 0, 1, 1});
    put(kText0 + 14624, 1);
    pull_and_apply(6);
    EXPECT_EQ(word(kText0 + 14624), 0) << "the command was taken";
    EXPECT_EQ(word(cells + 4 * 200), 0x77);
    EXPECT_EQ(word(kText0 + 200), flag_before) << "no row flag inside the cell flags";
    // Row 29 is the channel's last.
    put_words(kText0 + 14624 + 4, {29, 1, 0, 0, 5, 1});
    put(kText0 + 14624, 1);
    pull_and_apply(6);
    EXPECT_EQ(word(cells + 4 * (29 * 2 + 1)), 'S');
}

TEST_F(DisplayStreamTest, ARawRingStopsTwoBelowTheViewersCopy) {
    // Descriptor 1 opens graphic channel 1 raw; a raw command then copies
    // its ring with flow control against the viewer's read index.
    const uint32_t g = kGraphic0 + 5312;
    const uint32_t d = g + 1216;
    put(512 + 32 + 2, 5);
    pull_and_apply(6);
    ASSERT_EQ(dsp::state().rawMode[1], 1);
    std::vector<uint8_t> w = {0, 1, 0, 8, 0, 0, uint8_t((512 + 32 + 2) >> 8), uint8_t(512 + 32 + 2), 0, 0};
    ASSERT_EQ(dsp::display_apply_writes(work(), w.data(), static_cast<uint32_t>(w.size()), &e1, 0), 0);
    put(d, 0);
    put(d + 2, 0);
    put(g + 16, 46);
    pull_and_apply(2);  // the raw run starts on an empty ring
    ASSERT_EQ(dsp::state().rawActive[1], 1);
    dsp::state().viewerRingIndex[1] = 4;
    for (uint32_t i = 0; i < 10; ++i) node0().poke(kDisplaySpace, (kDisplayOffset + d + 4 + i) ^ 1u, uint8_t(i + 1));
    put(d + 2, 10);
    pull_and_apply(4);
    EXPECT_EQ(word(d), 2) << "up to two below the viewer's index";
}

// Display mode 2: descriptor 1 stands for graphic pair 1 (channels 2 and
// 3). Opened, then reopened raw while channel 2 waits for the viewer, the
// pair's next command is streamed from the raw ring.
TEST_F(DisplayStreamTest, AModeTwoDescriptorOpensBothChannelsOfItsPair) {
    put(290, 2);
    ASSERT_EQ(dsp::display_update_map(work(), &e1, 0), 0);
    ASSERT_EQ(dsp::state().displayMode, 2);
    const uint32_t y = 512 + 32;
    const uint32_t g2 = kGraphic0 + 2 * 5312;
    const uint32_t d2 = g2 + 1216;
    auto viewer_answers_descriptor = [&] {
        std::vector<uint8_t> w = {0, 1, 0, 8, 0, 0, uint8_t((y + 2) >> 8), uint8_t(y + 2), 0, 0};
        ASSERT_EQ(dsp::display_apply_writes(work(), w.data(), static_cast<uint32_t>(w.size()), &e1, 0), 0);
    };
    put(y + 2, 2);
    pull_and_apply(4);
    viewer_answers_descriptor();
    put(g2 + 16, 17);  // a command that waits for the viewer's answer
    pull_and_apply(4);
    ASSERT_EQ(dsp::state().graphicPending[2], 17);

    put(y + 2, 5);
    pull_and_apply(4);
    viewer_answers_descriptor();
    EXPECT_EQ(word(g2 + 16), 0);
    const dsp::DisplayEmulationState& s = dsp::state();
    EXPECT_EQ(s.graphicPending[2], 0);
    EXPECT_EQ(s.rawMode[2], 1);
    EXPECT_EQ(s.rawMode[3], 1);
    EXPECT_EQ(s.rawMode[1], 0) << "channel 1 belongs to pair 0";

    // Raw bytes the queue form would read as codes.
    for (uint32_t i = 0; i < 10; ++i) node0().poke(kDisplaySpace, (kDisplayOffset + d2 + 4 + i) ^ 1u, uint8_t(0x50 + i));
    put(d2, 0);
    put(d2 + 2, 10);
    put(g2 + 16, 46);
    viewer.records.clear();
    pull_and_apply(6);
    const testsupport::DisplayRecord* data = find(d2 + 4);
    ASSERT_NE(data, nullptr) << "the raw ring streamed";
    EXPECT_EQ(data->words.size(), 5u);
    EXPECT_EQ(word(d2), 10);
    EXPECT_TRUE(viewer_has(d2 + 4, 5));
}

// Channel 12's ring runs to +1028: placed at the area's end less 1,024 it
// would stream bytes from beyond the area, so it is left out; 1,028 before
// the end its full ring is streamed.
TEST_F(DisplayStreamTest, ChannelTwelveIsBoundByItsWholeRing) {
    for (const uint32_t from_end : {1024u, 1028u}) {
        SCOPED_TRACE(from_end);
        const uint32_t g = dsp::kAreaBytes - from_end;
        const uint32_t d = g + 128;
        node0().put_u32(kDisplaySpace, kDisplayOffset + 192 + 4 * 12, g);
        ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
        dsp::state().enableBits = 0x1FFF;
        for (uint32_t i = 0; i < 900; ++i) node0().poke(kDisplaySpace, (kDisplayOffset + d + 4 + i) ^ 1u, uint8_t(i));
        put(d, 0);
        put(d + 2, 895);  // full: one byte short of its 896
        put(g + 16, 46);
        viewer.records.clear();
        pull_and_apply(8);
        const testsupport::DisplayRecord* data = find(d + 4);
        if (from_end == 1024) {
            EXPECT_EQ(dsp::state().graphicTable[12], 0u);
            EXPECT_EQ(data, nullptr);
        } else {
            EXPECT_EQ(dsp::state().graphicTable[12], g);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->words.size(), 448u) << "895 bytes, padded to whole words";
        }
        for (const auto& r : viewer.records) EXPECT_LE(r.offset + 2 * r.words.size(), dsp::kAreaBytes);
    }
}

// A run of odd length that ends at its ring's end keeps inside the ring:
// channel 12's ring ending at the area's end, and byte ring 0's ring A,
// after which the viewer's copy holds a word of its own.
TEST_F(DisplayStreamTest, AnOddRunAtTheRingsEndKeepsInsideTheRing) {
    const uint32_t g12 = dsp::kAreaBytes - 1028;
    node0().put_u32(kDisplaySpace, kDisplayOffset + 192 + 4 * 12, g12);
    ASSERT_EQ(dsp::display_start(work(), nullptr, &e1, 0), 0);
    dsp::state().enableBits = 0x1FFF;
    put(g12 + 16, 46);
    struct Case {
        const char* name;
        uint32_t ring;  // its read and write indexes, then its data
        uint32_t size;
    };
    for (const Case& c : {Case{"channel 12", g12 + 128, 896}, Case{"byte ring 0", kRing0, 256}}) {
        SCOPED_TRACE(c.name);
        const uint32_t data = c.ring + 4;
        for (uint32_t i = 0; i < c.size; ++i) node0().poke(kDisplaySpace, (kDisplayOffset + data + i) ^ 1u, uint8_t(0x80 + i));
        const bool inside = data + c.size < dsp::kAreaBytes;
        if (inside) viewer.copy[(data + c.size) / 2] = 0xA5A5;
        dsp::state().viewerByteIndex[0] = static_cast<uint16_t>(c.size - 1);
        put(c.ring, static_cast<uint16_t>(c.size - 1));  // one byte before the end, then ten from the start
        put(c.ring + 2, 10);
        viewer.records.clear();
        pull_and_apply(4);
        EXPECT_EQ(word(c.ring), 10);
        for (const auto& r : viewer.records) {
            if (r.offset >= data && r.offset < data + c.size) {
                EXPECT_LE(r.offset + 2 * r.words.size(), data + c.size);
            }
        }
        EXPECT_TRUE(viewer_has(data + c.size - 2, 1)) << "the last byte, with the one before it";
        EXPECT_TRUE(viewer_has(data, 5));
        if (inside) {
            EXPECT_EQ(viewer.word(data + c.size), 0xA5A5) << "the word after the ring";
        }
    }
}

TEST_F(DisplayStreamTest, TheFileAndListingEntriesPassTheLinkFaultSweep) {
    sim::DisplayFileScript script;
    auto arm = [&] {
        script.requests.clear();
        script.replies.clear();
        script.posted = false;
        for (uint32_t off : {0u, 2u}) node0().put_u16(kDisplaySpace, kDisplayOffset + 0x11000 + off, 0);
        sim::DisplayFileRequest open_file, data, close, list, next, more;
        open_file.code = 3;
        open_file.name = "OUT.NC";
        data.code = 6;
        data.count = 4;
        close.code = 5;
        list.code = 36;
        list.name = "*.*";
        next.code = 37;
        more.code = 37;
        script.requests = {open_file, data, close, list, next, more};
    };
    sim::install_display_script(ctrl(), script);
    testsupport::GatewayRun run = [&](GatewayWorkArea* w, testsupport::GatewayErrors& e) -> int32_t {
        arm();  // the controller's side afresh: no driver call
        uint16_t err = 0;
        auto fail = [&] { return e.err = err, -1; };
        // The close at the end of the last run left the emulation closed
        // until a work area attaches.
        if (dsp::display_open(w, &err, 0) != 0 || dsp::display_attach(w, &err, 0) != 0 ||
            dsp::display_start(w, nullptr, &err, 0) != 0)
            return fail();
        uint16_t kind = 0;
        uint8_t report[dsp::kFileReportBytes];
        auto wait = [&] {
            int32_t r = -1;
            for (int i = 0; i < 10 && r == -1; ++i) {
                r = dsp::display_wait_file_request(w, &kind, report, &err, 0);
                if (r == -1 && err != 0) return -1;
            }
            return r;
        };
        if (wait() != 0 || dsp::display_answer_file_request(w, 4, 0, nullptr, 0, &err, 0) != 0) return fail();
        const uint8_t bytes[4] = {1, 2, 3, 4};
        if (dsp::display_write_file_data(w, bytes, 0x0400, &err, 0) != 0) return fail();
        if (dsp::display_close_file_result(w, 0, &err, 0) != 0) return fail();
        if (wait() != 0) return fail();
        std::vector<uint8_t> list(2 + dsp::kDirListEntryBytes, 0);
        list[1] = 1;
        std::memcpy(list.data() + 2 + 12, "A.NC", 4);
        if (dsp::display_answer_file_request(w, 1, 0, list.data() + 2, 0, &err, 0) != 0) return fail();
        if (dsp::display_put_dir_entries(w, list.data(), static_cast<uint32_t>(list.size()), 0, &err, 0) != 0)
            return fail();
        if (dsp::display_end_listing_default(w, &err, 0) != 0) return fail();
        if (dsp::display_close_file_default(w, &err, 0) != 0 || dsp::display_close_file(w, 0, &err, 0) != 0 ||
            dsp::display_end_listing(w, 0, &err, 0) != 0 || dsp::display_close(w, &err, 0) != 0)
            return fail();
        return 0;
    };
    testsupport::GatewaySweepOptions o;
    o.expected = 0;
    o.dense = 100;
    o.stride = 41;
    testsupport::gateway_link_fault_sweep(*lib, run, o);
    sim::uninstall_display_script(ctrl(), script);
}

}  // namespace
}  // namespace gatewaytest
