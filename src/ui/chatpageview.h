#pragma once

#include <QHash>
#include <QSet>
#include <QTextBrowser>
#include <QTimer>
#include <deque>
#include <utility>
#include <vector>

// One chat page on the screen. It shows the page's document as the core builds it: each line is appended
// as a fragment and the oldest is cut off, so the cost of a line does not grow with the page.
class ChatPageView : public QTextBrowser {
    Q_OBJECT
public:
    // Pictures named by chat text larger than this are not shown.
    static constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;

    ChatPageView(const QString& smileyFolder, QWidget* parent = nullptr);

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
    void ScrollIfFollowing(bool wasAtBottom);
    void CutFront(int length);
    bool AtBottom() const;
    // A picture outside the program's own folders is read off the window's thread.
    void LoadPictureLater(const QUrl& name, const QString& path);
    // Form buttons become links to numbered values.
    QString ButtonsToLinks(const QString& html);
    void ButtonChosen(int number);

    QString m_smileyFolder;
    int m_headerLength = 0;        // characters of the page header, never cut
    std::deque<int> m_lineLengths; // characters of each appended line, oldest first
    bool m_autoScroll = true;
    bool m_bothButtons = false;                  // the context menu waits for the right button's release
    QSet<QString> m_pending;                     // pictures being read
    QHash<QString, QImage> m_pictures;           // pictures read, by name
    std::vector<std::pair<bool, QString>> m_ops; // appends (true) and cuts waiting for the next flush
    QTimer m_flushTimer;
    struct Button {
        QString value;
        int form = 0;
    };
    std::vector<Button> m_buttons; // by link number
    int m_forms = 0;
};
