#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>

class ChatCore;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TPrimescFileForm;

// The inbox and outbox lists on their tabs below the user list. They show the core's entries, keep the tab
// captions with the counts, and pass the user's choices (download, delete, cancel) to the core. Each inbox
// entry has at most one download window, which this part opens and remembers.
class FileLists : public QObject {
    Q_OBJECT
public:
    FileLists(ChatCore& core, QTabWidget& tabs, QObject* parent = nullptr);
    ~FileLists() override;

    QTreeWidget* InboxTree() const { return m_inboxTree; }
    QTreeWidget* OutboxTree() const { return m_outboxTree; }
    // The menus as they would open now (items enabled for the focused row and the list's size).
    QMenu* InboxMenu();
    QMenu* OutboxMenu();

    // DownloadClick: the focused entry's window, opened or raised.
    void DownloadClick();
    void DeleteFile1Click();
    void DeleteAllClick();
    void OpenInboxClick();
    void CancelFileClick();
    void CancelAllFilesClick();

    // The download window of an entry; nullptr when none is open.
    TPrimescFileForm* Window(quint64 id) const;
    quint64 FocusedInboxId() const;

    // The inbox row hint and the outbox row hint (path cut to width pixels).
    QString InboxHint(quint64 id) const;
    QString OutboxHint(int index, int width) const;

    // The tab captions and row hints again, in the language in force.
    void RefreshCaptions() {
        RefillInbox();
        RefillOutbox();
    }

private:
    void RefillInbox();
    void RefillOutbox();
    void UpdateInboxRow(quint64 id);
    void UpdateInboxItem(QTreeWidgetItem* item);
    QTreeWidgetItem* InboxItem(quint64 id) const;

    ChatCore& m_core;
    QTabWidget& m_tabs;
    QTreeWidget* m_inboxTree = nullptr;
    QTreeWidget* m_outboxTree = nullptr;
    QMenu* m_inboxMenu = nullptr;
    QMenu* m_outboxMenu = nullptr;
    QMap<quint64, QPointer<TPrimescFileForm>> m_windows;
};
