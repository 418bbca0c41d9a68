#pragma once

#include "ui/picturecache.h"

#include <QObject>
#include <vector>

class BoardView;
class ChatCore;
class ChatPageView;
class InputBox;
class QPoint;
class QTabWidget;
class QWidget;

// The chat pages on the screen: one view and one tab per page of the core, kept parallel to the core's
// page list; the lines the core appends, the tab icons and captions, a page's context menu, its find
// dialog and its links.
class MainFormPages : public QObject {
    Q_OBJECT
public:
    MainFormPages(ChatCore& core, QTabWidget* mainPageControl, InputBox* memo1, QWidget* window);

    ChatPageView* PageView(int index) const;
    BoardView* Board() const { return m_board; }
    void SetAutoScroll(bool on);
    // The pages' look from the settings (after they are read, and for each new page).
    void ApplySettings();
    void ApplyMainPageCaption();
    // What the pages build from the catalogue, again in the language in force.
    void RefreshCaptions();
    void FindInPage();
    // The link handler of the pages (and of the message windows).
    void OnLinkClicked(const QString& target, Qt::KeyboardModifiers modifiers);
    // Opens a link with the desktop's handler; anything but the web, FTP and mail only once confirmed.
    void OpenLink(const QString& target);

private:
    void ConnectPages();
    void AddPageView(int index);
    void AddBoardView(int index);
    void UpdateTab(int index);
    // A view shows the page's document as the core holds it.
    void Refill(ChatPageView* view, int index);
    void ApplyLook(ChatPageView* view);
    void ShowChatMenu(const QPoint& globalPosition);

    ChatCore& m_core;
    QTabWidget* m_mainPageControl;
    InputBox* m_memo1;
    QWidget* m_window;
    std::vector<ChatPageView*> m_views; // parallel to the page list; none for the board
    BoardView* m_board = nullptr;
    PictureCache m_pictures; // shared by the pages
    bool m_autoScroll = true;
};
