#pragma once

#include "messages/archiveview.h"

#include <QWidget>

class ChatCore;
class WindowTexts;
class ChatPageView;
class PictureCache;
class QSplitter;
class QTreeView;

// The private message archive window: days with their messages above, the focused message below. What it
// lists, the header texts and what a link does are decided by ArchiveView; this only shows and forwards.
class TFormArhivaMesaje : public QWidget {
    Q_OBJECT
public:
    // The menus' commands: the one window, created when not open, shown in normal state. The user menu's
    // sets the user filter first. parent is the main window: the archive window goes with it.
    static TFormArhivaMesaje* PrivateArchive1Click(ChatCore& core, QWidget* parent);
    static TFormArhivaMesaje* PrivateArchive3Click(ChatCore& core, QWidget* parent, const QString& nick,
                                                   const QString& computer);
    // The open window, nullptr when there is none.
    static TFormArhivaMesaje* Instance();

    explicit TFormArhivaMesaje(ChatCore& core, QWidget* parent = nullptr);
    ~TFormArhivaMesaje() override;

    ArchiveView& View() { return m_view; }
    QTreeView* Tree() const { return m_tree; }
    ChatPageView* Viewer() const { return m_viewer; }
    // The header menus, filled for the click that opens them.
    void FillUserMenu(class QMenu* menu);
    void FillDirectionMenu(class QMenu* menu);
    // Rebuilds the tree from the archive with the current filters.
    void Refill();
    void ApplyDirectionCaptions(const WindowTexts& texts);
    // A link of the lower pane.
    void OnLinkClicked(const QString& target);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The place is noted as it changes: the program may end with the window still open.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnCurrentChanged(const QModelIndex& current);
    void ShowHeaderMenu(int section);
    void RestoreGeometry();
    void StoreGeometry();

    ChatCore& m_core;
    ArchiveView m_view;
    PictureCache* m_pictures = nullptr;
    QSplitter* m_splitter = nullptr;
    QTreeView* m_tree = nullptr;
    ChatPageView* m_viewer = nullptr;
};
