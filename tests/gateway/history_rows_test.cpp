// The history rows against their implementations on a normal handle, and
// under link faults. The gateway's work area keeps its own recording flag,
// as every handle does, so each record meets the same state on both sides.
#include <cstring>

#include "sim/history_sim.h"
#include "sim/settings_sim.h"
#include "src/history/history.h"
#include "src/gateway/row_kit.h"
#include "tests/gateway/batch_sweep.h"
#include "tests/gateway/equivalence.h"
#include "tests/support/gateway_sweep.h"

namespace gatewaytest {
namespace {

using testsupport::record;

class HistoryRowsTest : public EquivalenceTest {
   protected:
    void prepare() override {
        sim::NodeSim& n = ctrl().nodes[0];
        sim::install_settings_sim(n, sim::NodeModel{},
                                  {{3112, sim::ParamType::Byte, sim::ParamKind::Common, 0, {4}}}, {}, true);
        hsim = sim::install_history_sim(n);
        hsim->ops.assign(3, sim::op_event(0, 1));
        hsim->alarms.resize(2);
        hsim->messages.resize(5);
    }
    std::shared_ptr<sim::HistorySim> hsim;
};

template <typename F>
auto no_payload(F f) {
    return [f](uint16_t h, std::vector<uint8_t>&) { return static_cast<int16_t>(f(record(h))); };
}
template <typename F>
auto count_read(F f) {
    return [f](uint16_t h, std::vector<uint8_t>& e) {
        uint32_t n = 0;
        const int16_t r = f(record(h), &n);
        put_bytes(e, n);
        return r;
    };
}

TEST_F(HistoryRowsTest, RowsAnswerAsTheirImplementations) {
    auto om_count = [](uint16_t h, std::vector<uint8_t>& e) {
        uint32_t n = 0;
        const int16_t r = history::read_om_history_count(record(h), &n);
        put_bytes(e, static_cast<uint16_t>(n));
        return r;
    };
    const std::vector<EquivalenceCase> cases = {
        {"105 while recording", rec(105), count_read(history::read_ophis_count), {back_swap(1)}},
        {"103 stop", rec(103), no_payload(history::stop_operation_history)},
        {"105 count", rec(105), count_read(history::read_ophis_count), {back_swap(1)}},
        {"107 alarm count", rec(107), count_read(history::read_almhis_count), {back_swap(1)}},
        {"436 message count", rec(436), om_count, {back_swap(0)}, true},
        {"108 first alarm form", rec(108, 1, 2, 1),
         [](uint16_t h, std::vector<uint8_t>&) {
             uint32_t last = 2, n = 2;
             uint8_t out[120];
             return history::read_alarm_history(record(h), 1, 1, &last, &n, out);
         }},
        {"109 clear", rec(109, 2), no_payload([](LibHandle* h) { return history::clear_operation_history(h, 2); })},
        {"436 after the clear", rec(436), om_count, {back_swap(0)}, true},
        {"112 as 103 while stopped", rec(112), no_payload(history::stop_operation_history)},
        {"104 start", rec(104), no_payload(history::start_operation_history)},
        {"113 as 104 while recording", rec(113), no_payload(history::start_operation_history)},
        {"116 as 109", rec(116, 0xFFFF), no_payload([](LibHandle* h) { return history::clear_operation_history(h, -1); })},
        {"436 while recording", rec(436), om_count, {back_swap(0)}, true},
    };
    for (const EquivalenceCase& c : cases) run_case(c);
    EXPECT_EQ(hsim->last_clear, -1);
}

// A list answer: the first and last numbers, big-endian, then the records.
template <typename Item, typename F>
auto list_read(uint32_t start, uint32_t end, uint32_t room, bool header, F f) {
    return [=](uint16_t h, std::vector<uint8_t>& e) {
        std::vector<Item> items(room);
        uint32_t last = end, n = room;
        const int16_t r = f(record(h), start, 1, &last, &n, items.data());
        if (r != 0) return r;
        if (header) {
            e.push_back(static_cast<uint8_t>(start >> 8));
            e.push_back(static_cast<uint8_t>(start));
            e.push_back(static_cast<uint8_t>(last >> 8));
            e.push_back(static_cast<uint8_t>(last));
        }
        for (uint32_t i = 0; i < n; ++i) put_bytes(e, items[i]);
        return r;
    };
}

TEST_F(HistoryRowsTest, ListAndSettingsRowsAnswerAsTheirImplementations) {
    for (int i = 0; i < 3; ++i) {
        sim::AlarmEvent a;
        a.kind = i == 0 ? 5 : i == 1 ? 12 : 13;
        a.number = 300u + static_cast<uint32_t>(i);
        a.message = "REMOTE ALARM";
        hsim->alarms.push_back(a);
    }
    hsim->signals[0] = {'X', 12, 3, 0};
    hsim->signals[59] = {'R', 7, 6, 99};
    hsim->messages[1].message = "SECOND";
    std::vector<uint8_t> first_form(24, 0), third_form(32, 0);
    auto put32 = [](std::vector<uint8_t>& v, size_t at, uint32_t w) {
        for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(w >> (24 - 8 * i));
    };
    put32(first_form, 0, 4), put32(first_form, 4, 33), first_form[8] = 0, first_form[9] = 2, first_form[10] = 1;
    put32(first_form, 12, 5), put32(first_form, 16, 34), first_form[22] = 3;
    put32(third_form, 0, 60), put32(third_form, 4, 77), put32(third_form, 8, 35), third_form[14] = 5;
    const std::vector<EquivalenceCase> cases = {
        {"103 stop", rec(103), no_payload(history::stop_operation_history)},
        {"214 alarm count 3", rec(214), count_read(history::read_almhis_count3), {back_swap(1)}},
        {"215 operation count 3", rec(215), count_read(history::read_ophis_count3), {back_swap(1)}},
        {"290 second operation form", rec(290, 1, 3),
         [](uint16_t h, std::vector<uint8_t>&) {
             uint32_t end = 3, n = 3;
             uint8_t out[72];
             return history::read_op_history2(record(h), 1, &end, &n, out);
         }},
        {"433 alarms", rec(433, 2, 4, 3, 1),
         list_read<history::AlarmHistoryItem>(2, 4, 3, true, history::read_alarm_history4), {back_swap(62, 4)}},
        {"433 past the count", rec(433, 9, 9, 1, 1),
         list_read<history::AlarmHistoryItem>(9, 9, 1, true, history::read_alarm_history4), {back_swap(62, 4)}},
        {"437 messages", rec(437, 1, 5, 5, 1),
         list_read<OmHistoryRecord>(1, 5, 5, true, history::read_om_history2), {back_swap(63, 4)}},
        {"465 extended alarms", rec(465, 3, 5, 3, 1),
         list_read<history::AlarmHistoryItem5>(3, 5, 3, false, history::read_alarm_history5), {back_swap(69)}},
        {"110 signal settings", rec(110),
         [](uint16_t h, std::vector<uint8_t>& e) {
             history::SignalHistoryEntry entries[20] = {};
             uint32_t n = 20;
             const int16_t r = history::read_signal_history_settings(record(h), &n, entries);
             for (const auto& x : entries) put_bytes(e, x);
             return r;
         },
         {back_swap(35)}},
        {"434 signal settings 3", rec(434),
         [](uint16_t h, std::vector<uint8_t>& e) {
             history::SignalHistoryEntry3 entries[60] = {};
             uint32_t n = 60;
             const int16_t r = history::read_signal_history_settings3(record(h), &n, entries);
             for (const auto& x : entries) put_bytes(e, x);
             return r;
         },
         {back_swap(60)}},
        {"111 signal write", rec(111, 0, 0, 0, 0, 0, first_form),
         no_payload([](LibHandle* h) {
             const history::SignalHistoryEntry entries[2] = {{4, 33, 2, 1}, {5, 34, 0, 3}};
             return history::write_signal_history_settings(h, 2, entries);
         })},
        {"435 signal write 3", rec(435, 1, 0, 0, 0, 0, third_form),
         no_payload([](LibHandle* h) {
             const history::SignalHistoryEntry3 entries[1] = {{60, 77, 35, 0, 5}};
             return history::write_signal_history_settings3(h, 1, entries);
         })},
    };
    for (const EquivalenceCase& c : cases) run_case(c);
    EXPECT_EQ(hsim->signals[59][1], 35u);
    EXPECT_EQ(hsim->signals[59][3], 77u);
}

TEST_F(HistoryRowsTest, ThirdFormWriteChecksItsPayloadAgainstItsCount) {
    // Two entries named, one sent: refused before anything reaches the controller.
    std::vector<Response> out;
    engine().clear_request_log();
    EXPECT_EQ(batch({rec(435, 2, 0, 0, 0, 0, std::vector<uint8_t>(16, 0))}, &out), -1);
    EXPECT_EQ(static_cast<int16_t>(err), -17);
    EXPECT_EQ(dno, 2) << "the payload is too short for its count";
    EXPECT_TRUE(engine().request_log().empty());
}

uint32_t be32_at(const std::vector<uint8_t>& p, size_t at) {
    return (uint32_t{p[at]} << 24) | (uint32_t{p[at + 1]} << 16) | (uint32_t{p[at + 2]} << 8) | p[at + 3];
}

TEST_F(HistoryRowsTest, TheOperationHistoryRowInBothForms) {
    struct Case {
        const char* what;
        uint16_t selector;
        std::vector<sim::OpEvent> ops;
        uint32_t a1, a2;
        int16_t result;
        uint32_t status, records, bytes;
    };
    std::vector<sim::OpEvent> messages(6, sim::op_event(9, 1)), many(100, sim::op_event(0, 2));
    const std::vector<Case> cases = {
        {"older form", 0, {sim::op_event(0, 1), sim::op_event(5, 2), sim::op_event(6, 3)}, 1, 3, 0, 0, 3, 20 + 36 + 32},
        {"older form, 1432 bytes reached", 0, messages, 1, 6, 0, 1, 5, 5 * 276},
        {"older form, a kind it does not have", 0, {sim::op_event(0, 1), sim::op_unknown(2, 8)}, 1, 2, -6, 0, 0, 0},
        {"newer form, at most 71 records", 4, many, 1, 100, 0, 1, 71, 71 * 20},
        {"newer form, an unknown kind ends the walk", 4,
         {sim::op_event(0, 1), sim::op_unknown(2, 12), sim::op_event(6, 2)}, 1, 3, 0, 0, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hsim->ops = c.ops;
        normal()->pNodeContext->wTransferSelector = c.selector;
        std::vector<Response> out;
        ASSERT_GT(batch({rec(103)}, &out), 0);
        ASSERT_EQ(cnc_stopophis(local), 0);
        ASSERT_GT(batch({rec(432, c.a1, c.a2)}, &out), 0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].result, c.result);
        if (c.result == 0) {
            ASSERT_GE(out[0].payload.size(), 8u);
            EXPECT_EQ(be32_at(out[0].payload, 0), c.status);
            EXPECT_EQ(be32_at(out[0].payload, 4), c.records);
            EXPECT_EQ(out[0].payload.size(), 8u + c.bytes);
            // The first record is the implementation's, in the controller's order.
            std::vector<uint8_t> mine(history::kHistoryRecordMax);
            uint32_t last = c.a1, room = static_cast<uint32_t>(mine.size());
            ASSERT_EQ(history::read_op_history4(normal(), c.a1, &last, &room, mine.data()), 0);
            const uint32_t size = history::history_record_length(static_cast<int32_t>(mine[0]));
            gateway::swap_remote_payload(61, mine.data(), 1);
            EXPECT_EQ(std::memcmp(mine.data(), out[0].payload.data() + 8, size), 0);
        }
        ASSERT_GT(batch({rec(104)}, &out), 0);
        ASSERT_EQ(cnc_startophis(local), 0);
    }
    normal()->pNodeContext->wTransferSelector = 0;
}

// The sweep's own spacing: every call up to 200, then every 97th.
void sweep_history_batch(testsupport::SimLibrary& lib, const std::vector<Request>& records) {
    sweep_batch(lib, records, nullptr, 200, 97);
}

// A peer's range may sit at the top of the numbers: each pass asks no more
// than the room left, counted without wrapping, from a controller that
// answers every record a range spans (modulo 2^32, as its words do).
TEST_F(HistoryRowsTest, ListRowsNearTheTopOfTheNumbersStayInTheirRoom) {
    struct Form {
        uint16_t cls, command;
        uint32_t per, words;  // words of a record (0: a 112-byte wire record)
        uint32_t first;       // its first word
    };
    const Form forms[] = {{1, 0x218A, 17, 0, 0}, {1, 0x2172, 8, 0, 0},  {0, 0x1045, 11, 11, 0},
                          {1, 0x218B, 2, 11, 20}, {0, 0x108D, 1, 11, 20}, {1, 0x218C, 6, 73, 0},
                          {1, 0x2173, 3, 73, 0},  {0, 0x108C, 1, 73, 0}};
    std::vector<std::pair<uint16_t, uint32_t>> asked;
    for (const Form& f : forms) {
        engine().on(f.cls, f.command, [f, &asked](const sim::MailboxCall& c) {
            const uint32_t n = std::min(c.args[1] - c.args[0] + 1, f.per);
            asked.emplace_back(f.command, n);
            if (f.words == 0) return sim::answer_bytes(std::vector<uint8_t>(112 * n, 0));
            std::vector<uint32_t> w(f.words * n, 0);
            for (uint32_t i = 0; i < n; ++i) w[f.words * i] = f.first;
            return sim::answer_u32(w);
        });
    }
    for (uint32_t& c : handle()->dwHistoryCounters) c = 0xFFFFFFFF;
    const uint32_t top = 0xFFFFFFF5;
    struct Row {
        uint16_t number;
        uint32_t record, header;
    };
    for (const Row& row : {Row{433, 96, 4}, Row{437, 272, 4}, Row{465, 528, 0}}) {
        SCOPED_TRACE(row.number);
        for (uint32_t end : {top, 0xFFFFFFFFu}) {
            asked.clear();
            const uint32_t records = end - top + 1;
            Response out;
            ASSERT_EQ(run_one(rec(row.number, top, end, records, 1), 16 + row.header + records * row.record, &out), 0);
            EXPECT_EQ(out.result, 0);
            uint32_t total = 0;
            for (const auto& a : asked) total += a.second;
            EXPECT_EQ(total, records);
        }
    }
}

TEST_F(HistoryRowsTest, RowsPassTheLinkFaultSweep) {
    // Each batch stops the recording first and starts it at its end, so that
    // it runs the same every time.
    sweep_history_batch(*lib, {rec(103), rec(105), rec(107), rec(214), rec(215), rec(436), rec(432, 1, 3),
                       rec(433, 1, 2, 2, 1), rec(104)});
    sweep_history_batch(*lib, {rec(103), rec(437, 1, 2, 2, 1), rec(465, 1, 2, 2, 1), rec(104)});
    sweep_history_batch(*lib, {rec(110), rec(434), rec(111, 0, 0, 0, 0, 0, std::vector<uint8_t>(12, 0)), rec(109, 2)});
}

}  // namespace
}  // namespace gatewaytest
