// A case of the harnesses' own checks: it breaks one property on purpose and
// must end in the finding whose text holds `expect`. The cases of
// support_checks.cpp are listed there; a file of fuzz/selftest/ adds its own
// with a static CaseList, and every case runs the same way.
#pragma once

#include <functional>
#include <vector>

namespace selftest {

struct Case {
    const char* name;
    const char* expect;  // in the finding's text
    std::function<void()> run;
};

// The cases the other files of fuzz/selftest/ added.
std::vector<Case>& added_cases();

struct CaseList {
    explicit CaseList(std::vector<Case> cases) {
        for (Case& c : cases) added_cases().push_back(std::move(c));
    }
};

}  // namespace selftest
