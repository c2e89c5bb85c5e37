#include "src/pmc/services/scan_text.h"

#include <cstdarg>

namespace pmc {
namespace {

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digit_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

const char* skip_space(const char* p) {
    while (is_space(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Unsigned digits of `base` after white space (and, by base, a leading 0 or
// 0x); false when no digit was taken or the value passes 32 bits.
bool take_unsigned(const char*& p, unsigned base, uint32_t* value) {
    const char* q = skip_space(p);
    uint64_t v = 0;
    bool any = false;
    if (base == 8 && *q == '0') {
        ++q;
        any = true;
    } else if (base == 16 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
        q += 2;
    }
    for (int d; (d = digit_value(static_cast<unsigned char>(*q))) < static_cast<int>(base); ++q) {
        v = v * base + static_cast<unsigned>(d);
        if (v > 0xFFFFFFFFu) return false;
        any = true;
    }
    if (!any) return false;
    *value = static_cast<uint32_t>(v);
    p = q;
    return true;
}

bool take_signed(const char*& p, bool any_base, int32_t* value) {
    const char* q = skip_space(p);
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    unsigned base = 10;
    if (any_base) {
        const char* r = skip_space(q);
        if (r[0] == '0' && (r[1] == 'x' || r[1] == 'X')) base = 16;
        else if (r[0] == '0') base = 8;
    }
    uint32_t magnitude = 0;
    if (!take_unsigned(q, base, &magnitude)) return false;
    if (negative ? magnitude > 0x80000000u : magnitude > 0x7FFFFFFFu) return false;
    *value = negative ? static_cast<int32_t>(0u - magnitude) : static_cast<int32_t>(magnitude);
    p = q;
    return true;
}

}  // namespace

int32_t scan_text(const char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* p = text;
    int32_t count = 0;
    for (const char* f = format; *f != '\0';) {
        const unsigned char fc = static_cast<unsigned char>(*f);
        if (is_space(fc)) {
            ++f;
            continue;
        }
        if (fc != '%' || f[1] == '%') {
            const char literal = fc == '%' ? '%' : static_cast<char>(fc);
            f += fc == '%' ? 2 : 1;
            p = skip_space(p);
            if (*p == '\0' || *p != literal) break;
            ++p;
            continue;
        }
        ++f;
        const bool suppress = *f == '*';
        if (suppress) ++f;
        uint32_t width = 0;
        bool has_width = false;
        while (*f >= '0' && *f <= '9') {
            if (width < 100000) width = width * 10 + static_cast<uint32_t>(*f - '0');
            has_width = true;
            ++f;
        }
        const char conversion = *f;
        if (conversion == '\0') break;
        ++f;
        bool taken = false;
        switch (conversion) {
            case 'c': {
                const uint32_t n = has_width && width > 0 ? width : 1;
                char* out = suppress ? nullptr : va_arg(args, char*);
                uint32_t k = 0;
                for (; k < n && p[k] != '\0'; ++k) {
                    if (out != nullptr) out[k] = p[k];
                }
                p += k;
                taken = k > 0;
                break;
            }
            case 's': {
                char* out = suppress ? nullptr : va_arg(args, char*);
                p = skip_space(p);
                uint32_t k = 0;
                while (p[k] != '\0' && !is_space(static_cast<unsigned char>(p[k])) && (!has_width || k < width)) {
                    if (out != nullptr) out[k] = p[k];
                    ++k;
                }
                if (k > 0 && out != nullptr) out[k] = '\0';
                p += k;
                taken = k > 0;
                break;
            }
            case 'u':
            case 'o':
            case 'x': {
                uint32_t* out = suppress ? nullptr : va_arg(args, uint32_t*);
                uint32_t v = 0;
                taken = take_unsigned(p, conversion == 'u' ? 10u : conversion == 'o' ? 8u : 16u, &v);
                if (taken && out != nullptr) *out = v;
                break;
            }
            case 'd':
            case 'i': {
                int32_t* out = suppress ? nullptr : va_arg(args, int32_t*);
                int32_t v = 0;
                taken = take_signed(p, conversion == 'i', &v);
                if (taken && out != nullptr) *out = v;
                break;
            }
            default: break;
        }
        if (!taken) break;
        ++count;
    }
    va_end(args);
    return count >= 1 ? count : -1;
}

}  // namespace pmc
