// Symbols and comments: lookups with bounded copies, the read protections
// (permission or version word), entry reads and writes, deletes, searches,
// and the batch and association reads that take several exchanges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/pmc/symbols_fixture.h"

namespace {

using namespace pmctest;

const uint32_t kR10 = pmc_adr(kTypeR, 10);

TEST_F(SymbolTest, LookupsCopyWithinTheGivenSizesAndAlwaysFindTheCommentAfterTheWholeSymbol) {
    struct Case {
        const char* what;
        uint32_t symbol_size, comment_size;
        std::string symbol, comment;
    };
    const Case cases[] = {
        {"no limit", 0, 0, "SYM_A", "comment a"},
        {"size 1 stores only the terminator", 1, 0, "", "comment a"},
        {"size 4", 4, 5, "SYM", "comm"},
        {"a size with bit 31 stores nothing", 0x80000000u, 0xFFFFFFFFu, "untouched", "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char symbol[16] = "untouched", comment[16] = "untouched";
        EXPECT_EQ(pmc_get_symcmt_bit(h, pmc_adr(kTypeR, 10, 0), symbol, c.symbol_size, comment, c.comment_size), 0);
        EXPECT_EQ(std::string(symbol), c.symbol);
        EXPECT_EQ(std::string(comment), c.comment);
    }
    char symbol[16] = {}, comment[16] = {};
    EXPECT_EQ(pmc_get_symcmt_byte(h, kR10, symbol, sizeof symbol, nullptr, 0), 0);
    EXPECT_EQ(std::string(symbol), "BYTE10");
    const std::vector<sim::PmcRequest> lookups = sent(46);
    ASSERT_EQ(lookups.size(), 5u);
    EXPECT_EQ(lookups[4].params[1], kR10);
    EXPECT_EQ(lookups[4].params[2], 1u);
    EXPECT_EQ(lookups[0].params[2], 0u);

    // Path 2 of 2: nothing asked, nothing stored.
    server.log.clear();
    std::strcpy(symbol, "kept");
    EXPECT_EQ(pmc_get_symcmt_bit(h, pmc_adr(kTypeR, 10, 0, 2), symbol, 16, comment, 16), 1);
    EXPECT_EQ(std::string(symbol), "kept");
    EXPECT_TRUE(server.log.empty());
}

TEST_F(SymbolTest, AVersionChangeDuringAReadGivesThirteenWithTheTextsStored) {
    bump_version_during(46);
    bump_version_during(58);
    char symbol[16] = {}, comment[16] = {};
    EXPECT_EQ(pmc_get_symcmt_bit(h, pmc_adr(kTypeR, 10, 5), symbol, 16, comment, 16), 13);
    EXPECT_EQ(std::string(symbol), "SYM_B");
    EXPECT_EQ(std::string(comment), "cb");

    char texts[9][8] = {};
    char* list[9];
    for (int k = 0; k < 9; ++k) list[k] = texts[k];
    EXPECT_EQ(pmc_get_all_associated_symbols(h, pmc_adr(kTypeR, 10, 3), list, 6), 13);
    EXPECT_EQ(std::string(texts[0]), "BYTE1");  // size 6: five characters
    EXPECT_EQ(std::string(texts[1]), "SYM_A");
    EXPECT_EQ(std::string(texts[6]), "SYM_B");
    EXPECT_EQ(std::string(texts[2]), "");
}

TEST_F(SymbolTest, QueriesGoOutWithTheirPathAndSemaphoreUnderEitherProtection) {
    const uint32_t id = request(kSymbolTable, 1);
    const uint32_t sem = sems.semaphores.begin()->first;
    server.log.clear();
    uint32_t a = 0, b = 0;
    struct Case {
        const char* what;
        std::function<int16_t(uint32_t)> call;
        uint16_t command;
        uint32_t p2, p3;
        uint32_t* value;
        uint32_t want;
    };
    const Case cases[] = {
        {"entry count", [&](uint32_t i) { return pmc_get_symcmt_entry_count(h, i, &a); }, 47, 0, 0, &a, 6},
        {"data size", [&](uint32_t i) { return pmc_get_symcmt_data_size(h, i, &a, &b); }, 48, 0, 0, &b, 9 + 10 + 7 + 3 + 3 + 3 + 3},
        {"remaining memory", [&](uint32_t i) { return pmc_get_symcmt_remain_memory(h, i, &a); }, 49, 0, 0, &a,
         table.capacity - table.used_bytes(0)},
        {"object version", [&](uint32_t i) { return pmc_get_symbol_object_version(h, i, &a); }, 138, 0, 0, &a, 5},
        {"comment sets", [&](uint32_t i) { return pmc_get_available_comment_set(h, i, &a); }, 51, 0, 0, &a, 4},
        {"comment set search", [&](uint32_t i) { return pmc_search_comment_set(h, i, 7, 8, &a); }, 52, 7, 8, &a, 15},
        {"current comment", [&](uint32_t i) { return pmc_get_current_comment(h, i, &a); }, 159, 0, 0, &a, 3},
    };
    for (const Case& c : cases) {
        for (const uint32_t with : {0u, id}) {
            SCOPED_TRACE(std::string(c.what) + (with != 0 ? " with an id" : " by version"));
            server.log.clear();
            *c.value = 0;
            EXPECT_EQ(c.call(with), 0);
            EXPECT_EQ(*c.value, c.want);
            const std::vector<sim::PmcRequest> r = sent(c.command);
            ASSERT_EQ(r.size(), 1u);
            const uint32_t want_params[4] = {0, with != 0 ? sem : 0, c.p2, c.p3};
            for (int k = 0; k < 4; ++k) EXPECT_EQ(r[0].params[k], want_params[k]) << k;
        }
    }
    EXPECT_EQ(pmc_get_symcmt_maximum_size(h, &a, &b), 0);
    EXPECT_EQ(a, 40u);
    EXPECT_EQ(b, 255u);
    EXPECT_EQ(pmc_get_symcmt_entry_count(h, 0x7777, &a), 19);
    EXPECT_EQ(pmc_get_symcmt_entry_count(h, 0, nullptr), 5);

    // A short reply: -6, the u32 received straight keeps the reply's bytes,
    // the pair stays as it was.
    server.on(48, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({1, 0, 0, 0}); });
    a = b = 99;
    EXPECT_EQ(pmc_get_symcmt_data_size(h, 0, &a, &b), -6);
    EXPECT_EQ(a, 99u);
    bump_version_during(47);
    EXPECT_EQ(pmc_get_symcmt_entry_count(h, 0, &a), 13);
    EXPECT_EQ(a, 6u);
}

TEST_F(SymbolTest, EntryReadsFillTheCallersTextsAndIgnoreCommentsItHasNoBufferFor) {
    char symbol[32] = "x", c0[32] = "x", c1[32] = "x";
    alignas(SymCmtEntryRecord) unsigned char raw[sizeof(SymCmtEntryRecord) + sizeof(char*)] = {};
    SymCmtEntryRecord* e = reinterpret_cast<SymCmtEntryRecord*>(raw);
    e->pszSymbol = symbol;
    e->wCmtCount = 2;
    char** comments = e->apszComment;
    comments[0] = c0;
    comments[1] = c1;
    EXPECT_EQ(pmc_read_symcmt_entry(h, 0, 1, e), 0);
    EXPECT_EQ(e->dwAdr, pmc_adr(kTypeR, 10, 0));
    EXPECT_EQ(e->wType, 0);
    EXPECT_EQ(std::string(symbol), "SYM_A");
    EXPECT_EQ(std::string(c0), "comment a");
    EXPECT_EQ(std::string(c1), "second");
    EXPECT_EQ(sent(53).back().params[2], 1u);

    e->wCmtCount = 0;
    std::strcpy(c0, "kept");
    EXPECT_EQ(pmc_read_symcmt_entry(h, 0, 0, e), 0);
    EXPECT_EQ(std::string(symbol), "BYTE10");
    EXPECT_EQ(e->wType, 1);
    EXPECT_EQ(std::string(c0), "kept");

    // A reply shorter than the entry header: every buffer holds an empty text.
    server.on(53, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({1, 2, 3}); });
    e->wCmtCount = 1;
    EXPECT_EQ(pmc_read_symcmt_entry(h, 0, 0, e), 0);
    EXPECT_EQ(e->dwAdr, 0x030201u);
    EXPECT_EQ(symbol[0], 0);
    EXPECT_EQ(c0[0], 0);
}

