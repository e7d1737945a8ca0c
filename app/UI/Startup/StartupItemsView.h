#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvalis {

class AppModel;
class QuitConfirmation;
struct StartupItem;

// The Startup Items page: the programs the desktop session and the service manager start, as
// the last scan published them, grouped by where they were found. Leftovers are marked; a
// leftover of the user's own can go to the Trash after a confirmation. The page keeps no list
// of its own and starts no scan when shown. Main thread only.
class StartupItemsView final : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        std::function<void(const QString& path)> reveal; // shows a file in the file manager
    };

    explicit StartupItemsView(AppModel& model, QWidget* parent = nullptr);
    StartupItemsView(AppModel& model, Environment environment, QWidget* parent = nullptr);
    ~StartupItemsView() override;

    QuitConfirmation* confirmation() const { return confirmation_; }
    void askToRemove(const StartupItem& item);

private:
    void rebuild();
    QWidget* introduction();

    AppModel& model_;
    Environment env_;
    QVBoxLayout* content_ = nullptr;
    QuitConfirmation* confirmation_ = nullptr;
};

} // namespace orvalis
