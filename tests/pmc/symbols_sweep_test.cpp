// The symbol services against a hostile PMC (random replies: nothing may
// be written past a declared size, nothing read past a reply) and through
// the link-fault sweep.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "src/pmc/services/titles.h"
#include "tests/pmc/symbols_fixture.h"

namespace {

using namespace pmctest;

// A heap buffer of exactly `n` bytes, so that ASan sees every byte past it.
struct Exact {
    explicit Exact(size_t size) : n(size), p(new char[size]) {}
    size_t n;
    // Moving an Exact hands over the pointer and leaves the heap block where it is. Addresses
    // taken from get() therefore stay valid when a vector of Exact grows, which the loops below
    // rely on.
    std::unique_ptr<char[]> p;
    char* get() { return p.get(); }
};

// Most result codes are ignored here, since random replies may be accepted or refused. What counts
// is that no call touches memory outside its buffers, which a sanitizer build reports. The fixed
// seed repeats the same sequence of replies and sizes on every run.
TEST_F(SymbolTest, RandomRepliesNeverWritePastTheGivenSizes) {
    std::mt19937 rng(2811);
    std::vector<uint8_t> reply;
    for (uint16_t command : {41, 46, 53, 58, 133, 134, 139, 142}) {
        // The handlers hold reply by reference, so they are registered once and serve whatever the
        // current round has put in it.
        server.on(command, [&reply](sim::NodeSim&, const sim::PmcRequest&) { return sim::pmc_reply(reply); });
    }
    SymCmtKeyText key{"K", 0, 0};
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 0 to 476, which covers empty and cut-off replies as well as the longest
        // one.
        reply.resize(rng() % 477);
        // About a quarter of the bytes are zero, so texts end at many different places and some
        // have no terminator before the reply ends.
        for (uint8_t& b : reply) b = rng() % 4 == 0 ? 0 : static_cast<uint8_t>(rng());
        // Sizes run from 1 to 24. At 1 there is room for the terminator alone.
        const uint32_t sym = 1 + rng() % 24, cmt = 1 + rng() % 24;
        Exact s(sym), c(cmt);
        pmc_get_symcmt_bit(h, pmc_adr(kTypeR, 1), s.get(), sym, c.get(), cmt);
        // The next call passes 0 as both sizes, so nothing limits the copy. The buffers hold 477
        // bytes: the longest reply of 476 and a terminator.
        Exact whole_s(477), whole_c(477);
        pmc_get_symcmt_byte(h, pmc_adr(kTypeR, 1), whole_s.get(), 0, whole_c.get(), 0);

        std::vector<Exact> nine;
        char* list[9];
        // All nine buffers have the one size that the call is given for the whole list.
        for (int k = 0; k < 9; ++k) list[k] = nine.emplace_back(sym).get();
        pmc_get_all_associated_symbols(h, pmc_adr(kTypeR, 1), list, sym);

        // Entry reads have no sizes: every buffer holds a whole reply.
        alignas(SymCmtEntryRecord) unsigned char raw[sizeof(SymCmtEntryRecord) + 3 * sizeof(char*)] = {};
        // The record is laid over a larger block, because its comment pointers run on past the
        // declared end. The three extra pointers make room for the four set below.
        SymCmtEntryRecord* e = reinterpret_cast<SymCmtEntryRecord*>(raw);
        std::vector<Exact> texts;
        e->pszSymbol = texts.emplace_back(477).get();
        // Set before the call: it tells the service how many comment pointers the caller has
        // provided.
        e->wCmtCount = 4;
        for (int k = 0; k < 4; ++k) e->apszComment[k] = texts.emplace_back(477).get();
        pmc_read_symcmt_entry(h, 0, 0, e);

        // Between 1 and 4 items, so a reply can easily claim more entries than the caller has room
        // for.
        const int n = 1 + static_cast<int>(rng() % 4);
        std::vector<SymCmtItem> items(n);
        std::vector<Exact> item_texts;
        for (SymCmtItem& it : items) {
            it.pszSymbol = item_texts.emplace_back(sym).get();
            it.pszComment = item_texts.emplace_back(cmt).get();
        }
        // iCount works both ways: it goes in as the number of items and comes back as the number
        // filled. The sizes apply to every item's buffers.
        SymCmtReadInfo info{n, static_cast<int32_t>(sym), static_cast<int32_t>(cmt), 0, items.data()};
        SymCmtStart start{1, 0, 0, 0, {}};
        SymCmtCondition cond{&start, 0, 0, 0, 0, &key};
        pmc_get_multiple_symcmts(h, 0, &cond, &info);
        // A random reply can carry any count. One below 0 or above n would send a caller past the
        // end of items.
        ASSERT_GE(info.iCount, 0);
        ASSERT_LE(info.iCount, n);

        AssocSymCmtRecord r{};
        r.iSymbolSize = static_cast<int32_t>(sym);
        r.iCommentSize = static_cast<int32_t>(cmt);
        std::vector<Exact> assoc;
        r.pszByteSymbol = assoc.emplace_back(sym).get();
        r.pszByteComment = assoc.emplace_back(cmt).get();
        // With the byte's own pair this makes 18 buffers, one symbol and one comment for the byte
        // and for each of its eight bits. They share the two sizes stored in the record.
        for (int b = 0; b < 8; ++b) {
            r.apszBitSymbol[b] = assoc.emplace_back(sym).get();
            r.apszBitComment[b] = assoc.emplace_back(cmt).get();
        }
        pmc_get_all_associated_symcmts(h, 0, 0, 0, &key, &r);

        uint32_t s1 = 0, s2 = 0;
        Exact ss(sym), sc(cmt);
        pmc_get_scoped_symcmt(h, 0, &s1, pmc_adr(kTypeR, 1), &s2, 0, ss.get(), sym, sc.get(), cmt, 0);
        // Needs the same extra room for pointers as the entry record above, again for four
        // comments.
        alignas(ScopedSymCmtRecord) unsigned char sraw[sizeof(ScopedSymCmtRecord) + 3 * sizeof(char*)] = {};
        ScopedSymCmtRecord* scoped = reinterpret_cast<ScopedSymCmtRecord*>(sraw);
        std::vector<Exact> stexts;
        scoped->pszSymbol = stexts.emplace_back(477).get();
        scoped->wCmtCount = 4;
        for (int k = 0; k < 4; ++k) scoped->apszComment[k] = stexts.emplace_back(477).get();
        pmc_read_scoped_symcmt(h, 0, 1, 2, scoped);

        Exact message(476);  // the largest reply
        pmc_read_message_entry_data(h, 0, 0, message.get());
    }
}

