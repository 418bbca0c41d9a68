#pragma once

#include "chat/markupediting.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class ChatCore;
class InputBox;
class QAction;
class QToolBar;
class TFormInsert;

// The input side under the chat pages (PanelEdit): the formatting toolbar, the input box and the history
// button. Its buttons edit the input box through the core's markup helpers.
class MainFormInput : public QWidget {
    Q_OBJECT
public:
    MainFormInput(ChatCore& core, QWidget* parent = nullptr);

    InputBox* Memo1() const { return m_memo1; }
    QToolBar* ToolBarTools() const { return m_toolBarTools; }
    QAction* ToolAutoScroll() const { return m_toolAutoScroll; }

    // A formatting button pressed by the mouse or by its key (the key flips the button first).
    void ToggleFormat(MarkupEditing::Format format, bool viaKey);
    void OpenInsertDialog(int kind);
    // The smiley window for the input box, or the editor while there is nothing to pick.
    void OpenSmileyWindow();
    // Typing on a page or a list continues at the end of the input.
    void AppendToInput(const QString& text);
    // The marks that show settings, once the settings are read.
    void ApplySettings();

Q_SIGNALS:
    // The toolbar's context menu was asked for (the tray's menu shows there).
    void popupMenuWanted(const QPoint& globalPosition);

private:
    void CreateToolBarTools();
    void CreateEditRow();
    QAction* FormatButton(MarkupEditing::Format format) const;

    ChatCore& m_core;
    QToolBar* m_toolBarTools = nullptr;
    InputBox* m_memo1 = nullptr;
    QAction* m_toolBold = nullptr;
    QAction* m_toolItalic = nullptr;
    QAction* m_toolUnderline = nullptr;
    QAction* m_toolAutoScroll = nullptr;
    struct SettingMark {
        QAction* item;
        int id;
    };
    std::vector<SettingMark> m_smileMarks; // the smiley menu's check items
    QPointer<TFormInsert> m_insertDialogs[3];
};
