#include "ui/smileyview.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <QtMath>
#include <memory>
#include <utility>

namespace {

// A small file may still claim a huge picture; the decoder refuses to allocate past this (megabytes).
constexpr int kAllocationLimitMb = 16;
// The hint sits below the pointer, as a tooltip under the cursor's own picture would.
constexpr int kHintOffset = 20;

// Always rich text, so a code such as "<b>" shows as typed.
QString HintText(const QString& code) {
    return QStringLiteral("<nobr>") + code.toHtmlEscaped() + QStringLiteral("</nobr>");
}

// The src text of a scheme-less picture: a file name may hold "#" or "?", which the URL took apart.
QString PlainPath(const QUrl& url) {
    QString path = url.path(QUrl::FullyDecoded);
    if (url.hasQuery())
        path += u'?' + url.query(QUrl::FullyDecoded);
    if (url.hasFragment())
        path += u'#' + url.fragment(QUrl::FullyDecoded);
    return path;
}

// The first frame of the picture; null when it cannot be read within the limits.
QImage LoadPicture(const QString& path) {
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(SmileyView::kMaxPictureSize + 1);
    if (bytes.size() > SmileyView::kMaxPictureSize)
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMb);
    return reader.read();
}

} // namespace

SmileyView::SmileyView(const QString& pictureFolder, QWidget* parent)
    : QTextBrowser(parent), m_folder(QFileInfo(pictureFolder).canonicalFilePath()) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setLineWrapMode(QTextEdit::NoWrap);
    setMouseTracking(true);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_documentSize = QSize(); });
}

QSize SmileyView::DocumentSize() const {
    if (!m_documentSize.isValid()) {
        // A clone measured at its narrowest: the table cannot wrap, so this is the width it needs.
        std::unique_ptr<QTextDocument> doc(document()->clone(const_cast<SmileyView*>(this)));
        doc->setTextWidth(0);
        const QSizeF size = doc->size();
        m_documentSize = QSize(qCeil(size.width()), qCeil(size.height()));
    }
    return m_documentSize;
}

QSize SmileyView::sizeHint() const {
    const int frame = 2 * frameWidth();
    return DocumentSize() + QSize(frame, frame);
}

QString SmileyView::PicturePath(const QUrl& name) const {
    if (m_folder.isEmpty())
        return {};
    QString path;
    if (name.isLocalFile())
        path = name.toLocalFile();
    else if (name.scheme().isEmpty() && name.host().isEmpty())
        path = PlainPath(name);
    else
        return {};
    const QFileInfo info(path);
    // Only plain files directly inside the folder; devices, pipes and other folders are never opened.
    if (!info.isAbsolute() || !info.isFile() || info.size() > kMaxPictureSize ||
        QFileInfo(info.absolutePath()).canonicalFilePath() != m_folder)
        return {};
    return info.absoluteFilePath();
}

QVariant SmileyView::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource)
        return {};
    const QImage image = LoadPicture(PicturePath(name));
    return image.isNull() ? BrokenPicture() : image;
}

QImage SmileyView::BrokenPicture() {
    static const QImage broken = [] {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(Qt::gray);
        painter.drawRect(0, 0, 15, 15);
        painter.setPen(Qt::red);
        painter.drawLine(4, 4, 11, 11);
        painter.drawLine(11, 4, 4, 11);
        return image;
    }();
    return broken;
}

void SmileyView::mousePressEvent(QMouseEvent* event) {
    m_pressedCode = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    QTextBrowser::mousePressEvent(event);
}

void SmileyView::mouseReleaseEvent(QMouseEvent* event) {
    QTextBrowser::mouseReleaseEvent(event);
    // The link text itself: codes such as ":)" or "%)" are no URLs.
    const QString code =
        event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    const QString pressed = std::exchange(m_pressedCode, QString());
    if (!code.isEmpty() && code == pressed)
        Q_EMIT smileyClicked(code, event->modifiers());
}

void SmileyView::mouseMoveEvent(QMouseEvent* event) {
    QTextBrowser::mouseMoveEvent(event);
    if (!m_hintCode.isEmpty() && anchorAt(event->position().toPoint()) != m_hintCode) {
        m_hintCode.clear();
        QToolTip::hideText();
    }
}

void SmileyView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        m_documentSize = QSize();
    QTextBrowser::changeEvent(event);
}

bool SmileyView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        m_hintCode = anchorAt(help->pos());
        if (m_hintCode.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos() + QPoint(0, kHintOffset), HintText(m_hintCode), viewport(),
                               QRect(), kHintMilliseconds);
        return true;
    }
    return QTextBrowser::viewportEvent(event);
}
