/*
 * Answers each agent tool from the report the running app leaves, as one Result holding a text for
 * people and a JSON object for programs. Every public tool first calls current, which turns a
 * missing, stale or orphaned report into an error Result, so the formatting code only ever sees a
 * fresh report. Report values pass through VisibleText before they reach the text, while the JSON
 * keeps them as the report has them. quit and stop only check that the pid is listed in the
 * report, then hand the request to ask, which sends it to the running app through the context and
 * maps the reply to an Outcome.
 */
#include "CommandLine/AgentTools.h"

#include "CommandLine/VisibleText.h"
#include "app/Core/Values/Format.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

QString shown(const QString& value)
{
    return VisibleText::of(value);
}

QString ageText(double seconds)
{
    // Floors to whole seconds and treats a negative age, a report dated after now, as zero.
    const qint64 whole = qint64(std::max(0.0, std::floor(seconds)));
    const auto ago = [](qint64 count, const char* unit) {
        return QStringLiteral("%1 %2%3 ago").arg(count).arg(QLatin1String(unit)).arg(count == 1 ? "" : "s");
    };
    // Each unit takes over once the count would reach two: 119 s reads "119 seconds ago", 150 s "2
    // minutes ago", 7199 s "119 minutes ago", 7200 s "2 hours ago". A count of exactly 1 drops the
    // plural s.
    if (whole < 120) return ago(whole, "second");
    if (whole < 120 * 60) return ago(whole / 60, "minute");
    if (whole < 48 * 3600) return ago(whole / 3600, "hour");
    return ago(whole / 86400, "day");
}

QString dateText(Date date)
{
    // Local time for people to read, unlike isoDate, which gives programs UTC.
    return QDateTime::fromMSecsSinceEpoch(qint64(date.secondsSince1970 * 1000)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString isoDate(Date date)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(date.secondsSince1970 * 1000), Qt::UTC).toString(Qt::ISODate);
}

// When the report was made, for the line under every answer and the JSON beside it.
void stamp(QString& text, QJsonObject& json, Date date, double age)
{
    text += QStringLiteral("Report from %1, %2.\n").arg(dateText(date), ageText(age));
    json.insert("reportDate", isoDate(date));
    // Floored and clamped the same way as ageText, so the JSON age matches the text.
    json.insert("reportAgeSeconds", std::floor(std::max(0.0, age)));
}

double figure(const AgentReport::App& app, Metric metric)
{
    // Apps carry no gpu or energy figure; those rank every app as 0, so the stable sort in apps
    // keeps the report's order.
    switch (metric) {
    case Metric::cpu: return app.cpu;
    case Metric::memory: return app.memory;
    case Metric::disk: return app.disk;
    case Metric::network: return app.network;
    case Metric::gpu:
    case Metric::energy: break;
    }
    return 0;
}

AgentTools::Result failure(const QString& message, QJsonObject json = {})
{
    // The message goes in both forms, and the error flag is set so callers exit or report failure;
    // fields passed in `json` are kept beside it.
    json.insert("error", message);
    return {message + u'\n', json, true};
}

} // namespace

QString AgentTools::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::done: return QStringLiteral("done");
    case Outcome::declined: return QStringLiteral("declined");
    case Outcome::gone: return QStringLiteral("gone");
    case Outcome::refused: return QStringLiteral("refused");
    case Outcome::notRunning: return QStringLiteral("not running");
    }
    // Reached only for a value outside the enum; it yields an empty name.
    return {};
}

std::optional<Metric> AgentTools::measure(const QString& name)
{
    // Only the four metrics an app carries are accepted, so "gpu" or "energy" give none.
    for (const Metric metric : {Metric::cpu, Metric::memory, Metric::disk, Metric::network})
        if (name == rawValue(metric)) return metric;
    return std::nullopt;
}

