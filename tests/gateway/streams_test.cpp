// The gateway's transfer streams: the start-packet targets, program, flash-ROM
// and DNC streams through the entries, the segment loops' answers to a
// controller that is not ready or fails, and entries without a transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "nclink_programs.h"
#include "sim/flash_sim.h"
#include "sim/program_store.h"
#include "sim/transfer_sim.h"
#include "src/gateway/streams.h"
#include "src/platform/platform.h"
#include "tests/gateway/gateway_fixture.h"
#include "tests/support/gateway_sweep.h"
#include "tests/support/requests.h"

namespace gatewaytest {
namespace {

std::vector<uint8_t> packet(uint16_t type, uint16_t path, const std::string& target) {
    std::vector<uint8_t> p;
    put_be16(p, type);
    put_be16(p, path);
    // Byte by byte: a range insert of a maybe-empty text draws a false
    // overread warning from the optimiser.
    for (const char c : target) p.push_back(static_cast<uint8_t>(c));
    p.push_back(0);
    p.resize(p.size() + 256, 0);  // room for the bound's scan
    return p;
}

std::string program_text(uint32_t number, size_t bytes) {
    std::string t = "O" + std::to_string(number) + "(GATEWAY)\n";
    for (int line = 0; t.size() < bytes; ++line) t += "N" + std::to_string(line) + " G01 X" + std::to_string(line % 977) + ".5 F300\n";
    return t + "M30\n";
}

TEST(GatewaySpecs, ProgramSpecs) {
    struct Case {
        const char* target;
        int16_t result;
        int kind;
        int32_t start, end;
        const char* name;
    } cases[] = {
        {"O12", 0, 1, 12, 12, nullptr},     {"o-5", 0, 1, -5, -5, nullptr},   {"O1-O9", 0, 1, 1, 9, nullptr},
        {"O-9999", 0, 1, -9999, 0, nullptr}, {"O-99999999", 0, 1, -99999999, 0, nullptr},
        {"O+7X", 0, 1, 7, 7, nullptr},      {"O", 0, 1, 0, 0, nullptr},       {"O5-o6", 0, 1, 5, 6, nullptr},
        {"N?name", 0, 2, 0, 0, "name"},     {"n?", 0, 2, 0, 0, ""},           {"", 0, 1, 0, 0, nullptr},
        {"N", 5, 1, 0, 0, nullptr},         {"X12", 5, 1, 0, 0, nullptr},     {"O1-9", 5, 1, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        gateway::ProgramSpec s;
        ASSERT_EQ(gateway::parse_program_spec(c.target, &s), c.result);
        if (c.result != 0) continue;
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.start, c.start);
        EXPECT_EQ(s.end, c.end);
        if (c.name != nullptr) { EXPECT_STREQ(s.name, c.name); }
    }
}

TEST(GatewaySpecs, FileAndSramSpecs) {
    const std::string n63(63, 'A'), n64(64, 'A');
    struct Case {
        std::string target;
        bool sram;
        int16_t result;
        uint32_t device;
        std::string name;
    } cases[] = {
        {"S2:NAME;", false, 0, 2, "NAME"},   {"3:F;", false, 0, 3, "F"},     {":F;", false, 0, 0, "F"},
        {"s2:NAME;", false, 5, 0, ""},       {"S2NAME;", false, 5, 0, ""},   {"S2:NAME", false, 5, 0, ""},
        {"S1:" + n63 + ";", false, 0, 1, n63}, {"S1:" + n64 + ";", false, 5, 0, ""},
        {":x;", true, 0, 0, "x"},            {":x;anything:12", true, 0, 0, "x"}, {"x;", true, 5, 0, ""},
        {":x", true, 5, 0, ""},              {":" + n63 + ";", true, 0, 0, n63},  {":" + n64 + ";", true, 5, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        char name[gateway::kSpecNameBytes];
        uint32_t device = 99;
        const int16_t r = c.sram ? gateway::parse_sram_spec(c.target.c_str(), name)
                                 : gateway::parse_flash_spec(c.target.c_str(), &device, name);
        ASSERT_EQ(r, c.result);
        if (r != 0) continue;
        EXPECT_EQ(std::string(name), c.name);
        if (!c.sram) { EXPECT_EQ(device, c.device); }
    }
}

class GatewayStreamTest : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        sim::flash_sim(node()).add_tables(node());
        sim::transfer_sim(node()).add_dnc_area(node());
        ASSERT_EQ(init(), 360);
    }
    sim::NodeSim& node() { return ctrl().nodes[0]; }
    sim::ProgramStore& store() { return sim::program_store(node()); }

