#pragma once

#include "app/Audio/AudioAppSession.h"

#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace orvalis {

class AppIcon;
class AppVolumeController;

// The volume figure of a row: the gain times 100 in 32-bit floats, truncated toward zero.
int soundPercent(float volume);
// The slider's position in steps of 0.1 % as the gain it stands for.
float sliderVolume(int position);
// The speaker symbol of a row: crossed out when muted or silent.
QString muteSymbol(const AudioAppSession& session);

// One app on the Sound page: icon, name with its playing state, the mute button, a slider
// from 0 to 150 % and the percentage. The whole row is dimmed while muted.
class SoundRow : public QWidget {
    Q_OBJECT

public:
    SoundRow(AppVolumeController& audio, const AudioAppSession& session, QWidget* parent = nullptr);

    qint32 pid() const { return session_.pid; }
    // Shows a newer state of the same app; a slider being dragged keeps its position.
    void setSession(const AudioAppSession& session);

    QSlider* slider() const { return slider_; }
    QToolButton* muteButton() const { return mute_; }
    QLabel* percentLabel() const { return percent_; }

private:
    void showState();

    AppVolumeController& audio_;
    AudioAppSession session_;
    AppIcon* icon_;
    QLabel* name_;
    QLabel* state_;
    QToolButton* mute_;
    QSlider* slider_;
    QLabel* percent_;
};

} // namespace orvalis
