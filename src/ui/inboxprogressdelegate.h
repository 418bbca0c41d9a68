#pragma once

#include <QStyledItemDelegate>

// Paints an inbox row's download progress behind its name: the left part of the cell, as wide as the
// percent (rounded up), in a light gradient.
class InboxProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The row's percent is kept under this role of the first column.
    static constexpr int kPercentRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Width of the filled part for a cell of this width.
    static int FilledWidth(int cellWidth, int percent);
};
