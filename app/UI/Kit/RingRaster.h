#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <array>
#include <vector>

class QPainter;

namespace orvalis {

// Paints an arc of a circle clockwise from the top with round ends, its colour running by angle
// from `startColour` at the top to `endColour` at the arc's end, over a soft shadow of stacked,
// wider, faint arcs. Every device pixel's coverage comes from its centre's distance to the arc
// (to the nearer end point beyond the arc's span, which rounds the ends), worked out once for
// the line and every shadow layer, and the finished picture is blended once at whole device
// pixels. The score ring redraws this on every animation frame; Qt's antialiased fills of the
// seven outlines cost many times as much and hand their spans to its thread pool.
class RingRaster {
public:
    struct Arc {
        QRectF circle;          // the circle the line runs along; a square
        qreal spanDegrees = 0;  // clockwise from the top; 360 and more is the whole circle
        qreal lineWidth = 1;
        QColor startColour;
        QColor endColour;       // also beyond the arc's end, as far as its round end reaches
        int shadowLayers = 0;   // drawn widest first, each as wide as the line and a step more
        qreal shadowRadius = 0; // how far the widest layer reaches beyond the line on each side
        QColor shadowColour;    // each layer's colour, its opacity included
    };

    // Paints `arc`, or paints nothing and returns false where it cannot: a painter that rotates,
    // shears or scales unevenly, a circle that is not a square or not a number, or a picture too
    // large. The caller then draws it with `paintWithQt`.
    static bool paint(QPainter& painter, const Arc& arc);
    // Paints `arc` through Qt's rasteriser, under any painter.
    static void paintWithQt(QPainter& painter, const Arc& arc);

private:
    // What fixes every pixel of the picture; a picture that would come out the same is kept.
    struct Key {
        int width = 0;
        int height = 0;
        qreal centreX = 0;
        qreal centreY = 0;
        qreal radius = 0;
        qreal halfLine = 0;
        qreal shadow = 0;
        qreal spanDegrees = 0;
        int shadowLayers = 0;
        QRgb start = 0;
        QRgb end = 0;
        QRgb shadowColour = 0;
        bool operator==(const Key&) const = default;
    };

    void rasterise(const Key& key);

    struct Premultiplied {
        float a = 0, r = 0, g = 0, b = 0;
    };
    // The shadow's opacity and the line's coverage at a distance from the arc, and the pixel
    // the shadow alone gives there.
    struct Profile {
        float shadow = 0;
        float line = 0;
        QRgb shadowPixel = 0;
    };
    struct ProfileKey {
        qreal halfLine = 0;
        qreal shadow = 0;
        int shadowLayers = 0;
        QRgb shadowColour = 0;
        bool operator==(const ProfileKey&) const = default;
    };
    std::vector<Profile> profile_;
    ProfileKey profileKey_;
    std::array<Premultiplied, 1024> gradient_{}; // the line's colour by step of Qt's gradient table

    Key key_;
    bool drawn_ = false;
    QImage image_; // reused; only its top-left key_.width x key_.height is drawn
};

} // namespace orvalis
