#pragma once

#include <velk_plugin.h>

#include <QByteArray>
#include <QString>
#include <functional>

// One library of the plugins folder: its file, whether it is loaded, and its descriptor while it is. The
// host's window handle for this plugin is the entry's own address.
class TPlugin {
public:
    enum class State { Unloaded, Loading, Loaded };

    TPlugin(const QString& fileName, const QString& path);
    // Neither calls the plugin nor closes its library: at exit nothing of a plugin runs any more.
    ~TPlugin() = default;
    TPlugin(const TPlugin&) = delete;
    TPlugin& operator=(const TPlugin&) = delete;

    const QString& FileName() const { return m_fileName; }
    const QString& Path() const { return m_path; }
    State CurrentState() const { return m_state; }
    bool Loaded() const { return m_state == State::Loaded; }
    // Commands are taken from the plugin from its Init on (its loaded call may already command).
    bool TakesCommands() const { return m_state != State::Unloaded; }
    // Code of the plugin is running below us (a call-back, or a command sent from one).
    bool Busy() const { return m_depth > 0; }
    const VelkPluginDescriptor* Descriptor() const { return m_descriptor; }
    VelkWindow Window() { return this; }

    // What the lists show: the descriptor's texts while loaded; the file name and nothing otherwise.
    QString Name() const;
    QString Author() const;
    QString Description() const;

    // Opens the library, runs Init, fills the descriptor and sends the loaded event. Any failure leaves the
    // entry unloaded.
    bool Load(void* hostInstance, VelkSendMessage sendMessage);
    // The disabled event, then drain (commands still queued from the plugin's threads), then the library is
    // closed. Refused while the plugin's own code is below us on the stack.
    bool Unload(const std::function<void()>& drain);
    // One event, when loaded; the result is ignored and nothing the plugin throws gets past here.
    void Call(int event, const void* argument, const char* data);

    // The text a command returned, readable until this plugin's next text-returning command.
    intptr_t ReturnText(const QString& text);

private:
    bool Fail(const char* step, const QString& detail = {});

    QString m_fileName;
    QString m_path;
    QByteArray m_pathBytes; // the descriptor's library path points here
    void* m_handle = nullptr;
    VelkPluginDescriptor* m_descriptor = nullptr;
    State m_state = State::Unloaded;
    int m_depth = 0;
    QByteArray m_returned;
};
