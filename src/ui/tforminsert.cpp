/*
 * Builds a small tool dialog around one input widget, a line edit for links and pictures or a
 * multi-line memo for quotes, and hands its text out through a signal. The owner calls Open to
 * fill, place and show it; Accept then hides it and emits the text, while the other ways out just
 * hide it. The dialog object outlives each use, so the next Open overwrites the old text. Event
 * filters on the input widgets add the picture balloon and the Enter handling of the quote field.
 */
#include "ui/tforminsert.h"

#include "lang/language.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

TFormInsert::TFormInsert(Kind kind, Settings& settings, QWidget* parent, const Language* language)
    : QDialog(parent, Qt::Tool), m_kind(kind), m_settings(settings), m_language(language) {
    // Indexed by kind, so the order must follow the Kind enum.
    static const char* const kTitles[] = {"InsertLink", "Insert Image", "Insert Quote"};
    setWindowTitle(QLatin1String(kTitles[kind]));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    if (kind == InsertQuote) {
        m_memo = new QPlainTextEdit(this);
        m_memo->setObjectName(QStringLiteral("MemoInsertQuote"));
        m_memo->installEventFilter(this);
        layout->addWidget(m_memo, 1);
        setMinimumSize(100, 50);
        setMaximumSize(400, 300);
        // The size limits are set first, so a stored size is clamped to them: a stored width of 0
        // opens 100 wide, one of 900 opens 400 wide.
        resize(m_settings.GetInt(SettingId::InsertQuoteWidth),
               m_settings.GetInt(SettingId::InsertQuoteWidth + 1));
    } else {
        auto* row = new QHBoxLayout;
        m_line = new QLineEdit(this);
        m_line->setObjectName(kind == InsertLink ? QStringLiteral("EditInsertLink")
                                                 : QStringLiteral("EditInsertImage"));
        m_line->setMinimumWidth(260);
        row->addWidget(m_line, 1);
        if (kind == InsertImage) {
            m_line->installEventFilter(this);
            auto* browse = new QToolButton(this);
            browse->setText(QStringLiteral("..."));
            connect(browse, &QToolButton::clicked, this, [this] {
                const QString file =
                    QFileDialog::getOpenFileName(this, windowTitle(), QString(),
                                                 QStringLiteral("Images (*.bmp *.jpg *.jpeg *.gif *.png)"));
                // A cancelled chooser returns an empty name, and then the text already in the
                // field stays.
                if (!file.isEmpty())
                    m_line->setText(file);
            });
            row->addWidget(browse);
        }
        connect(m_line, &QLineEdit::returnPressed, this, &TFormInsert::Accept);
        layout->addLayout(row);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormInsert::Accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString TFormInsert::ImageWarningTitle() {
    return QStringLiteral("Atentie");
}

QString TFormInsert::ImageWarningText() {
    return QStringLiteral("Pentru ca poza introdusa sa fie vizibila de toti utilizatorii aceasta trebuie sa "
                          "fie dintr-un director cu share (ex:\\\\TYR\\PICS\\Picture.bmp adica NU asa "
                          "D:\\Pics\\Picture.bmp)");
}

QString TFormInsert::WarningTitle() const {
    return m_language ? m_language->WindowText(QStringLiteral("FormInsertImage"),
                                               QStringLiteral("HelpPanel1.Caption"), ImageWarningTitle())
                      : ImageWarningTitle();
}

QString TFormInsert::WarningText() const {
    return m_language ? m_language->WindowText(QStringLiteral("FormInsertImage"),
                                               QStringLiteral("HelpPanel1.Strings.Text"), ImageWarningText())
                      : ImageWarningText();
}

// Fills lines greedily. With width 10, "aaaa bbbb cccc" gives "aaaa bbbb" (4 + 1 + 4 = 9) and then
// "cccc", as 9 + 1 + 4 = 14 is too long. Runs of blanks shrink to one, and an empty text gives an
// empty list.
QStringList TFormInsert::WrapAtBlanks(const QString& text, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

void TFormInsert::ShowImageWarning() {
    QStringList lines = WrapAtBlanks(WarningText(), kWarningWidth);
    // Escaping comes after wrapping, because an entity such as "&amp;" would count as five
    // characters. It is needed because the balloon is rich text.
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    const QString balloon = QStringLiteral("<b>") + WarningTitle().toHtmlEscaped() +
                            QStringLiteral("</b><br>") + lines.join(QStringLiteral("<br>"));
    QToolTip::showText(m_line->mapToGlobal(QPoint(m_line->width() / 2, m_line->height())), balloon, m_line,
                       QRect(), kWarningMsecs);
}

// The constructor creates just one of the two widgets, so a null m_line means that m_memo is set.
QString TFormInsert::Field() const {
    return m_line ? m_line->text() : m_memo->toPlainText();
}

void TFormInsert::Open(const QString& selected, const QRect& toolbar, bool onTop) {
    if (m_line)
        m_line->setText(selected);
    else
        m_memo->setPlainText(selected);
    // Changing a window flag hides a window that is showing, so this has to come before show().
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // The size must be settled before the placement below uses width() and height(). The quote
    // dialog is left out, as it would lose its stored size.
    if (m_line)
        adjustSize();
    const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    QPoint at = toolbar.bottomLeft() + QPoint(0, 1);
    // With the toolbar's left at 1800, a width of 300 and the area ending at 1919, the dialog
    // moves to 1501, so that its right edge meets the toolbar's left edge. The vertical case flips
    // it above the toolbar in the same way.
    if (at.x() + width() > area.right())
        at.setX(toolbar.left() + 1 - width());
    if (at.y() + height() > area.bottom())
        at.setY(toolbar.top() - height());
    // This runs last, so a dialog that fits on neither side still keeps its top left corner on the
    // screen.
    at.setX(std::max(at.x(), area.left()));
    at.setY(std::max(at.y(), area.top()));
    move(at);
    show();
    raise();
    activateWindow();
    if (m_line)
        m_line->setFocus();
    else
        m_memo->setFocus();
}

// Hides before emitting, so the receiver can take the focus back to its own text box. An empty
// field closes the dialog without a signal.
void TFormInsert::Accept() {
    const QString field = Field();
    hide();
    if (!field.isEmpty())
        Q_EMIT accepted(field);
}

// OK, Cancel and loss of focus all end in a hide, so storing the quote size here covers each of
// them.
void TFormInsert::hideEvent(QHideEvent* event) {
    if (m_memo) {
        m_settings.SetSetting(SettingId::InsertQuoteWidth, width());
        m_settings.SetSetting(SettingId::InsertQuoteWidth + 1, height());
    }
    QDialog::hideEvent(event);
}

bool TFormInsert::event(QEvent* event) {
    // The isVisible test skips a deactivation that is itself the result of hiding.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    return QDialog::event(event);
}

bool TFormInsert::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_line && m_kind == InsertImage) {
        if (event->type() == QEvent::Enter)
            ShowImageWarning();
        else if (event->type() == QEvent::Leave)
            QToolTip::hideText();
    }
    // In the quote field Enter accepts and Ctrl+Enter breaks the line.
    if (watched == m_memo && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl is tested, so Shift+Enter accepts as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ControlModifier)) {
            Accept();
            return true;
        }
        // Just Ctrl+Enter gets here. The break is inserted by hand and the key is consumed, so the
        // memo does not handle it too.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            m_memo->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
