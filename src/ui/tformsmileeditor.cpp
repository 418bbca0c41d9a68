/*
 * Edits the smiley catalogue in a table and hands the rows over only on apply. The table is the
 * working copy: the constructor fills it from the catalogue, Rows reads it back, and both the
 * preview and the apply step use what Rows returns. A row's text cell also holds its visibility
 * check mark and its changed flag. Table items report writes through itemChanged, so the code here
 * raises m_filling around its own writes, and ItemChanged then counts just the user's edits. Both
 * pages must exist before the first refresh, which reads the table, the show-hidden action and the
 * preview.
 */
#include "ui/tformsmileeditor.h"

#include "chat/smileycatalogue.h"
#include "settings/settingids.h"
#include "settings/settings.h"
#include "ui/smileyview.h"
#include "ui/windowtexts.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Data role on the text cell for "changed since the last apply"; StyleRow shows it as bold type.
// Writing it raises itemChanged like a text edit does.
constexpr int kChangedRole = Qt::UserRole;
const QColor kSeparatorText(Qt::red);
const QColor kSeparatorBackground(255, 236, 236);

// Shared by ShowEditor and closeEvent. The QPointer turns null by itself when the window is
// destroyed, so it cannot dangle even if the window goes without a close event.
QPointer<TFormSmileEditor>& OpenEditor() {
    static QPointer<TFormSmileEditor> editor;
    return editor;
}

