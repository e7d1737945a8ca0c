#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace orvalis {

// The captured machine shapes under tests/fixtures/machine.
inline QString machineFixture(const char* name)
{
    return QStringLiteral(ORVALIS_TEST_FIXTURES_ROOT "/machine/") + QLatin1String(name);
}

// A throwaway root for cases that differ from a captured shape in a file or two.
class ScratchTree {
public:
    QString root() const { return dir_.path(); }

    void write(const QString& relative, const QByteArray& contents)
    {
        const QString path = dir_.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(contents);
    }
    void makeDirectory(const QString& relative) { QDir().mkpath(dir_.filePath(relative)); }

private:
    QTemporaryDir dir_;
};

} // namespace orvalis
