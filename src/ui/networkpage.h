#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

class ChatCore;
class LinksTree;
class NetTree;
class PingWindow;
class QSplitter;
class ShareMounter;

// The "Retea" page: the network list over the links panel in the page's splitter, and what their actions
// open on the desktop: mounted shares and ping windows.
class NetworkPage : public QObject {
    Q_OBJECT
public:
    NetworkPage(ChatCore& core, QSplitter* splitter, QWidget* window);

    NetTree* Tree() const { return m_tree; }
    LinksTree* Links() const { return m_links; }
    ShareMounter* Mounter() const { return m_mounter; }
    QList<PingWindow*> PingWindows() const;
    // After the window's texts changed: what the page writes itself (counts, hints) follows.
    void RefreshTexts();

private:
    ChatCore& m_core;
    QWidget* m_window;
    NetTree* m_tree = nullptr;
    LinksTree* m_links = nullptr;
    ShareMounter* m_mounter = nullptr;
    std::vector<QPointer<PingWindow>> m_pings;
};
