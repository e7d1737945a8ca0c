#pragma once

#include <QImage>
#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>

class QAction;

namespace orvalis {

class AppModel;
class Clock;
class ComputerName;
class FileManager;

// Exports the share card of the machine as it is right now: saved as a PNG into the downloads
// folder and shown in the file manager, or copied as an image. Confirms in its own label for
// two seconds.
class ShareButton final : public QToolButton {
public:
    struct Environment {
        // Shows the saved file; absent: the file is saved and not shown.
        FileManager* fileManager = nullptr;
        // The computer's name; absent or empty: the generic name.
        const ComputerName* computerName = nullptr;
        // The processor's name; none when absent.
        std::function<QString()> chipName;
        // Where saved cards go; the user's downloads folder when absent.
        std::function<QString()> downloadsFolder;
    };

    static constexpr int confirmationMilliseconds = 2000;

    explicit ShareButton(AppModel& model, Environment environment, QWidget* parent = nullptr);

    // Renders the card of this moment, then saves it (copy false) or copies it (copy true).
    void exportCard(bool copy);
    // Shows `text` with a checkmark in place of "Share", for two seconds.
    void flash(const QString& text);

    const std::optional<QString>& saved() const { return saved_; }
    // The path of the last file written, for tests.
    const QString& lastSavedPath() const { return lastSavedPath_; }
    QAction* saveAction() const { return saveAction_; }
    QAction* copyAction() const { return copyAction_; }

    // The card of this moment in the button's own look (light or dark).
    QImage render() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshLabel();
    bool save(const QImage& image);

    AppModel& model_;
    Environment env_;
    std::optional<QString> saved_;
    QString lastSavedPath_;
    QAction* saveAction_ = nullptr;
    QAction* copyAction_ = nullptr;
};

} // namespace orvalis
