/*
 * Shows one received message in a viewer and passes the user's answer to it on to the core's
 * private message service. The constructor builds the window from its own copy of the message,
 * ShowAt places and shows it, and reply, quote and chat each call the core and then close the
 * window. Every way out goes through closeEvent, which stores the place and announces the closing
 * once before Qt deletes the window. A language change rewrites the message copy and reloads the
 * viewer from it.
 */
#include "ui/tformmesajprimit.h"

#include "app/chatcore.h"
#include "chat/markuprenderer.h"
#include "services/avatars.h"
#include "ui/chatpageview.h"
#include "ui/taskbarbutton.h"
#include "ui/velkicons.h"
#include "ui/windowtexts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumWidth = 160;
constexpr int kMinimumHeight = 100;

// The four values take consecutive setting numbers, 400 to 403, in this order; closeEvent writes
// them by offset.
constexpr int kStoredTop = 400; // Left, Width, Height follow
constexpr int kAvatarSide = 64;

bool AltHeld() {
    return QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
}

} // namespace

TFormMesajPrimit::TFormMesajPrimit(ChatCore& core, const ReceivedMessage& message, PictureCache& pictures,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), m_core(core), m_message(message) {
    setObjectName(QStringLiteral("FormMesajPrimit"));
    // Closing deletes the object, so it must be created with new, and its owner must drop its
    // pointer when closing() is emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(VelkIcons::Named("private-message"));
    setWindowTitle(m_message.caption);
    // Set before the window is first shown, as changing a window flag later would hide it.
    setWindowFlag(Qt::WindowStaysOnTopHint, m_message.alwaysOnTop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    // The stored size wins over what the buttons would like.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* top = new QHBoxLayout;
    m_view = new ChatPageView(m_core.SmileDir(), pictures, this);
    m_view->setObjectName(QStringLiteral("htmlLitePrivat"));
    m_view->SetLook(QColor(MarkupRenderer::HtmlColor(m_message.background)), m_message.animated);
    m_view->Reload(m_message.html);
    // Key presses go to the focused viewer first, so Esc has to be caught there; keyPressEvent
    // alone could miss it.
    m_view->installEventFilter(this);
    connect(m_view, &ChatPageView::linkClicked, this, &TFormMesajPrimit::linkClicked);
    top->addWidget(m_view, 1);

    // The sender's picture comes with the avatars; until then the panel stays empty.
    m_panelAvatar = new QFrame(this);
    m_panelAvatar->setObjectName(QStringLiteral("PanelAvatar"));
    m_panelAvatar->setFrameShape(QFrame::StyledPanel);
    auto* avatarLayout = new QVBoxLayout(m_panelAvatar);
    avatarLayout->setContentsMargins(2, 2, 2, 2);
    m_avatarImage = new QLabel(m_panelAvatar);
    m_avatarImage->setObjectName(QStringLiteral("AvatarImage"));
    m_avatarImage->setFixedSize(kAvatarSide, kAvatarSide);
    m_avatarImage->setCursor(Qt::PointingHandCursor);
    m_avatarImage->installEventFilter(this);
    avatarLayout->addWidget(m_avatarImage);
    avatarLayout->addStretch(1);
    top->addWidget(m_panelAvatar);
    layout->addLayout(top, 1);

    m_copy = new QAction(VelkIcons::Named("icon3-copy"), QStringLiteral("Copiaza"), this);
    m_copy->setObjectName(QStringLiteral("Copy1"));
    m_copy->setShortcut(QKeySequence::Copy);
    m_copy->setEnabled(false);
    // Copying is possible only while text is selected, so the action starts disabled and follows
    // the viewer's selection. The menu and the shortcut share this one action and its state.
    connect(m_view, &QTextEdit::copyAvailable, m_copy, &QAction::setEnabled);
    connect(m_copy, &QAction::triggered, m_view, &QTextEdit::copy);
    connect(m_view, &ChatPageView::contextMenuWanted, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(m_copy);
        menu.exec(at);
    });

    auto* buttons = new QHBoxLayout;
    const bool privateMessage = m_message.showReplyButtons;
    QPushButton* reply = AddButton("ButtonReply", QStringLiteral("&Raspunde"));
    connect(reply, &QPushButton::clicked, this, &TFormMesajPrimit::ButtonReplyClick);
    QPushButton* quote = AddButton("ButtonQuote", QStringLiteral("&Citeaza"));
    connect(quote, &QPushButton::clicked, this, &TFormMesajPrimit::ButtonQuoteClick);
    QPushButton* chat = AddButton("ButtonChat", QStringLiteral("C&hat"));
    connect(chat, &QPushButton::clicked, this, &TFormMesajPrimit::ChatClick);
    // The three buttons are created for every message and merely hidden when there is nobody to
    // answer, so Button() finds them in both cases.
    for (QPushButton* button : {reply, quote, chat}) {
        button->setVisible(privateMessage);
        buttons->addWidget(button);
    }
    m_panelAvatar->setVisible(privateMessage);
    // The lookup is skipped when the panel is hidden anyway.
    if (privateMessage)
        LoadAvatar();
    buttons->addStretch(1);
    QPushButton* ok = AddButton("ButtonOk", QStringLiteral("&OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    auto* texts = new WindowTexts(m_core.language(), {QStringLiteral("MesajPrimitForm")}, this);
    // The core rebuilds the texts inside m_message, so the caption and the viewer must be set
    // again afterwards, in that order of dependence.
    connect(texts, &WindowTexts::relabelled, this, [this] {
        m_core.privateMessages().Retranslate(m_message);
        setWindowTitle(m_message.caption);
        m_view->Reload(m_message.html);
    });
}

// The window owns the button from here on, but the caller still has to put it into a layout. The
// list serves the lookup by name in Button().
QPushButton* TFormMesajPrimit::AddButton(const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    m_buttons.append(button);
    return button;
}

// Compares object names, not captions, so a change of language does not affect it. An unknown name
// gives null.
QPushButton* TFormMesajPrimit::Button(const QString& name) const {
    for (QPushButton* button : m_buttons)
        if (button->objectName() == name)
            return button;
    return nullptr;
}

void TFormMesajPrimit::LoadAvatar() {
    // A missing, blocked or unreadable picture leaves the panel empty.
    const QString path = m_core.avatars().AvatarPath(m_message.nick, m_message.computer, true);
    // An empty path gives a null image, which becomes a null pixmap and clears the label, so no
    // separate failure branch is needed.
    const QImage picture = path.isEmpty() ? QImage() : Avatars::Load(path, kAvatarSide);
    m_avatarImage->setPixmap(QPixmap::fromImage(picture));
}

void TFormMesajPrimit::ShowAt(const QRect& place) {
    // The geometry is set before showing, so a window that starts minimised already has a place to
    // be restored to.
    setGeometry(place);
    if (m_message.startMinimised)
        showMinimized();
    else
        show();
    QApplication::alert(this);
}

// Opens the send window with an empty text, while the quote button passes the quoted message. Alt
// is read at the moment of the click. Closing comes last, and the deletion it causes is deferred
// to the event loop, so m_message is valid throughout the call.
void TFormMesajPrimit::ButtonReplyClick() {
    m_core.privateMessages().OpenPrivateMessageWindow(m_message.nick, m_message.computer, QString(),
                                                      RecipientSelection::ExactUser, m_message.replyAddress,
                                                      AltHeld());
    close();
}

void TFormMesajPrimit::ButtonQuoteClick() {
    m_core.privateMessages().OpenPrivateMessageWindow(m_message.nick, m_message.computer,
                                                      m_message.QuoteText(), RecipientSelection::ExactUser,
                                                      m_message.replyAddress, AltHeld());
    close();
}

void TFormMesajPrimit::ChatClick() {
    // The signal goes out before the core handles the chat request, so the main window can be
    // brought up first.
    Q_EMIT mainWindowWanted();
    m_core.privateMessages().ChatClick(m_message);
    close();
}

void TFormMesajPrimit::AvatarImageClick() {
    m_core.privateMessages().AvatarImageClick(m_message);
}

bool TFormMesajPrimit::eventFilter(QObject* watched, QEvent* event) {
    // A QLabel has no click signal, so the release of a mouse button over the picture stands in
    // for one. Any button counts.
    if (watched == m_avatarImage && event->type() == QEvent::MouseButtonRelease) {
        AvatarImageClick();
        return true;
    }
    // Esc in the viewer closes too.
    if (watched == m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Handles Esc when the focus is on a button; the viewer's own case is caught in eventFilter.
void TFormMesajPrimit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormMesajPrimit::showEvent(QShowEvent* event) {
    // The base class goes first, and the taskbar setting is applied again at each show event.
    QWidget::showEvent(event);
    TaskbarButton::Apply(this, true);
}

void TFormMesajPrimit::closeEvent(QCloseEvent* event) {
    // A second close can arrive before the deferred deletion, and the flag keeps it from storing
    // the place or emitting closing() again.
    if (!m_closed) {
        m_closed = true;
        Settings& settings = m_core.settings();
        // For a minimised or maximised window, normalGeometry is the restored rectangle, which is
        // the one worth keeping. A window at left 200 and top 100, sized 500 by 300, stores 100,
        // 200, 500 and 300.
        const QRect place = normalGeometry().isValid() ? normalGeometry() : geometry();
        settings.SetSetting(kStoredTop, place.top());
        settings.SetSetting(kStoredTop + 1, place.left());
        settings.SetSetting(kStoredTop + 2, place.width());
        settings.SetSetting(kStoredTop + 3, place.height());
        Q_EMIT closing();
    }
    QWidget::closeEvent(event);
}
