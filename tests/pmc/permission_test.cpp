// Permissions on PMC objects within one process: what the exports give, the
// commands the PMC receives for them, and what the tables keep afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/pmc/perm_fixture.h"

namespace {

using namespace pmctest;

constexpr uint32_t kSymbols = 5;
constexpr uint32_t kMessages = 4;
constexpr uint32_t kProgram = 6;
constexpr uint32_t kSearches = 8;
constexpr uint32_t kCrossReference = 162;
// On path 0 the update counter of this target reads as 0 with result 0, unlike a target past the
// end of a path's version list, which gives -7.
constexpr uint32_t kNoVersion = 17;

// Adds a second handle to the base fixture, so that one process can hold an object twice and one
// handle can be tried on the other's ids.
class PermissionTest : public PermTest {
   protected:
    // With five entries left, the symbols (5) still have a version on path 1 while the program (6)
    // has none. The -7 results in this file depend on that gap.
    void adjust_perm(sim::PmcModel& model) override {
        // Path 1 knows the versions of targets up to the symbols only.
        model.paths[1].versions.resize(5);
    }
    // Every scenario starts from here: two handles on path 0, nothing held.
    void fresh() {
        // Both handles close before the tables are reset, so that their closes still find the
        // permissions they hold. The semaphore handles then count from kH0 again, which lets the
        // tests name kH0, kH0 + 1 and so on as literals. The commands are cleared last, so that
        // nothing sent by the closes and opens counts against a test.
        if (h2 != 0) cnc_freelibhndl(h2);
        cnc_freelibhndl(h);
        pmc::reset_perm_tables_for_tests();
        sems.semaphores.clear();
        sems.invalid_objects.clear();
        sems.passwords.clear();
        sems.next_handle = kH0;
        h = open();
        h2 = open();
        clear_commands();
    }
    // The second handle closes first, while what the base fixture tears down still exists. It is 0
    // in a test that never ran fresh().
    void TearDown() override {
        if (h2 != 0) cnc_freelibhndl(h2);
        PermTest::TearDown();
    }

