#pragma once

#include "messages/receivedmessage.h"

#include <QWidget>

class ChatCore;
class ChatPageView;
class PictureCache;
class QAction;
class QFrame;
class QLabel;
class QPushButton;

// The receive window of one private (or Messenger) message: the caption and document the core built, in a
// chat page's viewer, with reply, quote and chat for private messages. It frees itself when closed and
// stores its place for the next one.
class TFormMesajPrimit : public QWidget {
    Q_OBJECT
public:
    // A window without a parent: it has its own taskbar button.
    TFormMesajPrimit(ChatCore& core, const ReceivedMessage& message, PictureCache& pictures,
                     QWidget* parent = nullptr);

    const ReceivedMessage& Message() const { return m_message; }
    // Shows the window at its place, minimised when the mode says so, and flashes its taskbar button.
    void ShowAt(const QRect& place);

    void ButtonReplyClick();
    void ButtonQuoteClick();
    void ChatClick();
    void AvatarImageClick();

    ChatPageView* htmlLitePrivat() const { return m_view; }
    QPushButton* Button(const QString& name) const;
    QFrame* PanelAvatar() const { return m_panelAvatar; }
    QLabel* AvatarImage() const { return m_avatarImage; }
    QAction* Copy1() const { return m_copy; }

Q_SIGNALS:
    // The window is closing: it no longer counts as open.
    void closing();
    // The chat button wants the main window shown and restored.
    void mainWindowWanted();
    // A link of the message was clicked: the main window's link handler takes it.
    void linkClicked(const QString& target, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadAvatar();
    QPushButton* AddButton(const char* name, const QString& caption);

    ChatCore& m_core;
    ReceivedMessage m_message;
    ChatPageView* m_view = nullptr;
    QFrame* m_panelAvatar = nullptr;
    QLabel* m_avatarImage = nullptr;
    QAction* m_copy = nullptr;
    QList<QPushButton*> m_buttons;
    bool m_closed = false;
};
