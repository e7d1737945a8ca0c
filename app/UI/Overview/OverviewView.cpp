#include "app/UI/Overview/OverviewView.h"

#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/Core/Values/RawValue.h"
#include "app/Model/AppModel.h"
#include "app/Model/Models.h"
#include "app/UI/Kit/AdaptiveGridLayout.h"
#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/PendingQuit.h"
#include "app/UI/Kit/ScoreRing.h"
#include "app/UI/Kit/ScrollingPage.h"
#include "app/UI/Kit/Spoken.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/ToneLabel.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Overview/InsightRow.h"
#include "app/UI/Overview/OverviewTexts.h"
#include "app/UI/Overview/OverviewTileButton.h"
#include "platform/DesktopSettings.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QtMath>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace orvalis {
namespace {

using Typography::TextStyle;
using Tone = ToneLabel::Tone;

constexpr int pagePadding = 20;
constexpr int sectionSpacing = 24;
constexpr int headingSpacing = 10;
constexpr int tintMilliseconds = 1000;

// The scrolling content, with the score's tint behind its top.
class OverviewCanvas final : public QWidget {
public:
    explicit OverviewCanvas(const OverviewView& view) : view_(view) {}

    // Paints what the canvas shows within `area` (in its own coordinates): its background and
    // the tint, for a part laid over it that covers its rectangle itself.
    void paintBackdrop(QPainter& painter, const QRect& area) const
    {
        painter.fillRect(area, palette().brush(backgroundRole()));
        const QColor tint = view_.shownTint();
        if (tint.isValid()) drawTint(painter, tint, area);
    }

    // The canvas's background colour, for a key to a picture of it: none where it is not one.
    std::optional<QRgb> solidBackground() const
    {
        const QBrush& brush = palette().brush(backgroundRole());
        if (brush.style() != Qt::SolidPattern) return std::nullopt;
        return brush.color().rgba();
    }

    // The part of the tint's band whose pixels differ between the tint in `before` and in
    // `after`, at the canvas's scale. A small step of an animating tint changes its strong
    // middle but not its faint outer reaches, where the tiles lie: those need no repaint.
    QRect tintChange(const QColor& before, const QColor& after) const
    {
        const QRect band(0, 0, std::min(width(), qCeil(OverviewView::tintRadius)), qCeil(OverviewView::tintHeight));
        if (!before.isValid() || !after.isValid()) return band;
        const qreal scale = devicePixelRatioF();
        const QTransform placed = QTransform::fromScale(scale, scale);
        const QImage was = tintPicture(before, placed); // shares the pixels until the next picture
        const QImage& now = tintPicture(after, placed);
        if (was.size() != now.size()) return band;
        const int columns = now.width();
        const int rows = now.height();
        int top = rows, bottom = -1, left = columns, right = -1;
        for (int y = 0; y < rows; ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(was.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(now.constScanLine(y));
            if (std::memcmp(a, b, std::size_t(columns) * sizeof(QRgb)) == 0) continue;
            int first = 0;
            while (a[first] == b[first]) ++first;
            int last = columns - 1;
            while (a[last] == b[last]) --last;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, first);
            right = std::max(right, last);
        }
        if (bottom < 0) return QRect();
        const QRectF changed = QRectF(QPointF(left, top), QPointF(right + 1, bottom + 1)).translated(pictureOrigin_);
        // A little room for a canvas placed between device pixels, whose pixels sample the
        // gradient a fraction of a pixel away.
        constexpr int margin = 2;
        return QTransform::fromScale(1 / scale, 1 / scale).mapRect(changed).toAlignedRect().adjusted(-margin, -margin, margin, margin)
               & band;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QColor tint = view_.shownTint();
        if (!tint.isValid()) return;
        // Past the gradient's radius the tint is fully transparent: nothing to draw there.
        const QRect band(0, 0, std::min(width(), qCeil(OverviewView::tintRadius)), qCeil(OverviewView::tintHeight));
        if (!event->region().intersects(band)) return;
        QPainter painter(this);
        drawTint(painter, tint, band);
    }

private:
    void paintTint(QPainter& painter, const QColor& tint, const QRectF& area) const
    {
        const QRectF band = QRectF(0, 0, width(), OverviewView::tintHeight) & area;
        if (band.isEmpty()) return;
        QRadialGradient gradient(QPointF(0, 0), OverviewView::tintRadius);
        gradient.setColorAt(0, tint);
        gradient.setColorAt(1, Style::withOpacity(tint, 0));
        painter.fillRect(band, gradient);
    }

