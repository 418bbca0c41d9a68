/*
 * Shows the smiley categories in a popup as a tree, where each category is a header row with one
 * child row for its pictures. The constructor adds the rows and builds the pictures of open
 * categories only; FillView builds the others when they are first expanded. Expanding or
 * collapsing a row stores its state in the catalogue and fits the window again, using the picture
 * sizes kept on the child rows. A click on a smiley goes through SmileyClicked to InsertCode,
 * which writes to the target and emits smileyInserted.
 */
#include "ui/tformsmile.h"

#include "chat/smileycatalogue.h"
#include "chat/smileycodes.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "ui/smileyview.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// On a header row: the category's index in m_categories, by which FillView finds it.
constexpr int kCategoryRole = Qt::UserRole;
// On a child row: the size of its pictures without padding, from which ContentsSize works out the
// window's size.
constexpr int kDocumentSizeRole = Qt::UserRole + 1;
// Room around the window's rows and around each category's pictures.
constexpr int kWindowExtra = 8;
constexpr int kViewExtra = 18;
constexpr int kIndentation = 12;
constexpr int kCellPadding = 12;

// Moves but never shrinks. Left and top are checked last, so they win when the rectangle is too
// large: 1200 wide at x 100 in an area from 0 to 999, it first moves to x -200 and then to 0,
// running over on the right.
QRect MovedInside(QRect rect, const QRect& workArea) {
    if (rect.right() > workArea.right())
        rect.moveRight(workArea.right());
    if (rect.bottom() > workArea.bottom())
        rect.moveBottom(workArea.bottom());
    if (rect.left() < workArea.left())
        rect.moveLeft(workArea.left());
    if (rect.top() < workArea.top())
        rect.moveTop(workArea.top());
    return rect;
}

// Holding a modifier is how several smileys are picked; only other keys close the window.
bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

} // namespace

TFormSmile::TFormSmile(SmileyCatalogue& catalogue, Settings& settings, QWidget* target, QPoint anchor)
    : QFrame(target ? target->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint),
      m_catalogue(catalogue), m_target(target), m_anchor(anchor) {
    // The window must be created with new, since closing it deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    if (settings.GetBool(SettingId::Alwaysontop))
        setWindowFlag(Qt::WindowStaysOnTopHint);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);

    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIndentation(kIndentation);
    // Header rows and picture rows differ in height, so the tree must measure each one.
    m_tree->setUniformRowHeights(false);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A picture row can be taller than the window; scrolling by whole rows would leave parts of it
    // out of reach.
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without this the last column would stretch too, instead of keeping to the width of its
    // caption.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Keys go to the window itself, which closes on them; the rows and pictures only take clicks.
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    // Both this and m_categories must be set before AddCategory runs: it uses the height for its
    // size hints, and FillView looks the category up by index.
    m_rowHeight = fontMetrics().height() + 6;
    m_categories = catalogue.SmileCategories(settings.GetBool(SettingId::SmileShowHidden));
    for (int i = 0; i < m_categories.size(); ++i)
        AddCategory(i, m_categories[i]);

    // Connected after the stored states are applied, so opening stores nothing.
    connect(m_tree, &QTreeWidget::itemExpanded, this, &TFormSmile::CategoryExpanded);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &TFormSmile::CategoryCollapsed);
    // A click anywhere on a header toggles it, and the change of state then runs the two handlers
    // connected above. Child rows have a parent and are ignored.
    connect(m_tree, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) {
        if (!item->parent())
            item->setExpanded(!item->isExpanded());
    });
    // The rows opened so far sent nothing to the handlers, so the first sizing and placing is done
    // here.
    ResizeToContents();
    setFocus();
}

bool TFormSmile::CanOpen(const SmileyCodes& codes) {
    return !codes.IsEmpty();
}

// Example with a work area from 0 to 1079 high, the anchor at y 900 and a height of 300: the
// bottom would be 1199, so the window goes above the anchor, from 600 to 899. If there is too
// little room above as well, MovedInside pushes it down to the top edge, over the anchor.
QRect TFormSmile::Placement(QSize size, QPoint anchor, const QRect& workArea) {
    QRect rect(anchor, size.boundedTo(workArea.size()));
    if (rect.right() > workArea.right())
        rect.moveRight(workArea.right());
    if (rect.bottom() > workArea.bottom())
        rect.moveBottom(anchor.y() - 1);
    return MovedInside(rect, workArea);
}

// Rows are added in the order of m_categories, so the index serves for both. An index out of range
// gives null, as does a category whose view is not built yet.
SmileyView* TFormSmile::CategoryView(int category) const {
    QTreeWidgetItem* header = m_tree->topLevelItem(category);
    if (!header || header->childCount() == 0)
        return nullptr;
    return qobject_cast<SmileyView*>(m_tree->itemWidget(header->child(0), 0));
}

void TFormSmile::AddCategory(int index, const TSmileCategory& category) {
    const QString caption = SmileyCatalogue::CategoryCaption(category);
    auto* header = new QTreeWidgetItem(m_tree, {category.name, caption});
    header->setData(0, kCategoryRole, index);
    QFont bold = font();
    bold.setBold(true);
    header->setFont(0, bold);
    header->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // Measured with the bold font because the name is drawn in it and needs more room than in the
    // plain one.
    header->setSizeHint(
        0, QSize(QFontMetrics(bold).horizontalAdvance(category.name) + kCellPadding, m_rowHeight));
    header->setSizeHint(1, QSize(fontMetrics().horizontalAdvance(caption) + kCellPadding, m_rowHeight));
    // The child row exists even while the category is closed: it gives the header something to
    // expand and FillView a place for the view.
    auto* body = new QTreeWidgetItem(header);
    body->setFlags(Qt::ItemIsEnabled);
    body->setFirstColumnSpanned(true);
    // A closed category gets no view yet, which saves building pictures that may never be looked
    // at. FillView is called directly because itemExpanded is not connected at this point.
    if (!m_catalogue.CategoryCollapsed(category.name)) {
        header->setExpanded(true);
        FillView(header);
    }
}

