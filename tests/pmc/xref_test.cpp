// The cross reference and the multiple-write check: their requests, the
// result replies checked against what they say they hold, the result
// assembly over several replies, and the link-fault sweep.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/pmc/transfer_fixture.h"

namespace {

using namespace pmctest;

// Checks two PMC services from both sides: the exact requests their calls send and which replies
// they accept. The fixture takes permissions on a search, a check and a program, whose semaphores
// then appear in the requests. Replies are either fixed bytes, used to offer counts that do not
// fit the data, or come from the simulated search and check fed through searches. Caller buffers
// are filled with a marker beforehand, so bytes written past the reply's data show up. The last
// test runs the exports of both services while the link fails.
constexpr uint32_t kXref = 162;
constexpr uint32_t kCheck = 165;

using Entry = std::array<uint8_t, 16>;

// The tag sits in the first byte and 0xF0 | tag in the last, so entry(4) begins with 4 and ends
// with 0xF4, and a copy cut short or shifted is seen. No such entry is all zero, the value that
// ends a list.
Entry entry(uint8_t tag) {
    Entry e{};
    e[0] = tag;
    e[15] = static_cast<uint8_t>(0xF0 | tag);
    return e;
}

std::vector<uint8_t> host_words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out(4 * words.size());
    size_t k = 0;
    for (uint32_t w : words) std::memcpy(out.data() + 4 * k++, &w, 4);
    return out;
}

class XrefTest : public TransferTest {
   protected:
    // The base comes first, as the permission requests need its handle and server. The log is
    // cleared last, so that tests see only their own requests.
    void SetUp() override {
        TransferTest::SetUp();
        search = request(kXref, kWorkMode);
        check = request(kCheck, kWorkMode);
        program = id_on_path1(kProgramObject, kReadMode);
        clear_log();
    }
    // Answers 128 with `reply` as it stands.
    void answer_128(std::vector<uint8_t> reply) {
        // The reply is copied into the handler, which outlives this call.
        server.on(128, [reply](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(reply); });
    }
    uint32_t search = 0, check = 0, program = 0;
};

TEST_F(XrefTest, StartsStatusAndAbortGoOutWithTheirPathsAndSemaphores) {
    const uint32_t ss = sem_of(search), ps = sem_of(program), cs = sem_of(check);
    // The program searched is path 1's; the search itself is node-wide.
    ASSERT_EQ(pmc_select_pmc(h, 1), 0);
    // The selected path goes out as the first parameter: 1 for both starts, 0 for the calls after
    // path 0 is selected again.
    ASSERT_EQ(pmc_start_xref_address(h, search, program, 0x11, 0x22), 0);
    ASSERT_EQ(pmc_start_xref_instruction(h, search, program, 1, 2, 3), 0);
    ASSERT_EQ(pmc_select_pmc(h, 0), 0);
    uint8_t status[8] = {};
    ASSERT_EQ(pmc_get_xref_status(h, search, status), 0);
    EXPECT_EQ(status[0], 1);
    EXPECT_EQ(status[7], 2);
    // The last argument being 1 sends the 5 as -5, which is 0xFFFFFFFB in 32 bits; the instruction
    // check below passes 0 there and its 7 goes out unchanged.
    ASSERT_EQ(pmc_start_multiple_coil_check(h, check, 0xA1A2A3A4, 0xB1B2, 0xC1C2C3C4, 5, 1), 0);
    ASSERT_EQ(pmc_start_multiple_instruction_check(h, check, 0x0102, 0x0304, 0x0506, 0xD1D2D3D4, 7, 0), 0);
    ASSERT_EQ(pmc_abort_multiple_write_check(h, check), 0);
    std::vector<uint8_t> coil = host_words({0xA1A2A3A4, 0xC1C2C3C4, 0xB1B2, 0});
    // The first two 16-bit values share one word, the second in the upper half: 0x0102 and 0x0304
    // make 0x03040102.
    std::vector<uint8_t> instruction = host_words({0x03040102, 0xD1D2D3D4, 0x0506, 0});
    expect_requests({
        {126, {1, ss, ps, 0}, host_words({0x11, 0x22})},
        {126, {1, ss, ps, 1}, host_words({1, 2, 3})},
        {127, {0, ss, 0, 0}},
        {166, {0, cs, 1, 0xFFFFFFFBu}, coil},
        {166, {0, cs, 2, 7}, instruction},
        {168, {0, cs, 0, 0}},
    });
    EXPECT_EQ(searches.aborts, 1u);
}