    int32_t start_download(const std::string& target, uint16_t type = 0) {
        const auto p = packet(type, 1, target);
        uint8_t reply[4] = {};
        return eth_initiatedownload(work(), p.data(), reply, 0, &err, &dno, &ddata);
    }
    int32_t start_upload(const std::string& target, uint16_t type = 0, uint32_t* size = nullptr) {
        const auto p = packet(type, 1, target);
        uint8_t reply[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        const int32_t r = eth_initiateupload(work(), p.data(), reply, 0, &err, &dno, &ddata);
        if (size != nullptr) *size = be32(reply);
        return r;
    }
    int32_t segment(const std::string& text) {
        return eth_downloadsegment(work(), text.data(), static_cast<uint16_t>(text.size()), 0, &err, &dno, &ddata);
    }
};

TEST_F(GatewayStreamTest, AProgramGoesDownAndComesBackInSegments) {
    const std::string text = program_text(1234, 5000);
    ASSERT_EQ(start_download("O1234"), 256);
    for (size_t at = 0; at < text.size(); at += 1000) ASSERT_EQ(segment(text.substr(at, 1000)), 0) << at;
    ASSERT_EQ(eth_terminatedownload(work(), 0, &err, &dno, &ddata), 0);
    EXPECT_EQ(err, 0);
    ASSERT_NE(store().find_number(0, 1234), nullptr);
    EXPECT_EQ(store().find_number(0, 1234)->text, text);

    uint32_t size = 1;
    ASSERT_EQ(start_upload("O1234", 0, &size), 256);
    EXPECT_EQ(size, 0u);
    std::string up;
    int32_t more = 1;
    int calls = 0;
    while (more == 1) {
        ASSERT_LT(++calls, 100);
        PlacedBuffer b(gateway::kUploadSegmentBytes, 0);
        err = 0xFFFF;
        const int32_t n = eth_uploadsegment(work(), b.data(), 0, &more, &err, &dno, &ddata);
        ASSERT_GE(n, 0);
        EXPECT_LE(n, 1450);
        EXPECT_EQ(err, 0);
        EXPECT_TRUE(b.guards_untouched());
        up.append(reinterpret_cast<const char*>(b.data()), static_cast<size_t>(n));
    }
    EXPECT_GT(calls, 3);
    EXPECT_EQ(up, "%\n" + text + "%");
    // That last call ended the transfer: the next one starts at once.
    EXPECT_EQ(start_upload("O1234"), 256);
    EXPECT_EQ(eth_abortupload(work(), 0, &err, &dno, &ddata), 0);
}

TEST_F(GatewayStreamTest, AnExitInTheMiddleOfATransferEndsIt) {
    const std::string text = program_text(1234, 5000);
    ASSERT_EQ(start_download("O1234"), 256);
    ASSERT_EQ(segment(text), 0);
    ASSERT_EQ(eth_terminatedownload(work(), 0, &err, &dno, &ddata), 0);
    struct Case {
        const char* name;
        uint32_t cls;
        std::function<int32_t()> start;
        std::function<int32_t()> end;
    } cases[] = {
        {"upload", 1, [&] { return start_upload("O1234"); },
         [&] { return eth_abortupload(work(), 0, &err, &dno, &ddata); }},
        {"download", 1, [&] { return start_download("O4321"); },
         [&] { return eth_abortdownload(work(), 0, &err, &dno, &ddata); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.start(), 256);
        if (std::string(c.name) == "download") {
            ASSERT_EQ(segment("O4321\nG01X"), 0);
        }
        ASSERT_TRUE(node().mailboxes.streaming(c.cls, 2));
        ASSERT_EQ(eth_exit(work(), 0, &err, &dno, &ddata), 0);
        EXPECT_FALSE(node().mailboxes.streaming(c.cls, 2));
        // The area set up again starts, ends and asks on that mailbox.
        ASSERT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
        ASSERT_EQ(init(), 360);
        EXPECT_EQ(c.start(), 256);
        EXPECT_EQ(c.end(), 0);
        EXPECT_FALSE(node().mailboxes.streaming(c.cls, 2));
        uint16_t h = 0;
        ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);
        EXPECT_EQ(cnc_search(h, 1234), 0);
        cnc_freelibhndl(h);
    }
    // The cut download was cancelled, never stored.
    EXPECT_EQ(store().find_number(0, 4321), nullptr);
}

TEST_F(GatewayStreamTest, ASlowControllerIsWaitedFor) {
    // A controller that takes and gives its bytes slowly, with driver calls
    // that find the ring full or empty.
    sim::transfer_sim(node()).download_rate = 16;
    sim::transfer_sim(node()).download_every = 4;
    sim::transfer_sim(node()).upload_every = 5;
    const std::string text = program_text(4321, 3000);
    ASSERT_EQ(start_download("O4321"), 256);
    ASSERT_EQ(segment(text), 0) << err;
    ASSERT_EQ(eth_terminatedownload(work(), 0, &err, &dno, &ddata), 0);
    ASSERT_NE(store().find_number(0, 4321), nullptr);
    EXPECT_EQ(store().find_number(0, 4321)->text, text);

    ASSERT_EQ(start_upload("O4321"), 256);
    std::string up;
    int32_t more = 1;
    while (more == 1) {
        uint8_t b[1450];
        const int32_t n = eth_uploadsegment(work(), b, 0, &more, &err, &dno, &ddata);
        ASSERT_GE(n, 0) << err;
        up.append(reinterpret_cast<const char*>(b), static_cast<size_t>(n));
    }
    EXPECT_EQ(up, "%\n" + text + "%");
}

TEST_F(GatewayStreamTest, StartsReportWhatTheControllerHolds) {
    sim::FlashSim& f = sim::flash_sim(node());
    f.files.push_back(sim::make_flash_file("PROGB", 3, 5));
    f.publish(node());
    uint32_t size = 0;
    ASSERT_EQ(start_upload("S0:PROGB;", gateway::kFlashFileType, &size), 256) << err;
    EXPECT_EQ(size, 3u * 131072 + 128);
    // Aborted before its end: the get reports the early end.
    EXPECT_EQ(eth_abortupload(work(), 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 5);

    const auto p = packet(0, 1, "");
    char reply[17];
    std::memset(reply, 'Z', sizeof reply);
    ASSERT_EQ(eth_initiatednc(work(), p.data(), reply, 0, &err, &dno, &ddata), 256);
    EXPECT_STREQ(reply, "O1234");
    EXPECT_EQ(eth_terminatednc(work(), 0, &err, &dno, &ddata), 0);

    // A malformed program upload target: 5 with detail 1; a download starts.
    EXPECT_EQ(start_upload("Q1"), -1);
    EXPECT_EQ(err, 5);
    EXPECT_EQ(dno, 1);
    EXPECT_EQ(start_download("Q1"), 256);
    EXPECT_EQ(eth_abortdownload(work(), 0, &err, &dno, &ddata), 0);
    // A target whose NUL does not come within 256 bytes is not read further.
    std::vector<uint8_t> unbounded = {0, 0, 0, 1};
    unbounded.insert(unbounded.end(), 256, 'N');
    unbounded.push_back(0);
    uint8_t r4[4];
    EXPECT_EQ(eth_initiatedownload(work(), unbounded.data(), r4, 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 5);
    // A name past 63 characters is refused, not cut.
    EXPECT_EQ(start_upload("S0:" + std::string(64, 'P') + ";", gateway::kFlashFileType), -1);
    EXPECT_EQ(err, 5);
}

TEST_F(GatewayStreamTest, TheDncStateWords) {
    sim::transfer_sim(node()).set_dnc_state(node(), 3);
    sim::transfer_sim(node()).set_dnc_error(node(), -2);
    uint16_t state = 0, error = 0;
    const int32_t r = gateway::gateway_guarded(handle(), words(), [&](LibHandle* w) {
        return gateway::read_gateway_dnc_state(w, &state, &error, words());
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(static_cast<int16_t>(error), -2);
}

TEST_F(GatewayStreamTest, ALengthZeroSegmentSendsNothing) {
    ASSERT_EQ(start_download("O1"), 256);
    node().mailboxes.clear_request_log();
    EXPECT_EQ(eth_downloadsegment(work(), nullptr, 0, 0, &err, &dno, &ddata), 0);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(node().mailboxes.request_log().empty());
    EXPECT_EQ(eth_abortdownload(work(), 0, &err, &dno, &ddata), 0);
}

// A peer relaying its steps out of order: an entry of the other direction
// refuses (err 1) and touches neither the caller's buffers, the controller
// nor the open transfer; so does a start refused while a transfer is open.
TEST_F(GatewayStreamTest, EntriesOfTheOtherDirectionTouchNothing) {
    const std::string text = program_text(1234, 600);
    ASSERT_EQ(start_download("O1234"), 256);
    ASSERT_EQ(segment(text), 0);
    ASSERT_EQ(eth_terminatedownload(work(), 0, &err, &dno, &ddata), 0);

    ASSERT_EQ(start_upload("O1234"), 256);
    node().mailboxes.clear_request_log();
    const std::vector<uint8_t> data(64, 'D');
    std::vector<uint8_t> given = data;
    EXPECT_EQ(eth_downloadsegment(work(), given.data(), 64, 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(given, data);
    EXPECT_EQ(eth_abortdownload(work(), 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(eth_terminatedownload(work(), 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 1);
    EXPECT_TRUE(node().mailboxes.request_log().empty());
    // A second start while the upload is open is refused and keeps it.
    EXPECT_EQ(start_download("O1235"), -1);
    std::string up;
    int32_t more = 1;
    for (int calls = 0; more == 1 && calls < 100; ++calls) {
        uint8_t b[gateway::kUploadSegmentBytes];
        const int32_t n = eth_uploadsegment(work(), b, 0, &more, &err, &dno, &ddata);
        ASSERT_GE(n, 0) << err;
        up.append(reinterpret_cast<const char*>(b), static_cast<size_t>(n));
    }
    EXPECT_EQ(up, "%\n" + text + "%");

    ASSERT_EQ(start_download("O55"), 256);
    node().mailboxes.clear_request_log();
    PlacedBuffer b(gateway::kUploadSegmentBytes, 0);
    more = 7;
    EXPECT_EQ(eth_uploadsegment(work(), b.data(), 0, &more, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(more, 0);
    EXPECT_TRUE(std::all_of(b.storage.begin(), b.storage.end(), [](uint8_t v) { return v == 0xEE; }));
    EXPECT_EQ(eth_abortupload(work(), 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 1);
    EXPECT_TRUE(node().mailboxes.request_log().empty());
    EXPECT_EQ(store().find_number(0, 55), nullptr);  // no end marker went down
    EXPECT_EQ(start_upload("O1234"), -1);
    const std::string small = program_text(55, 100);
    ASSERT_EQ(segment(small), 0);
    ASSERT_EQ(eth_terminatedownload(work(), 0, &err, &dno, &ddata), 0);
    ASSERT_NE(store().find_number(0, 55), nullptr);
    EXPECT_EQ(store().find_number(0, 55)->text, small);
}

TEST_F(GatewayStreamTest, EntriesWithoutATransferRefuse) {
    uint8_t b[1450];
    int32_t more = 7;
    EXPECT_EQ(segment("O1\n"), -1);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(eth_abortdownload(work(), 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(eth_terminatedownload(work(), 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(eth_uploadsegment(work(), b, 0, &more, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(eth_abortupload(work(), 0, &err, &dno, &ddata), -1);
    EXPECT_EQ(err, 1);

    // eth_workinit clears hooks an earlier start left; after eth_exit the
    // area has no node.
    ASSERT_EQ(start_download("O1"), 256);
    ASSERT_EQ(eth_abortdownload(work(), 0, &err, &dno, &ddata), 0);
    ASSERT_EQ(eth_exit(work(), 0, &err, &dno, &ddata), 0);
    EXPECT_EQ(segment("O1\n"), -1);
    EXPECT_EQ(err, static_cast<uint16_t>(-8));
    ASSERT_EQ(eth_workinit(work(), 0, 0, &err, &dno, &ddata), 432);
    EXPECT_EQ(handle()->pGatewaySegmentFn, nullptr);
    EXPECT_EQ(handle()->pGatewayEndFn, nullptr);
    EXPECT_EQ(handle()->pGatewayEndOfData, nullptr);
}

// Segment loops over scripted hooks.
struct Script {
    std::vector<int16_t> answers;  // one per segment call; the last repeats
    uint32_t take = 0xFFFFFFFF;    // bytes taken or delivered per accepted call
    int16_t end_result = 0;
    int calls = 0, ends = 0;
    uint8_t end_of_data = 0;
    uint32_t deliver_total = 0xFFFFFFFF;  // upload: the end comes after this many bytes
    uint32_t delivered = 0;
    bool fill = false;  // an upload: the segment writes what it delivers
};
Script* script = nullptr;

int16_t scripted_segment(LibHandle*, uint32_t* n, void* data) {
    Script& s = *script;
    const int16_t r = s.answers[std::min<size_t>(s.calls, s.answers.size() - 1)];
    ++s.calls;
    if (r != 0 && r != -2) {
        *n = 0;
        return r;
    }
    uint32_t k = std::min(*n, s.take);
    k = std::min(k, s.deliver_total - s.delivered);
    if (s.fill) std::memset(data, 'a', k);
    s.delivered += k;
    if (s.delivered >= s.deliver_total) s.end_of_data = 1;
    *n = k;
    return r;
}
int16_t scripted_end(LibHandle*) {
    ++script->ends;
    return script->end_result;
}

class GatewaySegmentTest : public OpenGatewayTest {
   protected:
    void hooks(Script& s, bool end_byte = false, bool upload = false) {
        script = &s;
        s.fill = upload;
        gateway::store_stream_hooks(handle(), {scripted_segment, scripted_end, end_byte ? &s.end_of_data : nullptr,
                                               upload ? gateway::StreamDirection::Upload
                                                      : gateway::StreamDirection::Download});
    }
};

TEST_F(GatewaySegmentTest, DownloadSegmentsWaitForTheControllerAndReportTheSegmentsError) {
    Script s{{10, 10, 0}};
    hooks(s);
    EXPECT_EQ(eth_downloadsegment(work(), "abcdef", 0, 0, &err, &dno, &ddata), 0);
    EXPECT_EQ(s.calls, 0);
    const uint32_t t0 = plat::tick_ms();
    EXPECT_EQ(eth_downloadsegment(work(), "abcdef", 6, 0, &err, &dno, &ddata), 0);
    EXPECT_EQ(s.calls, 3);
    EXPECT_EQ(s.ends, 0);
    EXPECT_GE(plat::tick_ms() - t0, 8u);
    EXPECT_EQ(err, 0);

    struct Case {
        int16_t segment, end, err;
    } cases[] = {{7, 0, 7}, {7, 3, 3}, {-2, 0, static_cast<int16_t>(-2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        Script f{{c.segment}};
        f.end_result = c.end;
        hooks(f);
        EXPECT_EQ(eth_downloadsegment(work(), "abc", 3, 0, &err, &dno, &ddata), -1);
        EXPECT_EQ(static_cast<int16_t>(err), c.err);
        EXPECT_EQ(f.ends, 1);
    }
}

TEST_F(GatewaySegmentTest, UploadSegmentsStopForRoomEndNormallyOrFail) {
    uint8_t b[1450];
    int32_t more = 9;
    {
        Script s{{10, 0}, 600};  // 600, 600, then room 250: more
        hooks(s, false, true);
        EXPECT_EQ(eth_uploadsegment(work(), b, 0, &more, &err, &dno, &ddata), 1200);
        EXPECT_EQ(more, 1);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(s.ends, 0);
    }
    {
        Script s{{0, -2}, 300};  // the normal end brings the last bytes
        hooks(s, false, true);
        EXPECT_EQ(eth_uploadsegment(work(), b, 0, &more, &err, &dno, &ddata), 600);
        EXPECT_EQ(more, 0);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(s.ends, 1);
    }
    {
        Script s{{0}, 100};  // the segment marks the end of the data after 250 bytes
        s.deliver_total = 250;
        hooks(s, true, true);
        EXPECT_EQ(eth_uploadsegment(work(), b, 0, &more, &err, &dno, &ddata), 250);
        EXPECT_EQ(more, 0);
        EXPECT_EQ(s.calls, 3);
        EXPECT_EQ(s.ends, 1);
    }
    struct Case {
        int16_t segment, end, err;
    } cases[] = {{7, 0, 7}, {7, 3, 3}};
    for (const Case& c : cases) {
        Script f{{c.segment}};
        f.end_result = c.end;
        hooks(f, false, true);
        EXPECT_EQ(eth_uploadsegment(work(), b, 0, &more, &err, &dno, &ddata), -1);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(more, 0);
    }
}

}  // namespace
}  // namespace gatewaytest

namespace gatewaytest {
namespace {

using testsupport::GatewayErrors;

// The stream entries through the link-fault sweep, each inside a whole
// transfer.
class GatewayStreamSweepTest : public GatewayTest {
   protected:
    void SetUp() override {
        GatewayTest::SetUp();
        sim::NodeSim& n = ctrl().nodes[0];
        sim::flash_sim(n).add_tables(n);
        sim::flash_sim(n).files.push_back(sim::make_flash_file("SWEEP", 1, 2));
        sim::flash_sim(n).publish(n);
        sim::transfer_sim(n).add_dnc_area(n);
        sim::program_store(n).add_program(0, 5).text = program_text(5, 1800);
        snapshot = sim::program_store(n);
    }
    // Each run starts from the same controller, with no request left pending.
    void restore() {
        sim::NodeSim& n = ctrl().nodes[0];
        sim::program_store(n) = snapshot;
        sim::transfer_sim(n).set_dnc_state(n, 1);
        sim::transfer_sim(n).set_dnc_indexes(n, 0, 0);
    }
    void sweep(const testsupport::GatewayRun& run, testsupport::GatewaySweepOptions o = {}) {
        o.reset = [this] {
            ctrl().nodes[0].mailboxes.answer_all(ctrl().nodes[0]);
            restore();
        };
        testsupport::gateway_link_fault_sweep(*lib, [&](GatewayWorkArea* w, GatewayErrors& e) {
            restore();
            return run(w, e);
        }, o);
    }
    sim::ProgramStore snapshot;
    static int32_t upload_all(GatewayWorkArea* w, GatewayErrors& e, uint16_t type, const std::string& target) {
        const auto p = packet(type, 1, target);
        uint8_t reply[4];
        int32_t r = eth_initiateupload(w, p.data(), reply, 0, &e.err, &e.detail_no, &e.detail_data);
        if (r < 0) return r;
        std::vector<uint8_t> b(1450);
        int32_t more = 1;
        while (more == 1) {
            r = eth_uploadsegment(w, b.data(), 0, &more, &e.err, &e.detail_no, &e.detail_data);
            if (r < 0) return r;
        }
        return 0;
    }
};

TEST_F(GatewayStreamSweepTest, TheStartsRequests) {
    ASSERT_EQ(init(), 360);
    auto start = [this](bool up, uint16_t type, const std::string& target) {
        return [this, up, type, target](uint16_t) -> int16_t {
            const auto p = packet(type, 1, target);
            uint8_t reply[16];
            const int32_t r = up ? eth_initiateupload(work(), p.data(), reply, 0, &err, &dno, &ddata)
                                 : eth_initiatedownload(work(), p.data(), reply, 0, &err, &dno, &ddata);
            // Each transfer ends again; the early ends of flash and SRAM report 5.
            if (up) eth_abortupload(work(), 0, &err, &dno, &ddata);
            else eth_abortdownload(work(), 0, &err, &dno, &ddata);
            return static_cast<int16_t>(r);
        };
    };
    auto text = [](const char* t) { return std::vector<uint8_t>(t, t + std::strlen(t)); };
    auto dnc = [this](uint16_t) -> int16_t {
        const auto p = packet(0, 1, "");
        char reply[16];
        const int32_t r = eth_initiatednc(work(), p.data(), reply, 0, &err, &dno, &ddata);
        eth_abortdnc(work(), 0, &err, &dno, &ddata);
        return static_cast<int16_t>(r);
    };
    testsupport::expect_requests(
        ctrl(), 0,
        {
            {"download O1", start(false, 0, "O1"), {{1, 0x2011, {0, 0, 0}, 4, 0}}, 256},
            {"download by name", start(false, 0, "N?NAMED"), {{1, 0x20EE, {0, 0, 0}, 4, 5, text("NAMED")}}, 256},
            {"upload of all programs", start(true, 0, "O-9999"), {{1, 0x200F, {0, 0, 0}, 4, 0}}, 256},
            {"upload of a range", start(true, 0, "O5-O9"), {{1, 0x205D, {5, 9, 0}, 4, 0}}, 256},
            {"upload by name", start(true, 0, "N?O5"), {{1, 0x20ED, {0, 0, 0}, 4, 2, text("O5")}}, 256},
            {"SRAM backup", start(true, gateway::kSramBackupType, ":x;"), {{1, 0x216F, {0, 0, 0}, 4, 0}}, 256},
            // The flash service and the DNC ring work through memory alone.
            {"flash-ROM file get", start(true, gateway::kFlashFileType, "S0:SWEEP;"), {}, 256},
            {"flash-ROM file put", start(false, gateway::kFlashFileType, "S0:NEW;"), {}, 256},
            {"DNC", dnc, {}, 256},
        });
}

TEST_F(GatewayStreamSweepTest, Download) {
    const std::string text = program_text(77, 900);
    sweep([&](GatewayWorkArea* w, GatewayErrors& e) {
        const auto p = packet(0, 1, "O77");
        uint8_t reply[4];
        int32_t r = eth_initiatedownload(w, p.data(), reply, 0, &e.err, &e.detail_no, &e.detail_data);
        if (r < 0) return r;
        r = eth_downloadsegment(w, text.data(), static_cast<uint16_t>(text.size()), 0, &e.err, &e.detail_no, &e.detail_data);
        if (r < 0) return r;
        return eth_terminatedownload(w, 0, &e.err, &e.detail_no, &e.detail_data);
    });
}

TEST_F(GatewayStreamSweepTest, AbortedDownload) {
    sweep([&](GatewayWorkArea* w, GatewayErrors& e) {
        const auto p = packet(0, 1, "N?X");
        uint8_t reply[4];
        const int32_t r = eth_initiatedownload(w, p.data(), reply, 0, &e.err, &e.detail_no, &e.detail_data);
        if (r < 0) return r;
        return eth_abortdownload(w, 0, &e.err, &e.detail_no, &e.detail_data);
    });
}

TEST_F(GatewayStreamSweepTest, ProgramUpload) {
    sweep([&](GatewayWorkArea* w, GatewayErrors& e) { return upload_all(w, e, 0, "O5"); });
}

TEST_F(GatewayStreamSweepTest, FlashFileUpload) {
    testsupport::GatewaySweepOptions o;
    o.stride = 397;
    sweep([&](GatewayWorkArea* w, GatewayErrors& e) {
        return upload_all(w, e, gateway::kFlashFileType, "S0:SWEEP;");
    }, o);
}

TEST_F(GatewayStreamSweepTest, FlashFileDownloadAndUploadAbort) {
    sweep([&](GatewayWorkArea* w, GatewayErrors& e) {
        const auto p = packet(gateway::kFlashFileType, 1, "S0:NEW;");
        uint8_t reply[4];
        int32_t r = eth_initiatedownload(w, p.data(), reply, 0, &e.err, &e.detail_no, &e.detail_data);
        if (r < 0) return r;
        r = eth_abortdownload(w, 0, &e.err, &e.detail_no, &e.detail_data);
        if (r < 0 && e.err != 5) return r;
        const auto q = packet(gateway::kFlashFileType, 1, "S0:SWEEP;");
        r = eth_initiateupload(w, q.data(), reply, 0, &e.err, &e.detail_no, &e.detail_data);
        if (r < 0) return r;
        r = eth_abortupload(w, 0, &e.err, &e.detail_no, &e.detail_data);
        return r < 0 && e.err == 5 ? 0 : r;
    });
}

TEST_F(GatewayStreamSweepTest, Dnc) {
    const std::string text = "O1234\nG01 X1.\nM30\n%";
    sweep([&](GatewayWorkArea* w, GatewayErrors& e) {
        const auto p = packet(0, 1, "");
        char reply[16];
        int32_t r = eth_initiatednc(w, p.data(), reply, 0, &e.err, &e.detail_no, &e.detail_data);
        if (r < 0) return r;
        r = eth_dncsegment(w, text.data(), static_cast<uint16_t>(text.size()), 0, &e.err, &e.detail_no, &e.detail_data);
        if (r < 0) return r;
        return eth_abortdnc(w, 0, &e.err, &e.detail_no, &e.detail_data);
    });
}

}  // namespace
}  // namespace gatewaytest
