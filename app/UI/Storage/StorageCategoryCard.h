#pragma once

#include "app/Core/Storage/StorageItem.h"
#include "app/Core/Storage/StoragePlaces.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/Typography.h"

#include <QSet>

#include <functional>

class QLabel;

namespace orvalis {

// What a category card needs from its page.
struct StorageCardContext {
    QSet<QString> selection;
    bool working = false;
    bool expanded = false;
    Date now;
    std::function<void(const QSet<QString>&)> select;
    std::function<void(bool)> setExpanded;
    std::function<void(const QList<StorageItem>&)> confirm;
    std::function<void(const QByteArray&)> reveal;
};

// A plain-text label in a text style and colour, as the page's texts are drawn.
QLabel* plainLabel(const QString& text, Typography::TextStyle style, const QColor& color, QWidget* parent);

// The action button's title for a category: "Move to Trash…", "Empty Trash…", "Prune…" or
// "Clean Up…".
QString actionTitle(const StorageCategory& category);

// One kind's findings: checkbox, glyph, title with its safety label, explanation and note, the
// size with the action button (a spinner while it is being cleaned), and for two or more items
// the list of items behind a disclosure.
class StorageCategoryCard : public Card {
    Q_OBJECT
public:
    StorageCategoryCard(const StorageCategory& category, const StorageCardContext& context, QWidget* parent = nullptr);
};

} // namespace orvalis
