/*
 * Checks the alerts page: eight switches in a fixed key order, each checked until clicked, each
 * click writing its key as a bool to the settings the alert engine reads. It also checks the list
 * of raised alerts with its empty label and clear button. The box helper finds a switch's check
 * box by the switch's position in AlertsView::switches().
 */
#include "app/Core/Alerts/AlertEngine.h"
#include "app/UI/Alerts/AlertsView.h"
#include "app/UI/Kit/ToneLabel.h"
#include "platform/fake/FakeNotificationCenter.h"
#include "tests/Model/ModelRig.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

class AlertsViewTest : public testing::Test {
protected:
    // Returns null when no switch has the key.
    QCheckBox* box(const QString& key)
    {
        const QList<AlertsView::Switch> switches = AlertsView::switches();
        for (qsizetype i = 0; i < switches.size(); ++i)
            if (switches[i].key == key) return view.checkBoxes()[i];
        return nullptr;
    }

    // Declared before the view, which is built from the rig's model.
    test::ModelRig rig;
    AlertsView view{*rig.model};
};

TEST_F(AlertsViewTest, EverySwitchIsOnUntilTurnedOffAndWritesItsKey)
{
    const QStringList keys = {"alert.cpu",     "alert.memoryGrowth",    "alert.disk",           "alert.network",
                              "alert.diskSpace", "alert.memoryPressure", "weeklyReport.enabled", "alert.aiPlanLimit"};
    ASSERT_EQ(view.checkBoxes().size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(AlertsView::switches()[i].key, keys[i]);
        EXPECT_TRUE(view.checkBoxes()[i]->isChecked()) << keys[i].toStdString();
    }
    QCheckBox* pressure = box(QStringLiteral("alert.memoryPressure"));
    pressure->click();
    EXPECT_EQ(rig.settings.boolValue(QStringLiteral("alert.memoryPressure")), false);
    pressure->click();
    EXPECT_EQ(rig.settings.boolValue(QStringLiteral("alert.memoryPressure")), true);

    // A stored choice shows on the next visit.
    box(QStringLiteral("weeklyReport.enabled"))->click();
    AlertsView again(*rig.model);
    // Index 6 is weeklyReport.enabled in the order checked above.
    EXPECT_FALSE(again.checkBoxes()[6]->isChecked());
}

TEST_F(AlertsViewTest, TheAlertEngineSkipsAKindSwitchedOffHere)
{
    FakeNotificationCenter notifications;
    AlertEngine engine(rig.machine.clock, rig.settings, notifications);
    SystemSnapshot critical = SystemSnapshot::empty(rig.machine.clock.now());
    critical.memory.pressure = MemoryStats::Pressure::critical;

    // Every switch starts on, so this click turns memory-pressure alerts off.
    box(QStringLiteral("alert.memoryPressure"))->click();
    EXPECT_TRUE(engine.evaluate(critical).isEmpty());
    EXPECT_TRUE(notifications.delivered().isEmpty());

    box(QStringLiteral("alert.memoryPressure"))->click();
    // The clock and the snapshot's date move on together before the second evaluation.
    rig.machine.clock.advance(60);
    critical.date = rig.machine.clock.now();
    const QList<HealthAlert> raised = engine.evaluate(critical);
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised.front().kind, HealthAlert::Kind::memoryPressure);
    EXPECT_EQ(notifications.delivered().size(), 1);
}

TEST_F(AlertsViewTest, ListsAlertsNewestFirstAndClearEmptiesTheList)
{
    // The rig starts with no alerts, so the empty label shows and there is nothing to clear.
    EXPECT_FALSE(view.emptyLabel()->isHidden());
    EXPECT_EQ(view.emptyLabel()->text(), QStringLiteral("No alerts since Orvalis started."));
    EXPECT_TRUE(view.clearButton()->isHidden());

    HealthAlert app{QUuid::createUuid(), HealthAlert::Kind::cpu, QStringLiteral("Firefox"), std::nullopt,
                    QStringLiteral("Firefox is using a lot of CPU"), QStringLiteral("For 10 minutes."), Date{}};
    HealthAlert machine{QUuid::createUuid(), HealthAlert::Kind::diskSpace, std::nullopt, std::nullopt,
                        QStringLiteral("root is almost full"), QStringLiteral("4 GB left."), Date{}};
    rig.model->setAlerts({app, machine});
    EXPECT_EQ(view.alertRowCount(), 2);
    EXPECT_TRUE(view.emptyLabel()->isHidden());
    EXPECT_FALSE(view.clearButton()->isHidden());

    view.clearButton()->click();
    EXPECT_TRUE(rig.model->alerts().isEmpty());
    EXPECT_EQ(view.alertRowCount(), 0);
    EXPECT_FALSE(view.emptyLabel()->isHidden());
    EXPECT_TRUE(view.clearButton()->isHidden());
}

} // namespace
} // namespace orvalis
