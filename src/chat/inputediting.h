#pragma once

#include <QString>
#include <QStringList>

// The editing aids of the input line that need no window: the history of sent lines (Ctrl+Up / Ctrl+Down)
// and nick completion with Tab.
class InputEditing {
public:
    static constexpr int kMaxHistory = 31;

    struct Input {
        QString text;
        int caret = 0;
    };

    // A line was sent: remembered unless it repeats the last one.
    void Remember(const QString& text);
    Input Back(const Input& current);
    Input Forward(const Input& current);
    const QStringList& History() const { return m_history; }
    // Whether the last Back or Forward took an entry from the history.
    bool Moved() const { return m_moved; }

    // Tab: completes the word at the caret from the candidates (display names in list order), and on the
    // next Tabs cycles through the other matches.
    Input CompleteNick(const Input& current, const QStringList& candidates);
    // Any other key ends the cycling.
    void OtherKey() { m_cycling = false; }

    // Text put into the input line from outside (plugins): 0 replaces the input, 1 appends, 2 inserts at the
    // caret; the caret ends after the new text. Any other way changes nothing. The result keeps within
    // maxLength, never splitting a character.
    static Input FromOutside(const Input& current, int how, const QString& text, int maxLength);

private:
    // A non-empty input typed at the end of the history is kept before moving.
    void KeepTyped(Input& current);

    QStringList m_history;
    int m_index = -1;
    bool m_cycling = false;
    bool m_moved = false;
    QString m_prefix;
    int m_start = 0;
    QString m_lastNick;
};
