/*
 * Compares the HTML that the renderer builds from chat markup with expected strings, piece by
 * piece: formatting, links, pictures, quotations, the own nick and smileys. Most cases run in a
 * fresh Env, where settings and smiley codes have to be in place before the text is rendered.
 * Rendering has two side effects, links collected in a list and requests for smiley sounds, which
 * are tested apart. The later tests give up exact strings and check properties that must hold for
 * unfriendly or very long texts: well-formed elements, unchanged link targets, and bounded counts
 * and sizes.
 */
#include "app/clock.h"
#include "chat/markuprenderer.h"
#include "chat/smileycodes.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Expected behind any text that is not empty and at the end of each quotation's content, whether
// or not something was left open.
const std::string C = "</b></i></u></s></a>"; // the blanket closer

// The default colour is the one links have with untouched settings. The address and the text have
// to be passed already escaped.
std::string Link(const std::string& href, const std::string& text, const std::string& colour = "#008000") {
    return "<a href=\"" + href + "\"><font color=\"" + colour + "\">" + text + "</font></a>";
}
std::string Link(const std::string& link) {
    return Link(link, link);
}
// The flags leave out the title row or the background colour, as the matching settings do.
std::string Quote(const std::string& inner, bool title = true, bool colour = true) {
    return "<table width='98%' align=\"center\">" + std::string(title ? "<tr><td><b>Quote</b></td>" : "") +
           (colour ? "<tr><td bgcolor=\"#C0C0C0\">" : "<tr><td>") + inner + "</td></tr></table>";
}
// The folder is a parameter because the sound test runs in a temporary program folder.
std::string Smiley(const std::string& file, const std::string& folder = "/prog") {
    return "<img src=\"file://" + folder + "/Smile/" + file + "\" align=\"Middle\">";
}

// The renderer comes after the settings and the smileys, since it is constructed from both and
// members are initialised in declaration order.
struct Env {
    ManualClock clock;
    Settings settings{clock};
    SmileyCodes smileys;
    MarkupRenderer renderer;
    QString nick = "ana";

    explicit Env(const QString& programFolder = "/prog") : renderer(settings, smileys, programFolder) {
        // The nick is fetched through a callback, so a test may change env.nick after
        // construction. The lambda holds this, so an Env must stay where it was built.
        renderer.SetOwnNickSource([this] { return nick; });
    }
    std::string Render(const QString& text, bool highlight = false, bool closeLine = false,
                       bool sounds = false) {
        return renderer.RenderMarkup(text, highlight, closeLine, 0, sounds).toStdString();
    }
    void UseSmileys() {
        // The codes are chosen to collide: "www" is also the start of an automatic link, and ":-)"
        // shares its first character with two others. The fourth field may be left out, and so may
        // the sound.
        smileys.SetCodes({{":)", "smile.gif", "laugh.wav"},
                          {":(", "sad.gif", "missing.wav"},
                          {":-)", "grin.gif"},
                          {";)", "wink.gif", "", true},
                          {"<3", "heart.gif"},
                          {"www", "web.gif"}});
    }
};

using SettingValues = std::vector<std::pair<int, QString>>;

// The defaults let most cases give just the text and its HTML.
struct Case {
    QString text;
    std::string html;
    SettingValues settings = {};
    bool highlight = false;
    bool closeLine = false;
};

// Builds a new Env for each case, so settings and collected links cannot leak into the next. The
// setup runs before the case's own settings, which therefore win.
void Check(const std::vector<Case>& cases, const std::function<void(Env&)>& setup = {}) {
    for (const Case& c : cases) {
        Env env;
        // The default is an empty function, and calling one would throw.
        if (setup)
            setup(env);
        for (const auto& [id, value] : c.settings)
            env.settings.SetSetting(id, value);
        EXPECT_EQ(env.Render(c.text, c.highlight, c.closeLine), c.html) << "input: " << c.text.toStdString();
    }
}

// Switches are passed as text, in the spelling the settings take.
const QString False = "False";
const QString True = "True";

