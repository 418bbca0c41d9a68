#pragma once

#include "plugins/tplugin.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class PluginCommands;
class Settings;

// The libraries of the plugins folder in listing order: found once at start, loaded when enabled, told
// about events, and the way their commands come in.
class PluginList : public QObject {
    Q_OBJECT
public:
    PluginList(Settings& settings, const QString& folder, QObject* parent = nullptr);
    // Forgets the plugins without calling them or closing their libraries.
    ~PluginList() override;

    // Who runs the commands; none: every command returns 0.
    void SetCommands(PluginCommands* commands) { m_commands = commands; }

    // Start, after the network started: creates the folder, lists its "*.so" files and loads the enabled
    // ones. Runs once.
    void LoadPlugins();

    int Count() const { return int(m_entries.size()); }
    const TPlugin& Entry(int index) const { return *m_entries.at(size_t(index)); }
    // -1 when no entry has that file name.
    int IndexOf(const QString& fileName) const;
    QString Folder() const { return m_folder; }

    // One event to every loaded plugin in list order; texts as PluginEventTexts lays them out. Records and
    // texts live until the last plugin returned.
    void Broadcast(int code, const QStringList& texts);

    // The plugins menu or Configure (40001), About (40002); nothing for an unloaded entry.
    void Configure(int index);
    void About(int index);
    // Deletes the file of an unloaded entry (only a file directly inside the folder) and drops the entry.
    bool Uninstall(int index);
    // Apply of the Plugins page: for every entry in order, stores whether it is ticked and loads or unloads
    // it when that differs from its state. Missing ticks count as unticked.
    void Apply(const QList<bool>& ticked);
    // The same for one entry: stores the flag, then loads or unloads. False for no such entry.
    bool SetEnabled(int index, bool on);

    // The command function plugins find in their descriptor.
    static intptr_t SendMessage(VelkWindow window, unsigned int message, uintptr_t command,
                                intptr_t argument);

Q_SIGNALS:
    // Entries were loaded, unloaded or removed.
    void listChanged();

private:
    bool Load(TPlugin& plugin);
    bool Unload(TPlugin& plugin);
    void Switch(TPlugin& plugin, bool on);
    void Register(TPlugin& plugin);
    void Unregister(TPlugin& plugin);
    // On the UI thread: the command of a plugin that is still there.
    static intptr_t RunCommand(VelkWindow window, uintptr_t command, intptr_t argument);

    Settings& m_settings;
    QString m_folder;
    PluginCommands* m_commands = nullptr;
    // Shared, so an entry removed during a broadcast lives until the broadcast is over.
    std::vector<std::shared_ptr<TPlugin>> m_entries;
    bool m_listed = false;
};
