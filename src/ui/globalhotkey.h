#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

struct xcb_connection_t;

// A key combination that works while any program has the focus. On X11 it is a passive grab on the root
// window; on any other platform (Wayland, offscreen) it is never taken and stays silent.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit GlobalHotKey(QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // The stored text as a single key combination; an empty text means "Ctrl+Shift+C". Unreadable text
    // gives an empty sequence.
    static QKeySequence Parse(const QString& text);

    // Drops the current combination and takes the first one of the sequence. False when nothing was taken:
    // empty sequence, a key the keyboard does not have, another program holding it, or no X11.
    bool SetShortcut(const QKeySequence& sequence);
    void Clear();
    QKeySequence Shortcut() const { return m_shortcut; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void activated();

private:
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_keycode = 0;
    std::uint16_t m_modifiers = 0;
    std::uint16_t m_ignored = 0; // lock masks the grab is repeated for and the match leaves out
    std::vector<std::uint16_t> m_grabbed;
    QKeySequence m_shortcut;
    bool m_down = false;
    std::uint32_t m_releaseTime = 0;
};
