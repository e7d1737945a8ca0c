#pragma once

#include "app/Core/Model/SystemSnapshot.h"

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

} // namespace orvalis::test
