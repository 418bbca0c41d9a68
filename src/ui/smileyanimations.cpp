/*
 * Plays animated pictures inside a text document. Frame is asked for a picture by its file and
 * resource name; it starts the file's movie, notes the name and returns the current frame. From
 * then on FrameChanged stores each new frame in the document under the noted names and repaints
 * the viewport. After ForgetNames, a movie whose names Frame does not note again stops at its next
 * frame.
 */
#include "ui/smileyanimations.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QTextDocument>
#include <QWidget>

SmileyAnimations::SmileyAnimations(QTextDocument* document, QWidget* viewport, qint64 maxFileBytes,
                                   QObject* parent)
    : QObject(parent), m_document(document), m_viewport(viewport), m_maxFileBytes(maxFileBytes) {}

SmileyAnimations::~SmileyAnimations() {
    Clear();
}

std::optional<QPixmap> SmileyAnimations::Frame(const QString& file, const QUrl& name) {
    auto it = m_animations.find(file);
    if (it == m_animations.end()) {
        // Only files that are there are remembered: names of missing ones cost nothing.
        const QFileInfo info(file);
        if (!info.isFile())
            return std::nullopt;
        Animation animation;
        QImageReader reader(file);
        // Compared with 1 rather than tested for more, as a reader that cannot tell the count
        // reports 0, and such a file still gets a movie.
        if (info.size() <= m_maxFileBytes && reader.supportsAnimation() && reader.imageCount() != 1) {
            animation.movie = new QMovie(file, QByteArray(), this);
            animation.movie->setCacheMode(QMovie::CacheAll);
            connect(animation.movie, &QMovie::frameChanged, this, [this, file] { FrameChanged(file); });
        }
        // Stored even without a movie, so a still or too large picture is not examined again at
        // each call, until Clear.
        it = m_animations.insert(file, animation);
    }
    if (!it->movie)
        return std::nullopt;
    if (!it->names.contains(name)) {
        // When the list is full a new name is turned away, but those already noted are still
        // served.
        if (it->names.size() >= kMaxNames)
            return std::nullopt;
        it->names.append(name);
    }
    // Started first and paused after, since pausing has no effect on a movie that is not running.
    if (it->movie->state() == QMovie::NotRunning) {
        it->movie->start();
        if (m_paused)
            it->movie->setPaused(true);
    }
    const QPixmap frame = it->movie->currentPixmap();
    if (frame.isNull())
        return std::nullopt;
    return frame;
}

void SmileyAnimations::FrameChanged(const QString& file) {
    const auto it = m_animations.constFind(file);
    if (it == m_animations.constEnd() || !it->movie)
        return;
    if (it->names.isEmpty()) {
        it->movie->stop(); // no line shows it any more
        return;
    }
    const QPixmap frame = it->movie->currentPixmap();
    for (const QUrl& name : it->names)
        m_document->addResource(QTextDocument::ImageResource, name, frame);
    m_viewport->update();
}

void SmileyAnimations::ForgetNames() {
    for (Animation& animation : m_animations)
        animation.names.clear();
}

// Stopped movies are skipped; Frame applies m_paused when it starts one.
void SmileyAnimations::SetPaused(bool paused) {
    m_paused = paused;
    for (Animation& animation : m_animations)
        if (animation.movie && animation.movie->state() != QMovie::NotRunning)
            animation.movie->setPaused(paused);
}

// Also forgets which files have no movie, so each is examined afresh when next asked for.
void SmileyAnimations::Clear() {
    for (Animation& animation : m_animations)
        delete animation.movie;
    m_animations.clear();
}

// Paused movies do not count; each running one adds 1.
int SmileyAnimations::Running() const {
    int running = 0;
    for (const Animation& animation : m_animations)
        running += animation.movie && animation.movie->state() == QMovie::Running;
    return running;
}
