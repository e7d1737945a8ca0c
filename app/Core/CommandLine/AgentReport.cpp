/*
 * Builds, encodes and reads back a JSON status report of the machine. make() gathers the health
 * score, fixes, the leading apps by each measure and the dev servers from a snapshot. encode()
 * writes compact JSON with a format version and refuses non-finite numbers; decode() parses
 * strictly through Reader and decodeList, rejecting the whole report on any wrong type or version.
 * write() encodes and writes the file, and read() loads at most 1 MiB and decodes it.
 */
#include "app/Core/CommandLine/AgentReport.h"

#include "Helper/Shared/Files/RegularFile.h"
#include "Helper/Shared/Files/SmallFile.h"
#include "platform/runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace orvalis {
namespace {

// Reports larger than 1 MiB are not read.
constexpr std::size_t maxReportBytes = 1 << 20;
// decode() rejects any other version.
constexpr int formatVersion = 1;

// JSON has no NaN or infinity, so encode() gives none when any number is not finite.
bool finite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

// Strict readers: a field of the wrong type makes the whole report unreadable.
struct Reader {
    const QJsonObject& object;
    bool ok = true;

    // A missing key yields an undefined value, which fails every type check; once ok is false it
    // stays false, but values are still returned so decoding can go on and be discarded at the
    // end.
    QJsonValue take(const char* key, bool (QJsonValue::*is)() const)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        ok = ok && (value.*is)();
        return value;
    }
    QString text(const char* key) { return take(key, &QJsonValue::isString).toString(); }
    double number(const char* key) { return take(key, &QJsonValue::isDouble).toDouble(); }
    bool flag(const char* key) { return take(key, &QJsonValue::isBool).toBool(); }
    QJsonArray array(const char* key) { return take(key, &QJsonValue::isArray).toArray(); }
};

template <typename T, typename Decode>
QList<T> decodeList(const QJsonArray& array, bool& ok, Decode decode)
{
    QList<T> list;
    // A non-object entry empties the list and fails it; an object with a bad field is still
    // appended but clears ok.
    for (const QJsonValue& value : array) {
        if (!value.isObject()) {
            ok = false;
            return {};
        }
        const QJsonObject object = value.toObject();
        Reader reader{object};
        list.append(decode(reader));
        ok = ok && reader.ok;
    }
    return list;
}

} // namespace

AgentReport AgentReport::make(const HealthReport& report, const SystemSnapshot& snapshot,
                              const QList<DevProject>& projects, qint64 appPid)
{
    AgentReport result;
    result.date = snapshot.date;
    result.appPid = appPid;
    result.score = report.score;
    result.label = report.label();
    for (const Insight& insight : report.insights)
        result.fixes.append({insight.title, insight.detail, insight.severity == Insight::Severity::critical});

    QList<App> apps;
    for (const AppUsage& usage : snapshot.apps) {
        if (usage.isSystem() || usage.processes.isEmpty()) continue;
        const qint32 pid = listedPid(usage);
        apps.append({usage.displayName(), pid, usage.value(Metric::cpu), usage.value(Metric::memory),
                     usage.value(Metric::disk), usage.value(Metric::network), int(usage.processes.size())});
    }
    // Every app that is among the first by any measure, so each ranking reads true.
    std::set<qsizetype> kept;
    // For each measure, a stable sort of indices by descending value keeps ties in snapshot order;
    // the first appsPerMeasure of each are kept, and the set holds an app that leads several
    // measures only once.
    for (double App::*measure : {&App::cpu, &App::memory, &App::disk, &App::network}) {
        QList<qsizetype> order(apps.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return apps[a].*measure > apps[b].*measure; });
        for (qsizetype i = 0; i < std::min<qsizetype>(order.size(), appsPerMeasure); ++i) kept.insert(order[i]);
    }
    // The set iterates in ascending index, so the kept apps stay in snapshot order.
    for (const qsizetype index : kept) result.apps.append(apps[index]);

    for (const DevProject& project : projects) {
        for (const DevServer& server : project.servers) {
            // Idleness is judged at the snapshot's date.
            result.servers.append({server.pid, server.name, server.project, server.directory, server.runtime,
                                   server.ports, double(server.memory), server.cpu, isIdle(server, snapshot.date)});
        }
    }
    return result;
}

QJsonObject AgentReport::json(const Fix& fix)
{
    return {{"title", fix.title}, {"detail", fix.detail}, {"critical", fix.critical}};
}

