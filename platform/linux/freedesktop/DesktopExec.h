#pragma once

#include "platform/linux/freedesktop/DesktopEntryFile.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace orvalis {

// Command lines as desktop entries and service units write them, and the program one starts.
// Every reader of Exec=, TryExec= and ExecStart= splits through here, so one entry always names
// one program.
namespace DesktopExec {

enum class Quoting {
    // Exec=: white space separates words; double quotes group, and inside them a backslash
    // takes the next character as it is.
    desktopEntry,
    // ExecStart=: as above, and single quotes group too (a backslash inside them is plain);
    // outside quotes a backslash takes the next character as it is.
    serviceUnit,
};

// The words of a command line. A quoted empty text ("") is a word of its own.
QStringList words(QStringView line, Quoting quoting);

// The arguments of an Exec= value (string escapes already resolved, as DesktopEntryFile::value
// gives it): its words with the field codes the launcher fills in (%f %F %u %U %i %c %k and the
// deprecated %d %D %n %N %v %m) removed and "%%" read as "%". A word that held only field codes
// is dropped.
QStringList arguments(QStringView exec);

// The arguments from the program on: a leading "env [NAME=value…]", which only sets the
// environment of the program after it, is skipped.
QStringList command(QStringView exec);

// The program of an Exec= value as written (a path or a bare name); empty when there is none.
QString program(QStringView exec);

// The program an entry starts, as written: TryExec= when set, since it names the binary whose
// presence decides whether the entry runs at all, else the program of Exec=.
QString program(const DesktopEntryFile& entry);

} // namespace DesktopExec
} // namespace orvalis
