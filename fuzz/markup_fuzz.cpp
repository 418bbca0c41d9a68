// Renders arbitrary text from a peer under switches picked by the first byte, and checks that the fragment
// stays in proportion to the text and that nothing in it opens an element the renderer did not write.
#include "app/clock.h"
#include "chat/markuprenderer.h"
#include "chat/smileycodes.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {

const QStringList kElements = {"a", "/a", "font", "/font", "img",   "b",      "/b", "i",   "/i", "u",  "/u",
                               "s", "/s", "hr",   "br",    "table", "/table", "tr", "/tr", "td", "/td"};
const QStringList kAttributes = {"href", "color", "src", "align", "width", "height", "bgcolor"};

// Every "<" opens a known element with known attributes whose quoted values hold no angle brackets, and
// every ">" closes one.
bool WellFormed(const QString& html) {
    const qsizetype n = html.size();
    qsizetype closed = 0;
    for (qsizetype i = html.indexOf(u'<'); i >= 0; i = html.indexOf(u'<', i)) {
        qsizetype j = ++i;
        while (j < n && ((html[j] >= u'a' && html[j] <= u'z') || html[j] == u'/'))
            ++j;
        if (!kElements.contains(html.mid(i, j - i)))
            return false;
        for (i = j;;) {
            while (i < n && html[i] == u' ')
                ++i;
            if (i >= n)
                return false;
            if (html[i] == u'>') {
                ++closed;
                ++i;
                break;
            }
            j = i;
            while (j < n && html[j] >= u'a' && html[j] <= u'z')
                ++j;
            if (!kAttributes.contains(html.mid(i, j - i)) || j + 1 >= n || html[j] != u'=')
                return false;
            const QChar quote = html[j + 1];
            if (quote != u'"' && quote != u'\'')
                return false;
            const qsizetype end = html.indexOf(quote, j + 2);
            if (end < 0)
                return false;
            const QStringView value = QStringView(html).sliced(j + 2, end - j - 2);
            if (value.contains(u'<') || value.contains(u'>'))
                return false;
            i = end + 1;
        }
    }
    return html.count(u'>') == closed;
}

} // namespace

// One document and renderer for the whole run, as in the program; the link list fills up to its bound.
struct Fixture {
    ManualClock clock;
    Settings settings{clock};
    SmileyCodes smileys;
    MarkupRenderer renderer{settings, smileys, QStringLiteral("/velk")};

    Fixture() {
        smileys.SetCodes({{":)", "smile.gif", "laugh.wav"},
                          {":(", "sad.gif"},
                          {":-)", "grin.gif"},
                          {"<3", "heart.gif"},
                          {"[B]", "bold.gif"},
                          {"www", "web.gif"},
                          {"\"", "quote.gif"}});
        renderer.SetOwnNickSource([] { return QStringLiteral("ana"); });
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    if (size == 0)
        return 0;
    const uint8_t switches = data[0];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    Settings& settings = f.settings;
    settings.SetSetting(SettingId::ShowImg, (switches & 1) == 0);
    settings.SetSetting(SettingId::ShowQuote, (switches & 2) == 0);
    settings.SetSetting(SettingId::ShowImgLink, (switches & 4) == 0);
    settings.SetSetting(SettingId::ImageNormalSize, (switches & 8) == 0);
    settings.SetSetting(SettingId::SmileLimit, (switches & 16) ? 0 : 7);
    settings.SetSetting(SettingId::ShowHr, (switches & 32) == 0);
    settings.SetSetting(SettingId::ShowQuoteTitle, (switches & 64) == 0);

    const QString html = f.renderer.RenderMarkup(text, (switches & 128) != 0, true, 0, true);
    // The largest pieces per character: a one-character smiley (~50), an escaped quote twice in a link (12).
    if (html.size() > 64 * text.size() + 4096)
        std::abort();
    if (!WellFormed(html) || html.contains(QStringLiteral("<script"), Qt::CaseInsensitive))
        std::abort();
    if (!text.isEmpty() && !html.endsWith(QStringLiteral("</b></i></u></s></a></font><br>")))
        std::abort();
    if (f.renderer.Links().size() > MarkupRenderer::kMaxLinks)
        std::abort();
    return 0;
}
