#pragma once

#include "app/UI/Settings/SettingsEnvironment.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace orvalis {

class SystemProcessesSection;

// The Settings window's content: the menu-bar style, open at login, update checks, the history
// file, the privileged helper and the command-line tool with its agent snippets.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(SettingsEnvironment environment, QWidget* parent = nullptr);

    // Links the command-line tool on a worker and shows its message when done.
    void install();

    QComboBox* menuBarPicker() const { return menuBarPicker_; }
    QCheckBox* loginToggle() const { return loginToggle_; }
    QLabel* loginError() const { return loginError_; }
    // None where the environment cannot change automatic checks.
    QCheckBox* updatesToggle() const { return updatesToggle_; }
    QPushButton* installButton() const { return installButton_; }
    QLabel* installMessage() const { return installMessage_; }
    SystemProcessesSection* helperSection() const { return helperSection_; }

private:
    QWidget* generalGroup();
    QWidget* commandLineGroup();
    QWidget* snippet(const QString& title, const QString& text);
    void setLaunchAtLogin(bool enabled);
    void showInstalling(bool installing);

    SettingsEnvironment env_;
    QComboBox* menuBarPicker_ = nullptr;
    QCheckBox* loginToggle_ = nullptr;
    QLabel* loginError_ = nullptr;
    QCheckBox* updatesToggle_ = nullptr;
    QPushButton* installButton_ = nullptr;
    QLabel* installMessage_ = nullptr;
    SystemProcessesSection* helperSection_ = nullptr;
    bool installing_ = false;
};

} // namespace orvalis
