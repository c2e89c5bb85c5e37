// Every command row names its export and implementation; a named export
// has a capability row, which names the same implementation. The
// capability table's implementations all resolved when the library linked.
#include <gtest/gtest.h>

#include "src/capabilities/capabilities.h"
#include "src/frame/remote_rows.h"
#include "src/pmc/services/remote_rows_pmc.h"

namespace {

TEST(RowNames, EveryRowFollowsItsExportsCapabilityRow) {
    for (const gateway::RowSpec& row : gateway::remote_rows()) {
        SCOPED_TRACE(::testing::Message() << "command " << row.command << " (" << row.name.export_name << ")");
        EXPECT_FALSE(row.name.implementation.empty());
        if (row.name.export_name.empty()) continue;  // a remote-only operation
        const capabilities::CapabilityRow* cap = capabilities::find_row(row.name.export_name);
        ASSERT_NE(cap, nullptr) << "no capability row";
        EXPECT_EQ(cap->implementation, row.name.implementation);
    }
}

TEST(RowNames, BothTablesPassTheLint) {
    const gateway::LintFinding cnc = gateway::lint_report(gateway::remote_rows());
    EXPECT_EQ(cnc.command, 0) << cnc.export_name << " " << cnc.implementation << ": " << cnc.rule;
    const gateway::LintFinding pmc = gateway::lint_report(pmc::pmc_record_rows(), 0x8001, 0x8050);
    EXPECT_EQ(pmc.command, 0) << pmc.export_name << " " << pmc.implementation << ": " << pmc.rule;
    for (const gateway::RowSpec& row : pmc::pmc_record_rows()) EXPECT_FALSE(row.name.implementation.empty());
}

TEST(RowNames, EveryCapabilityImplementationResolved) {
    EXPECT_EQ(capabilities::resolved_implementation_count(), capabilities::kRowCount);
}

}  // namespace
