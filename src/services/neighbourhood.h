#pragma once

#include "services/netpublication.h"
#include "services/nettools.h"
#include "services/tnetenumthread.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class Catalogue;
class MarkupRenderer;
class Settings;
class UiPort;
class UnitUserList;

// The network list ("Retea"): runs the enumeration passes, publishes each pass as the list of workgroups,
// computers and shares, marks the computers chat users run on, and decides what the list's menu and tools
// do; and the links panel under it. The window shows both and forwards the user's choices here.
class Neighbourhood : public QObject {
    Q_OBJECT
public:
    static constexpr int kHeaderCatalogueEntry = 26; // "Computere:%d"
    // The list header's picture during a pass and after it.
    static constexpr int kBusyImage = 54;
    static constexpr int kReadyImage = 10;

    // The links live with the renderer, which collects them from chat text; ui asks for new ones and
    // opens what the list opens.
    Neighbourhood(Settings& settings, const Catalogue& catalogue, UnitUserList& users,
                  MarkupRenderer& renderer, UiPort& ui, QObject* parent = nullptr);
    ~Neighbourhood() override;

    // How a pass browses (a helper process in the programs); before Start. Without one a pass finds
    // nothing.
    void SetPass(TNetEnumThread::Pass pass);
    // Creates the enumeration thread, running: the first pass starts at once.
    void Start();
    // Ends a running pass and the thread (at exit).
    void Stop();

    // Starts a pass when none runs; does nothing during one.
    void RefreshNetwork();
    // A chat user came (online) or went on that computer.
    void UserChanged(const QString& computer, bool online);

    bool Busy() const { return m_busy; }
    int HeaderImage() const { return m_busy ? kBusyImage : kReadyImage; }
    QString HeaderText() const;
    const std::vector<NetTreeNode>& Roots() const { return m_publication.roots; }
    int Computers() const { return m_publication.computers; }
    // The enumeration list of the last pass, as published.
    const QStringList& LastList() const { return m_lastList; }
    bool Published() const { return m_published; }

    // The list's actions on a node.
    void Explore(const TBasicNetTreeData& node);
    void MapDrive(const TBasicNetTreeData& node);
    void RunTool(int index, const QString& computer);
    // The Messenger message to a workgroup or computer (nullptr: to everybody).
    void MessengerMessage(const TBasicNetTreeData* node);

    // The links panel's header buttons: collecting links from chat on or off, a new link asked for, the
    // selected links deleted.
    void ToggleLinkCollection();
    int LinkCollectionImage() const;
    void AskNewLink();
    void DeleteLinks(const QStringList& links);

    // The Messenger send window for a computer, a workgroup or "*"; the item is unavailable without it.
    std::function<void(const QString& target)> openMessengerWindow;

    // The publication from the thread; public for the tests that drive a pass by hand.
    void Publish(const QStringList& list);

Q_SIGNALS:
    // A pass started or ended: the header changes.
    void busyChanged(bool busy);
    // The list was rebuilt from a pass.
    void published();
    // Computers gained or lost their chat-user picture.
    void marksChanged();
    // Map drive: the share to mount (the desktop mounts or opens it).
    void mountRequested(const QString& url);
    // A ping tool: count 0 runs until stopped.
    void pingRequested(const QString& host, int count);
    // Link collection was switched.
    void linkCollectionChanged(bool on);

private:
    bool HasChatUser(const QString& computer) const;
    bool BrowsingOff() const;

    Settings& m_settings;
    const Catalogue& m_catalogue;
    UnitUserList& m_users;
    MarkupRenderer& m_renderer;
    UiPort& m_ui;
    TNetEnumThread::Pass m_pass;
    std::atomic<bool> m_passOff{false};
    std::unique_ptr<TNetEnumThread> m_thread;
    NetPublication m_publication;
    QStringList m_lastList;
    bool m_busy = false;
    bool m_published = false;
    bool m_stopped = false;
};
