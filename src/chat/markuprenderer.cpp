#include "chat/markuprenderer.h"

#include "settings/settingids.h"
#include "settings/settings.h"

#include <QFileInfo>
#include <array>
#include <bitset>

namespace {

// Classic defaults of the system colours by index; a Linux desktop has no such table to ask.
constexpr std::array<quint32, 31> kSystemColours = {
    0xD4D0C8, // 0 scroll bar
    0x3A6EA5, // 1 desktop
    0x0A246A, // 2 active caption
    0x808080, // 3 inactive caption
    0xD4D0C8, // 4 menu
    0xFFFFFF, // 5 window
    0x000000, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0xFFFFFF, // 9 caption text
    0xD4D0C8, // 10 active border
    0xD4D0C8, // 11 inactive border
    0x808080, // 12 application workspace
    0x0A246A, // 13 highlight
    0xFFFFFF, // 14 highlighted text
    0xD4D0C8, // 15 button face
    0x808080, // 16 button shadow
    0x808080, // 17 grey text
    0x000000, // 18 button text
    0xD4D0C8, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x404040, // 21 3D dark shadow
    0xD4D0C8, // 22 3D light
    0x000000, // 23 tooltip text
    0xFFFFE1, // 24 tooltip background
    0x000000, // 25 unused
    0x000080, // 26 hot-tracked item
    0xA6CAF0, // 27 active caption gradient
    0xC0C0C0, // 28 inactive caption gradient
    0x316AC5, // 29 menu highlight
    0xD4D0C8, // 30 menu bar
};

// ASCII letters only, so no Unicode case folding lets another letter pass for a markup word. word is upper
// case.
bool StartsWithWord(QStringView text, QLatin1StringView word) {
    if (text.size() < word.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        if (c != word.at(i).unicode())
            return false;
    }
    return true;
}

// Every markup word starts with "[".
qsizetype IndexOfWord(QStringView text, QLatin1StringView word, qsizetype from) {
    for (qsizetype i = text.indexOf(u'[', from); i >= 0; i = text.indexOf(u'[', i + 1))
        if (StartsWithWord(text.sliced(i), word))
            return i;
    return -1;
}

// CR, LF and the pair all become CR LF, and the last line gets one too.
QString NormaliseLineBreaks(QStringView text) {
    QString out;
    out.reserve(text.size() + 2);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += u"\r\n";
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    if (!out.isEmpty() && !out.endsWith(u'\n'))
        out += u"\r\n";
    return out;
}

// Pictures are shown as links to their paths when pictures are off.
void PicturesToLinks(QString& text) {
    static constexpr QStringView kUrl = u"[URL]";
    static constexpr QStringView kUrlEnd = u"[/URL]";
    for (qsizetype i = text.indexOf(u'['); i >= 0; i = text.indexOf(u'[', i + 1)) {
        const QStringView at = QStringView(text).sliced(i);
        if (StartsWithWord(at, QLatin1StringView("[IMG]")))
            text.replace(i, kUrl.size(), kUrl.data(), kUrl.size());
        else if (StartsWithWord(at, QLatin1StringView("[/IMG]")))
            text.replace(i, kUrlEnd.size(), kUrlEnd.data(), kUrlEnd.size());
    }
}

// Line breaks become "<br>" between lines; a final break adds none.
QString JoinLines(QStringView out, bool closeLine) {
    if (out.isEmpty())
        return {};
    QString result;
    result.reserve(out.size() + out.size() / 8 + 40);
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out[i];
        if (c != u'\r' && c != u'\n') {
            result += c;
            continue;
        }
        if (c == u'\r' && i + 1 < n && out[i + 1] == u'\n')
            ++i;
        if (i + 1 < n)
            result += u"<br>";
    }
    result += MarkupRenderer::kCloser;
    if (closeLine)
        result += u"</font><br>";
    return result;
}

void AppendEscaped(QString& out, QStringView text, bool attribute) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&#039;";
            break;
        case u'\r':
        case u'\n':
            // A break inside an attribute would become "<br>" when the lines are joined.
            if (!attribute)
                out += c;
            break;
        default:
            out += c;
        }
    }
}

