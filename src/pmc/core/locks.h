// The node's two named PMC mutexes and who holds them in this process.
//
// PmcLibWindowMutex serialises one window exchange per node across all
// processes, PmcLibGeneralMutex one permission operation; when both are held
// the general one is taken first. The owner tables let the frame give back
// what a handle still holds after a link failure or at close.
#pragma once

#include <cstdint>

#include "src/frame/libhandle.h"
#include "src/platform/platform.h"

namespace pmc {

constexpr uint32_t kMutexIndex = 0;  // each node has one mutex of each kind

// wait set: wait without limit; clear: try once (-101 when held elsewhere).
// A failed wait is not a held mutex (-101); an abandoned one is. The owner
// entry counts the holds, so that give-out returns nested holds too.
int16_t lock_pmc_window_mutex(LibHandle* h, uint32_t index, uint8_t wait);
void unlock_pmc_window_mutex(LibHandle* h, uint32_t index);
int16_t lock_pmc_general_mutex(LibHandle* h, uint32_t index, uint8_t wait);
void unlock_pmc_general_mutex(LibHandle* h, uint32_t index);
// As above, waiting at most wait_ms.
int16_t lock_pmc_general_mutex_for(LibHandle* h, uint32_t index, uint32_t wait_ms);

// Gives back every hold of both mutexes that h has (window first).
void give_out_node_mutexes(LibHandle* h);

// Tests: the bound of the close's wait for the general mutex (0: the
// standard 15 s).
void set_close_wait_ms(uint32_t ms);

// The PMC part's own wait between window polls.
void pmc_wait_ms(uint32_t ms);

// Views for tests.
plat::NamedMutex* window_mutex(uint16_t node);
plat::NamedMutex* general_mutex(uint16_t node);
const LibHandle* window_mutex_owner(uint16_t node);
const LibHandle* general_mutex_owner(uint16_t node);
uint32_t window_mutex_holds(uint16_t node);
uint32_t general_mutex_holds(uint16_t node);

}  // namespace pmc
