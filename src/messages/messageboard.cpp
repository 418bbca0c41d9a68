/*
 * Holds the board's entries in a vector, with a hash from computer name to place beside it.
 * Received content enters at HandleBoardMessage, is checked for foreign claims and, unless blank,
 * for blocks, and ends in AddOrUpdate or RemoveEntry, which signal the view and refresh the page
 * caption. The own text goes out from the settings, not from the vector, while entries of offline
 * authors pass through the relay, which calls back by computer name. Code that moves or erases
 * entries must call Reindex before anything looks one up. The sort state is read from the settings
 * on first use.
 */
#include "messages/messageboard.h"

#include "app/clock.h"
#include "app/datetimetext.h"
#include "chat/chatpages.h"
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "messages/boardpayload.h"
#include "net/envelope.h"
#include "net/events.h"
#include "net/frame.h"
#include "net/network.h"
#include "plugins/plugineventtexts.h"
#include "presence/unituserlist.h"
#include "services/velkutils.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <algorithm>

namespace {

constexpr int kSettingMessageSort = 117;
constexpr int kSettingMessageSortType = 118;
// Kept per author: the index is nick + "_" + computer, the value the SHA-1 hex of the one blocked
// text.
constexpr int kSettingBlockMessages = 1440;
constexpr int kSettingAvatarShowInChat = 1131;
constexpr int kSettingAvatarSizeInChat = 1136;
constexpr int kCatalogueBoardChanged = 22;
constexpr int kCatalogueCaption = 27;
constexpr int kCatalogueToday = 71;
constexpr int kPluginBoardMessage = 40601;
constexpr int kPluginBoardTransfer = 40605;
constexpr int kBoardTabImage = 6;
// The date-time value 0 stands for "now".
const QDateTime kDayZero(QDate(1899, 12, 30), QTime(0, 0));

// EntryHtml writes these prefixes into the links and BoardHotSpot matches them, with the computer
// name following directly.
const QString kDelMsg = QStringLiteral("#delmsg:");
const QString kBlockMsg = QStringLiteral("#blockmsg:");
const QString kCopyMsg = QStringLiteral("#copymsg:");
const QString kPasteMsg = QStringLiteral("#pastemsg:");

} // namespace

