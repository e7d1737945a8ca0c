#pragma once

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace orvalis::test {

// Switches the C library and Qt to German number formatting (decimal comma, point grouping)
// for one scope, so tests prove texts do not follow the user's locale.
class CommaDecimalLocale {
public:
    CommaDecimalLocale()
        : previousC_(std::setlocale(LC_ALL, nullptr)), previousQt_(QLocale())
    {
        EXPECT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "de_DE.UTF-8 is missing; scripts/install-deps installs it";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~CommaDecimalLocale()
    {
        std::setlocale(LC_ALL, previousC_.c_str());
        QLocale::setDefault(previousQt_);
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

private:
    std::string previousC_;
    QLocale previousQt_;
};

} // namespace orvalis::test