// Formatting words match in any case. CR LF, CR and LF each make one break, and a final line break
// makes none: "a\r\n" gives "a", while "a\r\n\r\n" gives a single break. Closing words without an
// opener vanish, but unknown words in brackets stay. An empty text gives nothing, even when the
// line is to be closed.
TEST(MarkupRenderer, FormattingLineBreaksAndPlainText) {
    Check({
        {"", ""},
        {"", "", {}, false, true},
        {"x", "x" + C},
        {"x", "x" + C + "</font><br>", {}, false, true},
        {"[b]x[/B]", "<b>x</b>" + C},
        {"[I]i[/i][u]u[/U] [B]open", "<i>i</i><u>u</u> <b>open" + C},
        {"[HR]a[hr]", "<hr>a<hr>" + C},
        {"[HR]a", "a" + C, {{SettingId::ShowHr, False}}},
        {"a<b>c", "a&lt;b&gt;c" + C},
        {"&amp; \"q\" 'a'", "&amp; \"q\" 'a'" + C}, // plain text keeps entities and quotes as typed
        {"[/URL]a[/img]b[/Quote]c", "abc" + C},
        {"[X][B", "[X][B" + C},
        {"a\r\nb\nc\rd", "a<br>b<br>c<br>d" + C},
        {"a\r\n", "a" + C},
        {"a\r\n\r\n", "a<br>" + C},
        {"\r\n", C},
        {"\n\r", "<br>" + C},
        {"a\r\nb", "a<br>b" + C + "</font><br>", {}, false, true},
    });
}

TEST(MarkupRenderer, AutomaticLinksAndTheirConditions) {
    Check({
        {"http://a.b/c d", Link("http://a.b/c") + " d" + C},
        {"xhttp://a", "x" + Link("http://a") + C},
        {"HTTP:// x", Link("HTTP://") + " x" + C},
        {"ftp://h/p\r\nz", Link("ftp://h/p") + "<br>z" + C},
        {"HttpS://s", Link("HttpS://s") + C},
        {"mailto:a@b.c", Link("mailto:a@b.c") + C},
        {"mailto:x", Link("mailto:x") + C},
        {"MAILTO: a", "MAILTO: a" + C},
        {"mailto:", "mailto:" + C},
        {"file:x", Link("file:x") + C},
        {"FILE: x", "FILE: x" + C},
        {"\\\\srv\\share x", Link("\\\\srv\\share") + " x" + C},
        {"\\\\ x", "\\\\ x" + C},
        {"www.x", Link("www.x") + C},
        {"www.", "www." + C},
        {"www.\r\nx", "www.<br>x" + C},
        // Addresses are entity-escaped in the attribute and the text alike.
        {"http://a<b", Link("http://a&lt;b") + C},
        {"http://a/?x=1&y='2'", Link("http://a/?x=1&amp;y=&#039;2&#039;") + C},
        {"www.x", Link("www.x", "www.x", "#FF0000") + C, {{SettingId::FontColor1 + 11, "255"}}},
    });
}

// What stands between the words is taken as typed: formatting words and smileys in it are not
// converted, just escaped.
TEST(MarkupRenderer, UrlWords) {
    Check({
        {"[URL]a<b[/URL]", Link("a&lt;b") + C},
        {"[url]x[/Url]y", Link("x") + "y" + C},
        {"[URL][/URL]", Link("") + C},
        {"[URL][B]x[/B] :)[/URL]", Link("[B]x[/B] :)") + C},
        // The first closing word ends the link; the second one is unclaimed and vanishes.
        {"[URL]a[URL]b[/URL]c[/URL]", Link("a[URL]b") + "c" + C},
        // Unclosed: runs to the end and takes the last line's CR, which breaks the text but not the address.
        {"[URL]x", Link("x", "x<br>") + C},
        {"[URL]a\r\nb[/URL]", Link("ab", "a<br>b") + C},
        // There is no "[URL=...]" form: it is text, and the address inside it is an automatic link.
        {"[URL=http://x]y[/URL] z", "[URL=" + Link("http://x]y[/URL]") + " z" + C},
    });
}

