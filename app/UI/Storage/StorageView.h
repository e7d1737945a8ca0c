#pragma once

#include "app/UI/Storage/PendingCleanup.h"
#include "platform/runtime/Clock.h"

#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace orvalis {

class Card;
class StatTile;
class StorageScanner;

// The Free Up Space page: what the scanner found, grouped and explained, with the user's choice
// of items and a confirmation that says exactly what a clean-up will do. It scans when it comes
// on screen without a result younger than 300 s and stops a scan when it leaves.
class StorageView : public QWidget {
    Q_OBJECT
public:
    explicit StorageView(StorageScanner& scanner, const Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~StorageView() override;

    // Every chosen item of the result, in category and item order.
    QList<StorageItem> selectedItems() const;
    qint64 selectedBytes() const;
    // Asks for confirmation of a clean-up of `items`.
    void confirm(QList<StorageItem> items);
    const std::optional<PendingCleanup>& pending() const { return pending_; }
    QMessageBox* confirmationBox() const { return box_; }
    const QSet<StorageKind>& expanded() const { return expanded_; }

    // Shows a file in the file manager; the default asks the desktop's file manager over D-Bus.
    std::function<void(const QByteArray&)> reveal;

    static constexpr double rescanAfterSeconds = 300;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildFixedParts();
    void scheduleRefresh();
    void refresh();
    void rebuildSections();
    void answered(QMessageBox* box, bool confirmed);

    StorageScanner& scanner_;
    const Clock& clock_;
    std::optional<PendingCleanup> pending_;
    QSet<StorageKind> expanded_;
    bool refreshQueued_ = false;

    QVBoxLayout* column_ = nullptr;
    StatTile* safeTile_ = nullptr;
    StatTile* selectedTile_ = nullptr;
    StatTile* freedTile_ = nullptr;
    QLabel* scannedLabel_ = nullptr;
    QPushButton* rescanButton_ = nullptr;
    QPushButton* freeButton_ = nullptr;
    Card* progressCard_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* stepLabel_ = nullptr;
    QLabel* feedbackLabel_ = nullptr;
    Card* emptyCard_ = nullptr;
    QWidget* sections_ = nullptr;
    QPointer<QMessageBox> box_;
};

} // namespace orvalis
