// The memory-card file service: directory entries, file checks, deletes and
// the comment of a program file, through the card's command block.
#pragma once

#include <cstdint>

#include "nclink_files.h"
#include "src/frame/libhandle.h"

namespace files {

enum class CardSelector : uint8_t { Entry = 0, EndListing = 1, Check = 2, Delete = 3, Comment = 4, DeleteByNumber = 5 };

struct CardCall {
    int32_t number = 0;              // directory index or file number
    const char* name = nullptr;
    CardFileEntry* entry = nullptr;
    uint8_t* found = nullptr;
    char* comment = nullptr;         // NCL_CARD_COMMENT_SIZE bytes
};

int16_t run_card_service(LibHandle* h, CardSelector selector, const CardCall& call);

// The comment in brackets on the second line of a program text.
void extract_program_comment(const uint8_t* text, uint32_t n, char* out);

}  // namespace files
