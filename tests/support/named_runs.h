// A table of named export runs that a parameterised suite sweeps a group of
// rows per test: the suite is instantiated over the groups' names, and each
// case builds the table again (with its records and its fixture) and sweeps
// the rows of its own group. A group per test keeps each test's time its own
// while one fixture serves several rows, and CTest spreads the groups over its
// jobs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

using ExportRun = std::function<int16_t(uint16_t handle)>;

struct NamedRun {
    std::string name;  // a test name: letters, digits and '_'
    ExportRun run;
    int16_t expected = 0;  // what the run gives on a healthy link
};

// The names of `rows`. A name that repeats or
// that a test name cannot carry stops the program at registration: two rows
// of one name would leave one of them unswept.
inline std::vector<std::string> run_names(const std::vector<NamedRun>& rows) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const NamedRun& r : rows) {
        bool plain = !r.name.empty();
        for (const char c : r.name) {
            plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
        }
        if (!plain || !seen.insert(r.name).second) {
            std::fprintf(stderr, "row name \"%s\" is empty, repeated or not a test name\n", r.name.c_str());
            std::abort();
        }
        names.push_back(r.name);
    }
    return names;
}

// Consecutive rows of a table: a group runs from its first row up to the next
// group's first row, so that every row is in exactly one group.
struct RowGroup {
    const char* name;   // a test name
    const char* first;  // the name of the group's first row
};

// The rows of `group` (empty, with a failure, when there is no such group).
// Groups that do not start at the table's first row, or whose first rows are
// missing or out of order, stop the program: a row outside every group would
// go unswept.
inline std::vector<const NamedRun*> group_rows(const std::vector<NamedRun>& rows, const std::vector<RowGroup>& groups,
                                               const std::string& group) {
    std::vector<const NamedRun*> out;
    size_t g = 0;
    bool found = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (g < groups.size() && rows[i].name == groups[g].first) {
            ++g;
        } else if (i == 0) {
            break;
        }
        if (g > 0 && groups[g - 1].name == group) {
            found = true;
            out.push_back(&rows[i]);
        }
    }
    if (rows.empty() || g != groups.size()) {
        std::fprintf(stderr, "row groups do not cover the table in order (%zu of %zu found)\n", g, groups.size());
        std::abort();
    }
    if (!found) ADD_FAILURE() << "no row group \"" << group << "\"";
    return out;
}

// The names of `groups`, for INSTANTIATE_TEST_SUITE_P, after the checks of
// run_names and group_rows.
inline std::vector<std::string> group_names(const std::vector<NamedRun>& rows, const std::vector<RowGroup>& groups) {
    run_names(rows);
    std::vector<NamedRun> named;
    for (const RowGroup& g : groups) named.push_back({g.name, nullptr});
    std::vector<std::string> names = run_names(named);
    for (const std::string& n : names) group_rows(rows, groups, n);
    return names;
}

inline std::string row_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace testsupport
