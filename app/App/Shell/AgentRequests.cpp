/*
 * Serves the quit and stop requests from the command-line tool that arrive through SingleInstance.
 * attach() routes each request to handle(), which checks the request's shape and dispatches to
 * quit() or stop(). Those look the target up through the Actions callbacks and ask through the
 * Confirmer. After a yes, quit() looks the app up again and stop() leaves the identity check to
 * the stop action, and then they act. Each path ends in a single call to the Reply, with text
 * built by reply().
 */
#include "app/App/Shell/AgentRequests.h"

#include "app/App/Shell/SingleInstance.h"
#include "app/Core/CommandLine/AgentReport.h"
#include "app/Core/Values/L10n.h"
#include "app/Model/AppModel.h"
#include "app/UI/DevServers/DevServerTexts.h"
#include "app/UI/Texts/PageTexts.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <unistd.h>

namespace orvalis {
namespace {

QByteArray reply(const char* outcome, const QString& message)
{
    // Builds two newline-terminated lines, outcome then message: "gone" with "Editor is no longer
    // running." gives "gone\nEditor is no longer running.\n".
    return QByteArray(outcome) + '\n' + message.toUtf8() + '\n';
}

// The app as the tool's report listed it: the same process id and name, and still running.
std::optional<AppUsage> findApp(const QList<AppUsage>& apps, qint32 pid, const QString& name)
{
    // All three checks must match. An app with no processes left counts as gone, and a reused pid
    // under another name does not match.
    for (const AppUsage& app : apps)
        if (!app.processes.isEmpty() && AgentReport::listedPid(app) == pid && app.displayName() == name) return app;
    return std::nullopt;
}

std::optional<DevServer> findServer(const QList<DevServer>& servers, qint32 pid, const QString& name)
{
    for (const DevServer& server : servers)
        if (server.pid == pid && server.name == name) return server;
    return std::nullopt;
}

QString askedBy(const QString& message)
{
    return message + QStringLiteral("\n\n") + L10n::tr("Asked for by the orvalis command-line tool.");
}

} // namespace

AgentRequests::AgentRequests(Actions actions, Confirmer confirm, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), confirm_(std::move(confirm))
{
}

AgentRequests::Actions AgentRequests::fromModel(AppModel& model)
{
    // Each callback holds a QPointer, so once the model is destroyed the app and server lists come
    // back empty, quit does nothing, and stop reports gone.
    QPointer<AppModel> guarded(&model);
    return {
        [guarded] { return guarded ? guarded->snapshot().apps : QList<AppUsage>(); },
        [guarded] {
            QList<DevServer> servers;
            if (guarded)
                for (const DevProject& project : guarded->projects()) servers.append(project.servers);
            return servers;
        },
        [guarded](const AppUsage& app) {
            if (guarded) guarded->quit(app, false);
        },
        [guarded](const DevServer& server) {
            return guarded ? guarded->stop(server) : DevServerScanner::StopResult::gone;
        },
    };
}

AgentRequests::Confirmer AgentRequests::dialog(int limitMs)
{
    return [limitMs](const PendingQuit& question, std::function<void(bool)> answer) {
        // No window of the app need be open: the box stands on its own.
        auto* confirmation = new QuitConfirmation(nullptr);
        auto confirmed = std::make_shared<bool>(false);
        PendingQuit pending = question;
        // Instead of acting, the confirmed action only sets this shared flag, which the deferred
        // answer reads. A rejection leaves the flag false.
        pending.perform = [confirmed] { *confirmed = true; };
        QObject::connect(confirmation, &QuitConfirmation::pendingChanged, confirmation, [=] {
            if (confirmation->pending()) return;
            // The confirmed action runs right after this signal: decide on the next turn.
            QTimer::singleShot(0, confirmation, [=] {
                answer(*confirmed);
                confirmation->deleteLater();
            });
        });
        confirmation->request(std::move(pending));
        if (QMessageBox* box = confirmation->box()) {
            box->raise();
            box->activateWindow();
        }
        // After limitMs, a box still shown is rejected, so an unanswered question ends as declined
        // through the same pendingChanged path.
        QTimer::singleShot(limitMs, confirmation, [confirmation] {
            if (QMessageBox* box = confirmation->box()) box->reject();
        });
    };
}

void AgentRequests::attach(SingleInstance& instance)
{
    QPointer<SingleInstance> guarded(&instance);
    // The ticket pairs the reply with the tool's request. If the SingleInstance is gone by the
    // time the user answers, the reply is dropped.
    connect(&instance, &SingleInstance::requested, this, [this, guarded](quint64 ticket, const QStringList& request) {
        handle(request, [guarded, ticket](const QByteArray& answer) {
            if (guarded) guarded->answer(ticket, answer);
        });
    });
}

void AgentRequests::handle(const QStringList& request, Reply reply)
{
    bool numeric = false;
    const qint32 pid = request.value(1).toInt(&numeric);
    // A valid request has exactly three fields: verb, pid and name, with a positive numeric pid.
    // ["quit", "4321", "Editor"] passes, while ["quit", "0", "Editor"] or a request with no name
    // is refused.
    if (request.size() != 3 || !numeric || pid <= 0) {
        reply(orvalis::reply("refused", L10n::tr("Orvalis did not understand the request.")));
        return;
    }
    if (request[0] == QLatin1String("quit")) quit(pid, request[2], std::move(reply));
    else if (request[0] == QLatin1String("stop")) stop(pid, request[2], std::move(reply));
    else reply(orvalis::reply("refused", L10n::tr("Orvalis did not understand the request.")));
}

void AgentRequests::quit(qint32 pid, const QString& name, Reply reply)
{
    const auto app = findApp(actions_.apps(), pid, name);
    if (!app) {
        reply(orvalis::reply("gone", L10n::format("%@ is no longer running.", name)));
        return;
    }
    // Refuses system apps, and any app one of whose processes is this one, so the tool cannot make
    // Orvalis quit itself.
    const bool ownProcess = std::any_of(app->processes.begin(), app->processes.end(),
                                        [](const ProcessUsage& process) { return process.pid == ::getpid(); });
    if (app->isSystem() || ownProcess) {
        reply(orvalis::reply("refused", L10n::format("Orvalis does not quit %@.", name)));
        return;
    }
    PendingQuit question = PageTexts::quitRequest(*app, false, {});
    question.message = askedBy(question.message);
    // reply is moved into the callback, which calls it on every branch.
    confirm_(question, [this, pid, name, reply = std::move(reply)](bool confirmed) {
        if (!confirmed) {
            reply(orvalis::reply("declined", L10n::format("You chose not to quit %@.", name)));
            return;
        }
        // Whatever the box waited for, the app must still be the one named.
        const auto now = findApp(actions_.apps(), pid, name);
        if (!now) {
            reply(orvalis::reply("gone", L10n::format("%@ is no longer running.", name)));
            return;
        }
        actions_.quit(*now);
        reply(orvalis::reply("done", L10n::format("Asked %@ to quit.", name)));
    });
}

void AgentRequests::stop(qint32 pid, const QString& name, Reply reply)
{
    const auto server = findServer(actions_.servers(), pid, name);
    if (!server) {
        reply(orvalis::reply("gone", L10n::format("%@ is no longer running.", name)));
        return;
    }
    PendingQuit question = PendingQuit::confirming(DevServerTexts::stopTitle(*server),
                                                   askedBy(DevServerTexts::stopMessage(*server)), L10n::tr("Stop"), {});
    // The server found before asking is captured by value and passed to stop as it is, with no
    // second lookup.
    confirm_(question, [this, server = *server, reply = std::move(reply)](bool confirmed) {
        if (!confirmed) {
            reply(orvalis::reply("declined", L10n::format("You chose not to stop %@.", server.name)));
            return;
        }
        // The stop proves the server's identity (pid and start time) before it signals.
        const auto result = actions_.stop(server);
        // Only signalled counts as done. gone stays gone, and every other result is refused, with
        // the matching text from stopResult.
        const char* outcome = result == DevServerScanner::StopResult::signalled ? "done"
                              : result == DevServerScanner::StopResult::gone    ? "gone"
                                                                                : "refused";
        reply(orvalis::reply(outcome, DevServerTexts::stopResult(server, result)));
    });
}

} // namespace orvalis
