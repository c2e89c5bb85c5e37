// Scoped symbol and comment entries: the lookup with its selectors, reads
// that take as many exchanges as the texts need, and writes in portions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/pmc/symbols_fixture.h"

namespace {

using namespace pmctest;

using ScopedTest = SymbolTest;

// A record with `n` comment buffers of 476 bytes.
struct Scoped {
    // The vector counts uint64_t elements, which aligns the record for its pointers and leaves
    // ample room for comment slots past the declared end of the struct. There are 22 texts, a
    // symbol and up to 21 comments, so a test can go one over the limit of 20. The '#' filling
    // shows whether a call emptied or wrote a buffer.
    explicit Scoped(int16_t n) : raw(sizeof(ScopedSymCmtRecord) + 20 * sizeof(char*)), texts(22, std::string(476, '#')) {
        r = reinterpret_cast<ScopedSymCmtRecord*>(raw.data());
        // The record points into the strings' own storage. A test that assigns a new string must
        // set the pointer again, since the assignment may move the characters; copying a Scoped
        // would leave the copy pointing into the original.
        r->pszSymbol = texts[0].data();
        r->wCmtCount = n;
        for (int16_t i = 0; i < n; ++i) r->apszComment[i] = texts[1 + i].data();
    }
    // Goes through c_str() to stop at the first null, because the string keeps its length of 476
    // whatever a call writes into it. Index 0 is the symbol, index k is comment k - 1.
    std::string text(int k) const { return texts[k].c_str(); }
    std::vector<uint64_t> raw;
    std::vector<std::string> texts;
    ScopedSymCmtRecord* r;
};

void add_text(std::vector<uint8_t>& d, const std::string& s) {
    d.insert(d.end(), s.begin(), s.end());
    d.push_back(0);
}

// Builds a reply to command 142: three words at 0, 4 and 8, the mask of texts in this reply at 12,
// the mask of all texts the entry has at 16, a byte at 20, and the texts from 24. In the masks
// 0x100 is the symbol and 0x1000 is comment zero.
std::vector<uint8_t> read_reply(uint32_t read, uint32_t whole, const std::vector<std::string>& texts) {
    std::vector<uint8_t> d(24, 0);
    d[0] = 1;
    d[4] = 2;
    d[8] = 3;
    std::memcpy(d.data() + 12, &read, 4);
    std::memcpy(d.data() + 16, &whole, 4);
    d[20] = 0x44;
    for (const std::string& t : texts) add_text(d, t);
    return d;
}

TEST_F(ScopedTest, TheLookupSendsItsSelectorsAndTakesThemBack) {
    server.on(139, [](sim::NodeSim&, const sim::PmcRequest&) {
        std::vector<uint8_t> d = {9, 0, 0, 0, 8, 0, 0, 0};
        add_text(d, "SCOPED");
        add_text(d, "its comment");
        return sim::pmc_reply(d);
    });
    uint32_t s1 = 0x11, s2 = 0x22;
    char symbol[8], comment[32];
    const uint32_t adr = pmc_adr(kTypeR, 4);
    // The symbol's size of 4 leaves three characters and the null, "SCO". The comment's size of 0
    // sets no limit, so its text arrives whole.
    EXPECT_EQ(pmc_get_scoped_symcmt(h, 0, &s1, adr, &s2, 0x33, symbol, 4, comment, 0, 7), 0);
    EXPECT_EQ(s1, 9u);
    EXPECT_EQ(s2, 8u);
    EXPECT_EQ(std::string(symbol), "SCO");
    EXPECT_EQ(std::string(comment), "its comment");
    const sim::PmcRequest r = server.log.back();
    EXPECT_EQ(r.params[2], adr);
    EXPECT_EQ(r.params[3], 7u);
    EXPECT_EQ(u32_at(r.data, 0), 2u);
    // The request carries the selectors as they were before the call, 0x11 and 0x22, although the
    // reply has since replaced both variables.
    EXPECT_EQ(u32_at(r.data, 4), 0x11u);
    EXPECT_EQ(u32_at(r.data, 8), 0x22u);
    EXPECT_EQ(u32_at(r.data, 12), 0x33u);

    const uint32_t id = request(kSymbolTable, 1);
    // Cleared after the id is requested, so the empty log below proves that both refusals happen
    // before anything is sent.
    server.log.clear();
    EXPECT_EQ(pmc_get_scoped_symcmt(h, 0, nullptr, adr, &s2, 0, symbol, 4, comment, 0, 0), 4);
    EXPECT_EQ(pmc_get_scoped_symcmt(h, id, &s1, pmc_adr(kTypeR, 4, 0, 1), &s2, 0, symbol, 4, comment, 0, 0), 19);
    EXPECT_TRUE(server.log.empty());
    // Seven bytes are one short of the two selector words that open a reply, so the call gives -6.
    server.on(139, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({1, 2, 3, 4, 5, 6, 7}); });
    EXPECT_EQ(pmc_get_scoped_symcmt(h, 0, &s1, adr, &s2, 0, symbol, 4, comment, 0, 0), -6);
}

