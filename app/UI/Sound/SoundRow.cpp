/*
 * Draws one app's audio session as a row and sends the user's mute clicks and slider moves to
 * AppVolumeController, keyed by the session's pid. The row keeps a copy of the last session it was
 * given. showState repaints every part from that copy, and setSession replaces the copy only when
 * the new session differs. Control changes are not written into the copy; they appear once a newer
 * session arrives through setSession. The free functions convert between the gain and the slider's
 * integer range, and pick the speaker symbol.
 */
#include "app/UI/Sound/SoundRow.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/L10n.h"
#include "app/Model/AppVolumeController.h"
#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/Spoken.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvalis {

namespace {

constexpr int sliderSteps = 1500; // 0.1 % each, up to 150 %
constexpr qreal iconSize = 24;

} // namespace

// Following the header's truncation, a gain of 1.25 shows 125 and 0.567 shows 56.
int soundPercent(float volume)
{
    const float percent = volume * 100.0f;
    return integerOr<int>(double(percent), 0);
}

// The position is clamped to 0…1500 and divided by 1000, so 1000 is unity gain, 1500 gives 1.5 and
// -5 gives 0.
float sliderVolume(int position)
{
    return float(std::clamp(position, 0, sliderSteps)) / 1000.0f;
}

// A zero gain counts as silent even when the app is not muted, so dragging the slider to 0 also
// crosses out the speaker.
QString muteSymbol(const AudioAppSession& session)
{
    return session.isMuted || session.volume == 0.0f ? QStringLiteral("speaker.slash.fill")
                                                     : QStringLiteral("speaker.wave.2.fill");
}

SoundRow::SoundRow(AppVolumeController& audio, const AudioAppSession& session, QWidget* parent)
    : QWidget(parent), audio_(audio), session_(session)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    icon_ = new AppIcon(session.bundlePath, session.name, iconSize);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* texts = new QWidget;
    texts->setFixedWidth(160);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    name_ = new QLabel;
    name_->setFont(Typography::font(Typography::TextStyle::body));
    state_ = new QLabel;
    state_->setFont(Typography::font(Typography::TextStyle::caption));
    column->addWidget(name_);
    column->addWidget(state_);
    row->addWidget(texts, 0, Qt::AlignVCenter);

    mute_ = new QToolButton;
    mute_->setAutoRaise(true);
    mute_->setFixedWidth(20);
    mute_->setIconSize(QSize(16, 16));
    mute_->setCursor(Qt::PointingHandCursor);
    // Toggles against the last session shown. The icon and the dimming change only once setSession
    // brings the new state.
    connect(mute_, &QToolButton::clicked, this, [this] { audio_.setMuted(!session_.isMuted, session_.pid); });
    row->addWidget(mute_, 0, Qt::AlignVCenter);

    slider_ = new QSlider(Qt::Horizontal);
    slider_->setRange(0, sliderSteps);
    slider_->setSingleStep(10);
    slider_->setPageStep(100);
    // Fires only for user moves: showState sets the value with signals blocked, so a redraw never
    // sends the volume back to the controller.
    connect(slider_, &QSlider::valueChanged, this,
            [this](int position) { audio_.setVolume(sliderVolume(position), session_.pid); });
    row->addWidget(slider_, 1, Qt::AlignVCenter);

    percent_ = new QLabel;
    percent_->setFont(Typography::font(Typography::TextStyle::body));
    percent_->setFixedWidth(44);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(percent_, 0, Qt::AlignVCenter);

    // Draws the first state; the QSignalBlocker in showState keeps this from sending a volume.
    showState();
}

// An identical session is skipped entirely. The icon is reloaded only when the owner's path or
// name changes, not for volume, mute or playing changes.
void SoundRow::setSession(const AudioAppSession& session)
{
    if (session == session_) return;
    const bool ownerChanged = session.bundlePath != session_.bundlePath || session.name != session_.name;
    session_ = session;
    if (ownerChanged) icon_->setOwner(session.bundlePath, session.name);
    showState();
}

void SoundRow::showState()
{
    const QPalette& palette = this->palette();
    name_->setText(session_.name);
    state_->setText(session_.isPlaying ? L10n::tr("Playing") : L10n::tr("Silent"));
    const QColor stateColor = session_.isPlaying ? Style::color(Style::NamedColor::green, palette)
                                                 : Style::secondaryText(palette);
    // The style sheet color uses the #AARRGGBB form, so alpha is kept.
    state_->setStyleSheet(QStringLiteral("color: %1;").arg(stateColor.name(QColor::HexArgb)));

    const QString symbol = muteSymbol(session_);
    mute_->setIcon(QIcon(Symbols::pixmap(symbol, Style::primaryText(palette), 16, devicePixelRatioF())));
    // The symbol name is stored as the dynamic property shownSymbol, which property() can read
    // back.
    mute_->setProperty("shownSymbol", symbol);
    setSpokenName(*mute_, session_.isMuted ? L10n::format("Unmute %@", session_.name)
                                           : L10n::format("Mute %@", session_.name));
    setSpokenName(*slider_, L10n::format("Volume of %@", session_.name));

    // While the user holds the slider, the stored gain is not pushed into it, so an update does
    // not move the handle under the pointer.
    if (!slider_->isSliderDown()) {
        const QSignalBlocker quiet(slider_);
        // Adding 0.5 before the conversion rounds to the nearest step: a gain of 0.7506 gives
        // 750.6 plus 0.5, which is 751.
        slider_->setValue(integerOr<int>(double(session_.volume) * 1000.0 + 0.5, 1000));
    }
    percent_->setText(QString::number(soundPercent(session_.volume)) + QLatin1Char('%'));
    // Dimmed only while muted: an effect on every row would draw each row through an offscreen
    // buffer for nothing.
    if (session_.isMuted && !graphicsEffect()) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.5);
        setGraphicsEffect(dim);
    } else if (!session_.isMuted && graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
}

} // namespace orvalis
