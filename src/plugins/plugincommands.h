#pragma once

#include <QString>
#include <cstdint>

class ChatCore;
class PluginWindowPort;
class TPlugin;

// What a plugin's command does: the table of command codes over the core and the windows. Runs on the UI
// thread; a command a plugin sends from its call-back comes here while that call-back waits.
class PluginCommands {
public:
    // Longest text read from a plugin's argument: a plugin's bug must not make us read without end.
    static constexpr qsizetype kMaxTextBytes = 1 << 20;

    PluginCommands(ChatCore& core, PluginWindowPort& window);
    // The windows of the desktop program, once they exist.
    void SetWindow(PluginWindowPort& window) { m_window = &window; }

    // The result of one command for that plugin; 0 for codes that are not commands.
    intptr_t Run(TPlugin& plugin, int command, intptr_t argument);

private:
    intptr_t RunRecordCommand(int command, intptr_t argument);
    // The page an index names, -1 meaning the active one; -1 when out of range.
    int PageOf(int index) const;
    void OpenChat(int flag, const QString& name, const QString& password);
    void OpenPrivateChat(int flag, const QString& nick);
    void AddFavourite(int flag, QString name, const QString& password);

    ChatCore& m_core;
    PluginWindowPort* m_window;
};
