/*
 * Presents the message archive as a two-level tree, days with their messages, newest first, and
 * renders the focused message as HTML. Fill copies the matching records into one flat sorted row
 * list and describes a day as a first position and a count in it; the model methods translate
 * indexes into these positions. The filters take effect at the next Fill, which ChooseUser and
 * ChooseDirection call themselves. The focus is a pair of positions shared by the HTML, the copied
 * text, the links and deletion, so whatever changes the rows must also adjust it.
 */
#include "messages/archiveview.h"

#include "app/clock.h"
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "messages/messagearchive.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QColor>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

constexpr int kCatalogueToday = 71;
constexpr int kCatalogueUserFilter = 78;
constexpr int kCatalogueDirection = 79;
const QString kCopyLink = QStringLiteral("#copymsg:");
const QString kDeleteLink = QStringLiteral("#delmsg:");
// Message rows carry their day + 1 as internal id; day rows carry 0.
constexpr quintptr kDayRowId = 0;

// A date key is a number with the digits yyyyMMddHHmmss: 20240315142530 gives day 20240315, and
// the remainder 142530 is the time.
qint64 DayOf(qint64 dateKey) {
    return dateKey / 1000000;
}

// A date that does not parse is day 0, the calendar's zero of the program's date numbers.
QDate DateOfDay(qint64 dayKey) {
    if (dayKey == 0)
        return QDate(1899, 12, 30);
    return QDate(int(dayKey / 10000), int(dayKey / 100 % 100), int(dayKey % 100));
}

// Builds the same yyyyMMdd number that DayOf gives, so today's date can be compared with a day key
// directly.
qint64 DayKeyOf(const QDate& date) {
    return (qint64(date.year()) * 100 + date.month()) * 100 + date.day();
}

// Red is in the lowest byte and blue in the third: 0x0000FF is pure red. Reading the value as
// 0xRRGGBB would swap the two.
QColor ColourOf(int value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace

ArchiveView::ArchiveView(MessageArchive& archive, MarkupRenderer& renderer, Settings& settings,
                         const Catalogue& catalogue, QObject* parent)
    : QAbstractItemModel(parent), m_archive(archive), m_renderer(renderer), m_settings(settings),
      m_catalogue(catalogue) {}

// Stores the filter without touching the rows; they keep the old selection until Fill runs.
void ArchiveView::SetUserFilter(const QString& nick, const QString& computer) {
    m_hasUserFilter = true;
    m_nick = nick;
    m_computer = computer;
}

void ArchiveView::ClearUserFilter() {
    m_hasUserFilter = false;
    m_nick.clear();
    m_computer.clear();
}

QString ArchiveView::DirectionCaption(Direction direction) const {
    switch (direction) {
    case Direction::In:
        return m_directionCaptions[1];
    case Direction::Out:
        return m_directionCaptions[2];
    default:
        return m_directionCaptions[0];
    }
}

// The positions 0, 1 and 2 are the ones DirectionCaption reads for all, in and out.
void ArchiveView::SetDirectionCaptions(const QString& all, const QString& in, const QString& out) {
    m_directionCaptions[0] = all;
    m_directionCaptions[1] = in;
    m_directionCaptions[2] = out;
}

QString ArchiveView::HeaderText(int column) const {
    if (column == 0)
        return Catalogue::Format(m_catalogue(kCatalogueUserFilter),
                                 {m_hasUserFilter ? m_nick + u',' + m_computer : QStringLiteral("*")});
    return Catalogue::Format(m_catalogue(kCatalogueDirection), {DirectionCaption(m_direction)});
}

// Rebuilds rows and days from the archive inside a model reset, so indexes taken from the model
// before are no longer valid afterwards.
void ArchiveView::Fill() {
    beginResetModel();
    m_rows.clear();
    m_days.clear();
    // The focus consists of positions in the old lists and would point at another message in the
    // new ones.
    m_focusDay = m_focusRow = -1;
    // Taken once per fill: the caption for today follows the clock at the next Fill, not at
    // midnight.
    m_today = DayKeyOf(m_archive.clock().Now().date());

    // Matched byte for byte against the attributes: nicks with quotes or brackets are nothing special.
    const QByteArray nick = m_nick.toUtf8();
    const QByteArray computer = m_computer.toUtf8();
    // A null type lets records of both directions through, along with those whose type is neither
    // word.
    const char* type = m_direction == Direction::In ? "in" : m_direction == Direction::Out ? "out" : nullptr;
    const auto& records = m_archive.Records();
    m_rows.reserve(records.size());
    for (const MessageArchive::Record& record : records) {
        const char* recordType = record.node.attribute("type").value();
        if (type && std::strcmp(recordType, type) != 0)
            continue;
        if (m_hasUserFilter &&
            (std::strcmp(record.node.attribute("nick").value(), nick.constData()) != 0 ||
             std::strcmp(record.node.attribute("computer").value(), computer.constData()) != 0))
            continue;
        m_rows.push_back(Row{record.id, record.dateKey, std::strcmp(recordType, "in") == 0});
    }
    // Oldest to newest by date, then walked from the newest.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const Row& a, const Row& b) { return a.dateKey < b.dateKey; });
    // Reversing a stable ascending sort also reverses ties, so of two messages with the same
    // second the later one in the archive comes first. A stable descending sort would leave them
    // in archive order.
    std::reverse(m_rows.begin(), m_rows.end());
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const qint64 day = DayOf(m_rows[size_t(i)].dateKey);
        // The rows are sorted, so those of one day lie together and a changed key starts a new
        // day. Rows of the days 20240316, 20240315, 20240315 give first 0 with count 1, then first
        // 1 with count 2.
        if (m_days.empty() || m_days.back().dayKey != day)
            m_days.push_back(Day{day, i, 0});
        ++m_days.back().count;
    }
    endResetModel();
    // The captions contain the filter and direction, which may have changed since the last fill.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 1);
}

