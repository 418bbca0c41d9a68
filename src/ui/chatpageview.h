#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

class PictureCache;
class SmileyAnimations;

// One chat page on the screen. It shows the page's document as the core builds it: each line is appended
// as a fragment and the oldest is cut off, so the cost of a line does not grow with the page.
// Pictures come from the shared cache; one arriving re-lays out only the lines that show it.
class ChatPageView : public QTextBrowser {
    Q_OBJECT
public:
    ChatPageView(const QString& smileyFolder, PictureCache& pictures, QWidget* parent = nullptr);

    // How a line is appended. Now: the user's own line, shown at once with whatever waits before it rather
    // than with a burst. FormButtons: the program's own invitation, whose form buttons become links; the
    // input elements of any other line are never made clickable.
    enum AppendFlag { Plain = 0, Now = 1, FormButtons = 2 };

    // The whole document (a new or cleared page).
    void Reload(const QString& document);
    void AppendFragment(const QString& html, int flags = Plain);
    void RemoveOldestLine();
    void SetAutoScroll(bool on) { m_autoScroll = on; }
    bool AutoScroll() const { return m_autoScroll; }
    // Lines waiting to be shown are shown now and lines due to go are cut (LineCount too).
    void Flush();
    int LineCount();
    static constexpr int kFlushDelayMs = 30;
    // Cutting lines at the front moves every later table of the page, a cost that grows with the page, not
    // with the cut: lines due to go wait until this many are due or a second has passed.
    static constexpr int kCutBatch = 16;
    static constexpr int kCutDelayMs = 1000;
    // The document keeps the formats and picture names of every line it ever held: once the lines inserted
    // since it was built named this many links and pictures, and twice as many as the kept lines do, it is
    // built anew from the kept lines (some 10 MB at most; a page of plain lines is rarely built anew, as
    // that costs the layout of the whole page).
    static constexpr qint64 kRebuildNames = 20000;
    int Rebuilds() const { return m_rebuilds; }

    // The page's background (font slot 9) and whether smileys move, as the settings say.
    void SetLook(const QColor& background, bool animateSmileys);
    bool AnimatesSmileys() const { return m_animate; }
    // Smileys moving on this page now.
    int Animations() const;
    static constexpr int kMarginTopBottom = 3;
    static constexpr int kMarginSides = 5;

    // The viewer reads font sizes as points only in a style.
    static QString ForViewer(const QString& html);
    // An attribute value as it was before the page escaped it.
    static QString UnescapeAttribute(const QString& text);

    // A page's form buttons (an invitation's Yes and No) are shown as links; a click on one hands back the
    // button's value once, and then every button of that form is done. The links carry a key of the page,
    // so a link written into a line cannot stand for a button.
    static constexpr auto kButtonLink = "#velkchat-button:";
    QString ButtonLink(qint64 number) const;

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
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Line {
        QString html;   // as the page wrote it
        int length = 0; // characters in the document
        int names = 0;  // links and pictures it names
        qint64 firstButton = 0;
        int buttons = -1;         // form buttons, -1 before its first insertion
        bool formButtons = false; // the program's own invitation
    };
    struct Op {
        bool append = false; // else: a cut
        QString html;
        bool formButtons = false;
    };

    // A picture name the document asked for since it was built.
    struct Shown {
        QString key;       // the file it names, as the cache spells it
        qint64 pixmap = 0; // the cache's picture given to the document for it, 0 for none
    };

    void ScrollIfFollowing(bool wasAtBottom);
    // Shows the lines waiting; cuts the lines due to go when asked or when enough are due.
    void Apply(bool cutAll);
    // Removes this many of the oldest lines from the page.
    void CutOldest(int lines);
    void CutFront(int length);
    bool AtBottom() const;
    // Inserts the kept lines from this one on at the end of the document, in one edit.
    void InsertLines(size_t first);
    void DropOldestLine();
    void Rebuild();
    bool IsSmiley(const QString& key) const;
    void ApplyMargins();
    // Pictures that arrived or left the cache are given to the document; only the lines showing them are
    // laid out again.
    void ShowPictures();
    // Form buttons become links to numbered values.
    QString ButtonsToLinks(const QString& html, Line& line);
    void ButtonChosen(qint64 number);
    void GreyButtons(const QSet<qint64>& numbers);

    QString m_smileyFolder;
    QPointer<PictureCache> m_pictures;
    QString m_buttonKey;
    QString m_header;
    int m_headerLength = 0;   // characters of the page header, never cut
    std::deque<Line> m_lines; // oldest first
    qint64 m_keptNames = 0;
    qint64 m_namesSinceBuild = 0;
    int m_rebuilds = 0;
    bool m_autoScroll = true;
    bool m_bothButtons = false; // the context menu waits for the right button's release
    std::vector<Op> m_ops;      // appends and cuts waiting for the next flush
    int m_cutsDue = 0;          // oldest lines still shown that are to go
    QTimer m_flushTimer;
    QTimer m_cutTimer;
    QElapsedTimer m_lastNow; // since the last line shown at once
    QHash<QUrl, Shown> m_names;
    QHash<QString, QList<QUrl>> m_keyNames; // names by key
    QSet<QString> m_readyKeys;
    QSet<qint64> m_droppedPixmaps;
    QTimer m_pictureTimer;
    bool m_animate = false;
    SmileyAnimations* m_animations = nullptr;
    struct Button {
        QString value;
        int form = 0; // 0: spent
    };
    std::deque<Button> m_buttons; // of the kept lines, by link number from m_firstButton
    qint64 m_firstButton = 0;
    int m_forms = 0;
};
