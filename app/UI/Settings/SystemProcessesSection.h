#pragma once

#include "app/UI/Settings/SettingsEnvironment.h"

#include <QGroupBox>
#include <QList>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace orvalis {

// The privileged helper's switch: its status, why it may be unavailable, the last error, and
// the buttons that turn it on or off.
class SystemProcessesSection final : public QGroupBox {
    Q_OBJECT
public:
    enum class Button { openLoginItems, enable, disable };
    struct Row {
        QString title;
        QList<Button> buttons;
    };
    // The status text and the buttons offered for a status.
    static Row row(HelperServiceStatus status);

    SystemProcessesSection(HelperControls helper, std::function<void(std::function<void()>)> runOffMain,
                           QWidget* parent = nullptr);

    // Reads the status again and tells the helper client.
    void refresh();

    HelperServiceStatus status() const { return status_; }
    QString statusText() const;
    std::optional<QString> error() const { return error_; }
    QPushButton* button(Button which) const;

private:
    void rebuild();
    void act(Button which);

    HelperControls helper_;
    std::function<void(std::function<void()>)> runOffMain_;
    HelperServiceStatus status_ = HelperServiceStatus::notFound;
    std::optional<QString> error_;
    bool busy_ = false;
    QLabel* statusLabel_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QList<QPair<Button, QPushButton*>> shown_;
};

} // namespace orvalis