TEST_F(ScopedTest, AReadAsksAgainForTheTextsStillWantedAndStopsWhenNoneCome) {
    std::vector<std::vector<uint8_t>> replies = {read_reply(0x100, 0x1100, {"SYMBOL"}),
                                                 read_reply(0x1000, 0x1100, {"comment zero"})};
    size_t next = 0;
    // Captures by reference and repeats the last reply once the list runs out, so the test can
    // swap the replies later and a read that goes on asking still gets an answer.
    server.on(142, [&](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(replies[std::min(next++, replies.size() - 1)]); });
    Scoped s(2);
    EXPECT_EQ(pmc_read_scoped_symcmt(h, 0, 5, 6, s.r), 0);
    const std::vector<sim::PmcRequest> r = sent(142);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].params[2], 5u);
    EXPECT_EQ(r[0].params[3], 6u);
    EXPECT_EQ(u32_at(r[0].data, 0), 0xFFFFFFFFu);
    // The first request wants everything. The reply brought 0x100, so the second asks for
    // 0xFFFFFFFF without that bit, 0xFFFFFEFF. The two replies together make 0x1100, the whole
    // mask, and the read ends.
    EXPECT_EQ(u32_at(r[1].data, 0), 0xFFFFFEFFu);
    EXPECT_EQ(s.text(0), "SYMBOL");
    EXPECT_EQ(s.text(1), "comment zero");
    EXPECT_EQ(s.text(2), "");
    EXPECT_EQ(s.r->dwEntry3, 3u);
    EXPECT_EQ(s.r->byEntry4, 0x44);

    // The controller keeps sending the symbol alone: the read ends.
    replies = {read_reply(0x100, 0x1100, {"SYMBOL"})};
    next = 0;
    // The second reply brings no text that is still wanted, which ends the read with -6 after two
    // exchanges; without that rule it would never finish.
    EXPECT_EQ(pmc_read_scoped_symcmt(h, 0, 5, 6, s.r), -6);
    EXPECT_EQ(next, 2u);

    // A refused id leaves the texts emptied; so does a short reply.
    Scoped bad(1);
    EXPECT_EQ(pmc_read_scoped_symcmt(h, 0x7777, 5, 6, bad.r), 19);
    EXPECT_EQ(bad.texts[0][0], 0);
    EXPECT_EQ(bad.texts[1][0], 0);
    Scoped many(21);
    EXPECT_EQ(pmc_read_scoped_symcmt(h, 0, 5, 6, many.r), 3);
}

