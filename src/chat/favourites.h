#pragma once

#include <QString>
#include <QStringList>

class Channels;
class Settings;

// The favourite channels: entries "1name" (joined when the network starts) or "0name" (only listed), with
// the passwords of password channels at the same positions. The passwords are kept enciphered on disk.
class Favourites {
public:
    explicit Favourites(Settings& settings);

    void Load();
    void Store() const;

    // Appends the channel unless it is listed already (with either flag); false when it was.
    bool AddFavourite(const QString& name, const QString& password, int autoJoin);
    // Joins every entry marked "1" without activating its page.
    void JoinAutomatic(Channels& channels) const;

    QStringList Entries;
    QStringList Passwords; // parallel to Entries, empty for open channels

private:
    Settings& m_settings;
};
