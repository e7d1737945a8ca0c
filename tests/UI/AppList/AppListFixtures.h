#pragma once

#include "app/Core/Values/SystemSnapshot.h"
#include "app/UI/AppList/AppListModel.h"

#include <optional>

namespace orvalis::test {

inline ProcessUsage process(qint32 pid, const QString& name, double cpu, QList<int> ports = {}, QString path = {})
{
    ProcessUsage p;
    p.pid = pid;
    p.name = name;
    p.cpu = cpu;
    p.ports = std::move(ports);
    p.path = std::move(path);
    return p;
}

// An app as the sampler groups it: by its entry when it has one, else by process name.
inline AppUsage app(const QString& name, QList<ProcessUsage> processes, std::optional<QString> bundle = std::nullopt)
{
    const QString id = bundle ? *bundle : (name == AppUsage::systemOwnerKey ? name : QStringLiteral("proc:") + name);
    return AppUsage{id, name, bundle, std::nullopt, std::move(processes)};
}

// The rows as keys: an app by its id, a process by its app and pid, a "more" row by its app and count.
inline QStringList rowKeys(const AppListModel& model)
{
    QStringList keys;
    for (int i = 0; i < model.rowCount(); ++i) {
        const AppListModel::Row& row = model.row(i);
        switch (row.kind) {
        case AppListModel::Kind::app: keys.append(row.appId); break;
        case AppListModel::Kind::process: keys.append(row.appId + u':' + QString::number(row.pid)); break;
        case AppListModel::Kind::more: keys.append(row.appId + QStringLiteral(":+") + QString::number(row.hidden)); break;
        }
    }
    return keys;
}

} // namespace orvalis::test
