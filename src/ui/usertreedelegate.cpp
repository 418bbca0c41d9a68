/*
 * Paints, measures and edits tree rows from what the model returns under its roles, so no row data
 * is kept here. Painting and the check box hit test both prepare their option through
 * initStyleOption, which keeps the drawn layout and the clicked one the same. With an avatar size
 * above zero, sizeHint reserves the room that AvatarFrame describes and paint fills; the picture
 * comes from a callback that may be unset. Tool tips take a separate path, from helpEvent through
 * the two ToolTipHtml forms.
 */
#include "ui/usertreedelegate.h"

#include "presence/userlistmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QUrl>

namespace {

bool IsGroup(const QModelIndex& index) {
    return index.data(UserListModel::IsGroupRole).toBool();
}

QStyle* StyleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

} // namespace

UserTreeDelegate::UserTreeDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString UserTreeDelegate::RowText(const QModelIndex& index) {
    return index.data(Qt::DisplayRole).toString();
}

QString UserTreeDelegate::IconName(const QModelIndex& index) {
    if (!index.isValid())
        return {};
    if (IsGroup(index))
        return QStringLiteral("group.png");
    const int state = index.data(UserListModel::ImageStateRole).toInt();
    // A missing role value reads as 0 and gets mode0.png; a model that wants no icon must return a
    // number outside 0 to 5, such as -1.
    if (state < 0 || state > 5)
        return {};
    return QStringLiteral("mode%1.png").arg(state);
}

QString UserTreeDelegate::OverlayName(const QModelIndex& index) {
    if (!index.isValid() || IsGroup(index))
        return {};
    // A filtered user shows the filter mark whatever its ignore switches say.
    if (index.data(UserListModel::IsFilteredRole).toBool())
        return QStringLiteral("overlay-filter.png");
    // An absent value reads as 0 here too, so an unmarked user needs a state other than 0 and 1.
    switch (index.data(UserListModel::IgnoreStateRole).toInt()) {
    case 0:
        return QStringLiteral("overlay-ignore0.png");
    case 1:
        return QStringLiteral("overlay-ignore1.png");
    default:
        return {};
    }
}

QString UserTreeDelegate::ToolTipHtml(const QString& plain) {
    QString text = plain.toHtmlEscaped();
    // The pair goes first: replaced one by one, its two characters would give two breaks. Escaping
    // comes before all three, or the inserted tags would be escaped too.
    text.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    text.replace(QLatin1Char('\r'), QLatin1String("<br/>"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    // The paragraph makes Qt read it as rich text; "pre" keeps the blanks of nicks and messages.
    return QStringLiteral("<p style=\"white-space:pre\">") + text + QStringLiteral("</p>");
}

QString UserTreeDelegate::ToolTipHtml(const QString& plain, const QString& avatarFile) {
    const QString text = ToolTipHtml(plain);
    if (avatarFile.isEmpty())
        return text;
    // The size comes from the header: a picture that cannot be read shows the text alone.
    QSize size = QImageReader(avatarFile).size();
    if (!size.isValid() || size.isEmpty())
        return text;
    // Larger pictures shrink with their proportions kept: 200 by 100 becomes 50 by 25.
    if (size.width() > kToolTipAvatarSide || size.height() > kToolTipAvatarSide)
        size.scale(kToolTipAvatarSide, kToolTipAvatarSide, Qt::KeepAspectRatio);
    const QString url = QUrl::fromLocalFile(avatarFile).toString(QUrl::FullyEncoded).toHtmlEscaped();
    return QStringLiteral(
               "<table cellspacing=\"0\" cellpadding=\"2\"><tr><td width=\"%1\" height=\"%1\" "
               "align=\"center\" valign=\"middle\"><img src=\"%2\" width=\"%3\" height=\"%4\"></td>"
               "<td valign=\"top\">%5</td></tr></table>")
        .arg(kToolTipAvatarSide)
        .arg(url)
        .arg(size.width())
        .arg(size.height())
        .arg(text);
}

QBrush UserTreeDelegate::GroupBackground(const QPalette& palette) {
    return palette.brush(QPalette::Midlight);
}

// Stores the side alone; the view has to lay out and repaint its rows itself. A negative size
// becomes 0, which turns avatars off in paint and sizeHint.
void UserTreeDelegate::SetAvatarSize(int size) {
    m_avatarSize = std::max(size, 0);
}

// A name whose file is missing is cached like any other. The reference points into the hash, so
// finish with it before the next call, which may insert and move entries.
const QIcon& UserTreeDelegate::Icon(const QString& name) const {
    auto it = m_icons.find(name);
    if (it == m_icons.end())
        it = m_icons.insert(name, QIcon(QStringLiteral(":/icons/") + name));
    return *it;
}

void UserTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option->textElideMode = Qt::ElideRight;
    // A nick never spans lines.
    option->features &= ~QStyleOptionViewItem::WrapText;
    const QString icon = IconName(index);
    if (!icon.isEmpty()) {
        option->icon = Icon(icon);
        // The base class sets this flag for a decoration from the model; without it the style
        // would leave out the icon set here.
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
    if (IsGroup(index)) {
        option->backgroundBrush = GroupBackground(option->palette);
        option->font.setBold(true);
    }
}

// The option is copied because preparing it writes to it. A row without a check state gets an
// empty rectangle, which contains no point.
QRect UserTreeDelegate::CheckRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator))
        return {};
    return StyleOf(opt)->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
}

void UserTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QStyle* style = StyleOf(opt);

    QPixmap avatar;
    // The picture is fetched before any drawing, since its presence decides how wide the name may
    // be; a null one leaves the row at full width.
    if (m_avatarSize > 0 && avatarFor && !IsGroup(index))
        avatar = avatarFor(index);
    if (!avatar.isNull()) {
        // The band under the picture belongs to the row too; the name ends before the frame.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        opt.rect.setRight(option.rect.right() - (m_avatarSize + 3));
    }
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QString overlay = OverlayName(index);
    if (!overlay.isEmpty()) {
        const QRect mark = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, opt.widget);
        Icon(overlay).paint(painter, mark);
    }

    if (!avatar.isNull()) {
        const QRect frame = AvatarFrame(option.rect, m_avatarSize);
        QSize size = avatar.size();
        if (size.width() > m_avatarSize || size.height() > m_avatarSize)
            size.scale(m_avatarSize, m_avatarSize, Qt::KeepAspectRatio);
        QRect box(QPoint(), size);
        box.moveCenter(frame.center());
        // Hints, pen and brush are put back afterwards because the view draws the following rows
        // with the same painter.
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(box, avatar);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QColor(kAvatarFrameColour));
        painter->setBrush(Qt::NoBrush);
        // Half a pixel inwards centres the one-pixel line on whole pixels and keeps it inside the
        // frame.
        painter->drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->restore();
    }
}

QRect UserTreeDelegate::AvatarFrame(const QRect& row, int side) {
    // From side + 4 pixels before the row's right edge to that edge, a square centred on the row.
    const int width = side + 4;
    // right() is the last column inside the row, hence the plus one: with a right of 199 and a
    // side of 16 the frame is 20 wide and covers columns 180 to 199.
    QRect frame(row.right() + 1 - width, 0, width, width);
    frame.moveTop(row.top() + (row.height() - width) / 2);
    return frame;
}

QSize UserTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_avatarSize > 0) {
        // The same four extra pixels as in AvatarFrame, so the frame fits the row's height. Group
        // rows get the room too, although paint gives them no picture.
        size.setHeight(std::max(size.height(), m_avatarSize + 4));
        size.setWidth(size.width() + m_avatarSize + 4);
    }
    return size;
}

QWidget* UserTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    if (!IsGroup(index))
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setMaxLength(kGroupNameLength);
    return editor;
}

void UserTreeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // The bare name, without the member count.
        line->setText(index.data(Qt::EditRole).toString());
        line->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

bool UserTreeDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::ToolTipRole).toString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    const QString avatar = tooltipAvatarFile ? tooltipAvatarFile(index) : QString();
    // The tip stays up while the pointer is inside the row's rectangle and goes when it leaves.
    QToolTip::showText(event->globalPos(), ToolTipHtml(text, avatar), view,
                       view ? view->visualRect(index) : QRect());
    return true;
}