    // Most repaints are small parts of the band (a tile's changed figures): those copy the
    // gradient from a picture of it instead of working it out again, pixel by pixel.
    void drawTint(QPainter& painter, const QColor& tint, const QRectF& area) const
    {
        const QTransform device = painter.deviceTransform();
        if (device.type() > QTransform::TxScale) {
            paintTint(painter, tint, area);
            return;
        }
        // Whole device pixels only move the picture; it is kept for the place within one.
        const QPoint whole(int(std::floor(device.dx())), int(std::floor(device.dy())));
        const QImage& picture = tintPicture(tint, device * QTransform::fromTranslate(-whole.x(), -whole.y()));
        const QTransform world = painter.worldTransform();
        const QTransform onDevicePixels = device.inverted() * world;
        PaintCache::drawPerRepaintRect(painter, area, [&] {
            painter.setWorldTransform(onDevicePixels);
            painter.drawImage(whole + pictureOrigin_, picture);
            painter.setWorldTransform(world);
        });
    }

    // The tint's band as the painter would draw it, in device pixels, kept for one tint, width
    // and mapping: rasterised under the same mapping, it lands on the same pixels.
    const QImage& tintPicture(const QColor& tint, const QTransform& placed) const
    {
        const QRectF band(0, 0, std::min(qreal(width()), OverviewView::tintRadius), OverviewView::tintHeight);
        const PictureKey key{quint64(tint.rgba64()), width(), placed};
        if (key == pictureKey_ && !picture_.isNull()) return picture_;
        const QRectF onDevice = placed.mapRect(band);
        const QRect pixels = onDevice.toAlignedRect();
        // An animating tint makes a picture a frame: the one before last is drawn over again once
        // nothing holds it, rather than a fresh one the system hands out page by page.
        QImage next = std::exchange(spare_, QImage());
        if (next.size() != pixels.size() || !next.isDetached())
            next = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        spare_ = std::exchange(picture_, std::move(next));
        // Where the band covers whole pixels the gradient is written straight over them; otherwise
        // the pixels it only partly covers start clear.
        const bool whole = onDevice == QRectF(pixels);
        if (!whole) picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        if (whole) painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setTransform(placed * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
        paintTint(painter, tint, band);
        pictureOrigin_ = pixels.topLeft();
        pictureKey_ = key;
        return picture_;
    }

    struct PictureKey {
        quint64 tint = 0;
        int width = 0;
        QTransform placed;
        bool operator==(const PictureKey&) const = default;
    };

    const OverviewView& view_;
    mutable PictureKey pictureKey_;
    mutable QImage picture_;
    mutable QImage spare_;
    mutable QPoint pictureOrigin_;
};

ToneLabel* heading(const QString& text)
{
    return new ToneLabel(text, Typography::font(TextStyle::title3, QFont::DemiBold), Tone::primary);
}

// An icon and its text in the facts row.
QWidget* fact(const QString& symbol, ToneLabel* text)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* icon = new QLabel;
    const int side = QFontMetrics(text->font()).height();
    icon->setPixmap(Symbols::pixmap(symbol, Style::secondaryText(text->palette()), side, 2));
    icon->setFixedSize(side, side);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return box;
}

} // namespace

OverviewView::Environment OverviewView::environment(const Models& models)
{
    Environment env;
    env.desktopSettings = models.desktopSettings;
    env.share.fileManager = models.fileManager;
    env.share.computerName = models.computerName;
    env.chipName = models.chipName;
    return env;
}

