#pragma once

#include "chat/markupediting.h"
#include "messages/recipientrow.h"
#include "messages/recipientselection.h"

#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <vector>

class ChatCore;
class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;
class TFormInsert;
struct TBasicUserData;

// The send window of private messages: the recipients with their check boxes, the text box with its
// formatting aids and the send button, which hands the ticked rows and the text to the core. It closes
// itself after a send and frees itself when closed.
class TFormMesajTrimis : public QWidget {
    Q_OBJECT
public:
    enum Mode { PrivateMessage = 1, Messenger = 2 };
    static constexpr int kMaxLength = 1400;
    static constexpr int kMessengerMaxLength = 128;
    // Columns of the recipient list after the caption, hidden.
    enum Column { ColumnCaption, ColumnNick, ColumnComputer, ColumnLogon, ColumnAddress };

    // The text box looks like the main input line, the recipient list like the user list.
    struct Look {
        QFont inputFont;
        QPalette inputPalette;
        QFont listFont;
        QPalette listPalette;
    };

    // A window without a parent: it has its own taskbar button.
    TFormMesajTrimis(ChatCore& core, Mode mode, const Look& look, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    // The Messenger window's target computer (its caption names it).
    void SetMessengerTarget(const QString& computer);
    // The rows as the core fills them for the selection (focused serves FocusedUser and FocusedGroup).
    void FillRecipients(RecipientSelection selection, const QString& computer, const QString& address,
                        const TBasicUserData* focused);
    // The rows with their ticks as they are now.
    std::vector<RecipientRow> Rows() const;
    // The text as the core counts it (line breaks as CR LF), and setting it with the caret at the end.
    QString Text() const;
    void SetText(const QString& text);
    int MaxLength() const;

    void ButtonSendClick();
    // The formatting toggles, "[HR]", the insert dialogs and the smiley window (as their buttons do).
    void ToggleFormat(MarkupEditing::Format format);
    void InsertRule();
    void OpenInsertDialog(int kind);
    void OpenSmileyWindow();

    QTreeWidget* LVRec() const { return m_lvRec; }
    QPlainTextEdit* memSendText() const { return m_memSendText; }
    QLabel* LabelNrChar() const { return m_labelNrChar; }
    QPushButton* ButtonSend() const { return m_buttonSend; }
    QToolBar* ToolBar() const { return m_toolBar; }
    // The insert dialog of that kind once it has been opened, else nullptr.
    TFormInsert* InsertDialog(int kind) const;

Q_SIGNALS:
    // The window is closing (sent, cancelled or Esc): it no longer counts as open.
    void closing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowCharCount(int count);
    void CreateToolBar();
    void TextChanged();
    // The text cut to the limit.
    QString Limited(QString text) const;
    bool EnterKey(Qt::KeyboardModifiers modifiers);
    QAction* FormatButton(MarkupEditing::Format format) const;
    MarkupEditing::Box Box() const;
    void SetBox(const MarkupEditing::Box& box);
    void ApplyCaption();

    ChatCore& m_core;
    Mode m_mode;
    QString m_messengerTarget;
    std::vector<RecipientRow> m_rows; // parallel to the list's items
    QToolBar* m_toolBar = nullptr;
    QAction* m_toolBold = nullptr;
    QAction* m_toolItalic = nullptr;
    QAction* m_toolUnderline = nullptr;
    QAction* m_toolButton8 = nullptr;
    QTreeWidget* m_lvRec = nullptr;
    QPlainTextEdit* m_memSendText = nullptr;
    QLabel* m_labelNrChar = nullptr;
    QPushButton* m_buttonSend = nullptr;
    QPushButton* m_buttonCancel = nullptr;
    QPointer<TFormInsert> m_insertDialogs[3];
    bool m_closed = false;
};
