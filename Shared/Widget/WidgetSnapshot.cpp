/*
 * Converts a WidgetSnapshot to and from compact JSON. Encoding refuses any snapshot holding a
 * non-finite number and writes optional keys only when they have a value. Decoding walks the
 * document with ObjectReader, which records the first missing or mistyped field but lets reading
 * go on with fallback values. The whole result is dropped when the root reader ends up not ok. The
 * qHash overloads hash the same fields the defaulted equality operators compare.
 */
#include "Shared/Widget/WidgetSnapshot.h"

#include "Helper/Shared/Base/Numeric.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace orvalis {

namespace {

// Reads the fields of one JSON object; the first missing or mistyped field marks the whole
// object (and so the file) unreadable.
class ObjectReader {
public:
    // A non-object value gives an empty object and starts not ok, so every later read from it
    // returns a fallback.
    explicit ObjectReader(const QJsonValue& value) : object_(value.toObject()), ok_(value.isObject()) {}

    bool ok() const { return ok_; }

    QString string(const char* key) { return require(key, &QJsonValue::isString).toString(); }
    bool boolean(const char* key) { return require(key, &QJsonValue::isBool).toBool(); }
    QJsonArray array(const char* key) { return require(key, &QJsonValue::isArray).toArray(); }

    double number(const char* key) { return checkedNumber(require(key, &QJsonValue::isDouble)); }

    int integer(const char* key)
    {
        const double value = number(key);
        // Only whole numbers pass: 72.0 gives 72, while 72.5 or a value beyond int's range fails,
        // since no int reads back as the same double.
        const auto whole = checkedInteger<int>(value);
        if (!whole || double(*whole) != value) return fail(0);
        return *whole;
    }

    std::optional<QString> optionalString(const char* key)
    {
        const QJsonValue value = object_.value(QLatin1String(key));
        // Absent and JSON null both mean no value without failing. Any other non-string type fails
        // the reader.
        if (value.isUndefined() || value.isNull()) return std::nullopt;
        if (!value.isString()) return fail(std::nullopt);
        return value.toString();
    }

    std::optional<double> optionalNumber(const char* key)
    {
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) return std::nullopt;
        if (!value.isDouble()) return fail(std::nullopt);
        return checkedNumber(value);
    }

    double checkedNumber(const QJsonValue& value)
    {
        const double number = value.toDouble();
        return std::isfinite(number) ? number : fail(0.0);
    }

    template <class T>
    T fail(T fallback)
    {
        ok_ = false;
        return fallback;
    }

private:
    QJsonValue require(const char* key, bool (QJsonValue::*hasType)() const)
    {
        const QJsonValue value = object_.value(QLatin1String(key));
        // Calls the given type test through a member pointer, so one helper serves strings, bools,
        // arrays and numbers. A missing key is undefined and fails every test.
        if (!(value.*hasType)()) return fail(QJsonValue());
        return value;
    }

    QJsonObject object_;
    bool ok_;
};

// Each element is read by its own reader. One bad element fails the parent and drops the whole
// list, so a fix lacking "page" makes the snapshot undecodable. A key that is missing or not an
// array fails the parent inside array() and leaves an empty list.
template <class T, class Decode>
QList<T> decodeList(ObjectReader& parent, const char* key, Decode decode)
{
    QList<T> items;
    const QJsonArray array = parent.array(key);
    items.reserve(array.size());
    for (const QJsonValue& element : array) {
        ObjectReader reader(element);
        T item = decode(reader);
        if (!reader.ok()) return parent.fail(QList<T>());
        items.append(std::move(item));
    }
    return items;
}

QList<double> decodePoints(ObjectReader& tile)
{
    QList<double> points;
    const QJsonArray array = tile.array("points");
    points.reserve(array.size());
    for (const QJsonValue& element : array) {
        // Points are bare numbers rather than objects, so they are checked here instead of through
        // a per-element reader. One string in the list fails the tile.
        if (!element.isDouble()) return tile.fail(QList<double>());
        points.append(tile.checkedNumber(element));
    }
    return points;
}

bool allFinite(const WidgetSnapshot& snapshot)
{
    if (!std::isfinite(snapshot.date.timeIntervalSinceReferenceDate())) return false;
    for (const auto& tile : snapshot.tiles) {
        if (tile.maxValue && !std::isfinite(*tile.maxValue)) return false;
        for (double point : tile.points)
            if (!std::isfinite(point)) return false;
    }
    for (const auto& app : snapshot.apps)
        if (!std::isfinite(app.fraction)) return false;
    return true;
}

} // namespace