// Lists the choices for the user filter: everybody first, then the distinct pairs of nick and
// computer. The whole archive is read whatever filter is set, so a narrowed view can still be
// switched to another user.
QList<ArchiveView::UserItem> ArchiveView::Users() const {
    QList<UserItem> items{UserItem{QStringLiteral("*"), {}, {}, true}};
    // Most records repeat a pair byte for byte: only a pair not met before is decoded and folded.
    using Pair = std::pair<std::string_view, std::string_view>;
    const auto hash = [](const Pair& p) {
        return std::hash<std::string_view>()(p.first) * 31 + std::hash<std::string_view>()(p.second);
    };
    // The views point at the attribute text inside the archive's nodes, so the set may not outlive
    // this call or a change to the records.
    std::unordered_set<Pair, decltype(hash)> exact(64, hash);
    QSet<QString> folded;
    const auto& records = m_archive.Records();
    // Walked from the end, so the last users stored come first, and of spellings that differ in
    // letter case the last one stored is offered.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const char* nickBytes = it->node.attribute("nick").value();
        const char* computerBytes = it->node.attribute("computer").value();
        if (!exact.emplace(nickBytes, computerBytes).second)
            continue;
        const QString nick = QString::fromUtf8(nickBytes);
        const QString computer = QString::fromUtf8(computerBytes);
        const QString key = (nick + u',' + computer).toCaseFolded();
        if (folded.contains(key))
            continue;
        folded.insert(key);
        items << UserItem{nick, nick, computer, false};
    }
    return items;
}

// The nick and computer of the item go into the filter as spelled there. Fill compares bytes, so
// records of the same user spelled in other letter case do not match.
void ArchiveView::ChooseUser(const UserItem& item) {
    if (item.everybody)
        ClearUserFilter();
    else
        SetUserFilter(item.nick, item.computer);
    Fill();
}

void ArchiveView::ChooseDirection(Direction direction) {
    m_direction = direction;
    Fill();
}

// Day rows use the program's own short date, like every date it writes, whatever the system's locale says.
QString ArchiveView::DayText(const Day& day) const {
    const QString name = day.dayKey == m_today ? m_catalogue(kCatalogueToday)
                                               : DateOfDay(day.dayKey).toString(QStringLiteral("MM.dd.yyyy"));
    return name + QStringLiteral(" [ ") + QString::number(day.count) + QStringLiteral(" ]");
}

QString ArchiveView::MessageText(const Row& row) const {
    const MessageArchive::Record* record = m_archive.Find(row.id);
    // The time part loses its leading zeros as a number, hence the padding: 90507 becomes
    // "[09:05:07] ". If the record is not found, the stamp stands alone.
    const qint64 time = row.dateKey % 1000000;
    const QString stamp = QStringLiteral("[%1:%2:%3] ")
                              .arg(time / 10000, 2, 10, QLatin1Char('0'))
                              .arg(time / 100 % 100, 2, 10, QLatin1Char('0'))
                              .arg(time % 100, 2, 10, QLatin1Char('0'));
    return stamp + (record ? MessageArchive::Attribute(record->node, "nick") : QString());
}

