// A node whose PMC keeps semaphores on its objects (sim::serve_pmc_semaphores)
// and has 12 object versions and override blocks per path, with handles on
// it and short ways to the permission commands the PMC received.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/pmc_perm_sim.h"
#include "src/frame/perm_tables.h"
#include "src/pmc/core/permissions.h"
#include "tests/pmc/pmc_signal_fixture.h"

namespace pmctest {

// A permission command as a test expects it.
struct Cmd {
    uint16_t command;
    // All four values are compared for every command, so one that a command doesn't use must still
    // be listed as it was received.
    uint32_t p[4];
    std::vector<std::pair<uint32_t, uint32_t>> suspend = {};  // listed entries (19 only)
    // Left empty, it requires that the command arrived with an empty password, since same()
    // compares it for every command.
    std::string password = {};
};

// Matches command, password and the four parameters first; the suspend list counts only for
// command 19 and is ignored for any other.
inline bool same(const Cmd& want, const sim::SemRequest& got) {
    if (want.command != got.command || want.password != got.password) return false;
    for (int k = 0; k < 4; ++k) {
        if (want.p[k] != got.p[k]) return false;
    }
    if (want.command != 19) return true;
    if (got.suspend_count != static_cast<int32_t>(want.suspend.size())) return false;
    // All eight slots are checked, not just the listed ones: with two entries expected, slots 2 to
    // 7 must hold (0,0).
    for (size_t k = 0; k < 8; ++k) {
        const std::pair<uint32_t, uint32_t> entry = k < want.suspend.size() ? want.suspend[k] : std::pair<uint32_t, uint32_t>{};
        if (got.suspend[k] != entry) return false;
    }
    return true;
}

inline std::string show(const sim::SemRequest& r) {
    std::string s = std::to_string(r.command) + " {" + std::to_string(r.p[0]) + "," + std::to_string(r.p[1]) + "," +
                    std::to_string(r.p[2]) + "," + std::to_string(r.p[3]) + "}";
    if (r.has_suspend) {
        s += " suspend " + std::to_string(r.suspend_count) + ":";
        // The count comes from the request and may exceed the eight slots, so the loop stops at 8
        // while the text still shows the count as received.
        for (int k = 0; k < r.suspend_count && k < 8; ++k) {
            s += " (" + std::to_string(r.suspend[k].first) + "," + std::to_string(r.suspend[k].second) + ")";
        }
    }
    // Only the password's length is printed, so two commands that differ just in its characters
    // look alike in a failure message.
    if (!r.password.empty()) s += " pw(" + std::to_string(r.password.size()) + ")";
    return s;
}

class PermTest : public SignalTest {
   public:
    static constexpr uint32_t kH0 = 0x1000;  // the first handle the PMC gives out
    using SignalTest::h;
    using PmcTest::layout;
    using PmcTest::node0;

   protected:

    // The permission tables are process-wide and outlive a test, so they are reset before the base
    // opens anything.
    void SetUp() override {
        pmc::reset_perm_tables_for_tests();
        SignalTest::SetUp();
        sim::serve_pmc_semaphores(server, sems);
    }
    // Replaces the whole model, so earlier settings in it are lost; a derived fixture changes it
    // through adjust_perm, which runs afterwards.
    void adjust(sim::PmcModel& model) override {
        model = sim::make_perm_pmc(2);
        adjust_perm(model);
    }
    virtual void adjust_perm(sim::PmcModel&) {}

   public:

    std::vector<sim::SemRequest> commands() const { return sim::sem_requests(server.log); }
    // Empties the server's entire log, so requests other than permission commands go too.
    void clear_commands() { server.log.clear(); }
    // Order matters, and a different count ends the comparison early. That ASSERT leaves only this
    // helper; the calling test runs on.
    void expect_commands(const std::vector<Cmd>& want) {
        const std::vector<sim::SemRequest> got = commands();
        std::string all;
        for (const sim::SemRequest& r : got) all += show(r) + "\n";
        ASSERT_EQ(got.size(), want.size()) << all;
        for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(same(want[i], got[i])) << "command " << i << "\n" << all;
    }

    pmc::PermNodeTables& tables() { return *pmc::perm_tables(0); }
    int in_use_records() {
        int n = 0;
        for (const pmc::PmcHandle& r : tables().Handles) n += r.in_use() ? 1 : 0;
        return n;
    }
    int in_use_semaphores() {
        int n = 0;
        for (const pmc::SemaphoreHandle& s : tables().Semaphores) n += s.wInUse != 0 ? 1 : 0;
        return n;
    }
    // The id alone is not enough: only a record in use matches. The pointer leads into the live
    // table, and is null when nothing matches.
    pmc::PmcHandle* record(uint32_t id) {
        for (pmc::PmcHandle& r : tables().Handles) {
            if (r.in_use() && r.dwId == id) return &r;
        }
        return nullptr;
    }
    uint16_t detail(uint16_t handle) {
        PmcDetailError e{};
        pmc_getdtailerr(handle, &e);
        return e.wNumber;
    }
    // Handle 0 stands for h. A refusal is recorded as a failure but the test continues with
    // whatever id holds, 0 if the call left it alone.
    uint32_t request(uint32_t target, uint32_t mode, uint16_t handle = 0) {
        uint32_t id = 0;
        EXPECT_EQ(pmc_request_permission(handle != 0 ? handle : h, target, mode, &id), 0) << target << "/" << mode;
        return id;
    }
    // A service's read check through the helpers the services use.
    int16_t read_check(uint32_t id, uint32_t target, uint16_t handle = 0) {
        // The target passes through init_perm_target first, whereas write_check hands it over
        // unchanged.
        return pmc::pmc_front(handle != 0 ? handle : h, [&](LibHandle* x) {
            uint32_t holder = 0;
            pmc::init_perm_target(&holder, target);
            return pmc::map_perm_check_result(pmc::check_cur_perm_read(pmc::get_pmc_handle_area(x), id, &holder));
        });
    }
    int16_t write_check(uint32_t id, uint32_t target) {
        return pmc::pmc_front(h, [&](LibHandle* x) {
            uint32_t holder = target;
            return pmc::map_perm_check_result(pmc::check_cur_perm_write(pmc::get_pmc_handle_area(x), id, &holder));
        });
    }

    sim::PmcSemaphoreModel sems;
};

}  // namespace pmctest