void AppendAttribute(QString& out, QStringView text) {
    AppendEscaped(out, text, true);
}

// Plain text: only the angle brackets, so nothing in it can open an element.
void AppendPlain(QString& out, QStringView text) {
    for (const QChar c : text) {
        if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else
            out += c;
    }
}

// The text between an opening word and its closing word, or without one up to the last character (the LF
// that ends every normalised text); returns where rendering goes on. -1 when that text would be longer
// than any link. clearTo remembers how far the text is known to hold no closing word, so a line of
// unclosed opening words is scanned once, not once per word.
qsizetype EnclosedLink(QStringView text, qsizetype start, QLatin1StringView closer, QStringView& inner,
                       qsizetype& clearTo) {
    const qsizetype window =
        std::min(text.size() - start, qsizetype(MarkupRenderer::kMaxLinkLength) + closer.size());
    const qsizetype close = IndexOfWord(text.first(start + window), closer, std::max(start, clearTo));
    if (close >= 0) {
        inner = text.sliced(start, close - start);
        return close + closer.size();
    }
    clearTo = std::max(clearTo, start + window - closer.size() + 1);
    if (start + window < text.size())
        return -1;
    inner = text.sliced(start, text.size() - 1 - start);
    return text.size() - 1;
}

// Where the "[/QUOTE]" that matches an opening word ends its content, counting nested quotations; -1 when
// none does.
qsizetype MatchingQuoteEnd(QStringView text, qsizetype from) {
    int depth = 1;
    for (qsizetype i = text.indexOf(u'[', from); i >= 0; i = text.indexOf(u'[', i + 1)) {
        const QStringView at = text.sliced(i);
        if (StartsWithWord(at, QLatin1StringView("[QUOTE]")))
            ++depth;
        else if (StartsWithWord(at, QLatin1StringView("[/QUOTE]")) && --depth == 0)
            return i;
    }
    return -1;
}

struct AutoLink {
    QLatin1StringView prefix;
    qsizetype minRemaining; // 0: no condition; else the prefix must also be followed by text
    bool collect;
};

// Types 0 to 5, tried in this order before the bracket words; "HTTPS://" comes after them.
constexpr std::array<AutoLink, 6> kAutoLinks = {{
    {QLatin1StringView("HTTP://"), 0, true},
    {QLatin1StringView("FTP://"), 0, true},
    {QLatin1StringView("MAILTO:"), 8, true},
    {QLatin1StringView("FILE:"), 6, true},
    {QLatin1StringView("\\\\"), 3, false},
    {QLatin1StringView("WWW."), 5, true},
}};
constexpr AutoLink kHttpsLink = {QLatin1StringView("HTTPS://"), 0, true};

// Length of the automatic link at the front of rest, 0 when there is none. run is the length of the text
// before the next blank or carriage return, where every link ends; a run too long to be anyone's link is
// shown as text.
qsizetype AutoLinkLength(QStringView rest, qsizetype run, const AutoLink& link) {
    const qsizetype p = link.prefix.size();
    if (!StartsWithWord(rest, link.prefix))
        return 0;
    if (link.minRemaining > 0 &&
        (rest.size() < link.minRemaining || rest.size() <= p || rest[p] == u' ' || rest[p] == u'\r'))
        return 0;
    return run <= MarkupRenderer::kMaxLinkLength ? run : 0;
}

// Types 0 to 5 in their order: the kind and length of the link at the front of rest, or none.
std::pair<const AutoLink*, qsizetype> LeadingAutoLink(QStringView rest, qsizetype run) {
    for (const AutoLink& kind : kAutoLinks)
        if (const qsizetype length = AutoLinkLength(rest, run, kind))
            return {&kind, length};
    return {nullptr, 0};
}