// A message index holds its day's row + 1, enough for parent() to work without a search. The third
// message of the first day has row 2 and id 1; without the + 1 the first day's messages would pass
// for day rows.
QModelIndex ArchiveView::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return row < int(m_days.size()) ? createIndex(row, column, kDayRowId) : QModelIndex();
    if (parent.internalId() != kDayRowId || parent.row() >= int(m_days.size()))
        return {};
    return row < m_days[size_t(parent.row())].count ? createIndex(row, column, quintptr(parent.row()) + 1)
                                                    : QModelIndex();
}

QModelIndex ArchiveView::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kDayRowId)
        return {};
    // Takes back the + 1 from index(). The parent is in column 0, the one column rowCount gives
    // children to.
    return createIndex(int(child.internalId() - 1), 0, kDayRowId);
}

int ArchiveView::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_days.size());
    if (parent.internalId() != kDayRowId || parent.column() != 0 || parent.row() >= int(m_days.size()))
        return 0;
    return m_days[size_t(parent.row())].count;
}

int ArchiveView::columnCount(const QModelIndex&) const {
    return 2;
}

// Finds the day first, from the row or from the internal id, and checks both positions against the
// lists, so an index beyond them yields an empty value instead of an access out of range.
QVariant ArchiveView::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const bool isDay = index.internalId() == kDayRowId;
    const int day = isDay ? index.row() : int(index.internalId() - 1);
    if (day >= int(m_days.size()))
        return {};
    if (role == IsDayRole)
        return isDay;
    if (isDay) {
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? DayText(m_days[size_t(day)]) : QVariant();
        case Qt::BackgroundRole:
            // Shading follows the row's parity and not the date, so removing a day changes it for
            // the days below.
            return day % 2 == 0 ? QVariant(ColourOf(kDayColour)) : QVariant();
        case ExpandedRole:
            // Just the newest day asks to be shown open.
            return day == 0;
        default:
            return {};
        }
    }
    const Day& d = m_days[size_t(day)];
    if (index.row() >= d.count)
        return {};
    // Rows within a day count from its first position: with first 5, row 2 of the day is
    // m_rows[7].
    const Row& row = m_rows[size_t(d.first + index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? MessageText(row) : QVariant();
    case ImageIndexRole:
        return index.column() == 0 ? QVariant(row.in ? kImageIn : kImageOut) : QVariant();
    case RecordIdRole:
        return row.id;
    default:
        return {};
    }
}

QVariant ArchiveView::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && (section == 0 || section == 1))
        return HeaderText(section);
    return {};
}

// Clears the focus before looking at the index, so an invalid or foreign one leaves nothing
// focused. A day row sets m_focusDay alone; a message sets both, and m_focusRow at -1 is what
// tells the two apart.
void ArchiveView::SetFocused(const QModelIndex& index) {
    m_focusDay = m_focusRow = -1;
    if (!index.isValid() || index.model() != this)
        return;
    if (index.internalId() == kDayRowId) {
        if (index.row() < int(m_days.size()))
            m_focusDay = index.row();
        return;
    }
    const int day = int(index.internalId() - 1);
    if (day < int(m_days.size()) && index.row() < m_days[size_t(day)].count) {
        m_focusDay = day;
        m_focusRow = index.row();
    }
}

QModelIndex ArchiveView::Focused() const {
    if (m_focusDay < 0)
        return {};
    return m_focusRow < 0 ? index(m_focusDay, 0) : index(m_focusRow, 0, index(m_focusDay, 0));
}

// The pointer leads into m_rows and holds until the next Fill or deletion.
const ArchiveView::Row* ArchiveView::FocusedRow() const {
    if (!MessageFocused())
        return nullptr;
    return &m_rows[size_t(m_days[size_t(m_focusDay)].first + m_focusRow)];
}

// Gives just the opening tag. Slots count from 1 and the three settings of a slot are found by
// offset: slot 4 reads FontName1 + 3, FontSize1 + 3 and FontColor1 + 3.
QString ArchiveView::FontOpening(int slot) const {
    const int k = slot - 1;
    return QStringLiteral("<font face=\"") +
           MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontName1 + k)) +
           QStringLiteral("\"  size=\"") +
           MarkupRenderer::EscapeAttribute(m_settings.GetSetting(SettingId::FontSize1 + k)) +
           QStringLiteral("\" color=\"") +
           MarkupRenderer::HtmlColor(m_settings.GetInt(SettingId::FontColor1 + k)) + QStringLiteral("\">");
}

