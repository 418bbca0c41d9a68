/*
 * Shows the message board as a tree and keeps it in step with the core. The board's signals add,
 * refill or remove rows, which are found through m_rows by computer, so that map and the tree must
 * change together. Expanding a row builds an HTML view inside its child row, and collapsing takes
 * the view away again, so only open entries carry a document. Header clicks either open and close
 * rows here or go to the board, and the tree then waits for the board's signals.
 */
#include "ui/boardview.h"

#include "app/chatcore.h"
#include "chat/markuprenderer.h"
#include "settings/settingids.h"
#include "ui/chatpageview.h"
#include "ui/velkicons.h"
#include "ui/windowtexts.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// The time is kept apart from the row's text so the delegate can draw it in another font. The
// computer leads from a row back to its board entry.
constexpr int kTimeRole = Qt::UserRole;
constexpr int kComputerRole = Qt::UserRole + 1;
constexpr int kCatalogueShowAll = 73;
constexpr int kCatalogueHideAll = 74;
constexpr int kCatalogueEnabled = 75;
constexpr int kCatalogueDisabled = 76;
// The viewer's document and the room round it.
constexpr int kEntryExtraHeight = 18;

// A top-level row: the nick, and the time a fixed gap after the nick's text.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The child row holds the entry's view and no text of its own, so the standard painting
        // will do.
        if (index.parent().isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString nick = opt.text;
        const QString time = index.data(kTimeRole).toString();
        // With the text emptied, the style paints only the background, selection and focus; nick
        // and time are then drawn on top. Left in, the nick would be drawn twice.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect text = opt.widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        // The painter is shared with the rows painted after this one, so its pen and font must be
        // put back.
        painter->save();
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        QFont bold = opt.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, nick);
        // Measured in the bold font the nick is drawn with; the plain font would give a different
        // width. A nick 60 pixels wide puts the time 80 pixels from the left of the text.
        const int nickWidth = QFontMetrics(bold).horizontalAdvance(nick);
        painter->setFont(opt.font);
        painter->drawText(text.adjusted(nickWidth + BoardView::kTimeGap, 0, 0, 0),
                          Qt::AlignVCenter | Qt::AlignLeft, time);
        painter->restore();
    }
};

} // namespace

BoardView::BoardView(ChatCore& core, PictureCache& pictures, QWidget* parent)
    : QTreeWidget(parent), m_core(core), m_pictures(pictures) {
    setColumnCount(6);
    setRootIsDecorated(true);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new RowDelegate(this));
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    // A style may ask for wider sections than 22 pixels, and resizeSection cannot go below the
    // minimum.
    header()->setMinimumSectionSize(kColumnWidth);
    // Fixed columns cannot be dragged by the user, but UpdateHeader can still resize them. Column
    // 4 takes the width that is left.
    for (int column : {0, 1, 2, 3, 5})
        header()->setSectionResizeMode(column, QHeaderView::Fixed);
    header()->setSectionResizeMode(4, QHeaderView::Stretch);
    header()->setDefaultAlignment(Qt::AlignCenter);
    connect(header(), &QHeaderView::sectionClicked, this, &BoardView::HeaderClicked);
    connect(this, &QTreeWidget::itemExpanded, this, &BoardView::Expanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &BoardView::Collapsed);

    MessageBoard& board = m_core.board();
    connect(&board, &MessageBoard::entryUpdated, this,
            [this](int index, const Sender&) { EntryUpdated(index); });
    connect(&board, &MessageBoard::entryRemoved, this, &BoardView::EntryRemoved);
    connect(&board, &MessageBoard::reset, this, &BoardView::Rebuild);
    connect(&board, &MessageBoard::enabledChanged, this, &BoardView::UpdateHeader);
    // The board may already hold entries, for which no signal will come.
    Rebuild();
}

void BoardView::HeaderClicked(int column) {
    switch (column) {
    case MessageBoard::ExpandAll:
        ShowAllEntries(true);
        break;
    case MessageBoard::CollapseAll:
        ShowAllEntries(false);
        break;
    default:
        // Nothing is redrawn here: the tree changes when the board's signals arrive.
        m_core.board().TreeTabelaMesajeHeaderClick(column);
        break;
    }
}

void BoardView::ShowAllEntries(bool show) {
    // Opening and closing rows changes the height of the content, so the position is put back
    // afterwards, limited to the range the scroll bar then has.
    const int position = verticalScrollBar()->value();
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setExpanded(show);
    verticalScrollBar()->setValue(position);
}

