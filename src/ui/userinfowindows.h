#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

class ChatCore;
class TUserInfoForm;
class QWidget;

// The user-information windows of the desktop: the core says which computer's page is ready, and its
// window is created the first time and reused after (closing only minimises it).
class UserInfoWindows : public QObject {
    Q_OBJECT
public:
    UserInfoWindows(ChatCore& core, std::function<void()> showMainWindow, QObject* parent = nullptr);
    ~UserInfoWindows() override;

    TUserInfoForm* Window(const QString& computer) const;
    int Count() const;

private:
    void OnPageReady(const QString& computer);

    ChatCore& m_core;
    std::map<QString, QPointer<TUserInfoForm>> m_windows;
};
