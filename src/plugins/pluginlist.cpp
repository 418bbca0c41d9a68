/*
 * Keeps the plugins of one folder, switches them by the settings, sends them events and takes
 * their commands. Broadcast packs an event's texts into a C record that points into local buffers
 * and calls the plugins that were loaded when it began. Commands come back through the static
 * SendMessage, which finds the owning list by window handle in a shared, locked table and moves
 * calls from other threads to the UI thread. Code that enters a plugin holds its own shared
 * pointers, because the entries may change during the call.
 */
#include "plugins/pluginlist.h"

#include "plugins/plugincommands.h"
#include "plugins/plugineventtexts.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <array>
#include <dlfcn.h>

namespace {

// A folder full of files is not a list of plugins.
constexpr int kMaxEntries = 512;

// The window handles given out, and the list each belongs to. Plugin threads look here before their
// command is carried to the UI thread, which looks again.
QMutex g_windowsLock;
// The pointers are not owned: a list must take its windows out before it is destroyed, or a lookup
// would return a dead one.
QHash<VelkWindow, PluginList*> g_windows;

PluginList* OwnerOf(VelkWindow window) {
    // Held for the lookup only. If a plugin thread kept it while waiting for its command, the UI
    // thread would block on its own lookup and neither could go on.
    QMutexLocker lock(&g_windowsLock);
    return g_windows.value(window, nullptr);
}

void* HostInstance() {
    // A null name gives the handle of the running program itself. It is opened once and kept until
    // the program ends.
    static void* const instance = ::dlopen(nullptr, RTLD_LAZY);
    return instance;
}

// A name the settings can key and that stays inside the folder.
bool PlainFileName(const QString& name) {
    // Besides path parts, quotes and control characters, a name with outer spaces is refused:
    // "a.so" passes, " a.so" does not.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'"' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return name.trimmed() == name;
}

} // namespace

// The folder ends in a slash so that file names can simply be appended. An empty one stays empty,
// since a slash alone would mean the root directory.
PluginList::PluginList(Settings& settings, const QString& folder, QObject* parent)
    : QObject(parent), m_settings(settings),
      m_folder(folder.endsWith(u'/') || folder.isEmpty() ? folder : folder + u'/') {}

PluginList::~PluginList() {
    for (const auto& entry : m_entries)
        Unregister(*entry);
}

void PluginList::Register(TPlugin& plugin) {
    QMutexLocker lock(&g_windowsLock);
    g_windows.insert(plugin.Window(), this);
}

void PluginList::Unregister(TPlugin& plugin) {
    QMutexLocker lock(&g_windowsLock);
    g_windows.remove(plugin.Window());
}

void PluginList::LoadPlugins() {
    if (m_listed)
        return;
    m_listed = true;
    QDir().mkpath(m_folder);
    // Sorted by name, which also sets the order of loading and of events. The System filter keeps
    // links in the list whose target is missing.
    const QStringList names = QDir(m_folder).entryList({QStringLiteral("*.so")},
                                                       QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (Count() >= kMaxEntries)
            break;
        if (!PlainFileName(name))
            continue;
        auto entry = std::make_shared<TPlugin>(name, m_folder + name);
        Register(*entry);
        m_entries.push_back(std::move(entry));
    }
    // Loading waits until the entries are both registered and stored, because a command sent
    // during loading is looked up in both places. The loop runs over a copy, as m_entries could
    // change meanwhile.
    for (const auto& entry : std::vector(m_entries))
        if (m_settings.GetBool(SettingId::PluginEnabled, entry->FileName()))
            Load(*entry);
    Q_EMIT listChanged();
}

int PluginList::IndexOf(const QString& fileName) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->FileName() == fileName)
            return int(i);
    return -1;
}

bool PluginList::Load(TPlugin& plugin) {
    return plugin.Load(HostInstance(), &PluginList::SendMessage);
}

bool PluginList::Unload(TPlugin& plugin) {
    // Commands its threads sent before it was told are run before its code goes away.
    return plugin.Unload([] {
        // A plugin thread inside SendMessage waits for a call queued to the application object.
        // Delivering those calls here lets it return; otherwise it would wait on the UI thread,
        // which is busy unloading.
        if (QCoreApplication* app = QCoreApplication::instance())
            QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    });
}

void PluginList::Broadcast(int code, const QStringList& texts) {
    const std::optional<PluginEventTexts::Layout> layout = PluginEventTexts::LayoutOf(code);
    if (!layout)
        return;
    // Collected beforehand so that a plugin's reaction to the event can neither upset the loop nor
    // destroy an entry still to be called.
    std::vector<std::shared_ptr<TPlugin>> loaded;
    for (const auto& entry : m_entries)
        if (entry->Loaded())
            loaded.push_back(entry);
    if (loaded.empty())
        return;

    // Room for six record fields and a data text. The record holds bare pointers into these
    // arrays, so they must live until the last call has returned.
    std::array<QByteArray, 7> bytes;
    const int count = layout->fields + (layout->data ? 1 : 0);
    // value() gives an empty text for a missing index, so a list that is too short yields empty
    // strings and not null pointers.
    for (int i = 0; i < count; ++i)
        bytes[size_t(i)] = texts.value(i).toUtf8();
    VelkPluginEventRecord record{};
    const void* argument = nullptr;
    const char* data = nullptr;
    switch (layout->argument) {
    case PluginEventTexts::Argument::None:
        break;
    case PluginEventTexts::Argument::Text:
        argument = bytes[0].constData();
        if (layout->fields > 1)
            data = bytes[1].constData();
        break;
    case PluginEventTexts::Argument::Record:
        // Fields the record does not carry are empty texts.
        record = {bytes[0].constData(), bytes[1].constData(), bytes[2].constData(),
                  bytes[3].constData(), bytes[4].constData(), bytes[5].constData()};
        // Needed even when the unused slots are empty: with four fields and data, bytes[4] is the
        // data text, which the initializer has just placed in mode.
        if (layout->fields < 6)
            record.mode = record.mode_message = "";
        argument = &record;
        if (layout->data)
            data = bytes[size_t(layout->fields)].constData();
        break;
    }
    for (const auto& plugin : loaded)
        plugin->Call(code, argument, data);
}

