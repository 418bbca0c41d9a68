#pragma once

#include <QObject>

class ChatCore;
class QAction;
class QMainWindow;
class QSplitter;
class QTabWidget;
class QToolBar;
class QWidget;

// The arrangement of the main window and its window options: where the toolbar, the tabs and the list
// go, compact mode, translucency, stays on top, the taskbar button, the stored geometry and bar positions,
// snapping to the work area. Each Apply reads its settings afresh.
class MainFormDocks : public QObject {
    Q_OBJECT
public:
    // The parts of the window that move or are measured.
    struct Parts {
        QToolBar* mainToolBar = nullptr;
        QSplitter* splitter1 = nullptr; // chat side | list panel
        QSplitter* splitter2 = nullptr; // pages over the input
        QSplitter* splitter3 = nullptr; // users over inbox and outbox
        QSplitter* splitter4 = nullptr; // network over links
        QWidget* listPanel = nullptr;
        QTabWidget* mainPageControl = nullptr;
        QTabWidget* pageControlLista = nullptr;
        QTabWidget* pageControlInbox = nullptr;
    };

    MainFormDocks(ChatCore& core, QMainWindow& window, const Parts& parts);

    // The toggle buttons and the align menu of the quick toolbar.
    void AddQuickButtons(QToolBar* quick);
    // Empty parts of these toolbars move the window, as its title bar would (compact mode has none).
    void MovesWindow(QToolBar* toolbar);

    void ApplyCompactMode();
    void ApplyDockLayout();
    void ApplyOnTop();
    void ApplyTranslucency();
    void ApplyListPanelTabs();
    void ApplyTaskbarButton();
    void ApplyStoredGeometry();
    void ApplyMuteButton();
    void ApplyOnTopButton();
    // The active tabs of the list panel and of the inbox as stored.
    void ApplyStoredTabs();
    void StoreGeometry();
    // The window is about to be mapped (every show).
    void Showing();
    // The first show: the window is on top as stored and the bars go where they were (they need the
    // window's size).
    void FirstShow();
    // The window moved: it snaps to the work area's edges.
    void Moved();

    QAction* BtnMute() const { return m_btnMute; }
    QAction* BtnTransparent() const { return m_btnTransparent; }
    QAction* BtnOnTop() const { return m_btnOnTop; }
    QAction* BtnCompactMode() const { return m_btnCompactMode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ToggleSetting(int id, QAction* action, const char* on, const char* off);

    ChatCore& m_core;
    QMainWindow& m_window;
    Parts m_parts;
    QAction* m_btnMute = nullptr;
    QAction* m_btnTransparent = nullptr;
    QAction* m_btnOnTop = nullptr;
    QAction* m_btnCompactMode = nullptr;
    bool m_listOnLeft = false;
    bool m_snapping = false;
};
