#pragma once

#include "ui/globalhotkey.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class ChatCore;
class ChatPageView;
class DesktopShell;
class FileLists;
class InputBox;
class MainFormDocks;
class MainFormInput;
class MainFormKeys;
class MainFormPages;
class MainFormTray;
class NetworkPage;
class PluginWindow;
class PrivateMessageWindows;
class UserInfoWindows;
class QSplitter;
class TFormAbout;
class QTabWidget;
class QToolBar;
class QWidget;
class ShellMenus;
class TFormOptiuni;
class UserTree;
class WindowTexts;

// The main window. It shows what the core decides and forwards the user's requests to it. It builds its
// areas and joins the parts that serve them: the input side, the pages, the arrangement, the tray and
// the keys.
class TVELKMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TVELKMainForm(ChatCore& core, QWidget* parent = nullptr);
    ~TVELKMainForm() override;

    void ShowMainWindow();
    void HideMainWindow();
    bool UserIsLooking() const;
    // The about box ("Despre"): brought forward when open, else opened.
    TFormAbout* ShowAbout();
    TFormAbout* About() const;

    // Settings applied at start and after changes.
    void ApplyWindowSettings();

    // For the tests and the screenshots: the parts a user works with.
    InputBox* Memo1() const;
    ChatPageView* PageView(int index) const;
    QTabWidget* MainPageControl() const { return m_mainPageControl; }
    QWidget* UserTreeWidget() const;
    QToolBar* MainToolBar() const { return m_mainToolBar; }

    // The parts, for each other.
    MainFormInput* Input() const { return m_input; }
    MainFormPages* Pages() const { return m_pages; }
    MainFormDocks* Docks() const { return m_docks; }
    MainFormTray* Tray() const { return m_tray; }
    UserTree* Users() const { return m_userTree; }
    PrivateMessageWindows* MessageWindows() const { return m_messageWindows; }
    DesktopShell* Shell() const { return m_shell; }
    UserInfoWindows* InfoWindows() const { return m_infoWindows; }
    QTabWidget* PageControlLista() const { return m_pageControlLista; }
    QTabWidget* PageControlInbox() const { return m_pageControlInbox; }
    FileLists* Files() const { return m_fileLists; }
    NetworkPage* Network() const { return m_networkPage; }
    WindowTexts* Texts() const { return m_texts; }
    GlobalHotKey& HotKey() { return m_hotKey; }
    // The one options window, made when first opened.
    void OpenOptions(int selector);
    TFormOptiuni* OptionsWindow() const { return m_options; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void CreateMainToolBar();
    void CreateChatSide();
    void CreateListPanel();
    void ApplicationHotKeyHotKey();
    void CreateMessageWindows();
    void Relabelled();

    ChatCore& m_core;
    ShellMenus* m_menus = nullptr;
    QToolBar* m_mainToolBar = nullptr;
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
    FileLists* m_fileLists = nullptr;
    NetworkPage* m_networkPage = nullptr;
    MainFormInput* m_input = nullptr;
    MainFormPages* m_pages = nullptr;
    MainFormDocks* m_docks = nullptr;
    MainFormTray* m_tray = nullptr;
    MainFormKeys* m_keys = nullptr;
    PrivateMessageWindows* m_messageWindows = nullptr;
    DesktopShell* m_shell = nullptr;
    UserInfoWindows* m_infoWindows = nullptr;
    QPointer<TFormAbout> m_about;
    WindowTexts* m_texts = nullptr;
    TFormOptiuni* m_options = nullptr;
    GlobalHotKey m_hotKey;
    std::unique_ptr<PluginWindow> m_pluginWindow;
    bool m_firstShow = true;
};
