#pragma once

// Notification events a handler hands back to the dispatcher (sounds, tray, bringing the window forward,
// online alerts, plugins).
namespace NotificationEvent {
enum : int {
    None = 0,
    ChatLine = 1,
    PrivateMessage = 2,
    Beep = 3,
    UserEntered = 4,
    UserLeft = 5,
    EnteredPrivate = 6,
    LeftPrivate = 7,
    EnteredChannel = 8,
    LeftChannel = 9,
    NickChanged = 10,
    ModeChanged = 11,
    BoardChanged = 12,
    FileSent = 13,
    NewInboxFile = 14,
    FileReceived = 15,
    FileRefused = 16,
    MessageFiltered = 17,
};
} // namespace NotificationEvent

// System events, numbered as their Message<n> show/balloon switches.
namespace SystemEvent {
enum : int {
    NewUser = 1,
    UserLeft = 2,
    EnteredPrivate = 3,
    LeftPrivate = 4,
    JoinedChannel = 5,
    LeftChannel = 6,
    NickChanged = 7,
    ModeChanged = 8,
    BoardChanged = 9,
    FileSent = 10,
    NewInboxFile = 11,
    FileReceived = 12,
    FileRefused = 13,
    MessageFiltered = 14,
};
} // namespace SystemEvent
