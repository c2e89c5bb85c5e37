// Every transfer, DNC, punch and read export meets a link that fails at
// each of its driver calls.
#include <gtest/gtest.h>

#include <functional>

#include "tests/transfer/transfer_fixture.h"

namespace {

using transfer_test::TransferTest;
using ExportRun = std::function<int16_t(uint16_t)>;

const std::string& kText = transfer_test::kSmallProgram;

// Runs the calls in order and gives the first result that is not 0.
template <typename... Calls>
int16_t first_failure(Calls... calls) {
    int16_t r = 0;
    ((r == 0 ? (r = calls(), 0) : 0), ...);
    return r;
}

using transfer_test::collect;
int16_t send(uint16_t h, int16_t (*data)(uint16_t, int32_t*, const char*)) { return transfer_test::send_small(h, data); }
int16_t receive(uint16_t h, int16_t (*data)(uint16_t, int32_t*, char*)) { return transfer_test::receive_some(h, data); }

class SweepTest : public TransferTest {
   protected:
    void SetUp() override {
        TransferTest::SetUp();
        cnc_freelibhndl(handle);
        tsim().add_dnc_area(node());
        store().add_program(0, 1).text = kText;
        store().add_program(0, 5).text = "O5\nM30\n";
        tsim().files["F"] = "O5\nM30\n%\n";
        tsim().files[""] = "O5\nM30\n%\n";
        snapshot = store();
    }
    void TearDown() override {
        handle = open();
        TransferTest::TearDown();
    }
    // Each run starts from the same controller.
    void restore() {
        store() = snapshot;
        tsim().set_dnc_state(node(), 1);
        tsim().set_dnc_indexes(node(), 0, 0);
        selector(0);
    }
    void sweep(const std::vector<ExportRun>& runs, int16_t expected = 0) {
        testsupport::SweepOptions options;
        options.expected = expected;
        options.reset = [this] {
            mailboxes().answer_all(node());
            restore();
        };
        for (size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "run " << i);
            testsupport::link_fault_sweep(*lib, [&](uint16_t h) {
                restore();
                return runs[i](h);
            }, options);
        }
    }
    sim::ProgramStore snapshot;
};

TEST_F(SweepTest, Streams) {
    sweep({
        [](uint16_t h) { return first_failure([&] { return cnc_dwnstart3(h, 0); }, [&] { return send(h, cnc_download3); },
                                              [&] { return cnc_dwnend3(h); }); },
        [](uint16_t h) { return first_failure([&] { return cnc_dwnstart3m(h, 0, 1); }, [&] { return send(h, cnc_download3m); },
                                              [&] { return cnc_dwnend3m(h, 1); }); },
        [](uint16_t h) { return first_failure([&] { return cnc_dwnstart4(h, 0, "O1"); }, [&] { return send(h, cnc_download4); },
                                              [&] { return cnc_dwnend4(h); }); },
        [](uint16_t h) { return first_failure([&] { return cnc_upstart3(h, 0, 1, 1); }, [&] { return receive(h, cnc_upload3); },
                                              [&] { return cnc_upend3(h); }); },
        [](uint16_t h) { return first_failure([&] { return cnc_upstart4(h, 0, "O1"); }, [&] { return receive(h, cnc_upload4); },
                                              [&] { return cnc_upend4(h); }); },
        [](uint16_t h) { return first_failure([&] { return cnc_vrfstart(h); },
                                              [&] { return cnc_cverify(h, kText.data(), static_cast<int16_t>(kText.size())); },
                                              [&] { return cnc_vrfend(h); }); },
        [](uint16_t h) { return first_failure([&] { return cnc_vrfstart(h); },
                                              [&] { return cnc_verify(h, kText.data(), static_cast<int16_t>(kText.size())); },
                                              [&] { return cnc_vrfend(h); }); },
        [](uint16_t h) { return first_failure([&] { return cnc_vrfstart4(h, "O1"); }, [&] { return send(h, cnc_verify4); },
                                              [&] { return cnc_vrfend4(h); }); },
        [](uint16_t h) {
            CncUploadRecord rec;
            uint16_t a = 10, b = 10;
            return first_failure([&] { return cnc_upstart(h, 1); }, [&] { const int16_t r = cnc_cupload(h, &rec, &a); return r == 10 ? 0 : r; },
                                 [&] { const int16_t r = cnc_upload(h, &rec, &b); return r == -2 ? 0 : r; },
                                 [&] { return cnc_upend(h); });
        },
        [](uint16_t h) {
            CncUploadRecord rec;
            uint16_t a = 10;
            return first_failure([&] { return cnc_upstarto8(h, 1); },
                                 [&] { const int16_t r = cnc_upload(h, &rec, &a); return r == -2 ? 0 : r; },
                                 [&] { return cnc_upend(h); });
        },
        [](uint16_t h) { return first_failure([&] { return cnc_dwnstart(h); },
                                              [&] { return cnc_cdownload(h, kText.data(), static_cast<int16_t>(kText.size())); },
                                              [&] { return cnc_download(h, "N1\n", 3); }, [&] { return cnc_dwnend(h); }); },
    });
}

