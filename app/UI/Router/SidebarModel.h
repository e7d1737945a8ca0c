#pragma once

#include "app/Core/Values/SidebarItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

class AppModel;

// The sidebar's rows: the overview alone, then the "Resources" and "Tools" sections, each
// under a header row that cannot be selected. Badges follow the app model's change signals.
class SidebarModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ItemRole = Qt::UserRole + 1, // the SidebarItem as int; absent on header rows
        SymbolRole,
        ColorNameRole,
        BadgeRole,
        HeaderRole, // true on section header rows
    };

    static const QList<SidebarItem>& resources();
    static const QList<SidebarItem>& tools();
    // The roles a badge change names; kept once, as badges change on nearly every pass.
    static const QList<int>& badgeRoles();

    explicit SidebarModel(AppModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    std::optional<SidebarItem> itemAt(int row) const;
    int rowOf(SidebarItem item) const;
    QString badge(SidebarItem item) const { return badge(item, model_); }
    static QString badge(SidebarItem item, AppModel& model);
    // Takes the rows' titles anew in the current language (the list hears of a new language).
    void retranslate();

private:
    struct Row {
        std::optional<SidebarItem> item;
        const char* header = nullptr;
    };
    static quint32 itemBit(SidebarItem item);
    // Marks the badges of `items` (a set of itemBit) as due for a look.
    void markBadges(quint32 items);
    // Takes the marked badges anew and announces the rows whose text changed.
    void refreshBadges();

    AppModel& model_;
    QList<Row> rows_;
    QList<QString> badges_; // the text each row shows, by row
    QList<QString> titles_; // each row's title in the current language, asked for on every paint
    quint32 staleBadges_ = 0; // the items whose badge a pass's change reached, by itemBit
};

} // namespace orvalis