// Runs `then` with a fresh permission of `mode` and gives it back after.
constexpr uint32_t kMessages = 4;
constexpr uint32_t kTitle = 2;
constexpr uint32_t kSystem = 7;
constexpr uint32_t kSearchJob = 164;

// If the request fails, `then` is not run and there is nothing to give back. Otherwise the
// permission is returned even when `then` failed, and the first error wins: 3 from `then` is
// reported whatever the return gives, while a failed return shows only after `then` gave 0.
int16_t with_id(uint16_t h, uint32_t target, uint32_t mode, const std::function<int16_t(uint32_t)>& then) {
    uint32_t id = 0;
    const int16_t r = pmc_request_permission(h, target, mode, &id);
    if (r != 0) return r;
    const int16_t result = then(id);
    const int16_t back = pmc_return_permission(h, id);
    return result != 0 ? result : back;
}

using Run = std::function<int16_t(uint16_t)>;
// Pairs a service's name with a call that needs only a handle. The call has to give 0 on a healthy
// link, since the sweep test runs the earlier rows that way.
struct Export {
    const char* name;
    Run run;
};

// The order of the rows matters. Each one finds the tables as the earlier ones left them, so a row
// that is moved or inserted changes the starting state of those after it. A row is also run many
// times by its own sweep, so it has to work on what its previous run left behind.
std::vector<Export> symbol_exports() {
    const uint32_t r10 = pmc_adr(kTypeR, 10);
    // Static, so the lambdas can use them without a capture. r10 is a local and has to be captured
    // by value, because the lambdas outlive this function.
    static constexpr uint32_t kRead = 1, kWrite = 7;
    return {
        {"pmc_get_symcmt_bit", [=](uint16_t x) { char s[8], c[8]; return pmc_get_symcmt_bit(x, r10, s, 8, c, 8); }},
        {"pmc_get_symcmt_byte", [=](uint16_t x) { char s[8], c[8]; return pmc_get_symcmt_byte(x, r10, s, 8, c, 8); }},
        {"pmc_get_current_comment", [](uint16_t x) { uint32_t v; return pmc_get_current_comment(x, 0, &v); }},
        {"pmc_get_symcmt_entry_count", [](uint16_t x) { uint32_t v; return pmc_get_symcmt_entry_count(x, 0, &v); }},
        {"pmc_get_symcmt_data_size", [](uint16_t x) { uint32_t a, b; return pmc_get_symcmt_data_size(x, 0, &a, &b); }},
        {"pmc_get_symcmt_remain_memory", [](uint16_t x) { uint32_t v; return pmc_get_symcmt_remain_memory(x, 0, &v); }},
        {"pmc_get_symcmt_maximum_size", [](uint16_t x) { uint32_t a, b; return pmc_get_symcmt_maximum_size(x, &a, &b); }},
        {"pmc_get_available_comment_set", [](uint16_t x) { uint32_t v; return pmc_get_available_comment_set(x, 0, &v); }},
        {"pmc_search_comment_set", [](uint16_t x) { uint32_t v; return pmc_search_comment_set(x, 0, 1, 2, &v); }},
        {"pmc_read_symcmt_entry", [](uint16_t x) {
             char s[64];
             SymCmtEntryRecord e{};
             // The rest of the record is zero, so wCmtCount asks for no comments and needs no
             // further buffers.
             e.pszSymbol = s;
             return pmc_read_symcmt_entry(x, 0, 0, &e);
         }},
        {"pmc_write_symcmt_entry", [=](uint16_t x) {
             return with_id(x, kSymbolTable, kWrite, [&](uint32_t id) {
                 char s[] = "NEW";
                 // The address is 8 past r10, so this entry does not take the place of the one the
                 // fixture has at r10.
                 SymCmtEntryRecord e{r10 + 8, 0, 0, s, {nullptr}};
                 return pmc_write_symcmt_entry(x, id, 0, &e, 0);
             });
         }},
        {"pmc_search_symcmt_entry_position", [=](uint16_t x) {
             return with_id(x, kSymbolTable, kRead, [&](uint32_t id) {
                 uint32_t p;
                 uint8_t f;
                 return pmc_search_symcmt_entry_position(x, id, r10, 0, &p, &f);
             });
         }},
        {"pmc_search_symcmt_entry_by_symbol", [](uint16_t x) {
             return with_id(x, kSymbolTable, kRead, [&](uint32_t id) {
                 uint32_t p;
                 return pmc_search_symcmt_entry_by_symbol(x, id, "S4", &p);
             });
         }},
        {"pmc_delete_symcmt_entry", [=](uint16_t x) {
             return with_id(x, kSymbolTable, kWrite, [&](uint32_t id) {
                 char s[] = "GONE";
                 SymCmtEntryRecord e{r10 + 16, 0, 0, s, {nullptr}};
                 // Writes an entry before deleting number 0, so there is always one to delete,
                 // however many runs came before. An error from the write is passed on and the
                 // delete is skipped.
                 const int16_t r = pmc_write_symcmt_entry(x, id, 0, &e, 1);
                 return r != 0 ? r : pmc_delete_symcmt_entry(x, id, 0);
             });
         }},
        {"pmc_delete_all_symcmt_data",
         [](uint16_t x) { return with_id(x, kSymbolTable, kWrite, [&](uint32_t id) { return pmc_delete_all_symcmt_data(x, id); }); }},
        {"pmc_get_all_associated_symbols", [=](uint16_t x) {
             char t[9][8];
             char* l[9];
             for (int k = 0; k < 9; ++k) l[k] = t[k];
             return pmc_get_all_associated_symbols(x, r10, l, 8);
         }},
        {"pmc_get_multiple_symcmts", [](uint16_t x) {
             // From here on the symbol rows follow pmc_delete_all_symcmt_data, so this call must
             // give 0 for a table without entries too.
             SymCmtKeyText key{"", 0, 0};
             SymCmtStart start{1, 0, 0, 0, {}};
             SymCmtCondition cond{&start, 0, 0, 0, 0, &key};
             SymCmtItem items[2] = {};
             SymCmtReadInfo info{2, 100, 92, 0, items};
             return pmc_get_multiple_symcmts(x, 0, &cond, &info);
         }},
        {"pmc_get_all_associated_symcmts", [=](uint16_t x) {
             SymCmtKeyText key{"", 0, 0};
             // All sizes are zero and all text pointers null, and the call is still expected to
             // succeed.
             AssocSymCmtRecord r{};
             return pmc_get_all_associated_symcmts(x, 0, r10, 0, &key, &r);
         }},
        {"pmc_get_symbol_object_version", [](uint16_t x) { uint32_t v; return pmc_get_symbol_object_version(x, 0, &v); }},
        {"pmc_get_message_entry_count", [](uint16_t x) { uint32_t v; return pmc_get_message_entry_count(x, 0, &v); }},
        {"pmc_get_message_data_size", [](uint16_t x) { uint32_t v; return pmc_get_message_data_size(x, 0, &v); }},
        {"pmc_get_message_remain_memory", [](uint16_t x) { uint32_t v; return pmc_get_message_remain_memory(x, 0, &v); }},
        {"pmc_get_message_maximum_size", [](uint16_t x) { uint32_t v; return pmc_get_message_maximum_size(x, &v); }},
        {"pmc_get_message_entry_address", [](uint16_t x) { uint32_t v; return pmc_get_message_entry_address(x, 1, &v); }},
        {"pmc_search_message_entry_position",
         [](uint16_t x) { uint32_t v; return pmc_search_message_entry_position(x, 6, &v); }},
        {"pmc_read_message_entry_data", [](uint16_t x) { char d[476]; return pmc_read_message_entry_data(x, 0, 0, d); }},
        {"pmc_write_message_entry",
         [](uint16_t x) { return with_id(x, kMessages, kWrite, [&](uint32_t id) { return pmc_write_message_entry(x, id, 9, "new"); }); }},
        {"pmc_delete_message_entry", [](uint16_t x) {
             return with_id(x, kMessages, kWrite, [&](uint32_t id) {
                 // As with the symbol entry, a message is written first so that the delete of
                 // number 0 finds one.
                 const int16_t r = pmc_write_message_entry(x, id, 9, "gone");
                 return r != 0 ? r : pmc_delete_message_entry(x, id, 0);
             });
         }},
        {"pmc_delete_all_message_data",
         [](uint16_t x) { return with_id(x, kMessages, kWrite, [&](uint32_t id) { return pmc_delete_all_message_data(x, id); }); }},
        {"pmc_rdpmctitle", [](uint16_t x) { TitleRecord r; return pmc_rdpmctitle(x, &r); }},
        {"pmc_read_title_data", [](uint16_t x) { TitleRecord r; return pmc_read_title_data(x, 0, &r); }},
        {"pmc_write_title_data", [](uint16_t x) {
             return with_id(x, kTitle, kWrite, [&](uint32_t id) { TitleRecord r{}; return pmc_write_title_data(x, id, &r); });
         }},
        {"pmc_read_message_title", [](uint16_t x) {
             char t[16];
             uint32_t a, b;
             return pmc_read_message_title(x, 0, t, sizeof t, &a, &b);
         }},
        {"message title text", [](uint16_t x) { char t[257]; return pmc::pmc_read_message_title_text_front(x, 0, 0, 0, t); }},
        {"pmc_read_setting", [](uint16_t x) { uint16_t v; return pmc_read_setting(x, 3, 2, &v); }},
        {"pmc_write_setting", [](uint16_t x) { const uint32_t v = 5; return pmc_write_setting(x, 3, 3, &v); }},
        {"pmc_read_system_parameter", [](uint16_t x) { uint8_t r[64]; return pmc_read_system_parameter(x, 0, r); }},
        {"pmc_write_system_parameter", [](uint16_t x) {
             return with_id(x, kSystem, kWrite, [&](uint32_t id) { uint8_t r[64] = {}; return pmc_write_system_parameter(x, id, r); });
         }},
        {"pmc_get_scoped_symcmt", [=](uint16_t x) {
             uint32_t a = 0, b = 0;
             char s[8], c[8];
             return pmc_get_scoped_symcmt(x, 0, &a, r10, &b, 0, s, 8, c, 8, 0);
         }},
        {"pmc_search_scoped_symcmt_by_address", [](uint16_t x) {
             uint32_t p;
             uint8_t f;
             return pmc_search_scoped_symcmt_by_address(x, 0, 1, 2, 3, 4, 5, &p, &f);
         }},
        {"pmc_search_scoped_symcmt_by_symbol", [](uint16_t x) {
             uint32_t p;
             uint8_t f;
             return pmc_search_scoped_symcmt_by_symbol(x, 0, 1, 2, "S", 3, &p, &f);
         }},
        {"pmc_read_scoped_symcmt", [](uint16_t x) {
             char s[64], c0[64], c1[64];
             // One extra pointer after the record gives place for the second comment.
             alignas(ScopedSymCmtRecord) unsigned char raw[sizeof(ScopedSymCmtRecord) + sizeof(char*)] = {};
             ScopedSymCmtRecord* r = reinterpret_cast<ScopedSymCmtRecord*>(raw);
             r->pszSymbol = s;
             r->wCmtCount = 2;
             r->apszComment[0] = c0;
             r->apszComment[1] = c1;
             return pmc_read_scoped_symcmt(x, 0, 1, 2, r);
         }},
        {"pmc_write_scoped_symcmt", [](uint16_t x) {
             return with_id(x, kSymbolTable, kWrite, [&](uint32_t id) {
                 char s[] = "NEW";
                 // Stored under the keys 5 and 6, which pmc_change_scoped_symcmt uses in the next
                 // row.
                 ScopedSymCmtRecord r{1, 2, 3, 0, 4, 0, s, {nullptr}};
                 return pmc_write_scoped_symcmt(x, id, 5, 6, &r, 1);
             });
         }},
        {"pmc_change_scoped_symcmt", [](uint16_t x) {
             return with_id(x, kSymbolTable, kWrite, [&](uint32_t id) {
                 char s[] = "CHANGED";
                 ScopedSymCmtRecord r{1, 2, 3, 0, 4, 0, s, {nullptr}};
                 // Passed by pointer, so it is set afresh for each run. Together with 5 it names
                 // the entry written by the row above, which therefore has to come first.
                 uint32_t key2 = 6;
                 return pmc_change_scoped_symcmt(x, id, 5, &key2, &r);
             });
         }},
        {"pmc_delete_scoped_symcmt", [](uint16_t x) {
             return with_id(x, kSymbolTable, kWrite, [&](uint32_t id) {
                 char s[] = "GONE";
                 ScopedSymCmtRecord r{1, 2, 3, 0, 4, 0, s, {nullptr}};
                 // Uses the keys 8 and 9 for both the write and the delete, so it does not depend
                 // on the entry at 5 and 6 and leaves that one in place.
                 const int16_t w = pmc_write_scoped_symcmt(x, id, 8, 9, &r, 0);
                 return w != 0 ? w : pmc_delete_scoped_symcmt(x, id, 8, 9);
             });
         }},
        {"pmc_search_ladder_address", [](uint16_t x) {
             // The permission target is given directly as 6 in the two ladder searches.
             return with_id(x, 6, kRead, [&](uint32_t id) { SearchOption o{}; return pmc_search_ladder_address(x, id, 1, 0, &o); });
         }},
        {"pmc_search_ladder_function", [](uint16_t x) {
             return with_id(x, 6, kRead, [&](uint32_t id) { SearchOption o{}; return pmc_search_ladder_function(x, id, 1, &o); });
         }},
        {"pmc_search_symcmt_string", [](uint16_t x) {
             return with_id(x, kSymbolTable, kRead, [&](uint32_t id) { SearchOption o{}; return pmc_search_symcmt_string(x, id, "S", &o); });
         }},
        {"pmc_search_message_string", [](uint16_t x) {
             return with_id(x, kMessages, kRead, [&](uint32_t id) { SearchOption o{}; return pmc_search_message_string(x, id, "m", &o); });
         }},
        {"pmc_search_scoped_symcmt_string", [](uint16_t x) {
             return with_id(x, kSymbolTable, kRead,
                            [&](uint32_t id) { SearchOption o{}; return pmc_search_scoped_symcmt_string(x, id, "S", 1, &o); });
         }},
        {"pmc_search_symbol_string", [](uint16_t x) {
             return with_id(x, kSymbolTable, kRead, [&](uint32_t id) {
                 const SymbolSearchSpec conditions{nullptr, 0, 0};
                 SymbolSearchOption o{};
                 return pmc_search_symbol_string(x, id, "S", 0, &conditions, nullptr, 0, &o);
             });
         }},
        {"the search job", [](uint16_t x) {
             // Two permissions are nested here, the job outside and the symbol table inside. They
             // are given back in reverse order, the table's first.
             return with_id(x, kSearchJob, 12, [&](uint32_t job) {
                 return with_id(x, kSymbolTable, kRead, [&](uint32_t id) {
                     const SymbolSearchSpec conditions{nullptr, 0, 0};
                     SymbolSearchOption o{};
                     SymbolSearchStatus st;
                     SearchPosition hits[8];
                     // The 8 is the number of places in hits, so the two must be changed together.
                     SymbolSearchResultList list{8, hits};
                     int16_t r = pmc_start_search_symbol(x, job, id, "S", 0, &conditions, nullptr, 0, &o);
                     if (r == 0) r = pmc_get_search_symbol_status(x, job, &st);
                     if (r == 0) r = pmc_get_search_symbol_result(x, job, &list);
                     // Called whether or not the earlier steps worked, so a failed status or
                     // result call does not leave the job running. The first error is still the
                     // one returned, and an error from the end call shows only when all before it
                     // gave 0.
                     const int16_t end = pmc_end_search_symbol(x, job);
                     return r != 0 ? r : end;
                 });
             });
         }},
    };
}