// A picture links to its folder, which is the path up to and including the last slash, backslash
// or colon: "C:p.bmp" gives "C:", and "p.png" gives an empty address. With the normal size off,
// width and height are written unless they are 0, so width 0 and height 50 leave the height alone.
TEST(MarkupRenderer, Pictures) {
    // Each pair of backslashes in the source is one at run time, so the folder starts with two and
    // ends with one.
    const std::string unc = "\\\\TYR\\PICS\\";
    Check({
        {"[IMG]\\\\TYR\\PICS\\p.bmp[/IMG]",
         "<a href=\"" + unc + "\"><img src=\"File://" + unc + "p.bmp\"  ></a>" + C},
        {"[img]/srv/pics/p.png[/Img]x",
         "<a href=\"/srv/pics/\"><img src=\"File:///srv/pics/p.png\"  ></a>x" + C},
        {"[IMG]C:p.bmp[/IMG]", "<a href=\"C:\"><img src=\"File://C:p.bmp\"  ></a>" + C},
        {"[IMG]p.png[/IMG]", "<a href=\"\"><img src=\"File://p.png\"  ></a>" + C},
        {"[IMG]p.png", "<a href=\"\"><img src=\"File://p.png\"  ></a>" + C},
        {"[IMG]p.png[/IMG]", "<img src=\"File://p.png\"  >" + C, {{SettingId::ShowImgLink, False}}},
        {"[IMG]p[/IMG]",
         "<img src=\"File://p\"  width=\"200\" >" + C,
         {{SettingId::ShowImgLink, False}, {SettingId::ImageNormalSize, False}}},
        {"[IMG]p[/IMG]",
         "<img src=\"File://p\"  height=\"50\" >" + C,
         {{SettingId::ShowImgLink, False},
          {SettingId::ImageNormalSize, False},
          {SettingId::ImageWidth, "0"},
          {SettingId::ImageHeight, "50"}}},
        {"[IMG]p[/IMG]",
         "<img src=\"File://p\"  width=\"10\" height=\"20\" >" + C,
         {{SettingId::ShowImgLink, False},
          {SettingId::ImageNormalSize, False},
          {SettingId::ImageWidth, "10"},
          {SettingId::ImageHeight, "20"}}},
        // Pictures off: the path becomes a link.
        {"[iMg]/p/x.png[/IMG]", Link("/p/x.png") + C, {{SettingId::ShowImg, False}}},
        {"a[/img]b", "ab" + C, {{SettingId::ShowImg, False}}},
    });
}

// The content is rendered like a text of its own, so the closing sequence appears inside the table
// and again after the outer text. An empty quotation builds no table at all, and a closing word
// too many vanishes.
TEST(MarkupRenderer, Quotations) {
    const SettingValues noQuotes = {{SettingId::ShowQuote, False}};
    Check({
        {"[QUOTE]hi[/QUOTE]", Quote("hi" + C) + C},
        {"[quote][b]x[/QUOTE]y", Quote("<b>x" + C) + "y" + C},
        {"[QUOTE]a\r\nb[/QUOTE]", Quote("a<br>b" + C) + C},
        {"[QUOTE]hi[/QUOTE]", Quote("hi" + C, false) + C, {{SettingId::ShowQuoteTitle, False}}},
        {"[QUOTE]hi[/QUOTE]", Quote("hi" + C, true, false) + C, {{SettingId::ShowQuoteColor, False}}},
        {"[QUOTE]hi[/QUOTE]",
         "<table width='98%' align=\"center\"><tr><td><b>Citat</b></td><tr><td bgcolor=\"#FF0000\">hi" + C +
             "</td></tr></table>" + C,
         {{SettingId::QuoteTitle, "Citat"}, {SettingId::QuoteColor, "255"}}},
        {"[QUOTE][/QUOTE]x", "x" + C},
        {"[QUOTE]a[QUOTE]b[/QUOTE]c[/QUOTE]d", Quote("a" + Quote("b" + C) + "c" + C) + "d" + C},
        {"[QUOTE]a[/QUOTE]b[/QUOTE]", Quote("a" + C) + "b" + C},
        // Unclosed: the content runs to the end; its CR is its own empty last line.
        {"[QUOTE]a", Quote("a" + C) + C},
        {"[QUOTE]a[QUOTE]b", Quote("a" + Quote("b" + C) + C) + C},
        // Quotations off: the content is shown as typed, not converted.
        {"[QUOTE][B]x[/B][/QUOTE]y", "[B]x[/B]y" + C, noQuotes},
        {"[QUOTE][/QUOTE]y", "y" + C, noQuotes},
    });
}

// Six levels become tables. At the innermost one the seventh opening word is left as text, and of
// the seven closing words the last finds nothing open and vanishes.
TEST(MarkupRenderer, TheSeventhNestedQuotationIsText) {
    QString text;
    for (int i = 0; i < 7; ++i)
        text += "[QUOTE]";
    text += "x";
    for (int i = 0; i < 7; ++i)
        text += "[/QUOTE]";
    std::string expected = "[QUOTE]x" + C;
    // Built from the inside out: each round wraps the previous result in a table and adds the
    // closing sequence of the level around it.
    for (int i = 0; i < 6; ++i)
        expected = Quote(expected) + C;
    Env env;
    EXPECT_EQ(env.Render(text), expected);
}

