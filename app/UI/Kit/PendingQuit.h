#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QWidget;

namespace orvalis {

// A quit or force quit waiting for the user's confirmation. Identified by `id`, fresh for
// every request.
struct PendingQuit {
    QUuid id;
    QString title;   // translated by the caller, shown verbatim
    QString message; // translated by the caller, shown verbatim
    bool force = false;
    std::function<void()> perform;
    // The destructive button's text when it is not "Quit" / "Force Quit" (translated).
    QString confirmText;

    static PendingQuit make(QString title, QString message, bool force, std::function<void()> perform);
    // A confirmation of another destructive action ("Move to Trash", "Stop"…).
    static PendingQuit confirming(QString title, QString message, QString confirmText, std::function<void()> perform);
    bool operator==(const PendingQuit& other) const { return id == other.id; }
};

// Widens a message box's texts so a sentence of the width of a usual line stays on one line, as
// far as `maximumWidth`: the box otherwise wraps them at a narrow width of its own choosing.
// Call it after the texts are set.
void fitSentences(QMessageBox* box, int maximumWidth = 460);

// The confirm-before-quit alert of a view that offers quitting. The view keeps its one
// optional request here; `request` stores a new one (replacing an unanswered one) and shows a
// window-modal box over `host`. Cancel or dismissal runs nothing; the destructive button runs
// the request's action once. Either way the request is cleared when the box closes.
class QuitConfirmation : public QObject {
    Q_OBJECT
public:
    explicit QuitConfirmation(QWidget* host);
    ~QuitConfirmation() override;

    void request(PendingQuit pending);
    const std::optional<PendingQuit>& pending() const { return pending_; }
    // The box on screen while a request is pending (tests press its buttons).
    QMessageBox* box() const { return box_; }

signals:
    void pendingChanged();

private:
    void present();
    void dismissBox();
    void answered(QMessageBox* box, bool confirmed);

    QWidget* host_;
    std::optional<PendingQuit> pending_;
    QPointer<QMessageBox> box_;
};

} // namespace orvalis