TEST_F(SymbolTest, EntryWritesNameTheirTextsInTheFlagsAndNeedAWritePermission) {
    const uint32_t id = request(kSymbolTable, 7);
    const uint32_t sem = sems.semaphores.begin()->first;
    server.log.clear();
    alignas(SymCmtEntryRecord) unsigned char raw[sizeof(SymCmtEntryRecord) + 2 * sizeof(char*)] = {};
    SymCmtEntryRecord* e = reinterpret_cast<SymCmtEntryRecord*>(raw);
    char c0[] = "first", c2[] = "third";
    e->dwAdr = pmc_adr(kTypeR, 20);
    e->wCmtCount = 3;
    e->apszComment[0] = c0;
    e->apszComment[2] = c2;
    struct Case {
        const char* what;
        uint16_t type;
        uint8_t mode;
        uint32_t flags;
    };
    const Case cases[] = {
        {"a bit entry, mode 0", 0, 0, 0x5000},
        {"a byte entry, mode 1", 1, 1, 0x5011},
        {"mode 2 leaves bit 4 clear", 1, 2, 0x5001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.log.clear();
        e->wType = c.type;
        EXPECT_EQ(pmc_write_symcmt_entry(h, id, 6, e, c.mode), 0);
        const std::vector<sim::PmcRequest> r = sent(54);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].params[0], 0u);
        EXPECT_EQ(r[0].params[1], sem);
        EXPECT_EQ(r[0].params[2], 6u);
        EXPECT_EQ(r[0].params[3], c.flags);
        std::vector<uint8_t> want(4);
        std::memcpy(want.data(), &e->dwAdr, 4);
        for (const char* t : {"first", "third"}) want.insert(want.end(), t, t + std::strlen(t) + 1);
        EXPECT_EQ(r[0].data, want);
    }
    ASSERT_EQ(table.paths[0].entries.size(), 8u);
    EXPECT_EQ(table.paths[0].entries[6].comments[2], "third");

    struct Refusal {
        const char* what;
        uint32_t id;
        uint16_t type;
        int16_t count;
        int16_t result;
        uint16_t detail;
    };
    const uint32_t reader = request(kSymbolTable, 1);
    const Refusal refusals[] = {
        {"type 2", id, 2, 1, 5, 1},
        {"a bad id before the type", 0x7777, 2, 1, 19, 0},
        {"a reader's id", reader, 0, 1, 19, 0},
        {"21 comments", id, 0, 21, 3, 0},
        {"a negative comment count", id, 0, -1, 3, 0},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        server.log.clear();
        e->wType = c.type;
        e->wCmtCount = c.count;
        EXPECT_EQ(pmc_write_symcmt_entry(h, c.id, 0, e, 0), c.result);
        EXPECT_EQ(detail(h), c.detail);
        EXPECT_TRUE(sent(54).empty());
    }

    // Texts past the exchange buffer are never sent.
    std::string big(480, 'a');
    e->wType = 0;
    e->wCmtCount = 0;
    e->pszSymbol = big.data();
    server.log.clear();
    EXPECT_EQ(pmc_write_symcmt_entry(h, id, 0, e, 0), -6);
    EXPECT_TRUE(sent(54).empty());
}

