#include "ui/chatpageview.h"

#include "ui/velkicons.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QThreadPool>
#include <QTimer>

namespace {

// The text a page wrote into an href or src, whatever the URL parser made of it.
QString Written(const QUrl& url) {
    return QUrl::fromPercentEncoding(url.toEncoded());
}

// What a picture source names on this machine; empty for anything that is not a local path.
QString LocalPath(const QUrl& name) {
    if (name.isLocalFile())
        return name.toLocalFile();
    const QString text = Written(name);
    if (text.startsWith(QLatin1Char('/')))
        return text;
    return {};
}

// Stands in for a picture that is not shown (yet). It must not be null: for a null resource the viewer
// opens the file itself, on the window's thread, whatever it is.
QImage Placeholder() {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage ReadPicture(const QString& path) {
    // Only a regular file of a sensible size: never a FIFO, a device or /proc.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > ChatPageView::kMaxPictureBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QImage::fromData(file.read(ChatPageView::kMaxPictureBytes + 1));
}

} // namespace

ChatPageView::ChatPageView(const QString& smileyFolder, QWidget* parent)
    : QTextBrowser(parent), m_smileyFolder(QFileInfo(smileyFolder).absoluteFilePath()) {
    if (!m_smileyFolder.endsWith(QLatin1Char('/')))
        m_smileyFolder += QLatin1Char('/');
    // Lines arriving close together are shown together: at most this late, and with one layout.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &ChatPageView::Flush);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    document()->setDocumentMargin(4);
    setFrameShape(QFrame::StyledPanel);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const QString target = Written(url);
        if (target.startsWith(QLatin1String(kButtonLink))) {
            ButtonChosen(target.mid(int(qstrlen(kButtonLink))).toInt());
            return;
        }
        Q_EMIT linkClicked(target, QGuiApplication::keyboardModifiers());
    });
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
    m_lineLengths.clear();
    setHtml(ForViewer(document));
    m_headerLength = this->document()->characterCount();
    ScrollIfFollowing(true);
}

void ChatPageView::AppendFragment(const QString& html) {
    m_ops.push_back({true, html});
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void ChatPageView::RemoveOldestLine() {
    m_ops.push_back({false, QString()});
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

int ChatPageView::LineCount() {
    Flush();
    return int(m_lineLengths.size());
}

void ChatPageView::Flush() {
    m_flushTimer.stop();
    if (m_ops.empty())
        return;
    const bool wasAtBottom = AtBottom();
    // The viewer walks every paragraph after each edit, so the lines of a burst go in as one edit at the
    // end and the cut lines go as one edit at the front.
    const size_t existing = m_lineLengths.size();
    size_t frontCuts = 0;
    int lateCuts = 0;
    QStringList appends;
    for (const auto& [append, html] : m_ops) {
        if (append)
            appends << html;
        else if (frontCuts < existing)
            ++frontCuts;
        else
            ++lateCuts;
    }
    m_ops.clear();
    if (frontCuts > 0) {
        int length = 0;
        for (size_t i = 0; i < frontCuts; ++i)
            length += m_lineLengths[i];
        m_lineLengths.erase(m_lineLengths.begin(), m_lineLengths.begin() + long(frontCuts));
        CutFront(length);
    }
    if (!appends.isEmpty()) {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        for (const QString& html : appends) {
            const int before = document()->characterCount();
            // One paragraph per line.
            QString fragment = ButtonsToLinks(ForViewer(html));
            if (fragment.endsWith(QLatin1String("<br>")))
                fragment.chop(4);
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            cursor.insertHtml(fragment);
            m_lineLengths.push_back(document()->characterCount() - before);
        }
        cursor.endEditBlock();
    }
    for (; lateCuts > 0 && !m_lineLengths.empty(); --lateCuts) {
        const int length = m_lineLengths.front();
        m_lineLengths.pop_front();
        CutFront(length);
    }
    ScrollIfFollowing(wasAtBottom);
}

void ChatPageView::CutFront(int length) {
    // The header's last position is where the first line was inserted.
    const int start = m_headerLength - 1;
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(std::min(start + length, document()->characterCount() - 1), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

QString ChatPageView::ButtonsToLinks(const QString& html) {
    static const QRegularExpression button(
        QStringLiteral("<input type=\"button\" value=\"([^\"]*)\" OnClick=\"([^\"]*)\"\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    if (!html.contains(QLatin1String("<input"), Qt::CaseInsensitive))
        return html;
    const int form = ++m_forms;
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = button.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += html.mid(last, match.capturedStart() - last);
        // The value was escaped for the attribute; the core wants it back as it was.
        QTextDocument decode;
        decode.setHtml(match.captured(2));
        m_buttons.push_back({decode.toPlainText(), form});
        out += QStringLiteral("<a href=\"%1%2\"><b>&nbsp;%3&nbsp;</b></a>")
                   .arg(QLatin1String(kButtonLink))
                   .arg(m_buttons.size() - 1)
                   .arg(match.captured(1));
        last = match.capturedEnd();
    }
    return out + html.mid(last);
}

void ChatPageView::ButtonChosen(int number) {
    if (number < 0 || number >= int(m_buttons.size()) || m_buttons[size_t(number)].form == 0)
        return;
    const Button chosen = m_buttons[size_t(number)];
    // Both buttons of the form are spent: the links go grey and answer no more.
    QStringList spent;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].form == chosen.form) {
            m_buttons[i].form = 0;
            spent << QLatin1String(kButtonLink) + QString::number(i);
        }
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
    Q_EMIT buttonClicked(chosen.value);
}

QVariant ChatPageView::loadResource(int type, const QUrl& name) {
    // Pages never load anything but pictures. An empty answer, not a null one, or the document reads the
    // file itself.
    if (type != QTextDocument::ImageResource)
        return QByteArray("");
    const QString text = Written(name);
    const QImage builtIn = VelkIcons::BuiltInPicture(text);
    if (!builtIn.isNull())
        return builtIn;
    const auto known = m_pictures.constFind(text);
    if (known != m_pictures.constEnd())
        return known->isNull() ? Placeholder() : *known;
    const QString path = LocalPath(name);
    if (path.isEmpty())
        return Placeholder(); // nothing is fetched from the network
    // Smileys are ours and small: read at once. Anything else may sit on a slow share or be a trap.
    if (QFileInfo(path).absoluteFilePath().startsWith(m_smileyFolder)) {
        const QImage picture = ReadPicture(path);
        m_pictures.insert(text, picture);
        return picture.isNull() ? Placeholder() : picture;
    }
    LoadPictureLater(name, path);
    return Placeholder();
}

void ChatPageView::LoadPictureLater(const QUrl& name, const QString& path) {
    const QString key = Written(name);
    if (m_pending.contains(key))
        return;
    m_pending.insert(key);
    QPointer<ChatPageView> self(this);
    QThreadPool::globalInstance()->start([self, key, path] {
        const QImage picture = ReadPicture(path);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, key, picture] {
                if (!self)
                    return;
                self->m_pending.remove(key);
                self->m_pictures.insert(key, picture);
                if (picture.isNull())
                    return;
                self->document()->addResource(QTextDocument::ImageResource, QUrl(key), picture);
                self->document()->markContentsDirty(0, self->document()->characterCount());
            },
            Qt::QueuedConnection);
    });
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
