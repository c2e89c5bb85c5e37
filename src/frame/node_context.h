// The per-node record of one process, shared by that process's handles of
// the node. The first handle of a node fills it from controller memory; the
// readers fill its caches.
#pragma once

#include <cstdint>

constexpr int kMaxPaths = 10;

struct NodeContext {
    // Node limits and counts.
    uint16_t wMaxAxes;             // maximum axes per path
    uint16_t wMaxSpindles;         // maximum spindles per path
    uint16_t wNodeLimit1;
    uint16_t wNodeLimit2;
    uint16_t wConst3;
    uint16_t wAxisTotal;
    uint16_t wServoAxisTotal;
    uint16_t wSpindleTotal;
    uint16_t wPathCount;
    uint16_t wNodeWord;
    uint16_t wZero;
    // Node flags and the capability word (dwExtFunc is its bit 0).
    uint16_t wNodeFlags;
    uint16_t wCapability;
    uint16_t wCapabilityCopy;
    // The two words a remote command reads back after a good open (3 and 0).
    uint16_t wOpenWords[2];
};
