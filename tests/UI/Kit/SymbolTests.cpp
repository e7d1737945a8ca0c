/*
 * Checks the symbol table and its painting: each known name resolves to an existing SVG that still
 * parses once tinted, and unknown names still draw something. It scans the source tree for symbol
 * literals, counts renders to prove that pictures are cached per name, colour, size and pixel
 * ratio, and checks pixel snapping and stroke widths. It also checks the contrast rules in Style
 * for glyph ink, captions and secondary text, and the app icon fallback.
 */
#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/Palette.h"
#include "app/UI/Kit/Style.h"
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
    // At least 50 names are expected; a shorter list fails before the loop runs.
    const QList<QString> names = Symbols::knownNames();
    EXPECT_GE(names.size(), 50);
    for (const QString& name : names) {
        const auto file = Symbols::symbolFile(name);
        ASSERT_TRUE(file) << name.toStdString();
        EXPECT_TRUE(QFile::exists(file->file)) << file->file.toStdString();
        // Tinting red and parsing the result catches SVGs that break once currentColor is
        // replaced.
        QSvgRenderer renderer(Symbols::tintedSvg(name, Qt::red));
        EXPECT_TRUE(renderer.isValid()) << name.toStdString();
    }
}

TEST(Symbols, TintReplacesTheCurrentColourAndFillsClosedShapes)
{
    const QByteArray outline = Symbols::tintedSvg(u"heart", QColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(outline.contains("currentColor"));
    // QColor(0x12, 0x34, 0x56) is written as #123456; the outline keeps fill="none", and only the
    // .fill variant gains a coloured fill.
    EXPECT_TRUE(outline.contains("stroke=\"#123456\""));
    EXPECT_TRUE(outline.contains("fill=\"none\""));
    const QByteArray filled = Symbols::tintedSvg(u"heart.fill", QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(filled.contains("fill=\"#123456\""));
}

TEST(Symbols, UnknownNameStillDrawsSomething)
{
    // symbolFile yields nothing for an unknown name, yet paint still leaves at least one non-clear
    // pixel; the loops stop at the first one found.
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
    // Only lines mentioning symbol, Symbol or a Glyph( call are searched, so other string literals
    // are not taken for names.
    const QRegularExpression mentions(QStringLiteral("[Ss]ymbol|Glyph\\("));
    // Captures a lowercase name with optional dotted parts, such as "cpu.fill" in u"cpu.fill" or
    // QStringLiteral("cpu.fill"); a literal with capitals, spaces or a leading digit is not
    // captured.
    const QRegularExpression literal(QStringLiteral("(?:u|QStringLiteral\\()?\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
    const QString root = QStringLiteral(ORVALIS_SOURCE_DIR);
    QStringList unknown;
    int checked = 0;
    for (const QString& folder : {QStringLiteral("app"), QStringLiteral("OrvalisWidget"), QStringLiteral("Shared")}) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Symbols.cpp holds the table itself, so its literals are skipped.
            if (path.endsWith(QLatin1String("/Kit/Symbols.cpp"))) continue; // the table itself
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            int lineNumber = 0;
            for (const QByteArray& raw : file.readAll().split('\n')) {
                ++lineNumber;
                const QString line = QString::fromUtf8(raw);
                // Lines that start as comments are skipped, so names in comments are not checked.
                if (!line.contains(mentions) || line.trimmed().startsWith(QLatin1String("//"))) continue;
                auto matches = literal.globalMatch(line);
                while (matches.hasNext()) {
                    const QString name = matches.next().captured(1);
                    ++checked;
                    if (!Symbols::symbolFile(name)) {
                        // mid(root.size() + 1) drops the root and its slash, so a failure reads as
                        // a relative path, line and name.
                        unknown << QStringLiteral("%1:%2 %3").arg(path.mid(root.size() + 1)).arg(lineNumber).arg(name);
                    }
                }
            }
        }
    }
    // Guards against a scan that silently found no files or no names.
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(u'\n').toStdString();
}

TEST(Symbols, EachNameColourAndSizeIsRenderedOnce)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::paint(painter, QRectF(0, 0, 11, 11), u"fan", QColor(0x10, 0x20, 0x30));
    // renderCount is read after the first paint, so only later renders are counted.
    const qint64 afterFirst = Symbols::renderCount();
    // Repaints of the same symbol (also at another place or opacity) come from the cache.
    for (int i = 0; i < 20; ++i)
        Symbols::paint(painter, QRectF(i, i, 11, 11), u"fan", QColor(0x10, 0x20, 0x30, 100 + i));
    (void)Symbols::pixmap(u"fan", QColor(0x10, 0x20, 0x30), 11, 1);
    EXPECT_EQ(Symbols::renderCount(), afterFirst);
    // Another size, or the same size at twice the pixel density, is a render of its own.
    Symbols::paint(painter, QRectF(0, 0, 12, 12), u"fan", QColor(0x10, 0x20, 0x30));
    (void)Symbols::pixmap(u"fan", QColor(0x10, 0x20, 0x30), 11, 2);
    // One render for size 12 and one for ratio 2: exactly two more.
    EXPECT_EQ(Symbols::renderCount(), afterFirst + 2);
}

TEST(Symbols, SmallSymbolsAreDrawnOnWholePixelsWithHeavierLines)
{
    EXPECT_EQ(Symbols::strokeWidthFor(48), Symbols::defaultStrokeWidth);
    EXPECT_GT(Symbols::strokeWidthFor(11), Symbols::defaultStrokeWidth);
    // The stroke is scaled by 11/24 at size 11, so w * 11 / 24 must reach 1.25 device pixels; w of
    // at least about 2.73 passes.
    EXPECT_GE(Symbols::strokeWidthFor(11) * 11 / 24, 1.25); // device pixels
    // Even the tiniest size keeps its stroke at 3.0 or less.
    EXPECT_LE(Symbols::strokeWidthFor(4), 3.0);

    // A rectangle that starts between pixels gives the same image as one that starts on a pixel:
    // the symbol is snapped rather than smeared over two pixel columns.
    auto drawn = [](QRectF rect) {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Symbols::paint(painter, rect, u"cpu.fill", Qt::black);
        return image;
    };
    EXPECT_EQ(drawn(QRectF(2.3, 2.3, 11, 11)), drawn(QRectF(2, 2, 11, 11)));
}

TEST(Glyph, LightSquaresGetADarkSymbolAndCaptionsReachReadableContrast)
{
    using Style::NamedColor;
    for (const bool dark : {false, true}) {
        for (const NamedColor name : {NamedColor::red, NamedColor::orange, NamedColor::yellow, NamedColor::green,
                                      NamedColor::mint, NamedColor::teal, NamedColor::cyan, NamedColor::blue,
                                      NamedColor::indigo, NamedColor::purple, NamedColor::pink, NamedColor::brown}) {
            const QColor square = Style::color(name, dark);
            // The ink is composited onto the square before measuring, since glyphInk may return a
            // translucent colour.
            const QColor ink = Style::composited(Style::glyphInk(square), square);
            // White stays wherever it reads; the light squares (mint, cyan, yellow) get a dark symbol.
            EXPECT_GE(Style::contrastRatio(ink, square), 1.8) << int(name) << " dark " << dark;
        }
    }
    // Blue in dark mode keeps white, while the light squares get another ink.
    EXPECT_EQ(Style::glyphInk(Style::color(NamedColor::blue, true)), QColor(Qt::white));
    for (const NamedColor light : {NamedColor::mint, NamedColor::cyan, NamedColor::yellow})
        EXPECT_NE(Style::glyphInk(Style::color(light, true)), QColor(Qt::white)) << int(light);

    // A coloured caption on the light grey of a tile reaches 4.5:1 and keeps its hue; on dark too.
    const QColor lightGrey(0xEC, 0xEC, 0xEC);
    const QColor darkGrey(0x2A, 0x2A, 0x2A);
    for (const NamedColor name : {NamedColor::orange, NamedColor::cyan, NamedColor::yellow, NamedColor::green}) {
        // legibleOn adjusts a caption colour until it reaches 4.5:1 on the grey, keeping its hue
        // within 0.02.
        const QColor onLight = Style::legibleOn(Style::color(name, false), lightGrey);
        EXPECT_GE(Style::contrastRatio(onLight, lightGrey), 4.5) << int(name);
        EXPECT_NEAR(onLight.hueF(), Style::color(name, false).hueF(), 0.02) << int(name);
        EXPECT_GE(Style::contrastRatio(Style::legibleOn(Style::color(name, true), darkGrey), darkGrey), 4.5);
    }
    // Already readable: unchanged.
    EXPECT_EQ(Style::legibleOn(QColor(Qt::black), lightGrey), QColor(Qt::black));
}

TEST(Palette, SecondaryTextReadsOnEveryBackgroundItIsDrawnOn)
{
    using Style::NamedColor;
    struct Theme {
        const char* name;
        QColor window;
        QColor text;
    };
    const Theme themes[] = {{"light", QColor(0xF5, 0xF5, 0xF7), QColor(0x1D, 0x1D, 0x1F)},
                            {"dark", QColor(0x1E, 0x1E, 0x1E), QColor(0xEB, 0xEB, 0xF0)},
                            {"plain light", QColor(0xEF, 0xEF, 0xEF), QColor(Qt::black)},
                            {"plain dark", QColor(0x2B, 0x2B, 0x2B), QColor(Qt::white)}};
    for (const Theme& theme : themes) {
        QPalette palette;
        palette.setColor(QPalette::Window, theme.window);
        palette.setColor(QPalette::WindowText, theme.text);
        // Whether the palette is dark selects the dark or light tint colours.
        const bool dark = Style::isDark(palette);
        // The window, a card, a filled control, and the overview's score tint where it is strongest.
        QList<QColor> grounds{theme.window, Style::composited(Style::quinaryFill(palette), theme.window),
                              Style::composited(Style::tertiaryFill(palette), theme.window)};
        // Each tint is laid over the window at overviewTint opacity, the strongest the score tint
        // reaches.
        for (const NamedColor tint : {NamedColor::red, NamedColor::orange, NamedColor::mint, NamedColor::green})
            grounds.append(Style::composited(Style::withOpacity(Style::color(tint, dark), Style::Opacity::overviewTint),
                                             theme.window));
        for (const QColor& ground : grounds) {
            // Secondary text is composited onto each ground before measuring, since it may be
            // translucent.
            const QColor ink = Style::composited(Style::secondaryText(palette), ground);
            EXPECT_GE(Style::contrastRatio(ink, ground), 4.5) << theme.name << " on " << qPrintable(ground.name());
        }
    }
}

TEST(AppIcon, FallbackSymbolIsTheSystemGlyphOnlyForTheExactSystemOwner)
{
    EXPECT_EQ(appIconFallbackSymbol(QStringLiteral("macOS")), QStringLiteral("apple.logo"));
    // The match is case-sensitive: "macos" and any other owner fall back to terminal.fill.
    EXPECT_EQ(appIconFallbackSymbol(QStringLiteral("macos")), QStringLiteral("terminal.fill"));
    EXPECT_EQ(appIconFallbackSymbol(QStringLiteral("python3")), QStringLiteral("terminal.fill"));
}

} // namespace
} // namespace orvalis