MessageBoard::MessageBoard(Settings& settings, const Catalogue& catalogue, const Clock& clock,
                           Network& network, UnitUserList& users, ChatPages& pages, MarkupRenderer& renderer,
                           QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_clock(clock), m_network(network),
      m_users(users), m_pages(pages), m_renderer(renderer),
      m_relay([this](const QByteArray& target, const QString& computer) { RelayEntry(target, computer); }) {
    // Looking at the board takes its mark away.
    connect(&m_pages, &ChatPages::activePageChanged, this, [this](int index) {
        // The page may not exist yet, and a page without a mark needs no repaint, hence both tests
        // before anything is changed.
        if (index == ChatPages::kBoard && index < m_pages.Count() && m_pages.Page(index).tabImage != 0) {
            m_pages.Page(index).tabImage = 0;
            Q_EMIT m_pages.pageChanged(index);
        }
    });
}

Sender MessageBoard::Own() const {
    const LocalIdentity& local = m_network.Local();
    return Sender{local.nick, local.computer, local.logon, QString(), QString()};
}

// --- the own entry ---------------------------------------------------------------------------------------

void MessageBoard::SetOwnBoardMessage(const QString& text) {
    // The comparison must come before the store below, or the text would always equal the setting
    // and never be sent. An unchanged text sends nothing but still gets a new date.
    if (text != m_settings.GetSetting(SettingId::BoardMessage))
        m_network.SendDatagram("*", BoardPayload::BuildSend(text.toUtf8()));
    m_settings.SetSetting(SettingId::BoardMessage, text);
    m_settings.SetSetting(SettingId::BoardMessageDate, FormatDateTimeText(m_clock.Now()));
}

// A single blank stands for "no entry": receivers remove the entry on a blank text, and
// SendBoardContent skips it because it trims first.
void MessageBoard::DelMsg1Click() {
    m_settings.SetSetting(SettingId::BoardMessage, QStringLiteral(" "));
    m_network.SendDatagram("*", BoardPayload::BuildSend(" "));
}

QString MessageBoard::CopyMsg1Click() {
    return m_settings.GetSetting(SettingId::BoardMessage);
}

void MessageBoard::SendBoardContent(const QByteArray& target) {
    const QString own = m_settings.GetSetting(SettingId::BoardMessage);
    const LocalIdentity& local = m_network.Local();
    if (!own.trimmed().isEmpty())
        m_network.SendDatagram(
            target, BoardPayload::BuildTransfer({local.nick.toUtf8(), local.computer.toUtf8(),
                                                 m_settings.GetSetting(SettingId::BoardMessageDate).toUtf8(),
                                                 own.toUtf8()}));
    // Only names are handed over, not places or pointers: entries may move or go before the relay
    // reaches them.
    QStringList offline;
    for (const TMesajTabela& entry : m_entries)
        if (!m_users.FindUser(entry.computer))
            offline << entry.computer;
    m_relay.Relay(target, offline);
}

// Runs when the relay's turn comes, so it sends the entry as it is then; one removed in the
// meantime is skipped.
void MessageBoard::RelayEntry(const QByteArray& target, const QString& computer) {
    const int index = IndexOf(computer);
    if (index < 0)
        return;
    const TMesajTabela& entry = m_entries[size_t(index)];
    m_network.SendDatagram(target, BoardPayload::BuildTransfer({entry.nick.toUtf8(), entry.computer.toUtf8(),
                                                                FormatDateTimeText(entry.date).toUtf8(),
                                                                entry.message.toUtf8()}));
}

// --- received entries -------------------------------------------------------------------------------------

bool MessageBoard::ForeignClaimOnOwn(const QString& nick, const QString& computer) const {
    // With the local user Ann on PC1, "Bob" on PC1 is refused, while "Ann" on PC1 passes, so the
    // own entry coming back from the network is accepted.
    return computer == m_network.Local().computer && nick != m_network.Local().nick;
}

// A block covers one text, not the author: as soon as the author posts something else the hash
// differs and the entry shows again.
bool MessageBoard::Blocked(const QString& nick, const QString& computer, const QByteArray& sha1) {
    const QString stored = m_settings.PeekSetting(kSettingBlockMessages, nick + QLatin1Char('_') + computer);
    return !stored.isEmpty() && stored.toLatin1() == sha1;
}

int MessageBoard::HandleBoardMessage(const Sender& sender, const QByteArray& content) {
    if (!Enabled())
        return 0;
    // The two forms are tried in turn. Here the sender is the author and the entry is dated by the
    // local clock; a transfer names its author and date itself.
    if (const std::optional<BoardPayload::Send> send = BoardPayload::ParseSend(content)) {
        if (ForeignClaimOnOwn(sender.nick, sender.computer))
            return 0;
        const QStringList pluginTexts = PluginEventTexts::OfSender(sender) << QString::fromUtf8(send->text);
        // A blank text is a removal. It is handled before the block test, so a blocked author can
        // still withdraw an entry.
        if (send->text.trimmed().isEmpty()) {
            Q_EMIT pluginEvent(kPluginBoardMessage, pluginTexts);
            RemoveEntry(sender.computer);
            return 0;
        }
        const QByteArray sha1 = Sha1Hex(send->text);
        // Tested before the plugin event, so plugins do not hear of a blocked text either.
        if (Blocked(sender.nick, sender.computer, sha1))
            return 0;
        Q_EMIT pluginEvent(kPluginBoardMessage, pluginTexts);
        AddOrUpdate(sender.nick, sender.computer, m_clock.Now(), send->text, sender);
        // With any other digit the entry is updated quietly: no tab mark, no line in the main
        // chat, no notification.
        if (send->digit != '1')
            return 0;
        MarkActivity(sender);
        m_pages.SystemMessage(ChatPages::kMain, SystemEvent::BoardChanged,
                              Catalogue::Format(m_catalogue(kCatalogueBoardChanged), {sender.nick}));
        return NotificationEvent::BoardChanged;
    }
    if (const std::optional<BoardPayload::Transfer> relay = BoardPayload::ParseTransfer(content)) {
        const std::optional<QDateTime> date = ParseDateTimeText(QString::fromLatin1(relay->date));
        const QString nick = ReceivedName(relay->nick).trimmed();
        const QString computer = ReceivedName(relay->computer).trimmed();
        // A transfer needs a readable date and both names, since the names identify the entry and
        // cannot be taken from the sender, who may only be passing it on.
        if (!date || nick.isEmpty() || computer.isEmpty() || ForeignClaimOnOwn(nick, computer))
            return 0;
        if (Blocked(nick, computer, Sha1Hex(relay->text)))
            return 0;
        Q_EMIT pluginEvent(kPluginBoardTransfer, PluginEventTexts::OfSender(sender)
                                                     << QString::fromUtf8(relay->text));
        // The date is not compared with that of an entry already held: the last transfer to arrive
        // replaces it. The sender passed on is the relaying peer, not the author.
        AddOrUpdate(nick, computer, *date == kDayZero ? m_clock.Now() : *date, relay->text, sender);
    }
    // Transfers end here too, so a newcomer who is sent a full board gets no notification per
    // entry.
    return 0;
}

void MessageBoard::MarkActivity(const Sender& sender) {
    // No mark when the board page does not exist, is already in view, or the change came from this
    // user.
    if (m_pages.Count() <= ChatPages::kBoard || m_pages.ActivePage() == ChatPages::kBoard ||
        m_network.dispatcher().IsSelf(sender))
        return;
    TChannelData& page = m_pages.Page(ChatPages::kBoard);
    page.tabImage = kBoardTabImage;
    page.activity = true;
    Q_EMIT m_pages.pageChanged(ChatPages::kBoard);
}

// Adds or overwrites the one entry of that computer. The entry keeps its place even when nick or
// date changes, so a sorted board is only in order again after the next Sort.
void MessageBoard::AddOrUpdate(const QString& nick, const QString& computer, const QDateTime& date,
                               const QByteArray& text, const Sender& sender) {
    int index = IndexOf(computer);
    if (index < 0) {
        if (Count() >= kMaxEntries)
            return;
        // Appending leaves the other places as they are, so one insert into the index is enough
        // and Reindex is not needed: with three entries held, the new one gets place 3.
        m_entries.push_back(TMesajTabela{QString(), computer, {}, {}, {}});
        index = Count() - 1;
        m_index.insert(computer, index);
    }
    TMesajTabela& entry = m_entries[size_t(index)];
    entry.nick = nick;
    entry.date = date;
    entry.message = QString::fromUtf8(VelkUtils::CutUtf8(text, kMaxMessageBytes));
    // The hash is taken from the whole text, not from the cut one above, because Blocked is asked
    // with the hash of the text as received. Otherwise a block on an overlong text would never
    // match.
    entry.messageSha1 = Sha1Hex(text);
    Q_EMIT entryUpdated(index, sender);
    CaptionChanged();
}

// The computer argument is still used after the erase, so it must not refer to the name inside the
// entry being removed.
bool MessageBoard::RemoveEntry(const QString& computer) {
    const int index = IndexOf(computer);
    if (index < 0)
        return false;
    m_entries.erase(m_entries.begin() + index);
    // The erase shifts the later entries: removing place 1 of four moves places 2 and 3 to 1 and
    // 2, and the index would point past them.
    Reindex();
    Q_EMIT entryRemoved(computer);
    CaptionChanged();
    return true;
}

// Empties the board and, if asked, puts the own entry back from the settings, so it returns even
// when the vector did not hold it. A blank own text leaves the board empty.
void MessageBoard::ClearBoard(bool keepOwn) {
    m_entries.clear();
    // Names still queued would find no entry any more; dropping them ends the running relays at
    // once.
    m_relay.Clear();
    const QString own = m_settings.GetSetting(SettingId::BoardMessage);
    if (keepOwn && !own.trimmed().isEmpty()) {
        const std::optional<QDateTime> date =
            ParseDateTimeText(m_settings.GetSetting(SettingId::BoardMessageDate));
        const LocalIdentity& local = m_network.Local();
        const QByteArray text = own.toUtf8();
        // A stored date that does not parse is replaced by the current time, so the entry is kept.
        // Text and hash are made as in AddOrUpdate.
        m_entries.push_back(TMesajTabela{local.nick, local.computer, date ? *date : m_clock.Now(),
                                         QString::fromUtf8(VelkUtils::CutUtf8(text, kMaxMessageBytes)),
                                         Sha1Hex(text)});
    }
    Reindex();
    Q_EMIT reset();
    CaptionChanged();
}

// Changes only the nick; date, text and place stay. The sender in the signal is built from nick
// and computer alone, as no datagram stands behind this change.
void MessageBoard::RenameAuthor(const QString& computer, const QString& nick) {
    const int index = IndexOf(computer);
    if (index < 0 || nick.isEmpty())
        return;
    m_entries[size_t(index)].nick = nick;
    Sender sender;
    sender.nick = nick;
    sender.computer = computer;
    Q_EMIT entryUpdated(index, sender);
}

int MessageBoard::IndexOf(const QString& computer) const {
    return m_index.value(computer, -1);
}

void MessageBoard::Reindex() {
    m_index.clear();
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_index.insert(m_entries[i].computer, int(i));
}

bool MessageBoard::IsOwn(const TMesajTabela& entry) const {
    return entry.computer == m_network.Local().computer;
}

// --- hot spots --------------------------------------------------------------------------------------------

MessageBoard::HotSpotResult MessageBoard::BoardHotSpot(const QString& target) {
    // Gives nullptr both for another link and for a computer no longer on the board, so a click on
    // an outdated row falls through to the empty result. For "#copymsg:PC1" the nine characters of
    // the prefix are cut and PC1 is looked up.
    const auto entryAfter = [this, &target](const QString& link) -> const TMesajTabela* {
        if (!target.startsWith(link))
            return nullptr;
        const int index = IndexOf(target.mid(link.size()));
        return index < 0 ? nullptr : &m_entries[size_t(index)];
    };
    if (const TMesajTabela* entry = entryAfter(kCopyMsg))
        return {HotSpotResult::Copy, entry->message};
    if (const TMesajTabela* entry = entryAfter(kPasteMsg))
        return {HotSpotResult::Paste, entry->message};
    if (const TMesajTabela* entry = entryAfter(kDelMsg)) {
        // EntryHtml offers no delete or block link on the own entry; a target naming it is turned
        // down here as well.
        if (IsOwn(*entry))
            return {};
        // The copy is needed: RemoveEntry emits the name after erasing the entry it came from. The
        // entry pointer is invalid from here on.
        RemoveEntry(QString(entry->computer));
        return {HotSpotResult::Removed, {}};
    }
    if (const TMesajTabela* entry = entryAfter(kBlockMsg)) {
        if (IsOwn(*entry))
            return {};
        // Must be stored before the removal, while the entry can still be read. An author has one
        // slot, so a later block replaces the earlier one.
        m_settings.SetSetting(kSettingBlockMessages, QString::fromLatin1(entry->messageSha1),
                              entry->nick + QLatin1Char('_') + entry->computer);
        RemoveEntry(QString(entry->computer));
        return {HotSpotResult::Removed, {}};
    }
    return {};
}

// --- switch and order --------------------------------------------------------------------------------------

bool MessageBoard::Enabled() const {
    return m_settings.GetBool(SettingId::MessageBoardEnabled);
}

// Entries stay in memory when the board is switched off; HandleBoardMessage just takes in nothing
// new until it is on again.
void MessageBoard::SetEnabled(bool on) {
    m_settings.SetSetting(SettingId::MessageBoardEnabled, on);
    Q_EMIT enabledChanged(on);
}

// A column of -1 means "not read yet". The setting holds 1 for by name, and any other value counts
// as by date.
void MessageBoard::LoadSortState() const {
    if (m_sortColumn >= 0)
        return;
    m_sortColumn = m_settings.GetInt(kSettingMessageSort) == 1 ? ByName : ByDate;
    m_ascending = m_settings.GetBool(kSettingMessageSortType);
}

int MessageBoard::SortColumn() const {
    LoadSortState();
    return m_sortColumn;
}

bool MessageBoard::SortAscending() const {
    LoadSortState();
    return m_ascending;
}

void MessageBoard::SortareTabela(int sort) {
    if (sort != 0 && sort != 1)
        return;
    // The old state must be read before the new column is stored. Otherwise a first use with 0
    // stored and 1 chosen would load 1 as the current column, and the click below would flip the
    // direction instead of switching to name.
    LoadSortState();
    m_settings.SetSetting(kSettingMessageSort, sort);
    TreeTabelaMesajeHeaderClick(ByDate + sort);
}

void MessageBoard::TreeTabelaMesajeHeaderClick(int column) {
    if (column == Enable) {
        SetEnabled(!Enabled());
        return;
    }
    if (column != ByDate && column != ByName)
        return;
    LoadSortState();
    // The current column again flips the direction; the other one starts ascending.
    if (column == m_sortColumn) {
        m_ascending = !m_ascending;
    } else {
        m_sortColumn = column;
        m_ascending = true;
    }
    // The setting counts from 0 and the header from ByDate: ByName is stored as 3 - 2 = 1.
    m_settings.SetSetting(kSettingMessageSort, m_sortColumn - ByDate);
    m_settings.SetSetting(kSettingMessageSortType, m_ascending);
    Sort();
}

// Uses the sort members directly, so LoadSortState must have run before.
void MessageBoard::Sort() {
    const bool byName = m_sortColumn == ByName;
    const bool ascending = m_ascending;
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [byName, ascending](const TMesajTabela& a, const TMesajTabela& b) {
                         // Descending swaps the operands instead of negating the result, which
                         // would call equal entries "less" and break the strict order
                         // std::stable_sort requires. Equal entries keep their relative order both
                         // ways.
                         const TMesajTabela& x = ascending ? a : b;
                         const TMesajTabela& y = ascending ? b : a;
                         if (byName)
                             return x.nick.compare(y.nick, Qt::CaseInsensitive) < 0;
                         return x.date < y.date;
                     });
    Reindex();
    Q_EMIT reset();
}

