#pragma once

#include <QObject>
#include <QString>
#include <functional>

class ChatCore;

// "Map drive" on the desktop: the share is mounted through the desktop's virtual file system (gio, served
// by GVfs), so it shows in the file manager beside the local drives. Without gio, or when the mount fails
// (no GVfs, a password needed), the share is opened with the desktop's handler instead.
class ShareMounter : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 60000;

    explicit ShareMounter(ChatCore& core, QObject* parent = nullptr);

    void Mount(const QString& url);
    // Where gio is; empty when it is not installed.
    std::function<QString()> gioPath;

Q_SIGNALS:
    void finished(const QString& url, bool mounted);

private:
    ChatCore& m_core;
};
