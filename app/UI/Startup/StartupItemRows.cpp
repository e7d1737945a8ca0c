/*
 * Turns the published startup items into the Startup page's sections and rows, and words the
 * removal confirmation, with no widget involved. sections walks the three scopes in a fixed order
 * and builds a row through row for each item of that scope. It drops any scope that ends up with
 * no rows. row decides the marks, the program line, the schedule text and whether removal is
 * offered.
 */
#include "app/UI/Startup/StartupItemRows.h"

#include "app/Core/Values/L10n.h"

namespace orvalis::StartupItemRows {

QList<Section> sections(const QList<StartupItem>& items, const StartupLeftover::FileExists& exists,
                        const QStringList& path)
{
    QList<Section> result;
    for (StartupItem::Scope scope : {StartupItem::Scope::user, StartupItem::Scope::allUsers, StartupItem::Scope::system}) {
        Section section{scope, header(scope), {}};
        for (const StartupItem& item : items) {
            // Every item is checked against each of the three scopes, so items keep their input
            // order inside a section and the list is read three times.
            if (item.scope == scope) section.rows.append(row(item, StartupLeftover::isLeftover(item, exists, path)));
        }
        if (!section.rows.isEmpty()) result.append(std::move(section));
    }
    return result;
}

Row row(const StartupItem& item, bool leftover)
{
    Row made;
    made.item = item;
    made.leftover = leftover;
    made.running = item.isLoaded;
    made.program = item.program ? *item.program : L10n::tr("Runs from inside its app");
    // keepAlive wins over runsAtLoad, so an item with both reads "Always on". With neither flag
    // the schedule stays empty and the view shows no schedule label.
    if (item.keepAlive) {
        made.schedule = L10n::tr("Always on");
    } else if (item.runsAtLoad) {
        made.schedule = L10n::tr("At login");
    }
    // Only a leftover of the user scope can be removed. A leftover found for all users or the
    // system gets the badge but no Remove button.
    made.removable = leftover && item.scope == StartupItem::Scope::user;
    return made;
}

QString header(StartupItem::Scope scope)
{
    switch (scope) {
    case StartupItem::Scope::user:
        return L10n::tr("Your startup programs");
    case StartupItem::Scope::allUsers:
        return L10n::tr("Startup programs for all users");
    // The system case breaks out to the return below, which also answers for any value outside the
    // three cases.
    case StartupItem::Scope::system:
        break;
    }
    return L10n::tr("System services");
}

QString removeTitle(const StartupItem& item)
{
    return L10n::tr("Remove ") + item.label + QStringLiteral("?");
}

QString removeMessage(const StartupItem& item)
{
    return L10n::format("It launches %@ which no longer exists. The file goes to the Trash and its service is "
                        "disabled; putting the file back does not enable it again.",
                        item.program.value_or(QString()));
}

} // namespace orvalis::StartupItemRows
