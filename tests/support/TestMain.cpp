#include "tests/support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef ORVALIS_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <csignal>

int main(int argc, char** argv)
{
    orvalis::test::prepareEnvironment();
    std::signal(SIGPIPE, SIG_IGN);
    testing::InitGoogleMock(&argc, argv);
    int result = 0;
    {
        TestApplication app(argc, argv);
        // Qt sets the C library locale from the environment; number formatting must not depend
        // on it, and the suite checks that under a comma-decimal locale where it matters.
        result = RUN_ALL_TESTS();
    }
    orvalis::test::cleanUpEnvironment();
    return result;
}
