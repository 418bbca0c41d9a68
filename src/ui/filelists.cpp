/*
 * Shows the core's inbox and outbox as two lists on tabs and turns menu choices and double clicks
 * into calls on the core. Data flows one way: a click changes the core, whose signals then refill
 * a list or update one inbox row, so the click handlers leave the rows alone. Inbox rows carry
 * their entry's id, while outbox rows are matched by position and must keep the order of
 * Entries(). Download windows are kept in a map by entry id, from which a window is removed when
 * it is destroyed.
 */
#include "ui/filelists.h"

#include "app/chatcore.h"
#include "files/fileoffers.h"
#include "files/transferprogress.h"
#include "ui/inboxprogressdelegate.h"
#include "ui/tprimescfileform.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Column 0 of an inbox row holds the entry's id under this role; it is the row's only link to its
// entry.
constexpr int kIdRole = Qt::UserRole;

QIcon KindIcon(int kind) {
    return QIcon(kind == 2 ? QStringLiteral(":/icons/picture.png") : QStringLiteral(":/icons/send-file.png"));
}

QTreeWidget* NewList(const QStringList& headers) {
    auto* list = new QTreeWidget;
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    // Without this policy customContextMenuRequested is not emitted and the menus would not open.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->header()->setStretchLastSection(true);
    return list;
}

} // namespace

FileLists::FileLists(ChatCore& core, QTabWidget& tabs, QObject* parent)
    : QObject(parent), m_core(core), m_tabs(tabs) {
    m_inboxTree = NewList({QStringLiteral("Fisier"), QStringLiteral("De la"), QStringLiteral("Dimensiune")});
    m_inboxTree->setObjectName(QStringLiteral("InboxTree"));
    m_inboxTree->setItemDelegate(new InboxProgressDelegate(m_inboxTree));
    m_outboxTree = NewList({QStringLiteral("Fisier"), QStringLiteral("Catre")});
    m_outboxTree->setObjectName(QStringLiteral("OutboxTree"));
    // Pages already on the tab widget are removed, so the inbox gets index 0 and the outbox index
    // 1; the refills set their captions by these numbers.
    m_tabs.clear();
    m_tabs.addTab(m_inboxTree, QString());
    m_tabs.addTab(m_outboxTree, QString());
    m_inboxMenu = new QMenu(m_inboxTree);
    m_outboxMenu = new QMenu(m_outboxTree);

    // Pairs the new action with its handler for the loop below. The handlers are all member
    // functions of one signature, so the pairs share a type and fit one braced list. The object
    // name is what InboxMenu() and OutboxMenu() look the action up by.
    auto add = [](QMenu* menu, const char* name, const QString& caption, const QString& icon, auto slot) {
        QAction* action =
            menu->addAction(icon.isEmpty() ? QIcon() : QIcon(QStringLiteral(":/icons/") + icon), caption);
        action->setObjectName(QLatin1String(name));
        return std::pair{action, slot};
    };
    for (auto [action, slot] :
         {add(m_inboxMenu, "Download1", QStringLiteral("&Download"), QStringLiteral("send-file.png"),
              &FileLists::DownloadClick),
          add(m_inboxMenu, "DeleteFile1", QStringLiteral("&Sterge"), QStringLiteral("icon1-delete.png"),
              &FileLists::DeleteFile1Click),
          add(m_inboxMenu, "DeleteAll", QStringLiteral("Sterge &tot"), {}, &FileLists::DeleteAllClick),
          add(m_inboxMenu, "ExploreInbox1", QStringLiteral("&Explore Inbox"), QStringLiteral("explore.png"),
              &FileLists::OpenInboxClick),
          add(m_outboxMenu, "CancelFile", QStringLiteral("&Anuleaza"), QStringLiteral("icon1-delete.png"),
              &FileLists::CancelFileClick),
          add(m_outboxMenu, "CancelAllFiles", QStringLiteral("Anuleaza &tot"), {},
              &FileLists::CancelAllFilesClick)})
        connect(action, &QAction::triggered, this, slot);

    connect(m_inboxTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { InboxMenu()->popup(m_inboxTree->viewport()->mapToGlobal(pos)); });
    connect(m_outboxTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OutboxMenu()->popup(m_outboxTree->viewport()->mapToGlobal(pos)); });
    connect(m_inboxTree, &QTreeWidget::itemDoubleClicked, this, [this] { DownloadClick(); });

    // changed rebuilds the whole list, while entryChanged touches one row, so that progress does
    // not disturb the selection.
    connect(&m_core.inbox(), &Inbox::changed, this, &FileLists::RefillInbox);
    connect(&m_core.inbox(), &Inbox::entryChanged, this, &FileLists::UpdateInboxRow);
    connect(&m_core.outbox(), &Outbox::changed, this, &FileLists::RefillOutbox);
    RefillInbox();
    RefillOutbox();
}

