#pragma once

#include <QString>

namespace orvalis::L10n {

// English texts as shown on Linux. Keys stay the texts the code uses everywhere; the few that
// name another system's things are rendered with the words of this one. Unknown keys come back
// unchanged.
QString linuxEnglishText(const QString& key);

} // namespace orvalis::L10n