std::optional<AgentReport> AgentTools::current(Result& refusal) const
{
    // A context without a callback counts as no report, or as running unknown.
    const std::optional<AgentReport> report = context_.report ? context_.report() : std::nullopt;
    const std::optional<bool> running = context_.appRunning ? context_.appRunning() : std::nullopt;
    if (!report) {
        // An unknown running state is worded as not running.
        refusal = failure(running.value_or(false) ? QStringLiteral("Orvalis is running but has no report yet. Try again in a minute.")
                                                  : QStringLiteral("No health report yet. Start Orvalis and try again."),
                          {{"running", running.value_or(false)}});
        return std::nullopt;
    }
    // Seconds since the report's date; a report dated in the future gives a negative age and
    // passes the staleness check.
    const double age = context_.now().timeIntervalSince(report->date);
    // A report from a quit app, or one not renewed for minutes, describes a machine that has
    // moved on.
    if (running == false || age > AgentReport::staleAfterSeconds) {
        // Said as not running even when the app may run but its report is stale.
        QJsonObject json{{"running", false}};
        QString unused;
        // Only the JSON is wanted here; the message already carries the date and age.
        stamp(unused, json, report->date, age);
        refusal = failure(QStringLiteral("Orvalis is not running (last report from %1, %2).")
                              .arg(dateText(report->date), ageText(age)),
                          json);
        return std::nullopt;
    }
    return report;
}

AgentTools::Result AgentTools::status() const
{
    Result result;
    const auto report = current(result);
    if (!report) return result;
    // Score first, then the label made visible.
    result.text = QStringLiteral("Health score: %1 (%2)\n").arg(report->score).arg(shown(report->label));
    QJsonArray fixes;
    if (report->fixes.isEmpty()) result.text += QStringLiteral("Nothing needs attention.\n");
    else result.text += QStringLiteral("Suggested fixes:\n");
    for (const AgentReport::Fix& fix : report->fixes) {
        result.text += QStringLiteral("- ") + shown(fix.title);
        if (fix.critical) result.text += QStringLiteral(" (critical)");
        if (!fix.detail.isEmpty()) result.text += QStringLiteral(": ") + shown(fix.detail);
        result.text += u'\n';
        fixes.append(AgentReport::json(fix));
    }
    // Assigned whole after the loop, so stamp must come after it or its report fields would be
    // lost.
    result.json = {{"running", true}, {"score", report->score}, {"label", report->label}, {"fixes", fixes}};
    stamp(result.text, result.json, report->date, context_.now().timeIntervalSince(report->date));
    return result;
}

AgentTools::Result AgentTools::apps(Metric by, int count) const
{
    Result result;
    const auto report = current(result);
    if (!report) return result;
    // A copy, so sorting leaves the report's order untouched for other tools.
    QList<AgentReport::App> apps = report->apps;
    // Highest figure first; stable, so ties keep the report's order.
    std::stable_sort(apps.begin(), apps.end(),
                     [by](const auto& a, const auto& b) { return figure(a, by) > figure(b, by); });
    // Count is clamped to at least 1 and at most appsPerMeasure: 0 lists one app, 500 lists
    // appsPerMeasure; mid returns the whole list when it is shorter.
    apps = apps.mid(0, std::clamp(count, 1, AgentReport::appsPerMeasure));

    result.text = QStringLiteral("Top apps by %1:\n").arg(rawValue(by));
    if (apps.isEmpty()) result.text += QStringLiteral("No apps listed.\n");
    QJsonArray list;
    for (const AgentReport::App& app : apps) {
        // Each line shows all four figures whatever the ranking metric.
        result.text += QStringLiteral("%1  pid %2  CPU %3  memory %4  disk %5  network %6\n")
                           .arg(shown(app.name))
                           .arg(app.pid)
                           .arg(Format::percent(app.cpu), Format::memory(app.memory), Format::rate(app.disk),
                                Format::rate(app.network));
        list.append(AgentReport::json(app));
    }
    result.json = {{"running", true}, {"by", rawValue(by)}, {"apps", list}};
    stamp(result.text, result.json, report->date, context_.now().timeIntervalSince(report->date));
    return result;
}

