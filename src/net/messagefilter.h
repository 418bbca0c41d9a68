#pragma once

#include "net/sender.h"

#include <QByteArray>
#include <QStringList>

class Settings;

// The user's three filter lists (nicks, IP addresses, words), kept in memory and written back at save.
class MessageFilter {
public:
    // Where a message was headed; each has its own on/off switch.
    enum class Place { Main = 1, PrivateChat = 2, Channel = 3, PrivateMessage = 4, Board = 5 };

    explicit MessageFilter(Settings& settings);

    // Reads the lists from the settings (at start) and writes them back (when saving).
    void Load();
    void Store() const;

    // A hit: the nick or the source IP is listed (whole entry, any case) or a listed word occurs in the text
    // (exact). Counts only where the place's switch is on.
    bool IsHit(const Sender& sender, const QByteArray& text, Place place) const;

    QStringList Users;
    QStringList IpAddresses;
    QStringList Words;

private:
    Settings& m_settings;
};