TEST_F(ScopedTest, WritesGoInPortionsThatFitTheWindow) {
    const uint32_t writer = request(kSymbolTable, 7);
    server.on(143, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({}); });
    server.on(153, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({0x78, 0x56, 0x34, 0x12}); });
    server.on(144, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({}); });
    Scoped s(3);
    s.texts[0] = std::string(300, 's');
    s.r->pszSymbol = s.texts[0].data();
    for (int i = 1; i <= 3; ++i) s.texts[i] = std::string(100, static_cast<char>('0' + i));
    for (int i = 0; i < 3; ++i) s.r->apszComment[i] = s.texts[1 + i].data();
    s.r->dwEntry1 = 0xE1;
    s.r->byEntry4 = 0xE4;
    server.log.clear();
    EXPECT_EQ(pmc_write_scoped_symcmt(h, writer, 1, 2, s.r, 1), 0);
    std::vector<sim::PmcRequest> r = sent(143);
    ASSERT_EQ(r.size(), 2u);
    // Comment i has mask bit 12 + i, so 20 comments reach bit 31. The first portion holds the
    // symbol and comment zero, 0x1100, and the second comments one and two, 0x6000. Of two
    // portions the first also carries 0x10 and the last 0x20.
    EXPECT_EQ(u32_at(r[0].data, 16), 0x1110u);
    // A portion is a 20-byte header and its null-terminated texts, at most 476 bytes. Here 20 +
    // 301 + 101 is 422, and another 101 would make 523, so comment one waits for the next portion.
    EXPECT_EQ(r[0].data.size(), 20u + 301 + 101);
    EXPECT_EQ(u32_at(r[1].data, 16), 0x6020u);
    EXPECT_EQ(r[1].data.size(), 20u + 101 + 101);
    EXPECT_EQ(u32_at(r[1].data, 0), 0xE1u);
    EXPECT_EQ(r[1].data[12], 0xE4);
    EXPECT_EQ(r[1].data[13], 0);
    EXPECT_EQ(r[1].params[2], 1u);
    EXPECT_EQ(r[1].params[3], 2u);

    uint32_t key2 = 9;
    EXPECT_EQ(pmc_change_scoped_symcmt(h, writer, 1, &key2, s.r), 0);
    r = sent(153);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].params[3], 9u);
    // The key returned for the first portion is the one sent with the second: the bytes 78 56 34
    // 12 read as 0x12345678.
    EXPECT_EQ(r[1].params[3], 0x12345678u);
    EXPECT_EQ(u32_at(r[0].data, 16), 0x1110u);

    // Too long for any portion, too many comments, no permission.
    server.log.clear();
    // With its null and the header this symbol takes 20 + 457 = 477 bytes, one too many. At 455
    // characters it fits exactly, so the next refusal is due to the comment count alone.
    s.texts[0] = std::string(456, 's');
    s.r->pszSymbol = s.texts[0].data();
    EXPECT_EQ(pmc_write_scoped_symcmt(h, writer, 1, 2, s.r, 0), 2);
    s.texts[0] = std::string(455, 's');
    s.r->pszSymbol = s.texts[0].data();
    s.r->wCmtCount = 21;
    EXPECT_EQ(pmc_write_scoped_symcmt(h, writer, 1, 2, s.r, 0), 3);
    s.r->wCmtCount = 0;
    // Id 0 is enough for the lookups and reads in these tests, but not for writing or deleting.
    EXPECT_EQ(pmc_write_scoped_symcmt(h, 0, 1, 2, s.r, 0), 19);
    EXPECT_EQ(pmc_delete_scoped_symcmt(h, 0, 1, 2), 19);
    EXPECT_TRUE(server.log.empty());
    EXPECT_EQ(pmc_write_scoped_symcmt(h, writer, 1, 2, s.r, 0), 0);
    // A write that fits one portion carries neither the 0x10 nor the 0x20 mark.
    EXPECT_EQ(u32_at(server.log.back().data, 16), 0x100u);
    EXPECT_EQ(pmc_delete_scoped_symcmt(h, writer, 3, 4), 0);
    EXPECT_EQ(server.log.back().command, 144);
    EXPECT_EQ(server.log.back().params[3], 4u);
}

