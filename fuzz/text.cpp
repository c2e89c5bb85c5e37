// Controller text into the PC's code page under every setting (code page
// word, language word, option 4), and the caller texts that become names
// and paths: the conversion stays within both buffers and says truly what
// it wrote; a caller text the checks pass fits its field, holds no control
// character and, as a path, no ".." component.
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "src/frame/guard.h"
#include "src/frame/text.h"
#include "src/programs/name_rules.h"
#include "src/programs/names.h"

namespace {

// Each input drives one of two routes: converting controller bytes under random settings, or
// passing one caller text through the name and path checks and the helpers that reshape it.
// Buffers come from an arena at exactly the size the library is told, and the arena is checked
// after the calls. Returned lengths and verdicts are tested separately against rules worked out
// here, since a wrong answer need not touch memory.
constexpr uint16_t kCodePages[] = {0, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 874, 65001};
constexpr uint16_t kLanguages[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 32};

bool has_dotdot_component(const std::string& s) {
    size_t start = 0;
    // The bound includes s.size() so an empty string or an empty last component still gets a pass;
    // the step to end + 1 then ends the loop. For "a/.." the passes compare "a" and then "..",
    // which matches, while "a..b" is one component and does not.
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        if (s.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

void controller_text(FuzzedDataProvider& in) {
    LibHandle h{};
    // Half the draws take a listed value, which a random 16-bit word would seldom hit; the rest
    // cover arbitrary settings.
    h.wCodePage = in.ConsumeBool() ? in.PickValueInArray(kCodePages) : in.ConsumeIntegral<uint16_t>();
    h.wLibOpt6 = in.ConsumeBool() ? in.PickValueInArray(kLanguages) : in.ConsumeIntegral<uint16_t>();
    h.cLibOpt4 = in.ConsumeIntegral<uint8_t>();
    const uint32_t dest_size = in.ConsumeIntegralInRange<uint32_t>(0, 300);
    const uint32_t src_len = in.ConsumeIntegralInRange<uint32_t>(0, 300);
    fz::Arena arena;
    const uint8_t* src = arena.buffer(src_len, in);
    uint8_t* dest = arena.buffer(dest_size, in);
    const uint32_t n = frame::convert_cnc_text(&h, src, src_len, dest, dest_size);
    arena.check("convert_cnc_text");
    // A length claimed beyond the buffer is caught here even when no byte was written outside it.
    if (n > dest_size) fz::finding("convert_cnc_text claims %u bytes written into %u", n, dest_size);
    const uint16_t code = in.ConsumeIntegral<uint16_t>();
    const uint32_t room = in.ConsumeIntegralInRange<uint32_t>(0, 3);
    uint8_t* kanji = arena.buffer(room, in);
    const uint32_t k = frame::convert_kanji_big5(&h, code, kanji, room);
    arena.check("convert_kanji_big5");
    if (k > room) fz::finding("convert_kanji_big5 claims %u bytes written into %u", k, room);
}

void caller_text(FuzzedDataProvider& in) {
    fz::Arena arena;
    const uint32_t field = in.ConsumeIntegralInRange<uint32_t>(0, 300);
    const bool path = in.ConsumeBool();
    char* text = arena.text(400, in);
    const std::string s(text);
    const int16_t r = programs::check_caller_text(text, field, path ? programs::TextRule::Path
                                                                    : programs::TextRule::Name);
    if (r != 0 && r != 5) fz::finding("check_caller_text gave %d", r);
    if (r == 0) {
        // The extra one is the terminating zero: 31 characters need a field of 32, and a field of
        // 0 can take no text, not even an empty one.
        if (s.size() + 1 > field) fz::finding("a text of %zu bytes passed for a field of %u", s.size(), field);
        // With a signed char, bytes from 0x80 up would be negative and be reported as control
        // characters.
        for (unsigned char c : s) {
            if (c < 0x20 || c == 0x7F) fz::finding("a control character 0x%02X passed", c);
        }
        if (path && has_dotdot_component(s)) fz::finding("a path with a \"..\" component passed: %s", text);
        if (!path && s.find('/') != std::string::npos) fz::finding("a name with a \"/\" passed: %s", text);
        uint8_t* out = arena.buffer(field, in);
        programs::put_text_field(out, field, text);
        arena.check("put_text_field");
    }
    // Set up once per process and kept for later inputs, so the baseline is set only on the first
    // pass.
    static LibHandle& h = [] () -> LibHandle& {
        LibHandle* keeper = frame::lookup_lib_handle(fz::world("standard").keeper);
        fz::set_baseline();
        return *keeper;
    }();
    // The handle outlives the input, so this option is drawn anew each time; otherwise the
    // previous input's setting would carry over.
    h.wLibOpt10 = in.ConsumeIntegral<uint8_t>() & 1;
    const int16_t pr = programs::check_program_name(&h, text);
    if (pr != 0 && pr != 5) fz::finding("check_program_name gave %d", pr);
    if (pr == 0 && (s.find('"') != std::string::npos || s.find(',') != std::string::npos ||
                    s.find('<') != std::string::npos || s.find('>') != std::string::npos)) {
        fz::finding("a program name with a field separator passed: %s", text);
    }
    const uint32_t max_chars = in.ConsumeIntegralInRange<uint32_t>(0, 300);
    const int16_t fr = programs::check_file_name(&h, text, max_chars);
    if (fr != 0 && fr != 5) fz::finding("check_file_name gave %d", fr);
    // This limit counts characters without the terminating zero, unlike the field size above.
    if (fr == 0 && (s.size() > max_chars || s.find('"') != std::string::npos)) {
        fz::finding("a file name of %zu characters passed for %u", s.size(), max_chars);
    }
    char* file = arena.text(300, in);
    char* joined = reinterpret_cast<char*>(arena.buffer(programs::kJoinedTextMax + 1, in));
    const uint16_t jn = programs::format_name_comment(text, file, joined);
    if (jn > programs::kJoinedTextMax) fz::finding("format_name_comment gave %u", jn);
    char* listed = reinterpret_cast<char*>(arena.buffer(programs::kListedTextBytes, in));
    programs::format_name_comma_comment(text, file, listed);
    char* base = reinterpret_cast<char*>(arena.buffer(programs::kBaseNameMax + 1, in));
    programs::get_base_name(text, base);
    // At least 1, because cap - 1 is used as a length and an index below.
    const uint32_t cap = in.ConsumeIntegralInRange<uint32_t>(1, 300);
    char* room = reinterpret_cast<char*>(arena.buffer(cap, in));
    std::strncpy(room, text, cap - 1);
    // strncpy leaves no terminator when the text has cap - 1 characters or more. With cap 1
    // nothing is copied and this makes an empty string.
    room[cap - 1] = '\0';
    programs::pad_path_for_caller(&h, room, cap);
    programs::pad_name_for_caller(&h, room, cap);
    uint32_t value = 0;
    // The range covers a negative count, zero, and more than the 10 digits a 32-bit value can
    // need.
    programs::parse_decimal_digits(&value, text, in.ConsumeIntegralInRange<int32_t>(-1, 12));
    programs::parse_program_name(text);
    arena.check("the caller-text helpers");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::tick();
    FuzzedDataProvider in(data, size);
    // An exhausted provider yields false, so an empty input takes the caller-text route.
    if (in.ConsumeBool()) controller_text(in);
    else caller_text(in);
    return 0;
}