   public:
    // Public because the scenario lambdas are not members and reach it through a reference; 0
    // means not open.
    uint16_t h2 = 0;
};

// One row of the table. The calls run first and give one flat list of results, ids and flags,
// which must equal results element by element. Then the commands sent since fresh() must match in
// order, and last the tables callback looks at what is left.
struct Scenario {
    const char* name;
    std::function<std::vector<int64_t>(PermissionTest&)> calls;  // API results and values
    std::vector<int64_t> results;
    std::vector<Cmd> commands;
    std::function<void(PermissionTest&)> tables;
};

// Helpers for the table: each gives the API result, and the id where there is one.
struct Ops {
    PermissionTest& t;
    uint16_t h;
    uint32_t id = 0;
    int64_t request(uint32_t target, uint32_t mode, const char* pw = nullptr) {
        return pw != nullptr ? pmc_request_permission_with_passwd(h, target, mode, pw, &id)
                             : pmc_request_permission(h, target, mode, &id);
    }
};

// The list is a local static, built on first use, because the test names are taken from it while
// the tests are registered and the rows are run later. The lambdas are only stored at
// registration; no fixture exists then.
const std::vector<Scenario>& scenarios() {
    using T = PermissionTest;
    static const std::vector<Scenario> all = {
        {"ask-only modes give id 0 and keep nothing",
         [](T& t) -> std::vector<int64_t> {
             std::vector<int64_t> out;
             for (uint32_t mode : {8u, 9u, 13u}) {
                 // Starts at 77 so that the expected 0 proves the call wrote the id. Modes 8, 9
                 // and 13 reach the controller as 1, 2 and 3, and each adds a pair 0, 0 to the
                 // results. The final 19 is the return of id 0, which is never held.
                 uint32_t id = 77;
                 out.push_back(pmc_request_permission(t.h, kSymbols, mode, &id));
                 out.push_back(id);
             }
             out.push_back(pmc_return_permission(t.h, 0));
             return out;
         },
         {0, 0, 0, 0, 0, 0, 19},
         {{16, {0, kSymbols, 1, 0}}, {16, {0, kSymbols, 2, 0}}, {16, {0, kSymbols, 3, 0}}},
         [](T& t) {
             EXPECT_EQ(t.in_use_records(), 0);
             EXPECT_EQ(t.in_use_semaphores(), 0);
         }},
        {"two handles on one object share one semaphore",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, b{t, t.h2};
             // Elements of a braced list are evaluated from left to right, so both ids are set
             // before they are compared. Many rows rely on this order. The second request sends 16
             // with kH0 rather than another 15, since the semaphore already stands at the 9 that
             // mode 1 needs.
             return {a.request(kSymbols, 1), b.request(kSymbols, 1), a.id != b.id};
         },
         {0, 0, 1},
         {{15, {0, kSymbols, 9, 0}}, {16, {0, kSymbols, 9, T::kH0}}},
         [](T& t) {
             EXPECT_EQ(t.in_use_records(), 2);
             EXPECT_EQ(t.in_use_semaphores(), 1);
         }},
        {"node-wide targets are held on path 0 whatever path the caller is on",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, b{t, t.h2};
             // The first handle is on path 1 and the second stays on path 0. If the target were
             // held per path, the second request would send a 15 of its own instead of asking with
             // kH0.
             return {pmc_select_pmc(t.h, 1), a.request(kCrossReference, 12), b.request(kCrossReference, 12)};
         },
         {0, 0, 0},
         {{15, {0, kCrossReference, 16, 0}}, {16, {0, kCrossReference, 16, T::kH0}}},
         [](T& t) {
             EXPECT_EQ(t.in_use_semaphores(), 1);
             EXPECT_EQ(t.tables().Semaphores[0].sPath, 0);
         }},
        {"mode 5 against a mode 1 of the same process is refused here, without a command",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, b{t, t.h2};
             // The detail is read from the second handle, the one refused. Only the first request
             // appears among the commands, so the conflict was found in the tables.
             return {a.request(kSymbols, 1), b.request(kSymbols, 5), t.detail(t.h2)};
         },
         {0, 18, 6},
         {{15, {0, kSymbols, 9, 0}}},
         [](T& t) { EXPECT_EQ(t.in_use_records(), 1); }},
        {"a higher holder raises the semaphore; its return brings it back with the kept password",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, b{t, t.h2};
             // Mode 2 makes the semaphore at 8 and mode 1 raises it to 9. When the mode 1 holder
             // leaves, the level falls back to 8, and that command must carry "alpha" again
             // although the return itself is given no password.
             return {a.request(kSymbols, 2, "alpha"), b.request(kSymbols, 1), pmc_return_permission(t.h2, b.id)};
         },
         {0, 0, 0},
         {{15, {0, kSymbols, 8, 0}, {}, "alpha"}, {18, {0, kSymbols, 9, T::kH0}}, {18, {0, kSymbols, 8, T::kH0}, {}, "alpha"}},
         [](T& t) {
             EXPECT_EQ(t.in_use_records(), 1);
             EXPECT_EQ(t.tables().Semaphores[0].wMode, 8);
         }},
        {"a path without the object's version gives -7",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h};
             return {pmc_select_pmc(t.h, 1), a.request(kProgram, 1)};
         },
         {0, -7},
         {},
         [](T& t) { EXPECT_EQ(t.in_use_records(), 0); }},
        {"symbol searches read every later path: an invalid one on path 1 refuses",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h};
             // The request is made on path 0, where the symbols stay valid, so the refusal can
             // only come from path 1. The second call puts the last value back to 0, as fresh()
             // does not touch the object versions.
             sim::set_object_version(t.node0(), t.layout(), 1, 4, 5, 0xFFFF);
             const int64_t r = a.request(kSearches, 1);
             const int64_t d = t.detail(t.h);
             sim::set_object_version(t.node0(), t.layout(), 1, 4, 5, 0);
             return {r, d};
         },
         {18, 4},
         {},
         [](T& t) { EXPECT_EQ(t.in_use_records(), 0); }},
        {"an exchange list ends at its first 0",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, b{t, t.h}, n{t, t.h};
             a.request(kSymbols, 1);
             b.request(kMessages, 1);
             // The second id stands behind the terminator, so it must stay active and its
             // semaphore must not appear in the list of command 19, which holds only the pair kH0,
             // 0.
             const uint32_t list[] = {a.id, 0, b.id};
             const int64_t r = pmc_exchange_permission(t.h, kProgram, 5, list, &n.id);
             return {r, t.record(a.id)->dwSuspendedBy == n.id, t.record(b.id)->active()};
         },
         {0, 1, 1},
         {{15, {0, kSymbols, 9, 0}}, {15, {0, kMessages, 9, 0}}, {19, {0, 0, kProgram, 14}, {{T::kH0, 0}}}},
         [](T& t) { EXPECT_EQ(t.in_use_semaphores(), 3); }},
        {"an exchange that lists a suspended id refuses and leaves every id as it was",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, b{t, t.h}, n{t, t.h}, m{t, t.h};
             a.request(kSymbols, 1);
             b.request(kMessages, 1);
             const uint32_t first[] = {a.id, 0};
             pmc_exchange_permission(t.h, kProgram, 5, first, &n.id);
             // The valid id comes first on purpose: code that suspended ids while still walking
             // the list would have changed it before meeting the suspended one. The last two
             // results show it active with dwSuspendedBy 0, and no second 19 is sent.
             const uint32_t second[] = {b.id, a.id, 0};
             const int64_t r = pmc_exchange_permission(t.h, 7, 5, second, &m.id);
             return {r, t.record(a.id)->dwSuspendedBy == n.id, t.record(b.id)->active(), t.record(b.id)->dwSuspendedBy};
         },
         {19, 1, 1, 0},
         {{15, {0, kSymbols, 9, 0}}, {15, {0, kMessages, 9, 0}}, {19, {0, 0, kProgram, 14}, {{T::kH0, 0}}}},
         [](T& t) { EXPECT_EQ(t.in_use_records(), 3); }},
        {"releasing the suspender sets its semaphore to 0 and resumes the others in one command",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, n{t, t.h};
             a.request(kSymbols, 1);
             const uint32_t list[] = {a.id, 0};
             pmc_exchange_permission(t.h, kProgram, 5, list, &n.id);
             // The new permission holds kH0 + 1. Its return sends one 19 that sets kH0 + 1 to 0
             // and lists kH0 with 9, the level the suspended mode 1 had before. Of the two
             // semaphores one is left in the tables.
             return {pmc_return_permission(t.h, n.id), t.record(a.id)->active()};
         },
         {0, 1},
         {{15, {0, kSymbols, 9, 0}}, {19, {0, 0, kProgram, 14}, {{T::kH0, 0}}}, {19, {0, 2, T::kH0 + 1, 0}, {{T::kH0, 9}}}},
         [](T& t) {
             EXPECT_EQ(t.in_use_records(), 1);
             EXPECT_EQ(t.in_use_semaphores(), 1);
         }},
        {"a change to an ask-only mode gives 5 with detail 2",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h};
             a.request(kSymbols, 1);
             // The call takes a pointer and may write a new id through it, so it gets a copy;
             // comparing the copy with the original shows that a refused change leaves the id
             // alone.
             uint32_t id = a.id;
             return {pmc_change_operation(t.h, 13, &id), t.detail(t.h), id == a.id};
         },
         {5, 2, 1},
         {{15, {0, kSymbols, 9, 0}}},
         [](T& t) { EXPECT_EQ(t.in_use_records(), 1); }},
        {"a watched object that changed gives 13 until it is retrieved",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h};
             a.request(kSymbols, 3);
             sim::set_object_version(t.node0(), t.layout(), 0, 4, 9, 0);
             uint8_t changed = 0;
             // The check, the status and the retrieve run as separate statements because the order
             // matters: the first two must see the change, and the retrieve reports it in changed
             // and takes it as seen. The same check and status then give 0. All these calls
             // together send a single 16.
             const int64_t check = t.read_check(a.id, kSymbols);
             const int64_t status = pmc_get_permission_status(t.h, a.id);
             const int64_t retrieve = pmc_retrieve_permission(t.h, a.id, &changed);
             return {check, status, retrieve, changed, t.read_check(a.id, kSymbols), pmc_get_permission_status(t.h, a.id)};
         },
         {13, 13, 0, 1, 0, 0},
         {{15, {0, kSymbols, 7, 0}}, {16, {0, kSymbols, 7, T::kH0}}},
         [](T& t) { EXPECT_EQ(t.in_use_records(), 1); }},
        {"a check without id asks the controller, which also knows its own holders",
         [](T& t) -> std::vector<int64_t> {
             // Places a holder directly in the simulated controller, so the process's own tables
             // know nothing of it. Mode 1 is asked as 9 and conflicts with the 14 (result 18,
             // detail 6), while mode 3 is asked as 7 and passes.
             t.sems.hold(0, kSymbols, 14);
             return {pmc_check_permission(t.h, kSymbols, 1, 0), t.detail(t.h), pmc_check_permission(t.h, kSymbols, 3, 0)};
         },
         {18, 6, 0},
         {{16, {0, kSymbols, 9, 0}}, {16, {0, kSymbols, 7, 0}}},
         [](T& t) { EXPECT_EQ(t.in_use_records(), 0); }},
        {"a mode change keeps what the other holders need",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, b{t, t.h2};
             a.request(kSymbols, 2);
             b.request(kSymbols, 1);
             // The other handle still holds mode 2, which made the semaphore at 8. The change
             // therefore brings the semaphore from 9 to 8 and no lower, while the record itself
             // takes mode 4.
             return {pmc_change_operation(t.h2, 4, &b.id), t.record(b.id)->byMode};
         },
         {0, 4},
         {{15, {0, kSymbols, 8, 0}}, {18, {0, kSymbols, 9, T::kH0}}, {18, {0, kSymbols, 8, T::kH0}}},
         [](T& t) { EXPECT_EQ(t.tables().Semaphores[0].wMode, 8); }},
        {"listed modes reach the controller when the exchange only asks and when the release changes nothing",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, b{t, t.h}, n{t, t.h};
             a.request(kSymbols, 1);
             b.request(kMessages, 1);
             const uint32_t list[] = {b.id, 0};
             // The symbols already stand at 9 through the first permission, so the exchange has
             // nothing to raise there and only asks with 16. The messages must still go to 0,
             // which takes a 19 of its own. The return is the mirror image: the symbols stay at 9
             // for the first holder, and the 19 is sent only to bring the messages back to 9.
             const int64_t r = pmc_exchange_permission(t.h, kSymbols, 1, list, &n.id);
             return {r, pmc_return_permission(t.h, n.id)};
         },
         {0, 0},
         {{15, {0, kSymbols, 9, 0}},
          {15, {0, kMessages, 9, 0}},
          {16, {0, kSymbols, 9, T::kH0}},
          {19, {0, 2, T::kH0, 9}, {{T::kH0 + 1, 0}}},
          {19, {0, 2, T::kH0, 9}, {{T::kH0 + 1, 9}}}},
         [](T& t) { EXPECT_EQ(t.in_use_records(), 2); }},
        {"a holder whose semaphore cannot be made again fails the checks until it is",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, c{t, t.h2}, n{t, t.h};
             a.request(kSymbols, 1);
             c.request(kSymbols, 2);
             const uint32_t list[] = {a.id, 0};
             // Suspending the mode 1 holder lowers kH0 from 9 to 8, not to 0, because the mode 2
             // holder on the second handle is still active.
             pmc_exchange_permission(t.h, kMessages, 1, list, &n.id);
             pmc_return_permission(t.h2, c.id);  // every holder left is suspended: deleted
             // With the object invalid, the 15 that should make the semaphore again is refused, so
             // the return gives 18 with detail 4. The resumed record stays in the tables but has
             // no semaphore behind it, hence the 19 from its check. A change to the same mode 1
             // sends the 15 again, and once it succeeds the check passes.
             t.sems.invalid_objects.insert({0, kSymbols});
             const int64_t back = pmc_return_permission(t.h, n.id);
             const int64_t back_detail = t.detail(t.h);
             const int64_t lost = t.read_check(a.id, kSymbols);
             t.sems.invalid_objects.clear();
             const int64_t change = pmc_change_operation(t.h, 1, &a.id);
             return {back, back_detail, lost, change, t.read_check(a.id, kSymbols)};
         },
         {18, 4, 19, 0, 0},
         {{15, {0, kSymbols, 9, 0}},
          {16, {0, kSymbols, 8, T::kH0}},
          {19, {0, 0, kMessages, 9}, {{T::kH0, 8}}},
          {17, {0, 0, 0, T::kH0}},
          {17, {0, 0, 0, T::kH0 + 1}},
          {15, {0, kSymbols, 9, 0}},
          {15, {0, kSymbols, 9, 0}}},
         [](T& t) {
             EXPECT_EQ(t.in_use_records(), 1);
             EXPECT_EQ(t.in_use_semaphores(), 1);
         }},
        {"modes 0, 16 and 261 are held as mode 0: the controller is only asked and no check passes",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, b{t, t.h}, c{t, t.h2};
             // 261 is 0x105, so cutting it to a byte would give the valid mode 5. The byMode of 0
             // shows that the whole value is judged first. The requests succeed and take records,
             // but no semaphore is made and the checks give 19.
             return {a.request(kSymbols, 0),      b.request(kSymbols, 16),      c.request(kSymbols, 261),
                     t.record(c.id)->byMode,       t.read_check(a.id, kSymbols), t.read_check(b.id, kSymbols),
                     t.read_check(c.id, kSymbols, t.h2), t.write_check(b.id, kSymbols)};
         },
         {0, 0, 0, 0, 19, 19, 19, 19},
         {{16, {0, kSymbols, 0, 0}}, {16, {0, kSymbols, 0, 0}}, {16, {0, kSymbols, 0, 0}}},
         [](T& t) {
             EXPECT_EQ(t.in_use_records(), 3);
             EXPECT_TRUE(t.sems.semaphores.empty());
         }},
        {"a target wider than 16 bits is refused before anything is sent",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, n{t, t.h};
             const uint32_t none[] = {0};
             // 0x10005 cut to 16 bits would be 5, the symbols. Refusing it keeps a wide target
             // from silently taking another object.
             const int64_t r = a.request(0x10000 + kSymbols, 5);
             return {r, t.detail(t.h), pmc_exchange_permission(t.h, 0x10000 + kSymbols, 5, none, &n.id)};
         },
         {5, 2, 5},
         {},
         [](T& t) {
             EXPECT_EQ(t.in_use_records(), 0);
             EXPECT_EQ(t.in_use_semaphores(), 0);
         }},
        {"a release that leaves only suspended holders forgets the deleted handle",
         [](T& t) -> std::vector<int64_t> {
             Ops a{t, t.h}, q{t, t.h2}, p{t, t.h}, r{t, t.h};
             a.request(kSymbols, 1);
             q.request(kMessages, 1);
             const uint32_t first[] = {a.id, 0};
             // This permission joins the other handle's on the messages, kH0 + 1, and suspends the
             // symbols, kH0. When the next exchange suspends the other handle's permission, the
             // messages stay at 9 for this one, so that 19 lists nothing.
             const int64_t e1 = pmc_exchange_permission(t.h, kMessages, 1, first, &p.id);
             const uint32_t second[] = {q.id, 0};
             const int64_t e2 = pmc_exchange_permission(t.h, kProgram, 1, second, &r.id);
             // Nobody active is left on the messages, so the 19 sets kH0 + 1 to 0 and the
             // controller drops it. The tables must forget that handle too: the next return
             // resumes the other holder with a 15, which makes kH0 + 3, where a kept handle would
             // name a semaphore that is gone.
             const int64_t r1 = pmc_return_permission(t.h, p.id);  // q, still suspended, is left on messages
             const int64_t r2 = pmc_return_permission(t.h, r.id);  // q resumes: its semaphore is made again
             return {e1, e2, r1, r2, t.read_check(q.id, kMessages, t.h2)};
         },
         {0, 0, 0, 0, 0},
         {{15, {0, kSymbols, 9, 0}},
          {15, {0, kMessages, 9, 0}},
          {16, {0, kMessages, 9, T::kH0 + 1}},
          {19, {0, 2, T::kH0 + 1, 9}, {{T::kH0, 0}}},
          {19, {0, 0, kProgram, 9}},
          {19, {0, 2, T::kH0 + 1, 0}, {{T::kH0, 9}}},
          {17, {0, 0, 0, T::kH0 + 2}},
          {15, {0, kMessages, 9, 0}}},
         [](T& t) {
             EXPECT_EQ(t.in_use_records(), 2);
             EXPECT_EQ(t.in_use_semaphores(), 2);
             // The controller holds what the tables say, and nothing more.
             ASSERT_EQ(t.sems.semaphores.size(), 2u);
             EXPECT_EQ(t.sems.semaphores.count(T::kH0), 1u);
             EXPECT_EQ(t.sems.semaphores.count(T::kH0 + 3), 1u);
         }},
    };
    return all;
}