// The nick is matched with its case and also inside words, so "banana" is highlighted from its
// second letter. The search then goes on behind the match, leaving "na" as it is.
TEST(MarkupRenderer, OwnNick) {
    Check({
        {"banana", "b<b>ana</b>na" + C, {}, true},
        {"banana", "banana" + C},
        {"Ana ana", "Ana <b>ana</b>" + C, {}, true},
        {"[QUOTE]ana[/QUOTE]", Quote("<b>ana</b>" + C) + C, {}, true},
    });
    Env env;
    // The nick equals the start of an automatic link, so the first "www" belongs to the link and
    // only the second is highlighted.
    env.nick = "www";
    // Links are recognised before the nick.
    EXPECT_EQ(env.Render("www.x www", true), Link("www.x") + " <b>www</b>" + C);
    // An empty nick must match nothing, although an empty string is found at any position of a
    // text.
    env.nick.clear();
    EXPECT_EQ(env.Render("a", true), "a" + C);
}

// The limit of seven applies when none is set: of eight smileys the last stays text. A limit of 0
// means no limit.
TEST(MarkupRenderer, Smileys) {
    const auto smileys = [](Env& env) { env.UseSmileys(); };
    const std::string smile = Smiley("smile.gif");
    // In the quotation case the outer text has used up its two before the table, so the smiley
    // after it stays text, while the quotation starts again from zero and shows two of its three.
    Check(
        {
            {":)", smile + C},
            {"a:-)b:(", "a" + Smiley("grin.gif") + "b" + Smiley("sad.gif") + C},
            {";)<3", Smiley("wink.gif") + Smiley("heart.gif") + C},
            {":-", ":-" + C},
            // Smileys come before links and markup words.
            {"www.x", Smiley("web.gif") + ".x" + C},
            {"[URL]:)[/URL]", Link(":)") + C},
            {":):):):):):):):)", smile + smile + smile + smile + smile + smile + smile + ":)" + C},
            {":):):)", smile + smile + ":)" + C, {{SettingId::SmileLimit, "2"}}},
            {":):):)", smile + smile + smile + C, {{SettingId::SmileLimit, "0"}}},
            {":)", ":)" + C, {{SettingId::ShowSmiles, False}}},
            // A quotation counts its own smileys.
            {":):)[QUOTE]:):):)[/QUOTE]:)",
             smile + smile + Quote(smile + smile + ":)" + C) + ":)" + C,
             {{SettingId::SmileLimit, "2"}}},
        },
        smileys);
    // Without the setup no codes are known, so the text passes through.
    Check({{":)", ":)" + C}}); // an empty catalogue
}

TEST(MarkupRenderer, SmileyLookupIsTheBisectionOverSortedCodes) {
    // Codes of different lengths can shadow each other: "B" is only found when the text sorts below "BA".
    Check(
        {
            {"B ", Smiley("b.gif") + " " + C},
            {"BA", Smiley("ba.gif") + C},
            {"BX", "BX" + C},
            {"C", Smiley("c.gif") + C},
            {"D", "D" + C},
        },
        [](Env& env) {
            // Given unsorted; the search sees B, BA, C and starts at BA. "B " sorts below it and
            // finds B. "BX" sorts above it, so the search moves on to C and never tries B, which
            // leaves the text as it is.
            env.smileys.SetCodes({{"C", "c.gif"}, {"BA", "ba.gif"}, {"B", "b.gif"}});
        });
}

// In UTF-8 the first bytes are 0xEF for the colon and 0xF0 for the emoji. In UTF-16 the emoji
// starts with a surrogate, 0xD83D, which is below 0xFF1A, so comparing code units would put these
// two the other way round.
TEST(MarkupRenderer, SmileyCodesSortInUtf8ByteOrder) {
    SmileyCodes codes;
    codes.SetCodes({{QString::fromUtf8("\xF0\x9F\x98\x80"), "emoji.gif"}, // U+1F600, a surrogate pair
                    {QString::fromUtf8("\xEF\xBC\x9A"), "colon.gif"},     // U+FF1A
                    {"", "empty.gif"},
                    {":", "ascii.gif"}});
    // Four were given; the one with the empty code is dropped, as it would match anywhere.
    ASSERT_EQ(codes.Codes().size(), 3);
    EXPECT_EQ(codes.Codes()[0].file, QString("ascii.gif"));
    EXPECT_EQ(codes.Codes()[1].file, QString("colon.gif"));
    EXPECT_EQ(codes.Codes()[2].file, QString("emoji.gif"));
}