// Cheap test before trying the link prefixes one by one.
bool MayStartLink(char16_t c) {
    switch (c) {
    case u'H':
    case u'h':
    case u'F':
    case u'f':
    case u'M':
    case u'm':
    case u'W':
    case u'w':
    case u'\\':
        return true;
    default:
        return false;
    }
}

struct BracketWord {
    QLatin1StringView word;
    QStringView html;
};

// Formatting words become their tags wherever they stand; unclaimed closers vanish.
constexpr std::array<BracketWord, 9> kBracketWords = {{
    {QLatin1StringView("[B]"), u"<b>"},
    {QLatin1StringView("[/B]"), u"</b>"},
    {QLatin1StringView("[U]"), u"<u>"},
    {QLatin1StringView("[/U]"), u"</u>"},
    {QLatin1StringView("[I]"), u"<i>"},
    {QLatin1StringView("[/I]"), u"</i>"},
    {QLatin1StringView("[/QUOTE]"), u""},
    {QLatin1StringView("[/URL]"), u""},
    {QLatin1StringView("[/IMG]"), u""},
}};

} // namespace

// Display switches, read once per render so a long line does not walk the settings document per character.
struct MarkupRenderer::Options {
    bool showSmiles = true;
    int smileLimit = 0;
    bool showImg = true;
    bool showImgLink = true;
    bool imageNormalSize = true;
    int imageWidth = 0;
    int imageHeight = 0;
    bool showHr = true;
    bool showQuote = true;
    bool showQuoteTitle = true;
    QString quoteTitle;
    bool showQuoteColor = true;
    QString quoteColor;
    QString linkColor;
    bool scanFtp = true;
    bool soundsOn = true;
};

struct MarkupRenderer::Pass {
    Options options;
    QString nick; // empty when the own nick is not highlighted
    bool smileySounds = false;
    QSet<QString> soundsAsked;
    // First characters of the codes: a position starting with none of them cannot hold a smiley.
    std::bitset<128> smileyStarts;
    bool smileyStartsBeyondAscii = false;
    // What the whole text has built so far, quotations included.
    int quotes = 0;
    int rules = 0;
    int pictures = 0;
    int links = 0;
    qsizetype outerHtml = 0; // HTML of the enclosing quotations' pieces
};

MarkupRenderer::MarkupRenderer(Settings& settings, const SmileyCodes& smileys, const QString& programFolder,
                               QObject* parent)
    : QObject(parent), m_settings(settings), m_smileys(smileys) {
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    m_smileyFolder = folder + QStringLiteral("Smile/");
    m_soundFolder = folder + QStringLiteral("Sounds/");
}

QString MarkupRenderer::RenderMarkup(const QString& text, bool highlightOwnNick, bool closeLine,
                                     int quoteDepth, bool smileySounds) {
    if (text.isEmpty())
        return {};
    Pass pass;
    Options& o = pass.options;
    o.showSmiles = m_settings.GetBool(SettingId::ShowSmiles);
    o.smileLimit = m_settings.GetInt(SettingId::SmileLimit);
    o.showImg = m_settings.GetBool(SettingId::ShowImg);
    o.showImgLink = m_settings.GetBool(SettingId::ShowImgLink);
    o.imageNormalSize = m_settings.GetBool(SettingId::ImageNormalSize);
    o.imageWidth = m_settings.GetInt(SettingId::ImageWidth);
    o.imageHeight = m_settings.GetInt(SettingId::ImageHeight);
    o.showHr = m_settings.GetBool(SettingId::ShowHr);
    o.showQuote = m_settings.GetBool(SettingId::ShowQuote);
    o.showQuoteTitle = m_settings.GetBool(SettingId::ShowQuoteTitle);
    o.quoteTitle = m_settings.GetSetting(SettingId::QuoteTitle);
    o.showQuoteColor = m_settings.GetBool(SettingId::ShowQuoteColor);
    o.quoteColor = HtmlColor(m_settings.GetInt(SettingId::QuoteColor));
    o.linkColor = HtmlColor(m_settings.GetInt(SettingId::FontColor1 + 11));
    o.scanFtp = ScanFtp();
    o.soundsOn =
        m_settings.GetBool(SettingId::EnableSmileSounds) && !m_settings.GetBool(SettingId::MuteSound);
    if (highlightOwnNick && m_ownNick)
        pass.nick = m_ownNick();
    pass.smileySounds = smileySounds;
    for (const SmileyCode& smiley : m_smileys.Codes()) {
        const char16_t first = smiley.code.front().unicode();
        if (first < pass.smileyStarts.size())
            pass.smileyStarts.set(first);
        else
            pass.smileyStartsBeyondAscii = true;
    }
    return Render(text, quoteDepth, closeLine, pass);
}

