#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(Symbols, EveryKnownNameHasAValidIconFile)
{
    const QList<QString> names = Symbols::knownNames();
    EXPECT_GE(names.size(), 50);
    for (const QString& name : names) {
        const auto file = Symbols::symbolFile(name);
        ASSERT_TRUE(file) << name.toStdString();
        EXPECT_TRUE(QFile::exists(file->file)) << file->file.toStdString();
        QSvgRenderer renderer(Symbols::tintedSvg(name, Qt::red));
        EXPECT_TRUE(renderer.isValid()) << name.toStdString();
    }
}

TEST(Symbols, TintReplacesTheCurrentColourAndFillsClosedShapes)
{
    const QByteArray outline = Symbols::tintedSvg(u"heart", QColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(outline.contains("currentColor"));
    EXPECT_TRUE(outline.contains("stroke=\"#123456\""));
    EXPECT_TRUE(outline.contains("fill=\"none\""));
    const QByteArray filled = Symbols::tintedSvg(u"heart.fill", QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(filled.contains("fill=\"#123456\""));
}

TEST(Symbols, UnknownNameStillDrawsSomething)
{
    EXPECT_FALSE(Symbols::symbolFile(u"no.such.symbol"));
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::paint(painter, QRectF(0, 0, 24, 24), u"no.such.symbol", Qt::black);
    painter.end();
    bool painted = false;
    for (int y = 0; y < 24 && !painted; ++y) {
        for (int x = 0; x < 24 && !painted; ++x) painted = qAlpha(image.pixel(x, y)) > 0;
    }
    EXPECT_TRUE(painted);
}

// Symbol names appear in the code as string literals on lines that mention a symbol or a Glyph
// call; each of them must resolve, or the UI shows the "?" glyph.
TEST(Symbols, EveryNameUsedInTheCodeResolves)
{
    const QRegularExpression mentions(QStringLiteral("[Ss]ymbol|Glyph\\("));
    const QRegularExpression literal(QStringLiteral("(?:u|QStringLiteral\\()?\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
    const QString root = QStringLiteral(ORVALIS_SOURCE_DIR);
    QStringList unknown;
    int checked = 0;
    for (const QString& folder : {QStringLiteral("app"), QStringLiteral("OrvalisWidget"), QStringLiteral("Shared")}) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("/Kit/Symbols.cpp"))) continue; // the table itself
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            int lineNumber = 0;
            for (const QByteArray& raw : file.readAll().split('\n')) {
                ++lineNumber;
                const QString line = QString::fromUtf8(raw);
                if (!line.contains(mentions) || line.trimmed().startsWith(QLatin1String("//"))) continue;
                auto matches = literal.globalMatch(line);
                while (matches.hasNext()) {
                    const QString name = matches.next().captured(1);
                    ++checked;
                    if (!Symbols::symbolFile(name)) {
                        unknown << QStringLiteral("%1:%2 %3").arg(path.mid(root.size() + 1)).arg(lineNumber).arg(name);
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(u'\n').toStdString();
}

TEST(AppIcon, FallbackSymbolIsTheSystemGlyphOnlyForTheExactSystemOwner)
{
    EXPECT_EQ(appIconFallbackSymbol(QStringLiteral("macOS")), QStringLiteral("apple.logo"));
    EXPECT_EQ(appIconFallbackSymbol(QStringLiteral("macos")), QStringLiteral("terminal.fill"));
    EXPECT_EQ(appIconFallbackSymbol(QStringLiteral("python3")), QStringLiteral("terminal.fill"));
}

} // namespace
} // namespace orvalis
