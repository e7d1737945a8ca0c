/*
 * Builds the text `orvalis status` prints from the snapshot the app last wrote: the score and
 * label line, then either a line saying nothing needs attention or one line per suggested fix with
 * its critical mark and detail. current reads the snapshot and formats it, and missingText
 * supplies the message for when none can be read.
 */
#include "CommandLine/StatusReport.h"

#include "Shared/Widget/WidgetShared.h"

namespace orvalis::StatusReport {

QString text(const WidgetSnapshot& snapshot)
{
    QString report = QStringLiteral("Health score: %1 (%2)\n").arg(snapshot.score).arg(snapshot.label);
    // With no fixes the report ends here, so the "Suggested fixes:" heading never appears alone.
    if (snapshot.fixes.isEmpty()) return report + QStringLiteral("Nothing needs attention.\n");
    report += QStringLiteral("Suggested fixes:\n");
    for (const WidgetSnapshot::Fix& fix : snapshot.fixes) {
        report += QStringLiteral("- ") + fix.title;
        if (fix.critical) report += QStringLiteral(" (critical)");
        if (!fix.detail.isEmpty()) report += QStringLiteral(": ") + fix.detail;
        report += u'\n';
    }
    return report;
}

std::optional<QString> current()
{
    if (auto snapshot = WidgetShared::readSnapshot()) return text(*snapshot);
    return std::nullopt;
}

QString missingText()
{
    return QStringLiteral("No health report yet. Start Orvalis and try again.\n");
}

} // namespace orvalis::StatusReport
