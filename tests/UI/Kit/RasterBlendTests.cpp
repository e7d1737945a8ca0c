#include "app/UI/Kit/DevicePixels.h"
#include "app/UI/Kit/RasterBlend.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>

namespace orvalis {
namespace {

// A picture of clear, opaque and translucent premultiplied pixels, with a width that leaves a
// few pixels past any group of four.
QImage picture()
{
    const std::array<QRgb, 9> pixels{0x00000000, 0xff1040c0, 0x80402010, 0x01010001, 0x7f7f007f,
                                     0xfe00fdfe, 0x40000040, 0xc0c0c0c0, 0x10080408};
    QImage image(13, 7, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, pixels[size_t(x * 5 + y * 3) % pixels.size()]);
    }
    // A whole row clear and a whole run opaque, as the pictures have above and on their lines.
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, 2, 0);
    for (int x = 0; x < 8; ++x) image.setPixel(x, 4, 0xff204060);
    return image;
}

// Opaque, translucent and clear pixels under the picture.
QImage background(QImage::Format format)
{
    QImage image(24, 16, format);
    const std::array<QRgb, 5> pixels{0xffffffff, 0xff102030, 0x80808080, 0x00000000, 0x30201000};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, pixels[size_t(x + y * 2) % pixels.size()]);
    }
    return image;
}

// Blends the picture at `at` in its own coordinates, one way or the other.
class Blender : public QWidget {
public:
    Blender(QPoint at, bool direct, bool clipped) : at_(at), direct_(direct), clipped_(clipped) { resize(24, 16); }
    bool tookDirect = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (clipped_) painter.setClipRect(QRect(3, 0, 6, 16));
        const QImage image = picture();
        const QPoint device = painter.deviceTransform().map(at_);
        tookDirect = direct_ && RasterBlend::intoPaintedImage(painter, image, device.x(), device.y(), image.width(),
                                                              image.height());
        if (!tookDirect) DevicePixels::blendWithQt(painter, image, device.x(), device.y(), image.width(), image.height());
    }

private:
    QPoint at_;
    bool direct_;
    bool clipped_;
};

TEST(RasterBlend, GivesQtsPixelsOverAnyPixelUnderAnyClip)
{
    struct Case {
        const char* name;
        QPoint at;          // the picture's place in the widget
        QPoint offset;      // the widget's place in the image
        QRegion region;     // what of the widget is repainted; empty: all of it
        bool clipped;       // the painter clips too: left to Qt
    };
    const Case cases[] = {
        {"whole", {2, 3}, {0, 0}, {}, false},
        {"moved in the image", {1, 1}, {5, 2}, {}, false},
        {"cut by the image's edges", {-4, -2}, {16, 12}, {}, false},
        {"repainted in parts", {2, 3}, {1, 1}, QRegion(0, 0, 7, 5) + QRegion(9, 6, 10, 8), false},
        {"clipped by the painter", {2, 3}, {0, 0}, {}, true},
    };
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        for (const Case& c : cases) {
            QImage ours = background(format);
            QImage theirs = ours.copy();
            Blender direct(c.at, true, c.clipped);
            Blender qt(c.at, false, c.clipped);
            direct.render(&ours, c.offset, c.region, QWidget::RenderFlags());
            qt.render(&theirs, c.offset, c.region, QWidget::RenderFlags());
            EXPECT_EQ(direct.tookDirect, !c.clipped) << c.name;
            EXPECT_EQ(ours, theirs) << c.name << ", format " << int(format);
            EXPECT_NE(ours, background(format)) << c.name;
        }
    }
}

TEST(RasterBlend, BlendsDirectlyOnlyWhereQtWouldBlendThePlainWay)
{
    const QImage image = picture();
    const auto direct = [&](QImage& target, const auto& prepare) {
        QPainter painter(&target);
        prepare(painter);
        return RasterBlend::intoPaintedImage(painter, image, 1, 1, image.width(), image.height());
    };
    QImage target = background(QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(direct(target, [](QPainter&) {}));
    EXPECT_FALSE(direct(target, [](QPainter& p) { p.setOpacity(0.5); }));
    EXPECT_FALSE(direct(target, [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }));
    EXPECT_FALSE(direct(target, [](QPainter& p) { p.setClipRect(0, 0, 4, 4); }));
    QImage other(24, 16, QImage::Format_ARGB32);
    other.fill(Qt::white);
    EXPECT_FALSE(direct(other, [](QPainter&) {}));
}

} // namespace
} // namespace orvalis
