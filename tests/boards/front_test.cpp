// What every board export shares: the capability test, refusals of
// arguments, records left alone by a failed call, and the link-fault sweep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "src/platform/platform.h"
#include "tests/boards/board_fixture.h"
#include "tests/support/capability.h"
#include "tests/boards/exports.h"
#include "tests/boards/ethernet_profibus_exports.h"

namespace {

using boardtest::BoardTest;
using boardtest::ExportCase;
using boardtest::Records;

bool board_touched(const sim::Controller& c) {
    for (const sim::Transfer& t : c.log) {
        if ((t.address & 0x80000000u) != 0 && ((t.address >> 26) & 0x1F) == sim::kBoardSpace) return true;
    }
    return false;
}

TEST_F(BoardTest, WithoutTheCapabilityEveryExportGivesSixEvenWithNullRecords) {
    h->dwExtFunc = 0;
    Records r;
    std::vector<ExportCase> cases = boardtest::all_exports(r);
    for (ExportCase& c : boardtest::null_record_exports()) cases.push_back(c);
    boardtest::EthPbRecords more;
    for (ExportCase& c : boardtest::ethernet_profibus_exports(more)) cases.push_back(c);
    for (ExportCase& c : boardtest::ethernet_profibus_null_records()) cases.push_back(c);
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        log_transfers();
        EXPECT_EQ(c.call(handle), 6);
        EXPECT_FALSE(board_touched(ctrl()));
    }
    EXPECT_TRUE(server.log.empty());

    // Every export has its row in the capability table, and the row says so.
    h->dwExtFunc = 1;
    std::vector<ExportCase> rows = boardtest::null_record_exports();
    for (const ExportCase& c : boardtest::all_exports(r)) {
        if (c.name.find("clr") != std::string::npos || c.name == "dns_restart" || c.name == "usb_format_start") {
            rows.push_back(c);
        }
    }
    for (const ExportCase& c : boardtest::ethernet_profibus_exports(more)) rows.push_back(c);
    std::vector<testsupport::CapabilityCase> capability;
    for (const ExportCase& c : rows) capability.push_back({c.name.c_str(), c.call});
    testsupport::expect_capability_rows(ctrl(), handle, "boards", capability);
    EXPECT_TRUE(server.log.empty());
}

TEST_F(BoardTest, NullRecordsAreRefusedBeforeAnyBoardTraffic) {
    for (const ExportCase& c : boardtest::null_record_exports()) {
        SCOPED_TRACE(c.name);
        log_transfers();
        EXPECT_EQ(c.call(handle), 5);
        EXPECT_FALSE(board_touched(ctrl()));
    }
    EXPECT_TRUE(server.log.empty());
}

TEST_F(BoardTest, RefusedArgumentsSetTheirDetailPairWithoutTakingTheBoardLock) {
    Records r;
    const struct {
        const char* name;
        std::function<int16_t()> call;
        uint16_t data_number;
    } cases[] = {
        {"dnm kind 0", [&] { return dnm_rdparam(handle, 0, 0, &r.dnm_param); }, 1},
        {"dnm kind 3", [&] { return dnm_rdparam(handle, 3, 0, &r.dnm_param); }, 1},
        {"dnm kind 2, node 64", [&] { return dnm_rdparam(handle, 2, 64, &r.dnm_param); }, 1},
        {"dnm kind -2, node -1", [&] { return dnm_rdparam(handle, -2, -1, &r.dnm_param); }, 1},
        {"dnm write kind 2, node 64", [&] { return dnm_wrparam(handle, 2, 64, &r.dnm_prefix, &r.dnm_param); }, 1},
        {"dnm node info -1", [&] { return dnm_rdnodeinfo(handle, -1, &r.dnm_node); }, 1},
        {"dnm node info 64", [&] { return dnm_rdnodeinfo(handle, 64, &r.dnm_node); }, 1},
        {"flnt node 0", [&] { return flnt_rdnodeinfo(handle, 0, &r.flnt_node); }, 201},
        {"flnt node 255", [&] { return flnt_rdnodeinfo(handle, 255, &r.flnt_node); }, 201},
        {"flnt msg all bad", [&] { return flnt_rdmsg(handle, 2, 250, 16, &r.flnt_message); }, 301},
        {"flnt msg first -1", [&] { return flnt_rdmsg(handle, -1, 0, 1, &r.flnt_message); }, 301},
        {"flnt msg second 250", [&] { return flnt_rdmsg(handle, 1, 250, 1, &r.flnt_message); }, 302},
        {"flnt msg second -1, third 0", [&] { return flnt_rdmsg(handle, 0, -1, 0, &r.flnt_message); }, 302},
        {"flnt msg third 16", [&] { return flnt_rdmsg(handle, 0, 0, 16, &r.flnt_message); }, 303},
        {"flnt msg third 0", [&] { return flnt_rdmsg(handle, 0, 0, 0, &r.flnt_message); }, 303},
        {"usb info port 0", [&] { return usb_rdinfo(handle, 0, &r.usb_info); }, 7},
        {"usb info port 2", [&] { return usb_rdinfo(handle, 2, &r.usb_info); }, 7},
        {"usb format port 2", [&] { return usb_format_start(handle, 2); }, 7},
        {"usb format result port 0", [&] { return usb_format_result(handle, 0, &r.usb_format); }, 7},
        {"usb log port 2, all bad", [&] { return usb_rdlog(handle, 2, 300, 16, &r.usb_log); }, 4},
        {"usb log start 300", [&] { return usb_rdlog(handle, 1, 300, 1, &r.usb_log); }, 5},
        {"usb log start -1", [&] { return usb_rdlog(handle, 1, -1, 0, &r.usb_log); }, 5},
        {"usb log count 16", [&] { return usb_rdlog(handle, 1, 0, 16, &r.usb_log); }, 6},
        {"usb log count 0", [&] { return usb_rdlog(handle, 1, 0, 0, &r.usb_log); }, 6},
    };
    // Another party holds the board lock: a refusal that took it would wait
    // until the holder gives up.
    plat::NamedMutex* m = frame::lib_mutex(0, 7, 1);
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        if (plat::mutex_wait(m, 1000) != plat::WaitResult::Acquired) return;
        held = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        plat::mutex_release(m);
    });
    while (!held.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h->DetailError = LibDetailError{0, 0};
        log_transfers();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.call(), 5);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(detail(), (CncDetailError{2, c.data_number}));
        EXPECT_FALSE(board_touched(ctrl()));
    }
    done = true;
    holder.join();
    EXPECT_TRUE(server.log.empty());
    // The refusals wrote nothing into the records either.
    Records untouched;
    EXPECT_EQ(std::memcmp(&r, &untouched, sizeof r), 0);
}

