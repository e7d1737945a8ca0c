#pragma once

#include "app/Core/CommandLine/AgentReport.h"
#include "app/Core/Values/Metric.h"
#include "platform/runtime/Date.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvalis {

// The tools `orvalis` offers on the command line and over MCP, each with a text for people and
// a JSON object for programs. Readers answer from the report the running app leaves; quit and
// stop are asked of the running app, which asks the user before it acts.
class AgentTools {
public:
    struct Context {
        std::function<std::optional<AgentReport>()> report;
        // False once no app holds the instance lock; none when that cannot be told.
        std::function<std::optional<bool>()> appRunning;
        std::function<Date()> now;
        // Sends a request to the running app; its reply, or none when no app answered.
        std::function<std::optional<QByteArray>(const QStringList& request)> ask;
    };

    struct Result {
        QString text; // ends with a line feed; values from the report are made visible
        QJsonObject json;
        bool error = false;
    };

    // The outcomes of quit and stop, as the app replies them.
    enum class Outcome { done, declined, gone, refused, notRunning };
    static QString outcomeName(Outcome outcome);

    static constexpr int defaultAppCount = 10;

    explicit AgentTools(Context context) : context_(std::move(context)) {}

    Result status() const;
    Result apps(Metric by, int count = defaultAppCount) const;
    Result servers() const;
    Result quit(qint32 pid) const;
    Result stop(qint32 pid) const;

    // "cpu", "memory", "disk" or "network".
    static std::optional<Metric> measure(const QString& name);

private:
    // The report when it is current, else the result that says why there is none.
    std::optional<AgentReport> current(Result& refusal) const;
    Result ask(const QString& verb, qint32 pid, const QString& name, const QString& what) const;

    Context context_;
};

} // namespace orvalis
