/*
 * Builds gallery scenes offscreen and gathers every text they show, for tests that check what the
 * screen says. showScene sets the gallery's style once per process, builds the scene, shows it and
 * pumps the event loop. shownTexts then walks the visible widgets of that tree. It renders each
 * widget alone into a TextDevice, whose TextEngine keeps only drawn text and discards every other
 * drawing call. It adds tooltips, the window title and the accessibility tree's texts.
 * sceneTestName and figures turn scene names and texts into gtest names and lists of numbers.
 */
#include "tests/UI/Gallery/SceneWalk.h"

#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/ControlStyle.h"

#include <QAccessible>
#include <QApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QStyle>
#include <QTextItem>

#include <cctype>

namespace orvalis::test {
namespace {

// A paint engine that keeps the text drawn through it and draws nothing.
class TextEngine final : public QPaintEngine {
public:
    // Claiming every feature lets QPainter hand its calls to this engine rather than emulate them,
    // so text arrives here as text items.
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QStringList texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    // Runs that are only whitespace are dropped, while kept text is stored untrimmed, exactly as
    // drawn.
    void drawTextItem(const QPointF&, const QTextItem& item) override
    {
        if (!item.text().trimmed().isEmpty()) texts.append(item.text());
    }
    // Every non-text drawing call is a no-op, so rendering through this engine collects text and
    // nothing else.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
};

// A paint device the size of the widget that reports a plain 96 dpi, 32-bit screen at ratio 1, so
// fonts lay out as on an ordinary display.
class TextDevice final : public QPaintDevice {
public:
    explicit TextDevice(QSize size) : size_(size) {}
    // The engine is mutable because paintEngine() is const while painting appends to the engine's
    // text list.
    QPaintEngine* paintEngine() const override { return &engine_; }
    QStringList texts() const { return engine_.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        // Millimetres from pixels at 96 dpi, 25.4 mm per 96 px, kept in integers: 960 px gives 960
        // * 254 / 960 = 254 mm.
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // At ratio 1 the scaled ratio is just Qt's fixed-point scale factor.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize size_;
    mutable TextEngine engine_;
};

} // namespace

std::unique_ptr<QWidget> showScene(const gallery::Scene& scene, bool onScreen)
{
    // The initializer runs once, on the first call, so every scene in a run shares the same style
    // and has animations off.
    static const bool styled = [] {
        QApplication::setStyle(QStringLiteral("Fusion"));
        ControlStyle::install(*qApp);
        Animations::setEnabled(false);
        return true;
    }();
    (void)styled;
    std::unique_ptr<QWidget> widget = scene.make();
    // The unique_ptr owns the widget, so it must not also delete itself when closed.
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    // Keeps show() running layout and show events without putting a window on screen; on-screen
    // callers pass true.
    if (!onScreen) widget->setAttribute(Qt::WA_DontShowOnScreen);
    // An empty scene size leaves the widget at whatever size it takes itself.
    if (!scene.size.isEmpty()) widget->resize(scene.size);
    widget->show();
    // A fixed number of event-loop passes lets posted layout, polish and update events land before
    // texts are read.
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents();
    return widget;
}

QStringList paintedTexts(QWidget& widget)
{
    // A widget with no size yet would give a 0×0 device; expandedTo makes that 1×1 so painting
    // still has a target.
    TextDevice device(widget.size().expandedTo(QSize(1, 1)));
    // Empty render flags leave out the background and the children, so only this widget's own
    // painting is recorded.
    widget.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return device.texts();
}

namespace {

void readAloud(QAccessibleInterface* node, int depth, QStringList& texts)
{
    // The depth cap stops a cyclic or runaway accessibility tree, and invisible nodes are skipped
    // together with their subtrees.
    if (!node || depth > 64 || node->state().invisible) return;
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
        const QString text = node->text(kind);
        if (!text.trimmed().isEmpty()) texts.append(text);
    }
    for (int i = 0; i < node->childCount(); ++i) readAloud(node->child(i), depth + 1, texts);
}

} // namespace

QStringList shownTexts(QWidget& root)
{
    QStringList texts;
    if (!root.windowTitle().isEmpty()) texts.append(root.windowTitle());
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        // Hidden widgets and separate windows owned by the root, such as popups, are not part of
        // what the scene shows.
        if (!widget->isVisibleTo(&root) || (widget != &root && widget->isWindow())) continue;
        // paintedTexts leaves out children, so each child contributes its own text once when its
        // turn comes in this loop.
        texts += paintedTexts(*widget);
        if (!widget->toolTip().isEmpty()) texts.append(widget->toolTip());
    }
    readAloud(QAccessible::queryAccessibleInterface(&root), 0, texts);
    // A label that is both painted and read aloud appears once, at its first occurrence.
    texts.removeDuplicates();
    return texts;
}

std::string sceneTestName(const testing::TestParamInfo<gallery::Scene>& info)
{
    std::string name = info.param.name.toStdString();
    for (char& c : name) {
        // For example "metric-gpu-bare" becomes "metric_gpu_bare"; the cast avoids passing a
        // negative char to isalnum.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

QStringList figures(const QString& text)
{
    // A trailing separator is not taken: "5." yields "5", while "1,234.5" and "12:05" each stay
    // one figure.
    static const QRegularExpression figure(QStringLiteral("\\d+(?:[.,:]\\d+)*"));
    QStringList found;
    for (auto match = figure.globalMatch(text); match.hasNext();) found.append(match.next().captured());
    return found;
}

} // namespace orvalis::test
