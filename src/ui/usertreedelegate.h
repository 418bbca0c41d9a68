#pragma once

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>
#include <functional>

// Draws the rows of the user list: groups as "name  [n]" on a shaded band, users with their mode icon, the
// filter or ignore mark over it, the name centred on one line and, when avatars are shown, the picture at
// the right end. Group names are edited in place.
class UserTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kGroupNameLength = 30;

    explicit UserTreeDelegate(QObject* parent = nullptr);

    // What a row shows: its text and the resource names of its icon and of the mark over it (empty: none).
    static QString RowText(const QModelIndex& index);
    static QString IconName(const QModelIndex& index);
    static QString OverlayName(const QModelIndex& index);
    // The model's plain tool tip as rich text: line breaks kept, everything else shown as typed.
    static QString ToolTipHtml(const QString& plain);
    static QBrush GroupBackground(const QPalette& palette);
    // The rounded frame of a row's avatar and its pen colour.
    static QRect AvatarFrame(const QRect& row, int side);
    static constexpr QRgb kAvatarFrameColour = 0xA75E29;

    // Avatars in user rows: the largest side (0: none) and the picture of a row (null: none). The tool tip
    // shows avatarFile's picture beside the text.
    void SetAvatarSize(int size);
    int AvatarSize() const { return m_avatarSize; }
    std::function<QPixmap(const QModelIndex&)> avatarFor;
    std::function<QString(const QModelIndex&)> tooltipAvatarFile;
    // The tool tip with a 50-pixel square for the picture at its side (an empty file: text only).
    static QString ToolTipHtml(const QString& plain, const QString& avatarFile);
    static constexpr int kToolTipAvatarSide = 50;

    // Where the check box of a row lies: a click there only ticks it.
    QRect CheckRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const QIcon& Icon(const QString& name) const;

    int m_avatarSize = 0;
    mutable QHash<QString, QIcon> m_icons;
};
