/*
 * Shows the private message archive as a tree of days and messages, with the focused message as a
 * page below. ArchiveView is both the tree's model and the keeper of the filters: the header menus
 * change a filter there and then call Refill, which rebuilds the tree. Moving the current row asks
 * the model for the message's HTML, and a clicked link goes back to the model, which may delete
 * the message and name the row to focus next. Both menu commands share one window through
 * OpenWindow, and its place and splitter position are kept in the settings.
 */
#include "ui/tformarhivamesaje.h"

#include "app/chatcore.h"
#include "settings/settingids.h"
#include "ui/chatpageview.h"
#include "ui/picturecache.h"
#include "ui/velkicons.h"
#include "ui/windowtexts.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// WindowsSettings/MessageArchiveWnd: Top, Left, Width, Height, Position.
constexpr int kGeometryTop = 700;
constexpr int kGeometryLeft = 701;
constexpr int kGeometryWidth = 702;
constexpr int kGeometryHeight = 703;
constexpr int kGeometryPosition = 704;
constexpr int kBackgroundSlot = 9;

// The one window. The pointer clears itself when the window is deleted, which closing does, so the
// next command creates a new one.
QPointer<TFormArhivaMesaje>& OpenWindow() {
    static QPointer<TFormArhivaMesaje> window;
    return window;
}

// Peer names in menus: an "&" is a character, not a shortcut mark.
QString MenuText(const QString& text) {
    // replace works in place, hence the copy. "A&B" becomes "A&&B", which a menu draws as "A&B".
    return QString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Draws the received and sent marks the model names by their image numbers.
class ArchiveRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant image = index.data(ArchiveView::ImageIndexRole);
        // Rows for which the model gives no image number keep the plain look.
        if (!image.isValid())
            return;
        // Loaded at the first row drawn, when the application object is sure to exist, and then
        // shared by all rows.
        static const QIcon in = VelkIcons::Named("private-message");
        static const QIcon out = VelkIcons::Named("send");
        // Any number other than kImageIn is drawn as sent.
        option->icon = image.toInt() == ArchiveView::kImageIn ? in : out;
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }
};

} // namespace

TFormArhivaMesaje* TFormArhivaMesaje::Instance() {
    return OpenWindow().data();
}

TFormArhivaMesaje* TFormArhivaMesaje::PrivateArchive1Click(ChatCore& core, QWidget* parent) {
    TFormArhivaMesaje* window = OpenWindow().data();
    if (!window) {
        window = new TFormArhivaMesaje(core, parent);
        OpenWindow() = window;
    }
    // Also brings back a minimised window. A hidden or new one gets its rows through showEvent, so
    // there is no Refill here.
    window->showNormal();
    window->raise();
    window->activateWindow();
    return window;
}

TFormArhivaMesaje* TFormArhivaMesaje::PrivateArchive3Click(ChatCore& core, QWidget* parent,
                                                           const QString& nick, const QString& computer) {
    TFormArhivaMesaje* window = OpenWindow().data();
    // Has to be read before PrivateArchive1Click shows the window, or a new window would count as
    // already up and be filled twice.
    const bool wasVisible = window && window->isVisible();
    if (!window) {
        window = new TFormArhivaMesaje(core, parent);
        OpenWindow() = window;
    }
    // Set before the window is shown, because the Refill in showEvent uses the filter it finds.
    window->m_view.SetUserFilter(nick, computer);
    // A window already up shows the new filter now; one coming up fills when shown.
    if (wasVisible)
        window->Refill();
    return PrivateArchive1Click(core, parent);
}

