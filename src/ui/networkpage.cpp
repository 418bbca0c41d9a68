/*
 * Fills the page's splitter with the network list and the links panel, then turns the
 * neighbourhood's mount and ping signals into a mounter call or a new ping window. RefreshTexts
 * passes a change of texts on to both panels.
 */
#include "ui/networkpage.h"

#include "app/chatcore.h"
#include "ui/linkstree.h"
#include "ui/nettree.h"
#include "ui/pingwindow.h"
#include "ui/sharemounter.h"

#include <QSplitter>

NetworkPage::NetworkPage(ChatCore& core, QSplitter* splitter, QWidget* window)
    : QObject(window), m_core(core), m_window(window) {
    m_tree = new NetTree(m_core, splitter);
    m_tree->setObjectName(QStringLiteral("NetTree"));
    m_links = new LinksTree(m_core, splitter);
    m_links->setObjectName(QStringLiteral("LinksTree"));
    splitter->setStretchFactor(0, 1);
    m_mounter = new ShareMounter(m_core, this);
    Neighbourhood& net = m_core.neighbourhood();
    connect(&net, &Neighbourhood::mountRequested, m_mounter, &ShareMounter::Mount);
    connect(&net, &Neighbourhood::pingRequested, this, [this](const QString& host, int count) {
        auto* ping = new PingWindow(host, count, m_window);
        // The QPointer turns null when the window is destroyed, which is why PingWindows tests
        // each entry before returning it.
        m_pings.emplace_back(ping);
        ping->show();
    });
}

void NetworkPage::RefreshTexts() {
    m_tree->ApplyHeader();
    m_links->ApplyTexts();
}

QList<PingWindow*> NetworkPage::PingWindows() const {
    QList<PingWindow*> open;
    for (const QPointer<PingWindow>& ping : m_pings)
        if (ping)
            open << ping.data();
    return open;
}
