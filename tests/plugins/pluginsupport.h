#pragma once

#include "plugins/tplugin.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <dlfcn.h>
#include <gtest/gtest.h>

// The libraries the tests load: the fixtures, and the samples the build put into the program folder.
inline QString FixtureLibrary(const char* name) {
    return QStringLiteral(VELK_PLUGIN_FIXTURES_DIR "/%1.so").arg(QLatin1String(name));
}

inline QString SampleLibrary(const char* name) {
    return QStringLiteral(VELK_PROGRAM_DIR "/Plugins/%1.so").arg(QLatin1String(name));
}

// A copy in the program folder's Plugins/: a file of its own is a library instance of its own, so every
// core of the process has its own plugin state.
inline void InstallPlugin(const QString& programFolder, const QString& library, const QString& name) {
    QDir().mkpath(programFolder + "/Plugins");
    const QString target = programFolder + "/Plugins/" + name;
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(library, target)) << library.toStdString();
}

// Enables plugins in a settings file the core has not read yet.
inline void EnableInSettingsFile(const QString& programFolder, const QStringList& names) {
    const QString path = programFolder + "/VELKOptions.xml";
    QByteArray xml = ReadAll(path);
    QByteArray plugins = "<Plugins>";
    for (const QString& name : names)
        plugins += "<Plugin name=\"" + name.toUtf8() + "\">True</Plugin>";
    plugins += "</Plugins></Setings>";
    ASSERT_TRUE(xml.contains("</Setings>"));
    xml.replace("</Setings>", plugins);
    WriteAll(path, xml);
}

// The probe fixture seen from the test: its exported functions through the library handle the host wrote
// into its descriptor, and commands sent as the plugin would send them.
class Probe {
public:
    explicit Probe(const TPlugin& plugin) : m_descriptor(plugin.Descriptor()) {}

    bool Valid() const { return m_descriptor != nullptr; }
    QString Log() const { return QString::fromUtf8(Call<const char* (*)()>("probe_log")()); }
    QStringList Lines() const { return Log().split(u'\n', Qt::SkipEmptyParts); }
    void Clear() const { Call<void (*)()>("probe_clear")(); }
    // On event `on` send the command, with a record when record is set (texts may be nullptr).
    void React(int on, unsigned command, bool record, int integer, const char* first = nullptr,
               const char* second = nullptr, bool textResult = false, int times = 1) const {
        Call<void (*)(int, unsigned, int, int, const char*, const char*, int, int)>("probe_react")(
            on, command, record, integer, first, second, textResult, times);
    }
    bool StartThreadCommand(unsigned command, intptr_t argument) const {
        return Call<int (*)(unsigned, intptr_t)>("probe_thread_command")(command, argument) != 0;
    }
    bool ThreadDone() const { return Call<int (*)()>("probe_thread_done")() != 0; }
    intptr_t JoinThread() const { return Call<intptr_t (*)()>("probe_thread_join")(); }

    intptr_t Command(uintptr_t command, intptr_t argument = 0) const {
        return m_descriptor->send_message(m_descriptor->main_window, VELK_PLUGIN_COMMAND_MESSAGE, command,
                                          argument);
    }
    intptr_t Command(uintptr_t command, int integer, const char* first, const char* second = nullptr) const {
        VelkPluginCommandRecord record{integer, second, first};
        return Command(command, reinterpret_cast<intptr_t>(&record));
    }

private:
    template <typename F> F Call(const char* name) const {
        void* symbol = ::dlsym(m_descriptor->module, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<F>(symbol);
    }

    const VelkPluginDescriptor* m_descriptor;
};

// The text a command returned, empty for 0.
inline QString Returned(intptr_t result) {
    return result ? QString::fromUtf8(reinterpret_cast<const char*>(result)) : QString();
}