TFormArhivaMesaje::TFormArhivaMesaje(ChatCore& core, QWidget* parent)
    : QWidget(parent, Qt::Window), m_core(core),
      m_view(core.archive(), core.renderer(), core.settings(), core.catalogue()) {
    setObjectName(QStringLiteral("ArhivaMesajeForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Arhiva mesaje private"));
    // Created before the viewer, which takes it by reference.
    m_pictures = new PictureCache(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    m_tree = new QTreeView(m_splitter);
    m_tree->setObjectName(QStringLiteral("VTMessages"));
    m_tree->setModel(&m_view);
    m_tree->setItemDelegate(new ArchiveRowDelegate(m_tree));
    // Lets the tree measure one row instead of every row, which counts in a long archive.
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    // A click on a header opens its filter menu; it does not sort.
    m_tree->header()->setSectionsClickable(true);
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->setStretchLastSection(true);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_tree->header()->setMinimumSectionSize(120);
    m_tree->header()->resizeSection(0, 200);
    connect(m_tree->header(), &QHeaderView::sectionClicked, this, &TFormArhivaMesaje::ShowHeaderMenu);
    // The selection model comes with setModel, so this connection must be made after it.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });

    m_viewer = new ChatPageView(core.SmileDir(), *m_pictures, m_splitter);
    m_viewer->setObjectName(QStringLiteral("htmlLiteArhiva"));
    // Slots count from 1, so slot 9 is the setting FontColor1 + 8.
    m_viewer->SetLook(QColor(MarkupRenderer::HtmlColor(
                          core.settings().GetInt(SettingId::FontColor1 + kBackgroundSlot - 1))),
                      core.settings().GetBool(SettingId::ShowAnimatedSmile));
    QFont font(QStringLiteral("Tahoma"));
    m_viewer->document()->setDefaultFont(font);
    m_viewer->hide();
    connect(m_viewer, &ChatPageView::linkClicked, this,
            [this](const QString& target, Qt::KeyboardModifiers) { OnLinkClicked(target); });
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // Done while the window is still hidden, so the moves and resizes it causes are not written
    // back to the settings.
    RestoreGeometry();
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { StoreGeometry(); });
    auto* texts = new WindowTexts(core.language(), {QStringLiteral("ArhivaMesajeForm")}, this);
    ApplyDirectionCaptions(*texts);
    // New texts change the captions at once. The rows are rebuilt only in a visible window, as a
    // hidden one fills when shown.
    connect(texts, &WindowTexts::relabelled, this, [this, texts] {
        ApplyDirectionCaptions(*texts);
        if (isVisible())
            Refill();
    });
}

void TFormArhivaMesaje::ApplyDirectionCaptions(const WindowTexts& texts) {
    // The direction menu's items in order: all, received, sent.
    m_view.SetDirectionCaptions(
        texts.Text(QStringLiteral("FilterType1.Caption"), QStringLiteral("Toate mesajele")),
        texts.Text(QStringLiteral("FilterType2.Caption"), QStringLiteral("Mesajele primite")),
        texts.Text(QStringLiteral("FilterType3.Caption"), QStringLiteral("Mesajele trimise")));
}

TFormArhivaMesaje::~TFormArhivaMesaje() = default;

void TFormArhivaMesaje::RestoreGeometry() {
    Settings& settings = m_core.settings();
    resize(settings.GetInt(kGeometryWidth), settings.GetInt(kGeometryHeight));
    move(settings.GetInt(kGeometryLeft), settings.GetInt(kGeometryTop));
    const int position = settings.GetInt(kGeometryPosition);
    // The position is the height of the upper pane: a window 600 high with position 400 gives 400
    // and 200. A position beyond the window's height gives the lower pane 0 instead of a negative
    // size.
    m_splitter->setSizes({position, qMax(0, height() - position)});
}

void TFormArhivaMesaje::StoreGeometry() {
    Settings& settings = m_core.settings();
    // x() and y() include the window frame while width() and height() leave it out, just as move()
    // and resize() take them, so the window does not drift from one opening to the next.
    settings.SetSetting(kGeometryTop, y());
    settings.SetSetting(kGeometryLeft, x());
    settings.SetSetting(kGeometryWidth, width());
    settings.SetSetting(kGeometryHeight, height());
    settings.SetSetting(kGeometryPosition, m_tree->height());
}

void TFormArhivaMesaje::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored.
    // Refilling then would lose the open message and the expanded days.
    if (!event->spontaneous())
        Refill();
}

void TFormArhivaMesaje::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Events that come before the window is visible are part of setting it up and save nothing.
    if (isVisible())
        StoreGeometry();
}

void TFormArhivaMesaje::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible())
        StoreGeometry();
}