// --- what the page shows
// ------------------------------------------------------------------------------------

QString MessageBoard::Caption() const {
    return Catalogue::Format(m_catalogue(kCatalogueCaption), {QString::number(Count())});
}

void MessageBoard::CaptionChanged() {
    if (m_pages.Count() <= ChatPages::kBoard)
        return;
    TChannelData& page = m_pages.Page(ChatPages::kBoard);
    const QString caption = Caption();
    // Called after every entry change, though the count often stays the same; the page is
    // repainted only for a different caption.
    if (page.caption != caption) {
        page.caption = caption;
        Q_EMIT m_pages.pageChanged(ChatPages::kBoard);
    }
}

// "Today" is judged when the text is made. 14 May, 09:05 gives " [09:05 14.05] " on a later day,
// and on the day itself the catalogue's word replaces the date. The html form has no trailing
// blank.
QString MessageBoard::TimeText(const QDateTime& date, bool html) const {
    const QString time = date.toString(QStringLiteral("hh:mm"));
    if (date.date() == m_clock.Now().date()) {
        const QString today = m_catalogue(kCatalogueToday);
        return html ? QStringLiteral(" [") + time + QStringLiteral(" <b>") + today + QStringLiteral("</b>]")
                    : QStringLiteral(" [") + time + QLatin1Char(' ') + today + QStringLiteral("] ");
    }
    return QStringLiteral(" [") + time + QLatin1Char(' ') + date.toString(QStringLiteral("dd.MM")) +
           (html ? QStringLiteral("]") : QStringLiteral("] "));
}

