#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QUrl>
#include <optional>

class QMovie;
class QTextDocument;
class QWidget;

// The moving smileys of one page: one movie per smiley file (animated GIF and the like), each frame handed to
// the page's document under every name the page gave the smiley. Frames keep their size, so a frame only
// repaints the page; it never lays it out again.
class SmileyAnimations : public QObject {
    Q_OBJECT
public:
    // A peer can spell a smiley many ways and each name is fed every frame: further spellings show it still.
    static constexpr int kMaxNames = 64;

    // maxFileBytes: larger files are not smileys that move.
    SmileyAnimations(QTextDocument* document, QWidget* viewport, qint64 maxFileBytes,
                     QObject* parent = nullptr);
    ~SmileyAnimations() override;

    // The current frame of a smiley file shown under this name, its movie running; nothing for a file that
    // does not move (or is not there).
    std::optional<QPixmap> Frame(const QString& file, const QUrl& name);
    // The document was built anew: names are given again as it asks for them.
    void ForgetNames();
    // Out of sight nothing moves.
    void SetPaused(bool paused);
    void Clear();
    int Running() const;

private:
    struct Animation {
        QMovie* movie = nullptr; // none: the file does not move
        QList<QUrl> names;
    };
    void FrameChanged(const QString& file);

    QTextDocument* m_document;
    QWidget* m_viewport;
    qint64 m_maxFileBytes;
    bool m_paused = false;
    QHash<QString, Animation> m_animations; // by file
};