void TFormArhivaMesaje::closeEvent(QCloseEvent* event) {
    // Stored while the window is still up and the tree has its real height.
    StoreGeometry();
    QWidget::closeEvent(event);
}

void TFormArhivaMesaje::Refill() {
    m_view.Fill();
    // The rows are new, so the message shown may no longer be among them.
    m_viewer->hide();
    // The day count is tested first, so an empty archive has no row asked for. Only the first day
    // is opened here, and only if the model marks it expanded.
    if (m_view.DayCount() > 0 && m_view.data(m_view.index(0, 0), ArchiveView::ExpandedRole).toBool())
        m_tree->expand(m_view.index(0, 0));
}

void TFormArhivaMesaje::OnCurrentChanged(const QModelIndex& current) {
    // The current cell may lie in any column, so the model is given the first one of its row. With
    // no current row the index is invalid.
    m_view.SetFocused(current.siblingAtColumn(0));
    if (!m_view.MessageFocused()) {
        m_viewer->hide();
        return;
    }
    // The viewer ends a table only at the end of a row it saw begin; without one the text below the
    // table would go into its last cell.
    QString html = m_view.MessageHtml();
    // Here "...width=100%><td>" becomes "...width=100%><tr><td>", and the replacement below adds
    // the matching "</tr>". The two belong together and rely on the exact text the model writes; a
    // table that already has its row does not match and stays as it is.
    html.replace(QLatin1String("<table border=0 width=100%><td"),
                 QLatin1String("<table border=0 width=100%><tr><td"));
    html.replace(QLatin1String("</td></table><hr>"), QLatin1String("</td></tr></table><hr>"));
    m_viewer->Reload(html);
    m_viewer->show();
}

void TFormArhivaMesaje::OnLinkClicked(const QString& target) {
    const ArchiveView::LinkResult result = m_view.LinkClicked(target);
    switch (result.kind) {
    case ArchiveView::LinkResult::Copy:
        QGuiApplication::clipboard()->setText(result.text);
        break;
    case ArchiveView::LinkResult::Deleted:
        // The model names the row to focus after a deletion; an invalid index means there is none.
        if (result.focus.isValid())
            m_tree->setCurrentIndex(result.focus);
        else
            m_tree->selectionModel()->clearCurrentIndex();
        // Called directly as well, because currentChanged is not sent when the current index is
        // already the wanted one, and the viewer would keep the deleted message.
        OnCurrentChanged(m_tree->currentIndex());
        break;
    default:
        break;
    }
}

void TFormArhivaMesaje::FillUserMenu(QMenu* menu) {
    menu->clear();
    // Each action holds its own copy of the item, since it runs after this loop has ended.
    for (const ArchiveView::UserItem& item : m_view.Users())
        menu->addAction(MenuText(item.caption), this, [this, item] {
            // The entry for everybody lifts the filter instead of setting one.
            if (item.everybody)
                m_view.ClearUserFilter();
            else
                m_view.SetUserFilter(item.nick, item.computer);
            Refill();
        });
}

void TFormArhivaMesaje::FillDirectionMenu(QMenu* menu) {
    menu->clear();
    using Direction = ArchiveView::Direction;
    for (Direction direction : {Direction::All, Direction::In, Direction::Out}) {
        QAction* action = menu->addAction(m_view.DirectionCaption(direction), this, [this, direction] {
            m_view.SetDirection(direction);
            Refill();
        });
        action->setCheckable(true);
        // The menu is built anew each time it opens, so the mark follows the filter in force.
        action->setChecked(m_view.CurrentDirection() == direction);
    }
}

void TFormArhivaMesaje::ShowHeaderMenu(int section) {
    // The menu can live on the stack because exec returns only after it has closed, with the
    // chosen action already run.
    QMenu menu(this);
    if (section == 0)
        FillUserMenu(&menu);
    else if (section == 1)
        FillDirectionMenu(&menu);
    else
        return;
    QHeaderView* header = m_tree->header();
    // Opens at the left edge of the clicked section, just below the header. The viewport position
    // takes sideways scrolling into account: with the first section 200 wide and no scrolling, the
    // second one's menu starts at x = 200.
    menu.exec(header->mapToGlobal(QPoint(header->sectionViewportPosition(section), header->height())));
}
