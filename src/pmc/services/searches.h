// Searches the PMC runs on request: the ladder, the symbol and message
// texts, and the symbol table, in one request or as a job polled by the
// application. Every search runs under a permission on what it searches.
#pragma once

#include <cstdint>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"

namespace pmc {

enum class StringSearch { kLadderAddress, kLadderFunction, kSymCmt, kMessage, kScopedSymCmt };
// One ladder or string search: p2 and p3 as the kind sends them; text is
// sent behind the option for the string kinds.
int16_t search_string(LibHandle* h, StringSearch kind, uint32_t id, uint32_t p2, uint32_t p3, const char* text,
                      SearchOption* option);

struct SymbolSearchArgs {
    const char* text;
    uint32_t value;
    const SymbolSearchSpec* conditions;
    const uint8_t* data;
    int16_t data_length;
    SymbolSearchOption* option;
};
int16_t search_symbol_string(LibHandle* h, uint32_t id, const SymbolSearchArgs& args);
int16_t start_search_symbol(LibHandle* h, uint32_t job, uint32_t id, const SymbolSearchArgs& args);
int16_t get_search_symbol_status(LibHandle* h, uint32_t job, SymbolSearchStatus* status);
int16_t get_search_symbol_result(LibHandle* h, uint32_t job, SymbolSearchResultList* list);
int16_t end_search_symbol(LibHandle* h, uint32_t job);

}  // namespace pmc
