#pragma once

#include <QDialog>

class Language;
class QLineEdit;
class QPlainTextEdit;
class Settings;

// The insert dialogs of the input box: a link, a picture or a quote. OK hands the field to the caller,
// which wraps it into the input; losing the focus, Esc and Cancel close it.
class TFormInsert : public QDialog {
    Q_OBJECT
public:
    enum Kind { InsertLink, InsertImage, InsertQuote };
    // The quote dialog keeps its size in the settings. The picture warning's texts come from the language's
    // "FormInsertImage" section when there is a language.
    TFormInsert(Kind kind, Settings& settings, QWidget* parent = nullptr, const Language* language = nullptr);

    Kind kind() const { return m_kind; }
    // Opens with the selected text, just below the toolbar and inside the work area.
    void Open(const QString& selected, const QRect& toolbar, bool onTop);
    QString Field() const;

    // The picture field's warning: shown while the mouse is over the field.
    static constexpr int kWarningWidth = 50;
    static constexpr int kWarningMsecs = 5000;
    static QString ImageWarningTitle();
    static QString ImageWarningText();
    // The same in the language in force.
    QString WarningTitle() const;
    QString WarningText() const;
    // A text cut into lines of at most `width` characters at blanks (a longer word keeps a line of its own).
    static QStringList WrapAtBlanks(const QString& text, int width);

Q_SIGNALS:
    void accepted(const QString& field);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Accept();
    void ShowImageWarning();

    Kind m_kind;
    Settings& m_settings;
    const Language* m_language;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_memo = nullptr;
};
