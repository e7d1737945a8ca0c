#include "app/UI/Kit/PaintCache.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>

namespace orvalis::PaintCache {
namespace {

// Texts on screen are a few hundred at most; past this the memory starts again.
constexpr qsizetype measureLimit = 2048;

// A font's size, weight and slant: enough to tell the few fonts in use apart (equality decides),
// for a fraction of hashing the whole font with its families.
size_t fontHash(const QFont& font, size_t seed) noexcept
{
    return qHashMulti(seed, font.pixelSize(), font.pointSizeF(), font.weight(), font.italic());
}

struct AdvanceKey {
    QString text;
    QFont font;
    bool operator==(const AdvanceKey&) const = default;
};

size_t qHash(const AdvanceKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(fontHash(key.font, seed), key.text);
}

struct ElideKey {
    QString text;
    QFont font;
    int mode;
    qreal width;
    bool operator==(const ElideKey&) const = default;
};

size_t qHash(const ElideKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(fontHash(key.font, seed), key.text, key.mode, key.width);
}

struct Measures {
    QHash<ElideKey, QString> elided;
    QHash<AdvanceKey, qreal> advances;
};

Measures& measures()
{
    static Measures instance;
    // Fonts hold font engines, which must go before the application tears its fonts down.
    static const bool cleared = [] {
        qAddPostRoutine([] { measures() = Measures{}; });
        return true;
    }();
    Q_UNUSED(cleared);
    return instance;
}

} // namespace

QString elidedText(const QFont& font, const QString& text, Qt::TextElideMode mode, qreal width)
{
    QHash<ElideKey, QString>& elided = measures().elided;
    ElideKey key{text, font, int(mode), width};
    auto found = elided.constFind(key);
    if (found != elided.cend()) return *found;
    if (elided.size() >= measureLimit) elided.clear();
    return *elided.insert(std::move(key), QFontMetricsF(font).elidedText(text, mode, width));
}

qreal horizontalAdvance(const QFont& font, const QString& text)
{
    QHash<AdvanceKey, qreal>& advances = measures().advances;
    AdvanceKey key{text, font};
    auto found = advances.constFind(key);
    if (found != advances.cend()) return *found;
    if (advances.size() >= measureLimit) advances.clear();
    return *advances.insert(std::move(key), QFontMetricsF(font).horizontalAdvance(text));
}

} // namespace orvalis::PaintCache