// One test per scenario, each from two fresh handles: CTest spreads the
// scenarios over its jobs.
std::vector<std::string> scenario_names() {
    // The names double as test parameters, so each must be unique in the table.
    std::vector<std::string> names;
    for (const Scenario& s : scenarios()) names.push_back(s.name);
    return names;
}

class PermissionScenario : public PermissionTest, public ::testing::WithParamInterface<std::string> {};

// Looks its row up by name and runs it from fresh handles. The count of 1 at the end fails the
// test if the name matches no row, which would otherwise pass without checking anything, or
// matches two.
TEST_P(PermissionScenario, GivesItsResultsCommandsAndTables) {
    size_t found = 0;
    for (const Scenario& s : scenarios()) {
        if (s.name != GetParam()) continue;
        ++found;
        fresh();
        EXPECT_EQ(s.calls(*this), s.results);
        expect_commands(s.commands);
        s.tables(*this);
    }
    EXPECT_EQ(found, 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryScenario, PermissionScenario, ::testing::ValuesIn(scenario_names()), export_case_name);

// The controller weighs a listed raise like any other: a writer resumed
// while another holder took the object is refused, and the whole command
// with it.
TEST_F(PermissionTest, AListedRaiseThatConflictsIsRefusedAsAWhole) {
    fresh();
    const uint32_t p = request(kSymbols, 5);
    uint32_t n = 0;
    const uint32_t list[] = {p, 0};
    // The second handle lists an id held by the first. An exchange may suspend permissions of
    // other handles in the process, whereas returning another handle's id gives 19. The writer's
    // semaphore drops to 0, which makes room for the foreign writer below.
    ASSERT_EQ(pmc_exchange_permission(h2, kProgram, 1, list, &n), 0);
    ASSERT_EQ(sems.semaphores.at(kH0).mode, 0u);
    const uint32_t other = sems.hold(0, kSymbols, 14);  // another writer takes the object meanwhile
    clear_commands();
    pmc_return_permission(h2, n);
    ASSERT_FALSE(commands().empty());
    // Only the first command is compared here: it asks to set kH0 + 1 to 0 and kH0 back to 14. The
    // count of writers afterwards proves that the refused raise did not leave two semaphores at 14
    // on one object.
    EXPECT_TRUE(same({19, {0, 2, kH0 + 1, 0}, {{kH0, 14}}}, commands()[0])) << show(commands()[0]);
    size_t writers = 0;
    for (uint32_t handle : sems.on_object(0, kSymbols)) writers += sems.semaphores.at(handle).mode == 14 ? 1 : 0;
    EXPECT_EQ(writers, 1u);
    EXPECT_EQ(sems.semaphores.at(other).mode, 14u);
}

// A writer whose resume the controller refused holds nothing: the release
// goes on without it, and its checks refuse it until a later change of its
// semaphore is confirmed.
TEST_F(PermissionTest, AWriterWhoseResumeIsRefusedFailsItsChecksUntilAChangeIsConfirmed) {
    fresh();
    uint32_t p = request(kSymbols, 5);
    uint32_t n = 0;
    const uint32_t list[] = {p, 0};
    ASSERT_EQ(pmc_exchange_permission(h2, kProgram, 1, list, &n), 0);
    const uint32_t other = sems.hold(0, kSymbols, 14);
    clear_commands();
    // The return gives 18 although the permission is gone. After the refused 19, the library
    // deletes kH0 + 1 on its own and tries the raise of kH0 once more with 18, which the foreign
    // writer blocks as well.
    EXPECT_EQ(pmc_return_permission(h2, n), 18);
    EXPECT_EQ(detail(h2), 6);
    expect_commands({{19, {0, 2, kH0 + 1, 0}, {{kH0, 14}}}, {17, {0, 0, 0, kH0 + 1}}, {18, {0, kSymbols, 14, kH0}}});
    EXPECT_EQ(sems.semaphores.count(kH0 + 1), 0u);
    EXPECT_EQ(write_check(p, kSymbols), 19);
    EXPECT_EQ(read_check(p, kSymbols), 19);
    // With the foreign writer gone, a change to the mode the record already has is enough: it
    // still sends the raise to 14, and its success makes the checks pass again.
    sems.semaphores.erase(other);
    EXPECT_EQ(pmc_change_operation(h, 5, &p), 0);
    EXPECT_EQ(write_check(p, kSymbols), 0);
    EXPECT_EQ(sems.semaphores.at(kH0).mode, 14u);
}

TEST_F(PermissionTest, AnExchangeSendsOneZeroByteWhereAPasswordWouldStand) {
    fresh();
    uint32_t id = 0;
    const uint32_t none[] = {0};
    ASSERT_EQ(pmc_exchange_permission(h, kSymbols, 1, none, &id), 0);
    ASSERT_EQ(commands().size(), 1u);
    // With an empty list the whole suspend area is still sent, as 68 zero bytes, followed by the
    // single zero byte.
    EXPECT_EQ(commands()[0].suspend_bytes, std::vector<uint8_t>(68, 0));
    EXPECT_EQ(commands()[0].tail, std::vector<uint8_t>{0});
}

TEST_F(PermissionTest, TheHundredAndTwentyNinthPermissionGivesEightThenANewIdFollowsAReturn) {
    fresh();
    std::vector<uint32_t> ids;
    // All 128 share one object and one semaphore, so it is the records that run out, not the
    // semaphores. The next request gives 8 before anything is sent.
    for (int i = 0; i < 128; ++i) ids.push_back(request(kSymbols, 1));
    clear_commands();
    uint32_t id = 0;
    EXPECT_EQ(pmc_request_permission(h, kSymbols, 1, &id), 8);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(pmc_return_permission(h, ids[5]), 0);
    const uint32_t next = request(kSymbols, 1);
    EXPECT_NE(next, ids[5]);
    // The freed record is used again but its id is not: numbering goes on from the last one given,
    // so a stale copy of the returned id does not match the new permission.
    EXPECT_EQ(next, ids.back() + 1);
    EXPECT_EQ(in_use_records(), 128);
}

TEST_F(PermissionTest, IdsWrapPastZeroAndSkipIdsInUse) {
    fresh();
    // The counter holds the last id given. From 0xFFFFFFFE the next is 0xFFFFFFFF, then 0 is
    // passed over, since id 0 means no permission, and 1 follows. On the second round both of
    // those are held, so the search goes on to 2.
    tables().dwHandleCounter = 0xFFFFFFFEu;
    EXPECT_EQ(request(kSymbols, 1), 0xFFFFFFFFu);
    EXPECT_EQ(request(kSymbols, 1), 1u);
    tables().dwHandleCounter = 0xFFFFFFFEu;  // 0xFFFFFFFF and 1 are held
    EXPECT_EQ(request(kSymbols, 1), 2u);
}

TEST_F(PermissionTest, TheIdOfAnotherHandleIsNotHeld) {
    fresh();
    // The calls through the second handle fail with 19 although the id exists; the last check,
    // through the owning handle, shows that the id itself was good.
    const uint32_t id = request(kSymbols, 5);
    EXPECT_EQ(pmc_return_permission(h2, id), 19);
    EXPECT_EQ(pmc_get_permission_status(h2, id), 19);
    EXPECT_EQ(read_check(id, kSymbols, h2), 19);
    EXPECT_EQ(read_check(id, kSymbols), 0);
}

TEST_F(PermissionTest, ServiceChecksFollowModeTargetAndPath) {
    fresh();
    const uint32_t writer = request(kSymbols, 7);
    const uint32_t reader = request(kSymbols, 1);
    const uint32_t group = request(1, 2);
    // Mode 7 permits writing but not reading, and mode 1 the reverse. The group target 1 also
    // covers the messages, while a permission on the symbols alone does not.
    EXPECT_EQ(read_check(writer, kSymbols), 19);
    EXPECT_EQ(write_check(writer, kSymbols), 0);
    EXPECT_EQ(write_check(reader, kSymbols), 19);
    EXPECT_EQ(read_check(reader, kMessages), 19);  // another object
    EXPECT_EQ(read_check(group, kMessages), 0);    // covered by the group
    // The permissions were taken on path 0. After the switch the same id no longer passes, because
    // the checks follow the handle's current path.
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    EXPECT_EQ(read_check(reader, kSymbols), 19);  // another path
    EXPECT_EQ(read_check(0, kSymbols), 19);
}

TEST_F(PermissionTest, UpdateCountersGiveTheirReadResult) {
    fresh();
    // Starts at 99 so that the value 5 must come from the call. Further down, a target without a
    // counter gives result 0 and value 0, path 2 gives 1, and an entry marked 0xFFFF gives 18 with
    // the value 0.
    uint32_t counter = 99;
    EXPECT_EQ(pmc_get_object_update_counter(h, 0, kSymbols, &counter), 0);
    EXPECT_EQ(counter, 5u);
    EXPECT_EQ(pmc_get_object_update_counter(h, 0, kNoVersion, &counter), 0);
    EXPECT_EQ(counter, 0u);
    EXPECT_EQ(pmc_get_object_update_counter(h, 2, kSymbols, &counter), 1);
    EXPECT_EQ(pmc_get_object_update_counter(h, 1, kProgram, &counter), -7);
    sim::set_object_version(node0(), layout(), 0, 4, 5, 0xFFFF);
    EXPECT_EQ(pmc_get_object_update_counter(h, 0, kSymbols, &counter), 18);
    EXPECT_EQ(counter, 0u);
    EXPECT_TRUE(commands().empty());
}

TEST_F(PermissionTest, ForcedReleaseFreesTheProcessHoldersAndReleasesTheObject) {
    fresh();
    const uint32_t a = request(kSymbols, 1);
    request(kSymbols, 2, h2);
    // A holder from outside the process, known only to the controller. The first 17 names kH0 and
    // frees the process's own semaphore; the second names the object with handle 0, and that one
    // clears this holder.
    sems.hold(0, kSymbols, 14);
    clear_commands();
    EXPECT_EQ(pmc_force_release_object(h2, kSymbols), 0);  // no right of its own needed
    expect_commands({{17, {0, 0, 0, kH0}}, {17, {0, kSymbols, 0, 0}}});
    EXPECT_EQ(in_use_records(), 0);
    EXPECT_EQ(in_use_semaphores(), 0);
    EXPECT_TRUE(sems.semaphores.empty());
    EXPECT_EQ(pmc_return_permission(h, a), 19);
}

TEST_F(PermissionTest, PasswordsArePooledFirstFitAndATooLongOneRefusesTheGrant) {
    fresh();
    uint32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(pmc_request_permission_with_passwd(h, kSymbols, 1, "abcdefghij", &a), 0);
    ASSERT_EQ(pmc_request_permission_with_passwd(h, kMessages, 1, "klmnopqrst", &b), 0);
    EXPECT_EQ(record(a)->pszPasswd, tables().Pool);
    // The first password takes 10 characters and a terminating zero, so the second starts at
    // offset 11. The 255 character one is refused with 8 before a command goes out and leaves no
    // record behind.
    EXPECT_EQ(record(b)->pszPasswd, tables().Pool + 11);
    clear_commands();
    const std::string long_text(255, 'x');
    EXPECT_EQ(pmc_request_permission_with_passwd(h, kProgram, 1, long_text.c_str(), &c), 8);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(in_use_records(), 2);
    // Kept passwords are wiped when their permission ends, and at close.
    ASSERT_EQ(pmc_return_permission(h, a), 0);
    // Exactly the first entry is wiped, with its terminator; the second password still lies behind
    // it until the close clears the rest of the pool.
    EXPECT_EQ(std::string(tables().Pool, 11), std::string(11, '\0'));
    cnc_freelibhndl(h);
    h = open();
    EXPECT_EQ(std::string(tables().Pool, sizeof tables().Pool), std::string(sizeof tables().Pool, '\0'));
}

TEST_F(PermissionTest, ClosingAHandleReturnsItsPermissionsAndResumesWhatItSuspended) {
    fresh();
    const uint32_t kept = request(kProgram, 1, h2);
    const uint32_t a = request(kSymbols, 1);
    const uint32_t b = request(kMessages, 2);
    uint32_t n = 0;
    // The list mixes a permission of the closing handle with one of the handle that stays open.
    // The close must drop the first and resume the second, which has lost its semaphore level to
    // the exchange.
    const uint32_t list[] = {a, kept, 0};
    ASSERT_EQ(pmc_exchange_permission(h, 7, 5, list, &n), 0);
    clear_commands();
    cnc_freelibhndl(h);
    h = open();
    EXPECT_EQ(in_use_records(), 1);
    EXPECT_TRUE(record(kept)->active());
    EXPECT_EQ(read_check(kept, kProgram, h2), 0);
    // The controller keeps only the semaphore of the handle left open.
    ASSERT_EQ(sems.semaphores.size(), 1u);
    EXPECT_EQ(sems.semaphores.begin()->second.target, kProgram);
    // A mode of 9 rather than 0 shows that the resume reached the controller and not only the
    // tables.
    EXPECT_EQ(sems.semaphores.begin()->second.mode, 9u);
    (void)b;
}

TEST_F(PermissionTest, NullArgumentsGiveFiveWithNothingSent) {
    fresh();
    const uint32_t ids[] = {0};
    uint32_t id = 0;
    EXPECT_EQ(pmc_request_permission(h, kSymbols, 1, nullptr), 5);
    EXPECT_EQ(pmc_change_operation(h, 1, nullptr), 5);
    EXPECT_EQ(pmc_exchange_permission(h, kSymbols, 1, nullptr, &id), 5);
    EXPECT_EQ(pmc_exchange_permission(h, kSymbols, 1, ids, nullptr), 5);
    // No permission is held here, so the id 1 is unknown as well; the 5 shows that the null
    // pointer is noticed before the id is looked up.
    EXPECT_EQ(pmc_retrieve_permission(h, 1, nullptr), 5);
    EXPECT_EQ(pmc_get_object_version(h, 1, nullptr), 5);
    EXPECT_EQ(pmc_get_object_update_counter(h, 0, kSymbols, nullptr), 5);
    EXPECT_TRUE(commands().empty());
}

}  // namespace
