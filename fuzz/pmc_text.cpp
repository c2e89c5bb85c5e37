// The PMC's texts: the formatted scanner, the address parser (plain and
// scoped) and formatters, and the PMC parameter text written in pieces and
// read back. Texts lie in buffers of exactly their bytes; outputs in buffers
// with canaries; results in the documented set.
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "nclink_cnc.h"
#include "nclink_pmc_address.h"
#include "nclink_pmc_trace.h"
#include "src/pmc/services/address_text.h"
#include "src/pmc/services/scan_text.h"

namespace {

// The handle is opened on the first call and then kept, so later inputs pay nothing for the open.
uint16_t handle() {
    static uint16_t h = [] {
        fz::world("full");
        uint16_t nh = 0;
        if (cnc_allclibhndl2(0, &nh) != 0) fz::finding("no handle");
        fz::set_baseline();
        return nh;
    }();
    return h;
}

// A text of exactly its bytes and its 0.
struct ExactText {
    // The block ends right after the closing 0, so a reader that runs past it leaves the
    // allocation, where a memory checker can notice. A 0 drawn inside the text is copied too, and
    // a reader that stops at 0 then sees a shorter text.
    explicit ExactText(const std::string& s) : bytes(new char[s.size() + 1]) {
        std::memcpy(bytes, s.data(), s.size());
        bytes[s.size()] = '\0';
    }
    ~ExactText() { delete[] bytes; }
    char* bytes;
};

// None of these has more than four conversions, so they fit the six arguments without the clean-up
// below.
const char* const kFormats[] = {"%c%u.%u", "%c%u", "%u.%u%c", "%d", "%i", "%x", "%o", "%s", "%5s", "%3c", "%*d%u",
                                "%u%%%u", " %u , %u", "%c%c%u:%u", "%2u.%1u", "%10d%s"};

void scanner(FuzzedDataProvider& in) {
    const char* format = in.ConsumeBool() ? in.PickValueInArray(kFormats) : nullptr;
    std::string own;
    if (format == nullptr) {
        // Only the conversions the scanner documents, with any widths.
        own = in.ConsumeRandomLengthString(16);
        for (size_t i = 0; i + 1 < own.size(); ++i) {
            if (own[i] != '%') continue;
            // Skips a star and width digits to reach the conversion letter. With "%12q" the q is
            // not in the list, so the text becomes " 12q"; a format that ends within the digits is
            // treated the same way.
            size_t k = i + 1;
            while (k < own.size() && (own[k] == '*' || (own[k] >= '0' && own[k] <= '9'))) ++k;
            if (k >= own.size() || !std::strchr("cuoxdis%", own[k])) own[i] = ' ';
        }
        // The loop above stops one short of the end, so a % in last place is handled here.
        if (!own.empty() && own.back() == '%') own.back() = ' ';
        // At most six arguments are passed.
        int conversions = 0;
        // Conversions are counted from the left and the seventh loses its %: seven times "%d" ends
        // in " d". A starred conversion counts as well, although it stores nothing, so the count
        // can be higher than the arguments needed but not lower.
        for (size_t i = 0; i + 1 < own.size(); ++i) {
            if (own[i] != '%') continue;
            // A doubled % is literal text and takes no argument, so both characters are stepped
            // over.
            if (own[i + 1] == '%') {
                ++i;
                continue;
            }
            if (++conversions > 6) own[i] = ' ';
        }
        // The pointer stays good because own lives until the function ends and is not changed
        // after this.
        format = own.c_str();
    }
    const ExactText text(in.ConsumeRandomLengthString(64));
    // Every text conversion gets room for the whole text.
    const size_t room = std::strlen(text.bytes) + 1 + 64;
    fz::Arena arena;
    char* s1 = reinterpret_cast<char*>(arena.buffer(room, in));
    char* s2 = reinterpret_cast<char*>(arena.buffer(room, in));
    // Arguments for any order of conversions: each position gets room for a
    // text and a 32-bit value (the buffers are large enough for both).
    void* args[6] = {s1, s2, s1, s2, s1, s2};
    // Six arguments are passed whatever the format uses. The two buffers alternate, so a third
    // stored conversion writes over the first; the values are therefore not compared, just the
    // canaries and the range of the result.
    const int32_t r = pmc::scan_text(text.bytes, format, args[0], args[1], args[2], args[3], args[4], args[5]);
    arena.check("scan_text");
    if (r < -1 || r > 16) fz::finding("scan_text gave %d", r);
}

// The four calls run whatever the earlier ones returned, and the arena is checked once at the end,
// so a broken canary points to the group and not to one call.
void addresses(FuzzedDataProvider& in) {
    const uint16_t h = handle();
    fz::Arena arena;
    const ExactText text(in.ConsumeRandomLengthString(40));
    auto* a = reinterpret_cast<uint32_t*>(arena.buffer(4, in));
    uint8_t* flag = arena.buffer(1, in);
    fz::expect_documented("pmc_parse_string_into_pmc_address", pmc_parse_string_into_pmc_address(h, text.bytes, a, flag));
    auto* scope = reinterpret_cast<uint32_t*>(arena.buffer(4, in));
    auto* r1 = reinterpret_cast<uint32_t*>(arena.buffer(4, in));
    auto* r2 = reinterpret_cast<uint32_t*>(arena.buffer(4, in));
    auto* r3 = reinterpret_cast<uint32_t*>(arena.buffer(4, in));
    fz::expect_documented("pmc_parse_string_into_scoped_pmc_address",
                          pmc_parse_string_into_scoped_pmc_address(h, scope, text.bytes, r1, r2, r3,
                                                                   in.ConsumeIntegral<uint32_t>()));
    // Drawn afresh instead of taken from the parser's output, so the formatters also run when the
    // text did not parse.
    const uint32_t address = in.ConsumeIntegral<uint32_t>();
    const uint32_t form = in.ConsumeIntegralInRange<uint32_t>(0, 3);
    // Half the draws stay within 0 to 14, so small digit counts come up often beside arbitrary
    // 32-bit ones.
    const uint32_t digits = in.ConsumeBool() ? in.ConsumeIntegral<uint32_t>() : in.ConsumeIntegralInRange<uint32_t>(0, 14);
    const uint32_t flags = in.ConsumeIntegral<uint32_t>();
    // The formatter is not told the size of its buffer; kMaxAdrText is the room it must keep to,
    // and a longer text would reach the canary.
    char* out = reinterpret_cast<char*>(arena.buffer(pmc::kMaxAdrText, in));
    fz::expect_documented("pmc_convert_pmc_address_to_string",
                          pmc_convert_pmc_address_to_string(h, address, form, digits, flags, out));
    char* vout = reinterpret_cast<char*>(arena.buffer(pmc::kMaxAdrText, in));
    fz::expect_documented("pmc_convert_vio_address_to_string",
                          pmc_convert_vio_address_to_string(h, address, in.ConsumeIntegralInRange<int32_t>(-1, 4), form,
                                                            digits, flags, vout));
    arena.check("the address texts");
}

// One whole session, either writing or reading. The end call runs even when the start or a piece
// was refused, so the session is closed before the holdings are compared.
void parameter_text(FuzzedDataProvider& in) {
    const uint16_t h = handle();
    fz::TimeBound bound("the PMC parameter text");
    if (in.ConsumeBool()) {
        fz::expect_documented("pmc_wrprmstart", pmc_wrprmstart(h));
        for (int piece = 0; piece < 8 && in.remaining_bytes() > 0; ++piece) {
            const std::string s = in.ConsumeRandomLengthString(300);
            // Not zero-terminated: exactly the characters offered.
            char* text = new char[s.size() + 1];
            std::memcpy(text, s.data(), s.size());
            // The length goes in as the characters offered and comes back as those taken. Of 300
            // offered, 120 taken is accepted; the other 180 are not offered again, as the next
            // piece is a new draw.
            int32_t length = static_cast<int32_t>(s.size());
            const int16_t r = pmc_wrpmcparam(h, &length, text);
            delete[] text;
            fz::expect_documented("pmc_wrpmcparam", r);
            if (r == 0 && (length < 0 || static_cast<size_t>(length) > s.size())) {
                fz::finding("pmc_wrpmcparam took %d of %zu characters", length, s.size());
            }
            // The first refusal stops the pieces, but the end call below still follows.
            if (r != 0) break;
        }
        fz::expect_documented("pmc_wrprmend", pmc_wrprmend(h));
    } else {
        fz::expect_documented("pmc_rdprmstart", pmc_rdprmstart(h));
        // Unlike the writing loop, this one does not stop when the input runs out: the room is
        // then drawn as 0, and the read is asked for nothing.
        for (int piece = 0; piece < 6; ++piece) {
            fz::Arena arena;
            const int32_t room = in.ConsumeIntegralInRange<int32_t>(0, 600);
            // The buffer is as large as the length stated, so a single character too many lands on
            // a canary.
            char* buffer = reinterpret_cast<char*>(arena.buffer(static_cast<size_t>(room), in));
            int32_t length = room;
            const int16_t r = pmc_rdpmcparam(h, &length, buffer);
            arena.check("pmc_rdpmcparam");
            fz::expect_documented("pmc_rdpmcparam", r);
            if (r == 0 && (length < 0 || length > room)) fz::finding("pmc_rdpmcparam wrote %d into %d", length, room);
            if (r != 0) break;
        }
        fz::expect_documented("pmc_rdprmend", pmc_rdprmend(h));
    }
    bound.check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::tick();
    FuzzedDataProvider in(data, size);
    // Must come before the holdings are taken: on the first input this opens the handle, which
    // would otherwise count as left behind by the text calls.
    handle();
    // Taken anew for each input, so a difference at the end belongs to this input alone.
    const fz::Holdings before = fz::holdings();
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: scanner(in); break;
        case 1: addresses(in); break;
        default: parameter_text(in); break;
    }
    fz::expect_holdings(before, "a PMC text");
    return 0;
}