// One test per export: each sweep stays well inside the time-out of a
// sanitizer run, and CTest spreads the exports over its jobs. An export finds
// the tables as the exports before it in the list leave them (an entry
// written, all of them deleted): each of those runs once first.
std::vector<std::string> symbol_export_names() {
    // Only the names are collected. The calls are built with them but not run, so this works while
    // the tests are being registered, before there is a node.
    std::vector<std::string> names;
    for (const Export& e : symbol_exports()) names.push_back(e.name);
    return names;
}

// The parameter is the name alone, and the test looks up the call in a fresh list. SymbolTest is
// already a fixture, so the parameter comes in through WithParamInterface and not through
// TestWithParam, which would bring in a second test base.
class SymbolSweepTest : public SymbolTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SymbolSweepTest, GivesALinkErrorWhereverTheLinkFails) {
    testsupport::SweepOptions options;
    // A run cut off by a fault may never give its permission back. Clearing the semaphores keeps
    // that from blocking the next run, and the control word is put back to 0 as well.
    options.reset = [&] {
        server.answer_now(ctrl(), 0);
        sems.semaphores.clear();
    };
    size_t found = 0;
    for (const Export& e : symbol_exports()) {
        if (e.name != GetParam()) {
            // The earlier rows run once on a healthy link, with the fixture's own handle, to bring
            // the tables to the expected state. A failure here ends the test at once, because the
            // sweep would start from the wrong state.
            ASSERT_EQ(e.run(h), 0) << "the export before it, " << e.name;
            continue;
        }
        ++found;
        // The fixture's handle is freed before the sweep. If it stayed open, its record would
        // still be in use and the count of 0 below could not hold.
        cnc_freelibhndl(h);
        h = 0;
        testsupport::link_fault_sweep(*lib, e.run, options);
        // Checks that no handle record is left behind, even after runs in which the link failed.
        EXPECT_EQ(in_use_records(), 0);
        break;
    }
    // Without this, a name that matches no row would run the whole list and pass without any
    // sweep.
    EXPECT_EQ(found, 1u);
    // Gives the fixture an open handle again in place of the one freed above.
    h = open();
}

// Makes one test for each name in the list, so a new row in symbol_exports gets its sweep without
// a change here.
INSTANTIATE_TEST_SUITE_P(EveryExport, SymbolSweepTest, ::testing::ValuesIn(symbol_export_names()),
                         export_case_name);

}  // namespace
