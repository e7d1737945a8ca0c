// Walks the accessibility tree of every gallery scene as a screen reader would: every control
// that takes a click or a key has a name, and every figure painted on screen can be read.
#include "tests/UI/Gallery/SceneWalk.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QHash>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>

#include <gtest/gtest.h>

#include <typeinfo>

namespace orvalis {
namespace {

bool interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::EditableText:
        return true;
    default:
        return false;
    }
}

QString ownText(QAccessibleInterface* node)
{
    QString text = node->text(QAccessible::Name) + u'\n' + node->text(QAccessible::Description) + u'\n'
                   + node->text(QAccessible::Value);
    if (QAccessibleValueInterface* value = node->valueInterface())
        text += u'\n' + value->currentValue().toString();
    return text;
}

// The scene's tree, read once: each widget's own texts and those of everything below it.
class Tree {
public:
    explicit Tree(QWidget* root) { walk(QAccessible::queryAccessibleInterface(root), 0); }

    QStringList unnamed;
    QHash<QObject*, QString> own;
    QHash<QObject*, QString> below;

private:
    QString walk(QAccessibleInterface* node, int depth)
    {
        if (!node || depth > 64 || node->state().invisible) return {};
        const QString text = ownText(node);
        QString subtree = text;
        const QAccessible::Role role = node->role();
        if (interactive(role)) {
            // A combo box is read by the label it is the buddy of, its name being its value.
            const bool labelled = role == QAccessible::ComboBox && !node->relations(QAccessible::Labelled).isEmpty();
            if (node->text(QAccessible::Name).trimmed().isEmpty() && !labelled) {
                QObject* object = node->object();
                unnamed.append(QStringLiteral("%1 \"%2\" (role %3)")
                                   .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
                                        object ? object->objectName() : QString())
                                   .arg(int(role)));
            }
        }
        for (int i = 0; i < node->childCount(); ++i) subtree += u'\n' + walk(node->child(i), depth + 1);
        if (QObject* object = node->object()) {
            own[object] += text;
            below[object] += subtree;
        }
        return subtree;
    }
};

class GallerySceneAccessibility : public testing::TestWithParam<gallery::Scene> {};

// Pictures rather than windows: the desktop widget's host and the exported share card draw
// images that no screen reader reads in this app.
bool isPicture(const gallery::Scene& scene)
{
    return scene.name.startsWith(QLatin1String("widget-")) || scene.name.startsWith(QLatin1String("share-card"));
}

TEST_P(GallerySceneAccessibility, NamesEveryControlAndExposesEveryShownFigure)
{
    const gallery::Scene& scene = GetParam();
    static const QRegularExpression cutFigure(QStringLiteral("\\d[.,:]?\\s?\u2026"));
    std::unique_ptr<QWidget> root = test::showScene(scene);
    const Tree tree(root.get());
    EXPECT_TRUE(tree.unnamed.isEmpty()) << "controls without a name: " << qPrintable(tree.unnamed.join(u", "));

    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root.get());
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(root.get()) || (widget != root.get() && widget->isWindow())) continue;
        // A scroll area's viewport is painted by the scroll area and read through it.
        QWidget* owner = widget;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget()); area && area->viewport() == widget)
            owner = area;
        QString exposed = tree.below.value(owner);
        for (QWidget* up = owner->parentWidget(); up; up = up->parentWidget()) exposed += tree.own.value(up);
        QStringList missing;
        QStringList cut;
        const bool chart = QAccessible::queryAccessibleInterface(owner)->role() == QAccessible::Chart;
        for (const QString& text : test::paintedTexts(*widget)) {
            const QStringList figures = test::figures(text);
            // A figure cut short reads as another number ("10…" of "10.4 GB").
            if (cutFigure.match(text).hasMatch()) cut.append(text);
            // A chart is read by its summary, not by every label on its axes.
            if (chart) {
                if (!figures.isEmpty() && test::figures(owner->accessibleName()).isEmpty()) missing.append(text);
                continue;
            }
            for (const QString& figure : figures) {
                if (!exposed.contains(figure)) missing.append(text);
            }
        }
        cut.removeDuplicates();
        EXPECT_TRUE(cut.isEmpty()) << typeid(*widget).name() << " \"" << qPrintable(widget->objectName())
                                   << "\" cuts figures: " << qPrintable(cut.join(u" | "));
        missing.removeDuplicates();
        EXPECT_TRUE(missing.isEmpty()) << typeid(*widget).name() << " \"" << qPrintable(widget->objectName())
                                       << "\" shows figures a screen reader cannot read: "
                                       << qPrintable(missing.join(u" | "));
    }
}

TEST_P(GallerySceneAccessibility, NoPageIsWiderThanWhereItIsShown)
{
    std::unique_ptr<QWidget> root = test::showScene(GetParam());
    for (auto* area : root->findChildren<QAbstractScrollArea*>()) {
        auto* scroll = qobject_cast<QScrollArea*>(area);
        if (!scroll || !scroll->widget() || !area->isVisibleTo(root.get())
            || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            continue;
        // Nothing scrolls sideways: what is wider than the viewport is cut off out of reach.
        QStringList tooWide;
        for (QWidget* part : scroll->widget()->findChildren<QWidget*>()) {
            if (part->isVisibleTo(scroll) && part->minimumSizeHint().width() > scroll->viewport()->width())
                tooWide << QStringLiteral("%1 \"%2\" (%3)")
                               .arg(QString::fromLatin1(typeid(*part).name()), part->objectName())
                               .arg(part->minimumSizeHint().width());
        }
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width())
            << "too wide: " << qPrintable(tooWide.join(u", "));
    }
    EXPECT_LE(root->minimumSizeHint().width(), root->width()) << "the scene's content needs more than its window";
}

// The scenes that are windows; the pictures get no test rather than a skipped one.
std::vector<gallery::Scene> windowScenes()
{
    std::vector<gallery::Scene> windows;
    for (const gallery::Scene& scene : gallery::scenes()) {
        if (!isPicture(scene)) windows.push_back(scene);
    }
    return windows;
}

INSTANTIATE_TEST_SUITE_P(Scenes, GallerySceneAccessibility, testing::ValuesIn(windowScenes()), test::sceneTestName);

} // namespace
} // namespace orvalis