OverviewView::OverviewView(AppModel& model, Environment environment, QWidget* parent)
    : QWidget(parent), model_(model), env_(std::move(environment))
{
    if (!env_.chipName) env_.chipName = [] { return QString(); };
    if (!env_.share.chipName) env_.share.chipName = env_.chipName;
    setWindowTitle(L10n::tr("Health"));
    quitConfirmation_ = new QuitConfirmation(this);

    canvas_ = new OverviewCanvas(*this);
    QVBoxLayout* page = makeScrollingPage(this, pagePadding, sectionSpacing, canvas_, &scroll_);
    page->addWidget(makeHero());
    page->addWidget(makeFixSection());
    page->addWidget(makeTiles());
    page->addStretch(1);

    // A pass changes the snapshot, the live series and then the report, in that order: the
    // report refreshes the page at once, the others only mark it for the pass's end (or, outside
    // a pass, the next turn of the event loop), so one pass reads the model once (and a pass
    // without a report still shows).
    connect(&model_, &AppModel::reportChanged, this, &OverviewView::refresh);
    connect(&model_, &AppModel::snapshotChanged, this, &OverviewView::refreshLater);
    connect(&model_, &AppModel::hasSampleChanged, this, &OverviewView::refreshLater);
    connect(&model_, &AppModel::liveChanged, this, &OverviewView::refreshLater);
    connect(&model_, &AppModel::passApplied, this, [this] {
        if (refreshPending_) refresh();
    });
    refresh();
}

OverviewView::~OverviewView() = default;

QWidget* OverviewView::makeHero()
{
    auto* hero = new QWidget;
    auto* row = new QHBoxLayout(hero);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);

    ring_ = new ScoreRing(model_.report().score, ringLineWidth, true);
    ring_->setFixedSize(ringSize, ringSize);
    row->addWidget(ring_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addStretch(1);
    label_ = new ToneLabel(QString(), Typography::font(34, QFont::Bold), Tone::primary);
    summary_ = new ToneLabel(QString(), Typography::font(TextStyle::title3), Tone::secondary);
    summary_->setWordWrap(true);
    column->addWidget(label_);
    column->addWidget(summary_);

    // The facts wrap onto more rows before a narrow window pushes the page past its edge.
    auto* facts = new AdaptiveGridLayout(factMinimumWidth, 18, 4);
    const QFont factFont = Typography::font(TextStyle::callout);
    chip_ = new ToneLabel(QString(), factFont, Tone::secondary);
    memory_ = new ToneLabel(QString(), factFont, Tone::secondary);
    uptime_ = new ToneLabel(QString(), factFont, Tone::secondary);
    // A processor's name can be longer than its column.
    chip_->setWordWrap(true);
    facts->addWidget(fact(QStringLiteral("cpu"), chip_));
    facts->addWidget(fact(QStringLiteral("memorychip"), memory_));
    facts->addWidget(fact(QStringLiteral("clock"), uptime_));
    column->addSpacing(4);
    column->addLayout(facts);
    column->addStretch(1);
    row->addLayout(column, 1);

    shareButton_ = new ShareButton(model_, env_.share);
    row->addWidget(shareButton_, 0, Qt::AlignTop);
    return hero;
}

QWidget* OverviewView::makeFixSection()
{
    fixSection_ = new QWidget;
    auto* section = new QVBoxLayout(fixSection_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(headingSpacing);
    section->addWidget(heading(L10n::tr("What to fix")));
    auto* card = new QWidget;
    installCardBackground(card, Style::Size::cardRadius);
    fixRows_ = new QVBoxLayout(card);
    fixRows_->setContentsMargins(4, 4, 4, 4);
    fixRows_->setSpacing(0);
    section->addWidget(card);
    return fixSection_;
}

QWidget* OverviewView::makeTiles()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(headingSpacing);
    column->addWidget(heading(L10n::tr("Right now")));
    auto* grid = new QWidget;
    auto* layout = new AdaptiveGridLayout(tileMinimumWidth, tileSpacing, tileSpacing, grid);
    for (Metric metric : allCases<Metric>()) {
        auto* tile = new OverviewTileButton;
        tile->setTile(overviewTile(metric, model_.snapshot()), {});
        tiles_.append(tile);
        tileTints_.append(QColor());
        tile->setBackdrop(tileBackdrop(tiles_.size() - 1));
        connect(tile, &QAbstractButton::clicked, this, [this, tile] { model_.setSelection(tile->tile().page); });
        layout->addWidget(tile);
    }
    column->addWidget(grid);
    return section;
}

