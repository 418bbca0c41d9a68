#include "ui/inboxprogressdelegate.h"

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
    return (cellWidth * percent + 99) / 100;
}

void InboxProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const int percent = index.column() == 0 ? index.data(kPercentRole).toInt() : 0;
    if (percent > 0) {
        QRect filled = option.rect;
        filled.setWidth(FilledWidth(option.rect.width(), percent));
        QLinearGradient gradient(filled.topLeft(), filled.topRight());
        gradient.setColorAt(0, FromColorValue(14338225));
        gradient.setColorAt(1, FromColorValue(16444115));
        painter->fillRect(filled, gradient);
    }
    QStyledItemDelegate::paint(painter, option, index);
}
