#pragma once

#ifndef Q_MOC_RUN
#include "app/Core/Storage/StorageItem.h"
#include "app/Core/Storage/StorageKind.h"
#include "app/Core/Storage/StoragePlaces.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MainExecutor.h"
#include "platform/runtime/Settings.h"
#endif

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

namespace orvalis {

// The storage cleaner's published state: measures kinds one after another on a worker thread
// and publishes each category as it arrives, keeps the user's choice of items, runs clean-ups,
// measures the touched kinds again and says in one sentence what was gained and what was left.
// Moves and Empty Trash count the bytes their clean-up reports for the items it took; only a
// command's gain is found by measuring its kind before and after. Every published field changes
// on the main thread and has its own change signal.
class StorageScanner final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // Measures one kind (StorageScan::scan in the app); called off the main thread.
        std::function<std::optional<StorageCategory>(StorageKind, std::stop_token)> measure;
        // Carries out one action (StorageScan::perform in the app); called off the main thread.
        std::function<StorageCleanReport(const StorageAction&, const QList<StorageItem>&, std::stop_token)> perform;
        // Holds the log of what was freed; required.
        Settings* settings = nullptr;
        const Clock* clock = nullptr;
        MainExecutor* mainExecutor = nullptr;
        // Where the scans look; the page shows paths relative to its home.
        StoragePlaces places;
    };

    explicit StorageScanner(Environment environment, QObject* parent = nullptr);
    // Stops a running scan and waits for the workers; a clean-up stops between two files.
    ~StorageScanner() override;

    const std::optional<StorageScanResult>& result() const { return result_; }
    bool isScanning() const { return isScanning_; }
    double progress() const { return progress_; }
    const QString& step() const { return step_; }
    const QSet<StorageKind>& working() const { return working_; }
    const QSet<QString>& selection() const { return selection_; }
    const std::optional<QString>& feedback() const { return feedback_; }
    qint64 freedTotal() const { return freedTotal_; }
    const StoragePlaces& places() const { return environment_.places; }
    // The bytes of the safe kinds in the result; absent without a result.
    std::optional<qint64> reclaimableBytes() const;

    // Measures `kinds` in the given order; a running scan is superseded.
    void scan(const QList<StorageKind>& kinds);
    // Stops a running scan, keeping what it found.
    void cancel();
    // The user's choice of item ids.
    void setSelection(const QSet<QString>& selection);
    // Cleans the confirmed items: only items still in the current result under the same kind,
    // and only kinds whose action is still the one `confirmedActions` showed the user.
    void clean(const QList<StorageItem>& items, const QHash<StorageKind, StorageAction>& confirmedActions);

    // The outcome sentence of a clean-up from its moved, emptied and freed bytes, followed by
    // `left` (what it left where it was, and why).
    static QString feedbackText(qint64 moved, qint64 emptied, qint64 freed, const QString& left = {});

signals:
    void resultChanged();
    void isScanningChanged();
    void progressChanged();
    void stepChanged();
    void workingChanged();
    void selectionChanged();
    void feedbackChanged();
    void freedTotalChanged();

private:
    struct CleanOutcome;
    struct Worker {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };

    void startWorker(std::function<void(std::stop_token)> work);
    void publishProgress(int generation, double progress, const QString& step);
    void publishCategory(int generation, StorageScanResult result);
    void finishScan(int generation);
    void finish(const CleanOutcome& outcome);
    void setResult(std::optional<StorageScanResult> result);

    Environment environment_;
    std::optional<StorageScanResult> result_;
    bool isScanning_ = false;
    double progress_ = 0;
    QString step_;
    QSet<StorageKind> working_;
    QSet<QString> selection_;
    std::optional<QString> feedback_;
    qint64 freedTotal_ = 0;
    int generation_ = 0;
    std::stop_source scanStop_;
    // Posted work checks this on the main thread, so nothing runs into a destroyed scanner.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::list<Worker> workers_;
};

} // namespace orvalis
