// Every transfer, DNC, punch and read export meets a link that fails at
// each of its driver calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/named_runs.h"
#include "tests/transfer/transfer_fixture.h"

namespace {

using transfer_test::TransferTest;
using testsupport::ExportRun;
using testsupport::NamedRun;

// A reference to the fixture's own string, so the streams offer exactly the bytes that SetUp()
// stores as program 1.
const std::string& kText = transfer_test::kSmallProgram;

// Runs the calls in order and gives the first result that is not 0.
template <typename... Calls>
int16_t first_failure(Calls... calls) {
    // The fold runs left to right and skips every call after the first nonzero result. With
    // results 0, -8 and 0 the third call is never made and -8 comes back. A failed data call
    // therefore also skips the end call, and the stream stays open until something else closes it.
    int16_t r = 0;
    ((r == 0 ? (r = calls(), 0) : 0), ...);
    return r;
}

using transfer_test::collect;
// Offers the 7 characters of the small program in one call. Only the return code comes back; the
// count the call leaves in its length argument is dropped.
int16_t send(uint16_t h, int16_t (*data)(uint16_t, int32_t*, const char*)) { return transfer_test::send_small(h, data); }
// Results -2 and 10 come back as 0 here, so first_failure() goes on to the end call after a normal
// upload. Other codes pass through and stop the run.
int16_t receive(uint16_t h, int16_t (*data)(uint16_t, int32_t*, char*)) { return transfer_test::receive_some(h, data); }

// Runs export rows under link_fault_sweep(). SetUp() builds one controller state and saves its
// program store, and restore() brings that state back around the runs. The runs use the handle the
// sweep passes them, not the fixture's `handle`, which stays freed between SetUp() and TearDown().
class SweepTest : public TransferTest {
   protected:
    void SetUp() override {
        TransferTest::SetUp();
        // The handle goes before the DNC area is added, the same order as in with_dnc(), since a
        // handle opened earlier may not see the area.
        cnc_freelibhndl(handle);
        tsim().add_dnc_area(node());
        store().add_program(0, 1).text = kText;
        store().add_program(0, 5).text = "O5\nM30\n";
        // Rows that read or verify a named file use F. Files are not part of the snapshot, so
        // restore() does not bring F back; rows that name an output write to F2 or D instead.
        tsim().files["F"] = "O5\nM30\n%\n";
        tsim().files[""] = "O5\nM30\n%\n";
        // Must come after both programs are added. A program added later would vanish at the first
        // restore().
        snapshot = store();
    }
    void TearDown() override {
        // SetUp() gave the handle up, so the base TearDown() gets a newly opened one.
        handle = open();
        TransferTest::TearDown();
    }
    // Each run starts from the same controller.
    void restore() {
        // Replaces the whole store, which undoes whatever a run changed before its link failed,
        // even if it got only halfway.
        store() = snapshot;
        tsim().set_dnc_state(node(), 1);
        tsim().set_dnc_indexes(node(), 0, 0);
        // Puts every run back on the class 1 commands. A row that needs class 3 has to set the
        // selector inside its own run, because a value set before sweep() is overwritten here.
        selector(0);
    }
    void sweep(const ExportRun& run, int16_t expected = 0) {
        testsupport::SweepOptions options;
        options.expected = expected;
        options.reset = [this] {
            // Pending mailbox calls are answered before the restore, so that anything they still
            // change is overwritten. In the other order their effects would carry over into the
            // next run.
            mailboxes().answer_all(node());
            restore();
        };
        testsupport::link_fault_sweep(*lib, [&](uint16_t h) {
            restore();
            return run(h);
        }, options);
    }
    // Filled only by SweepTest::SetUp(). A derived fixture that skips that method restores a
    // default-constructed store.
    sim::ProgramStore snapshot;