std::optional<QByteArray> WidgetSnapshot::encode(const WidgetSnapshot& snapshot)
{
    // The JSON writer would turn a non-finite number into something else; refuse instead.
    if (!allFinite(snapshot)) return std::nullopt;

    QJsonArray fixes;
    for (const auto& fix : snapshot.fixes) {
        fixes.append(QJsonObject{{"title", fix.title},
                                 {"detail", fix.detail},
                                 {"critical", fix.critical},
                                 {"page", fix.page}});
    }
    QJsonArray tiles;
    for (const auto& tile : snapshot.tiles) {
        QJsonArray points;
        for (double point : tile.points) points.append(point);
        QJsonObject object{{"page", tile.page}, {"value", tile.value}, {"detail", tile.detail}, {"points", points}};
        // maxValue, and bundlePath below, appear only when set, which matches decode reading an
        // absent key as no value.
        if (tile.maxValue) object.insert("maxValue", *tile.maxValue);
        tiles.append(object);
    }
    QJsonArray apps;
    for (const auto& app : snapshot.apps) {
        QJsonObject object{{"name", app.name}, {"memory", app.memory}, {"fraction", app.fraction}};
        if (app.bundlePath) object.insert("bundlePath", *app.bundlePath);
        apps.append(object);
    }
    QJsonObject root{{"date", snapshot.date.timeIntervalSinceReferenceDate()},
                     {"score", snapshot.score},
                     {"label", snapshot.label},
                     {"fixes", fixes},
                     {"tiles", tiles},
                     {"apps", apps}};
    // An empty checking string is left out, and decode turns a missing key back into an empty
    // string, so the round trip keeps equality.
    if (!snapshot.checking.isEmpty()) root.insert("checking", snapshot.checking);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<WidgetSnapshot> WidgetSnapshot::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Syntax errors and a top-level array or scalar both give no snapshot before any field is
    // read.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;

    ObjectReader root(document.object());
    WidgetSnapshot snapshot;
    snapshot.date = Date::fromReferenceDate(root.number("date"));
    snapshot.score = root.integer("score");
    snapshot.label = root.string("label");
    snapshot.checking = root.optionalString("checking").value_or(QString());
    snapshot.fixes = decodeList<Fix>(root, "fixes", [](ObjectReader& r) {
        return Fix{r.string("title"), r.string("detail"), r.boolean("critical"), r.string("page")};
    });
    snapshot.tiles = decodeList<Tile>(root, "tiles", [](ObjectReader& r) {
        Tile tile;
        tile.page = r.string("page");
        tile.value = r.string("value");
        tile.detail = r.string("detail");
        tile.points = decodePoints(r);
        tile.maxValue = r.optionalNumber("maxValue");
        return tile;
    });
    snapshot.apps = decodeList<TopApp>(root, "apps", [](ObjectReader& r) {
        TopApp app;
        app.name = r.string("name");
        app.bundlePath = r.optionalString("bundlePath");
        app.memory = r.string("memory");
        app.fraction = r.number("fraction");
        return app;
    });
    // This one check covers every field above, because a failure inside a nested list has already
    // failed root through decodeList.
    if (!root.ok()) return std::nullopt;
    return snapshot;
}

size_t qHash(const WidgetSnapshot::Fix& fix, size_t seed)
{
    return qHashMulti(seed, fix.title, fix.detail, fix.critical, fix.page);
}

size_t qHash(const WidgetSnapshot::Tile& tile, size_t seed)
{
    // has_value is hashed next to value_or(0), so an absent maxValue and a maxValue of 0 feed
    // different inputs to the hash.
    return qHashMulti(seed, tile.page, tile.value, tile.detail,
                      qHashRange(tile.points.begin(), tile.points.end()), tile.maxValue.has_value(),
                      tile.maxValue.value_or(0));
}

size_t qHash(const WidgetSnapshot::TopApp& app, size_t seed)
{
    return qHashMulti(seed, app.name, app.bundlePath.has_value(), app.bundlePath.value_or(QString()), app.memory,
                      app.fraction);
}

} // namespace orvalis
