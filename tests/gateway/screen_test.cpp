// The screen-display program's window, the screen select and the print-file
// name: through the Linux stand-ins, and under wine through a real window
// on a helper thread.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nclink_cnc.h"
#include "sim/screen_sim.h"
#include "src/platform/platform.h"
#include "tests/support/capability.h"
#include "tests/support/fixture.h"
#include "tests/support/requests.h"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <thread>
#endif

namespace {

const char* const kWindowMapping = "Ovarn Veduta - Node 0";
const char* const kPrintMapping = "File Name for BPRNT/DPRNT - node 0";

class ScreenTest : public testsupport::LibraryTest {
   protected:
    void SetUp() override {
        LibraryTest::SetUp();
        screens = &sim::install_screen_sim(ctrl().nodes[0]);
        handle = open();
    }
    void TearDown() override {
        cnc_freelibhndl(handle);
        LibraryTest::TearDown();
    }
    uint32_t now() { return plat::tick_ms(); }
    uint16_t handle = 0;
    sim::ScreenSim* screens = nullptr;
};

TEST_F(ScreenTest, TheScreenSelectRequest) {
    testsupport::expect_requests(ctrl(), handle,
                                 {{"cnc_setcurscrn", [](uint16_t h) { return cnc_setcurscrn(h, 7); }, {{1, 0x2142, {7, 0, 0}, 0, 0}}, 0}});
    EXPECT_EQ(screens->selected, std::vector<uint32_t>{7});
    screens->status = 2;
    EXPECT_NE(cnc_setcurscrn(handle, 8), 0);
}

TEST_F(ScreenTest, NoneTestsTheExtendedFunctions) {
    testsupport::expect_capability_rows(ctrl(), handle, "screen",
                                        {{"cnc_zhqstatchg", [](uint16_t h) { return cnc_zhqstatchg(h, 0, 0, 0, 0); }},
                                         {"cnc_zhqmnghwnd", [](uint16_t h) { return cnc_zhqmnghwnd(h, 0, 0, 0); }},
                                         {"cnc_setcurscrn", [](uint16_t h) { return cnc_setcurscrn(h, 1); }},
                                         {"cnc_getprntname", [](uint16_t h) { return cnc_getprntname(h, nullptr); }}});
}

TEST_F(ScreenTest, SetCurrentScreenSweep) {
    testsupport::SweepOptions o;
    testsupport::link_fault_sweep(*lib, [](uint16_t h) { return cnc_setcurscrn(h, 3); }, o);
}

#ifndef _WIN32

class StandinScreenTest : public ScreenTest {
   protected:
    void TearDown() override {
        plat::withdraw_foreign_mapping(kWindowMapping);
        plat::withdraw_foreign_mapping(kPrintMapping);
        if (window != 0) plat::destroy_standin_window(window);
        ScreenTest::TearDown();
    }
    plat::StandinWindow& publish(uint32_t missed_tries = 0) {
        if (window == 0) window = plat::create_standin_window();
        plat::publish_foreign_mapping(kWindowMapping, &window, sizeof window, missed_tries);
        return *plat::standin_window(window);
    }
    plat::WindowHandle window = 0;
};

TEST_F(StandinScreenTest, TheWindowWaitEndsAtItsTimeOut) {
    // No program: 1 after the time-out, even for an unknown mode.
    uint32_t tries = plat::foreign_mapping_attempts();
    uint32_t t0 = now();
    EXPECT_EQ(cnc_zhqstatchg(handle, 7, 0, 0, 2), 1);
    EXPECT_GE(now() - t0, 2000u);
    EXPECT_LT(now() - t0, 2100u);
    EXPECT_GT(plat::foreign_mapping_attempts() - tries, 60u);
    tries = plat::foreign_mapping_attempts();
    EXPECT_EQ(cnc_zhqstatchg(handle, 0, 0, 0, 0), 1);
    EXPECT_EQ(plat::foreign_mapping_attempts() - tries, 1u);

    // With the window: 4 for the unknown mode.
    publish();
    EXPECT_EQ(cnc_zhqstatchg(handle, 7, 0, 0, 0), 4);
    // Seconds that wrap in 32-bit milliseconds (4294968 s would be 704 ms):
    // the window published after about 960 ms is still found.
    publish(30);
    EXPECT_EQ(cnc_zhqstatchg(handle, 7, 0, 0, 4294968), 4);
    EXPECT_EQ(plat::standin_window(window)->count, 0u);
}

TEST_F(StandinScreenTest, ModeOnePausesOnlyForALateWindow) {
    for (uint32_t missed : {0u, 1u, 2u}) {
        SCOPED_TRACE(missed);
        plat::StandinWindow& w = publish(missed);
        w.shows = 0;
        screens->selected.clear();
        const uint32_t t0 = now();
        EXPECT_EQ(cnc_zhqstatchg(handle, 1, 12, 5, 3), 0);
        const uint32_t took = now() - t0;
        const uint32_t waited = missed * 32;
        if (missed < 2) {
            EXPECT_LT(took, waited + 500);
        } else {
            EXPECT_GE(took, waited + 500);
        }
        EXPECT_EQ(screens->selected, std::vector<uint32_t>{12});
        EXPECT_EQ(w.shows, 1);
        EXPECT_EQ(w.last_show, 5);
        EXPECT_EQ(w.count, 0u);
    }
    // A refused screen select is the result; the window is shown all the same.
    screens->status = 2;
    plat::StandinWindow& w = publish();
    EXPECT_NE(cnc_zhqstatchg(handle, 1, 12, 3, 0), 0);
    EXPECT_EQ(w.shows, 2);
}

TEST_F(StandinScreenTest, MessagesArriveWithTheirParameters) {
    plat::StandinWindow& w = publish();
    EXPECT_EQ(cnc_zhqstatchg(handle, 0, 0, 0, 0), 0);
    EXPECT_EQ(cnc_zhqstatchg(handle, 2, 0, 0xFFFFFFFEu, 0), 0);
    EXPECT_EQ(cnc_zhqmnghwnd(handle, 0, 0x123456789ull, 16383), 0);
    EXPECT_EQ(cnc_zhqmnghwnd(handle, 1, 7, 99), 0);
    EXPECT_EQ(cnc_zhqmnghwnd(handle, 1, 7, 16384), 3);
    EXPECT_EQ(cnc_zhqmnghwnd(handle, 2, 7, 1), 4);
    EXPECT_EQ(cnc_zhqmnghwnd(handle, -1, 7, 1), 4);
    ASSERT_EQ(w.count, 4u);
    const plat::StandinMessage want[] = {
        {16, 0, 0}, {0x80C8, 0xFFFFFFFFFFFFFFFEull, 0}, {0x8064, 0x123456789ull, 16383}, {0x8065, 7, 99}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.received[i].msg, want[i].msg);
        EXPECT_EQ(w.received[i].wparam, want[i].wparam);
        EXPECT_EQ(w.received[i].lparam, want[i].lparam);
    }
}