   public:
    // The rows, each an export or the run of calls it belongs to; `t` is the
    // test they run in (the rows that set the selector use it).
    static std::vector<NamedRun> streams(SweepTest* t);
    static std::vector<NamedRun> dnc(SweepTest* t);
    // Being a member lets its rows reach the protected selector() through `t`. Building the rows
    // only copies the pointer, so `t` may be null until a row that uses it is run.
    static std::vector<NamedRun> punch_and_read(SweepTest* t);
};

// The parameter is unused but keeps the signature equal to that of the other row functions, which
// all_exports() calls through one pointer type.
std::vector<NamedRun> SweepTest::streams(SweepTest*) {
    return {
        {"cnc_download3", [](uint16_t h) {
             return first_failure([&] { return cnc_dwnstart3(h, 0); }, [&] { return send(h, cnc_download3); },
                                  [&] { return cnc_dwnend3(h); });
         }},
        {"cnc_download3m", [](uint16_t h) {
             return first_failure([&] { return cnc_dwnstart3m(h, 0, 1); }, [&] { return send(h, cnc_download3m); },
                                  [&] { return cnc_dwnend3m(h, 1); });
         }},
        {"cnc_download4", [](uint16_t h) {
             return first_failure([&] { return cnc_dwnstart4(h, 0, "O1"); }, [&] { return send(h, cnc_download4); },
                                  [&] { return cnc_dwnend4(h); });
         }},
        {"cnc_upload3", [](uint16_t h) {
             return first_failure([&] { return cnc_upstart3(h, 0, 1, 1); }, [&] { return receive(h, cnc_upload3); },
                                  [&] { return cnc_upend3(h); });
         }},
        {"cnc_upload4", [](uint16_t h) {
             return first_failure([&] { return cnc_upstart4(h, 0, "O1"); }, [&] { return receive(h, cnc_upload4); },
                                  [&] { return cnc_upend4(h); });
         }},
        {"cnc_cverify", [](uint16_t h) {
             // The length goes by value here, so send(), which expects a data call taking a
             // pointer to the length, does not fit.
             return first_failure([&] { return cnc_vrfstart(h); },
                                  [&] { return cnc_cverify(h, kText.data(), static_cast<int16_t>(kText.size())); },
                                  [&] { return cnc_vrfend(h); });
         }},
        {"cnc_verify", [](uint16_t h) {
             return first_failure([&] { return cnc_vrfstart(h); },
                                  [&] { return cnc_verify(h, kText.data(), static_cast<int16_t>(kText.size())); },
                                  [&] { return cnc_vrfend(h); });
         }},
        {"cnc_verify4", [](uint16_t h) {
             return first_failure([&] { return cnc_vrfstart4(h, "O1"); }, [&] { return send(h, cnc_verify4); },
                                  [&] { return cnc_vrfend4(h); });
         }},
        {"cnc_cupload", [](uint16_t h) {
             CncUploadRecord rec;
             // Each data call gets its own count, since the call receives a pointer and can change
             // the value.
             uint16_t a = 10, b = 10;
             return first_failure([&] { return cnc_upstart(h, 1); },
                                  [&] { const int16_t r = cnc_cupload(h, &rec, &a); return r == 10 ? 0 : r; },
                                  [&] { const int16_t r = cnc_upload(h, &rec, &b); return r == -2 ? 0 : r; },
                                  [&] { return cnc_upend(h); });
         }},
        {"cnc_upstarto8", [](uint16_t h) {
             CncUploadRecord rec;
             uint16_t a = 10;
             return first_failure([&] { return cnc_upstarto8(h, 1); },
                                  [&] { const int16_t r = cnc_upload(h, &rec, &a); return r == -2 ? 0 : r; },
                                  [&] { return cnc_upend(h); });
         }},
        {"cnc_cdownload", [](uint16_t h) {
             // Both data calls share one stream: the small program goes first, then a 3-character
             // block, before the single end call.
             return first_failure([&] { return cnc_dwnstart(h); },
                                  [&] { return cnc_cdownload(h, kText.data(), static_cast<int16_t>(kText.size())); },
                                  [&] { return cnc_download(h, "N1\n", 3); }, [&] { return cnc_dwnend(h); });
         }},
    };
}

std::vector<NamedRun> SweepTest::dnc(SweepTest*) {
    return {
        {"cnc_dnc2", [](uint16_t h) {
            char name[16];
            // Has to match the block passed below: G00X1 is 5 characters long.
            uint32_t n = 5;
            return first_failure([&] { return cnc_dncstart2(h, name); }, [&] { return cnc_dnc2(h, &n, "G00X1"); },
                                 [&] { return cnc_dncend2(h, -1); });
        }},
        {"cnc_rddncdgndt", [](uint16_t h) {
            CncDncDiagnosisData d;
            return cnc_rddncdgndt(h, &d);
        }},
    };
}

std::vector<NamedRun> SweepTest::punch_and_read(SweepTest* t) {
    return {
        {"cnc_punch_prog", [](uint16_t h) { return cnc_punch_prog(h, 1); }},
        {"cnc_punch_prog2", [](uint16_t h) { return cnc_punch_prog2(h, 1, "F2"); }},
        {"cnc_punch_prog_bg", [](uint16_t h) { return cnc_punch_prog_bg(h, 0xFFFFFFFF); }},
        {"cnc_punch_prog2_bg", [](uint16_t h) { return cnc_punch_prog2_bg(h, 5, "F2"); }},
        {"cnc_punch_prog3", [](uint16_t h) { return cnc_punch_prog3(h, "O1,O5", "F2"); }},
        {"cnc_punch_prog3_bg", [](uint16_t h) { return cnc_punch_prog3_bg(h, "O5", "F2"); }},
        {"cnc_start_async_punch_prog3", [](uint16_t h) {
            uint16_t result = 0;
            // The start only begins the punch, and collect() repeats the end call while it returns
            // -1, so -1, -1, 0 counts as 0. If the start fails, the loop is never entered. The end
            // call names the same programs as the start, and the value left in `result` is not
            // checked.
            return first_failure([&] { return cnc_start_async_punch_prog3(h, nullptr, "F2"); },
                                 [&] { return collect([&] { return cnc_end_async_punch_prog3(h, nullptr, &result); }); });
        }},
        {"cnc_start_async_punch_prog3_bg", [](uint16_t h) {
            uint16_t result = 0;
            return first_failure([&] { return cnc_start_async_punch_prog3_bg(h, "O5", "F2"); },
                                 [&] { return collect([&] { return cnc_end_async_punch_prog3_bg(h, "O5", &result); }); });
        }},
        {"cnc_pdf_punch", [](uint16_t h) { return cnc_pdf_punch(h, 0, "O5", "F2"); }},
        {"cnc_pdf_punch_bg", [](uint16_t h) { return cnc_pdf_punch_bg(h, 1, "O5", "F2"); }},
        {"cnc_start_async_pdf_punch", [](uint16_t h) {
            uint16_t result = 0;
            return first_failure([&] { return cnc_start_async_pdf_punch(h, 0, "O5", "F2"); },
                                 [&] { return collect([&] { return cnc_end_async_pdf_punch(h, &result); }); });
        }},
        {"cnc_read_prog", [](uint16_t h) { return cnc_read_prog(h, 0xFFFFFFFF); }},
        {"cnc_read_prog2", [](uint16_t h) { return cnc_read_prog2(h, 5, "F"); }},
        {"cnc_read_prog2_bg", [](uint16_t h) {
            // No size is passed with the buffer, so it must be large enough for whatever the call
            // writes. The answer buffers of the other read rows differ in length for each export.
            char answer[248];
            return cnc_read_prog2_bg(h, 0xFFFFFFFF, "F", answer);
        }},
        {"cnc_read_prog_bg", [](uint16_t h) {
            char answer[248];
            return cnc_read_prog_bg(h, 5, answer);
        }},
        {"cnc_read_prog3", [](uint16_t h) { return cnc_read_prog3(h, "O5", "F"); }},
        {"cnc_read_prog3_bg", [](uint16_t h) {
            char answer[280];
            return cnc_read_prog3_bg(h, "O5", "F", answer);
        }},
        {"cnc_start_async_read_prog3", [](uint16_t h) {
            uint16_t result = 0;
            return first_failure([&] { return cnc_start_async_read_prog3(h, "O5", "F"); },
                                 [&] { return collect([&] { return cnc_end_async_read_prog3(h, "O5", &result); }); });
        }},
        {"cnc_start_async_read_prog3_bg", [](uint16_t h) {
            uint16_t result = 0;
            char answer[40];
            return first_failure([&] { return cnc_start_async_read_prog3_bg(h, nullptr, "F"); },
                                 [&] { return collect([&] { return cnc_end_async_read_prog3_bg(h, nullptr, answer, &result); }); });
        }},
        {"cnc_pdf_read", [](uint16_t h) { return cnc_pdf_read(h, "O5", "F"); }},
        {"cnc_pdf_read_bg", [](uint16_t h) { return cnc_pdf_read_bg(h, "O5", "F"); }},
        {"cnc_start_async_pdf_read", [](uint16_t h) {
            uint16_t result = 0;
            return first_failure([&] { return cnc_start_async_pdf_read(h, "O5", "F"); },
                                 [&] { return collect([&] { return cnc_end_async_pdf_read(h, &result); }); });
        }},
        {"cnc_stop_async_read_punch", [t](uint16_t h) {
            uint16_t result = 0;
            // Set here and not in the fixture because restore() has just put the selector back to
            // 0.
            t->selector(1);
            // The stopped read is still collected by its end call, so the run covers start, stop
            // and end together.
            return first_failure([&] { return cnc_start_async_read_prog3(h, nullptr, "F"); },
                                 [&] { return cnc_stop_async_read_punch(h); },
                                 [&] { return collect([&] { return cnc_end_async_read_prog3(h, nullptr, &result); }); });
        }},
        {"cnc_verify_prog", [](uint16_t h) { return cnc_verify_prog(h, "O5", "F"); }},
        {"cnc_verify_prog_bg", [](uint16_t h) { return cnc_verify_prog_bg(h, "", "F"); }},
        {"cnc_punch_data", [](uint16_t h) {
             // The read uses the number and name just punched, so it depends on the punch and is
             // skipped when that fails.
             return first_failure([&] { return cnc_punch_data(h, 2, "D"); }, [&] { return cnc_read_data(h, 2, "D"); });
         }},
    };
}

std::vector<NamedRun> all_exports(SweepTest* t) {
    std::vector<NamedRun> rows = SweepTest::streams(t);
    // Rows are appended in the order in which kGroups names them: cnc_dnc2 opens the second list
    // and cnc_punch_prog the third. Keep the two in step when moving or renaming a row.
    for (auto* more : {SweepTest::dnc, SweepTest::punch_and_read}) {
        for (NamedRun& row : more(t)) rows.push_back(std::move(row));
    }
    return rows;
}

// The groups of rows each test sweeps.
const std::vector<testsupport::RowGroup> kGroups = {
    {"Streams", "cnc_download3"},
    {"Dnc", "cnc_dnc2"},
    {"Punches", "cnc_punch_prog"},
    {"AsyncAndFolderPunches", "cnc_start_async_punch_prog3"},
    {"Reads", "cnc_read_prog"},
    {"AsyncAndFolderReads", "cnc_start_async_read_prog3"},
    {"VerifiesAndData", "cnc_verify_prog"},
};

// Needs only the names, and is called when no fixture exists yet, hence the null pointer. No row
// may use `t` while the list is being built.
std::vector<std::string> group_names() { return testsupport::group_names(all_exports(nullptr), kGroups); }

class TransferSweepTest : public SweepTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TransferSweepTest, ExportsPassTheSweep) {
    // Kept in a named variable because group_rows() hands out pointers to rows, and they must stay
    // valid through the loop. The list is rebuilt with `this` so that rows using `t` have a live
    // fixture.
    const std::vector<NamedRun> rows = all_exports(this);
    for (const NamedRun* row : testsupport::group_rows(rows, kGroups, GetParam())) {
        SCOPED_TRACE(row->name);
        sweep(row->run, row->expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, TransferSweepTest, ::testing::ValuesIn(group_names()), testsupport::row_name);

// A separate fixture because this sweep needs a controller built from a model with another
// transfer selector.
class DataPunchSweepTest : public SweepTest {
   protected:
    void SetUp() override {
        // Goes straight to LibraryTest and skips the set-up of the classes between, so the
        // programs, files and DNC area of SweepTest are not added and `snapshot` stays
        // default-constructed.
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
    sweep([this](uint16_t h) {
        // The model's selector of 1 does not last: restore() writes 0 just before each run, so it
        // is set again here.
        selector(1);
        uint32_t a = 0, b = 0;
        uint16_t result = 0;
        return first_failure([&] { return cnc_punch_data_start(h, 1, 2, 3, "TEXT"); },
                             [&] { return collect([&] { return cnc_punch_data_end(h, &a, &b, &result); }); });
    });
}

}  // namespace
