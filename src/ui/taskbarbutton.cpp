/*
 * Puts a window on the taskbar or takes it off by editing one atom of its _NET_WM_STATE over Qt's
 * own xcb connection. Apply checks that there is something to act on and looks up both atoms, then
 * takes one of two routes: a message to the root window when the window is visible, or a rewrite
 * of the property when it is not. Outside X11 there is no connection and nothing happens.
 */
#include "ui/taskbarbutton.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

// xcb hands out replies allocated with malloc, so they are released with free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

constexpr std::uint32_t kNetWmStateRemove = 0;
constexpr std::uint32_t kNetWmStateAdd = 1;
constexpr std::uint32_t kSourceApplication = 1;

// The connection belongs to Qt: it is borrowed here and must not be disconnected.
xcb_connection_t* X11Connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    // Waits for the server's answer. The 0 lets the server create a missing atom, so no reply
    // means that the request itself failed.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
    const Reply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// EWMH: a mapped window's state belongs to the window manager, which changes it on request.
void AskWindowManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, xcb_atom_t skip,
                      bool shown) {
    const xcb_window_t root = RootOf(connection, window);
    if (root == XCB_WINDOW_NONE)
        return;
    xcb_client_message_event_t event;
    // Unused fields must be zero: data32[2] stays 0, which says there is no second state to
    // change.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = state;
    // The state means "skip", so the flag turns round: shown removes it, not shown adds it.
    event.data.data32[0] = shown ? kNetWmStateRemove : kNetWmStateAdd;
    event.data.data32[1] = skip;
    event.data.data32[3] = kSourceApplication;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// An unmapped window's state is read by the window manager when the window is mapped.
void WriteState(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, xcb_atom_t skip,
                bool shown) {
    std::vector<xcb_atom_t> atoms;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    // A property that is not set fails this test, and the list starts empty.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        atoms.assign(data, data + reply->value_len);
    }
    // Removing before adding keeps the atom single when the same call is repeated: {a, skip}
    // hidden again gives {a, skip}, and shown gives {a}. The other states survive, though the
    // whole property is replaced.
    std::erase(atoms, skip);
    if (!shown)
        atoms.push_back(skip);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        std::uint32_t(atoms.size()), atoms.data());
}

} // namespace

void TaskbarButton::Apply(QWidget* window, bool shown) {
    xcb_connection_t* connection = X11Connection();
    // A window not created yet gets the state when it is shown.
    if (!connection || !window || !window->testAttribute(Qt::WA_WState_Created))
        return;
    // winId() would create a native window where there is none, so the test above has to come
    // first.
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    if (window->windowHandle() && window->windowHandle()->isVisible())
        AskWindowManager(connection, id, state, skip, shown);
    else
        WriteState(connection, id, state, skip, shown);
    // xcb buffers requests; without the flush the change could wait for later traffic.
    xcb_flush(connection);
}
