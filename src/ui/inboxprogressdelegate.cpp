/*
 * Draws a cell in layers when its row has progress to show. The style's item panel comes first,
 * then the gradient bar, then the icon and text on top. A percent of zero or less, and any column
 * but the first, goes to the base class unchanged.
 */
#include "ui/inboxprogressdelegate.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace {

QColor FromColorValue(int value) {
    // The stored values are blue-green-red.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

} // namespace

int InboxProgressDelegate::FilledWidth(int cellWidth, int percent) {
    percent = std::clamp(percent, 0, 100);
    // Adding 99 before the integer division rounds up: a 150-pixel cell at 1 percent gives 249 /
    // 100 = 2.
    return (cellWidth * percent + 99) / 100;
}

void InboxProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const int percent = index.column() == 0 ? index.data(kPercentRole).toInt() : 0;
    if (percent <= 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    // The selection goes under the progress, so a selected row still shows how far its download is.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, item.widget);
    QRect filled = option.rect;
    filled.setWidth(FilledWidth(option.rect.width(), percent));
    QLinearGradient gradient(filled.topLeft(), filled.topRight());
    gradient.setColorAt(0, FromColorValue(14338225));
    gradient.setColorAt(1, FromColorValue(16444115));
    painter->fillRect(filled, gradient);
    const bool selected = item.state & QStyle::State_Selected;
    // The panel above has already shown the selection. With the flag and brush left in, this
    // second pass could paint its own background over the bar.
    item.state &= ~QStyle::State_Selected;
    item.backgroundBrush = Qt::NoBrush;
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    if (selected) {
        painter->save();
        painter->setPen(option.palette.color(QPalette::Highlight));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}
