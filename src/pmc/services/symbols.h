// Symbols and comments of the PMC's signals: the table lives in the PMC;
// the library asks for entries through the request window and copies their
// texts out. Reads are protected by a permission on the table or by its
// version word (entry 4 of the path).
#pragma once

#include <cstdint>

#include "nclink_pmc.h"
#include "src/frame/libhandle.h"
#include "src/frame/work_areas.h"

namespace pmc {

constexpr uint32_t kSymCmtTarget = 5;
constexpr uint32_t kSymCmtVersion = 4;
constexpr int16_t kMaxComments = 20;
constexpr uint32_t kDeleteAllEntries = 0xFFFFFFFFu;  // the write flags name comments 0 to 19

// The path of a symbol service: the given one (path_given) or the current
// one; with an id its permission's path and semaphore, else the version
// word. Path and semaphore are written in every case.
int16_t resolve_symcmt_path(PmcHandleWorkArea* hwa, uint32_t id, uint32_t* path, uint32_t* sem, uint16_t* version,
                            bool path_given);
// The symbol, then the comment, of a lookup reply.
void copy_symcmt_texts(const uint8_t* reply, uint32_t length, char* symbol, uint32_t symbol_size, char* comment,
                       uint32_t comment_size);

int16_t get_symcmt_by_adr(LibHandle* h, uint32_t pmc_adr, uint32_t kind, char* symbol, uint32_t symbol_size,
                          char* comment, uint32_t comment_size);
int16_t get_current_comment(LibHandle* h, uint32_t id, uint32_t* value);
int16_t get_symcmt_entry_count(LibHandle* h, uint32_t id, uint32_t* count);
int16_t get_symcmt_data_size(LibHandle* h, uint32_t id, uint32_t* size1, uint32_t* size2);
int16_t get_symcmt_remain_memory(LibHandle* h, uint32_t id, uint32_t* remain);
int16_t get_symcmt_maximum_size(LibHandle* h, uint32_t* max1, uint32_t* max2);
int16_t get_available_comment_set(LibHandle* h, uint32_t id, uint32_t* sets);
int16_t search_comment_set(LibHandle* h, uint32_t id, uint32_t key1, uint32_t key2, uint32_t* set);
int16_t read_symcmt_entry(LibHandle* h, uint32_t id, uint32_t position, SymCmtEntryRecord* entry);
int16_t write_symcmt_entry(LibHandle* h, uint32_t id, uint32_t position, const SymCmtEntryRecord* entry,
                           uint8_t mode);
int16_t search_symcmt_entry_position(LibHandle* h, uint32_t id, uint32_t key, int8_t option, uint32_t* position,
                                     uint8_t* flag);
int16_t search_symcmt_entry_by_symbol(LibHandle* h, uint32_t id, const char* symbol, uint32_t* position);
// Negative positions (as i32) give 3 before anything else.
int16_t delete_symcmt_entry(LibHandle* h, uint32_t id, uint32_t position);
// One entry, or all with kDeleteAllEntries.
int16_t delete_symcmt(LibHandle* h, uint32_t id, uint32_t position);
int16_t get_all_associated_symbols(LibHandle* h, uint32_t pmc_adr, char** symbols, uint32_t size);
int16_t get_multiple_symcmts(LibHandle* h, uint32_t id, SymCmtCondition* condition, SymCmtReadInfo* info);
int16_t get_all_associated_symcmts(LibHandle* h, uint32_t id, uint32_t p2, uint32_t p3, const SymCmtKeyText* key,
                                   AssocSymCmtRecord* record);
int16_t get_symbol_object_version(LibHandle* h, uint32_t id, uint32_t* version);

// Scoped entries, named by two keys.
int16_t get_scoped_symcmt(LibHandle* h, uint32_t id, uint32_t* selector1, uint32_t pmc_adr, uint32_t* selector2,
                          uint32_t selector3, char* symbol, uint32_t symbol_size, char* comment,
                          uint32_t comment_size, uint32_t p3);
int16_t search_scoped_symcmt_by_address(LibHandle* h, uint32_t id, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                        uint32_t e, uint32_t* position, uint8_t* flag);
int16_t search_scoped_symcmt_by_symbol(LibHandle* h, uint32_t id, uint32_t a, uint32_t b, const char* symbol,
                                       uint32_t c, uint32_t* position, uint8_t* flag);
int16_t read_scoped_symcmt(LibHandle* h, uint32_t id, uint32_t key1, uint32_t key2, ScopedSymCmtRecord* record);
int16_t write_scoped_symcmt(LibHandle* h, uint32_t id, uint32_t key1, uint32_t key2,
                            const ScopedSymCmtRecord* record, uint8_t mode);
int16_t change_scoped_symcmt(LibHandle* h, uint32_t id, uint32_t key1, uint32_t* key2,
                             const ScopedSymCmtRecord* record);
int16_t delete_scoped_symcmt(LibHandle* h, uint32_t id, uint32_t key1, uint32_t key2);

}  // namespace pmc
