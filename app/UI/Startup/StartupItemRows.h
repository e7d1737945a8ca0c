#pragma once

#include "app/Core/Startup/StartupItem.h"
#include "app/Core/Startup/StartupLeftover.h"

#include <QList>
#include <QString>

// What the Startup Items page shows of the published items, worked out without any view.
namespace orvalis::StartupItemRows {

struct Row {
    StartupItem item;
    bool leftover = false;      // "Leftover" badge
    bool running = false;       // "Running"
    QString program;            // the program, or "Runs from inside its app"
    QString schedule;           // "Always on", "At login" or empty
    bool removable = false;     // "Remove…": a leftover of the user's own
};

struct Section {
    StartupItem::Scope scope = StartupItem::Scope::user;
    QString header;
    QList<Row> rows;
};

// One section per scope that has items, in the order user, all users, system; rows keep the
// published order. The leftover test is made afresh here, as the rows are built.
QList<Section> sections(const QList<StartupItem>& items,
                        const StartupLeftover::FileExists& exists = StartupLeftover::existsOnDisk,
                        const QStringList& path = StartupLeftover::searchPath());

Row row(const StartupItem& item, bool leftover);
QString header(StartupItem::Scope scope);

// The removal confirmation of a leftover.
QString removeTitle(const StartupItem& item);
QString removeMessage(const StartupItem& item);

} // namespace orvalis::StartupItemRows
