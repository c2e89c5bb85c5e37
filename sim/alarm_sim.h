// The controller's pending alarms, system alarm text, operator messages,
// torque limits and safety functions, as the alarm, message, torque and
// safety requests see them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/model.h"
#include "sim/sim.h"

namespace sim {

struct PendingAlarm {
    int type = 0;
    int32_t number = 0;
    int32_t axis = -1;  // 0-based axis (spindle for type 9) index, -1 none
    std::string text;
    int slot = -1;      // type 15: the entry it answers (0 .. 15); -1: the next free one
};

struct OperatorMessage {
    uint32_t number = 0;
    std::string text;
};

struct AlarmSimData {
    // Per path index.
    std::map<int, std::vector<PendingAlarm>> alarms;
    std::string system_alarm;
    // Per path index and message type (0 .. 16); every type is available.
    std::map<int, std::map<int, OperatorMessage>> messages;
    std::array<uint32_t, 17> message_available{};
    // Torque limits per path and axis index; the n-th request (1-based) of
    // this session answers status 4 when refuse_torque_request is n.
    std::map<int, std::map<uint32_t, uint32_t>> torque_limits;
    int torque_requests = 0;
    int refuse_torque_request = 0;
    // Safety functions.
    std::vector<uint32_t> mcc_words;             // answer of 0x0066, repeated to the count asked
    std::array<uint32_t, 196> flow_words{};      // answer of 0x0067
    std::map<uint32_t, std::array<uint8_t, 16>> crosscheck;  // by selector (1, 9)
    std::map<uint32_t, std::array<uint8_t, 4>> axis_safety;     // by axis index
    std::map<uint32_t, std::array<uint8_t, 4>> spindle_safety;  // by spindle index
    uint8_t safety_record_fill = 0x5A;          // bytes of every 0x006D record
};

AlarmSimData& alarm_data(NodeSim& node);

// Handlers of the alarm, message, torque and safety requests; the pending
// alarms also set the status words of data tables 1 and 110 (the alarm
// word, and the alarm bit of the run status's flag word). Part of the
// standard node.
void install_alarm_handlers(NodeSim& node);
// Data table 189: one no-change word for each of up to ten paths.
void build_alarm_tables(NodeSim& node);
void put_nochange_word(NodeSim& node, int path, uint32_t word);

// Sets the pending alarms of a path and its status words.
void set_alarms(NodeSim& node, int path, const std::vector<PendingAlarm>& alarms);
// The status words of data tables 1 and 110 as the pending alarms make them.
void refresh_alarm_words(NodeSim& node, int path);
// The operator-message status word of data table 1 (+40).
void put_opmsg_status(NodeSim& node, int path, uint32_t word);

}  // namespace sim
