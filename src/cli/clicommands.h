#pragma once

#include "cli/clioptions.h"
#include "cli/clisettings.h"

#include <QByteArray>
#include <QString>

class ChatCore;
struct TBasicUserData;

// The terminal peer's own commands, the input lines that start with "::".
class CliCommands {
public:
    CliCommands(ChatCore& core, const CliOptions& options);

    // One command without its "::"; an unknown one prints the help to standard error.
    void Run(const QByteArray& command);

private:
    void ListBoard();
    void Offer(const QByteArray& rest);
    void ListInbox();
    void ListOutbox();
    void Get(const QByteArray& rest);
    // ::pause, ::resume and ::speed of a running download.
    void ControlDownload(const QByteArray& word, const QByteArray& rest);
    void MoveToGroup(const QByteArray& rest);
    // ::plugins, and ::plugin on|off|configure|about NAME.
    void ListPlugins();
    void Plugin(const QByteArray& rest);
    // A user by display name, else by computer name.
    TBasicUserData* FindUser(const QString& name) const;

    ChatCore& m_core;
    const CliOptions& m_options;
    CliSettings m_settingsCommands;
};