FileLists::~FileLists() {
    // A window outlives nothing it reports to: close the open ones (which cancels their downloads).
    // A closing window takes itself off the map, so the map is emptied first.
    const QList<QPointer<TPrimescFileForm>> windows = m_windows.values();
    m_windows.clear();
    for (const QPointer<TPrimescFileForm>& window : windows)
        delete window.data();
}

QTreeWidgetItem* FileLists::InboxItem(quint64 id) const {
    // An entry without a row gives nullptr, which UpdateInboxRow() ignores.
    for (int i = 0; i < m_inboxTree->topLevelItemCount(); ++i)
        if (m_inboxTree->topLevelItem(i)->data(0, kIdRole).toULongLong() == id)
            return m_inboxTree->topLevelItem(i);
    return nullptr;
}

quint64 FileLists::FocusedInboxId() const {
    const QTreeWidgetItem* item = m_inboxTree->currentItem();
    // 0 stands for no focused row; the menu and the click handlers test for it.
    return item ? item->data(0, kIdRole).toULongLong() : 0;
}

TPrimescFileForm* FileLists::Window(quint64 id) const {
    // An unknown id yields an empty QPointer, and so nullptr.
    return m_windows.value(id).data();
}

void FileLists::RefillInbox() {
    // Clearing deletes the items, so the focus is remembered by id and finds its entry again even
    // if it moved. If the entry is gone, no row is selected here.
    const quint64 focused = FocusedInboxId();
    m_inboxTree->clear();
    for (const InboxEntry& entry : m_core.inbox().Entries()) {
        auto* item = new QTreeWidgetItem(m_inboxTree);
        // The id must be set before UpdateInboxItem(), which reads it back to find the entry.
        item->setData(0, kIdRole, entry.id);
        UpdateInboxItem(item);
        if (entry.id == focused)
            m_inboxTree->setCurrentItem(item);
    }
    m_tabs.setTabText(0, m_core.fileOffers().InboxCaption());
}

void FileLists::UpdateInboxRow(quint64 id) {
    if (QTreeWidgetItem* item = InboxItem(id))
        UpdateInboxItem(item);
}

