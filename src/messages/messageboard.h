#pragma once

#include "chat/chatmenustate.h"
#include "messages/boardrelay.h"
#include "messages/tmesajtabela.h"
#include "net/sender.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

class Catalogue;
class ChatPages;
class Clock;
class MarkupRenderer;
class Network;
class Settings;
class UnitUserList;

// The message board: one entry per computer, kept in memory and replicated among the peers. The own entry
// goes out with "BORD/SEND1" when it changes; every peer relays its own entry and those of offline authors
// to each newcomer with "BORD/TRSF".
class MessageBoard : public QObject {
    Q_OBJECT
public:
    // Relays can invent computer names at will; past this many entries new computers are refused (entries
    // already on the board still update), like the user registry refuses users past its own limit.
    static constexpr int kMaxEntries = 5000;
    // A typed message has at most 1500 characters; a longer text from a peer is cut at a character boundary.
    static constexpr int kMaxMessageBytes = 6144;

    // Columns of the board's header.
    enum Column { ExpandAll = 0, CollapseAll = 1, ByDate = 2, ByName = 3, Title = 4, Enable = 5 };

    MessageBoard(Settings& settings, const Catalogue& catalogue, const Clock& clock, Network& network,
                 UnitUserList& users, ChatPages& pages, MarkupRenderer& renderer, QObject* parent = nullptr);

    // The avatar file shown before an author's name; empty while none is known.
    std::function<QString(const QString& computer)> avatarPath;

    // The own entry as typed on the board page (blank-only text included) or set by a plugin.
    void SetOwnBoardMessage(const QString& text);
    void DelMsg1Click();
    QString CopyMsg1Click();
    // The own entry and those of authors not online, to "*" or to a newcomer's reply address. The own
    // entry goes at once, the others through the relay (in bounded turns for a large board).
    void SendBoardContent(const QByteArray& target);
    const BoardRelay& relay() const { return m_relay; }
    // "BORD" content after the kind; returns the notification event.
    int HandleBoardMessage(const Sender& sender, const QByteArray& content);
    void ClearBoard(bool keepOwn);
    // A user of the list took a new nick: the entry of that computer follows.
    void RenameAuthor(const QString& computer, const QString& nick);

    // The entry links "#delmsg:", "#blockmsg:", "#copymsg:", "#pastemsg:" + computer. Copy and paste hand
    // the text to the window (clipboard, input line).
    struct HotSpotResult {
        enum Kind { None, Copy, Paste, Removed };
        Kind kind = None;
        QString text;
    };
    HotSpotResult BoardHotSpot(const QString& target);

    bool Enabled() const;
    void SetEnabled(bool on);
    // "Sortare mesaje": 0 by date, 1 by name.
    void SortareTabela(int sort);
    // Columns 2, 3 and 5; 0 and 1 belong to the view (expanding rows).
    void TreeTabelaMesajeHeaderClick(int column);
    int SortColumn() const;
    bool SortAscending() const;

    int Count() const { return int(m_entries.size()); }
    const TMesajTabela& Entry(int index) const { return m_entries.at(size_t(index)); }
    int IndexOf(const QString& computer) const;
    bool IsOwn(const TMesajTabela& entry) const;
    // "Mesaje [%d]": the page caption and the title column.
    QString Caption() const;
    // The board page takes the caption again (a count changed, or the catalogue's language).
    void CaptionChanged();
    // The entry rendered for its viewer, and the time shown after the nick on its row.
    QString EntryHtml(int index) const;
    QString RowTime(int index) const;
    // The board items of the chat menu: enabled states.
    void FillMenuState(ChatMenuState& state) const;

Q_SIGNALS:
    // An entry was added or changed; sender is who sent it (this peer for its own changes).
    void entryUpdated(int index, const Sender& sender);
    void entryRemoved(const QString& computer);
    // Every row changed place or went: the view builds its rows again.
    void reset();
    void enabledChanged(bool on);
    void pluginEvent(int code, const QStringList& texts);

private:
    void AddOrUpdate(const QString& nick, const QString& computer, const QDateTime& date,
                     const QByteArray& text, const Sender& sender);
    bool RemoveEntry(const QString& computer);
    bool Blocked(const QString& nick, const QString& computer, const QByteArray& sha1);
    // A peer naming this computer under another nick cannot speak for the own entry.
    bool ForeignClaimOnOwn(const QString& nick, const QString& computer) const;
    void MarkActivity(const Sender& sender);
    void LoadSortState() const;
    void Sort();
    Sender Own() const;
    QString TimeText(const QDateTime& date, bool html) const;
    void RelayEntry(const QByteArray& target, const QString& computer);

    Settings& m_settings;
    const Catalogue& m_catalogue;
    const Clock& m_clock;
    Network& m_network;
    UnitUserList& m_users;
    ChatPages& m_pages;
    MarkupRenderer& m_renderer;
    void Reindex();

    std::vector<TMesajTabela> m_entries; // arrival order until sorted
    QHash<QString, int> m_index;         // computer -> place in m_entries
    mutable int m_sortColumn = -1;       // read from the settings on first use
    mutable bool m_ascending = true;
    BoardRelay m_relay;
};
