/*
 * Opens and keeps track of the windows the core asks for. Requests come in as signals of the
 * private messages and the messenger bridge; a new window is put in the send or the receive list,
 * and its closing signal takes it out again through Forget. The lists hold guarded pointers in
 * order of opening, on which bringing a window forward and the limit on receive windows rely. The
 * hooks into the main window may be unset, so they are tested before use.
 */
#include "ui/privatemessagewindows.h"

#include "app/chatcore.h"
#include "ui/tformmesajprimit.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>

PrivateMessageWindows::PrivateMessageWindows(ChatCore& core, Hooks hooks, QObject* parent)
    : QObject(parent), m_core(core), m_hooks(std::move(hooks)) {
    PrivateMessages& messages = m_core.privateMessages();
    connect(&messages, &PrivateMessages::sendWindowRequested, this,
            &PrivateMessageWindows::OnSendWindowRequested);
    connect(&messages, &PrivateMessages::messageReceived, this, &PrivateMessageWindows::ShowReceivedMessage);
    connect(&m_core.messenger(), &MessengerBridge::sendWindowRequested, this,
            &PrivateMessageWindows::OpenMessengerWindow);
    // Lets the core ask whether a private send window is open; Messenger windows do not count. The
    // function holds this object's address, so the destructor has to take it back.
    messages.sendWindowOpen = [this] {
        for (TFormMesajTrimis* window : SendWindows())
            if (window->mode() == TFormMesajTrimis::PrivateMessage)
                return true;
        return false;
    };
}

PrivateMessageWindows::~PrivateMessageWindows() {
    // Comes first, so that the core cannot call into this object while its windows are being
    // deleted.
    m_core.privateMessages().sendWindowOpen = nullptr;
    // The windows have no parent: they go with the program's windows.
    for (TFormMesajTrimis* window : SendWindows())
        delete window;
    // Like the loop above, this one runs over the copy the getter returns, so a change to the
    // member list meanwhile does not disturb it.
    for (TFormMesajPrimit* window : ReceiveWindows())
        delete window;
}

// A guarded pointer turns null when its window is deleted, so the null test leaves just the living
// ones.
QList<TFormMesajTrimis*> PrivateMessageWindows::SendWindows() const {
    QList<TFormMesajTrimis*> windows;
    for (const auto& window : m_sendWindows)
        if (window)
            windows.append(window);
    return windows;
}

QList<TFormMesajPrimit*> PrivateMessageWindows::ReceiveWindows() const {
    QList<TFormMesajPrimit*> windows;
    for (const auto& window : m_receiveWindows)
        if (window)
            windows.append(window);
    return windows;
}

// Takes the window out of whichever list holds it, along with entries that have turned null. It
// does not delete the window, and a second call for the same one changes nothing.
void PrivateMessageWindows::Forget(QObject* window) {
    std::erase_if(m_sendWindows, [window](const auto& open) { return !open || open == window; });
    std::erase_if(m_receiveWindows, [window](const auto& open) { return !open || open == window; });
}

void PrivateMessageWindows::OnSendWindowRequested(const SendWindowRequest& request) {
    switch (request.action) {
    case SendWindowRequest::Action::SetInputLine:
        if (m_hooks.setInputLine)
            m_hooks.setInputLine(request.inputLine);
        break;
    case SendWindowRequest::Action::BringForward:
        for (TFormMesajTrimis* window : SendWindows())
            if (window->mode() == TFormMesajTrimis::PrivateMessage) {
                // Brings a minimized window back before it is raised. The break below leaves the
                // loop, so the oldest private window is the one shown.
                window->showNormal();
                window->raise();
                window->activateWindow();
                break;
            }
        break;
    case SendWindowRequest::Action::OpenWindow:
        OpenSendWindow(request);
        break;
    case SendWindowRequest::Action::None:
        break;
    }
}

TFormMesajTrimis* PrivateMessageWindows::OpenSendWindow(const SendWindowRequest& request) {
    const TFormMesajTrimis::Look look = m_hooks.look ? m_hooks.look() : TFormMesajTrimis::Look{};
    auto* window = new TFormMesajTrimis(m_core, TFormMesajTrimis::PrivateMessage, look);
    // The focused user is the one the request names, even if the list's focus moved since.
    const TBasicUserData* focused = nullptr;
    if (request.selection == RecipientSelection::FocusedUser)
        focused = m_core.users().FindUser(request.computer, request.address);
    else if (request.selection == RecipientSelection::FocusedGroup && m_hooks.focusedNode)
        focused = m_hooks.focusedNode();
    // focused is still null here for the other selections, and for a group when the hook is not
    // set.
    window->FillRecipients(request.selection, request.computer, request.address, focused);
    window->SetText(request.initialText);
    m_sendWindows.emplace_back(window);
    // With this object as the context the connection ends when it is destroyed, so Forget is not
    // called on a dead object.
    connect(window, &TFormMesajTrimis::closing, this, [this, window] { Forget(window); });
    window->show();
    window->raise();
    window->activateWindow();
    window->memSendText()->setFocus();
    return window;
}

// Shares the send list with the private windows; the mode tells them apart, so a Messenger window
// is passed over when the core looks for an open private one.
TFormMesajTrimis* PrivateMessageWindows::OpenMessengerWindow(const QString& target) {
    const TFormMesajTrimis::Look look = m_hooks.look ? m_hooks.look() : TFormMesajTrimis::Look{};
    auto* window = new TFormMesajTrimis(m_core, TFormMesajTrimis::Messenger, look);
    window->SetMessengerTarget(target);
    m_sendWindows.emplace_back(window);
    connect(window, &TFormMesajTrimis::closing, this, [this, window] { Forget(window); });
    window->show();
    window->raise();
    window->activateWindow();
    window->memSendText()->setFocus();
    return window;
}

TFormMesajPrimit* PrivateMessageWindows::ShowReceivedMessage(const ReceivedMessage& message) {
    // A flood of messages keeps a bounded number of windows: the oldest gives way.
    while (int(ReceiveWindows().size()) >= ReceivedMessage::kMaxOpenWindows) {
        TFormMesajPrimit* oldest = ReceiveWindows().constFirst();
        oldest->close();
        // Taken off the list here without waiting for a signal or the deletion: the loop ends when
        // the count falls, and a window still listed would be picked again.
        Forget(oldest);
    }
    auto* window = new TFormMesajPrimit(m_core, message, m_pictures);
    m_receiveWindows.emplace_back(window);
    connect(window, &TFormMesajPrimit::closing, this, [this, window] { Forget(window); });
    connect(window, &TFormMesajPrimit::mainWindowWanted, this, [this] {
        if (m_hooks.showMainWindow)
            m_hooks.showMainWindow();
    });
    connect(window, &TFormMesajPrimit::linkClicked, this,
            [this](const QString& target, Qt::KeyboardModifiers modifiers) {
                if (m_hooks.linkClicked)
                    m_hooks.linkClicked(target, modifiers);
            });
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A fixed area stands in when there is no screen to ask.
    const QRect workArea = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The new window is already listed, so the number passed counts it too: 1 for the first, 3
    // when two others are open.
    window->ShowAt(ReceivedMessage::Place(ReceivedMessage::StoredPlace(m_core.settings()),
                                          int(ReceiveWindows().size()), workArea));
    return window;
}