void PluginList::Configure(int index) {
    if (index < 0 || index >= Count())
        return;
    // The copy keeps the plugin alive should its dialog run an event loop in which the entry is
    // removed.
    const std::shared_ptr<TPlugin> plugin = m_entries[size_t(index)];
    plugin->Call(VELK_EVENT_CONFIGURE, nullptr, nullptr);
}

void PluginList::About(int index) {
    if (index < 0 || index >= Count())
        return;
    const std::shared_ptr<TPlugin> plugin = m_entries[size_t(index)];
    plugin->Call(VELK_EVENT_ABOUT, nullptr, nullptr);
}

bool PluginList::Uninstall(int index) {
    if (index < 0 || index >= Count())
        return false;
    TPlugin& plugin = *m_entries[size_t(index)];
    // Only a plugin in the Unloaded state can go.
    if (plugin.CurrentState() != TPlugin::State::Unloaded || !PlainFileName(plugin.FileName()))
        return false;
    // The entry's own name in our own folder: a link goes, not what it points to.
    const QString path = m_folder + plugin.FileName();
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, hence the second test. A file that
    // is already gone counts as removed, while a failed removal leaves the entry listed.
    if ((info.exists() || info.isSymLink()) && !QFile::remove(path))
        return false;
    // Must come before erase, which may destroy the object that plugin refers to.
    Unregister(plugin);
    m_entries.erase(m_entries.begin() + index);
    Q_EMIT listChanged();
    return true;
}

void PluginList::Apply(const QList<bool>& ticked) {
    // The copy keeps positions matched to ticked even if the list changes while plugins load or
    // unload. Plugins beyond the end of ticked are switched off: with three plugins and one tick,
    // the second and third go off.
    const std::vector<std::shared_ptr<TPlugin>> entries = m_entries;
    for (size_t i = 0; i < entries.size(); ++i)
        Switch(*entries[i], qsizetype(i) < ticked.size() && ticked[qsizetype(i)]);
    Q_EMIT listChanged();
}

bool PluginList::SetEnabled(int index, bool on) {
    if (index < 0 || index >= Count())
        return false;
    const std::shared_ptr<TPlugin> plugin = m_entries[size_t(index)];
    Switch(*plugin, on);
    Q_EMIT listChanged();
    return true;
}

void PluginList::Switch(TPlugin& plugin, bool on) {
    // The choice is saved first and stays saved even if loading then fails, so it is tried again
    // at the next start. A plugin already in the wanted state is left alone.
    m_settings.SetSetting(SettingId::PluginEnabled, on, plugin.FileName());
    if (on && plugin.CurrentState() == TPlugin::State::Unloaded)
        Load(plugin);
    else if (!on && plugin.Loaded())
        Unload(plugin);
}

intptr_t PluginList::SendMessage(VelkWindow window, unsigned int message, uintptr_t command,
                                 intptr_t argument) {
    if (message != VELK_PLUGIN_COMMAND_MESSAGE || !window)
        return 0;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return 0;
    // Called directly on the UI thread, since a blocking queued call to one's own thread would
    // wait for itself for ever.
    if (QThread::currentThread() == app->thread())
        return RunCommand(window, command, argument);
    // Another thread of the plugin: the command runs on the UI thread while this one waits, so the
    // argument on its stack stays valid.
    if (!OwnerOf(window))
        return 0;
    intptr_t result = 0;
    QMetaObject::invokeMethod(
        app, [&] { result = RunCommand(window, command, argument); }, Qt::BlockingQueuedConnection);
    return result;
}

intptr_t PluginList::RunCommand(VelkWindow window, uintptr_t command, intptr_t argument) {
    // Looked up afresh, since the plugin may have been unregistered while the call was queued.
    // Until the list has its command table, commands return 0.
    PluginList* owner = OwnerOf(window);
    if (!owner || !owner->m_commands)
        return 0;
    // Held for the command: a nested event loop (a question to the user) could drop the entry meanwhile.
    std::shared_ptr<TPlugin> plugin;
    for (const auto& entry : owner->m_entries)
        if (entry->Window() == window)
            plugin = entry;
    // A code wider than 32 bits is refused before the cast to int, which would otherwise turn
    // 0x100000001 into command 1.
    if (!plugin || !plugin->TakesCommands() || command > 0xffffffffu)
        return 0;
    return owner->m_commands->Run(*plugin, int(command), argument);
}
