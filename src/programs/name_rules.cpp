#include "src/programs/name_rules.h"

#include <cstring>

#include "src/frame/detail_error.h"
#include "src/frame/results.h"
#include "src/programs/names.h"

namespace programs {
namespace {

bool control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

using frame::refuse_with_detail;

}  // namespace

int16_t check_program_name(LibHandle* h, const char* name) {
    if (name == nullptr) return frame::kOk;
    const bool path = name[0] == '/' && name[1] == '/';
    for (const char* p = name; *p != '\0'; ++p) {
        const char c = *p;
        if (control(c) || c == '<' || c == '>' || c == '"' || c == ',') return refuse_with_detail(h, kDetailName);
        if (c == '/' && !path) return refuse_with_detail(h, kDetailName);
    }
    if (path && check_caller_text(name, static_cast<uint32_t>(std::strlen(name)) + 1, TextRule::Path) != frame::kOk)
        return refuse_with_detail(h, kDetailName);
    return frame::kOk;
}

int16_t check_file_name(LibHandle* h, const char* file, uint32_t max_chars) {
    if (file == nullptr) return frame::kOk;
    uint32_t n = 0;
    for (const char* p = file; *p != '\0'; ++p, ++n) {
        if (n >= max_chars || control(*p) || *p == '"') return refuse_with_detail(h, kDetailFile);
    }
    return frame::kOk;
}

}  // namespace programs
