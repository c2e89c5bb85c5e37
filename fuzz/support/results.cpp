// Each export's results: the codes its family gives (fuzz/results_*.inc,
// written by fuzz/tools/gen_results.py) and the ones every export may give.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "fuzz/support/fuzz_support.h"

namespace fz {
namespace {

// Constant data (a table of vectors takes minutes to compile under the
// sanitizers): the codes after the ones given are 0, which every export may give.
constexpr size_t kMostCodes = 16;
struct ResultRow {
    const char* name;
    int16_t codes[kMostCodes];
};

#define NCL_RESULTS(name, ...) {#name, {0 __VA_OPT__(, ) __VA_ARGS__}},
constexpr ResultRow kRows[] = {
#include "fuzz/results.inc"
};
#undef NCL_RESULTS

const std::unordered_map<std::string, std::vector<int32_t>>& rows() {
    static const auto* m = [] {
        auto* out = new std::unordered_map<std::string, std::vector<int32_t>>;
        for (const ResultRow& r : kRows) out->emplace(r.name, std::vector<int32_t>(r.codes, r.codes + kMostCodes));
        return out;
    }();
    return *m;
}

// The export a call's description starts with ("eth_init's err" is eth_init's).
std::string export_of(const char* call) {
    std::string name;
    for (const char* p = call; *p != '\0' && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_'); ++p) name += *p;
    return name;
}

}  // namespace

bool common_result(int32_t r) {
    for (int32_t c : kCommonResults) {
        if (c == r) return true;
    }
    return false;
}

const std::vector<int32_t>* export_results(const char* call) {
    const auto& m = rows();
    const auto it = m.find(export_of(call));
    return it != m.end() ? &it->second : nullptr;
}

bool export_result(const char* call, int32_t r) {
    const std::vector<int32_t>* own = export_results(call);
    if (own == nullptr) return documented_result(r);
    if (common_result(r)) return true;
    for (int32_t c : *own) {
        if (c == r) return true;
    }
    return false;
}

}  // namespace fz
