// A node whose PMC serves its program object, program information, memories,
// SFC monitor and control groups (sim::serve_pmc_objects) beside the
// semaphores of the permissions, with short ways to the requests it got.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/pmc_objects_sim.h"
#include "tests/pmc/perm_fixture.h"

namespace pmctest {

// Sets up a node whose PMC answers object requests and gives tests a compact way to state which
// requests they expect. SetUp stores a byte pattern as the program object and registers the
// server's answers; a test then makes its calls and hands a list of Req to expect_requests(),
// which compares it in order with the server's log. Requests 15 to 19, those of the permissions,
// are filtered out first, so taking or returning a permission does not disturb the list.
constexpr uint32_t kProgramObject = 6;
constexpr uint32_t kSymbolObject = 5;
constexpr uint32_t kDataTableObject = 16;
constexpr uint32_t kExtraRelayObject = 25;
constexpr uint32_t kListObject = 163;
constexpr uint32_t kReadMode = 1;
constexpr uint32_t kWriteMode = 5;
constexpr uint32_t kWorkMode = 12;

// One window request as a test expects it.
struct Req {
    uint16_t command;
    uint32_t p[4];
    // Empty by default, so a request without data is written as just a command and four
    // parameters.
    std::vector<uint8_t> data = {};
};

inline std::string show(const sim::PmcRequest& r) {
    std::string s = std::to_string(r.command) + " {" + std::to_string(r.params[0]) + "," + std::to_string(r.params[1]) +
                    "," + std::to_string(r.params[2]) + "," + std::to_string(r.params[3]) + "} " +
                    std::to_string(r.data.size()) + " bytes";
    return s;
}

class ObjectsTest : public PermTest {
   protected:
    void SetUp() override {
        PermTest::SetUp();
        objects.object.resize(1200);
        // Neighbouring bytes differ by 7 modulo 256 and the pattern repeats only after 256 bytes,
        // so data taken from a slightly wrong offset shows.
        for (size_t i = 0; i < objects.object.size(); ++i) objects.object[i] = static_cast<uint8_t>(i * 7 + 1);
        sim::put_seq_object(node0(), layout(), objects.object);
        sim::serve_pmc_objects(server, layout(), objects, sems);
    }
    void adjust_perm(sim::PmcModel& model) override {
        for (sim::PmcPathModel& p : model.paths) {
            // Room for a 2-byte head and 8 bytes per group: a limit of 100 groups gives 802 bytes.
            p.dt_control_bytes = 2 + 8u * p.dt_group_limit;
            p.er_control_bytes = 2 + 8u * p.er_group_limit;
            p.program_bytes = 4096;
        }
        model.keep_memory_bytes = 1024;
        // Comes last, so a derived test can override any of the sizes set here.
        adjust_objects(model);
    }
    virtual void adjust_objects(sim::PmcModel&) {}

    // The window requests other than the permissions' own.
    std::vector<sim::PmcRequest> requests() const {
        std::vector<sim::PmcRequest> out;
        for (const sim::PmcRequest& r : server.log) {
            if (r.command < 15 || r.command > 19) out.push_back(r);
        }
        return out;
    }
    void expect_requests(const std::vector<Req>& want) {
        const std::vector<sim::PmcRequest> got = requests();
        std::string all;
        for (const sim::PmcRequest& r : got) all += show(r) + "\n";
        // Stops this function on a wrong count, because the loop below indexes both lists by the
        // expected size. The whole log is added to the message.
        ASSERT_EQ(got.size(), want.size()) << all;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].command, want[i].command) << i << "\n" << all;
            for (int k = 0; k < 4; ++k) EXPECT_EQ(got[i].params[k], want[i].p[k]) << i << " p" << k << "\n" << all;
            EXPECT_EQ(got[i].data, want[i].data) << i << "\n" << all;
        }
    }
    // Follows a permission id to its record and from there to the semaphore slot in use, and
    // returns the handle that requests carry. An unknown id or a missing semaphore gives 0.
    uint32_t sem_of(uint32_t id) {
        const pmc::PmcHandle* r = record(id);
        if (r == nullptr) return 0;
        for (const pmc::SemaphoreHandle& s : tables().Semaphores) {
            if (s.wInUse != 0 && s.dwId == r->dwSemId) return s.dwPmcSemHandle;
        }
        return 0;
    }
    PmcDetailError detail_pair() {
        PmcDetailError e{};
        pmc_getdtailerr(h, &e);
        return e;
    }

    sim::PmcObjectsModel objects;
};

}  // namespace pmctest
