#include "ui/globalhotkey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace {

constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kSuperL = 0xffeb;
constexpr std::uint16_t kModifierBits = 0xff; // Shift, Lock, Control, Mod1..Mod5; button bits sit above

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The X keysym a key of a QKeySequence stands for; 0 when there is none.
xcb_keysym_t KeysymOf(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key + ('a' - 'A'); // keymaps list the unshifted letter first
    if (key >= Qt::Key_Agrave && key <= Qt::Key_THORN && key != Qt::Key_multiply)
        return key + 0x20;
    if (key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis)
        return key; // Latin-1 keys share their codes with the keysyms
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Return:
    case Qt::Key_Enter: // a stored "Enter" means the main Enter key, not the keypad one
        return 0xff0d;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Print:
        return 0xff61;
    case Qt::Key_SysReq:
        return 0xff15;
    case Qt::Key_ScrollLock:
        return 0xff14;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_Menu:
        return 0xff67;
    default:
        return 0;
    }
}

// The server's keyboard and modifier mappings, read once per grab.
class Keymap {
public:
    explicit Keymap(xcb_connection_t* connection) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        m_min = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        m_keys.reset(xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, m_min, count), nullptr));
        m_modifiers.reset(
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    }

    // Unshifted columns are tried first, so a letter finds its own key rather than some exotic level.
    xcb_keycode_t Keycode(xcb_keysym_t keysym) const {
        if (!m_keys || keysym == 0)
            return 0;
        const int perCode = m_keys->keysyms_per_keycode;
        const int count = xcb_get_keyboard_mapping_keysyms_length(m_keys.get());
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(m_keys.get());
        if (perCode == 0)
            return 0;
        for (int column = 0; column < perCode; ++column)
            for (int i = column; i < count; i += perCode)
                if (syms[i] == keysym)
                    return static_cast<xcb_keycode_t>(m_min + i / perCode);
        return 0;
    }

    // The modifier bit the key of this keysym sets, if it is bound to one.
    std::optional<std::uint16_t> Mask(xcb_keysym_t keysym) const {
        const xcb_keycode_t code = Keycode(keysym);
        if (!m_modifiers || code == 0)
            return std::nullopt;
        const int perModifier = m_modifiers->keycodes_per_modifier;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(m_modifiers.get());
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                if (codes[modifier * perModifier + i] == code)
                    return static_cast<std::uint16_t>(1u << modifier);
        return std::nullopt;
    }

private:
    xcb_keycode_t m_min = 0;
    Reply<xcb_get_keyboard_mapping_reply_t> m_keys;
    Reply<xcb_get_modifier_mapping_reply_t> m_modifiers;
};

xcb_connection_t* X11Connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotKey::~GlobalHotKey() {
    Clear();
}

QKeySequence GlobalHotKey::Parse(const QString& text) {
    QString portable = text.trimmed();
    if (portable.isEmpty())
        portable = QStringLiteral("Ctrl+Shift+C");
    // Key names other shortcut editors write that Qt does not read.
    static const QRegularExpression pageDown(QStringLiteral("\\bPgDn$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression backspace(QStringLiteral("\\bBkSp$"),
                                              QRegularExpression::CaseInsensitiveOption);
    portable.replace(pageDown, QStringLiteral("PgDown"));
    portable.replace(backspace, QStringLiteral("Backspace"));

    const QKeySequence sequence = QKeySequence::fromString(portable, QKeySequence::PortableText);
    if (sequence.count() != 1)
        return {};
    switch (sequence[0].key()) {
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return {};
    default:
        return sequence;
    }
}

bool GlobalHotKey::SetShortcut(const QKeySequence& sequence) {
    Clear();
    xcb_connection_t* connection = X11Connection();
    if (!connection || sequence.isEmpty())
        return false;

    const Keymap keymap(connection);
    const QKeyCombination combination = sequence[0];
    const xcb_keycode_t keycode = keymap.Keycode(KeysymOf(combination.key()));
    if (keycode == 0)
        return false;

    const Qt::KeyboardModifiers qtModifiers = combination.keyboardModifiers();
    std::uint16_t modifiers = 0;
    if (qtModifiers & Qt::ShiftModifier)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (qtModifiers & Qt::ControlModifier)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (qtModifiers & Qt::AltModifier)
        modifiers |= keymap.Mask(kAltL).value_or(XCB_MOD_MASK_1);
    if (qtModifiers & Qt::MetaModifier)
        modifiers |= keymap.Mask(kSuperL).value_or(XCB_MOD_MASK_4);
    const std::uint16_t numLock = keymap.Mask(kNumLock).value_or(0);

    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    m_connection = connection;
    m_root = screen->root;
    m_keycode = keycode;
    m_modifiers = modifiers;
    m_ignored = XCB_MOD_MASK_LOCK | numLock;

    // A grab matches the modifier state exactly, so Caps Lock and Num Lock each need their own.
    std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (numLock) {
        variants.push_back(numLock);
        variants.push_back(numLock | XCB_MOD_MASK_LOCK);
    }
    for (const std::uint16_t extra : variants) {
        const std::uint16_t mask = modifiers | extra;
        // Not owner-reported: the combination reaches us even while one of our own windows has the focus.
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 0, m_root, mask, keycode,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (Reply<xcb_generic_error_t> error{xcb_request_check(connection, cookie)}) {
            // BadAccess: another client holds it. Half a grab would be a key nobody can use.
            Clear();
            return false;
        }
        m_grabbed.push_back(mask);
    }
    m_shortcut = QKeySequence(combination);
    return true;
}

void GlobalHotKey::Clear() {
    if (m_connection && QCoreApplication::instance()) {
        for (const std::uint16_t mask : m_grabbed)
            xcb_ungrab_key(m_connection, m_keycode, m_root, mask);
        xcb_flush(m_connection);
    }
    m_grabbed.clear();
    m_connection = nullptr;
    m_keycode = 0;
    m_shortcut = QKeySequence();
    m_down = false;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_grabbed.empty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = generic->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release share one layout.
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->detail != m_keycode || key->event != m_root)
        return false;

    if (type == XCB_KEY_RELEASE) {
        m_down = false;
        m_releaseTime = key->time;
        return true;
    }
    if ((key->state & kModifierBits & ~m_ignored) != m_modifiers)
        return false;
    // Holding the keys down repeats the press (with a release of the same time stamp unless the server
    // reports repeats as such); one hold is one activation.
    const bool repeat = m_down || key->time == m_releaseTime;
    m_down = true;
    if (!repeat)
        Q_EMIT activated();
    return true;
}