TEST_F(SymbolTest, DeletesAndSearchesNeedTheirPermissions) {
    const uint32_t writer = request(kSymbolTable, 7);
    const uint32_t reader = request(kSymbolTable, 1);
    server.log.clear();
    EXPECT_EQ(pmc_delete_symcmt_entry(h, writer, 0x80000000u), 3);
    EXPECT_EQ(pmc_delete_symcmt_entry(h, 0, 0x80000000u), 3);
    EXPECT_TRUE(server.log.empty());
    EXPECT_EQ(pmc_delete_symcmt_entry(h, 0, 1), 19);
    EXPECT_EQ(pmc_delete_symcmt_entry(h, reader, 1), 19);
    EXPECT_EQ(pmc_delete_symcmt_entry(h, writer, 1), 0);
    EXPECT_EQ(table.paths[0].entries.size(), 5u);
    EXPECT_EQ(sent(56).back().params[2], 1u);

    uint32_t position = 0;
    uint8_t flag = 0;
    EXPECT_EQ(pmc_search_symcmt_entry_by_symbol(h, 0, "S4", &position), 19);
    EXPECT_EQ(pmc_search_symcmt_entry_position(h, 0, kR10, -1, &position, &flag), 19);
    EXPECT_TRUE(sent(57).empty());
    EXPECT_TRUE(sent(55).empty());
    EXPECT_EQ(pmc_search_symcmt_entry_by_symbol(h, writer, "S4", &position), 19);
    EXPECT_EQ(pmc_search_symcmt_entry_by_symbol(h, reader, nullptr, &position), 5);
    EXPECT_EQ(pmc_search_symcmt_entry_by_symbol(h, reader, "S4", &position), 0);
    EXPECT_EQ(position, 3u);
    const sim::PmcRequest by_symbol = sent(57).back();
    EXPECT_EQ(by_symbol.params[2], 1u);
    EXPECT_EQ(by_symbol.data, (std::vector<uint8_t>{'S', '4', 0}));
    EXPECT_EQ(pmc_search_symcmt_entry_position(h, reader, kR10, -1, &position, &flag), 0);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(sent(55).back().params[3], 0xFFFFFFFFu);

    EXPECT_EQ(pmc_delete_all_symcmt_data(h, writer), 0);
    EXPECT_EQ(sent(56).back().params[2], 0xFFFFFFFFu);
    EXPECT_TRUE(table.paths[0].entries.empty());
    EXPECT_EQ(pmc_delete_all_symcmt_data(h, 0), 19);
}

