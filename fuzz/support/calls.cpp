#include "fuzz/support/calls.h"

#include "fuzz/calls_headers.inc"

#define NCL_CALL(name, ...) {#name, [](fz::Call& c) -> int32_t { return static_cast<int32_t>(name(__VA_ARGS__)); }},

namespace fz {
namespace {
const CallRow kRows[] = {
#include "fuzz/calls.inc"
};
}  // namespace

const CallRow* call_rows(size_t* count) {
    *count = sizeof kRows / sizeof kRows[0];
    return kRows;
}

}  // namespace fz
