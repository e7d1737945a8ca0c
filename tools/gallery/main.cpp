// Renders the gallery: orvalis_gallery [output folder] [scene name filter]
#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/ControlStyle.h"
#include "tools/gallery/GalleryRegistry.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Builds the dark palette on a default QPalette and sets only the roles listed; the rest keep
// QPalette's defaults.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x1E, 0x1E, 0x1E);
    const QColor base(0x28, 0x28, 0x28);
    const QColor text(0xEB, 0xEB, 0xF0);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, base);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
    p.setColor(QPalette::Highlight, QColor(0x0A, 0x84, 0xFF));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// Starts from the style's standard palette and overrides just the window, text and highlight
// colours.
QPalette lightPalette()
{
    QPalette p = QApplication::style()->standardPalette();
    p.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF7));
    p.setColor(QPalette::WindowText, QColor(0x1D, 0x1D, 0x1F));
    p.setColor(QPalette::Text, QColor(0x1D, 0x1D, 0x1F));
    p.setColor(QPalette::Highlight, QColor(0x00, 0x7A, 0xFF));
    return p;
}

// Builds a fresh widget for every picture and destroys it on return; the application palette is
// set before make() so factories that read QApplication::palette, such as the kit scenes' colours,
// pick up the theme being drawn. Returns false only when the PNG cannot be saved.
bool render(const orvalis::gallery::Scene& scene, const QPalette& palette, qreal scale, const QString& path)
{
    QApplication::setPalette(palette);
    std::unique_ptr<QWidget> widget = scene.make();
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    // Lets show() run layout and show events without putting a window on a screen.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    // A scene without a size is shown at the size its widget opens at.
    if (!scene.size.isEmpty()) widget->resize(scene.size);
    widget->show();
    // A window settles over a few turns of the event loop (a layout can post another); the
    // picture is of the settled window, as a user sees it.
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents();

    // The image holds scale times the widget's pixels and the device pixel ratio makes render draw
    // in logical units: a 620x540 scene at scale 2 gives a 1240x1080 PNG, pre-filled with the
    // window colour.
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(palette.color(QPalette::Window));
    widget->render(&image);
    return image.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    // Only a default: a platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    orvalis::ControlStyle::install(app);
    orvalis::Animations::setEnabled(false);

    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery-out");
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
        return 1;
    }
    auto& scenes = orvalis::gallery::scenes();
    // Registrations run in an unspecified order across files, so sorting by name keeps the output
    // order and messages stable.
    std::sort(scenes.begin(), scenes.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

    int written = 0;
    int failed = 0;
    for (const auto& scene : scenes) {
        // A plain substring match: "kit-" selects every kit scene, "aiusage-month" just one.
        if (!filter.isEmpty() && !scene.name.contains(filter)) continue;
        for (const auto& [suffix, palette] : {std::pair{"light", lightPalette()}, std::pair{"dark", darkPalette()}}) {
            // A plain screen and a high-density one: small strokes and text blur at one and not the other.
            for (const int scale : {1, 2}) {
                const QString path = QStringLiteral("%1/%2-%3@%4x.png").arg(out, scene.name, QLatin1String(suffix)).arg(scale);
                if (render(scene, palette, scale, path)) {
                    ++written;
                } else {
                    ++failed;
                    std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                }
            }
        }
    }
    std::printf("%d pictures written to %s\n", written, qPrintable(out));
    // Fails when any picture failed and also when nothing was written, as when the filter matches
    // no scene.
    return failed == 0 && written > 0 ? 0 : 1;
}