OverviewTileButton::Backdrop OverviewView::tileBackdrop(qsizetype index) const
{
    const auto* canvas = static_cast<const OverviewCanvas*>(canvas_);
    const OverviewTileButton* tile = tiles_[index];
    // The key as last made, for the inputs it was made from: a tile paints on every pass.
    struct Made {
        QRgb background = 0;
        quint64 tint = 0;
        QPoint at;
        QString key;
    };
    OverviewTileButton::Backdrop backdrop;
    backdrop.key = [this, canvas, tile, index, made = std::make_shared<Made>()] {
        const std::optional<QRgb> background = canvas->solidBackground();
        if (!background) return QString();
        // The tint as far as the tile's pixels go: a step that changes none of them keeps the
        // picture the tile has.
        const QColor& tint = tileTints_[index];
        const quint64 tintKey = tint.isValid() ? quint64(tint.rgba64()) : 0;
        const QPoint at = tile->mapTo(canvas, QPoint());
        if (made->key.isEmpty() || made->background != *background || made->tint != tintKey || made->at != at)
            *made = Made{*background, tintKey, at,
                         QStringLiteral("%1|%2|%3,%4").arg(*background).arg(tintKey).arg(at.x()).arg(at.y())};
        return made->key;
    };
    backdrop.paint = [canvas, tile](QPainter& painter) {
        const QPoint at = tile->mapTo(canvas, QPoint());
        painter.translate(-at);
        // A pixel around it: at a fractional scale the tile's edge pixels are covered whole.
        canvas->paintBackdrop(painter, QRect(at, tile->size()).adjusted(-1, -1, 1, 1));
    };
    return backdrop;
}

void OverviewView::refreshLater()
{
    if (refreshPending_) return;
    refreshPending_ = true;
    // Within a pass its end refreshes the page; a change outside one waits for the event loop.
    if (model_.isApplying()) return;
    QMetaObject::invokeMethod(this, [this] {
        if (refreshPending_) refresh();
    }, Qt::QueuedConnection);
}

void OverviewView::refresh()
{
    refreshPending_ = false;
    // Nothing of a page hidden away shows: it catches up when it is shown again.
    if (testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden()) {
        missedRefresh_ = true;
        return;
    }
    missedRefresh_ = false;
    const HealthReport& report = model_.report();
    const SystemSnapshot& snapshot = model_.snapshot();
    ring_->setScore(report.score);
    // Before the first judged sample the default report is no finding: it reads "Checking…".
    const QString label = model_.hasSample() ? report.label() : HealthReport{.score = 100, .insights = {}, .checking = true}.label();
    setSpokenName(*ring_, L10n::format("Health score %lld, %@", qint64(report.score), label));
    label_->setText(label);
    const auto fixes = std::count_if(report.insights.cbegin(), report.insights.cend(), [this](const Insight& insight) {
        return insight.action && actionAvailable(*insight.action);
    });
    summary_->setText(overviewSummary(model_.hasSample(), report.insights.size(), fixes, report.checkingText()));
    chip_->setText(env_.chipName());
    memory_->setText(Format::memory(double(snapshot.memory.total)));
    uptime_->setText(uptimeText(model_.clock().uptime()));

    if (report.insights != shownInsights_) rebuildInsightRows();
    fixSection_->setVisible(!report.insights.isEmpty());

    const auto& live = model_.live();
    const QList<Metric> metrics = allCases<Metric>();
    for (qsizetype i = 0; i < tiles_.size() && i < metrics.size(); ++i)
        tiles_[i]->setTile(overviewTile(metrics[i], snapshot, model_.hasSample()), live.value(metrics[i]));

    // Most new scores keep their colour: then the tint holds still rather than animating to
    // where it already is.
    const QColor target = Style::color(Style::scoreColor(report.score), palette());
    if (target != tintTarget_) {
        tintTarget_ = target;
        setTint(target);
    }
}

void OverviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (missedRefresh_) refresh();
}