TEST_F(XrefTest, PermissionsAndPathsAreCheckedBeforeSending) {
    uint8_t status[8];
    EXPECT_EQ(pmc_start_xref_address(h, check, program, 1, 2), 19);   // not a cross reference
    EXPECT_EQ(pmc_start_xref_address(h, search, search, 1, 2), 19);   // no read permission on the program
    EXPECT_EQ(pmc_get_xref_status(h, 0x4444, status), 19);
    EXPECT_EQ(pmc_start_multiple_coil_check(h, search, 0, 0, 0, 0, 0), 19);
    EXPECT_EQ(pmc_abort_multiple_write_check(h, 0), 19);
    EXPECT_TRUE(requests().empty());
    // A current path the node lacks: the coil check leaves it to the
    // controller, the instruction check and the abort refuse it.
    hwa(h)->wCurrentPath = 3;
    EXPECT_EQ(pmc_start_multiple_instruction_check(h, check, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(pmc_abort_multiple_write_check(h, check), 1);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(pmc_start_multiple_coil_check(h, check, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].params[0], 3u);
    hwa(h)->wCurrentPath = 0;
}

// A reply is a result word, a count n and three lists of n bytes, 8 + 3n in all. An 8-byte or
// empty reply counts as success with nothing stored, while a count that does not match the length
// gives -6 but still stores the two words.
TEST_F(XrefTest, AddressResultHoldsExactlyItsThreeLists) {
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        int16_t result;
        uint32_t word, n;  // stored (0xEEEEEEEE: left as it was)
        size_t filled;     // bytes of each list written
    };
    // Full match: 8 + 3 x 10 = 38 bytes. The list bytes run from 1 to 30, so list 1 must begin
    // with 11 and list 2 with 21.
    std::vector<uint8_t> ten = host_words({0x77, 10});
    for (int k = 0; k < 30; ++k) ten.push_back(static_cast<uint8_t>(k + 1));
    std::vector<uint8_t> eleven = host_words({0x78, 11});
    eleven.resize(38, 9);
    std::vector<uint8_t> wrapping = host_words({0x79, 0x55555558u});  // 8 + 3n wraps to 16
    wrapping.resize(16, 1);
    const std::vector<Case> cases = {
        {"8 + 3 x 10", ten, 0, 0x77, 10, 10},
        {"n = 11 in 38 bytes", eleven, -6, 0x78, 11, 0},
        {"a count that wraps", wrapping, -6, 0x79, 0x55555558u, 0},
        {"header only", host_words({5, 6}), 0, 0xEEEEEEEE, 0xEEEEEEEE, 0},
        {"empty", {}, 0, 0xEEEEEEEE, 0xEEEEEEEE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer_128(c.reply);
        std::vector<uint8_t> lists[3];
        // Two bytes longer than the longest list, so a write past n hits a marker byte.
        for (auto& l : lists) l.assign(12, 0xCC);
        XrefAddressResult r{0xEEEEEEEE, 0xEEEEEEEE, lists[0].data(), lists[1].data(), lists[2].data()};
        EXPECT_EQ(pmc_get_xref_address_result(h, search, &r), c.result);
        EXPECT_EQ(r.dwResult, c.word);
        EXPECT_EQ(r.dwCount, c.n);
        for (int k = 0; k < 3; ++k) {
            for (size_t i = 0; i < 12; ++i) {
                const uint8_t want = i < c.filled ? static_cast<uint8_t>(1 + 10 * k + i) : 0xCC;
                EXPECT_EQ(lists[k][i], want) << "list " << k << " byte " << i;
            }
        }
    }
    const auto& log = requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].command, 128);
    EXPECT_EQ(log[0].params[0], 0u);
    EXPECT_EQ(log[0].params[3], 0u);
}