QString MarkupRenderer::Render(QStringView input, int quoteDepth, bool closeLine, Pass& pass) {
    const Options& o = pass.options;
    QString normalised = NormaliseLineBreaks(input);
    if (!o.showImg)
        PicturesToLinks(normalised);
    const QStringView text(normalised);
    const qsizetype n = text.size();
    const bool smileysOn = o.showSmiles && !m_smileys.IsEmpty();

    QString out;
    out.reserve(n + n / 2 + 64);
    int smileys = 0;
    qsizetype pos = 0;
    qsizetype runEnd = -1;    // end of the run of text without blanks that holds pos
    qsizetype urlClearTo = 0; // no "[/URL]" starts before this
    qsizetype imgClearTo = 0; // no "[/IMG]" starts before this
    while (pos < n) {
        if (pass.outerHtml + out.size() > kMaxHtmlPerText) {
            out += u"\u2026";
            break;
        }
        const QStringView rest = text.sliced(pos);
        const char16_t first = rest.front().unicode();
        const bool smileyStart =
            first < pass.smileyStarts.size() ? pass.smileyStarts.test(first) : pass.smileyStartsBeyondAscii;

        if (smileysOn && smileyStart && (o.smileLimit <= 0 || smileys < o.smileLimit)) {
            if (const SmileyCode* smiley = FindSmiley(rest)) {
                out += u"<img src=\"file://";
                AppendAttribute(out, m_smileyFolder);
                AppendAttribute(out, smiley->file);
                out += u"\" align=\"Middle\">";
                ++smileys;
                pos += smiley->code.size();
                if (pass.smileySounds && o.soundsOn)
                    RequestSound(smiley->sound, pass);
                continue;
            }
        }

        const bool linkStart = MayStartLink(first) && pass.links < kMaxLinksPerText;
        if (linkStart && runEnd < pos) {
            // Each character is looked at once for the run ends.
            runEnd = pos;
            while (runEnd < n && text[runEnd] != u' ' && text[runEnd] != u'\r')
                ++runEnd;
        }
        if (linkStart) {
            if (const auto [kind, length] = LeadingAutoLink(rest, runEnd - pos); kind) {
                pos += AppendAutoLink(out, rest.first(length), kind->collect, pass);
                continue;
            }
        }

        QStringView inner;
        qsizetype next = 0;
        if (first == u'[' && rest.size() >= 6 && pass.links < kMaxLinksPerText &&
            StartsWithWord(rest, QLatin1StringView("[URL]")) &&
            (next = EnclosedLink(text, pos + 5, QLatin1StringView("[/URL]"), inner, urlClearTo)) >= 0) {
            pos = next;
            out += LinkHtml(inner, o);
            ++pass.links;
            continue;
        }
        if (first == u'[' && rest.size() >= 6 &&
            (pass.pictures < kMaxPicturesPerText || pass.links < kMaxLinksPerText) &&
            StartsWithWord(rest, QLatin1StringView("[IMG]")) &&
            (next = EnclosedLink(text, pos + 5, QLatin1StringView("[/IMG]"), inner, imgClearTo)) >= 0) {
            pos = next;
            const QStringView path = inner;
            // Past the pictures a line may show, the rest are links to their paths.
            if (pass.pictures < kMaxPicturesPerText) {
                out += ImageHtml(path, o);
                ++pass.pictures;
            } else {
                out += LinkHtml(path, o);
                ++pass.links;
            }
            continue;
        }
        if (first == u'[' && rest.size() >= 8 && quoteDepth <= kMaxQuoteDepth &&
            pass.quotes < kMaxQuotesPerText && StartsWithWord(rest, QLatin1StringView("[QUOTE]"))) {
            const qsizetype start = pos + 7;
            qsizetype end = MatchingQuoteEnd(text, start);
            if (end >= 0) {
                pos = end + 8;
            } else {
                end = n - 1;
                pos = n - 1;
            }
            const QStringView content = text.sliced(start, end - start);
            if (!o.showQuote) {
                // Shown as typed; only the angle brackets are neutralised, so a peer's tags stay text.
                AppendPlain(out, content);
            } else if (!content.isEmpty()) {
                ++pass.quotes;
                out += u"<table width='98%' align=\"center\">";
                if (o.showQuoteTitle) {
                    out += u"<tr><td><b>";
                    out += o.quoteTitle;
                    out += u"</b></td>";
                }
                if (o.showQuoteColor) {
                    out += u"<tr><td bgcolor=\"";
                    out += o.quoteColor;
                    out += u"\">";
                } else {
                    out += u"<tr><td>";
                }
                pass.outerHtml += out.size();
                const QString inner = Render(content, quoteDepth + 1, false, pass);
                pass.outerHtml -= out.size();
                out += inner;
                out += u"</td></tr></table>";
            }
            continue;
        }
        if (const qsizetype length = linkStart ? AutoLinkLength(rest, runEnd - pos, kHttpsLink) : 0) {
            pos += AppendAutoLink(out, rest.first(length), kHttpsLink.collect, pass);
            continue;
        }

        if (!pass.nick.isEmpty() && rest.startsWith(pass.nick)) {
            out += u"<b>";
            AppendPlain(out, pass.nick);
            out += u"</b>";
            pos += pass.nick.size();
            continue;
        }

        if (first == u'[') {
            if (StartsWithWord(rest, QLatin1StringView("[HR]"))) {
                if (o.showHr && pass.rules < kMaxRulesPerText) {
                    out += u"<hr>";
                    ++pass.rules;
                }
                pos += 4;
                continue;
            }
            bool matched = false;
            for (const BracketWord& word : kBracketWords) {
                if (StartsWithWord(rest, word.word)) {
                    out += word.html;
                    pos += word.word.size();
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        AppendPlain(out, rest.first(1));
        ++pos;
    }
    return JoinLines(out, closeLine);
}

// The first characters of the text against the sorted codes: one comparison with the greatest code rules out
// most positions, a bisection settles the rest. Codes of different lengths can hide each other; that is how
// the lookup has always behaved.
const SmileyCode* MarkupRenderer::FindSmiley(QStringView rest) const {
    const QList<SmileyCode>& codes = m_smileys.Codes();
    const QString& last = codes.constLast().code;
    if (SmileyCodes::Compare(rest.first(std::min(rest.size(), last.size())), last) > 0)
        return nullptr;
    qsizetype low = 0;
    qsizetype high = codes.size() - 1;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        const QString& code = codes[middle].code;
        const int order = SmileyCodes::Compare(rest.first(std::min(rest.size(), code.size())), code);
        if (order == 0)
            return code.isEmpty() ? nullptr : &codes[middle];
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

void MarkupRenderer::RequestSound(const QString& sound, Pass& pass) {
    if (sound.isEmpty())
        return;
    const QString path = m_soundFolder + sound;
    // A line full of one smiley asks for its sound once.
    if (pass.soundsAsked.contains(path))
        return;
    pass.soundsAsked.insert(path);
    if (QFileInfo(path).isFile())
        Q_EMIT smileySound(path);
}

qsizetype MarkupRenderer::AppendAutoLink(QString& out, QStringView link, bool collect, Pass& pass) {
    if (collect && pass.options.scanFtp)
        AddLink(link.toString());
    out += LinkHtml(link, pass.options);
    ++pass.links;
    return link.size();
}

QString MarkupRenderer::LinkHtml(QStringView link, const Options& options) const {
    QString html;
    html.reserve(2 * link.size() + 64);
    html += u"<a href=\"";
    AppendAttribute(html, link);
    html += u"\"><font color=\"";
    html += options.linkColor;
    html += u"\">";
    AppendEscaped(html, link, false);
    html += u"</font></a>";
    return html;
}

QString MarkupRenderer::ImageHtml(QStringView path, const Options& options) const {
    QString picture;
    picture += u"<img src=\"File://";
    AppendAttribute(picture, path);
    picture += u"\" ";
    if (!options.imageNormalSize) {
        if (options.imageWidth > 0)
            picture += QStringLiteral(" width=\"%1\"").arg(options.imageWidth);
        if (options.imageHeight > 0)
            picture += QStringLiteral(" height=\"%1\"").arg(options.imageHeight);
    }
    picture += u" >";
    if (!options.showImgLink)
        return picture;
    // The folder the picture is in: Windows shares name it with backslashes, local paths with slashes.
    qsizetype cut = path.size() - 1;
    while (cut >= 0 && path[cut] != u'\\' && path[cut] != u':' && path[cut] != u'/')
        --cut;
    QString html = QStringLiteral("<a href=\"");
    AppendAttribute(html, path.first(cut + 1));
    html += u"\">";
    html += picture;
    html += u"</a>";
    return html;
}

QString MarkupRenderer::EscapeHtml(QStringView text) {
    QString out;
    out.reserve(text.size() + 16);
    AppendEscaped(out, text, false);
    return out;
}

QString MarkupRenderer::EscapeAttribute(QStringView text) {
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("&#%1;").arg(c.unicode());
        else
            AppendEscaped(out, QStringView(&c, 1), true);
    }
    return out;
}

QString MarkupRenderer::HtmlColor(int colour) {
    const quint32 value = quint32(colour);
    const quint32 index = value & 0xFFFFFF;
    if ((value >> 24) == 0xFF && index < kSystemColours.size())
        return QStringLiteral("#%1").arg(kSystemColours[index], 6, 16, QLatin1Char('0')).toUpper();
    // Hex digits 5-6, 3-4 and 1-2: red, green, blue for a plain colour.
    const QString hex = QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toUpper();
    return u'#' + hex.mid(4, 2) + hex.mid(2, 2) + hex.mid(0, 2);
}

bool MarkupRenderer::InsertLink(const QString& link) {
    // The list is stored in the settings: a peer's megabyte of link must not go there.
    if (link.isEmpty() || link.size() > kMaxLinkLength || m_linkSet.contains(link))
        return false;
    if (m_links.size() >= kMaxLinks)
        m_linkSet.remove(m_links.takeFirst());
    m_links.append(link);
    m_linkSet.insert(link);
    return true;
}

void MarkupRenderer::AddLink(const QString& link) {
    if (InsertLink(link))
        Q_EMIT linksChanged();
}

void MarkupRenderer::ClearLinks() {
    m_links.clear();
    m_linkSet.clear();
    Q_EMIT linksChanged();
}

void MarkupRenderer::RemoveLinks(const QStringList& links) {
    qsizetype removed = 0;
    for (const QString& link : links)
        if (m_linkSet.remove(link))
            removed += m_links.removeAll(link);
    if (removed > 0)
        Q_EMIT linksChanged();
}

void MarkupRenderer::LoadLinks() {
    m_links.clear();
    m_linkSet.clear();
    for (const QString& link : m_settings.GetList(SettingId::FtpList))
        InsertLink(link);
    Q_EMIT linksChanged();
}

void MarkupRenderer::StoreLinks() {
    m_settings.SetList(SettingId::FtpList, m_links);
}

bool MarkupRenderer::ScanFtp() const {
    return m_settings.GetInt(SettingId::ScanFtp) != 0;
}

void MarkupRenderer::SetScanFtp(bool on) {
    m_settings.SetSetting(SettingId::ScanFtp, on ? 1 : 0);
}
