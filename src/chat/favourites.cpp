/*
 * Keeps the favourite channels and their passwords as two parallel lists, moves them between
 * memory and the settings, and joins the marked ones. Changes stay in memory until Store is
 * called. An entry and its password are tied together by position alone, so code that changes one
 * list must change the other.
 */
#include "chat/favourites.h"

#include "chat/channels.h"
#include "net/envelope.h"
#include "settings/settingids.h"
#include "settings/settings.h"

Favourites::Favourites(Settings& settings) : m_settings(settings) {}

void Favourites::Load() {
    Entries = m_settings.GetList(SettingId::FavoriteChannels);
    const QByteArray key = m_settings.GetSetting(SettingId::ChannelsPasswordKey).toUtf8();
    Passwords.clear();
    for (const QString& stored : m_settings.GetList(SettingId::ChannelsPasswords))
        // Each one was stored with a "+" in front, so an empty password still leaves an entry.
        Passwords << QString::fromUtf8(DecipherText(stored.toLatin1(), key).mid(1));
    // Padding and then cutting makes both lists equally long, whatever was stored.
    while (Passwords.size() < Entries.size())
        Passwords << QString();
    Passwords = Passwords.mid(0, Entries.size());
}

void Favourites::Store() const {
    const QByteArray key = m_settings.GetSetting(SettingId::ChannelsPasswordKey).toUtf8();
    QStringList stored;
    // Latin-1 maps one byte to one character, so Load gets the same bytes back from the string.
    for (const QString& password : Passwords)
        stored << QString::fromLatin1(CipherText("+" + password.toUtf8(), key));
    m_settings.SetList(SettingId::FavoriteChannels, Entries);
    m_settings.SetList(SettingId::ChannelsPasswords, stored);
}

bool Favourites::AddFavourite(const QString& name, const QString& password, int autoJoin) {
    if (Entries.contains(QLatin1Char('1') + name) || Entries.contains(QLatin1Char('0') + name))
        return false;
    // Reduces the flag to 0 or 1 even for negative values, where % keeps the sign: -1 gives -1,
    // then 1, then 1.
    Entries << QString::number(((autoJoin % 2) + 2) % 2) + name;
    Passwords << password;
    return true;
}

void Favourites::JoinAutomatic(Channels& channels) const {
    for (qsizetype i = 0; i < Entries.size(); ++i) {
        if (!Entries[i].startsWith(QLatin1Char('1')))
            continue;
        const QString name = Entries[i].mid(1);
        if (name.startsWith(QLatin1Char('@')))
            channels.JoinPasswordChannel(name, Passwords.value(i), false);
        else
            channels.JoinChannel(name, false);
    }
}