// The reply is a 12-byte header whose third word counts the data bytes, then exactly that many
// bytes. A reply cut inside the count and one with surplus bytes are both refused with -6 and
// nothing is copied; a reply of 8 bytes succeeds without data.
TEST_F(XrefTest, InstructionResultHoldsItsHeaderAndExactlyItsBytes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        int16_t result;
        size_t filled;
    };
    std::vector<uint8_t> five = host_words({1, 2, 5});
    for (uint8_t b : {10, 11, 12, 13, 14}) five.push_back(b);
    std::vector<uint8_t> cut = host_words({1, 2});
    cut.insert(cut.end(), {0xFE, 0xFF});  // a count would lie past the reply
    std::vector<uint8_t> longer = host_words({1, 2, 2});
    longer.resize(17, 0);
    const std::vector<Case> cases = {
        {"12 + 5", five, 0, 5}, {"10 bytes", cut, -6, 0}, {"count below the bytes", longer, -6, 0},
        {"8 bytes", host_words({1, 2}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer_128(c.reply);
        std::vector<uint8_t> data(8, 0xCC);
        EXPECT_EQ(pmc_get_xref_instruction_result(h, search, data.data()), c.result);
        for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i], i < c.filled ? 10 + i : 0xCC) << i;
    }
    EXPECT_EQ(requests().back().params[3], 1u);
    // Through the simulated search as well.
    searches.xref_instruction = {4, 5, 6};
    // The fixed reply is taken off first; from here 128 is served from searches, whose three bytes
    // come back through the same call.
    server.on(128, nullptr);
    sim::serve_pmc_xref_checks(server, searches);
    uint8_t data[3] = {};
    ASSERT_EQ(pmc_get_xref_instruction_result(h, search, data), 0);
    EXPECT_EQ(data[2], 6);
}

class MultiCheckTest : public XrefTest {
   protected:
    // A result record over `count` entries, all 0xCC at first.
    MultiCheckResult record(uint32_t count) {
        // The result points into store, so a later record() call can move the entries and ends the
        // use of earlier results.
        store.assign(count, MultiCheckEntry{});
        for (auto& e : store) std::memset(e.cData, 0xCC, 16);
        MultiCheckResult r{};
        r.pEntries = store.data();
        return r;
    }
    std::vector<MultiCheckEntry> store;
    const Entry header = entry(0x4D);
};

TEST_F(MultiCheckTest, ResultAssembledOverRepliesStopsAtTheCount) {
    const uint32_t cs = sem_of(check);
    for (bool instructions : {false, true}) {
        SCOPED_TRACE(instructions ? "instructions" : "coils");
        clear_log();
        // The first reply gives entries 1 to 3 of the five wanted, so a second request asks for 2
        // more from position 3. That reply brings four, of which only 4 and 5 are stored.
        searches.scripted_replies = {
            sim::check_reply(header, entry(4), 9, 0x5E, {entry(1), entry(2), entry(3)}),
            sim::check_reply(entry(0x99), entry(8), 6, 0x77, {entry(4), entry(5), entry(6), entry(7)}),
        };
        MultiCheckResult r = record(5);
        const int16_t rc = instructions ? pmc_get_multiple_instruction_result(h, check, 5, 0x0F, &r)
                                        : pmc_get_multiple_coil_result(h, check, 5, 0x0F, &r);
        ASSERT_EQ(rc, 0);
        const uint32_t kind = instructions ? 2 : 1;
        // In the second request the last parameter is 3, the number already stored, for
        // instructions, but stays 0 for coils.
        expect_requests({{167, {0, cs, kind, 0}, host_words({0, 5, 0x0F})},
                         {167, {0, cs, kind, instructions ? 3u : 0u}, host_words({3, 2, 0x0F})}});
        EXPECT_EQ(r.dwStored, 5u);
        for (uint8_t k = 0; k < 5; ++k) EXPECT_EQ(store[k].cData[0], k + 1) << k;
        EXPECT_EQ(std::memcmp(r.cHeader, header.data(), 16), 0);  // from the first reply
        EXPECT_EQ(r.cResult, 0x5E);
        EXPECT_EQ(r.stNext.cData[0], 6);  // the first entry not stored
        // Of the second reply's four entries two were stored; the other 4 - 2 = 2 are added to the
        // 6 it reports as left, giving 8.
        EXPECT_EQ(r.dwLeft, 4u - 2u + 6u);
    }
}

