#include "plugins/tplugin.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <cstddef>
#include <dlfcn.h>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcPlugins, "velk.plugins")

// Plugins are built apart from us: the records keep their field order, every address and handle a pointer.
static_assert(offsetof(VelkPluginDescriptor, module) == 4 * sizeof(void*));
static_assert(offsetof(VelkPluginDescriptor, callback) == 9 * sizeof(void*));
static_assert(offsetof(VelkPluginDescriptor, send_message) == 10 * sizeof(void*));
static_assert(sizeof(VelkPluginEventRecord) == 6 * sizeof(void*));
static_assert(offsetof(VelkPluginCommandRecord, second_text) == sizeof(void*));
static_assert(offsetof(VelkPluginCommandRecord, first_text) == 2 * sizeof(void*));

namespace {

// A library opened twice (a second name for the same file, or another core of this process) is one
// library with one descriptor: a second entry would take over the first one's window and call-back.
QMutex g_handlesLock;
QSet<void*> g_handlesInUse;

bool ClaimHandle(void* handle) {
    QMutexLocker lock(&g_handlesLock);
    if (g_handlesInUse.contains(handle))
        return false;
    g_handlesInUse.insert(handle);
    return true;
}

void ReleaseHandle(void* handle) {
    QMutexLocker lock(&g_handlesLock);
    g_handlesInUse.remove(handle);
}

QString Text(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// Counts the calls into a plugin that are on the stack.
class Depth {
public:
    explicit Depth(int& depth) : m_depth(depth) { ++m_depth; }
    ~Depth() { --m_depth; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

private:
    int& m_depth;
};

} // namespace

TPlugin::TPlugin(const QString& fileName, const QString& path)
    : m_fileName(fileName), m_path(path), m_pathBytes(path.toUtf8()) {}

QString TPlugin::Name() const {
    return Loaded() ? Text(m_descriptor->name) : m_fileName;
}

QString TPlugin::Author() const {
    return Loaded() ? Text(m_descriptor->author) : QString();
}

QString TPlugin::Description() const {
    return Loaded() ? Text(m_descriptor->description) : QString();
}

bool TPlugin::Fail(const char* step, const QString& detail) {
    qCWarning(lcPlugins).noquote() << m_fileName << "not loaded:" << step << detail;
    if (m_handle)
        ReleaseHandle(m_handle);
    // The library stays open: Init may have started something that still runs its code.
    m_handle = nullptr;
    m_descriptor = nullptr;
    m_state = State::Unloaded;
    return false;
}

bool TPlugin::Load(void* hostInstance, VelkSendMessage sendMessage) {
    if (m_state != State::Unloaded)
        return m_state == State::Loaded;
    // Only a regular file of its own: opening a pipe would block, and a link may lead anywhere.
    struct stat info {};
    if (::lstat(m_pathBytes.constData(), &info) != 0)
        return Fail("missing");
    if (!S_ISREG(info.st_mode))
        return Fail("not a regular file");

    void* handle = ::dlopen(m_pathBytes.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return Fail("cannot open", Text(::dlerror()));
    if (!ClaimHandle(handle)) {
        ::dlclose(handle); // only our own extra reference
        return Fail("the same library is loaded already");
    }
    m_handle = handle;
    ::dlerror();
    auto init = reinterpret_cast<VelkInit>(::dlsym(handle, VELK_PLUGIN_INIT_NAME));
    if (!init)
        return Fail("no Init");

    m_state = State::Loading;
    VelkPluginDescriptor* descriptor = nullptr;
    try {
        Depth depth(m_depth);
        descriptor = init();
    } catch (...) {
        return Fail("Init failed");
    }
    if (!descriptor)
        return Fail("Init returned nothing");
    m_descriptor = descriptor;
    descriptor->module = handle;
    descriptor->library_path = m_pathBytes.constData();
    descriptor->main_window = Window();
    descriptor->application_window = Window();
    descriptor->host_instance = hostInstance;
    descriptor->send_message = sendMessage;
    try {
        Depth depth(m_depth);
        if (descriptor->callback)
            descriptor->callback(VELK_EVENT_LOADED, nullptr, nullptr);
    } catch (...) {
        return Fail("its loaded call failed");
    }
    // Unloaded from inside its own loaded call cannot happen (Unload refuses while busy).
    m_state = State::Loaded;
    return true;
}

bool TPlugin::Unload(const std::function<void()>& drain) {
    if (m_state != State::Loaded || Busy())
        return false;
    Call(VELK_EVENT_DISABLED, nullptr, nullptr);
    if (drain)
        drain();
    m_state = State::Unloaded;
    m_descriptor = nullptr;
    void* handle = m_handle;
    m_handle = nullptr;
    ReleaseHandle(handle);
    if (::dlclose(handle) != 0)
        qCWarning(lcPlugins).noquote() << m_fileName << "close:" << Text(::dlerror());
    m_returned.clear();
    return true;
}

void TPlugin::Call(int event, const void* argument, const char* data) {
    if (m_state != State::Loaded || !m_descriptor->callback)
        return;
    try {
        Depth depth(m_depth);
        m_descriptor->callback(event, argument, data);
    } catch (...) {
        qCWarning(lcPlugins).noquote() << m_fileName << "threw from event" << event;
    }
}

intptr_t TPlugin::ReturnText(const QString& text) {
    if (text.isEmpty())
        return 0;
    // Built before it replaces the old one: the plugin may have handed us that one as an argument.
    QByteArray bytes = text.toUtf8();
    bytes.append(3, '\0'); // three more after the terminator
    m_returned = std::move(bytes);
    return reinterpret_cast<intptr_t>(m_returned.constData());
}
