#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <utility>
#include <vector>

class PictureCache;

// One chat page on the screen. It shows the page's document as the core builds it: each line is appended
// as a fragment and the oldest is cut off, so the cost of a line does not grow with the page.
// Pictures come from the shared cache; one arriving re-lays out only the lines that show it.
class ChatPageView : public QTextBrowser {
    Q_OBJECT
public:
    ChatPageView(const QString& smileyFolder, PictureCache& pictures, QWidget* parent = nullptr);

    // The whole document (a new or cleared page).
    void Reload(const QString& document);
    void AppendFragment(const QString& html);
    void RemoveOldestLine();
    void SetAutoScroll(bool on) { m_autoScroll = on; }
    bool AutoScroll() const { return m_autoScroll; }
    // Lines waiting to be shown are shown now (LineCount too).
    void Flush();
    int LineCount();
    static constexpr int kFlushDelayMs = 30;
    // The document keeps formats, picture names and the like of every line it ever held: once the lines
    // inserted since it was built carry this many elements, and twice as many as the kept lines, it is
    // built anew from the kept lines.
    static constexpr qint64 kRebuildElements = 20000;
    int Rebuilds() const { return m_rebuilds; }

    // The viewer reads font sizes as points only in a style.
    static QString ForViewer(const QString& html);

    // A page's form buttons (an invitation's Yes and No) are shown as links; a click on one hands back the
    // button's value once, and then every button of that form is done.
    static constexpr auto kButtonLink = "#velkchat-button:";

Q_SIGNALS:
    // A form button was chosen: its value as the page wrote it (unescaped).
    void buttonClicked(const QString& value);
    // A link was clicked: the target as the page wrote it.
    void linkClicked(const QString& target, Qt::KeyboardModifiers modifiers);
    // Both mouse buttons pressed together: the selection goes to the input line.
    void selectionToInput(const QString& text);
    void contextMenuWanted(const QPoint& globalPosition);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Line {
        QString html;     // as the page wrote it
        int length = 0;   // characters in the document
        int elements = 0; // its HTML elements
        qint64 firstButton = 0;
        int buttons = -1; // form buttons, -1 before its first insertion
    };
    // A picture name the document asked for since it was built.
    struct Shown {
        QString key;       // the file it names, as the cache spells it
        qint64 pixmap = 0; // the cache's picture given to the document for it, 0 for none
    };

    void ScrollIfFollowing(bool wasAtBottom);
    void CutFront(int length);
    bool AtBottom() const;
    // Inserts the kept lines from this one on at the end of the document, in one edit.
    void InsertLines(size_t first);
    void DropOldestLine();
    void Rebuild();
    bool IsSmiley(const QString& key) const;
    // Pictures that arrived or left the cache are given to the document; only the lines showing them are
    // laid out again.
    void ShowPictures();
    // Form buttons become links to numbered values.
    QString ButtonsToLinks(const QString& html, Line& line);
    void ButtonChosen(qint64 number);
    void GreyButtons(const QSet<qint64>& numbers);

    QString m_smileyFolder;
    QPointer<PictureCache> m_pictures;
    QString m_header;
    int m_headerLength = 0;   // characters of the page header, never cut
    std::deque<Line> m_lines; // oldest first
    qint64 m_keptElements = 0;
    qint64 m_elementsSinceBuild = 0;
    int m_rebuilds = 0;
    bool m_autoScroll = true;
    bool m_bothButtons = false;                  // the context menu waits for the right button's release
    std::vector<std::pair<bool, QString>> m_ops; // appends (true) and cuts waiting for the next flush
    QTimer m_flushTimer;
    QHash<QUrl, Shown> m_names;
    QHash<QString, QList<QUrl>> m_keyNames; // names by key
    QSet<QString> m_readyKeys;
    QSet<qint64> m_droppedPixmaps;
    QTimer m_pictureTimer;
    struct Button {
        QString value;
        int form = 0; // 0: spent
    };
    std::deque<Button> m_buttons; // of the kept lines, by link number from m_firstButton
    qint64 m_firstButton = 0;
    int m_forms = 0;
};