// A batch of `n` items with their text buffers.
struct Batch {
    explicit Batch(int n, int sym, int cmt) : items(n), symbols(n, std::string(sym > 0 ? sym : 64, '#')),
                                              comments(n, std::string(cmt > 0 ? cmt : 64, '#')) {
        for (int k = 0; k < n; ++k) {
            items[k].pszSymbol = symbols[k].data();
            items[k].pszComment = comments[k].data();
        }
        info = {n, sym, cmt, 0x77, items.data()};
    }
    std::string symbol(int k) const { return symbols[k].c_str(); }
    std::vector<SymCmtItem> items;
    std::vector<std::string> symbols, comments;
    SymCmtReadInfo info{};
};

TEST_F(SymbolTest, ABatchOfOneEntryPerExchangeGoesOnFromTheLastAddressEitherWay) {
    SymCmtKeyText key{"KEY", 0xA1, 0xA2};
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        server.log.clear();
        char start_text[] = "S5";
        SymCmtStart start{descending ? 2u : 1u, 11, 12, 0, {}};
        if (descending) {
            start.u.pszStartText = start_text;
        } else {
            start.u.dwStartAdr = kR10;
        }
        SymCmtCondition cond{&start, 21, 22, 23, descending ? 1u : 0u, &key};
        Batch batch(5, 100, 92);  // 384 / 208: one entry per exchange
        EXPECT_EQ(pmc_get_multiple_symcmts(h, 0, &cond, &batch.info), 0);
        const std::vector<sim::PmcRequest> r = sent(133);
        ASSERT_EQ(r.size(), 5u);
        EXPECT_EQ(batch.info.iCount, 5);
        // The byte entry shares its address with bit 0: going on from the
        // address after it passes that bit by.
        const std::vector<std::string> want = descending ? std::vector<std::string>{"S5", "S4", "S3", "SYM_B", "SYM_A"}
                                                         : std::vector<std::string>{"BYTE10", "SYM_B", "S3", "S4", "S5"};
        for (int k = 0; k < 5; ++k) EXPECT_EQ(batch.symbol(k), want[k]) << k;
        EXPECT_EQ(start.dwKind, 1u);
        const uint32_t last = batch.items[4].adwEntry[0];
        EXPECT_EQ(start.u.dwStartAdr, descending ? last - 1 : last + 1);
        // The head as sent first: the start text's PC address never leaves.
        const std::vector<uint8_t>& d = r[0].data;
        ASSERT_GE(d.size(), 48u);
        EXPECT_EQ(r[0].params[2], 1u);
        EXPECT_EQ(u32_at(d, 0), descending ? 2u : 1u);
        EXPECT_EQ(u32_at(d, 4), 11u);
        EXPECT_EQ(u32_at(d, 12), descending ? 0u : kR10);
        EXPECT_EQ(u32_at(d, 16), 21u);
        EXPECT_EQ(u32_at(d, 28), descending ? 1u : 0u);
        EXPECT_EQ(u32_at(d, 32), 100u);
        EXPECT_EQ(u32_at(d, 36), 92u);
        EXPECT_EQ(u32_at(d, 40), 0x77u);
        EXPECT_EQ(d[44], 0xA1);
        EXPECT_EQ(d[45], 0xA2);
        EXPECT_EQ(d[46], 0);
        EXPECT_EQ(d[47], 0);
        const std::string tail(d.begin() + 48, d.end());
        EXPECT_EQ(tail, descending ? std::string("KEY\0S5\0", 7) : std::string("KEY\0\0", 5));
        // The second exchange starts at the address after the first entry.
        EXPECT_EQ(u32_at(r[1].data, 0), 1u);
    }
}