QString MessageBoard::RowTime(int index) const {
    return TimeText(Entry(index).date, false);
}

QString MessageBoard::EntryHtml(int index) const {
    const TMesajTabela& entry = Entry(index);
    const bool own = IsOwn(entry);
    QString name =
        m_renderer.RenderMarkup(m_users.SenderDisplayName(entry.nick, entry.computer, QString()), false);
    // Calling an empty std::function throws, so an unset avatarPath counts as no avatar.
    const QString avatar = avatarPath ? avatarPath(entry.computer) : QString();
    if (!avatar.isEmpty() && m_settings.GetBool(kSettingAvatarShowInChat))
        name = QStringLiteral("<img hspace=\"1\" vspace=\"1\" align=\"absmiddle\" width=\"") +
               MarkupRenderer::EscapeAttribute(m_settings.GetSetting(kSettingAvatarSizeInChat)) +
               QStringLiteral("\" src=\"file://") + MarkupRenderer::EscapeAttribute(avatar) +
               QStringLiteral("\">") + QStringLiteral(" &nbsp; ") + name;
    // The offset is added to the ids of the first slot, so the ids for name, charset, size and
    // colour must each be consecutive.
    const int k = own ? 1 : 2; // font slots 2 and 3
    QString html = QStringLiteral("<html><font face=\"") +
                   MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontName1 + k)) +
                   QStringLiteral("\"  charst=\"") +
                   MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontCharset1 + k)) +
                   QStringLiteral("\"  size=\"") +
                   MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontSize1 + k)) +
                   QStringLiteral("\" color=\"") +
                   MarkupRenderer::HtmlColor(m_settings.GetInt(SettingId::FontColor1 + k)) +
                   QStringLiteral("\">");
    html += QStringLiteral("<table width=100% border=0><tr><td align=\"center\" width=100%>") + name +
            TimeText(entry.date, true);
    // The computer name is a peer's text inside an attribute.
    const QString computer = MarkupRenderer::EscapeAttribute(entry.computer);
    // Each piece closes the cell before it and leaves its own open; the closing tags of the table
    // end the last one.
    const auto cell = [&computer](const QString& target, const char* icon) {
        return QStringLiteral("</td><td><a href=\"") + target + computer + QStringLiteral("\"><img src=\"") +
               QLatin1String(icon) + QStringLiteral("\" border=\"0\" align=\"Middle\"></a>");
    };
    html += cell(kCopyMsg, "#ICON3") + cell(kPasteMsg, "#ICON4");
    if (!own)
        html += cell(kBlockMsg, "#ICON5") + cell(kDelMsg, "#ICON1");
    html += QStringLiteral("</td></tr></table>") + m_renderer.RenderMarkup(entry.message, false) +
            QStringLiteral("</html>");
    return html;
}

// boardItems is read, not set: the caller must have filled it in before.
void MessageBoard::FillMenuState(ChatMenuState& state) const {
    state.ownBoardMessageEnabled =
        state.boardItems && !m_settings.PeekSetting(SettingId::BoardMessage).trimmed().isEmpty();
    // A single entry has nothing to sort.
    state.boardSortEnabled = state.boardItems && Count() > 1;
}
