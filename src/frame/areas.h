// Node connections held outside the handle table: the gateway's work areas.
// The caller owns an area's memory and may clear or reuse it at any time, so
// what an open attached to it is kept here, where the frame's re-read of a
// node and its spreading of a link error can also see the area.
//
// The set lives in the private heap and is reached through the process
// state: process exit destroys neither, so a thread still inside a call at
// exit finds it intact; an unload destroys the heap and so clears the set.
// Everything here runs under GlobalLibLock.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"

namespace frame {

struct OpenArea {
    LibHandle* area;            // the caller's memory
    NodeContext* pNodeContext;  // what the open attached, whatever the caller's memory holds now
    void* pPmcNodeArea;
    void* pPmcHandleArea;
    uint16_t wNode;
    uint16_t wBusy;             // entries running on the area
    int16_t PendingLinkError;   // spread by another user of the node, not yet taken by the area
    uint32_t dwSerial;          // this open of the area: a later open of the same memory has another
};

struct OpenAreaSet {
    OpenArea* entries;
    uint32_t count;
    uint32_t capacity;
};

// The set itself, a part of the process state.
OpenAreaSet& open_area_set();

// Records an area right after its node opened, with what the open attached.
// False when no memory is left for the entry.
bool add_open_area(LibHandle* area);
OpenArea* find_open_area(const LibHandle* area);
// The serial of the area's current open (0: not open). Takes GlobalLibLock.
uint32_t open_area_serial(const LibHandle* area);
void remove_open_area(const LibHandle* area);

// Unload: closes the node connection of every area still open, from what its
// open attached and without waiting for the controller, and empties the set.
// The caller's memory is neither read nor written.
void close_open_areas();

// An area of this node other than `except` has an entry running on it.
bool open_area_busy(uint16_t node, const LibHandle* except);
// A link error found by `from` reaches every other area of the node.
void spread_link_error_to_areas(uint16_t node, int16_t error, const LibHandle* from);

}  // namespace frame
