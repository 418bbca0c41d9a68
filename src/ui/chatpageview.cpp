#include "ui/chatpageview.h"

#include "ui/picturecache.h"
#include "ui/smileyanimations.h"
#include "ui/velkicons.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFrame>
#include <QTimer>

namespace {

// The text a page wrote into an href or src, whatever the URL parser made of it.
QString Written(const QUrl& url) {
    return QUrl::fromPercentEncoding(url.toEncoded());
}

// Stands in for a picture that is not shown (yet). It must not be null: for a null resource the viewer
// opens the file itself, on the window's thread, whatever it is.
const QImage& Placeholder() {
    static const QImage image = [] {
        QImage transparent(1, 1, QImage::Format_ARGB32);
        transparent.fill(Qt::transparent);
        return transparent;
    }();
    return image;
}

// What the document keeps for good grows with the distinct links and pictures a line names: each is a format
// of its own, a picture also a resource. Counted, not told apart: an estimate from above.
int Names(const QString& html) {
    return int(html.count(QLatin1String("href="), Qt::CaseInsensitive) +
               html.count(QLatin1String("src="), Qt::CaseInsensitive));
}

} // namespace

ChatPageView::ChatPageView(const QString& smileyFolder, PictureCache& pictures, QWidget* parent)
    : QTextBrowser(parent), m_smileyFolder(QFileInfo(smileyFolder).absoluteFilePath()), m_pictures(&pictures),
      m_buttonKey(QString::number(QRandomGenerator::global()->generate64(), 36)) {
    if (!m_smileyFolder.endsWith(QLatin1Char('/')))
        m_smileyFolder += QLatin1Char('/');
    // Lines arriving close together are shown together: at most this late, and with one layout.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { Apply(false); });
    m_cutTimer.setSingleShot(true);
    m_cutTimer.setInterval(kCutDelayMs);
    connect(&m_cutTimer, &QTimer::timeout, this, &ChatPageView::Flush);
    m_pictureTimer.setSingleShot(true);
    m_pictureTimer.setInterval(0);
    connect(&m_pictureTimer, &QTimer::timeout, this, &ChatPageView::ShowPictures);
    connect(&pictures, &PictureCache::ready, this, [this](const QString& key) {
        if (!m_keyNames.contains(key))
            return;
        m_readyKeys.insert(key);
        m_pictureTimer.start();
    });
    connect(&pictures, &PictureCache::dropped, this, [this](qint64 pixmap) {
        m_droppedPixmaps.insert(pixmap);
        m_pictureTimer.start();
    });
    m_animations = new SmileyAnimations(document(), viewport(), pictures.limits().fileBytes, this);
    m_animations->SetPaused(true); // until the page is shown
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    // Whatever the system offers for it.
    QFont tahoma = font();
    tahoma.setFamilies({QStringLiteral("Tahoma")});
    setFont(tahoma);
    ApplyMargins();
    setFrameShape(QFrame::StyledPanel);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const QString target = Written(url);
        if (target.startsWith(QLatin1String(kButtonLink))) {
            // Only the links this page made answer; a line cannot name one.
            const QString ours = ButtonLink(0).chopped(1);
            if (target.startsWith(ours))
                ButtonChosen(target.mid(ours.size()).toLongLong());
            return;
        }
        Q_EMIT linkClicked(target, QGuiApplication::keyboardModifiers());
    });
}

QString ChatPageView::ButtonLink(qint64 number) const {
    return QLatin1String(kButtonLink) + m_buttonKey + QLatin1Char('-') + QString::number(number);
}

void ChatPageView::ApplyMargins() {
    QTextFrame* root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    format.setTopMargin(kMarginTopBottom);
    format.setBottomMargin(kMarginTopBottom);
    format.setLeftMargin(kMarginSides);
    format.setRightMargin(kMarginSides);
    root->setFrameFormat(format);
}

void ChatPageView::SetLook(const QColor& background, bool animateSmileys) {
    if (palette().color(QPalette::Base) != background) {
        QPalette colours = palette();
        colours.setColor(QPalette::Base, background);
        setPalette(colours);
    }
    if (animateSmileys == m_animate)
        return;
    m_animate = animateSmileys;
    m_animations->Clear();
    // The smileys shown so far are asked for again, moving or still.
    if (!m_header.isEmpty() || !m_lines.empty())
        Rebuild();
}

int ChatPageView::Animations() const {
    return m_animations->Running();
}

void ChatPageView::showEvent(QShowEvent* event) {
    QTextBrowser::showEvent(event);
    m_animations->SetPaused(false);
}

void ChatPageView::hideEvent(QHideEvent* event) {
    // A page out of sight does not move.
    m_animations->SetPaused(true);
    QTextBrowser::hideEvent(event);
}

