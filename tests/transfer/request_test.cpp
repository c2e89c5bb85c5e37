// The request each transfer, DNC, punch and read export sends, as the
// controller receives it.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/requests.h"
#include "tests/transfer/transfer_fixture.h"

namespace {

using testsupport::ExpectedRequest;
using testsupport::RequestCase;
using transfer_test::TransferTest;
using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s, size_t zeros = 1) {
    Bytes b(s.begin(), s.end());
    b.insert(b.end(), zeros, 0);
    return b;
}

using transfer_test::collect;
const std::string& kData = transfer_test::kSmallProgram;
int16_t down(uint16_t h, int16_t (*data)(uint16_t, int32_t*, const char*)) { return transfer_test::send_small(h, data); }
int16_t up(uint16_t h, int16_t (*data)(uint16_t, int32_t*, char*)) { return transfer_test::receive_some(h, data); }

TEST_F(TransferTest, TransferExportsSendTheirRequests) {
    with_dnc();
    store().add_program(0, 1).text = kData;
    store().add_program(0, 5).text = "O5\nM30\n";
    tsim().files["F"] = "O5\nM30\n%\n";
    tsim().files[""] = "O5\nM30\n%\n";
    const ExpectedRequest dl{1, 0x2011, {0, 0, 0}, 4, 0};
    const ExpectedRequest dl_named{1, 0x20EE, {0, 0, 0}, 4, 2, text("O1", 0)};
    const ExpectedRequest ul{1, 0x205D, {1, 1, 0}, 4, 0};
    const ExpectedRequest ul_named{1, 0x20ED, {0, 0, 0}, 4, 2, text("O1", 0)};
    const ExpectedRequest vf{1, 0x2013, {0, 0, 0}, 4, 0};
    const ExpectedRequest vf_named{1, 0x20F6, {0, 0, 0}, 4, 2, text("O1", 0)};
    const ExpectedRequest file_f{0, 0, {0, 0, 1}, 4, 2, text("F")};
    auto with = [](ExpectedRequest e, uint16_t cls, uint16_t command, uint32_t a1, uint32_t a2) {
        e.cls = cls;
        e.command = command;
        e.args[0] = a1;
        e.args[1] = a2;
        return e;
    };
    const Bytes listed_o5 = text("<O5>,\"F\"", 2);
    const ExpectedRequest punch_name{1, 0x20EF, {0, 0, 1}, 4, 10, listed_o5};
    char name[16];
    char answer[300];
    uint16_t result = 0;
    uint32_t first = 0, second = 0;
    CncUploadRecord rec{};
    CncDncDiagnosisData diag{};
    std::vector<RequestCase> cases = {
        {"cnc_dwnstart3", [](uint16_t h) { cnc_dwnstart3(h, 0); return cnc_dwnend3(h); }, {dl}, 0},
        {"cnc_download3", [](uint16_t h) { cnc_dwnstart3(h, 0); down(h, cnc_download3); return cnc_dwnend3(h); }, {dl}, 0},
        {"cnc_dwnend3", [](uint16_t h) { cnc_dwnstart3(h, 0); return cnc_dwnend3(h); }, {dl}, 0},
        {"cnc_dwnstart3m", [](uint16_t h) { cnc_dwnstart3m(h, 0, -1); return cnc_dwnend3m(h, 1); }, {dl}, 0},
        {"cnc_download3m", [](uint16_t h) { cnc_dwnstart3m(h, 0, -1); down(h, cnc_download3m); return cnc_dwnend3m(h, 0); }, {dl}, 0},
        {"cnc_dwnend3m", [](uint16_t h) { cnc_dwnstart3m(h, 0, 1); down(h, cnc_download3m); return cnc_dwnend3m(h, 1); },
         {dl, {1, 0x200B, {1, 0, 0}, 0, 0}}, 0},
        {"cnc_dwnstart4", [](uint16_t h) { cnc_dwnstart4(h, 0, "O1"); return cnc_dwnend4(h); }, {dl_named}, 0},
        {"cnc_download4", [](uint16_t h) { cnc_dwnstart4(h, 0, "O1"); down(h, cnc_download4); return cnc_dwnend4(h); }, {dl_named}, 0},
        {"cnc_dwnend4", [](uint16_t h) { cnc_dwnstart4(h, 0, "O1"); return cnc_dwnend4(h); }, {dl_named}, 0},
        {"cnc_upstart3", [](uint16_t h) { cnc_upstart3(h, 0, 1, 1); return cnc_upend3(h); }, {ul}, 0},
        {"cnc_upload3", [](uint16_t h) { cnc_upstart3(h, 0, 1, 1); up(h, cnc_upload3); return cnc_upend3(h); }, {ul}, 0},
        {"cnc_upend3", [](uint16_t h) { cnc_upstart3(h, 0, 1, 1); return cnc_upend3(h); }, {ul}, 0},
        {"cnc_upstart4", [](uint16_t h) { cnc_upstart4(h, 0, "O1"); return cnc_upend4(h); }, {ul_named}, 0},
        {"cnc_upload4", [](uint16_t h) { cnc_upstart4(h, 0, "O1"); up(h, cnc_upload4); return cnc_upend4(h); }, {ul_named}, 0},
        {"cnc_upend4", [](uint16_t h) { cnc_upstart4(h, 0, "O1"); return cnc_upend4(h); }, {ul_named}, 0},
        {"cnc_vrfstart", [](uint16_t h) { cnc_vrfstart(h); return cnc_vrfend(h); }, {vf}, 0},
        {"cnc_cverify", [](uint16_t h) { cnc_vrfstart(h); cnc_cverify(h, kData.data(), 7); return cnc_vrfend(h); }, {vf}, 0},
        {"cnc_verify", [](uint16_t h) { cnc_vrfstart(h); cnc_verify(h, kData.data(), 7); return cnc_vrfend(h); }, {vf}, 0},
        {"cnc_vrfend", [](uint16_t h) { cnc_vrfstart(h); return cnc_vrfend(h); }, {vf}, 0},
        {"cnc_vrfstart4", [](uint16_t h) { cnc_vrfstart4(h, "O1"); return cnc_vrfend4(h); }, {vf_named}, 0},
        {"cnc_verify4", [](uint16_t h) { cnc_vrfstart4(h, "O1"); down(h, cnc_verify4); return cnc_vrfend4(h); }, {vf_named}, 0},
        {"cnc_vrfend4", [](uint16_t h) { cnc_vrfstart4(h, "O1"); return cnc_vrfend4(h); }, {vf_named}, 0},
        {"cnc_upstart", [](uint16_t h) { cnc_upstart(h, 1); return cnc_upend(h); }, {ul}, 0},
        {"cnc_upstarto8", [](uint16_t h) { cnc_upstarto8(h, 1); return cnc_upend(h); }, {ul}, 0},
        {"cnc_cupload", [&](uint16_t h) { uint16_t n = 8; cnc_upstart(h, 1); cnc_cupload(h, &rec, &n); return cnc_upend(h); }, {ul}, 0},
        {"cnc_upload", [&](uint16_t h) { uint16_t n = 8; cnc_upstart(h, 1); cnc_upload(h, &rec, &n); return cnc_upend(h); }, {ul}, 0},
        {"cnc_upend", [](uint16_t h) { cnc_upstart(h, 1); return cnc_upend(h); }, {ul}, 0},
        {"cnc_dwnstart", [](uint16_t h) { cnc_dwnstart(h); return cnc_dwnend(h); }, {dl}, 0},
        {"cnc_cdownload", [](uint16_t h) { cnc_dwnstart(h); cnc_cdownload(h, kData.data(), 7); return cnc_dwnend(h); }, {dl}, 0},
        {"cnc_download", [](uint16_t h) { cnc_dwnstart(h); cnc_download(h, kData.data(), 7); return cnc_dwnend(h); }, {dl}, 0},
        {"cnc_dwnend", [](uint16_t h) { cnc_dwnstart(h); return cnc_dwnend(h); }, {dl}, 0},
        // The DNC works on the node window and sends no request.
        {"cnc_dncstart2", [&](uint16_t h) { tsim().set_dnc_state(node(), 1); cnc_dncstart2(h, name); return cnc_dncend2(h, -1); }, {}, 0},
        {"cnc_dnc2", [&](uint16_t h) { uint32_t n = 2; tsim().set_dnc_state(node(), 1); cnc_dncstart2(h, name); cnc_dnc2(h, &n, "G0"); tsim().consume(node()); return cnc_dncend2(h, -1); }, {}, 0},
        {"cnc_dncend2", [&](uint16_t h) { tsim().set_dnc_state(node(), 1); cnc_dncstart2(h, name); return cnc_dncend2(h, -1); }, {}, 0},
        {"cnc_rddncdgndt", [&](uint16_t h) { return cnc_rddncdgndt(h, &diag); }, {}, 0},
        {"cnc_punch_prog", [](uint16_t h) { return cnc_punch_prog(h, 5); }, {{1, 0x209D, {5, 0, 1}, 4, 1, text("")}}, 0},
        {"cnc_punch_prog2", [](uint16_t h) { return cnc_punch_prog2(h, 5, "F"); }, {with(file_f, 1, 0x209D, 5, 0)}, 0},
        {"cnc_punch_prog_bg", [](uint16_t h) { return cnc_punch_prog_bg(h, 0xFFFFFFFF); }, {{1, 0x209E, {0, 1, 1}, 4, 1, text("")}}, 0},
        {"cnc_punch_prog2_bg", [](uint16_t h) { return cnc_punch_prog2_bg(h, 5, "F"); }, {with(file_f, 1, 0x209D, 5, 1)}, 0},
        {"cnc_punch_prog3", [](uint16_t h) { return cnc_punch_prog3(h, "O5", "F"); }, {punch_name}, 0},
        {"cnc_punch_prog3_bg", [](uint16_t h) { return cnc_punch_prog3_bg(h, nullptr, "F"); }, {with(file_f, 1, 0x209E, 0, 1)}, 0},
        {"cnc_start_async_punch_prog3", [&](uint16_t h) { cnc_start_async_punch_prog3(h, "O5", "F");
             return collect([&] { return cnc_end_async_punch_prog3(h, "O5", &result); }); }, {punch_name}, 0},
        {"cnc_end_async_punch_prog3", [&](uint16_t h) { cnc_start_async_punch_prog3(h, "O5,O5", "F");
             return collect([&] { return cnc_end_async_punch_prog3(h, "O5,O5", &result); }); }, {with(file_f, 1, 0x209F, 5, 5)}, 0},
        {"cnc_start_async_punch_prog3_bg", [&](uint16_t h) { cnc_start_async_punch_prog3_bg(h, nullptr, "F");
             return collect([&] { return cnc_end_async_punch_prog3_bg(h, nullptr, &result); }); }, {with(file_f, 1, 0x209E, 0, 1)}, 0},
        {"cnc_end_async_punch_prog3_bg", [&](uint16_t h) { cnc_start_async_punch_prog3_bg(h, "O5", "F");
             return collect([&] { return cnc_end_async_punch_prog3_bg(h, "O5", &result); }); },
         {{1, 0x20EF, {0, 1, 1}, 4, 10, listed_o5}}, 0},
        {"cnc_pdf_punch", [](uint16_t h) { return cnc_pdf_punch(h, 1, "O5", "F"); }, {{3, 0x305B, {1, 0, 0}, 4, 9, text("<O5>,\"F\"")}}, 0},
        {"cnc_pdf_punch_bg", [](uint16_t h) { return cnc_pdf_punch_bg(h, 0, "O5", "F"); }, {{3, 0x305B, {0, 1, 0}, 4, 9, text("<O5>,\"F\"")}}, 0},
        {"cnc_start_async_pdf_punch", [&](uint16_t h) { cnc_start_async_pdf_punch(h, 0, "O5", "F");
             return collect([&] { return cnc_end_async_pdf_punch(h, &result); }); }, {{3, 0x305B, {0, 0, 0}, 4, 9, text("<O5>,\"F\"")}}, 0},
        {"cnc_end_async_pdf_punch", [&](uint16_t h) { cnc_start_async_pdf_punch(h, 0, nullptr, "F");
             return collect([&] { return cnc_end_async_pdf_punch(h, &result); }); }, {{3, 0x305B, {0, 0, 0}, 4, 4, text("\"F\"")}}, 0},
        {"cnc_read_prog", [](uint16_t h) { return cnc_read_prog(h, 5); }, {{1, 0x20A0, {5, 0, 1}, 4, 1, text("")}}, 0},
        {"cnc_read_prog2", [](uint16_t h) { return cnc_read_prog2(h, 0xFFFFFFFF, "F"); }, {with(file_f, 1, 0x20A1, 0, 0)}, 0},
        {"cnc_read_prog_bg", [&](uint16_t h) { return cnc_read_prog_bg(h, 0xFFFFFFFF, answer); }, {{1, 0x20A1, {0, 1, 1}, 4, 1, text("")}}, 0},
        {"cnc_read_prog2_bg", [&](uint16_t h) { return cnc_read_prog2_bg(h, 5, "F", answer); }, {with(file_f, 1, 0x20A0, 5, 1)}, 0},
        {"cnc_read_prog3", [](uint16_t h) { return cnc_read_prog3(h, "O5", "F"); }, {{1, 0x20F0, {0, 0, 1}, 4, 8, text("<O5>\"F\"")}}, 0},
        {"cnc_read_prog3_bg", [&](uint16_t h) { return cnc_read_prog3_bg(h, "O5", "F", answer); }, {{1, 0x20F0, {0, 1, 1}, 4, 8, text("<O5>\"F\"")}}, 0},
        {"cnc_start_async_read_prog3", [&](uint16_t h) { cnc_start_async_read_prog3(h, "O5", "F");
             return collect([&] { return cnc_end_async_read_prog3(h, "O5", &result); }); }, {{1, 0x20A1, {0, 0, 1}, 4, 10, listed_o5}}, 0},
        {"cnc_end_async_read_prog3", [&](uint16_t h) { cnc_start_async_read_prog3(h, nullptr, "F");
             return collect([&] { return cnc_end_async_read_prog3(h, nullptr, &result); }); }, {with(file_f, 1, 0x20A1, 0, 0)}, 0},
        {"cnc_start_async_read_prog3_bg", [&](uint16_t h) { cnc_start_async_read_prog3_bg(h, "PROG", "F");
             return collect([&] { return cnc_end_async_read_prog3_bg(h, "PROG", answer, &result); }); },
         {{1, 0x20F0, {0, 1, 1}, 4, 12, text("<PROG>,\"F\"", 2)}}, 0},
        {"cnc_end_async_read_prog3_bg", [&](uint16_t h) { cnc_start_async_read_prog3_bg(h, nullptr, "F");
             return collect([&] { return cnc_end_async_read_prog3_bg(h, nullptr, answer, &result); }); }, {with(file_f, 1, 0x20A1, 0, 1)}, 0},
        {"cnc_pdf_read", [](uint16_t h) { return cnc_pdf_read(h, "O5", "F"); }, {{3, 0x305C, {0, 0, 0}, 4, 9, text("<O5>,\"F\"")}}, 0},
        {"cnc_pdf_read_bg", [](uint16_t h) { return cnc_pdf_read_bg(h, "//CNC_MEM/O5", "F"); },
         {{3, 0x305C, {0, 1, 0}, 4, 17, text("//CNC_MEM/O5,\"F\"")}}, 0},
        {"cnc_start_async_pdf_read", [&](uint16_t h) { cnc_start_async_pdf_read(h, "O5", "F");
             return collect([&] { return cnc_end_async_pdf_read(h, &result); }); }, {{3, 0x305C, {0, 0, 0}, 4, 9, text("<O5>,\"F\"")}}, 0},
        {"cnc_end_async_pdf_read", [&](uint16_t h) { cnc_start_async_pdf_read(h, nullptr, "F");
             return collect([&] { return cnc_end_async_pdf_read(h, &result); }); }, {{3, 0x305C, {0, 0, 0}, 4, 4, text("\"F\"")}}, 0},
        {"cnc_stop_async_read_punch", [&](uint16_t h) {
             selector(1);
             cnc_start_async_read_prog3(h, nullptr, "F");
             const int16_t r = cnc_stop_async_read_punch(h);
             collect([&] { return cnc_end_async_read_prog3(h, nullptr, &result); });
             selector(0);
             return r; }, {with(file_f, 3, 0x301C, 0, 0), {0, 0x0072, {0, 0, 0}, 1, 0}}, 0},
        {"cnc_verify_prog", [](uint16_t h) { return cnc_verify_prog(h, "O5", "F"); }, {{3, 0x3057, {0, 0, 1}, 4, 8, text("<O5>\"F\"")}}, 0},
        {"cnc_verify_prog_bg", [](uint16_t h) { return cnc_verify_prog_bg(h, "O5", "F"); }, {{3, 0x3057, {0, 1, 1}, 4, 8, text("<O5>\"F\"")}}, 0},
        {"cnc_punch_data", [](uint16_t h) { return cnc_punch_data(h, 2, "F"); }, {with(file_f, 1, 0x20A3, 0, 0)}, 0},
        {"cnc_read_data", [](uint16_t h) { return cnc_read_data(h, 2, "F"); }, {with(file_f, 1, 0x20A2, 0, 0)}, 0},
        // The data punch needs the class 3 set at open: refused before any request here.
        {"cnc_punch_data_start", [](uint16_t h) { return cnc_punch_data_start(h, 1, 2, 3, "T"); }, {}, 1},
        {"cnc_punch_data_end", [&](uint16_t h) { return cnc_punch_data_end(h, &first, &second, &result); }, {}, 1},
    };
    testsupport::expect_requests(ctrl(), handle, cases);
    tsim().set_dnc_state(node(), 1);
}

}  // namespace
