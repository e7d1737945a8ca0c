#pragma once

#include "app/Core/DevServers/DevServer.h"
#include "app/Core/DevServers/DevServerScanner.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "app/UI/Kit/PendingQuit.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

namespace orvalis {

class AppModel;
class SingleInstance;

// The running app's side of `orvalis quit` and `orvalis stop`: finds the app or server the tool
// named (by process id and name, as the tool's report listed it), asks the user with the same
// confirmation the app list and the Dev Servers page show, and acts only on a yes, through the
// same checked actions. The reply's first line is done, declined, gone or refused; the second
// says it in words.
class AgentRequests final : public QObject {
public:
    struct Actions {
        std::function<QList<AppUsage>()> apps;
        std::function<QList<DevServer>()> servers;
        std::function<void(const AppUsage& app)> quit;
        std::function<DevServerScanner::StopResult(const DevServer& server)> stop;
    };
    // Shows `question` and calls `answer` once with the user's choice.
    using Confirmer = std::function<void(const PendingQuit& question, std::function<void(bool confirmed)> answer)>;
    using Reply = std::function<void(const QByteArray& reply)>;

    AgentRequests(Actions actions, Confirmer confirm, QObject* parent = nullptr);

    // The model's current apps and servers and its quit and stop.
    static Actions fromModel(AppModel& model);
    // A confirmation box of its own; one left unanswered for `limitMs` counts as declined.
    static Confirmer dialog(int limitMs);

    // Answers the tool's requests arriving on `instance`.
    void attach(SingleInstance& instance);
    // Calls `reply` once, now or after the user answered.
    void handle(const QStringList& request, Reply reply);

private:
    void quit(qint32 pid, const QString& name, Reply reply);
    void stop(qint32 pid, const QString& name, Reply reply);

    Actions actions_;
    Confirmer confirm_;
};

} // namespace orvalis