// The cell editors: the code as a short line, file and sound as drop-down lists of what the folders hold.
class SmileCellDelegate final : public QStyledItemDelegate {
public:
    // Keeps a reference to the catalogue, which therefore has to outlive the table that owns this
    // delegate.
    SmileCellDelegate(const SmileyCatalogue& catalogue, QObject* parent)
        : QStyledItemDelegate(parent), m_catalogue(catalogue) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // The length limit sits in this line edit, so it applies to typing; SetRow puts codes into
        // the table without it.
        if (index.column() == TFormSmileEditor::ColumnText) {
            auto* edit = new QLineEdit(parent);
            edit->setMaxLength(TFormSmileEditor::kMaxCodeLength);
            edit->setFrame(false);
            return edit;
        }
        // The current value goes into the choices because setEditorData simply selects entry 0 and
        // relies on finding it there.
        const QString current = index.data(Qt::EditRole).toString();
        auto* combo = new QComboBox(parent);
        combo->addItems(index.column() == TFormSmileEditor::ColumnFile ? m_catalogue.PictureChoices(current)
                                                                       : m_catalogue.SoundChoices(current));
        // A pick from the list is the edit; no second key needed.
        auto* self = const_cast<SmileCellDelegate*>(this);
        // The activated signal comes from a user's pick, not from setCurrentIndex, so preparing
        // the list in setEditorData does not commit. The commit has to come before the close, as
        // it reads the value out of the combo box.
        connect(combo, &QComboBox::activated, self, [self, combo] {
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentIndex(0); // the current value leads the list
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    // The write ends in itemChanged, which marks the row as changed. Picking the value the cell
    // already has leaves the row unmarked, because a table item ignores an equal value.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    const SmileyCatalogue& m_catalogue;
};

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TFormSmileEditor::TFormSmileEditor(SmileyCatalogue& catalogue, Settings& settings, QWidget* parent,
                                   Language* language)
    : QWidget(parent, Qt::Window), m_catalogue(catalogue), m_settings(settings) {
    setObjectName(QStringLiteral("FormSmileEditor"));
    // Closing destroys the object, so an editor has to be created with new and not used after its
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Smile editor"));
    setMinimumSize(450, 300);
    // Holds the stored size to the same minimum as above: a stored width of 200, or 0, opens at
    // 450.
    resize(std::max(450, settings.GetInt(SettingId::SmileEditorWidth)),
           std::max(300, settings.GetInt(SettingId::SmileEditorHeight)));
    move(settings.GetInt(SettingId::SmileEditorLeft), settings.GetInt(SettingId::SmileEditorTop));

    m_tabs = new QTabWidget(this);
    // This page has to stay tab 0, since ButtonEdSmileClick switches to it by index.
    m_tabs->addTab(CreateEditPage(), QStringLiteral("Editare"));
    m_tabs->addTab(CreatePreviewPage(), QStringLiteral("Previzualizare"));
    m_tabs->widget(0)->setObjectName(QStringLiteral("TabSmileEdit"));
    m_tabs->widget(1)->setObjectName(QStringLiteral("TabSmilePreview"));

    auto* apply = Button("ButtonApply", QStringLiteral("Aplica"), this);
    auto* ok = Button("ButtonOK", QStringLiteral("OK"), this);
    auto* cancel = Button("ButtonCancel", QStringLiteral("Anulare"), this);
    connect(apply, &QPushButton::clicked, this, &TFormSmileEditor::ButtonApplyClick);
    connect(ok, &QPushButton::clicked, this, &TFormSmileEditor::ButtonOKClick);
    connect(cancel, &QPushButton::clicked, this, &TFormSmileEditor::ButtonCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_statusBar);

    // Rows straight from the catalogue start as unchanged, so nothing but separators is bold at
    // first.
    const QList<SmileRow> rows = catalogue.Rows();
    FillTable(rows, QList<bool>(rows.size(), false));
    ButtonRefresSmileClick();
    if (language)
        new WindowTexts(*language, {QStringLiteral("OptionsForm"), QStringLiteral("FormSmile")}, this);
}

// The page starts without a parent; addTab in the constructor takes ownership of it.
QWidget* TFormSmileEditor::CreateEditPage() {
    auto* page = new QWidget;
    m_table = new QTableWidget(0, ColumnCount, page);
    m_table->setObjectName(QStringLiteral("SmileEditor"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Text"), QStringLiteral("File"), QStringLiteral("Sound")});
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(ColumnText, 160);
    m_table->setColumnWidth(ColumnFile, 140);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // setItemDelegate does not take ownership, so the table is also passed as the delegate's
    // parent.
    m_table->setItemDelegate(new SmileCellDelegate(m_catalogue, m_table));
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Rows move by dragging; the drop itself is handled here, as whole rows.
    m_table->setDragEnabled(true);
    m_table->setDragDropMode(QAbstractItemView::InternalMove);
    m_table->setDefaultDropAction(Qt::MoveAction);
    m_table->setDragDropOverwriteMode(false);
    m_table->setDropIndicatorShown(true);
    // Drops are delivered to the viewport and not to the table. The filter installed last runs
    // first, which puts eventFilter ahead of the view's own drop handling.
    m_table->viewport()->installEventFilter(this);
    // Connected before the table has rows, so the first FillTable already depends on the m_filling
    // guard.
    connect(m_table, &QTableWidget::itemChanged, this, &TFormSmileEditor::ItemChanged);

    auto* add = Button("ButtonAdSmile", QStringLiteral("Adauga"), page);
    auto* remove = Button("ButtonStSmile", QStringLiteral("Sterge"), page);
    auto* edit = Button("ButtonEdSmile", QStringLiteral("Editare"), page);
    auto* refresh = Button("ButtonRefresSmile", QStringLiteral("Refresh"), page);
    connect(add, &QPushButton::clicked, this, &TFormSmileEditor::ButtonAdSmileClick);
    connect(remove, &QPushButton::clicked, this, &TFormSmileEditor::ButtonStSmileClick);
    connect(edit, &QPushButton::clicked, this, &TFormSmileEditor::ButtonEdSmileClick);
    connect(refresh, &QPushButton::clicked, this, &TFormSmileEditor::ButtonRefresSmileClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(edit);
    buttons->addWidget(refresh);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* TFormSmileEditor::CreatePreviewPage() {
    auto* page = new QWidget;
    m_preview = new SmileyView(m_catalogue.SmileyFolder(), page);
    m_preview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_preview, &SmileyView::customContextMenuRequested, this, &TFormSmileEditor::ShowPreviewMenu);
    // Captures the window and not the status bar, which the constructor creates after this page;
    // m_statusBar is read when a smiley is clicked.
    connect(m_preview, &SmileyView::smileyClicked, this,
            [this](const QString& code) { m_statusBar->showMessage(code); });

    // Both actions belong to the window, because the menu that shows them lives just for one call
    // of ShowPreviewMenu.
    m_showHidden = new QAction(QStringLiteral("Arata ascunse"), this);
    m_showHidden->setObjectName(QStringLiteral("ShowHidden"));
    m_showHidden->setCheckable(true);
    connect(m_showHidden, &QAction::toggled, this, &TFormSmileEditor::ButtonRefresSmileClick);
    // Pictures show their first frame; the choice is kept for the window's next opening.
    m_animate = new QAction(QStringLiteral("Animate"), this);
    m_animate->setObjectName(QStringLiteral("WindowAnimate"));
    m_animate->setCheckable(true);
    m_animate->setChecked(m_settings.GetBool(SettingId::SmileEditorAnimate));

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_preview);
    return page;
}

// The position comes in the preview's own coordinates and is mapped to the screen. The menu is a
// local object, while the check marks stay in the window's actions between openings.
void TFormSmileEditor::ShowPreviewMenu(const QPoint& pos) {
    QMenu menu(this);
    menu.addAction(m_showHidden);
    menu.addAction(m_animate);
    menu.exec(m_preview->mapToGlobal(pos));
}

// The arguments count just when a new window is made; with an editor open they are ignored and
// that window comes to the front.
TFormSmileEditor* TFormSmileEditor::ShowEditor(SmileyCatalogue& catalogue, Settings& settings,
                                               QWidget* parent, Language* language) {
    QPointer<TFormSmileEditor>& editor = OpenEditor();
    if (!editor)
        editor = new TFormSmileEditor(catalogue, settings, parent, language);
    // Clears the minimized bit alone, so a window that was maximized before comes back maximized.
    editor->setWindowState(editor->windowState() & ~Qt::WindowMinimized);
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

// Rebuilds the whole table and deletes the old items, so item pointers must not be kept across a
// call. A changed list shorter than the rows reads as false for the rest. It ends by setting
// m_filling to false, so it must not be called from a section that still needs the guard.
void TFormSmileEditor::FillTable(const QList<SmileRow>& rows, const QList<bool>& changed) {
    m_filling = true;
    m_table->setRowCount(0);
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        SetRow(i, rows[i], changed.value(i));
    m_filling = false;
}

// Puts new items into an existing row; setItem deletes those that were there. StyleRow comes last
// because it reads the finished cells back.
void TFormSmileEditor::SetRow(int row, const SmileRow& data, bool changed) {
    // Remembers the caller's guard and restores it at the end. Called from FillTable it gets true
    // and leaves true, so the guard holds for the next row; called on its own it would go back to
    // false.
    const bool filling = std::exchange(m_filling, true);
    auto* text = new QTableWidgetItem(data.code);
    text->setCheckState(data.visible ? Qt::Checked : Qt::Unchecked);
    text->setData(kChangedRole, changed);
    m_table->setItem(row, ColumnText, text);
    m_table->setItem(row, ColumnFile, new QTableWidgetItem(data.file));
    m_table->setItem(row, ColumnSound, new QTableWidgetItem(data.sound));
    StyleRow(row);
    m_filling = filling;
}

// Tolerates cells without an item, which is how insertRow leaves a new row: missing cells read as
// empty text, and a missing text cell counts as visible.
SmileRow TFormSmileEditor::RowAt(int row) const {
    const QTableWidgetItem* text = m_table->item(row, ColumnText);
    const QTableWidgetItem* file = m_table->item(row, ColumnFile);
    const QTableWidgetItem* sound = m_table->item(row, ColumnSound);
    return SmileRow{text ? text->text() : QString(), file ? file->text() : QString(),
                    sound ? sound->text() : QString(), !text || text->checkState() == Qt::Checked};
}

QList<SmileRow> TFormSmileEditor::Rows() const {
    QList<SmileRow> rows;
    for (int i = 0; i < m_table->rowCount(); ++i)
        rows << RowAt(i);
    return rows;
}

bool TFormSmileEditor::RowChanged(int row) const {
    const QTableWidgetItem* text = m_table->item(row, ColumnText);
    return text && text->data(kChangedRole).toBool();
}

// Derives the look from the row's present contents, so it can be run again after a change. It must
// follow the update of the changed flag, which decides on bold.
void TFormSmileEditor::StyleRow(int row) {
    // Font, colour and flag writes raise itemChanged too. Without the guard, styling a row would
    // mark it as changed and start styling it again.
    const bool filling = std::exchange(m_filling, true);
    const bool separator = RowAt(row).IsSeparator();
    QFont font = m_table->font();
    font.setBold(separator || RowChanged(row));
    for (int column = 0; column < ColumnCount; ++column) {
        QTableWidgetItem* item = m_table->item(row, column);
        if (!item)
            continue;
        item->setFont(font);
        // An empty QVariant removes the colour, so a row that stops being a separator returns to
        // the table's normal look.
        item->setData(Qt::ForegroundRole, separator ? QVariant(QBrush(kSeparatorText)) : QVariant());
        item->setData(Qt::BackgroundRole, separator ? QVariant(QBrush(kSeparatorBackground)) : QVariant());
    }
    // A separator has no sound.
    if (QTableWidgetItem* sound = m_table->item(row, ColumnSound))
        sound->setFlags(separator ? sound->flags() & ~Qt::ItemIsEditable
                                  : sound->flags() | Qt::ItemIsEditable);
    m_filling = filling;
}

// Runs for typed text, picked files and sounds, and the visibility check mark alike, as they are
// all data of the row's items.
void TFormSmileEditor::ItemChanged(QTableWidgetItem* item) {
    if (m_filling)
        return;
    const int row = item->row();
    m_filling = true;
    // The flag is kept on the text cell whichever column was edited, and is set before StyleRow
    // reads it.
    if (QTableWidgetItem* text = m_table->item(row, ColumnText))
        text->setData(kChangedRole, true);
    m_filling = false;
    StyleRow(row);
}

// Works on copies of the rows and flags, then refills the table. Example with A B C D E, rows 1
// and 3, target 4, not after: insertAt starts at 4, taking D makes it 3, taking B makes it 2, and
// B D inserted at 2 gives A C B D E.
void TFormSmileEditor::MoveRows(QList<int> rows, int target, bool after) {
    QList<SmileRow> all = Rows();
    QList<bool> changed;
    for (int i = 0; i < all.size(); ++i)
        changed << RowChanged(i);
    const int count = static_cast<int>(all.size());
    rows.removeIf([count](int row) { return row < 0 || row >= count; });
    // Sorting and dropping duplicates matters below: a row number listed twice would take out a
    // second, unrelated row.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    // With five rows, target 2 gives 2, or 3 when after is set; a negative target or one from 5
    // upwards gives 5, the end.
    int insertAt = target < 0 || target >= count ? count : (after ? target + 1 : target);
    QList<SmileRow> moving;
    // Goes from the last row to the first so that the numbers still to come stay valid. Prepending
    // restores the original order, and insertAt drops by one for a row taken from before it.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        moving.prepend(all.takeAt(*it));
        changed.removeAt(*it);
        if (*it < insertAt)
            --insertAt;
    }
    const QList<SmileRow> before = Rows();
    for (int i = 0; i < moving.size(); ++i) {
        all.insert(insertAt + i, moving[i]);
        // Moved rows count as changed even though their contents are the same; the others keep the
        // flag they had.
        changed.insert(insertAt + i, true);
    }
    // Rows dropped where they already were leave the table, its flags and its selection untouched.
    if (all == before)
        return;
    FillTable(all, changed);
    m_table->clearSelection();
    m_table->setCurrentCell(insertAt, ColumnText);
    for (int i = 0; i < moving.size(); ++i)
        m_table->selectRow(insertAt + i);
}

void TFormSmileEditor::DropRows(QDropEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = m_table->indexAt(pos);
    // Dropped on the lower half of a row the rows go after it; on empty space below the rows, to the end.
    const int target = index.isValid() ? index.row() : m_table->rowCount();
    // A row 20 pixels high that starts at y 40 has its centre at 49, so a drop at 48 goes before
    // it and one at 49 after it.
    const bool after = index.isValid() && pos.y() >= m_table->visualRect(index).center().y();
    QList<int> rows;
    // The selection model promises no order here; MoveRows sorts the numbers itself.
    for (const QModelIndex& selected : m_table->selectionModel()->selectedRows())
        rows << selected.row();
    MoveRows(rows, target, after);
    // Not a move: the view would otherwise remove the dragged rows a second time.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Takes over just drops that started in this table. Returning true keeps the view from handling
// the same drop again.
bool TFormSmileEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source() == m_table) {
            DropRows(drop);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Inserts above the current row, or at the end when there is none; in an empty table that is row
// 0. The new row becomes current, so a further click inserts above it.
void TFormSmileEditor::ButtonAdSmileClick() {
    int row = m_table->currentRow();
    if (row < 0)
        row = m_table->rowCount();
    m_filling = true;
    m_table->insertRow(row);
    SetRow(row, SmileRow{QStringLiteral("New smile"), {}, {}, true}, true);
    m_filling = false;
    m_table->setCurrentCell(row, ColumnText);
    m_table->scrollToItem(m_table->item(row, ColumnText));
}

void TFormSmileEditor::ButtonStSmileClick() {
    QList<int> rows;
    for (const QModelIndex& selected : m_table->selectionModel()->selectedRows())
        rows << selected.row();
    // Removes from the bottom up: with rows 1 and 3 selected, removing 1 first would turn row 3
    // into row 2. The catalogue learns of the removal at the next apply, when the rows are absent
    // from the list.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows)
        m_table->removeRow(row);
}

void TFormSmileEditor::ButtonEdSmileClick() {
    const QModelIndex index = m_table->currentIndex();
    // Stops when there is no current cell, and on a separator's sound cell, whose editable flag
    // StyleRow has cleared.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable))
        return;
    m_tabs->setCurrentIndex(0);
    m_table->setFocus();
    m_table->edit(index);
}

// Renders the table as it stands, edits not yet applied included. Edits don't trigger it; it runs
// on opening, on the refresh button and when the show-hidden action is toggled.
void TFormSmileEditor::ButtonRefresSmileClick() {
    m_preview->setHtml(m_catalogue.PreviewHtml(Rows(), m_showHidden->isChecked()));
}

// Passes the complete list in table order, not just the rows marked as changed, then clears the
// marks and their bold type.
void TFormSmileEditor::ButtonApplyClick() {
    m_catalogue.Apply(Rows());
    // Without the guard, clearing a flag would raise itemChanged, and its handler would set the
    // flag straight back to true.
    m_filling = true;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (QTableWidgetItem* text = m_table->item(row, ColumnText))
            text->setData(kChangedRole, false);
        StyleRow(row);
    }
    m_filling = false;
}

void TFormSmileEditor::ButtonOKClick() {
    ButtonApplyClick();
    close();
}

// Edits are dropped simply because they live in the table; rows applied earlier stay in the
// catalogue.
void TFormSmileEditor::ButtonCancelClick() {
    close();
}

void TFormSmileEditor::closeEvent(QCloseEvent* event) {
    // Position is saved with the frame and size without it, the same measures that move and resize
    // take in the constructor, so the window does not drift from one opening to the next.
    m_settings.SetSetting(SettingId::SmileEditorTop, y());
    m_settings.SetSetting(SettingId::SmileEditorLeft, x());
    m_settings.SetSetting(SettingId::SmileEditorWidth, width());
    m_settings.SetSetting(SettingId::SmileEditorHeight, height());
    m_settings.SetSetting(SettingId::SmileEditorAnimate, m_animate->isChecked());
    // From here a ShowEditor opens a fresh window rather than this closing one.
    if (OpenEditor() == this)
        OpenEditor() = nullptr;
    event->accept();
}
