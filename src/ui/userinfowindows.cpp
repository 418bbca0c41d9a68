/*
 * Routes the signals of the core's UserInfo to one window per computer name. Only pageReady
 * creates a window; the other signals for a computer without one are dropped, and its first page
 * will show the current data.
 */
#include "ui/userinfowindows.h"

#include "app/chatcore.h"
#include "ui/tuserinfoform.h"

UserInfoWindows::UserInfoWindows(ChatCore& core, std::function<void()> showMainWindow, QObject* parent)
    : QObject(parent), m_core(core) {
    UserInfo& info = m_core.userInfo();
    connect(&info, &UserInfo::pageReady, this, &UserInfoWindows::OnPageReady);
    connect(&info, &UserInfo::cardReceived, this, [this](const QString& computer) {
        if (TUserInfoForm* window = Window(computer)) {
            window->FillCard();
            window->ShowPicture();
        }
    });
    connect(&info, &UserInfo::pictureChanged, this, [this](const QString& computer) {
        if (TUserInfoForm* window = Window(computer))
            window->ShowPicture();
    });
    connect(&info, &UserInfo::macChanged, this, [this](const QString& computer) {
        if (TUserInfoForm* window = Window(computer))
            window->ShowMac();
    });
    // The callback may be empty, in which case the request does nothing.
    connect(&info, &UserInfo::mainWindowRequested, this, [show = std::move(showMainWindow)] {
        if (show)
            show();
    });
}

// The windows have no parent, so they are destroyed here. Deleting a null pointer is harmless if
// one has gone already.
UserInfoWindows::~UserInfoWindows() {
    for (auto& [computer, window] : m_windows)
        delete window.data();
}

// Null for an unknown computer and also for a window deleted elsewhere, as QPointer clears itself;
// OnPageReady then makes a new one.
TUserInfoForm* UserInfoWindows::Window(const QString& computer) const {
    const auto it = m_windows.find(computer);
    return it == m_windows.end() ? nullptr : it->second.data();
}

int UserInfoWindows::Count() const {
    return int(m_windows.size());
}

void UserInfoWindows::OnPageReady(const QString& computer) {
    TUserInfoForm* window = Window(computer);
    if (!window) {
        // Top-level windows of their own, like the original's forms.
        window = new TUserInfoForm(m_core, computer);
        m_windows[computer] = window;
    }
    window->Fill();
    window->showNormal();
    window->raise();
}
