/*
 * Decides what a clicked link does by testing its target from the most specific form to the most
 * general. Board links are passed on, user links rewrite the input line, and what is left is
 * opened outside.
 */
#include "chat/hotspot.h"

#include <QStringList>

namespace {

constexpr auto kOwn = "#velkchat:";
constexpr auto kUserClick = "#velkchat:#userclick:";
constexpr auto kMsg = "#velkchat:/msg";

} // namespace

HotSpotAction HotSpotClick(const QString& target, Qt::KeyboardModifiers modifiers,
                           InputEditing::Input& input) {
    static const QStringList kBoardLinks = {QStringLiteral("#delmsg:"), QStringLiteral("#copymsg:"),
                                            QStringLiteral("#pastemsg:"), QStringLiteral("#blockmsg:")};
    for (const QString& link : kBoardLinks)
        if (target.startsWith(link))
            return {HotSpotAction::BoardEntry, target};

    const auto rewrite = [&input](const QString& text) {
        input.text = text;
        input.caret = int(text.size());
        return HotSpotAction{HotSpotAction::InputChanged, {}};
    };
    // A target "#velkchat:/msg Ann" replaces the typed text with /msg "Ann" and a blank.
    const QLatin1String msg(kMsg);
    // "/msg", one separator character, the name.
    if (target.startsWith(msg) && target.size() > msg.size())
        return rewrite(QStringLiteral("/msg \"") + target.mid(msg.size() + 1) + QStringLiteral("\" "));
    const QLatin1String userClick(kUserClick);
    if (target.startsWith(userClick)) {
        const QString name = target.mid(userClick.size());
        // When several keys are held, the first test wins: Shift, then Alt, then Ctrl. The typed
        // text is kept in all four forms.
        if (modifiers.testFlag(Qt::ShiftModifier))
            return rewrite(name + QStringLiteral(": ") + input.text);
        if (modifiers.testFlag(Qt::AltModifier))
            return rewrite(QStringLiteral(">>[b]") + name + QStringLiteral("[/b] ") + input.text);
        if (modifiers.testFlag(Qt::ControlModifier))
            return rewrite(input.text + QStringLiteral(" [b]") + name + QStringLiteral("[/b] "));
        return rewrite(QStringLiteral("/msg \"") + name + QStringLiteral("\" ") + input.text);
    }
    // Must follow the tests above, since their targets begin with the same marker. Other links of
    // this kind and empty targets do nothing.
    if (target.startsWith(QLatin1String(kOwn)) || target.isEmpty())
        return {};
    return {HotSpotAction::Open, target};
}
