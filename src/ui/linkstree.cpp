/*
 * Shows the renderer's links as a flat list and uses the header sections as push buttons. Clicks
 * on the header go to the neighbourhood object, and the list itself is never edited here: it is
 * rebuilt by Reload() when the renderer reports a change. The collect picture follows the same
 * pattern through ApplyCollectButton(). The constructor connects the signals first and then calls
 * both once, so the panel starts with the present state.
 */
#include "ui/linkstree.h"

#include "app/chatcore.h"
#include "ui/nettree.h"
#include "ui/velkicons.h"
#include "ui/windowtexts.h"

#include <QHeaderView>

namespace {

constexpr int kButtonWidth = 24;

} // namespace

LinksTree::LinksTree(ChatCore& core, QWidget* parent) : QTreeWidget(parent), m_core(core) {
    setColumnCount(ColumnCount);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(16, 16));
    // The button columns show only their pictures.
    setHeaderLabels({QStringLiteral("Linkuri"), QString(), QString(), QString()});
    QTreeWidgetItem* head = headerItem();
    head->setIcon(AddColumn, VelkIcons::Named("link-add"));
    head->setIcon(DeleteColumn, VelkIcons::Named("link-delete"));
    ApplyTexts();
    QHeaderView* bar = header();
    // By default the last section takes up the spare width. That would widen the delete button,
    // while here the link column has to take it.
    bar->setStretchLastSection(false);
    bar->setSectionsClickable(true);
    bar->setSectionResizeMode(LinkColumn, QHeaderView::Stretch);
    for (int column : {CollectColumn, AddColumn, DeleteColumn}) {
        bar->setSectionResizeMode(column, QHeaderView::Fixed);
        bar->resizeSection(column, kButtonWidth);
    }
    connect(bar, &QHeaderView::sectionClicked, this, &LinksTree::HeaderClicked);
    // openLink is set from outside and may still be empty, in which case a double click does
    // nothing.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (!item || !openLink)
            return;
        const QString link = item->text(LinkColumn);
        // "www." links are web pages, as in chat.
        openLink(link.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                     ? QStringLiteral("http://") + link
                     : link);
    });
    connect(&m_core.renderer(), &MarkupRenderer::linksChanged, this, &LinksTree::Reload);
    connect(&m_core.neighbourhood(), &Neighbourhood::linkCollectionChanged, this,
            &LinksTree::ApplyCollectButton);
    connect(&m_core, &ChatCore::windowSettingsLoaded, this, &LinksTree::ApplyCollectButton);
    ApplyCollectButton();
    Reload();
}

void LinksTree::HeaderClicked(int column) {
    Neighbourhood& net = m_core.neighbourhood();
    switch (column) {
    case CollectColumn:
        net.ToggleLinkCollection();
        break;
    case AddColumn:
        net.AskNewLink();
        break;
    case DeleteColumn:
        // The selection is handed over as link texts, not rows, and may be empty.
        net.DeleteLinks(SelectedLinks());
        break;
    default:
        break;
    }
}

QStringList LinksTree::SelectedLinks() const {
    QStringList links;
    for (const QTreeWidgetItem* item : selectedItems())
        links << item->text(LinkColumn);
    return links;
}

// Sets the caption and hints again from the window's texts, with the Romanian wording passed along
// for each. It touches only the header, so it can be repeated without disturbing rows or
// selection.
void LinksTree::ApplyTexts() {
    QTreeWidgetItem* head = headerItem();
    head->setText(LinkColumn,
                  WindowTexts::Text(this, QStringLiteral("pnlLinks.Caption"), QStringLiteral("Linkuri")));
    head->setToolTip(CollectColumn, WindowTexts::Text(this, QStringLiteral("ButtonScanFtp.Hint"),
                                                      QStringLiteral("Colecteaza linkurile din chat")));
    head->setToolTip(AddColumn, WindowTexts::Text(this, QStringLiteral("ButtonAddFtp.Hint"),
                                                  QStringLiteral("Adauga link")));
    head->setToolTip(DeleteColumn, WindowTexts::Text(this, QStringLiteral("ButtonDelFtp.Hint"),
                                                     QStringLiteral("Sterge linkurile selectate")));
}

void LinksTree::ApplyCollectButton() {
    headerItem()->setIcon(CollectColumn, NetTree::ImageIcon(m_core.neighbourhood().LinkCollectionImage()));
}

void LinksTree::Reload() {
    // Rows are thrown away and made anew, so the selection is remembered by text. A link that is
    // gone drops out of it, and rows with equal text are selected together.
    const QStringList selected = SelectedLinks();
    clear();
    for (const QString& link : m_core.renderer().Links()) {
        auto* item = new QTreeWidgetItem({link});
        item->setToolTip(LinkColumn, PlainTip(link));
        // The row has to be in the tree before it can be spanned or selected, as both are kept by
        // the view. Spanning lets the link run under the narrow button columns.
        addTopLevelItem(item);
        item->setFirstColumnSpanned(true);
        item->setSelected(selected.contains(link));
    }
}
