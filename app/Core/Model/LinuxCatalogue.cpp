#include "app/Core/Model/LinuxCatalogue.h"

#include <QHash>

namespace orvalis::L10n {

namespace {

const QHash<QString, QString>& catalogue()
{
    static const QHash<QString, QString> texts = {
        // The owner key of the system's own processes stays "macOS" in data.
        {QStringLiteral("macOS"), QStringLiteral("System")},
    };
    return texts;
}

} // namespace

QString linuxEnglishText(const QString& key)
{
    return catalogue().value(key, key);
}

} // namespace orvalis::L10n
