#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

// Real processes, so the running app can be stopped with SIGSTOP while later starts arrive.
class SingleInstanceProcessTest : public testing::Test {
protected:
    QTemporaryDir dir;

    std::unique_ptr<QProcess> start(int limitMs, const QStringList& arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(ORVALIS_SINGLE_INSTANCE_PROBE));
        process->setArguments(QStringList{dir.path(), QString::number(limitMs)} + arguments);
        process->start();
        return process;
    }

    // Starts the app and waits until it says it is the one.
    std::unique_ptr<QProcess> startFirst()
    {
        auto first = start(1000);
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

    std::unique_ptr<QProcess> app_;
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
    QByteArray heard;
    for (int i = 0; i < 24; ++i) {
        const QByteArray line = QStringLiteral("received start-%1\n").arg(i).toUtf8();
        while (!heard.contains(line) && app_->waitForReadyRead(30'000)) heard += app_->readAllStandardOutput();
        EXPECT_TRUE(heard.contains(line)) << line.constData();
    }

    // Once the app is gone, the next start takes its place.
    app_->kill();
    ASSERT_TRUE(app_->waitForFinished(30'000));
    app_ = startFirst();
}

} // namespace
