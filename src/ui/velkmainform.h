#pragma once

#include "chat/mainwindowkeys.h"
#include "chat/markupediting.h"
#include "ui/globalhotkey.h"
#include "ui/picturecache.h"

#include <QMainWindow>
#include <QPointer>
#include <vector>

class ChatCore;
class ChatPageView;
class InputBox;
class QAction;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;
class ShellMenus;
class TFormInsert;
class UserTree;

// The main window. It shows what the core decides and forwards the user's requests to it.
class TVELKMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TVELKMainForm(ChatCore& core, QWidget* parent = nullptr);
    ~TVELKMainForm() override;

    void ShowMainWindow();
    void HideMainWindow();
    bool UserIsLooking() const;

    // Settings applied at start and after changes.
    void ApplyWindowSettings();
    void ApplyCompactMode();
    void ApplyDockLayout();
    void ApplyOnTop();
    void ApplyTranslucency();
    void ApplyMainPageCaption();
    void ApplyListPanelTabs();
    void ApplyTaskbarButton();

    // For the tests and the screenshots: the parts a user works with.
    InputBox* Memo1() const { return m_memo1; }
    ChatPageView* PageView(int index) const;
    QTabWidget* MainPageControl() const { return m_mainPageControl; }
    QWidget* UserTreeWidget() const;
    QToolBar* MainToolBar() const { return m_mainToolBar; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void CreateActions();
    void CreateMainToolBar();
    void CreateChatSide();
    void CreateListPanel();
    void CreateTrayIcon();
    void ConnectPages();
    void ApplyStoredGeometry();
    void StoreGeometry();

    void AddPageView(int index);
    void UpdateTab(int index);
    void ShowChatMenu(const QPoint& globalPosition);
    void OnLinkClicked(const QString& target, Qt::KeyboardModifiers modifiers);
    void RunKeyAction(MainKeyAction action);
    void ToggleFormat(MarkupEditing::Format format, QAction* button, bool viaKey);
    void OpenInsertDialog(int kind);
    void FindInPage();
    void AppendToInput(const QString& text);
    void OpenSmileyWindow();
    void ApplicationHotKeyHotKey();

    void FillPopupMenuMain();
    void SetToggleIcon(QAction* action, const char* on, const char* off, bool state);
    void ToggleSetting(int id, QAction* action, const char* on, const char* off);

    ChatCore& m_core;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_popupMenuMain = nullptr;
    ShellMenus* m_menus = nullptr;
    QToolBar* m_mainToolBar = nullptr;
    QToolBar* m_toolBarTools = nullptr;
    QToolBar* m_toolbarQuick = nullptr;
    QSplitter* m_splitter1 = nullptr;
    QSplitter* m_splitter2 = nullptr;
    QSplitter* m_splitter3 = nullptr;
    QSplitter* m_splitter4 = nullptr;
    QWidget* m_panelChat = nullptr;
    QWidget* m_listPanel = nullptr;
    QTabWidget* m_mainPageControl = nullptr;
    QTabWidget* m_pageControlLista = nullptr;
    QTabWidget* m_pageControlInbox = nullptr;
    UserTree* m_userTree = nullptr;
    InputBox* m_memo1 = nullptr;
    std::vector<ChatPageView*> m_views; // parallel to the page list
    PictureCache m_pictures;            // shared by the pages

    QAction* m_toolBold = nullptr;
    QAction* m_toolItalic = nullptr;
    QAction* m_toolUnderline = nullptr;
    QAction* m_toolAutoScroll = nullptr;
    QAction* m_btnMute = nullptr;
    QAction* m_btnTransparent = nullptr;
    QAction* m_btnOnTop = nullptr;
    QAction* m_btnCompactMode = nullptr;
    QPointer<TFormInsert> m_insertDialogs[3];
    bool m_listOnLeft = false;
    GlobalHotKey m_hotKey;
    bool m_firstShow = true;
    bool m_snapping = false;
};
