/*
 * Connects the transport's received datagrams to the link and puts the steps of starting and
 * stopping in order around the open sockets.
 */
#include "net/network.h"

#include "settings/settingids.h"
#include "settings/settings.h"

Network::Network(Settings& settings, const Catalogue& catalogue, QByteArray multicastIdentity,
                 QObject* parent)
    : QObject(parent), m_settings(settings), m_filter(settings),
      m_transport(settings, std::move(multicastIdentity)),
      m_dispatcher(settings, catalogue, m_filter, m_local), m_link(m_transport, m_dispatcher, m_local) {
    m_filter.Load();
    connect(
        &m_transport, &DatagramTransport::datagramReceived, this,
        [this](const QByteArray& raw, const QString& sourceIp) { m_link.ReceiveDatagram(raw, sourceIp); });
}

// Replaces the filter lists in memory, so changes not yet stored are lost.
void Network::LoadLists() {
    m_filter.Load();
    m_transport.SetBroadcastList(m_settings.GetList(SettingId::BroadcastList));
}

bool Network::StartNetwork() {
    if (!m_transport.Open())
        return false;
    // An unset hook is skipped, since calling an empty std::function throws.
    if (hooks.announce)
        hooks.announce();
    return true;
}

void Network::StopNetwork() {
    if (hooks.leavePages)
        hooks.leavePages();
    // The farewell travels through the transport, so it must precede Close.
    m_link.SendDatagram("*", "COMD/DECNCT0");
    m_transport.Close();
}

bool Network::ResetConnection() {
    StopNetwork();
    return StartNetwork();
}