TEST_F(ScopedTest, ASymbolThatLeavesNoRoomForCommentZeroIsSentOnce) {
    const uint32_t writer = request(kSymbolTable, 7);
    // A controller that would take portions without end refuses the fifth.
    int portions = 0;
    // The reply is copied into the handler while the counter is shared by both commands, which is
    // why each case sets it back to 0. The limit turns an endless write into a failed expectation
    // instead of a hanging test.
    auto take = [&portions](std::vector<uint8_t> reply) {
        return [&portions, reply](sim::NodeSim&, const sim::PmcRequest&) {
            return ++portions > 4 ? sim::pmc_reply({}, 5) : sim::pmc_reply(reply);
        };
    };
    server.on(143, take({}));
    server.on(153, take({1, 0, 0, 0}));
    Scoped s(1);
    s.texts[0] = std::string(400, 's');
    s.r->pszSymbol = s.texts[0].data();
    s.texts[1] = std::string(100, 'c');
    s.r->apszComment[0] = s.texts[1].data();
    uint32_t key2 = 2;
    const struct {
        uint32_t command;
        std::function<int16_t()> write;
    } cases[] = {
        {143, [&] { return pmc_write_scoped_symcmt(h, writer, 1, 2, s.r, 1); }},
        {153, [&] { return pmc_change_scoped_symcmt(h, writer, 1, &key2, s.r); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        server.log.clear();
        portions = 0;
        EXPECT_EQ(c.write(), 0);
        const std::vector<sim::PmcRequest> r = sent(c.command);
        ASSERT_EQ(r.size(), 2u);
        // The symbol takes 20 + 401 = 421 bytes and the comment would bring that to 522, so the
        // symbol goes alone. The second portion must then move on to the comment, 0x1000 with
        // 0x20, and not send the symbol again.
        EXPECT_EQ(u32_at(r[0].data, 16), 0x110u);
        EXPECT_EQ(r[0].data.size(), 20u + 401);
        EXPECT_EQ(u32_at(r[1].data, 16), 0x1020u);
        EXPECT_EQ(r[1].data.size(), 20u + 101);
    }
}

TEST_F(ScopedTest, SearchesSendTheirWordsAndTakeAPosition) {
    server.on(140, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({7, 0, 0, 0, 1, 0, 0, 0}); });
    server.on(141, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({6, 0, 0, 0, 2, 0, 0, 0}); });
    uint32_t position = 0;
    uint8_t flag = 0;
    EXPECT_EQ(pmc_search_scoped_symcmt_by_address(h, 0, 1, 2, 3, 4, 5, &position, &flag), 0);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(flag, 1);
    sim::PmcRequest r = server.log.back();
    EXPECT_EQ(r.params[2], 3u);
    // The third number, 3, travels as a request parameter; the other four are packed into the data
    // as little-endian words.
    EXPECT_EQ(r.data, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(pmc_search_scoped_symcmt_by_symbol(h, 0, 1, 2, "AB", 3, &position, &flag), 0);
    EXPECT_EQ(position, 6u);
    r = server.log.back();
    EXPECT_EQ(r.data, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 'A', 'B', 0}));
    EXPECT_EQ(pmc_search_scoped_symcmt_by_symbol(h, 0, 1, 2, nullptr, 3, &position, &flag), 0);
    // A null symbol is sent as an empty text: three words and a single null make 13 bytes.
    EXPECT_EQ(server.log.back().data.size(), 13u);
    // Four bytes hold the position but not the flag, so the reply is too short and the search
    // gives -6.
    server.on(140, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({7, 0, 0, 0}); });
    EXPECT_EQ(pmc_search_scoped_symcmt_by_address(h, 0, 1, 2, 3, 4, 5, &position, &flag), -6);
}

}  // namespace
