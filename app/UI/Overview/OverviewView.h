#pragma once

#include "app/Core/Health/Insight.h"
#include "app/UI/Overview/OverviewTileButton.h"
#include "app/UI/Overview/ShareButton.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace orvalis {

class AppModel;
class DesktopSettings;
class InsightRow;
class QuitConfirmation;
class ScoreRing;
class ToneLabel;
struct Models;

// The health page the main window opens on: the score with its label and one sentence, the
// machine's facts and the share button; one row per insight with its fix; and six live tiles
// that open the metric pages. It reads the app model and changes it only by choosing another
// page or, after the user confirms, quitting an app.
class OverviewView final : public QWidget {
public:
    static constexpr int ringSize = 150;
    static constexpr qreal ringLineWidth = 14;
    static constexpr qreal dividerInset = 52;
    static constexpr qreal tileMinimumWidth = 230;
    // A fact of the hero (processor, memory, uptime) in a column of its own at least this wide.
    static constexpr qreal factMinimumWidth = 150;
    static constexpr int tileSpacing = 14;
    static constexpr qreal tintRadius = 620;
    static constexpr qreal tintHeight = 520;

    struct Environment {
        // Opens the desktop's power settings; absent (or without a panel): no such button.
        DesktopSettings* desktopSettings = nullptr;
        ShareButton::Environment share;
        // The processor's name; none when absent.
        std::function<QString()> chipName;
    };

    // The desktop facilities of the models bundle.
    static Environment environment(const Models& models);

    explicit OverviewView(AppModel& model, Environment environment, QWidget* parent = nullptr);
    ~OverviewView() override;

    // Re-reads the model; a new report calls it at once, the model's other changes through
    // refreshLater. A page hidden away (another page took its place) reads it when shown again.
    void refresh();
    // What an action button does.
    void perform(const Insight::Action& action);

    // The parts, for tests and the gallery.
    ScoreRing* ring() const { return ring_; }
    QLabel* scoreLabel() const;
    QLabel* summaryLabel() const;
    QList<QLabel*> factLabels() const;
    QWidget* fixSection() const { return fixSection_; }
    const QList<InsightRow*>& insightRows() const { return insightRows_; }
    int dividerCount() const;
    const QList<OverviewTileButton*>& tiles() const { return tiles_; }
    ShareButton* shareButton() const { return shareButton_; }
    QuitConfirmation& quitConfirmation() const { return *quitConfirmation_; }
    // The colour behind the page right now.
    QColor tint() const { return tint_; }
    // The tint's strongest colour as the page last repainted it; invalid before the first.
    QColor shownTint() const { return shownTint_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Refreshes at the end of the pass being applied, or outside a pass once control is back in
    // the event loop, unless a refresh comes first.
    void refreshLater();
    QWidget* makeHero();
    QWidget* makeFixSection();
    QWidget* makeTiles();
    // What lies under the tile at `index`: the page's background and the tint.
    OverviewTileButton::Backdrop tileBackdrop(qsizetype index) const;
    void rebuildInsightRows();
    void setTint(const QColor& target);
    bool actionAvailable(const Insight::Action& action) const;

    AppModel& model_;
    Environment env_;
    QuitConfirmation* quitConfirmation_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* canvas_ = nullptr;

    ScoreRing* ring_ = nullptr;
    ToneLabel* label_ = nullptr;
    ToneLabel* summary_ = nullptr;
    ToneLabel* chip_ = nullptr;
    ToneLabel* memory_ = nullptr;
    ToneLabel* uptime_ = nullptr;
    ShareButton* shareButton_ = nullptr;
    QWidget* fixSection_ = nullptr;
    QVBoxLayout* fixRows_ = nullptr;
    QList<InsightRow*> insightRows_;
    QList<Insight> shownInsights_;
    QList<OverviewTileButton*> tiles_;
    // Per tile, the tint as its pixels last changed with it: a tile beyond the reach of a step of
    // the tint keeps its picture.
    QList<QColor> tileTints_;

    bool refreshPending_ = false;
    bool missedRefresh_ = false; // a refresh came while the page was hidden away
    QColor tintTarget_;
    QColor tint_;
    QColor shownTint_;
    QVariantAnimation* tintAnimation_ = nullptr;
};

} // namespace orvalis