TEST(MarkupRenderer, SmileySoundsAreAskedForOncePerFileThatExists) {
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkpath("Sounds"));
    // An empty file is enough, because the renderer asks for a sound if the file exists and leaves
    // playing it to others.
    QFile wav(program.filePath("Sounds/laugh.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.close();

    struct SoundCase {
        bool smileySounds;
        SettingValues settings;
        QStringList heard;
    };
    const QStringList laugh = {program.filePath("Sounds/laugh.wav")};
    // The sound needs the argument of the call and the smiley sound setting, and sound in general
    // must not be muted. Each of the last three cases fails one of these.
    const SoundCase cases[] = {
        {true, {}, laugh},
        {false, {}, {}},
        {true, {{SettingId::EnableSmileSounds, False}}, {}},
        {true, {{SettingId::MuteSound, True}}, {}},
    };
    for (const SoundCase& c : cases) {
        Env env(program.path());
        env.UseSmileys();
        for (const auto& [id, value] : c.settings)
            env.settings.SetSetting(id, value);
        QStringList heard;
        QObject::connect(&env.renderer, &MarkupRenderer::smileySound, &env.renderer,
                         [&heard](const QString& path) { heard << path; });
        // The laughing smiley comes twice but is heard once, and the sad one is silent because
        // missing.wav was never created. The HTML is the same whatever the sound settings.
        const std::string html = env.Render(":):(:)", false, false, c.smileySounds);
        const std::string folder = program.path().toStdString();
        EXPECT_EQ(html,
                  Smiley("smile.gif", folder) + Smiley("sad.gif", folder) + Smiley("smile.gif", folder) + C);
        EXPECT_EQ(heard, c.heard);
    }
}

TEST(MarkupRenderer, LinksAreCollectedWhileScanningIsOn) {
    Env env;
    int changes = 0;
    QObject::connect(&env.renderer, &MarkupRenderer::linksChanged, &env.renderer, [&changes] { ++changes; });
    const QString text = "http://a ftp://b mailto:c@d file:e \\\\f\\g www.h HTTPS://i [URL]j[/URL] http://a "
                         "HTTP://A [QUOTE]www.q[/QUOTE]";
    env.Render(text);
    const QStringList expected = {"http://a", "ftp://b",   "mailto:c@d", "file:e",
                                  "www.h",    "HTTPS://i", "HTTP://A",   "www.q"};
    EXPECT_EQ(env.renderer.Links(), expected);
    // One signal for each new link, so the repeated one must not raise it.
    EXPECT_EQ(changes, expected.size());

    env.renderer.ClearLinks();
    env.renderer.SetScanFtp(false);
    // Switching the scan off is written to the settings at once.
    EXPECT_EQ(env.settings.GetInt(SettingId::ScanFtp), 0);
    env.Render(text);
    EXPECT_TRUE(env.renderer.Links().isEmpty());
}

TEST(MarkupRenderer, LinkListIsBoundedAndKeptInTheSettings) {
    Env env;
    // Ten more than fit: l0 to l9 are pushed out and l10 becomes the first.
    for (int i = 0; i < MarkupRenderer::kMaxLinks + 10; ++i)
        env.renderer.AddLink(QString("l%1").arg(i));
    ASSERT_EQ(env.renderer.Links().size(), MarkupRenderer::kMaxLinks);
    EXPECT_EQ(env.renderer.Links().first(), QString("l10"));
    env.renderer.AddLink("l10"); // still listed: no duplicate
    EXPECT_EQ(env.renderer.Links().size(), MarkupRenderer::kMaxLinks);
    // Adding to the full list pushes out the oldest, so l10 goes and l11 is first now.
    env.renderer.AddLink("l0"); // dropped earlier, so it comes back at the end
    EXPECT_EQ(env.renderer.Links().last(), QString("l0"));
    EXPECT_EQ(env.renderer.Links().first(), QString("l11"));

    env.renderer.StoreLinks();
    EXPECT_EQ(env.settings.GetList(SettingId::FtpList), env.renderer.Links());

    // Loading replaces the list and drops repeats, so none of the earlier entries remain.
    env.settings.SetList(SettingId::FtpList, {"ftp://x", "www.y", "ftp://x"});
    env.renderer.LoadLinks();
    EXPECT_EQ(env.renderer.Links(), (QStringList{"ftp://x", "www.y"}));
}

// The number keeps red in its lowest byte, so 0x123456 comes out as 56, 34, 12. Values longer than
// six hex digits count by their first six: 0x12345678 gives the same as 0x123456, and 0x1000000
// gives "#000010". Negative values have colours of their own and are not taken apart this way.
TEST(MarkupRenderer, HtmlColor) {
    const std::pair<int, const char*> cases[] = {
        {255, "#FF0000"},       {8388608, "#000080"},   {0, "#000000"},         {32768, "#008000"},
        {12632256, "#C0C0C0"},  {0x123456, "#563412"},  {0x1000000, "#000010"}, {0x12345678, "#563412"},
        {-16777211, "#FFFFFF"}, {-16777207, "#FFFFFF"}, {-16777214, "#0A246A"}, {-16777208, "#000000"},
        {-1, "#FFFFFF"},
    };
    for (const auto& [colour, html] : cases)
        EXPECT_EQ(MarkupRenderer::HtmlColor(colour), QString(html)) << colour;
}

TEST(MarkupRenderer, EscapeHtml) {
    // Line breaks pass through untouched, so turning them into elements is up to the caller.
    EXPECT_EQ(MarkupRenderer::EscapeHtml(u"a&<>\"'b\r\n"), QString("a&amp;&lt;&gt;&quot;&#039;b\r\n"));
    // Text that looks like an entity is escaped again, so it is shown as typed.
    EXPECT_EQ(MarkupRenderer::EscapeHtml(u"&lt;"), QString("&amp;lt;"));
    EXPECT_EQ(MarkupRenderer::EscapeHtml(u""), QString());
}

// Every "<" must open one of the renderer's own elements, with known attributes whose quoted values hold no
// angle brackets, and every ">" must close one. Returns what is wrong, empty when nothing is.
std::string MarkupProblem(const QString& html) {
    static const QStringList tags = {"a",  "/a",    "font",   "/font", "img", "b",  "/b",
                                     "i",  "/i",    "u",      "/u",    "s",   "/s", "hr",
                                     "br", "table", "/table", "tr",    "/tr", "td", "/td"};
    static const QStringList attributes = {"href", "color", "src", "align", "width", "height", "bgcolor"};
    const qsizetype n = html.size();
    qsizetype closed = 0;
    // Both i and j start behind the "<", and at the end of an element i stands behind its ">",
    // where the search for the next one goes on.
    for (qsizetype i = html.indexOf('<'); i >= 0; i = html.indexOf('<', i)) {
        qsizetype j = ++i;
        while (j < n && (html[j].isLetter() || html[j] == '/'))
            ++j;
        if (!tags.contains(html.mid(i, j - i)))
            return "element " + html.mid(i, j - i).toStdString();
        // Reads one attribute per round until the ">" is reached. Each way out that is not a
        // return has moved i forward, so the loop ends.
        for (i = j;;) {
            while (i < n && html[i] == ' ')
                ++i;
            if (i >= n)
                return "unterminated element";
            if (html[i] == '>') {
                ++closed;
                ++i;
                break;
            }
            j = i;
            while (j < n && html[j].isLetter())
                ++j;
            if (!attributes.contains(html.mid(i, j - i)))
                return "attribute " + html.mid(i, j - i).toStdString();
            // The length is tested first, because the character behind "=" is read next.
            if (j + 1 >= n || html[j] != '=' || (html[j + 1] != '"' && html[j + 1] != '\''))
                return "unquoted value";
            // The value ends at the same kind of quote that opened it, so the other kind may occur
            // inside.
            const qsizetype end = html.indexOf(html[j + 1], j + 2);
            if (end < 0)
                return "open value";
            const QString value = html.mid(j + 2, end - j - 2);
            if (value.contains('<') || value.contains('>'))
                return "angle bracket in a value";
            i = end + 1;
        }
    }
    // Those that closed an element were counted on the way; a higher total means that one stands
    // in the text unescaped.
    return html.count('>') == closed ? std::string() : "stray >";
}

// Finds the first place where the attribute occurs and gives its value as a browser would read it.
// A missing attribute gives a marker instead of an empty string, since an empty address is
// possible.
QString AttributeValue(const QString& html, const QString& name) {
    const QString start = name + "=\"";
    const qsizetype from = html.indexOf(start);
    if (from < 0)
        return "(none)";
    const qsizetype begin = from + start.size();
    QString value = html.mid(begin, html.indexOf('"', begin) - begin);
    value.replace("&quot;", "\"").replace("&#039;", "'").replace("&lt;", "<").replace("&gt;", ">");
    // The ampersand is turned back last. Done first, "&amp;lt;" would become "&lt;" and then "<",
    // which nobody typed.
    return value.replace("&amp;", "&");
}

// Quotes, angle brackets and script text in an address must neither end the attribute nor open an
// element, and the address must still read as it was typed.
TEST(MarkupRenderer, HostileLinksStayInertAndKeepTheirTarget) {
    struct Hostile {
        QString text;
        QString attribute; // of the first element that has it
        QString target;
    };
    // Expected targets follow the usual ends: an automatic link stops at the first blank, hence
    // "b<a". A line break inside [URL] drops out of the address, and a linked picture points to
    // its folder, up to the last slash.
    const Hostile cases[] = {
        {"http://x/\"><script>alert(1)</script>", "href", "http://x/\"><script>alert(1)</script>"},
        {"WWW.evil.com/'onmouseover='alert(1)'", "href", "WWW.evil.com/'onmouseover='alert(1)'"},
        {"ftp://h/a&b<a href=y>", "href", "ftp://h/a&b<a"},
        {"[URL]http://a/?q=\"><img src=x onerror=alert(1)>[/URL]", "href",
         "http://a/?q=\"><img src=x onerror=alert(1)>"},
        {"[URL]a\r\nb\"c[/URL]", "href", "ab\"c"},
        {"[URL]x\" onclick=\"y", "href", "x\" onclick=\"y"},
        {"[IMG]\\\\srv\\p\"><script>.png[/IMG]", "src", "File://\\\\srv\\p\"><script>.png"},
        {"[IMG]/a\"b/c'd.png\" onerror=\"x[/IMG]", "href", "/a\"b/"},
        {"[QUOTE]<script>alert(1)</script>[URL]\"><b[/URL][/QUOTE]", "href", "\"><b"},
    };
    // Each variant sends pictures or quotations down another path, as a plain link, as unconverted
    // text or with size attributes, and the output must be well formed on all of them.
    const SettingValues variants[] = {
        {},
        {{SettingId::ShowImg, False}},
        {{SettingId::ShowQuote, False}},
        {{SettingId::ShowImgLink, False}, {SettingId::ImageNormalSize, False}},
    };
    for (const Hostile& c : cases) {
        for (const SettingValues& variant : variants) {
            Env env;
            env.UseSmileys();
            for (const auto& [id, value] : variant)
                env.settings.SetSetting(id, value);
            const QString html = env.renderer.RenderMarkup(c.text, true, true);
            EXPECT_EQ(MarkupProblem(html), "") << c.text.toStdString() << " -> " << html.toStdString();
            EXPECT_FALSE(html.contains("<script", Qt::CaseInsensitive)) << html.toStdString();
            // The targets are compared for the default settings alone, because the variants change
            // which elements are built.
            if (variant.empty()) {
                EXPECT_EQ(AttributeValue(html, c.attribute), c.target) << html.toStdString();
            }
        }
    }
}

// Repeats openers that are never closed, characters that grow when escaped, and words that are
// replaced by long elements.
TEST(MarkupRenderer, LongHostileTextsGiveOutputInProportion) {
    const QString units[] = {"[QUOTE]", "[/QUOTE][QUOTE]x",   "[URL]", "[IMG]a", "http://", "\r", ":)", "<",
                             "\"",      "[QUOTE]http://a\"b", "ana"};
    for (const QString& unit : units) {
        Env env;
        env.UseSmileys();
        // Lifts the smiley limit, so that the growth is held by the other bounds.
        env.settings.SetSetting(SettingId::SmileLimit, 0);
        const QString text = unit.repeated(20000);
        const QString html = env.renderer.RenderMarkup(text, true, true, 0, true);
        // Allows 40 characters of output for each one typed, plus a constant part. A cost that
        // rises with nesting or with the square of the length would go far beyond it.
        EXPECT_LT(html.size(), 40 * text.size() + 4096) << unit.toStdString();
        // Wherever the text was cut short, the closers still have to come, or its formatting would
        // run into the next line.
        EXPECT_TRUE(html.endsWith(QString::fromStdString(C) + "</font><br>")) << unit.toStdString();
        EXPECT_LE(env.renderer.Links().size(), MarkupRenderer::kMaxLinks);
    }
}

} // namespace