QString ChatPageView::UnescapeAttribute(const QString& text) {
    // The inverse of the page's escaping, exactly: every "&" it wrote starts one of these.
    static const std::pair<QLatin1String, QChar> kEntities[] = {
        {QLatin1String("&amp;"), QLatin1Char('&')},   {QLatin1String("&lt;"), QLatin1Char('<')},
        {QLatin1String("&gt;"), QLatin1Char('>')},    {QLatin1String("&quot;"), QLatin1Char('"')},
        {QLatin1String("&#039;"), QLatin1Char('\'')}, {QLatin1String("&#39;"), QLatin1Char('\'')}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        bool decoded = false;
        if (text[i] == QLatin1Char('&'))
            for (const auto& [entity, character] : kEntities)
                if (QStringView(text).mid(i).startsWith(entity)) {
                    out += character;
                    i += entity.size();
                    decoded = true;
                    break;
                }
        if (!decoded)
            out += text[i++];
    }
    return out;
}

QString ChatPageView::ForViewer(const QString& html) {
    static const QRegularExpression size(QStringLiteral("size=\"(\\d+)\""));
    // The line mark's table costs the viewer a frame per line, and every frame slows every later change
    // of the page: the mark goes in front of the line instead, which looks the same.
    static const QString markOpen = QStringLiteral(
        "<table width=\"100%\" height=1 border=\"0\" cellpadding=0 cellspacing=0><td width=\"10\" "
        "align=\"left\" valign=\"top\"><img src=\"#ICON2\" border=\"0\" valign=\"middle\"></td><td>");
    static const QString markClose = QStringLiteral("</td></table>");
    QString out = html;
    if (out.startsWith(markOpen) && out.endsWith(markClose)) {
        out.chop(markClose.size());
        out.replace(0, markOpen.size(), QStringLiteral("<img src=\"#ICON2\" border=\"0\">&nbsp;"));
    }
    out.replace(size, QStringLiteral("style=\"font-size:\\1pt\""));
    // A line break between a rule and the next element makes the viewer hang the rule under the text that
    // follows it (a message window's heading and text are joined by line breaks).
    static const QRegularExpression ruleBreaks(QStringLiteral("(<hr>)[\r\n]+"),
                                               QRegularExpression::CaseInsensitiveOption);
    out.replace(ruleBreaks, QStringLiteral("\\1"));
    return out;
}

bool ChatPageView::AtBottom() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - 2;
}

void ChatPageView::ScrollIfFollowing(bool wasAtBottom) {
    if (m_autoScroll || wasAtBottom)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ChatPageView::Reload(const QString& document) {
    m_ops.clear();
    m_cutsDue = 0;
    m_cutTimer.stop();
    m_lines.clear();
    m_keptNames = 0;
    // Numbers of links already shown stay spent.
    m_firstButton += qint64(m_buttons.size());
    m_buttons.clear();
    m_header = document;
    Rebuild();
    ScrollIfFollowing(true);
}

void ChatPageView::Rebuild() {
    const QScrollBar* bar = verticalScrollBar();
    const bool wasAtBottom = AtBottom();
    const int fromBottom = bar->maximum() - bar->value();
    // Clearing drops what the document kept of former lines: formats, resources and picture names.
    this->document()->clear();
    m_animations->ForgetNames();
    m_names.clear();
    m_keyNames.clear();
    m_readyKeys.clear();
    m_droppedPixmaps.clear();
    m_namesSinceBuild = 0;
    for (; m_cutsDue > 0 && !m_lines.empty(); --m_cutsDue)
        DropOldestLine();
    m_cutsDue = 0;
    m_cutTimer.stop();
    ++m_rebuilds;
    setHtml(ForViewer(m_header));
    ApplyMargins();
    m_headerLength = this->document()->characterCount();
    InsertLines(0);
    QSet<qint64> spent;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].form == 0)
            spent.insert(m_firstButton + qint64(i));
    GreyButtons(spent);
    if (wasAtBottom)
        ScrollIfFollowing(true);
    else
        verticalScrollBar()->setValue(verticalScrollBar()->maximum() - fromBottom);
}

