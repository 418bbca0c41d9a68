#pragma once

#include "chat/inputediting.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>

class Catalogue;
class Channels;
class Favourites;
class UnitUserList;
class ChatPages;
class Clock;
class LocalUser;
class MarkupRenderer;
class Network;
class Presence;
class Settings;

// What happens to the text of the input line when it is sent: a command when it starts with "/", otherwise a
// chat line for the active page.
class CommandLine : public QObject {
    Q_OBJECT
public:
    CommandLine(Settings& settings, const Catalogue& catalogue, const Clock& clock, Network& network,
                ChatPages& pages, LocalUser& local, Presence& presence, MarkupRenderer& renderer,
                Channels& channels, UnitUserList& users, Favourites& favourites, QObject* parent = nullptr);

    // The input as typed (Enter pressed). Returns false when the line was held back by the send guard, so
    // the input keeps its text.
    bool Submit(const QString& input);
    // History and nick completion of the input line.
    InputEditing& editing() { return m_editing; }

private:
    void RunCommand(const QString& input);
    bool SendPlainLine(const QString& input);
    void SendActionLine(const QString& input);
    // The text and payload of a line for a channel page (kind 2 or 3).
    QByteArray ChannelPayload(int pageIndex, const QByteArray& text) const;
    void ShowHelp();
    bool SendGuardAllows();
    void ModeCommand(int mode, const QString& input, int wordLength);
    void UnknownCommand(const QString& input);

    Settings& m_settings;
    const Catalogue& m_catalogue;
    const Clock& m_clock;
    Network& m_network;
    ChatPages& m_pages;
    LocalUser& m_local;
    Presence& m_presence;
    MarkupRenderer& m_renderer;
    Channels& m_channels;
    UnitUserList& m_users;
    Favourites& m_favourites;
    std::array<QDateTime, 3> m_lastSends; // oldest first
    InputEditing m_editing;
};
