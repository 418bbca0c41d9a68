#pragma once

class QWidget;

// Whether a top-level window has a button of its own on the taskbar. On X11 that is the window manager's
// _NET_WM_STATE_SKIP_TASKBAR state; elsewhere the window keeps what the platform gives it.
//
// Qt::Tool would hide the button too, but it makes the window a utility window: window managers keep it
// above others, give it no minimise box and may not focus it, and the application no longer counts it as
// a window that keeps it running. The state changes the button and nothing else.
class TaskbarButton {
public:
    // An unmapped window (hidden, or in its show event) carries the state, which the toolkit keeps when it
    // maps the window; a mapped one asks the window manager for it. A window without its native window yet
    // is left alone: apply again when it is shown.
    static void Apply(QWidget* window, bool shown);
};
