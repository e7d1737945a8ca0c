/*
 * Builds the short strings several pages share from snapshot values: the unmeasured placeholder,
 * wattage, the GPU name, quit menu items and confirmations, and the idle-server alert.
 */
#include "app/UI/Texts/PageTexts.h"

#include "app/Core/Values/L10n.h"

#include <QStringList>

namespace orvalis::PageTexts {

const QString& notMeasured()
{
    // U+2013, built once, so every caller gets the same string object.
    static const QString dash = QStringLiteral("\u2013");
    return dash;
}

bool needsRates(Metric metric)
{
    return metric == Metric::cpu || metric == Metric::network || metric == Metric::disk;
}

QString wattageText(double watts)
{
    // For example, 9.46 gives "9.5 W" and 12.4 gives "12 W". NaN fails the comparison and takes
    // the whole-number branch.
    if (watts < 10) return L10n::fixed(watts, 1) + QStringLiteral(" W");
    return L10n::fixed(watts, 0) + QStringLiteral(" W");
}

QString wattageText(const BatteryStats& battery)
{
    return battery.powerMeasured ? wattageText(battery.systemPower) : notMeasured();
}

QString gpuName(const GPUStats& gpu)
{
    return gpu.found ? gpu.name : L10n::tr("No GPU found");
}

QString quitMenuTitle(const AppUsage& app, bool force)
{
    return force ? L10n::format("Force Quit %@\u2026", app.name) : L10n::format("Quit %@\u2026", app.name);
}

PendingQuit quitRequest(const AppUsage& app, bool force, std::function<void(const AppUsage&, bool)> quit)
{
    // The count is taken from the app's process list at the moment of asking.
    const qint64 processes = app.processes.size();
    QString title = force ? L10n::format("Force quit %@?", app.name) : L10n::format("Quit %@?", app.name);
    QString message = force ? L10n::plural(processes, "%lld process will close. Unsaved work will be lost.",
                                           "%lld processes will close. Unsaved work will be lost.")
                            : L10n::plural(processes, "%lld process will close.", "%lld processes will close.");
    // The lambda holds its own copy of app, so later changes to the caller's object do not reach
    // quit.
    return PendingQuit::make(std::move(title), std::move(message), force,
                             [app, force, quit = std::move(quit)] { quit(app, force); });
}

QString stopIdleTitle(const QList<DevServer>& servers)
{
    return L10n::plural(servers.size(), "Stop %lld idle server?", "Stop %lld idle servers?");
}

QString stopIdleMessage(const QList<DevServer>& servers)
{
    QStringList lines;
    for (const DevServer& server : servers) {
        QStringList ports;
        for (const int port : server.ports) ports.append(QString::number(port));
        // For example, "vite" with ports 5173 and 5174 gives "vite :5173,5174". A server with no
        // ports ends at "vite :".
        lines.append(server.name + QStringLiteral(" :") + ports.join(u','));
    }
    return lines.join(u'\n');
}

} // namespace orvalis::PageTexts
