#include "app/UI/AppList/AppListing.h"
#include "app/UI/AppList/CountsLabel.h"
#include "app/UI/Kit/MeterBar.h"
#include "app/UI/Kit/Palette.h"
#include "app/UI/Kit/Typography.h"
#include "tests/support/ChannelDifference.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <functional>

namespace orvalis {
namespace {

// An app's bar lands on the pixels a path with its gradient gives: within two levels of colour
// at scale 1, wherever its round end falls, and exactly so where the painter does not map it
// onto whole pixels.
TEST(AppListBar, DrawsAsItsPathDoes)
{
    const QColor colour(90, 140, 230, 200);
    const QPalette palette;
    const QRectF track(5, 2, AppListing::barWidth, AppListing::barHeight);
    const auto render = [&](qreal scale, double fraction, bool asPath) {
        const QSize size = (QSizeF(track.right() + 5, track.bottom() + 2) * scale).toSize();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(QColor(30, 30, 30));
        QPainter painter(&image);
        paintMeterBar(painter, track, asPath ? 0 : fraction, colour, palette);
        const auto fill = meterFillWidth(fraction, track.width(), track.height());
        if (asPath && fill) {
            painter.setRenderHint(QPainter::Antialiasing);
            fillGradientRoundedRect(painter, QRectF(track.topLeft(), QSizeF(*fill, track.height())),
                                    track.height() / 2, colour);
        }
        return image;
    };
    for (const double fraction : {0.0, 0.0001, 0.05, 0.0712345, 0.1234567, 1 / 3.0, 0.5, 0.7777777, 0.999, 1.0,
                                  2.0}) {
        EXPECT_LE(test::channelsApart(render(1, fraction, false), render(1, fraction, true)), 2) << fraction;
        EXPECT_EQ(render(1.5, fraction, false), render(1.5, fraction, true)) << fraction;
    }
}

// The counts label measures and paints as a plain label does, whatever text, font or colour it
// was given last, and hands anything but a plain line back to the label.
TEST(CountsLabel, MeasuresAndPaintsAsALabel)
{
    QWidget window;
    window.resize(400, 80);
    QLabel label(&window);
    CountsLabel counts(&window);
    counts.move(0, 40);
    const auto expectAlike = [&](const char* step) {
        for (QLabel* each : {&label, static_cast<QLabel*>(&counts)}) each->resize(300, 30);
        EXPECT_EQ(counts.sizeHint(), label.sizeHint()) << step;
        EXPECT_EQ(counts.minimumSizeHint(), label.minimumSizeHint()) << step;
        EXPECT_EQ(counts.grab().toImage(), label.grab().toImage()) << step;
    };
    const QList<std::pair<const char*, std::function<void(QLabel&)>>> steps = {
        {"text", [](QLabel& l) { l.setText(QStringLiteral("12 apps \u00b7 340 processes")); }},
        {"other text", [](QLabel& l) { l.setText(QStringLiteral("9 apps \u00b7 41 processes")); }},
        {"first text again", [](QLabel& l) { l.setText(QStringLiteral("12 apps \u00b7 340 processes")); }},
        {"font", [](QLabel& l) { l.setFont(Typography::font(Typography::TextStyle::title3)); }},
        {"colour",
         [](QLabel& l) {
             QPalette palette = l.palette();
             palette.setColor(QPalette::WindowText, QColor(200, 40, 90));
             l.setPalette(palette);
         }},
        {"right aligned", [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
        {"disabled", [](QLabel& l) { l.setEnabled(false); }},
        {"wrapped", [](QLabel& l) {
             l.setEnabled(true);
             l.setWordWrap(true);
         }},
    };
    for (const auto& [step, change] : steps) {
        change(label);
        change(counts);
        expectAlike(step);
    }
}

} // namespace
} // namespace orvalis
