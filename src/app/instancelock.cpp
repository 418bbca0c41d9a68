/*
 * Binds a socket to the requested name and keeps its descriptor in m_fd until destruction, so the
 * kernel's refusal of a second bind decides who holds the name.
 */
#include "app/instancelock.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// An abstract Unix socket: no file is left behind, and the name disappears with the last descriptor.
bool InstanceLock::TryAcquire(const QString& name) {
    if (m_fd >= 0)
        return true;
    const QByteArray bytes = name.toUtf8();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (static_cast<size_t>(bytes.size()) + 1 > sizeof(addr.sun_path))
        return false;
    addr.sun_path[0] = '\0';
    std::memcpy(addr.sun_path + 1, bytes.constData(), static_cast<size_t>(bytes.size()));
    // The length stops at the last name byte because abstract names are counted, not
    // zero-terminated: with sizeof(addr) the padding zeros would become part of the name.
    const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + bytes.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}
