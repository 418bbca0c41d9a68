/*
 * Builds the contents, position and opening state of a receive window from settings, catalogue
 * texts and the message. The static functions work from their arguments alone, so the caller
 * gathers the results; Lines and QuoteText read only the stored text. Body puts both the receive
 * time and the message through the markup renderer.
 */
#include "messages/receivedmessage.h"

#include "app/datetimetext.h"
#include "chat/markuprenderer.h"
#include "lang/catalogue.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QRegularExpression>

namespace {

constexpr int kTextCaptionPrivate = 0;
constexpr int kTextReceivedAt = 1;
constexpr int kTextCaptionMessenger = 2;
constexpr int kStoredTop = 400;    // Left, Width, Height follow
// For example, option 2 of mode 3 is 1800 + 30 + 1 = 1831.
constexpr int kModeOption1 = 1800; // + 10 * mode + option - 1

// "\"  size=\"" onwards of a font opening, from font slot n.
QString FontRest(Settings& settings, int slot) {
    const int k = slot - 1;
    return QStringLiteral("\"  size=\"") +
           MarkupRenderer::EscapeAttribute(settings.GetSetting(SettingId::FontSize1 + k)) +
           QStringLiteral("\" color=\"") +
           MarkupRenderer::HtmlColor(settings.GetInt(SettingId::FontColor1 + k)) + QStringLiteral("\">");
}

} // namespace

QStringList ReceivedMessage::Lines() const {
    // CR LF has to come first in the pattern, or each pair would count as two breaks and add an
    // empty line. A break at the end of the text still yields a last empty line, and empty text
    // yields one empty line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}

QString ReceivedMessage::QuoteText() const {
    return QStringLiteral("\r\n[QUOTE]\r\n") + text + QStringLiteral("[/QUOTE]");
}

QString ReceivedMessage::Caption(const Catalogue& windowTexts, int kind, const QString& nick,
                                 const QString& computer) {
    // Alert takes the private caption too, since only Messenger is singled out.
    if (kind == Messenger)
        return Catalogue::Format(windowTexts(kTextCaptionMessenger), {nick});
    return Catalogue::Format(windowTexts(kTextCaptionPrivate),
                             {nick + QStringLiteral(" {") + computer + '}'});
}

QString ReceivedMessage::Body(Settings& settings, MarkupRenderer& renderer, const Catalogue& windowTexts,
                              const QString& text, const QDateTime& time) {
    const QString received = Catalogue::Format(windowTexts(kTextReceivedAt), {FormatDateTimeText(time)});
    return QStringList{QStringLiteral("<html>"),
                       QStringLiteral("<div align=\"center\"><font face=\"") +
                           MarkupRenderer::EscapeAttribute(settings.GetSetting(SettingId::FontName1)) +
                           FontRest(settings, 1),
                       renderer.RenderMarkup(received, false),
                       QStringLiteral("</div></font><hr>"),
                       QStringLiteral("<font face=\"") +
                           MarkupRenderer::EscapeAttribute(settings.GetSetting(SettingId::FontName1 + 3)) +
                           FontRest(settings, 4),
                       renderer.RenderMarkup(text, false) + QStringLiteral("</html>")}
        .join(QStringLiteral("\r\n"));
}

QRect ReceivedMessage::Place(const QRect& stored, int openWindows, const QRect& workArea) {
    // Each axis wraps by itself. With a stored x of 100, width 400 and three open windows, x
    // becomes 160; in a work area 500 wide starting at 0 the right edge of 560 passes it, so x
    // returns to 0 while y keeps its 60 pixel shift.
    QRect place = stored.translated(kStackStep * openWindows, kStackStep * openWindows);
    if (place.x() + place.width() > workArea.x() + workArea.width())
        place.moveLeft(workArea.x());
    if (place.y() + place.height() > workArea.y() + workArea.height())
        place.moveTop(workArea.y());
    return place;
}

QRect ReceivedMessage::StoredPlace(Settings& settings) {
    // Top is stored before Left, but QRect takes x first, hence 401 ahead of 400.
    return QRect(settings.GetInt(kStoredTop + 1), settings.GetInt(kStoredTop),
                 settings.GetInt(kStoredTop + 2), settings.GetInt(kStoredTop + 3));
}

bool ReceivedMessage::StartsMinimised(Settings& settings) {
    // Empty or non-numeric text converts to 0 and so falls back to mode 1, as any number outside 1
    // to 3 does.
    int mode = settings.GetSetting(SettingId::OldMode).trimmed().toInt();
    if (mode < 1 || mode > 3)
        mode = 1;
    return settings.GetBool(kModeOption1 + 10 * mode + 1);
}
