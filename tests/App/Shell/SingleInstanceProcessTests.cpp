#include "app/App/Shell/SingleInstance.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Real processes, so the running app can be stopped with SIGSTOP while later starts arrive.
class SingleInstanceProcessTest : public testing::Test {
protected:
    QTemporaryDir dir;

    std::unique_ptr<QProcess> start(int limitMs, const QStringList& arguments = {},
                                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProgram(QStringLiteral(ORVALIS_SINGLE_INSTANCE_PROBE));
        process->setArguments(QStringList{dir.path(), QString::number(limitMs)} + arguments);
        process->start();
        return process;
    }

    // Starts the app and waits until it says it is the one.
    std::unique_ptr<QProcess> startFirst(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        auto first = start(1000, {}, environment);
        while (!first->canReadLine() && first->waitForReadyRead(30'000)) {}
        EXPECT_EQ(first->readLine(), QByteArray("first\n"));
        return first;
    }

    void TearDown() override
    {
        if (app_) {
            ::kill(pid_t(app_->processId()), SIGCONT);
            app_->kill();
            app_->waitForFinished(30'000);
        }
    }

    // Reads the app's output until it has said `line`.
    bool heard(const QByteArray& line)
    {
        while (!output_.contains(line) && app_->waitForReadyRead(30'000)) output_ += app_->readAllStandardOutput();
        return output_.contains(line);
    }

    std::unique_ptr<QProcess> app_;
    QByteArray output_;
};

TEST_F(SingleInstanceProcessTest, LaterStartsWhileTheAppIsStoppedNeverBecomeASecondApp)
{
    app_ = startFirst();
    const auto appPid = pid_t(app_->processId());
    ASSERT_EQ(::kill(appPid, SIGSTOP), 0);

    // Stopped for longer than their limit: every later start gives up, none becomes an app.
    std::vector<std::unique_ptr<QProcess>> unanswered;
    for (int i = 0; i < 24; ++i) unanswered.push_back(start(300, {QStringLiteral("gave-up")}));
    for (auto& later : unanswered) {
        ASSERT_TRUE(later->waitForFinished(60'000));
        EXPECT_EQ(later->exitCode(), 3);
        EXPECT_FALSE(later->readAllStandardOutput().contains("first"));
    }

    // Stopped while they arrive, resumed within their limit: every one is handed over.
    std::vector<std::unique_ptr<QProcess>> answered;
    for (int i = 0; i < 24; ++i) answered.push_back(start(60'000, {QStringLiteral("start-%1").arg(i)}));
    ASSERT_EQ(::kill(appPid, SIGCONT), 0);
    for (auto& later : answered) {
        ASSERT_TRUE(later->waitForFinished(60'000));
        EXPECT_EQ(later->exitCode(), 0);
        EXPECT_FALSE(later->readAllStandardOutput().contains("first"));
    }
    for (int i = 0; i < 24; ++i) {
        const QByteArray line = QStringLiteral("received start-%1\n").arg(i).toUtf8();
        EXPECT_TRUE(heard(line)) << line.constData();
    }

    // Once the app is gone, the next start takes its place.
    app_->kill();
    ASSERT_TRUE(app_->waitForFinished(30'000));
    app_ = startFirst();
}

TEST_F(SingleInstanceProcessTest, ABurstOfLaterStartsAgainstAStalledAppIsAllDelivered)
{
    // An app that takes a while over each start, as opening a page does.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVALIS_PROBE_HANDLING_MS"), QStringLiteral("150"));
    app_ = startFirst(environment);
    const auto appPid = pid_t(app_->processId());
    ASSERT_EQ(::kill(appPid, SIGSTOP), 0);
    QElapsedTimer stalled;
    stalled.start();

    // Each with the limit a real start has, all sent while the app stands still for 4 s.
    constexpr int burst = 80;
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < burst; ++i)
        starts.push_back(start(orvalis::SingleInstance::handOverLimitMs, {QStringLiteral("burst-%1").arg(i)}));
    for (auto& later : starts) ASSERT_TRUE(later->waitForStarted(30'000));
    // The stall is what is tested here, not a wait for something to happen.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(0, 4000 - stalled.elapsed())));
    ASSERT_EQ(::kill(appPid, SIGCONT), 0);

    int delivered = 0;
    for (auto& later : starts) {
        ASSERT_TRUE(later->waitForFinished(60'000));
        delivered += later->exitCode() == 0 ? 1 : 0;
    }
    EXPECT_EQ(delivered, burst);
    for (int i = 0; i < burst; ++i) {
        const QByteArray line = QStringLiteral("received burst-%1\n").arg(i).toUtf8();
        EXPECT_TRUE(heard(line)) << line.constData();
    }
}

TEST_F(SingleInstanceProcessTest, ALaterStartIsHandedOverWhileTheAppIsOutOfDescriptors)
{
    // The app under a small limit, every descriptor taken: each accept fails for want of one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVALIS_PROBE_NOFILE"), QStringLiteral("512"));
    environment.insert(QStringLiteral("ORVALIS_PROBE_EXHAUST"), QStringLiteral("1"));
    app_ = startFirst(environment);
    ASSERT_FALSE(HasFailure());

    // One after another: the app keeps listening after every refused accept.
    for (int i = 0; i < 3; ++i) {
        auto later = start(orvalis::SingleInstance::handOverLimitMs, {QStringLiteral("short-%1").arg(i)});
        ASSERT_TRUE(later->waitForFinished(60'000));
        EXPECT_EQ(later->exitCode(), 0);
        EXPECT_TRUE(heard(QStringLiteral("received short-%1\n").arg(i).toUtf8()));
    }
}

} // namespace