TEST_F(SymbolTest, BatchSizesAndRepliesThatCannotBeReadAreRefused) {
    SymCmtKeyText key{nullptr, 0, 0};
    SymCmtStart start{1, 0, 0, 0, {}};
    SymCmtCondition cond{&start, 0, 0, 0, 0, &key};
    {
        Batch batch(3, -20, 4);  // divisor 0
        EXPECT_EQ(pmc_get_multiple_symcmts(h, 0, &cond, &batch.info), 2);
        Batch negative(3, INT32_MIN, INT32_MIN);
        EXPECT_EQ(pmc_get_multiple_symcmts(h, 0, &cond, &negative.info), 2);
        EXPECT_TRUE(sent(133).empty());
    }
    {
        Batch none(0, 10, 10);
        EXPECT_EQ(pmc_get_multiple_symcmts(h, 0, &cond, &none.info), 0);
        EXPECT_TRUE(sent(133).empty());
    }
    server.on(133, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply({}); });
    Batch big(3, 200, 200);  // 0 per exchange; the empty reply ends the read
    EXPECT_EQ(pmc_get_multiple_symcmts(h, 0, &cond, &big.info), 0);
    EXPECT_EQ(big.info.iCount, 0);
    EXPECT_EQ(sent(133).back().params[2], 0u);

    // One whole item, then a header cut short.
    server.on(133, [](sim::NodeSim&, const sim::PmcRequest&) {
        std::vector<uint8_t> d(16, 0);
        d[0] = 0x42;
        for (char c : std::string("AB\0CD\0", 6)) d.push_back(static_cast<uint8_t>(c));
        d.insert(d.end(), 10, 0x55);
        return sim::pmc_reply(d);
    });
    Batch cut(3, 8, 8);
    EXPECT_EQ(pmc_get_multiple_symcmts(h, 0, &cond, &cut.info), -6);
    EXPECT_EQ(cut.info.iCount, 1);
    EXPECT_EQ(cut.symbol(0), "AB");
    EXPECT_EQ(start.u.dwStartAdr, 0x43u);
}