void FileLists::UpdateInboxItem(QTreeWidgetItem* item) {
    const InboxEntry* entry = m_core.inbox().Find(item->data(0, kIdRole).toULongLong());
    // The entry may have left the inbox already; the row then stays as it is.
    if (!entry)
        return;
    item->setText(0, QString::fromUtf8(entry->name));
    item->setText(1, entry->nick);
    item->setText(2, TransferProgress::SizeText(entry->size, 2));
    // The inbox keeps the kind as a character and KindIcon() takes a number: '2' becomes 2,
    // anything else 1.
    item->setIcon(0, KindIcon(entry->kind == '2' ? 2 : 1));
    // The open window shows as the row's second image.
    item->setIcon(1, entry->windowOpen ? QIcon(QStringLiteral(":/icons/send.png")) : QIcon());
    item->setData(0, InboxProgressDelegate::kPercentRole, entry->percent);
    // The hint is escaped before its line breaks become tags; the other way round the tags would
    // be escaped too and show as text.
    const QString hint = InboxHint(entry->id);
    for (int column = 0; column < 3; ++column)
        item->setToolTip(column, hint.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
}

QString FileLists::InboxHint(quint64 id) const {
    const InboxEntry* entry = m_core.inbox().Find(id);
    if (!entry)
        return {};
    const Catalogue& text = m_core.catalogue();
    return text(50) + entry->nick + QStringLiteral(" {") + entry->computer + QStringLiteral(" | ") +
           entry->ip + QStringLiteral("}\n") + text(51) + TransferProgress::SizeText(entry->size, 2) +
           QLatin1Char('\n') + text(52) + entry->arrived + QStringLiteral("  ");
}

QString FileLists::OutboxHint(int index, int width) const {
    const std::vector<OutboxEntry> entries = m_core.outbox().Entries();
    // Any index outside the list, such as the -1 of a missing row, gives an empty hint.
    if (index < 0 || index >= int(entries.size()))
        return {};
    const OutboxEntry& entry = entries[size_t(index)];
    // Cutting in the middle keeps both the start of the path and the file name at its end
    // readable.
    const QString path = QFontMetrics(m_outboxTree->font()).elidedText(entry.path, Qt::ElideMiddle, width);
    return path + QStringLiteral("  \n") + entry.nicks + QStringLiteral(" {") + entry.ips +
           QStringLiteral("} ");
}

void FileLists::RefillOutbox() {
    // Outbox rows have no id, so the focus is kept by position. With row 2 focused and three rows
    // left, row 2 is selected again; with two left, none is.
    const int focused =
        m_outboxTree->currentItem() ? m_outboxTree->indexOfTopLevelItem(m_outboxTree->currentItem()) : -1;
    m_outboxTree->clear();
    const std::vector<OutboxEntry> entries = m_core.outbox().Entries();
    for (int i = 0; i < int(entries.size()); ++i) {
        auto* item = new QTreeWidgetItem(m_outboxTree, {entries[size_t(i)].name, entries[size_t(i)].nicks});
        item->setIcon(0, KindIcon(entries[size_t(i)].kind));
        // A viewport that is still narrow, as before the first layout, would cut the path to
        // almost nothing, hence at least 200 pixels.
        const QString hint = OutboxHint(i, std::max(m_outboxTree->viewport()->width(), 200));
        for (int column = 0; column < 2; ++column)
            item->setToolTip(column, hint.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
    }
    if (focused >= 0 && focused < m_outboxTree->topLevelItemCount())
        m_outboxTree->setCurrentItem(m_outboxTree->topLevelItem(focused));
    m_tabs.setTabText(1, m_core.fileOffers().OutboxCaption());
}

QMenu* FileLists::InboxMenu() {
    const bool focused = FocusedInboxId() != 0;
    // findChild() results are used unchecked, so these names must match the ones given in the
    // constructor.
    m_inboxMenu->findChild<QAction*>(QStringLiteral("Download1"))->setEnabled(focused);
    m_inboxMenu->findChild<QAction*>(QStringLiteral("DeleteFile1"))->setEnabled(focused);
    m_inboxMenu->findChild<QAction*>(QStringLiteral("DeleteAll"))->setEnabled(m_core.inbox().Count() > 0);
    return m_inboxMenu;
}

QMenu* FileLists::OutboxMenu() {
    m_outboxMenu->findChild<QAction*>(QStringLiteral("CancelFile"))
        ->setEnabled(m_outboxTree->currentItem() != nullptr);
    m_outboxMenu->findChild<QAction*>(QStringLiteral("CancelAllFiles"))
        ->setEnabled(m_core.outbox().Count() > 0);
    return m_outboxMenu;
}

void FileLists::DownloadClick() {
    const quint64 id = FocusedInboxId();
    if (!id)
        return;
    // An existing window is never doubled: a visible one is restored and raised, a hidden one is
    // left as it is.
    if (TPrimescFileForm* window = Window(id)) {
        if (window->isVisible()) {
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
        return;
    }
    auto* window = new TPrimescFileForm(m_core, id);
    // The window is registered before it opens, so Window() finds it from then on. Its destruction
    // takes the id off the map, after which the entry can be opened again.
    m_windows.insert(id, window);
    connect(window, &QObject::destroyed, this, [this, id] { m_windows.remove(id); });
    window->Open();
}

void FileLists::DeleteFile1Click() {
    if (const quint64 id = FocusedInboxId())
        m_core.fileOffers().DeleteInboxEntry(id);
}

void FileLists::DeleteAllClick() {
    m_core.fileOffers().DeleteAllClick();
}

void FileLists::OpenInboxClick() {
    m_core.OpenDocument(m_core.InboxDir());
}

void FileLists::CancelFileClick() {
    // The row's position is passed as the outbox index, which holds because RefillOutbox() adds
    // one row per entry in order.
    if (QTreeWidgetItem* item = m_outboxTree->currentItem())
        m_core.outbox().Cancel(m_outboxTree->indexOfTopLevelItem(item));
}

void FileLists::CancelAllFilesClick() {
    m_core.outbox().CancelAll();
}
