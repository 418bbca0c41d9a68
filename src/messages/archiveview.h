#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

class Catalogue;
class MarkupRenderer;
class MessageArchive;
class Settings;

// What the archive window shows: the records chosen by user and direction as day rows (newest day first)
// with message rows below, the two header texts, the users for the filter menu and the focused message as
// HTML. The window forwards clicks and focus here and shows the result.
class ArchiveView : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        ImageIndexRole = Qt::UserRole + 1, // message rows: kImageIn or kImageOut
        IsDayRole,
        ExpandedRole, // day rows: whether the window opens it
        RecordIdRole,
    };
    enum class Direction { All, In, Out };
    static constexpr int kImageIn = 63;
    static constexpr int kImageOut = 64;
    // Every other day row has this background (blue, green, red bytes); the rest the tree's own.
    static constexpr int kDayColour = 14338225;

    struct UserItem {
        QString caption; // "*" for everybody, else the nick
        QString nick;
        QString computer;
        bool everybody = false;
    };
    struct LinkResult {
        enum Kind { None, Copy, Deleted } kind = None;
        QString text;      // Copy: for the clipboard
        QModelIndex focus; // Deleted: the row that has the focus now (the day row, or none)
    };

    ArchiveView(MessageArchive& archive, MarkupRenderer& renderer, Settings& settings,
                const Catalogue& catalogue, QObject* parent = nullptr);

    // Filters; each takes effect at the next Fill.
    void SetUserFilter(const QString& nick, const QString& computer);
    void ClearUserFilter();
    bool HasUserFilter() const { return m_hasUserFilter; }
    QString FilterNick() const { return m_nick; }
    QString FilterComputer() const { return m_computer; }
    void SetDirection(Direction direction) { m_direction = direction; }
    Direction CurrentDirection() const { return m_direction; }
    // The direction menu's captions ("Toate mesajele", "Mesajele primite", "Mesajele trimise"), also named
    // in the header; the window hands them over in its language.
    QString DirectionCaption(Direction direction) const;
    void SetDirectionCaptions(const QString& all, const QString& in, const QString& out);
    // "Filtru utilizatori [...]" for column 0, "Tip mesaje [...]" for column 1.
    QString HeaderText(int column) const;

    // Rebuilds the rows from the archive (on show and after every filter change); the focus is dropped.
    void Fill();
    int DayCount() const { return int(m_days.size()); }

    // "*" first, then one item per nick and computer pair (ignoring case), newest record first.
    QList<UserItem> Users() const;
    // A menu item: "*" clears the user filter, any other sets it; then fills again.
    void ChooseUser(const UserItem& item);
    void ChooseDirection(Direction direction);

    // The row with the focus (a day row, a message row or none).
    void SetFocused(const QModelIndex& index);
    QModelIndex Focused() const;
    bool MessageFocused() const { return m_focusDay >= 0 && m_focusRow >= 0; }
    // The lower pane's document for the focused message row; empty when none has the focus.
    QString MessageHtml() const;
    // "#copymsg:n" and "#delmsg:n" act only when n is the focused row's index.
    LinkResult LinkClicked(const QString& target);
    // The focused message's text with line breaks as the system writes them; empty when none.
    QString FocusedText() const;
    // Deletes the focused message from the archive; returns the row that has the focus afterwards.
    QModelIndex DeleteFocused();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        quint64 id;
        qint64 dateKey;
        bool in;
    };
    struct Day {
        qint64 dayKey; // yyyyMMdd
        int first;     // into m_rows
        int count;
    };

    QString DayText(const Day& day) const;
    QString MessageText(const Row& row) const;
    QString FontOpening(int slot) const;
    const Row* FocusedRow() const;

    MessageArchive& m_archive;
    MarkupRenderer& m_renderer;
    Settings& m_settings;
    const Catalogue& m_catalogue;
    bool m_hasUserFilter = false;
    QString m_nick;
    QString m_computer;
    Direction m_direction = Direction::All;
    QString m_directionCaptions[3] = {QStringLiteral("Toate mesajele"), QStringLiteral("Mesajele primite"),
                                      QStringLiteral("Mesajele trimise")};
    std::vector<Row> m_rows; // newest first, day after day
    std::vector<Day> m_days;
    qint64 m_today = 0;
    int m_focusDay = -1;
    int m_focusRow = -1; // below m_focusDay; -1 for the day row itself
};