QJsonObject AgentReport::json(const App& app)
{
    return {{"name", app.name},
            {"pid", app.pid},
            {"cpuPercent", app.cpu},
            {"memoryBytes", app.memory},
            {"diskBytesPerSecond", app.disk},
            {"networkBytesPerSecond", app.network},
            {"processes", app.processes}};
}

QJsonObject AgentReport::json(const Server& server)
{
    QJsonArray ports;
    for (const int port : server.ports) ports.append(port);
    return {{"pid", server.pid},
            {"name", server.name},
            {"project", server.project},
            {"directory", server.directory},
            {"runtime", server.runtime},
            {"ports", ports},
            {"memoryBytes", server.memory},
            {"cpuPercent", server.cpu},
            {"idle", server.idle}};
}

std::optional<QByteArray> AgentReport::encode(const AgentReport& report)
{
    // The date is checked first, as the report can fail before any list is built.
    if (!finite({report.date.secondsSince1970})) return std::nullopt;
    QJsonArray fixes;
    for (const Fix& fix : report.fixes) fixes.append(json(fix));
    QJsonArray apps;
    for (const App& app : report.apps) {
        if (!finite({app.cpu, app.memory, app.disk, app.network})) return std::nullopt;
        apps.append(json(app));
    }
    QJsonArray servers;
    for (const Server& server : report.servers) {
        if (!finite({server.memory, server.cpu})) return std::nullopt;
        servers.append(json(server));
    }
    const QJsonObject object{{"version", formatVersion},
                             {"date", report.date.secondsSince1970},
                             {"appPid", double(report.appPid)},
                             {"score", report.score},
                             {"label", report.label},
                             {"fixes", fixes},
                             {"apps", apps},
                             {"servers", servers}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AgentReport> AgentReport::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    Reader reader{object};
    // A missing or non-number version reads as 0 and fails here.
    if (reader.number("version") != formatVersion) return std::nullopt;
    AgentReport report;
    report.date = Date::fromSecondsSince1970(reader.number("date"));
    // Casts truncate the stored numbers to integers.
    report.appPid = qint64(reader.number("appPid"));
    report.score = int(reader.number("score"));
    report.label = reader.text("label");
    // ok starts from the top-level fields read so far; each list can clear it.
    bool ok = reader.ok;
    report.fixes = decodeList<Fix>(reader.array("fixes"), ok, [](Reader& fix) {
        return Fix{fix.text("title"), fix.text("detail"), fix.flag("critical")};
    });
    report.apps = decodeList<App>(reader.array("apps"), ok, [](Reader& app) {
        return App{app.text("name"),
                   qint32(app.number("pid")),
                   app.number("cpuPercent"),
                   app.number("memoryBytes"),
                   app.number("diskBytesPerSecond"),
                   app.number("networkBytesPerSecond"),
                   int(app.number("processes"))};
    });
    report.servers = decodeList<Server>(reader.array("servers"), ok, [](Reader& server) {
        QList<int> ports;
        for (const QJsonValue& port : server.array("ports")) {
            // A non-number port clears ok, though its toInt() value is still appended.
            server.ok = server.ok && port.isDouble();
            ports.append(port.toInt());
        }
        return Server{qint32(server.number("pid")), server.text("name"),  server.text("project"),
                      server.text("directory"),     server.text("runtime"), ports,
                      server.number("memoryBytes"), server.number("cpuPercent"), server.flag("idle")};
    });
    // Both are checked because the array() reads above come after ok was copied and can still
    // clear reader.ok.
    if (!ok || !reader.ok) return std::nullopt;
    return report;
}

QString AgentReport::path()
{
    // A fixed file in the application support folder.
    return Paths::applicationSupport() + QStringLiteral("/Orvalis/status.json");
}

bool AgentReport::write(const AgentReport& report, const QString& path)
{
    // Gives false when a number is not finite or the write fails.
    const auto json = encode(report);
    if (!json) return false;
    // The data folder is private to the user; mkpath alone would follow the umask.
    if (path == AgentReport::path()) (void)Paths::dataFolder();
    else QDir().mkpath(QFileInfo(path).path());
    return RegularFile::writeAtomically(QFile::encodeName(path).toStdString(), json->toStdString());
}

std::optional<AgentReport> AgentReport::read(const QString& path)
{
    // Reads at most maxReportBytes; no contents gives none.
    const auto contents = SmallFile::readUserFile(QFile::encodeName(path).constData(), maxReportBytes);
    if (!contents) return std::nullopt;
    return decode(QByteArray::fromStdString(*contents));
}

} // namespace orvalis
