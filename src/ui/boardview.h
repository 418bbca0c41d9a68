#pragma once

#include <QHash>
#include <QTreeWidget>

class ChatCore;
class ChatPageView;
class PictureCache;
struct Sender;

// The board page: one top-level row per author (nick, then the time), each with one child row that holds
// the entry rendered in its own HTML view while the row is expanded. The header's columns expand and
// collapse every entry, sort by date or by name, show the count and switch the board on and off; the core
// decides the order and the switch, this view shows them.
class BoardView : public QTreeWidget {
    Q_OBJECT
public:
    BoardView(ChatCore& core, PictureCache& pictures, QWidget* parent = nullptr);

    static constexpr int kColumnWidth = 22;
    static constexpr int kSortColumnWidth = 37;
    // Space between the nick and the time on a row.
    static constexpr int kTimeGap = 20;
    // The second colour of the alternating rows (a Windows colour value, blue lowest).
    static constexpr int kAlternateColour = 14338225;

    // Expands or collapses every entry; the scroll position stays.
    void ShowAllEntries(bool show);
    // The view of an expanded entry, nullptr while collapsed.
    ChatPageView* EntryView(const QString& computer) const;
    QTreeWidgetItem* Row(const QString& computer) const;
    // The header and the rows' times again, in the language in force.
    void Relabel();

Q_SIGNALS:
    void linkClicked(const QString& target, Qt::KeyboardModifiers modifiers);
    void contextMenuWanted(const QPoint& globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Rebuild();
    void EntryUpdated(int index);
    void EntryRemoved(const QString& computer);
    void FillRow(QTreeWidgetItem* row, int index);
    void Expanded(QTreeWidgetItem* row);
    void Collapsed(QTreeWidgetItem* row);
    void FitEntryView(QTreeWidgetItem* row);
    void UpdateHeader();
    QString SortHint(const char* key, const QString& builtIn) const;
    void UpdateRowColours();
    void HeaderClicked(int column);

    ChatCore& m_core;
    PictureCache& m_pictures;
    QHash<QString, QTreeWidgetItem*> m_rows; // by computer
};
