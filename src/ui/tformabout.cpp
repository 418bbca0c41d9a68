/*
 * Builds the about box and ties it to the core's update check, which outlives it. The button's
 * click goes straight to the check, and the check's signals come back as a status line, a question
 * or a refusal. At most one message box is tracked at a time in m_question: a new one closes the
 * one before, and while one is open the about box does not close itself on losing the focus.
 */
#include "ui/tformabout.h"

#include "app/chatcore.h"
#include "app/version.h"
#include "settings/settingids.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The status line's colours are meant for a dark panel.
const QColor kPanel(0x20, 0x2a, 0x38);

// Turns each carriage return into a line feed, so "a\rb" shows on two lines. The text is taken by
// value, and the caller's string stays as it was.
QString Lines(QString text) {
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

TFormAbout::TFormAbout(ChatCore& core, QWidget* parent) : QDialog(parent), m_core(core) {
    setObjectName(QStringLiteral("FormAbout"));
    // Closing deletes the object, so it has to be created with new and no plain pointer to it may
    // be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Despre"));
    // Read once, before the box is shown: changing a window flag on a visible window hides it.
    setWindowFlag(Qt::WindowStaysOnTopHint, core.settings().GetBool(SettingId::Alwaysontop));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/velkchat.png")).pixmap(48, 48));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    m_labelVersion = new QLabel(QStringLiteral("VelkChat %1 Build %2")
                                    .arg(QLatin1String(Version::kVersion), QLatin1String(Version::kBuild)),
                                this);
    m_labelVersion->setObjectName(QStringLiteral("LabelVersion"));
    QFont big = m_labelVersion->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    m_labelVersion->setFont(big);
    texts->addWidget(m_labelVersion);
    texts->addWidget(new QLabel(QStringLiteral("Chat pentru reteaua locala, fara server."), this));
    top->addLayout(texts, 1);
    layout->addLayout(top);

    m_labelStatus = new QLabel(this);
    m_labelStatus->setObjectName(QStringLiteral("LabelStatus"));
    // Without this the label would not paint the panel colour that ShowStatus puts in its palette.
    m_labelStatus->setAutoFillBackground(true);
    m_labelStatus->setMargin(6);
    m_labelStatus->setMinimumWidth(360);
    m_labelStatus->setWordWrap(true);
    // What the server names is shown as text, never as markup.
    m_labelStatus->setTextFormat(Qt::PlainText);
    layout->addWidget(m_labelStatus);

    auto* buttons = new QHBoxLayout;
    UpdateCheck& check = m_core.updateCheck();
    m_buttonUpdate = new QPushButton(this);
    m_buttonUpdate->setObjectName(QStringLiteral("ButtonUpdate"));
    m_buttonUpdate->setEnabled(check.HasAddress());
    m_buttonUpdate->setText(check.HasAddress() ? QStringLiteral("Update")
                                               : QStringLiteral("No update address set"));
    if (!check.HasAddress())
        m_buttonUpdate->setToolTip(QStringLiteral("Setings/Connection/UpdateAddress in VELKOptions.xml"));
    connect(m_buttonUpdate, &QPushButton::clicked, &check, &UpdateCheck::UpdateClick);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(m_buttonUpdate);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    connect(&check, &UpdateCheck::statusChanged, this, &TFormAbout::ShowStatus);
    connect(&check, &UpdateCheck::questionAsked, this, &TFormAbout::Ask);
    connect(&check, &UpdateCheck::refused, this, &TFormAbout::ShowRefusal);
    // The signals tell only of later changes; a check already under way when the box opens is
    // shown by this call.
    ShowStatus(check.StatusText(), check.StatusColour());
    // A small window of the moment: it goes when the program loses the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The message box is a child of this one: closing now would delete it together with its
        // unanswered question.
        if (state == Qt::ApplicationInactive && isVisible() && !m_question)
            close();
    });
}

void TFormAbout::ShowStatus(const QString& text, QRgb colour) {
    QPalette palette = m_labelStatus->palette();
    palette.setColor(QPalette::Window, kPanel);
    palette.setColor(QPalette::WindowText, QColor(colour));
    m_labelStatus->setPalette(palette);
    m_labelStatus->setText(text);
}

void TFormAbout::Ask(UpdateCheck::Question question, const QString& text) {
    // Closing a question still open ends it through its finished signal, so the check receives
    // "no" for it before the new one appears.
    if (m_question)
        m_question->close();
    auto* box = new QMessageBox(QMessageBox::Question, QLatin1String(UpdateCheck::kQuestionTitle),
                                Lines(text), QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("UpdateQuestion"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    UpdateCheck* check = &m_core.updateCheck();
    // The check is the connection's context, so the answer is dropped if the check is gone. Only
    // the Yes button gives true; No, Escape and closing the box all give false.
    connect(box, &QMessageBox::finished, check, [check, question, box](int) {
        check->Answer(question, box->clickedButton() == box->button(QMessageBox::Yes));
    });
    Track(box);
}

void TFormAbout::ShowRefusal(const QString& text) {
    // A refusal also replaces an open question, which then counts as answered with "no".
    if (m_question)
        m_question->close();
    auto* box = new QMessageBox(QMessageBox::Warning, QLatin1String(UpdateCheck::kQuestionTitle), text,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("UpdateRefused"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    Track(box);
}

void TFormAbout::Track(QMessageBox* box) {
    // Answered is gone, even before the box itself is deleted.
    connect(box, &QMessageBox::finished, this, [this, box] {
        // Answer runs before this handler, as it was connected first. Should it lead to a new
        // question at once, m_question already names the new box and must not be cleared by the
        // old one.
        if (m_question == box)
            m_question.clear();
    });
    // Set before opening, so that a focus change caused by the new box already finds it. open()
    // returns at once; the answer arrives through finished.
    m_question = box;
    box->open();
}