TEST_F(SymbolTest, AssociationsArriveInTwoRepliesTheSecondAskedFromPositionFour) {
    // The byte and bits 0-3 fit in the first reply.
    table.paths[0].entries.push_back({pmc_adr(kTypeR, 10, 7), 0, "SYM_7", {"seven"}});
    table.reply_limit = 44 + 7 + 9 + 6 + 10 + 1 + 1 + 1 + 1 + 1 + 1;
    SymCmtKeyText key{"K", 1, 2};
    char text[18][8];
    std::memset(text, '#', sizeof text);
    AssocSymCmtRecord r{};
    r.iSymbolSize = 8;
    r.iCommentSize = 6;
    r.dwAssocOpt1 = 0x31;
    r.dwAssocOpt2 = 0x32;
    r.pszByteSymbol = text[0];
    r.pszByteComment = text[1];
    for (int b = 0; b < 8; ++b) {
        r.apszBitSymbol[b] = text[2 + 2 * b];
        r.apszBitComment[b] = text[3 + 2 * b];
    }
    EXPECT_EQ(pmc_get_all_associated_symcmts(h, 0, kR10, 9, &key, &r), 0);
    const std::vector<sim::PmcRequest> sent134 = sent(134);
    ASSERT_EQ(sent134.size(), 2u);
    EXPECT_EQ(sent134[0].params[2], kR10);
    EXPECT_EQ(sent134[0].params[3], 9u);
    EXPECT_EQ(static_cast<int32_t>(u32_at(sent134[0].data, 12)), -1);
    EXPECT_EQ(u32_at(sent134[1].data, 12), 4u);
    const std::vector<uint8_t>& d = sent134[0].data;
    EXPECT_EQ(u32_at(d, 0), 8u);
    EXPECT_EQ(u32_at(d, 4), 6u);
    EXPECT_EQ(u32_at(d, 8), 0x31u);
    EXPECT_EQ(u32_at(d, 16), 0x32u);
    EXPECT_EQ((std::vector<uint8_t>(d.begin() + 20, d.end())), (std::vector<uint8_t>{1, 2, 0, 0, 'K', 0}));
    EXPECT_EQ(std::string(r.pszByteSymbol), "BYTE10");
    EXPECT_EQ(std::string(r.pszByteComment), "byte ");
    EXPECT_EQ(std::string(r.apszBitSymbol[0]), "SYM_A");
    EXPECT_EQ(std::string(r.apszBitComment[0]), "comme");
    EXPECT_EQ(std::string(r.apszBitSymbol[5]), "SYM_B");
    EXPECT_EQ(std::string(r.apszBitSymbol[7]), "SYM_7");
    EXPECT_EQ(r.dwByteInfo, 1u);
    EXPECT_EQ(r.adwBitInfo[0], 1u);
    EXPECT_EQ(r.adwBitInfo[1], 0u);
    EXPECT_EQ(r.adwBitInfo[7], 1u);
    EXPECT_EQ(r.dwInfo9, 9u);
    EXPECT_EQ(r.dwInfo10, 10u);

    // A reply that brings no text ends with 10; one without its header with -6.
    server.on(134, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(44)); });
    EXPECT_EQ(pmc_get_all_associated_symcmts(h, 0, kR10, 0, &key, &r), 10);
    server.on(134, [](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(std::vector<uint8_t>(43, 1)); });
    EXPECT_EQ(pmc_get_all_associated_symcmts(h, 0, kR10, 0, &key, &r), -6);
}

}  // namespace