TEST_F(SweepTest, Dnc) {
    sweep({
        [](uint16_t h) {
            char name[16];
            uint32_t n = 5;
            return first_failure([&] { return cnc_dncstart2(h, name); }, [&] { return cnc_dnc2(h, &n, "G00X1"); },
                                 [&] { return cnc_dncend2(h, -1); });
        },
        [](uint16_t h) {
            CncDncDiagnosisData d;
            return cnc_rddncdgndt(h, &d);
        },
    });
}

TEST_F(SweepTest, PunchAndRead) {
    sweep({
        [](uint16_t h) { return cnc_punch_prog(h, 1); },
        [](uint16_t h) { return cnc_punch_prog2(h, 1, "F2"); },
        [](uint16_t h) { return cnc_punch_prog_bg(h, 0xFFFFFFFF); },
        [](uint16_t h) { return cnc_punch_prog2_bg(h, 5, "F2"); },
        [](uint16_t h) { return cnc_punch_prog3(h, "O1,O5", "F2"); },
        [](uint16_t h) { return cnc_punch_prog3_bg(h, "O5", "F2"); },
        [](uint16_t h) {
            uint16_t result = 0;
            return first_failure([&] { return cnc_start_async_punch_prog3(h, nullptr, "F2"); },
                                 [&] { return collect([&] { return cnc_end_async_punch_prog3(h, nullptr, &result); }); });
        },
        [](uint16_t h) {
            uint16_t result = 0;
            return first_failure([&] { return cnc_start_async_punch_prog3_bg(h, "O5", "F2"); },
                                 [&] { return collect([&] { return cnc_end_async_punch_prog3_bg(h, "O5", &result); }); });
        },
        [](uint16_t h) { return cnc_pdf_punch(h, 0, "O5", "F2"); },
        [](uint16_t h) { return cnc_pdf_punch_bg(h, 1, "O5", "F2"); },
        [](uint16_t h) {
            uint16_t result = 0;
            return first_failure([&] { return cnc_start_async_pdf_punch(h, 0, "O5", "F2"); },
                                 [&] { return collect([&] { return cnc_end_async_pdf_punch(h, &result); }); });
        },
        [](uint16_t h) { return cnc_read_prog(h, 0xFFFFFFFF); },
        [](uint16_t h) { return cnc_read_prog2(h, 5, "F"); },
        [](uint16_t h) {
            char answer[248];
            return cnc_read_prog2_bg(h, 0xFFFFFFFF, "F", answer);
        },
        [](uint16_t h) {
            char answer[248];
            return cnc_read_prog_bg(h, 5, answer);
        },
        [](uint16_t h) { return cnc_read_prog3(h, "O5", "F"); },
        [](uint16_t h) {
            char answer[280];
            return cnc_read_prog3_bg(h, "O5", "F", answer);
        },
        [](uint16_t h) {
            uint16_t result = 0;
            return first_failure([&] { return cnc_start_async_read_prog3(h, "O5", "F"); },
                                 [&] { return collect([&] { return cnc_end_async_read_prog3(h, "O5", &result); }); });
        },
        [](uint16_t h) {
            uint16_t result = 0;
            char answer[40];
            return first_failure([&] { return cnc_start_async_read_prog3_bg(h, nullptr, "F"); },
                                 [&] { return collect([&] { return cnc_end_async_read_prog3_bg(h, nullptr, answer, &result); }); });
        },
        [](uint16_t h) { return cnc_pdf_read(h, "O5", "F"); },
        [](uint16_t h) { return cnc_pdf_read_bg(h, "O5", "F"); },
        [](uint16_t h) {
            uint16_t result = 0;
            return first_failure([&] { return cnc_start_async_pdf_read(h, "O5", "F"); },
                                 [&] { return collect([&] { return cnc_end_async_pdf_read(h, &result); }); });
        },
        [this](uint16_t h) {
            uint16_t result = 0;
            selector(1);
            return first_failure([&] { return cnc_start_async_read_prog3(h, nullptr, "F"); },
                                 [&] { return cnc_stop_async_read_punch(h); },
                                 [&] { return collect([&] { return cnc_end_async_read_prog3(h, nullptr, &result); }); });
        },
        [](uint16_t h) { return cnc_verify_prog(h, "O5", "F"); },
        [](uint16_t h) { return cnc_verify_prog_bg(h, "", "F"); },
        [](uint16_t h) { return first_failure([&] { return cnc_punch_data(h, 2, "D"); }, [&] { return cnc_read_data(h, 2, "D"); }); },
    });
}

class DataPunchSweepTest : public SweepTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        sim::NodeModel model;
        model.transfer_selector = 1;
        rebuild(model);
        handle = 0;
    }
    void TearDown() override {
        handle = open();
        TransferTest::TearDown();
    }
};

TEST_F(DataPunchSweepTest, DataPunch) {
    sweep({
        [this](uint16_t h) {
            selector(1);
            uint32_t a = 0, b = 0;
            uint16_t result = 0;
            return first_failure([&] { return cnc_punch_data_start(h, 1, 2, 3, "TEXT"); },
                                 [&] { return collect([&] { return cnc_punch_data_end(h, &a, &b, &result); }); });
        },
    });
}

}  // namespace