QString BoardView::SortHint(const char* key, const QString& builtIn) const {
    return WindowTexts::Text(this, QStringLiteral("Sortaretabela1.Caption"),
                             QStringLiteral("Sortare mesaje")) +
           QStringLiteral(" ... ") + WindowTexts::Text(this, QLatin1String(key), builtIn);
}

void BoardView::Relabel() {
    UpdateHeader();
    // The hash order does not matter, as each row is refilled in place. A row whose computer the
    // board does not know is left alone.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (const int index = m_core.board().IndexOf(it.key()); index >= 0)
            FillRow(it.value(), index);
}

void BoardView::UpdateHeader() {
    const Catalogue& catalogue = m_core.catalogue();
    const MessageBoard& board = m_core.board();
    QTreeWidgetItem* head = headerItem();
    const bool on = board.Enabled();
    // One element per column, in column order. The null icon marks column 4, which gets the
    // board's caption after the loop.
    const struct {
        const char* icon;
        QString hint;
    } columns[] = {
        {"board-expand", catalogue(kCatalogueShowAll)},
        {"board-collapse", catalogue(kCatalogueHideAll)},
        {"sort-date", SortHint("dupadata1.Caption", QStringLiteral("dupa data"))},
        {"sort-name", SortHint("dupanume1.Caption", QStringLiteral("dupa nume"))},
        {nullptr, QString()},
        {on ? "board-on" : "board-off", catalogue(on ? kCatalogueEnabled : kCatalogueDisabled)},
    };
    for (int column = 0; column < 6; ++column) {
        if (columns[column].icon) {
            head->setIcon(column, VelkIcons::Named(columns[column].icon));
            head->setText(column, QString());
        }
        head->setToolTip(column, columns[column].hint);
        // The sorted column is 37 pixels wide and the others 22, so the width shows the order in
        // force. Column 4 stretches and is not sized by hand.
        if (column != 4)
            header()->resizeSection(column, column == board.SortColumn() ? kSortColumnWidth : kColumnWidth);
    }
    head->setText(4, board.Caption());
}

void BoardView::Rebuild() {
    const int position = verticalScrollBar()->value();
    // The views are hidden and detached while their rows still exist; clear() then deletes the
    // rows. The map must be emptied with them, or it would keep pointers to deleted items.
    for (int i = 0; i < topLevelItemCount(); ++i)
        Collapsed(topLevelItem(i));
    clear();
    m_rows.clear();
    const MessageBoard& board = m_core.board();
    for (int i = 0; i < board.Count(); ++i) {
        auto* row = new QTreeWidgetItem(this);
        // Spanning takes effect only for an item already in a tree, hence the parent in the
        // constructor. Both rows then cross all six columns.
        row->setFirstColumnSpanned(true);
        auto* child = new QTreeWidgetItem(row);
        child->setFirstColumnSpanned(true);
        // Enabled but not selectable, so the selection can only rest on an author's row.
        child->setFlags(Qt::ItemIsEnabled);
        FillRow(row, i);
        m_rows.insert(board.Entry(i).computer, row);
    }
    UpdateRowColours();
    UpdateHeader();
    verticalScrollBar()->setValue(position);
}

// Expects a valid board index. The row's own place in the tree plays no part, so callers may find
// the row by computer.
void BoardView::FillRow(QTreeWidgetItem* row, int index) {
    const MessageBoard& board = m_core.board();
    const TMesajTabela& entry = board.Entry(index);
    row->setText(0, entry.nick);
    row->setData(0, kTimeRole, board.RowTime(index));
    row->setData(0, kComputerRole, entry.computer);
}

QTreeWidgetItem* BoardView::Row(const QString& computer) const {
    return m_rows.value(computer);
}

ChatPageView* BoardView::EntryView(const QString& computer) const {
    QTreeWidgetItem* row = Row(computer);
    if (!row || !row->isExpanded() || row->childCount() == 0)
        return nullptr;
    return qobject_cast<ChatPageView*>(itemWidget(row->child(0), 0));
}

