#pragma once

#include <QSize>
#include <QString>
#include <QTextBrowser>

// An HTML view of smiley pictures: pictures come only from one folder, as regular files below a size cap;
// a click on a picture reports the link text, which is the smiley's code, and resting on one shows the
// code as a hint.
class SmileyView : public QTextBrowser {
    Q_OBJECT
public:
    // A smiley picture is a few kilobytes; anything past this is not drawn.
    static constexpr qint64 kMaxPictureSize = 1024 * 1024;
    static constexpr int kHintMilliseconds = 10000;

    explicit SmileyView(const QString& pictureFolder, QWidget* parent = nullptr);

    // The size the document needs without wrapping, margins included.
    QSize DocumentSize() const;
    // What the pictures need, so a list row that hosts the view is as tall as its pictures.
    QSize sizeHint() const override;

    // Every picture resolves to an image: one that cannot be loaded here draws as the broken picture, since
    // the document would otherwise open the src path itself, with no checks.
    QVariant loadResource(int type, const QUrl& name) override;
    static QImage BrokenPicture();

Q_SIGNALS:
    // A picture link was clicked: its code and the modifiers held at the click.
    void smileyClicked(const QString& code, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString PicturePath(const QUrl& name) const;

    QString m_folder; // canonical, without the trailing separator
    QString m_pressedCode;
    QString m_hintCode;
    mutable QSize m_documentSize; // invalid until measured
};
