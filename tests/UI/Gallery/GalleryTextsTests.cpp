// Reads every gallery scene as a user would and fails on words of another platform or counts
// whose noun does not agree with them.
#include "tests/UI/Gallery/SceneWalk.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

struct Rule {
    const char* why;
    QRegularExpression pattern;
};

const QList<Rule>& rules()
{
    static const QList<Rule> list = {
        {"another platform's name", QRegularExpression(QStringLiteral("\\bmacOS\\b|\\bMac\\b"))},
        {"another platform's file manager", QRegularExpression(QStringLiteral("\\bFinder\\b"))},
        {"the tray is no menu bar",
         QRegularExpression(QStringLiteral("\\bmenu bar\\b"), QRegularExpression::CaseInsensitiveOption)},
        // One of a thing, written as many: "1 processes", "1 idle dev servers".
        {"a plural after 1",
         QRegularExpression(QStringLiteral("(?<![\\d.,])1 (?:[a-z]+ ){0,2}(?:processes|servers|things|apps|items|cores|"
                                           "cycles|days|hours|minutes|weeks|months|years|folders|simulators|sessions|"
                                           "fixes|alerts|devices|sensors|fans|tokens|have)\\b"))},
    };
    return list;
}

class GallerySceneTexts : public testing::TestWithParam<gallery::Scene> {};

TEST_P(GallerySceneTexts, SayWhatALinuxUserReads)
{
    std::unique_ptr<QWidget> root = test::showScene(GetParam());
    QStringList wrong;
    for (const QString& text : test::shownTexts(*root)) {
        for (const Rule& rule : rules()) {
            if (rule.pattern.match(text).hasMatch())
                wrong.append(QStringLiteral("%1: \"%2\"").arg(QLatin1String(rule.why), text));
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(u"\n"));
}

INSTANTIATE_TEST_SUITE_P(Scenes, GallerySceneTexts, testing::ValuesIn(gallery::scenes()), test::sceneTestName);

} // namespace
} // namespace orvalis