TEST_F(StandinScreenTest, UndeliveredMessagesGiveOne) {
    plat::StandinWindow& w = publish();
    w.answer = 0x100000000ull;  // only the low 32 bits count
    EXPECT_EQ(cnc_zhqmnghwnd(handle, 0, 1, 1), 0);
    w.answer = 1;
    EXPECT_EQ(cnc_zhqmnghwnd(handle, 0, 1, 1), 1);
    EXPECT_EQ(cnc_zhqstatchg(handle, 0, 0, 0, 0), 1);
    w.answer = 0;
    w.silent = true;
    const uint32_t t0 = now();
    EXPECT_EQ(cnc_zhqstatchg(handle, 2, 0, 1, 0), 1);
    EXPECT_GE(now() - t0, 5000u);
    EXPECT_EQ(w.count, 4u);

    // A handle that names no window gets nothing.
    const plat::WindowHandle stale = plat::create_standin_window();
    plat::destroy_standin_window(stale);
    plat::publish_foreign_mapping(kWindowMapping, &stale, sizeof stale);
    EXPECT_EQ(cnc_zhqmnghwnd(handle, 1, 7, 99), 1);
    EXPECT_EQ(cnc_zhqstatchg(handle, 0, 0, 0, 0), 1);
    EXPECT_EQ(cnc_zhqstatchg(handle, 1, 4, 1, 0), 0);  // the screen is still selected
    // Fewer than 8 bytes hold no window.
    plat::publish_foreign_mapping(kWindowMapping, &window, 4);
    EXPECT_EQ(cnc_zhqstatchg(handle, 0, 0, 0, 0), 1);
}

