/*
 * Runs the opener program once per link, passing the fully encoded URL as its only argument, and
 * reports how that process ended through an opened or failed signal. Each call gets its own
 * QProcess, which is parented to the opener and deleted once it ends, so several links can be in
 * flight at once.
 */
#include "OrvalisWidget/Host/LinkOpener.h"

#include <QProcess>

namespace orvalis {
namespace {

// xdg-open's exit codes: 3, no program found for the link; 4, the program it ran failed.
QString reasonFor(int exitCode)
{
    // Any other status, 1 or 2 for example, gets the generic text with the number filled in.
    switch (exitCode) {
    case 3:
        return QStringLiteral(
            "no program is set to open orvalis:// links; start Orvalis once so it registers");
    case 4:
        return QStringLiteral("Orvalis did not take the link; is it running?");
    default:
        return QStringLiteral("the link opener failed (exit status %1)").arg(exitCode);
    }
}

} // namespace

LinkOpener::LinkOpener(QString program, QObject* parent) : QObject(parent), program_(std::move(program)) {}

void LinkOpener::open(const QUrl& url)
{
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    // Only a failed start is handled here, because Qt emits no finished signal in that case and
    // this is the one place that process is released. A crash still arrives at finished, as a
    // CrashExit.
    connect(process, &QProcess::errorOccurred, this, [this, process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        emit failed(url, QStringLiteral("%1 could not be started").arg(program_));
        process->deleteLater();
    });
    connect(
        process, &QProcess::finished, this, [this, process, url](int exitCode, QProcess::ExitStatus status) {
            if (status == QProcess::NormalExit && exitCode == 0)
                emit opened(url);
            else
                emit failed(url, status == QProcess::NormalExit ? reasonFor(exitCode)
                                                                : QStringLiteral("the link opener crashed"));
            process->deleteLater();
        });
    process->start(program_, {url.toString(QUrl::FullyEncoded)});
}

} // namespace orvalis