TEST_F(BoardTest, AFailedExchangeLeavesEveryRecordAsItWas) {
    sim::BoardReply failure = sim::board_reply(std::vector<uint8_t>(2016, 0x77), 3);
    for (const bool time_out : {false, true}) {
        SCOPED_TRACE(time_out ? "no answer" : "board result 3");
        if (time_out) {
            server.entries.clear();
            server.fallback = nullptr;
            for (uint16_t f : {0x0301, 0x0302, 0x0303, 0x0304, 0x0305, 0x0307, 0x0308, 0x0309, 0x030A, 0x0401, 0x0402,
                               0x0403, 0x0404, 0x0405, 0x0406, 0x0407, 0x0501, 0x0502, 0x0503, 0x0504, 0x0701, 0x0702,
                               0x0703, 0x0704, 0x0705}) {
                server.on(f, nullptr, sim::BoardPolicy{1, false, 0, true});
            }
        } else {
            answer_all_with(failure);
        }
        Records r;
        r.usb_format = 0x1234;
        for (const ExportCase& c : boardtest::all_exports(r)) {
            SCOPED_TRACE(c.name);
            // A request whose answer never came keeps its block taken: the
            // board restarts before the next one.
            if (time_out) server.free_blocks(ctrl(), 0);
            EXPECT_EQ(c.call(handle), time_out ? -6 : -7);
        }
        Records expected;
        expected.usb_format = 0;  // the one output written on failure
        EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
    }
}

TEST_F(BoardTest, ASuccessfulCallKeepsTheBoardsDetailWords) {
    sim::BoardReply reply = sim::board_reply(std::vector<uint8_t>(64, 1));
    reply.detail1 = 0x0102;
    reply.detail2 = 0x0304;
    answer_all_with(reply);
    DnmNodeTable table;
    ASSERT_EQ(dnm_rdnodetable(handle, &table), 0);
    CncDetailError e{};
    ASSERT_EQ(cnc_getdtailerr(handle, &e), 0);
    EXPECT_EQ(e, (CncDetailError{0x0102, 0x0304}));
}

// The link-fault sweep, one test per export (see the Ethernet and PROFIBUS
// sweep): each keeps its time of its own, and CTest spreads them over its jobs.
std::vector<std::string> board_exports(std::initializer_list<const char*> prefixes) {
    Records probe;
    std::vector<std::string> names;
    for (const ExportCase& c : boardtest::all_exports(probe)) {
        bool wanted = false;
        for (const char* p : prefixes) wanted = wanted || c.name.rfind(p, 0) == 0;
        if (wanted) names.push_back(c.name);
    }
    return names;
}

class BoardSweepTest : public BoardTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BoardSweepTest, LinkFaults) {
    cnc_freelibhndl(handle);
    handle = 0;
    Records r;
    testsupport::SweepOptions options;
    // The failed run gave the board lock back at once. It may have left
    // its request posted; the board is reset as a restarted board would be.
    options.reset = [this] {
        EXPECT_EQ(board_lock_holds(), 0u);
        server.free_blocks(ctrl(), 0);
    };
    size_t found = 0;
    for (const ExportCase& c : boardtest::all_exports(r)) {
        if (c.name != GetParam()) continue;
        ++found;
        testsupport::link_fault_sweep(*lib, c.call, options);
    }
    EXPECT_EQ(found, 1u);
}

std::string export_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(DeviceNetExports, BoardSweepTest, ::testing::ValuesIn(board_exports({"dnm_", "dns_"})),
                         export_name);
INSTANTIATE_TEST_SUITE_P(FlnetExports, BoardSweepTest, ::testing::ValuesIn(board_exports({"flnt_"})), export_name);
INSTANTIATE_TEST_SUITE_P(UsbExports, BoardSweepTest, ::testing::ValuesIn(board_exports({"usb_"})), export_name);

}  // namespace
