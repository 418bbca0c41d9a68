/*
 * Holds three filter lists in memory and tests a sender and text against them. The lists come from
 * the settings in Load, while the on/off switches are read afresh at each test.
 */
#include "net/messagefilter.h"

#include "settings/settingids.h"
#include "settings/settings.h"

MessageFilter::MessageFilter(Settings& settings) : m_settings(settings) {}

void MessageFilter::Load() {
    Users = m_settings.GetList(SettingId::FilterUsers);
    IpAddresses = m_settings.GetList(SettingId::FilterIps);
    Words = m_settings.GetList(SettingId::FilterWords);
}

void MessageFilter::Store() const {
    m_settings.SetList(SettingId::FilterUsers, Users);
    m_settings.SetList(SettingId::FilterIps, IpAddresses);
    m_settings.SetList(SettingId::FilterWords, Words);
}

bool MessageFilter::IsHit(const Sender& sender, const QByteArray& text, Place place) const {
    // Place starts at 1, so Board (5) reads FilterActive1 + 4; the switch ids must stay
    // consecutive and in Place's order.
    if (!m_settings.GetBool(SettingId::FilterActive1 + static_cast<int>(place) - 1))
        return false;
    if (Users.contains(sender.nick, Qt::CaseInsensitive) ||
        IpAddresses.contains(sender.sourceIp, Qt::CaseInsensitive))
        return true;
    for (const QString& word : Words) {
        // An empty entry would occur in every text and so filter everything.
        if (!word.isEmpty() && text.contains(word.toUtf8()))
            return true;
    }
    return false;
}