void ChatPageView::AppendFragment(const QString& html, int flags) {
    const bool now = flags & Now;
    m_ops.push_back({true, html, (flags & FormButtons) != 0});
    // A peer posing as the user gets no more than the user could type: one line at once per burst delay.
    if (now && (!m_lastNow.isValid() || m_lastNow.hasExpired(kFlushDelayMs))) {
        m_lastNow.start();
        Apply(false);
    } else if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void ChatPageView::RemoveOldestLine() {
    m_ops.push_back({false, QString(), false});
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

int ChatPageView::LineCount() {
    Flush();
    return int(m_lines.size());
}

void ChatPageView::Flush() {
    Apply(true);
}

void ChatPageView::Apply(bool cutAll) {
    m_flushTimer.stop();
    std::vector<Op> appends;
    for (Op& op : m_ops) {
        if (op.append)
            appends.push_back(std::move(op));
        else
            ++m_cutsDue;
    }
    m_ops.clear();
    const bool cutNow = m_cutsDue > 0 && (cutAll || m_cutsDue >= kCutBatch);
    if (appends.empty() && !cutNow)
        return;
    const bool wasAtBottom = AtBottom();
    // The viewer walks every paragraph after each edit, so the lines of a burst go in as one edit at the
    // end and the cut lines go as one edit at the front.
    if (cutNow)
        CutOldest(std::min(m_cutsDue, int(m_lines.size())));
    const size_t first = m_lines.size();
    for (Op& op : appends) {
        Line line;
        line.names = Names(op.html);
        line.html = std::move(op.html);
        line.formButtons = op.formButtons;
        m_keptNames += line.names;
        m_lines.push_back(std::move(line));
    }
    InsertLines(first);
    if (cutNow) {
        // Lines of this burst that are already due.
        CutOldest(std::min(m_cutsDue, int(m_lines.size())));
        m_cutsDue = 0;
    }
    if (m_cutsDue > 0 && !m_cutTimer.isActive())
        m_cutTimer.start();
    else if (m_cutsDue == 0)
        m_cutTimer.stop();
    if (m_namesSinceBuild > std::max(kRebuildNames, 2 * m_keptNames))
        Rebuild();
    ScrollIfFollowing(wasAtBottom);
}

void ChatPageView::CutOldest(int lines) {
    if (lines <= 0)
        return;
    int length = 0;
    for (int i = 0; i < lines; ++i) {
        length += m_lines.front().length;
        DropOldestLine();
    }
    m_cutsDue -= lines;
    CutFront(length);
}

void ChatPageView::InsertLines(size_t first) {
    if (first >= m_lines.size())
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (size_t i = first; i < m_lines.size(); ++i) {
        Line& line = m_lines[i];
        const int before = document()->characterCount();
        // One paragraph per line.
        QString fragment = ButtonsToLinks(ForViewer(line.html), line);
        if (fragment.endsWith(QLatin1String("<br>")))
            fragment.chop(4);
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertHtml(fragment);
        line.length = document()->characterCount() - before;
        m_namesSinceBuild += line.names;
    }
    cursor.endEditBlock();
}

void ChatPageView::DropOldestLine() {
    const Line& line = m_lines.front();
    m_keptNames -= line.names;
    // Its buttons go with it: they are the oldest.
    const qint64 end = line.firstButton + std::max(line.buttons, 0);
    while (!m_buttons.empty() && m_firstButton < end) {
        m_buttons.pop_front();
        ++m_firstButton;
    }
    m_lines.pop_front();
}

void ChatPageView::CutFront(int length) {
    // The header's last position is where the first line was inserted.
    const int start = m_headerLength - 1;
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(std::min(start + length, document()->characterCount() - 1), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

QString ChatPageView::ButtonsToLinks(const QString& html, Line& line) {
    static const QRegularExpression button(
        QStringLiteral("<input type=\"button\" value=\"([^\"]*)\" OnClick=\"([^\"]*)\"\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    const bool first = line.buttons < 0;
    if (first) {
        line.firstButton = m_firstButton + qint64(m_buttons.size());
        line.buttons = 0;
    }
    // Only the program's own invitations offer buttons; other input elements stay what the viewer makes of
    // them, which is nothing to click.
    if (!line.formButtons || !html.contains(QLatin1String("<input"), Qt::CaseInsensitive))
        return html;
    const int form = first ? ++m_forms : 0;
    QString out;
    qsizetype last = 0;
    int count = 0;
    QRegularExpressionMatchIterator it = button.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += html.mid(last, match.capturedStart() - last);
        if (first) {
            // The value was escaped for the attribute; the core wants it back as it was, to the byte, so it
            // is kept here by link number and never read back from the page.
            m_buttons.push_back({UnescapeAttribute(match.captured(2)), form});
            ++line.buttons;
        }
        out += QStringLiteral("<a href=\"%1\"><b>&nbsp;%2&nbsp;</b></a>")
                   .arg(ButtonLink(line.firstButton + count), match.captured(1));
        ++count;
        last = match.capturedEnd();
    }
    return out + html.mid(last);
}

void ChatPageView::ButtonChosen(qint64 number) {
    const qint64 index = number - m_firstButton;
    if (index < 0 || index >= qint64(m_buttons.size()) || m_buttons[size_t(index)].form == 0)
        return;
    const Button chosen = m_buttons[size_t(index)];
    // Both buttons of the form are spent: the links go grey and answer no more.
    QSet<qint64> spent;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].form == chosen.form) {
            m_buttons[i].form = 0;
            spent.insert(m_firstButton + qint64(i));
        }
    GreyButtons(spent);
    Q_EMIT buttonClicked(chosen.value);
}

void ChatPageView::GreyButtons(const QSet<qint64>& numbers) {
    if (numbers.isEmpty())
        return;
    QStringList spent;
    for (const qint64 number : numbers)
        spent << ButtonLink(number);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!spent.contains(piece.charFormat().anchorHref()))
                continue;
            QTextCursor cursor(document());
            cursor.setPosition(piece.position());
            cursor.setPosition(piece.position() + piece.length(), QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setAnchor(false);
            format.setAnchorHref(QString());
            format.setForeground(Qt::gray);
            format.setFontUnderline(false);
            cursor.mergeCharFormat(format);
        }
}

bool ChatPageView::IsSmiley(const QString& key) const {
    return key.startsWith(m_smileyFolder) && !key.contains(QLatin1String("/../")) &&
           !key.endsWith(QLatin1String("/.."));
}

QVariant ChatPageView::loadResource(int type, const QUrl& name) {
    // Pages never load anything but pictures. An empty answer, not a null one, or the document reads the
    // file itself.
    if (type != QTextDocument::ImageResource)
        return QByteArray("");
    const QImage builtIn = VelkIcons::BuiltInPicture(Written(name));
    if (!builtIn.isNull())
        return builtIn;
    const QString key = PictureCache::KeyOf(name); // nothing is fetched from the network
    if (key.isEmpty() || !m_pictures)
        return Placeholder();
    // Smileys are ours, small and on every other line: shown at once.
    if (IsSmiley(key)) {
        if (m_animate)
            if (const std::optional<QPixmap> frame = m_animations->Frame(key, name))
                return *frame;
        const QPixmap smiley = m_pictures->LoadNow(key);
        return smiley.isNull() ? QVariant(Placeholder()) : QVariant(smiley);
    }
    // Anything else may sit on a slow share or be a trap: it is read off this thread, and even when it is
    // at hand the document gets it as a resource of its own, which it lets go when the cache does.
    Shown& shown = m_names[name];
    if (shown.key.isEmpty()) {
        shown.key = key;
        m_keyNames[key].append(name);
    }
    if (!m_pictures->Find(key).isNull()) {
        m_readyKeys.insert(key);
        m_pictureTimer.start();
    }
    return Placeholder();
}

void ChatPageView::ShowPictures() {
    if (!m_pictures)
        return;
    QSet<QUrl> changed;
    for (const QString& key : std::as_const(m_readyKeys)) {
        const QPixmap picture = m_pictures->Peek(key);
        if (picture.isNull())
            continue; // gone again meanwhile
        for (const QUrl& name : m_keyNames.value(key)) {
            Shown& shown = m_names[name];
            if (shown.pixmap == picture.cacheKey())
                continue;
            document()->addResource(QTextDocument::ImageResource, name, picture);
            shown.pixmap = picture.cacheKey();
            changed.insert(name);
        }
    }
    m_readyKeys.clear();
    if (!m_droppedPixmaps.isEmpty()) {
        for (auto it = m_names.begin(); it != m_names.end(); ++it)
            if (it->pixmap != 0 && m_droppedPixmaps.contains(it->pixmap)) {
                document()->addResource(QTextDocument::ImageResource, it.key(), Placeholder());
                it->pixmap = 0;
                changed.insert(it.key());
            }
        m_droppedPixmaps.clear();
    }
    if (changed.isEmpty())
        return;
    const bool wasAtBottom = AtBottom();
    const QUrl base = document()->baseUrl();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() &&
                changed.contains(base.resolved(QUrl(format.toImageFormat().name()))))
                document()->markContentsDirty(fragment.position(), fragment.length());
        }
    ScrollIfFollowing(wasAtBottom);
}

void ChatPageView::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
    if ((event->buttons() & both) == both) {
        m_bothButtons = true;
        const QString selected = textCursor().selectedText();
        if (!selected.isEmpty())
            Q_EMIT selectionToInput(selected);
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
        event->accept();
        return;
    }
    QTextBrowser::mousePressEvent(event);
}

void ChatPageView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_bothButtons && event->button() == Qt::RightButton) {
        m_bothButtons = event->buttons() & Qt::LeftButton;
        event->accept();
        return;
    }
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton)))
        m_bothButtons = false;
    QTextBrowser::mouseReleaseEvent(event);
}

void ChatPageView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_bothButtons) {
        event->accept();
        return;
    }
    Q_EMIT contextMenuWanted(event->globalPos());
}