void OverviewView::rebuildInsightRows()
{
    shownInsights_ = model_.report().insights;
    while (QLayoutItem* item = fixRows_->takeAt(0)) {
        // Later: the row whose button was pressed may still be on the call stack.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    insightRows_.clear();
    for (const Insight& insight : std::as_const(shownInsights_)) {
        if (!insightRows_.isEmpty()) fixRows_->addWidget(new InsetDivider(dividerInset));
        const bool available = !insight.action || actionAvailable(*insight.action);
        auto* row = new InsightRow(insight, available, [this](const Insight::Action& action) { perform(action); });
        fixRows_->addWidget(row);
        insightRows_.append(row);
    }
}

bool OverviewView::actionAvailable(const Insight::Action& action) const
{
    if (action.kind != Insight::Action::Kind::openBatterySettings) return true;
    return env_.desktopSettings && env_.desktopSettings->canOpenPowerSettings();
}

void OverviewView::perform(const Insight::Action& action)
{
    if (const auto page = actionPage(action)) {
        model_.setSelection(*page);
        return;
    }
    switch (action.kind) {
    case Insight::Action::Kind::openBatterySettings:
        if (actionAvailable(action)) env_.desktopSettings->openPowerSettings();
        return;
    case Insight::Action::Kind::quitApp: {
        AppModel* model = &model_;
        const QString bundlePath = action.bundlePath;
        quitConfirmation_->request(PendingQuit::make(
            L10n::format("Quit %@?", action.name), L10n::format("%@ will be asked to close and save its work.", action.name),
            false, [model, bundlePath] { model->quitBundlePath(bundlePath); }));
        return;
    }
    default: return;
    }
}

void OverviewView::setTint(const QColor& target)
{
    // Only the part of the band whose pixels change repaints.
    const auto show = [this](const QColor& shown) {
        const QColor before = std::exchange(shownTint_, shown);
        const QRect changed = static_cast<OverviewCanvas*>(canvas_)->tintChange(before, shownTint_);
        canvas_->update(changed);
        // The tiles cover their rectangles themselves, so the canvas's repaint leaves them out.
        for (qsizetype i = 0; i < tiles_.size(); ++i) {
            OverviewTileButton* tile = tiles_[i];
            const QRect onTile = changed.translated(-tile->mapTo(canvas_, QPoint())) & tile->rect();
            if (onTile.isEmpty()) continue;
            tileTints_[i] = shownTint_;
            tile->update(onTile);
        }
    };
    if (!Animations::enabled() || !tint_.isValid()) {
        tint_ = target;
        show(Style::withOpacity(tint_, Style::Opacity::overviewTint));
        return;
    }
    if (!tintAnimation_) {
        tintAnimation_ = new QVariantAnimation(this);
        tintAnimation_->setDuration(tintMilliseconds);
        tintAnimation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(tintAnimation_, &QVariantAnimation::valueChanged, this, [this, show](const QVariant& value) {
            tint_ = value.value<QColor>();
            // The tint is faint: many frames come out in the same 8-bit colour as the one last
            // repainted, and those repaint nothing. Until the next repaint every part of the
            // page paints the colour shown.
            const QColor shown = Style::withOpacity(tint_, Style::Opacity::overviewTint);
            if (shown.rgba() != shownTint_.rgba()) show(shown);
        });
        // The last frame always shows the colour it ends on.
        connect(tintAnimation_, &QVariantAnimation::finished, this,
                [this, show] { show(Style::withOpacity(tint_, Style::Opacity::overviewTint)); });
    }
    tintAnimation_->stop();
    tintAnimation_->setStartValue(tint_);
    tintAnimation_->setEndValue(target);
    tintAnimation_->start();
}

QLabel* OverviewView::scoreLabel() const
{
    return label_;
}

QLabel* OverviewView::summaryLabel() const
{
    return summary_;
}

QList<QLabel*> OverviewView::factLabels() const
{
    return {chip_, memory_, uptime_};
}

int OverviewView::dividerCount() const
{
    int dividers = 0;
    for (int i = 0; i < fixRows_->count(); ++i)
        if (dynamic_cast<InsetDivider*>(fixRows_->itemAt(i)->widget())) ++dividers;
    return dividers;
}

} // namespace orvalis