void BoardView::EntryUpdated(int index) {
    const TMesajTabela& entry = m_core.board().Entry(index);
    QTreeWidgetItem* row = Row(entry.computer);
    // A first entry from this computer gets a row after the existing ones, entered in the map
    // before it is filled.
    if (!row) {
        row = new QTreeWidgetItem(this);
        row->setFirstColumnSpanned(true);
        auto* child = new QTreeWidgetItem(row);
        child->setFirstColumnSpanned(true);
        child->setFlags(Qt::ItemIsEnabled);
        m_rows.insert(entry.computer, row);
        UpdateRowColours();
    }
    FillRow(row, index);
    // A collapsed entry has no view to refresh; its text is fetched when it is next expanded. New
    // text may need another height, so an open one is fitted again.
    if (ChatPageView* view = EntryView(entry.computer)) {
        view->Reload(m_core.board().EntryHtml(index));
        FitEntryView(row);
    }
    UpdateHeader();
}

void BoardView::EntryRemoved(const QString& computer) {
    // Taken out of the map first, so no pointer outlives the row. An unknown computer gives null,
    // and deleting null does nothing.
    QTreeWidgetItem* row = m_rows.take(computer);
    if (row)
        Collapsed(row);
    delete row;
    // The rows below have moved up by one, so their colours swap.
    UpdateRowColours();
    UpdateHeader();
}

void BoardView::UpdateRowColours() {
    const QBrush alternate(QColor(MarkupRenderer::HtmlColor(kAlternateColour)));
    // Rows 1, 3, 5 and so on are tinted. The others get an empty brush, which clears a tint left
    // from an earlier position.
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setBackground(0, i % 2 ? alternate : QBrush());
}

void BoardView::Expanded(QTreeWidgetItem* row) {
    const int index = m_core.board().IndexOf(row->data(0, kComputerRole).toString());
    if (index < 0 || row->childCount() == 0)
        return;
    // Created without a parent; setItemWidget hands it to the tree, which deletes it when it is
    // removed.
    auto* view = new ChatPageView(m_core.SmileDir(), m_pictures);
    Settings& settings = m_core.settings();
    constexpr int kBackgroundSlot = 9;
    // Colour slots count from 1, so slot 9 is the key FontColor1 + 8. Both settings are read again
    // at each expansion.
    view->SetLook(
        QColor(MarkupRenderer::HtmlColor(settings.GetInt(SettingId::FontColor1 + kBackgroundSlot - 1))),
        settings.GetBool(SettingId::ShowAnimatedSmile));
    view->setFrameShape(QFrame::NoFrame);
    // The view is made as tall as its content, so the tree does the vertical scrolling; only
    // content too wide for the row needs a bar of its own.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->Reload(m_core.board().EntryHtml(index));
    connect(view, &ChatPageView::linkClicked, this, &BoardView::linkClicked);
    // The view handles its own context menu events, so they would not reach the tree's handler
    // without this.
    connect(view, &ChatPageView::contextMenuWanted, this, &BoardView::contextMenuWanted);
    setItemWidget(row->child(0), 0, view);
    FitEntryView(row);
}

void BoardView::Collapsed(QTreeWidgetItem* row) {
    if (row->childCount() > 0) {
        // The view goes later (deleteLater); it must not show in the meantime.
        if (QWidget* view = itemWidget(row->child(0), 0))
            view->hide();
        removeItemWidget(row->child(0), 0);
        // An invalid size returns the row to its default height, so the closed entry's height is
        // not kept. Rebuild also calls this for rows never opened, where there is no view and
        // nothing to hide.
        row->child(0)->setSizeHint(0, QSize());
    }
}

void BoardView::FitEntryView(QTreeWidgetItem* row) {
    auto* view = qobject_cast<ChatPageView*>(itemWidget(row->child(0), 0));
    if (!view)
        return;
    // Lines still waiting in the view would be missing from the measured height.
    view->Flush();
    // The child row starts two indentations in; the view lays the entry out at the width it gets there.
    const int width = qMax(100, viewport()->width() - 2 * indentation());
    // The height depends on where the lines wrap, so the width is set first. A viewport of 500
    // with an indentation of 20 gives 460; one of 120 would give 80 and is held at 100.
    view->document()->setTextWidth(width);
    const int height = int(view->document()->size().height()) + kEntryExtraHeight;
    // The tree sizes a row by its widget's own hint within the widget's bounds: the bounds decide.
    view->setFixedHeight(height);
    row->child(0)->setSizeHint(0, QSize(width, height));
}

void BoardView::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    // A new width wraps the text differently, so open entries are measured again. Collapsed ones
    // are measured when they open.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isExpanded())
            FitEntryView(topLevelItem(i));
}

void BoardView::contextMenuEvent(QContextMenuEvent* event) {
    // Screen coordinates, as the entry views send them, so one receiver can serve both.
    Q_EMIT contextMenuWanted(event->globalPos());
}
