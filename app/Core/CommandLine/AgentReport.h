#pragma once

#include "app/Core/DevServers/DevServer.h"
#include "app/Core/Health/HealthReport.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "platform/runtime/Date.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// What the running app tells the command-line tool: the health score with its fixes, the
// heaviest apps by each measure and the development servers, dated. The app writes it while
// it runs, whether or not a desktop widget exists; the tool reads it and judges its age.
struct AgentReport {
    struct Fix {
        QString title;
        QString detail;
        bool critical = false;
        bool operator==(const Fix&) const = default;
    };
    struct App {
        QString name;
        qint32 pid = 0;       // the app's main process, or its first listed one
        double cpu = 0;       // percent of the whole machine
        double memory = 0;    // bytes
        double disk = 0;      // bytes read and written per second
        double network = 0;   // bytes in and out per second
        int processes = 0;
        bool operator==(const App&) const = default;
    };
    struct Server {
        qint32 pid = 0;
        QString name;
        QString project;
        QString directory;
        QString runtime;
        QList<int> ports;
        double memory = 0; // bytes
        double cpu = 0;    // percent of one core
        bool idle = false;
        bool operator==(const Server&) const = default;
    };

    Date date;
    qint64 appPid = 0;
    int score = 0;
    QString label;
    QList<Fix> fixes;
    QList<App> apps;
    QList<Server> servers;

    bool operator==(const AgentReport&) const = default;

    // How many apps are kept for each measure: the file holds the union of the tops.
    static constexpr int appsPerMeasure = 15;
    // A report older than this says the app is no longer running.
    static constexpr double staleAfterSeconds = 300;

    // From the app's state after a pass; the system's own processes are left out of the apps.
    static AgentReport make(const HealthReport& report, const SystemSnapshot& snapshot,
                            const QList<DevProject>& projects, qint64 appPid);

    // The objects the file holds, which the tool's --json prints as they are.
    static QJsonObject json(const Fix& fix);
    static QJsonObject json(const App& app);
    static QJsonObject json(const Server& server);

    // Compact JSON; no value when a figure is not finite.
    static std::optional<QByteArray> encode(const AgentReport& report);
    // None for anything that is not a report of this shape.
    static std::optional<AgentReport> decode(const QByteArray& json);

    // The process id the report lists an app by (a quit names the app by it): its main process,
    // else its first.
    static qint32 listedPid(const AppUsage& app)
    {
        return app.mainPID.value_or(app.processes.isEmpty() ? 0 : app.processes.constFirst().pid);
    }

    // <data folder>/Orvalis/status.json, read at call time (tests point XDG_DATA_HOME elsewhere).
    static QString path();
    // Written whole through a temporary file; false (and the old file kept) on failure.
    static bool write(const AgentReport& report, const QString& path = AgentReport::path());
    static std::optional<AgentReport> read(const QString& path = AgentReport::path());
};

} // namespace orvalis
