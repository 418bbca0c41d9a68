/*
 * Edits the input line as plain values: it takes a text with its caret and returns the changed
 * pair. Back and Forward walk the history through m_index, which Remember sets to the newest
 * entry. CompleteNick keeps its prefix and last nick between calls, so repeated Tabs step through
 * the matches.
 */
#include "chat/inputediting.h"

#include <algorithm>

namespace {

bool IsBreak(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The word around the caret: from after the last break before it to the next break after it.
std::pair<int, int> WordAt(const QString& text, int caret) {
    int start = caret;
    while (start > 0 && !IsBreak(text[start - 1]))
        --start;
    int end = caret;
    while (end < text.size() && !IsBreak(text[end]))
        ++end;
    return {start, end};
}

} // namespace

// Only a repeat of the last entry is skipped; an older duplicate is added again. At the limit the
// oldest entry gives way.
void InputEditing::Remember(const QString& text) {
    if (m_history.isEmpty() || m_history.last() != text) {
        if (m_history.size() >= kMaxHistory)
            m_history.removeFirst();
        m_history << text;
    }
    m_index = int(m_history.size()) - 1;
}

// Saves unsent text before the history replaces it, but only while m_index is at the newest entry;
// an entry edited while browsing is lost. Clearing the text matters for Forward, which then leaves
// an empty line.
void InputEditing::KeepTyped(Input& current) {
    if (m_index == int(m_history.size()) - 1 && !current.text.trimmed().isEmpty()) {
        Remember(current.text);
        current.text.clear();
    }
}

// m_index is the entry the next Back shows. With a, b, c stored, three calls show c, b, a and
// leave it at -1.
InputEditing::Input InputEditing::Back(const Input& typed) {
    Input current = typed;
    KeepTyped(current);
    m_moved = m_index >= 0;
    if (m_moved) {
        current.text = m_history.at(m_index);
        --m_index;
    }
    current.caret = int(current.text.size());
    return current;
}

InputEditing::Input InputEditing::Forward(const Input& typed) {
    Input current = typed;
    KeepTyped(current);
    const int last = int(m_history.size()) - 1;
    m_moved = m_index < last;
    if (m_moved) {
        ++m_index;
        // The entry on screen is one above m_index, hence the + 1. After Back has gone down to a,
        // Forward shows b, c and then an empty line.
        current.text = m_index == last ? QString() : m_history.at(m_index + 1);
    }
    current.caret = int(current.text.size());
    return current;
}

InputEditing::Input InputEditing::CompleteNick(const Input& current, const QStringList& candidates) {
    Input result = current;
    const int caret = std::clamp(current.caret, 0, int(current.text.size()));
    // Named copies: clang 14 cannot capture structured bindings in the lambda below.
    const std::pair<int, int> bounds = WordAt(current.text, caret);
    const int start = bounds.first;
    const int end = bounds.second;
    const QString word = current.text.mid(start, end - start);
    const auto replace = [&](const QString& nick) {
        result.text = current.text.left(start) + nick + current.text.mid(end);
        // The caret goes right behind the nick, so the next Tab finds that nick as its word.
        result.caret = start + int(nick.size());
    };
    if (!m_cycling) {
        m_cycling = true;
        if (word.isEmpty())
            return result;
        for (const QString& candidate : candidates) {
            if (candidate.startsWith(word, Qt::CaseInsensitive)) {
                m_prefix = word;
                m_start = start;
                m_lastNick = candidate;
                replace(candidate);
                break;
            }
        }
        return result;
    }
    // Goes on only while the word at the caret is still the nick inserted last.
    if (word != m_lastNick || m_lastNick.isEmpty())
        return result;
    // If that nick has left the list, the index is -1 and the search starts at the first
    // candidate. With Anna, Bob, Andy and the prefix "an", Tabs give Anna, Andy, Anna. The last
    // step returns to the nick itself, so a single match changes nothing.
    const qsizetype at = candidates.indexOf(m_lastNick);
    for (qsizetype step = 1; step <= candidates.size(); ++step) {
        const QString& next = candidates.at((at + step) % candidates.size());
        if (next.startsWith(m_prefix, Qt::CaseInsensitive)) {
            if (next != m_lastNick) {
                m_lastNick = next;
                replace(next);
            }
            break;
        }
    }
    return result;
}

// Replaces the text for 0, appends for 1 and inserts at the caret for 2; other values return the
// input unchanged.
InputEditing::Input InputEditing::FromOutside(const Input& current, int how, const QString& text,
                                              int maxLength) {
    Input result = current;
    const int caret = std::clamp(current.caret, 0, int(current.text.size()));
    switch (how) {
    case 0:
        result.text = text;
        result.caret = int(text.size());
        break;
    case 1:
        result.text = current.text + text;
        result.caret = int(result.text.size());
        break;
    case 2:
        result.text = current.text.left(caret) + text + current.text.mid(caret);
        result.caret = caret + int(text.size());
        break;
    default:
        return current;
    }
    if (result.text.size() > maxLength) {
        qsizetype cut = maxLength;
        // Avoids leaving half a surrogate pair: with a limit of 5 and a pair at 4 and 5, the text
        // is cut to 4.
        if (cut > 0 && result.text.at(cut - 1).isHighSurrogate())
            --cut;
        result.text.truncate(cut);
    }
    result.caret = std::min(result.caret, int(result.text.size()));
    // A caret between the two halves of a pair moves in front of it.
    if (result.caret > 0 && result.caret < result.text.size() &&
        result.text.at(result.caret).isLowSurrogate())
        --result.caret;
    return result;
}