TEST_F(StandinScreenTest, ThePrintFileNameIsCopiedOnlyWithItsNul) {
    struct Case {
        std::string published;
        int16_t result;
    } cases[] = {
        {std::string("C:\\print\\out.txt") + '\0' + "junk", 0},
        {std::string(259, 'n') + '\0', 0},
        {std::string(260, 'n') + '\0', 1},
        {std::string(4096, 'u'), 1},
        {std::string(10, 'u'), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.published.size());
        plat::publish_foreign_mapping(kPrintMapping, c.published.data(), c.published.size());
        std::vector<char> buffer(260 + 64, '#');
        EXPECT_EQ(cnc_getprntname(handle, buffer.data()), c.result);
        if (c.result == 0) { EXPECT_STREQ(buffer.data(), c.published.c_str()); }
        const size_t written = c.result == 0 ? c.published.find('\0') + 1 : 0;
        for (size_t i = written; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << i;
    }
    plat::withdraw_foreign_mapping(kPrintMapping);
    char b[260];
    EXPECT_EQ(cnc_getprntname(handle, b), 1);
}

TEST_F(StandinScreenTest, WindowExportsSweep) {
    publish();
    testsupport::link_fault_sweep(*lib, [](uint16_t h) { return cnc_zhqstatchg(h, 1, 2, 1, 0); });
    testsupport::link_fault_sweep(*lib, [](uint16_t h) { return cnc_zhqmnghwnd(h, 0, 1, 1); });
    const char name[] = "print.txt";
    plat::publish_foreign_mapping(kPrintMapping, name, sizeof name);
    testsupport::link_fault_sweep(*lib, [](uint16_t h) {
        char b[260];
        return cnc_getprntname(h, b);
    });
}

#else

// A message-only window on a thread of its own that records what it receives and
// publishes its handle as the display program does.
class HelperWindow {
   public:
    HelperWindow() {
        thread_ = std::thread([this] { run(); });
        while (!ready_.load()) Sleep(1);
    }
    ~HelperWindow() {
        if (hwnd_ != nullptr && IsWindow(hwnd_)) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
        thread_.join();
        if (mapping_ != nullptr) CloseHandle(mapping_);
    }
    void publish() {
        const std::string name = std::string(plat::object_prefix()) + kWindowMapping;
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
        void* v = MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0);
        const uint64_t h = reinterpret_cast<uintptr_t>(hwnd_);
        std::memcpy(v, &h, sizeof h);
        UnmapViewOfFile(v);
    }
    HWND hwnd() const { return hwnd_; }
    struct Got {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
    };
    std::vector<Got> got;
    std::atomic<bool> closed{false};

   private:
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<HelperWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self != nullptr && (msg == WM_CLOSE || msg >= 0x8000)) self->got.push_back({msg, wp, lp});
        if (msg == WM_CLOSE) {
            DestroyWindow(w);
            return 0;
        }
        if (msg == WM_DESTROY) {
            if (self != nullptr) self->closed = true;
            PostQuitMessage(0);
            return 0;
        }
        if (msg >= 0x8000) return 0;
        return DefWindowProcA(w, msg, wp, lp);
    }
    void run() {
        WNDCLASSA c{};
        c.lpfnWndProc = proc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "NclTestDisplayWindow";
        RegisterClassA(&c);
        hwnd_ = CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
        error_ = GetLastError();
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ready_ = true;
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    std::thread thread_;
    std::atomic<bool> ready_{false};
    HWND hwnd_ = nullptr;
    HANDLE mapping_ = nullptr;

   public:
    DWORD error_ = 0;
};

TEST_F(ScreenTest, TheDisplayProgramsWindowGetsItsMessages) {
    const uint32_t tries = plat::foreign_mapping_attempts();
    EXPECT_EQ(cnc_zhqstatchg(handle, 7, 0, 0, 0), 1);
    EXPECT_EQ(plat::foreign_mapping_attempts() - tries, 1u);

    HelperWindow helper;
    ASSERT_NE(helper.hwnd(), nullptr) << helper.error_;
    ASSERT_TRUE(plat::is_window(reinterpret_cast<uintptr_t>(helper.hwnd())));
    helper.publish();
    EXPECT_EQ(cnc_zhqmnghwnd(handle, 1, 7, 99), 0);
    EXPECT_EQ(cnc_zhqmnghwnd(handle, 0, 3, 16383), 0);
    EXPECT_EQ(cnc_zhqmnghwnd(handle, 0, 3, 16384), 3);
    EXPECT_EQ(cnc_zhqstatchg(handle, 2, 0, 4, 0), 0);
    EXPECT_EQ(cnc_zhqstatchg(handle, 0, 0, 0, 0), 0);
    ASSERT_EQ(helper.got.size(), 4u);
    EXPECT_EQ(helper.got[0].msg, 0x8065u);
    EXPECT_EQ(helper.got[0].wp, 7u);
    EXPECT_EQ(helper.got[0].lp, 99);
    EXPECT_EQ(helper.got[1].msg, 0x8064u);
    EXPECT_EQ(helper.got[1].lp, 16383);
    EXPECT_EQ(helper.got[2].msg, 0x80C8u);
    EXPECT_EQ(helper.got[2].wp, 4u);
    EXPECT_EQ(helper.got[3].msg, static_cast<UINT>(WM_CLOSE));
    for (int i = 0; i < 1000 && !helper.closed; ++i) Sleep(1);
    EXPECT_TRUE(helper.closed);
    // The window is gone, its handle still published: nothing is delivered.
    EXPECT_EQ(cnc_zhqmnghwnd(handle, 1, 7, 99), 1);
}

TEST_F(ScreenTest, AnUnterminatedPrintFileNameIsNotCopied) {
    const std::string name = std::string(plat::object_prefix()) + kPrintMapping;
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    ASSERT_NE(m, nullptr);
    char* v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
    std::memset(v, 'u', 4096);
    std::vector<char> buffer(400, '#');
    EXPECT_EQ(cnc_getprntname(handle, buffer.data()), 1);
    for (char c : buffer) ASSERT_EQ(c, '#');
    std::strcpy(v, "D:\\print.txt");
    EXPECT_EQ(cnc_getprntname(handle, buffer.data()), 0);
    EXPECT_STREQ(buffer.data(), "D:\\print.txt");
    UnmapViewOfFile(v);
    CloseHandle(m);
    EXPECT_EQ(cnc_getprntname(handle, buffer.data()), 1);
}

#endif

}  // namespace
