/*
 * Runs network enumeration on a worker thread and turns each result into a tree of workgroups,
 * computers and shares. Start or RefreshNetwork sets off a pass, its list comes back as a queued
 * call to Publish, and that rebuilds the tree with the chat users' computers marked and ends the
 * busy state. UserChanged either asks for a new pass or corrects the marks in place. The worker's
 * callbacks read only m_pass and the atomic m_passOff, so settings and tree stay with the object's
 * own thread. The remaining methods turn menu choices into signals or calls to the UI and the
 * renderer.
 */
#include "services/neighbourhood.h"

#include "app/uiport.h"
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "presence/unituserlist.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QHostAddress>
#include <QMetaObject>

Neighbourhood::Neighbourhood(Settings& settings, const Catalogue& catalogue, UnitUserList& users,
                             MarkupRenderer& renderer, UiPort& ui, QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_users(users), m_renderer(renderer),
      m_ui(ui) {
    m_users.neighbourhood = [this](const QString& computer, bool online) { UserChanged(computer, online); };
}

Neighbourhood::~Neighbourhood() {
    Stop();
    // The callback holds this, so it must not outlive the object.
    m_users.neighbourhood = nullptr;
}

void Neighbourhood::SetPass(TNetEnumThread::Pass pass) {
    // The worker reads m_pass without a lock, so it may be replaced only while no thread exists.
    if (!m_thread)
        m_pass = std::move(pass);
}

bool Neighbourhood::BrowsingOff() const {
    if (m_settings.GetBool(SettingId::DisableNet))
        return true;
    // A copy bound to loopback has no network to browse (and its tests must not reach one).
    const QHostAddress binding(m_settings.GetSetting(SettingId::Binding));
    return binding.isLoopback();
}

void Neighbourhood::Start() {
    if (m_thread || m_stopped)
        return;
    m_thread = std::make_unique<TNetEnumThread>(
        [this](const std::atomic<bool>& stop) { return m_passOff || !m_pass ? QStringList() : m_pass(stop); },
        [this](QStringList list) {
            // Runs on the worker; the queued call moves the list to this object's thread, and Qt
            // drops it if the object is gone by then.
            QMetaObject::invokeMethod(
                this, [this, list = std::move(list)] { Publish(list); }, Qt::QueuedConnection);
        });
    // Decided here so that the worker need not read the settings; it has to be set before Start
    // lets the pass run.
    m_passOff = BrowsingOff();
    m_busy = true;
    Q_EMIT busyChanged(true);
    m_thread->Start();
}

void Neighbourhood::Stop() {
    if (!m_thread)
        return;
    m_thread->Terminate();
    m_thread.reset();
    m_stopped = true;
}

void Neighbourhood::RefreshNetwork() {
    if (!m_thread || !m_thread->Suspended())
        return;
    // Decided anew for each refresh, and before Resume, so a changed setting counts for the pass
    // about to run.
    m_passOff = BrowsingOff();
    m_thread->Resume();
    m_busy = true;
    Q_EMIT busyChanged(true);
}

void Neighbourhood::Publish(const QStringList& list) {
    // Switched off during the pass: nothing of it is shown.
    m_lastList = m_settings.GetBool(SettingId::DisableNet) ? QStringList() : list;
    QStringList computers;
    for (const auto& group : m_users.Groups())
        for (const auto& user : group->users)
            computers << user->computer;
    m_publication = NetPublication::Publish(m_lastList, NetPublication::AnyOf(computers));
    m_published = true;
    // A queued list can still arrive after Stop has deleted the thread.
    if (m_thread)
        m_thread->PassTaken();
    // Cleared before the signals, so a listener asking HeaderImage gets the ready picture.
    m_busy = false;
    Q_EMIT published();
    Q_EMIT busyChanged(false);
}

bool Neighbourhood::HasChatUser(const QString& computer) const {
    for (const auto& group : m_users.Groups())
        for (const auto& user : group->users)
            if (NetPublication::SameComputer(computer, user->computer))
                return true;
    return false;
}

void Neighbourhood::UserChanged(const QString& computer, bool online) {
    if (m_settings.GetBool(SettingId::DisableNet))
        return;
    // The new pass marks computers from the current users anyway, whether this one came or went.
    // While a pass is running only the existing tree is corrected below.
    if (m_thread && m_thread->Suspended() && m_settings.GetBool(SettingId::RefreshNetOnConect)) {
        RefreshNetwork();
        return;
    }
    bool changed = false;
    if (online) {
        changed = m_publication.MarkComputer(computer, true);
    } else {
        // Another chat user may still run there: only computers nobody is left on lose the mark.
        for (NetTreeNode& workgroup : m_publication.roots)
            for (NetTreeNode& node : workgroup.children)
                if (node.data.imageIndex == TBasicNetTreeData::ChatComputerImage &&
                    NetPublication::SameComputer(node.data.displayName, computer) &&
                    !HasChatUser(node.data.displayName)) {
                    // HasChatUser searches the live user list, so a user who left must be out of
                    // it before UserChanged is called, or the mark stays.
                    node.data.imageIndex = TBasicNetTreeData::ComputerImage;
                    changed = true;
                }
    }
    if (changed)
        Q_EMIT marksChanged();
}

QString Neighbourhood::HeaderText() const {
    return Catalogue::Format(m_catalogue(kHeaderCatalogueEntry), {QString::number(Computers())});
}

void Neighbourhood::Explore(const TBasicNetTreeData& node) {
    if (node.level == TBasicNetTreeData::Workgroup)
        return;
    const QString url = NetTools::SmbUrl(node.fullName);
    if (!url.isEmpty())
        m_ui.OpenDocument(url);
}

void Neighbourhood::MapDrive(const TBasicNetTreeData& node) {
    if (node.level != TBasicNetTreeData::Share)
        return;
    const QString url = NetTools::SmbUrl(node.fullName);
    if (!url.isEmpty())
        Q_EMIT mountRequested(url);
}

void Neighbourhood::RunTool(int index, const QString& computer) {
    const NetTools::Action action = NetTools::ToolAction(index, computer);
    if (action.kind == NetTools::Action::Open)
        m_ui.OpenDocument(action.target);
    else if (action.kind == NetTools::Action::Ping)
        Q_EMIT pingRequested(action.target, action.pingCount);
}

void Neighbourhood::MessengerMessage(const TBasicNetTreeData* node) {
    if (!openMessengerWindow)
        return;
    if (!node)
        openMessengerWindow(QStringLiteral("*"));
    else if (node->level != TBasicNetTreeData::Share)
        openMessengerWindow(node->displayName);
}

void Neighbourhood::ToggleLinkCollection() {
    const bool on = !m_renderer.ScanFtp();
    m_renderer.SetScanFtp(on);
    Q_EMIT linkCollectionChanged(on);
}

int Neighbourhood::LinkCollectionImage() const {
    // Borrows the list header's two pictures: 10 while collecting, 54 while not.
    return m_renderer.ScanFtp() ? kReadyImage : kBusyImage;
}

void Neighbourhood::AskNewLink() {
    const std::optional<QString> link =
        m_ui.AskText(QStringLiteral("VelkChat"), QStringLiteral("Link"), QStringLiteral("ftp://"), false);
    if (link && !link->trimmed().isEmpty())
        m_renderer.AddLink(link->trimmed());
}

void Neighbourhood::DeleteLinks(const QStringList& links) {
    m_renderer.RemoveLinks(links);
}