TEST_F(MultiCheckTest, EndOfListZeroFillsAndAStallEndsWithTen) {
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> replies;
        int16_t result;
        uint32_t stored;
        size_t requests;
    };
    std::vector<uint8_t> wrapping = sim::check_reply(header, entry(1), 0, 0, {});
    const uint32_t huge = 0x10000000;  // 44 + 16n wraps to 44
    std::memcpy(wrapping.data() + 32, &huge, 4);
    // An all-zero next entry ends the list: the call succeeds and clears the entries not filled. A
    // reply that brings no entry while naming a next one gives 10 and keeps what was stored
    // before, so the call does not ask again without end. A malformed reply gives -6.
    const std::vector<Case> cases = {
        {"two entries, then the end", {sim::check_reply(header, Entry{}, 0, 1, {entry(1), entry(2)})}, 0, 2, 1},
        {"no entries but a next one", {sim::check_reply(header, entry(3), 5, 1, {})}, 10, 0, 1},
        {"a stall after progress",
         {sim::check_reply(header, entry(2), 5, 1, {entry(1)}), sim::check_reply(header, entry(2), 5, 1, {})}, 10, 1, 2},
        {"a count that wraps", {wrapping}, -6, 0, 1},
        {"shorter than its header", {std::vector<uint8_t>(43, 1)}, -6, 0, 1},
        {"fewer entries than it says",
         {[&] { auto r = sim::check_reply(header, entry(3), 0, 1, {entry(1), entry(2)}); r.resize(r.size() - 1); return r; }()},
         -6, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        searches.scripted_replies.assign(c.replies.begin(), c.replies.end());
        MultiCheckResult r = record(5);
        // A marker: on -6 the field must keep it, so a count is reported only with 0 and 10.
        r.dwStored = 0xEEEE;
        EXPECT_EQ(pmc_get_multiple_coil_result(h, check, 5, 0, &r), c.result);
        EXPECT_EQ(requests().size(), c.requests);
        if (c.result == -6) {
            EXPECT_EQ(r.dwStored, 0xEEEEu);
            continue;
        }
        EXPECT_EQ(r.dwStored, c.stored);
        if (c.result == 0) {
            for (uint32_t k = c.stored; k < 5; ++k) EXPECT_EQ(store[k].cData[0] | store[k].cData[15], 0) << k;
        } else {
            EXPECT_EQ(store[4].cData[0], 0xCC);
        }
    }
    // With no scripted replies left, the requests are answered from check_entries: 3 + 3 + 1
    // entries in three requests, after which the last three of the ten places are cleared.
    searches.scripted_replies.clear();
    // The simulated check: 7 entries, 3 a reply, asked for 10.
    for (uint8_t k = 1; k <= 7; ++k) searches.check_entries.push_back(entry(k));
    clear_log();
    MultiCheckResult r = record(10);
    ASSERT_EQ(pmc_get_multiple_coil_result(h, check, 10, 0, &r), 0);
    EXPECT_EQ(r.dwStored, 7u);
    EXPECT_EQ(requests().size(), 3u);
    EXPECT_EQ(store[6].cData[0], 7);
    EXPECT_EQ(store[9].cData[0], 0);
}

TEST_F(MultiCheckTest, ArgumentsRefusedBeforeSending) {
    MultiCheckResult r = record(2);
    EXPECT_EQ(pmc_get_multiple_coil_result(h, check, 0, 0, &r), 2);
    EXPECT_EQ(pmc_get_multiple_coil_result(h, check, 2, 0, nullptr), 5);
    r.pEntries = nullptr;
    EXPECT_EQ(pmc_get_multiple_instruction_result(h, check, 2, 0, &r), 5);
    // pEntries is still null here, yet the result is 19 and not 5: the permission is checked
    // before the entry pointer.
    EXPECT_EQ(pmc_get_multiple_instruction_result(h, search, 2, 0, &r), 19);
    EXPECT_TRUE(requests().empty());
}

