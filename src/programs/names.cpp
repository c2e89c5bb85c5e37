#include "src/programs/names.h"

#include <cstdio>
#include <cstring>

#include "src/datatables/queries.h"
#include "src/frame/results.h"

namespace programs {
namespace {

constexpr char kTemplate4[] = "O0000";
constexpr char kTemplate8[] = "O00000000";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* base_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool has_dot_dot_component(const char* text) {
    const char* p = text;
    while (true) {
        const char* end = std::strchr(p, '/');
        const size_t n = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') return true;
        if (end == nullptr) return false;
        p = end + 1;
    }
}

}  // namespace

int16_t check_caller_text(const char* text, uint32_t field, TextRule rule) {
    if (text == nullptr || field == 0) return frame::kBadData;
    const size_t n = strnlen(text, field);
    if (n >= field) return frame::kBadData;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return frame::kBadData;
        if (rule == TextRule::Name && c == '/') return frame::kBadData;
    }
    if (has_dot_dot_component(text)) return frame::kBadData;
    return frame::kOk;
}

void put_text_field(uint8_t* field_bytes, uint32_t field, const char* text) {
    std::memset(field_bytes, 0, field);
    if (text != nullptr) std::memcpy(field_bytes, text, strnlen(text, field - 1));
}

char* format_program_name(uint32_t number, char* out) {
    if (number == kMdiProgram) {
        std::memcpy(out, "MDI", 4);
    } else {
        std::snprintf(out, kProgramNameBytes, "O%lu", static_cast<unsigned long>(number));
    }
    return out;
}

uint32_t parse_program_name(const char* name) {
    if (std::strcmp(name, "MDI") == 0) return kMdiProgram;
    const char* base = base_of(name);
    if (base[0] != 'O' || base[1] == '\0') return 0;
    uint32_t value = 0;
    for (const char* p = base + 1; *p != '\0'; ++p) {
        if (!is_digit(*p)) return 0;
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    }
    return value;
}

uint16_t format_name_comment(const char* name, const char* file, char* out) {
    const size_t name_n = std::strlen(name);
    const size_t file_n = file != nullptr ? std::strlen(file) : 0;
    const size_t total = name_n + 2 + (file_n > 0 ? file_n + 2 : 0);
    if (total > kJoinedTextMax) {
        out[0] = '\0';
        return 0;
    }
    size_t pos = 0;
    out[pos++] = '<';
    std::memcpy(out + pos, name, name_n);
    pos += name_n;
    out[pos++] = '>';
    if (file_n > 0) {
        out[pos++] = '"';
        std::memcpy(out + pos, file, file_n);
        pos += file_n;
        out[pos++] = '"';
    }
    out[pos] = '\0';
    return static_cast<uint16_t>(pos);
}

int32_t parse_decimal_digits(uint32_t* value, const char* text, int32_t max_chars) {
    if (max_chars < 1 || max_chars > 9) return -1;
    *value = 0;
    for (int32_t i = 0; i < max_chars; ++i) {
        if (text[i] == '\0') return 0;
        if (!is_digit(text[i])) return -1;
        *value = *value * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    return 0;
}

int32_t format_name_comma_comment(const char* name, const char* file, char* out) {
    const size_t name_n = std::strlen(name);
    const size_t file_n = std::strlen(file);
    if (name_n > kListedNameMax) return -1;
    if (file_n > kListedFileMax) return -2;
    size_t pos = 0;
    if (name_n > 0) {
        if (std::strncmp(name, "//", 2) == 0) {
            std::memcpy(out, name, name_n);
            pos = name_n;
        } else {
            out[pos++] = '<';
            std::memcpy(out + pos, name, name_n);
            pos += name_n;
            out[pos++] = '>';
        }
    }
    if (file_n > 0) {
        if (name_n > 0) out[pos++] = ',';
        out[pos++] = '"';
        std::memcpy(out + pos, file, file_n);
        pos += file_n;
        out[pos++] = '"';
    }
    out[pos] = '\0';
    return static_cast<int32_t>(pos + 1);
}

bool is_o_number_name(const char* name) {
    const size_t n = strnlen(name, 10);
    if (n < 2 || n > 9 || name[0] != 'O') return false;
    for (size_t i = 1; i < n; ++i)
        if (!is_digit(name[i])) return false;
    return true;
}

int32_t pad_o_number_name(bool eight_digits, const char* name, char* out) {
    const char* tmpl = eight_digits ? kTemplate8 : kTemplate4;
    const size_t t = std::strlen(tmpl);
    const size_t n = std::strlen(name);
    if (n > t) return -1;
    char padded[sizeof kTemplate8];
    std::memcpy(padded, tmpl, t + 1);
    if (n > 1) std::memcpy(padded + t - (n - 1), name + 1, n - 1);
    std::memcpy(out, padded, t + 1);  // out may be where name stands
    return 0;
}

int32_t pad_o_number_name(LibHandle* h, const char* name, char* out) {
    return pad_o_number_name(frame::has_8digit_prog_numbers(h), name, out);
}

int32_t get_base_name(const char* path, char* out) {
    if (path[0] == '\0') return -1;
    const char* base = base_of(path);
    const size_t n = std::strlen(base);
    if (n == 0) return -2;
    if (n > kBaseNameMax) return -3;
    std::memcpy(out, base, n + 1);
    return static_cast<int32_t>(n);
}

int32_t get_base_name(LibHandle*, const char* path, char* out) { return get_base_name(path, out); }

bool is_program_number_text(bool eight_digits, const char* text) {
    if (text[0] != 'O' && text[0] != 'o') return false;
    const size_t max = eight_digits ? 8 : 4;
    size_t digits = 0;
    for (const char* p = text + 1; *p != '\0'; ++p) {
        if (!is_digit(*p) || ++digits > max) return false;
    }
    return true;
}

bool is_program_number_text(LibHandle* h, const char* text) {
    return is_program_number_text(frame::has_8digit_prog_numbers(h), text);
}

uint32_t program_number_limit(LibHandle* h) { return frame::has_8digit_prog_numbers(h) ? 100000000u : 10000u; }

void pad_path_for_caller(LibHandle* h, char* path, uint32_t capacity) {
    if (h->wLibOpt10 == 0) return;
    char base[kBaseNameMax + 1];
    const int32_t n = get_base_name(path, base);
    if (n < 1 || !is_o_number_name(base)) return;
    const size_t at = std::strlen(path) - static_cast<size_t>(n);
    const size_t width = frame::has_8digit_prog_numbers(h) ? sizeof kTemplate8 - 1 : sizeof kTemplate4 - 1;
    if (at + width + 1 > capacity) return;  // the padded path would not fit
    pad_o_number_name(h, base, path + at);
}

void pad_name_for_caller(LibHandle* h, char* name, uint32_t capacity) {
    if (h->wLibOpt10 == 0 || strnlen(name, capacity) >= capacity || !is_o_number_name(name)) return;
    const size_t width = frame::has_8digit_prog_numbers(h) ? sizeof kTemplate8 - 1 : sizeof kTemplate4 - 1;
    if (width + 1 > capacity) return;
    pad_o_number_name(h, name, name);
}

}  // namespace programs
