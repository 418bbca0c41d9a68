#pragma once

#include "chat/smileycodes.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

class Settings;

// Turns chat text with its square-bracket markup, links and smileys into the HTML fragment the pages,
// message windows and logs show. Keeps the list of links met on the way for the links panel.
class MarkupRenderer : public QObject {
    Q_OBJECT
public:
    // The links panel keeps at most this many entries; the oldest make room. Longer links are not kept.
    static constexpr int kMaxLinks = 500;
    static constexpr int kMaxLinkLength = 2048;
    // The deepest level at which "[QUOTE]" still opens a quotation.
    static constexpr int kMaxQuoteDepth = 5;
    static constexpr QStringView kCloser = u"</b></i></u></s></a>";

    // What one rendered text may build, whatever a peer sends: a page of lines then stays within a known
    // memory budget in any view. Past a limit the markup word is shown as text (quotes, links), as a link
    // (pictures) or not at all (rules); past the HTML size the rest of the text is left out.
    static constexpr int kMaxQuotesPerText = 16;
    static constexpr int kMaxRulesPerText = 8;
    static constexpr int kMaxPicturesPerText = 8;
    static constexpr int kMaxLinksPerText = 64;
    static constexpr qsizetype kMaxHtmlPerText = 16 * 1024;

    // programFolder holds Smile/ (pictures) and Sounds/.
    MarkupRenderer(Settings& settings, const SmileyCodes& smileys, const QString& programFolder,
                   QObject* parent = nullptr);

    // The local user's nick, asked at every render since renames change it.
    void SetOwnNickSource(std::function<QString()> source) { m_ownNick = std::move(source); }

    // highlightOwnNick makes the own nick bold; closeLine ends with "</font><br>" (chat lines); quoteDepth is
    // 0 from outside; smileySounds lets smileys ask for their sounds (smileySound).
    QString RenderMarkup(const QString& text, bool highlightOwnNick, bool closeLine = false,
                         int quoteDepth = 0, bool smileySounds = false);

    static QString EscapeHtml(QStringView text);
    // EscapeHtml for an attribute value: line breaks and other control characters become character
    // references too, so nothing a peer sends can end up raw in a page or a log.
    static QString EscapeAttribute(QStringView text);
    // A colour value (blue, green, red bytes, red lowest; FF in the high byte names a system colour) as
    // "#RRGGBB".
    static QString HtmlColor(int colour);

    // The links panel: a text is added unless an equal one is already listed.
    void AddLink(const QString& link);
    const QStringList& Links() const { return m_links; }
    void ClearLinks();
    // Deletes the listed links (the panel's delete button on its selection).
    void RemoveLinks(const QStringList& links);
    // The list lives in the settings between runs: LoadLinks at start, StoreLinks when settings are gathered.
    void LoadLinks();
    void StoreLinks();
    // Whether rendering collects links (the panel's first header button).
    bool ScanFtp() const;
    void SetScanFtp(bool on);

Q_SIGNALS:
    void linksChanged();
    // An existing sound file to play, at most once per path and render.
    void smileySound(const QString& path);

private:
    struct Options;
    struct Pass;

    QString Render(QStringView text, int quoteDepth, bool closeLine, Pass& pass);
    const SmileyCode* FindSmiley(QStringView rest) const;
    void RequestSound(const QString& sound, Pass& pass);
    // Appends an automatic link, collecting it when asked; returns its length.
    qsizetype AppendAutoLink(QString& out, QStringView link, bool collect, Pass& pass);
    QString LinkHtml(QStringView link, const Options& options) const;
    QString ImageHtml(QStringView path, const Options& options) const;
    bool InsertLink(const QString& link);

    Settings& m_settings;
    const SmileyCodes& m_smileys;
    QString m_smileyFolder;
    QString m_soundFolder;
    std::function<QString()> m_ownNick;
    QStringList m_links;
    QSet<QString> m_linkSet;
};