QString ArchiveView::MessageHtml() const {
    const Row* row = FocusedRow();
    const MessageArchive::Record* record = row ? m_archive.Find(row->id) : nullptr;
    if (!record)
        return {};
    // The row within its day goes into both links, and LinkClicked compares it with the focused
    // row.
    const QString index = QString::number(m_focusRow);
    const QString who = MessageArchive::Attribute(record->node, "nick") + QStringLiteral(" { ") +
                        MessageArchive::Attribute(record->node, "ip") + QStringLiteral(" }");
    // Nick, address and text come from peers: the renderer escapes them. The date comes from the file.
    return QStringLiteral("<html><table border=0 width=100%><td align=\"center\">") + FontOpening(1) +
           QStringLiteral("<b>") + m_renderer.RenderMarkup(who, false) + QStringLiteral("<br>") +
           MarkupRenderer::EscapeHtml(MessageArchive::Attribute(record->node, "date")) +
           QStringLiteral("</font></td><td width=\"1\" valign=top><a href=\"") + kCopyLink + index +
           QStringLiteral("\"><img src=\"#ICON3\" border=\"0\" align=\"Middle\"></a>"
                          "</td><td width=\"1\" valign=top><a href=\"") +
           kDeleteLink + index +
           QStringLiteral("\"><img src=\"#ICON1\" border=\"0\" align=\"Middle\"></a></td></table><hr>") +
           FontOpening(4) + m_renderer.RenderMarkup(MessageArchive::Text(record->node), false) +
           QStringLiteral("</html>");
}

// Returns the message's stored text, not the rendered markup.
QString ArchiveView::FocusedText() const {
    const Row* row = FocusedRow();
    const MessageArchive::Record* record = row ? m_archive.Find(row->id) : nullptr;
    return record ? MessageArchive::Text(record->node).replace(u'\r', u'\n') : QString();
}

// Acts when the target has one of the two prefixes and the number after it equals the focused row:
// "#copymsg:3" copies while row 3 of a day is focused. A number that does not parse, or a
// different row, leaves the result as constructed.
ArchiveView::LinkResult ArchiveView::LinkClicked(const QString& target) {
    const auto indexIn = [&](const QString& prefix) {
        bool ok = false;
        const int n = target.startsWith(prefix) ? target.mid(prefix.size()).toInt(&ok) : -1;
        return ok && MessageFocused() && n == m_focusRow;
    };
    LinkResult result;
    if (indexIn(kCopyLink)) {
        result.kind = LinkResult::Copy;
        result.text = FocusedText();
    } else if (indexIn(kDeleteLink)) {
        result.kind = LinkResult::Deleted;
        result.focus = DeleteFocused();
    }
    return result;
}

// Removes the focused message from the archive and from the model, and returns the index to focus
// next: its day, or an invalid one if the day went too. With no message focused nothing is
// removed.
QModelIndex ArchiveView::DeleteFocused() {
    if (!MessageFocused())
        return Focused();
    const int day = m_focusDay;
    const int row = m_focusRow;
    Day& d = m_days[size_t(day)];
    // The record's id is read from the row, so this has to come before the row is erased.
    m_archive.RemoveRecord(m_rows[size_t(d.first + row)].id);

    beginRemoveRows(index(day, 0), row, row);
    m_rows.erase(m_rows.begin() + d.first + row);
    --d.count;
    // The later days' rows moved up by one in the flat list: first positions 0, 3, 5 become 0, 2,
    // 4 after a deletion in the first day. Left as they were, those days would show their
    // neighbours' messages.
    for (size_t i = size_t(day) + 1; i < m_days.size(); ++i)
        --m_days[i].first;
    endRemoveRows();

    // With the row cleared and the day kept, Focused() now gives the day row.
    m_focusRow = -1;
    if (d.count > 0) {
        // The day's caption contains the count, which has just dropped.
        Q_EMIT dataChanged(index(day, 0), index(day, 0));
        return Focused();
    }
    // An emptied day goes; the days after it change their shading.
    beginRemoveRows({}, day, day);
    // Ends the life of the reference d, so its count is checked before this point.
    m_days.erase(m_days.begin() + day);
    endRemoveRows();
    m_focusDay = -1;
    // The next day now sits at position day, so the repaint starts there; after the last day there
    // is nothing to repaint.
    if (day < int(m_days.size()))
        Q_EMIT dataChanged(index(day, 0), index(int(m_days.size()) - 1, 0));
    return {};
}
