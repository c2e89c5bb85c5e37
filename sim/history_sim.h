// The controller side of the histories: a store of operation-history events
// (each held in the newer variable-length byte form and in the older form of
// 32-bit values, so every request answers the same event), alarms and
// operator messages in every form the controller hands out, the recording
// state and the five counts, the signal-history table and the key-history
// ring (data table 147) with a consumer that takes keys. Every command can be
// switched to another answer status or shaped into a faulty answer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

struct HistoryFault {
    uint16_t status = 0;        // nonzero: answer with this status and no payload (3: "not available")
    bool empty = false;         // a success that carries no record
    int32_t extra = 0;          // records past what was asked
    uint32_t truncate = 0;      // bytes (byte answers) or values (value answers) cut from the end
    bool zero_length = false;   // new operation records: the first length word is 0
};

// One operation-history event in both forms.
struct OpEvent {
    std::vector<uint8_t> wire;     // the newer form: length word, kind word, fields (big-endian)
    std::vector<uint32_t> words;   // the older form: word 0 holds the kind in bits 2 and up
};

// An event of wire kind 0 or 4 to 13 with field values drawn from `seed`;
// `last255` puts 255 into the last two fields of kinds 8, 10 and 11.
OpEvent op_event(int kind, uint32_t seed, bool last255 = false);
// A newer-form record of a kind the library does not know (`length` bytes).
OpEvent op_unknown(int kind, uint16_t length);

struct AlarmEvent {
    uint32_t type = 1;
    uint32_t number = 100;
    uint32_t axis = 0;            // the controller's value (the library adds 1)
    uint32_t year = 5;            // two digits
    uint32_t month = 1, day = 2, hour = 3, minute = 4, second = 5;
    uint32_t word = 6;
    std::string message = "ALARM";
    int32_t wire_length = -1;     // the newer form's message length word (-1: the message's)
    int kind = 5;                 // the extended form: 5, 12 or 13
    uint32_t extra[3] = {7, 8, 9};  // extended kinds 12 and 13: words 11 to 13
    int32_t table_seed = 1;       // extended kinds 12 and 13: the value tables from it
};

struct OmEvent {
    uint32_t word1 = 1, word2 = 2;
    uint32_t year = 5;
    uint32_t month = 1, day = 2, hour = 3, minute = 4, second = 5;
    std::string message = "MESSAGE";
};

struct HistorySim {
    std::vector<OpEvent> ops;
    std::vector<AlarmEvent> alarms;
    std::vector<OmEvent> messages;
    bool recording = true;
    int32_t last_clear = 0;                   // argument 1 of the last clear
    std::array<uint32_t, 5> count_override{}; // nonzero: the count request answers it
    std::array<std::array<uint32_t, 4>, 60> signals{};  // letter, address, bit, extra word
    bool consume_keys = false;                // the controller takes each key at once
    std::map<uint16_t, HistoryFault> faults;  // by command
    std::map<uint16_t, int32_t> requests;     // requests seen per command
};

// Installs the handlers on `node` and lays out the key-history ring.
std::shared_ptr<HistorySim> install_history_sim(NodeSim& node);

// Values the library reads back in the value tables of the extended records.
int32_t history_table_value(int32_t seed, int table, int i);
uint8_t history_table_partner(int32_t seed, int table, int i);

}  // namespace sim
