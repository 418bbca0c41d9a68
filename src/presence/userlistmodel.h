#pragma once

#include <QAbstractItemModel>
#include <QStringList>

class Catalogue;
class UnitUserList;
struct TBasicUserData;

// The user list as a two-level item model: groups at the top, their users below. Rows are re-read from the
// registry after each change of its structure; single-user changes arrive as dataChanged.
class UserListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        ImageStateRole = Qt::UserRole + 1, // mode icon 0 to 5; -1 for a group
        IgnoreStateRole,                   // -1, 0 private ignored, 1 all ignored
        IsGroupRole,
        IsFilteredRole, // nick or IP in the filter lists: overlay icon 2
        ComputerRole,
        ExpandedRole, // groups only
    };

    UserListModel(UnitUserList& list, const Catalogue& catalogue, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The entry behind a row (group or user), and back.
    TBasicUserData* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const TBasicUserData* node) const;

    QString ToolTip(const TBasicUserData& node) const;
    // Lines of at most width characters, broken after a blank or a full stop; a longer word stays whole.
    static QStringList WrapText(const QString& text, int width = 40);

private:
    void OnUserChanged(const TBasicUserData& user);

    UnitUserList& m_list;
    const Catalogue& m_catalogue;
};
