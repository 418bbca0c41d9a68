#pragma once

#include "chat/tsmilecategory.h"

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QTreeWidget;
class QTreeWidgetItem;
class Settings;
class SmileyCatalogue;
class SmileyCodes;
class SmileyView;

// The smiley window: a borderless popup listing the catalogue's categories, each a collapsible view of
// its pictures. A click on a smiley inserts its code into the target input box. The window destroys
// itself when it closes.
class TFormSmile : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 250;

    // target is a QPlainTextEdit, QTextEdit or QLineEdit; anchor is the global point the window opens
    // below (the input box's toolbar). The caller shows the window.
    TFormSmile(SmileyCatalogue& catalogue, Settings& settings, QWidget* target, QPoint anchor);

    // The window opens only while the code list holds something.
    static bool CanOpen(const SmileyCodes& codes);
    // Where a window of the given size goes: below the anchor, moved left or above when it would leave the
    // work area, never left of or above it, and no larger than it.
    static QRect Placement(QSize size, QPoint anchor, const QRect& workArea);

    // The category rows and, once a category has been expanded, its view (null before).
    QTreeWidget* Categories() const { return m_tree; }
    SmileyView* CategoryView(int category) const;

Q_SIGNALS:
    void smileyInserted(const QString& code);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddCategory(int index, const TSmileCategory& category);
    void CategoryExpanded(QTreeWidgetItem* item);
    void CategoryCollapsed(QTreeWidgetItem* item);
    void FillView(QTreeWidgetItem* item);
    QSize ContentsSize() const;
    QRect WorkArea() const;
    void ResizeToContents();
    void SmileyClicked(const QString& code, Qt::KeyboardModifiers modifiers);
    void InsertCode(const QString& code);

    SmileyCatalogue& m_catalogue;
    QPointer<QWidget> m_target;
    QPoint m_anchor;
    QList<TSmileCategory> m_categories;
    QTreeWidget* m_tree = nullptr;
    int m_rowHeight = 0;
    bool m_placed = false;
};