void TFormSmile::FillView(QTreeWidgetItem* header) {
    QTreeWidgetItem* body = header->child(0);
    // The view is built once; later expansions reuse it and the size stored with it.
    if (m_tree->itemWidget(body, 0))
        return;
    auto* view = new SmileyView(m_catalogue.SmileyFolder());
    view->setFont(QFont(QStringLiteral("Tahoma"), 8));
    view->setFrameShape(QFrame::NoFrame);
    view->setFocusPolicy(Qt::NoFocus);
    // The row is made as high as the whole document, so the view has nothing to scroll; the tree
    // scrolls instead.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, m_tree->palette().color(QPalette::Base));
    view->setPalette(palette);
    view->installEventFilter(this);
    view->setHtml(
        SmileyCatalogue::CategoryDocument(m_categories.value(header->data(0, kCategoryRole).toInt())));
    // Measured only after the font and the HTML are set, as both decide the size. Pictures of 200
    // by 100 give a row hint of 200 by 118.
    const QSize document = view->DocumentSize();
    body->setData(0, kDocumentSizeRole, document);
    body->setSizeHint(0, QSize(document.width(), document.height() + kViewExtra));
    connect(view, &SmileyView::smileyClicked, this, &TFormSmile::SmileyClicked);
    // The tree takes ownership of the view.
    m_tree->setItemWidget(body, 0, view);
}

void TFormSmile::CategoryExpanded(QTreeWidgetItem* item) {
    if (item->parent())
        return;
    m_catalogue.SetCategoryCollapsed(item->text(0), false);
    // Must come before the resize, which reads the size FillView stores; an unfilled row would
    // give an invalid size of -1 by -1.
    FillView(item);
    ResizeToContents();
}

void TFormSmile::CategoryCollapsed(QTreeWidgetItem* item) {
    if (item->parent())
        return;
    // Stored under the category's name, the same key AddCategory asks with. The view stays, so
    // opening the row again is cheap.
    m_catalogue.SetCategoryCollapsed(item->text(0), true);
    ResizeToContents();
}

// Three headers 20 high with one open category of 300 by 100 give a height of 3 * 20 + 8 + 118 =
// 186 and a width of 318. Closed categories count only with their header.
QSize TFormSmile::ContentsSize() const {
    int width = kMinWidth;
    int height = m_tree->topLevelItemCount() * m_rowHeight + kWindowExtra;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* header = m_tree->topLevelItem(i);
        if (!header->isExpanded() || header->childCount() == 0)
            continue;
        const QSize document = header->child(0)->data(0, kDocumentSizeRole).toSize();
        width = std::max(width, document.width() + kViewExtra);
        height += document.height() + kViewExtra;
    }
    return {width, height};
}

QRect TFormSmile::WorkArea() const {
    // Null when the anchor lies on no screen; the target's screen or the primary one is used then.
    // With no screen at all the contents' own size serves as the area, so nothing is cut.
    QScreen* screen = QGuiApplication::screenAt(m_anchor);
    if (!screen)
        screen = m_target ? m_target->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), ContentsSize());
}

void TFormSmile::ResizeToContents() {
    const QRect workArea = WorkArea();
    QSize size = ContentsSize();
    // Cut to the work area the rows scroll, and the scroll bar must not cover the pictures.
    if (size.height() > workArea.height())
        size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Only the first call places the window by the anchor. Later ones keep its top left corner, so
    // the headers stay under the mouse, and shift it only as far as needed to remain inside the
    // work area.
    const QRect rect =
        m_placed ? MovedInside(QRect(geometry().topLeft(), size.boundedTo(workArea.size())), workArea)
                 : Placement(size, m_anchor, workArea);
    m_placed = true;
    setGeometry(rect);
}

// Holding Shift keeps the window open for another pick. The code is inserted first because closing
// leads to the window's deletion.
void TFormSmile::SmileyClicked(const QString& code, Qt::KeyboardModifiers modifiers) {
    InsertCode(code);
    if (!(modifiers & Qt::ShiftModifier))
        close();
}

void TFormSmile::InsertCode(const QString& code) {
    QWidget* target = m_target.data();
    // QPlainTextEdit does not derive from QTextEdit, so each needs its own branch. textCursor()
    // returns a copy: the insertion changes the text, but the caret follows only through
    // setTextCursor. A selection is replaced by the code.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        QTextCursor cursor = plain->textCursor();
        cursor.insertText(code);
        plain->setTextCursor(cursor);
    } else if (auto* rich = qobject_cast<QTextEdit*>(target)) {
        QTextCursor cursor = rich->textCursor();
        cursor.insertText(code);
        rich->setTextCursor(cursor);
    } else if (auto* line = qobject_cast<QLineEdit*>(target)) {
        line->insert(code);
    }
    // Emitted even when the target is gone or of another type and nothing was inserted.
    Q_EMIT smileyInserted(code);
}

void TFormSmile::keyPressEvent(QKeyEvent* event) {
    if (!IsModifierKey(event->key()))
        close();
}

// Catches keys that reach the tree or a picture view, with the same rule as keyPressEvent.
// Returning true keeps the key from going further; the deletion after close() waits for the event
// loop, so the return is still reached on a live object.
bool TFormSmile::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && !IsModifierKey(static_cast<QKeyEvent*>(event)->key())) {
        close();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
