#pragma once

#include "messages/receivedmessage.h"
#include "messages/sendwindowrequest.h"
#include "ui/picturecache.h"
#include "ui/tformmesajtrimis.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class ChatCore;
class TFormMesajPrimit;
struct TBasicUserData;

// The private message windows of the desktop: a send window for every request the core decides on, a
// receive window for every message it wants shown, each where the core places it. At most
// ReceivedMessage::kMaxOpenWindows receive windows are open at once: a new one past that closes the oldest
// first (its message stays in the archive).
class PrivateMessageWindows : public QObject {
    Q_OBJECT
public:
    // What the windows need of the main window.
    struct Hooks {
        std::function<void(const QString& line)> setInputLine; // caret at the end
        std::function<TBasicUserData*()> focusedNode;          // of the user list
        std::function<TFormMesajTrimis::Look()> look;
        std::function<void()> showMainWindow;
        std::function<void(const QString& target, Qt::KeyboardModifiers modifiers)> linkClicked;
    };

    PrivateMessageWindows(ChatCore& core, Hooks hooks, QObject* parent = nullptr);
    ~PrivateMessageWindows() override;

    // Open windows, oldest first.
    QList<TFormMesajTrimis*> SendWindows() const;
    QList<TFormMesajPrimit*> ReceiveWindows() const;

    // What the core decided for a send window request.
    void OnSendWindowRequested(const SendWindowRequest& request);
    // A new Messenger-mode send window for the target.
    TFormMesajTrimis* OpenMessengerWindow(const QString& target);
    // A new receive window for the message.
    TFormMesajPrimit* ShowReceivedMessage(const ReceivedMessage& message);

private:
    TFormMesajTrimis* OpenSendWindow(const SendWindowRequest& request);
    void Forget(QObject* window);

    ChatCore& m_core;
    Hooks m_hooks;
    PictureCache m_pictures; // shared by the receive windows
    std::vector<QPointer<TFormMesajTrimis>> m_sendWindows;
    std::vector<QPointer<TFormMesajPrimit>> m_receiveWindows;
};