namespace {

int Occurrences(const QString& html, const QString& what) {
    return int(html.count(what));
}

// The limits hold for a whole text, across its quotations, and whatever exceeds them is not built.
TEST(MarkupRenderer, OneTextBuildsABoundedNumberOfEachConstruct) {
    using R = MarkupRenderer;
    struct Bound {
        QString unit;
        // Just the start of the element, so its attributes do not matter to the count.
        QString built; // what one unit builds in the output
        int limit;
    };
    const Bound bounds[] = {
        {"[QUOTE]q[/QUOTE]", "<table", R::kMaxQuotesPerText},
        {"[QUOTE][QUOTE]q[/QUOTE][/QUOTE]", "<table", R::kMaxQuotesPerText}, // nested ones count too
        {"[HR]", "<hr>", R::kMaxRulesPerText},
        {"[IMG]/p/x.png?1[/IMG]", "<img", R::kMaxPicturesPerText},
        {"http://a ", "<a href", R::kMaxLinksPerText},
        {"[URL]u[/URL]", "<a href", R::kMaxLinksPerText},
    };
    for (const Bound& b : bounds) {
        Env env;
        // 3000 repeats are more than any of these limits, so the exact comparison shows both that
        // the limit is reached and that it is not passed.
        const QString html = env.renderer.RenderMarkup(b.unit.repeated(3000), true, true);
        EXPECT_EQ(Occurrences(html, b.built), b.limit) << b.unit.toStdString();
        EXPECT_TRUE(html.endsWith(QString::fromStdString(C) + "</font><br>")) << b.unit.toStdString();
    }
    // Pictures past their limit are still offered as links to their paths.
    Env env;
    const QString html = env.renderer.RenderMarkup(QString("[IMG]/p/x.png[/IMG]").repeated(10), false);
    EXPECT_EQ(Occurrences(html, "<img"), R::kMaxPicturesPerText);
    // A picture that is shown links to its folder "/p/", so links to the full path come from those
    // past the limit: ten pictures, of which eight are shown, leave two.
    EXPECT_EQ(Occurrences(html, "<a href=\"/p/x.png\">"), 2);
}

TEST(MarkupRenderer, OneTextBuildsBoundedHtml) {
    const QString units[] = {"<", "\"", "[B]", "http://a ", ":)", "ana"};
    for (const QString& unit : units) {
        Env env;
        env.UseSmileys();
        env.settings.SetSetting(SettingId::SmileLimit, 0);
        // Repeats are chosen by length, so each unit gives about 48 KiB of input whatever its
        // size.
        const QString html = env.renderer.RenderMarkup(unit.repeated(48 * 1024 / unit.size()), true, true);
        // The extra 4 KiB leave room for what is added once the limit is reached, such as the
        // closers checked below.
        EXPECT_LE(html.size(), MarkupRenderer::kMaxHtmlPerText + 4 * 1024) << unit.toStdString();
        EXPECT_TRUE(html.endsWith(QString::fromStdString(C) + "</font><br>")) << unit.toStdString();
    }
}

TEST(MarkupRenderer, TextTooLongForALinkIsShownAsTextAndNotCollected) {
    const QString longTail = QString("x").repeated(MarkupRenderer::kMaxLinkLength + 1);
    for (const QString& text :
         {"http://" + longTail, "[URL]" + longTail + "[/URL]", "[IMG]" + longTail + "[/IMG]"}) {
        Env env;
        const QString html = env.renderer.RenderMarkup(text, false);
        EXPECT_FALSE(html.contains("<a href")) << text.left(12).toStdString();
        EXPECT_FALSE(html.contains("<img")) << text.left(12).toStdString();
        EXPECT_TRUE(env.renderer.Links().isEmpty());
    }
    Env env;
    env.renderer.AddLink("ftp://" + longTail);
    // The limit also holds for links read from the settings: the long one is skipped and the short
    // one is kept.
    env.settings.SetList(SettingId::FtpList, {"www.ok", "www." + longTail});
    env.renderer.LoadLinks();
    EXPECT_EQ(env.renderer.Links(), QStringList{"www.ok"});
    // A link just within the limit is still one.
    const QString fits = "http://" + QString("y").repeated(MarkupRenderer::kMaxLinkLength - 7);
    EXPECT_TRUE(env.renderer.RenderMarkup(fits, false).startsWith("<a href"));
}

} // namespace