AgentTools::Result AgentTools::servers() const
{
    Result result;
    const auto report = current(result);
    if (!report) return result;
    result.text = report->servers.isEmpty() ? QStringLiteral("No development servers running.\n")
                                            : QStringLiteral("Development servers:\n");
    QJsonArray list;
    for (const AgentReport::Server& server : report->servers) {
        QStringList ports;
        // Ports come out as ":3000 :5173"; a server with none shows an empty field.
        for (const int port : server.ports) ports.append(u':' + QString::number(port));
        result.text += QStringLiteral("%1 (%2)  pid %3  %4  %5  memory %6%7\n")
                           .arg(shown(server.name), shown(server.project))
                           .arg(server.pid)
                           .arg(shown(server.runtime), ports.join(u' '), Format::memory(server.memory),
                                server.idle ? QStringLiteral("  idle") : QString());
        list.append(AgentReport::json(server));
    }
    result.json = {{"running", true}, {"servers", list}};
    stamp(result.text, result.json, report->date, context_.now().timeIntervalSince(report->date));
    return result;
}

AgentTools::Result AgentTools::quit(qint32 pid) const
{
    Result result;
    const auto report = current(result);
    if (!report) return result;
    // The pid is checked against the report only; an unlisted pid fails here without contacting
    // the app, with outcome gone.
    const auto app = std::find_if(report->apps.begin(), report->apps.end(), [pid](const auto& a) { return a.pid == pid; });
    if (app == report->apps.end())
        return failure(QStringLiteral("No app with process id %1 is listed; see orvalis apps.").arg(pid),
                       {{"outcome", outcomeName(Outcome::gone)}});
    // The raw name goes to the app in the request; the visible name is used for messages.
    return ask(QStringLiteral("quit"), pid, app->name, shown(app->name));
}

AgentTools::Result AgentTools::stop(qint32 pid) const
{
    Result result;
    const auto report = current(result);
    if (!report) return result;
    const auto server =
        std::find_if(report->servers.begin(), report->servers.end(), [pid](const auto& s) { return s.pid == pid; });
    if (server == report->servers.end())
        return failure(QStringLiteral("No development server with process id %1 is listed; see orvalis servers.").arg(pid),
                       {{"outcome", outcomeName(Outcome::gone)}});
    return ask(QStringLiteral("stop"), pid, server->name, shown(server->name));
}

AgentTools::Result AgentTools::ask(const QString& verb, qint32 pid, const QString& name, const QString& what) const
{
    // The request is three strings: verb, pid in decimal and name. No ask callback is treated like
    // no answer.
    const std::optional<QByteArray> reply = context_.ask ? context_.ask({verb, QString::number(pid), name}) : std::nullopt;
    Outcome outcome = Outcome::notRunning;
    QString message = QStringLiteral("Orvalis is not running, or did not answer.");
    if (reply) {
        // The reply's first line is the outcome word and the second its message; a missing line
        // reads as empty.
        const QList<QByteArray> lines = reply->split('\n');
        const QString word = QString::fromUtf8(lines.value(0));
        message = VisibleText::of(QString::fromUtf8(lines.value(1)));
        const Outcome known[] = {Outcome::done, Outcome::declined, Outcome::gone, Outcome::refused};
        const auto found = std::find_if(std::begin(known), std::end(known),
                                        [&word](Outcome candidate) { return outcomeName(candidate) == word; });
        // An outcome word the tool does not know counts as refused.
        outcome = found == std::end(known) ? Outcome::refused : *found;
        // Without a message from the app, one is made from the name and outcome, such as "node:
        // gone".
        if (message.isEmpty()) message = QStringLiteral("%1: %2").arg(what, outcomeName(outcome));
    }
    // The JSON keeps the raw name, while the text message has been made visible.
    const QJsonObject json{{"outcome", outcomeName(outcome)}, {"pid", pid}, {"name", name}, {"message", message}};
    // Only a done request counts as success; a declined one did nothing, as the user chose.
    return {message + u'\n', json, outcome != Outcome::done};
}

} // namespace orvalis