TEST_F(MultiCheckTest, EveryExportGivesALinkErrorWhereverTheLinkFails) {
    static uint8_t buffer[64];
    static std::vector<MultiCheckEntry> entries(4);
    // Six entries for a request of 4 make the result calls ask twice at 3 a reply, so the link can
    // also fail in the second exchange.
    for (uint8_t k = 1; k <= 6; ++k) searches.check_entries.push_back(entry(k));
    searches.xref_lists = {std::vector<uint8_t>(4, 1), std::vector<uint8_t>(4, 2), std::vector<uint8_t>(4, 3)};
    // Wraps a call so that it runs with its own permission on the target; h comes from the sweep,
    // not from the fixture.
    const auto work = [](uint32_t target, std::function<int16_t(uint16_t, uint32_t)> f) {
        return [target, f](uint16_t h) {
            return with_permission(h, target, kWorkMode, [&](uint32_t id) { return f(h, id); });
        };
    };
    // Nests a second permission, on the program, inside the one on the search, because the start
    // calls need both.
    const auto xref_with_program = [work](std::function<int16_t(uint16_t, uint32_t, uint32_t)> f) {
        return work(kXref, [f](uint16_t h, uint32_t id) {
            return with_permission(h, kProgramObject, kReadMode, [&](uint32_t p) { return f(h, id, p); });
        });
    };
    const std::vector<SweptExport> exports = {
        {"pmc_start_xref_address", xref_with_program([](uint16_t h, uint32_t s, uint32_t p) { return pmc_start_xref_address(h, s, p, 1, 2); })},
        {"pmc_start_xref_instruction", xref_with_program([](uint16_t h, uint32_t s, uint32_t p) { return pmc_start_xref_instruction(h, s, p, 1, 2, 3); })},
        {"pmc_get_xref_status", work(kXref, [](uint16_t h, uint32_t s) { return pmc_get_xref_status(h, s, buffer); })},
        {"pmc_get_xref_address_result", work(kXref, [](uint16_t h, uint32_t s) {
             XrefAddressResult r{0, 0, buffer, buffer + 8, buffer + 16};
             return pmc_get_xref_address_result(h, s, &r);
         })},
        {"pmc_get_xref_instruction_result", work(kXref, [](uint16_t h, uint32_t s) { return pmc_get_xref_instruction_result(h, s, buffer); })},
        {"pmc_start_multiple_coil_check", work(kCheck, [](uint16_t h, uint32_t s) { return pmc_start_multiple_coil_check(h, s, 1, 2, 3, 4, 0); })},
        {"pmc_start_multiple_instruction_check", work(kCheck, [](uint16_t h, uint32_t s) { return pmc_start_multiple_instruction_check(h, s, 1, 2, 3, 4, 5, 1); })},
        {"pmc_get_multiple_coil_result", work(kCheck, [](uint16_t h, uint32_t s) {
             MultiCheckResult r{};
             r.pEntries = entries.data();
             return pmc_get_multiple_coil_result(h, s, 4, 0, &r);
         })},
        {"pmc_get_multiple_instruction_result", work(kCheck, [](uint16_t h, uint32_t s) {
             MultiCheckResult r{};
             r.pEntries = entries.data();
             return pmc_get_multiple_instruction_result(h, s, 4, 0, &r);
         })},
        {"pmc_abort_multiple_write_check", work(kCheck, [](uint16_t h, uint32_t s) { return pmc_abort_multiple_write_check(h, s); })},
    };
    // The fixture's permissions are returned first, as the swept calls ask for their own on the
    // same objects.
    for (uint32_t id : {search, check, program}) ASSERT_EQ(pmc_return_permission(h, id), 0);
    sweep(exports);
}

}  // namespace
