/*
 * Handles the main window's keyboard commands from an event filter on the whole application, so
 * they work whichever of its widgets has the focus. A key first meets two fixed cases, Alt+F4 and
 * find in a page, then the table behind MainWindowKeys::ActionFor. An action found there is
 * offered to the core and, if the core declines, run on the input side, the docks or the user
 * list. A key without an action may still be typed text that belongs in the input box.
 */
#include "ui/mainformkeys.h"

#include "app/chatcore.h"
#include "presence/userlistactions.h"
#include "ui/chatpageview.h"
#include "ui/inputbox.h"
#include "ui/mainformdocks.h"
#include "ui/mainforminput.h"
#include "ui/mainformpages.h"
#include "ui/usertree.h"
#include "ui/velkmainform.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

MainFormKeys::MainFormKeys(ChatCore& core, TVELKMainForm& form) : QObject(&form), m_core(core), m_form(form) {
    qApp->installEventFilter(this);
}

MainFormKeys::~MainFormKeys() {
    qApp->removeEventFilter(this);
}

// One keystroke can pass here twice, first as ShortcutOverride and then as KeyPress. Actions run
// on the press alone, or they would happen twice. Returning true ends the event here; false lets
// it go on to its widget.
bool MainFormKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    // The application filter also sees objects that are not widgets and widgets of other windows,
    // such as dialogs; their keys pass untouched.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &m_form)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::AltModifier) {
        if (event->type() == QEvent::KeyPress)
            m_core.ExitChat();
        return true;
    }
    // Find is taken when a chat page receives the key; on other widgets the same key goes on to
    // the action table.
    if (key->matches(QKeySequence::Find) && qobject_cast<ChatPageView*>(widget)) {
        if (event->type() == QEvent::KeyPress)
            m_form.Pages()->FindInPage();
        event->accept();
        return true;
    }
    const std::optional<MainKeyAction> action = MainWindowKeys::ActionFor(key->key(), key->modifiers());
    // Text moves to the input box when it is printable, Alt is not held and TypedGoesToInput
    // agrees. Enter on a page fails the printable test, as its text is a control character, and
    // stays with the page.
    if (!action) {
        // Typing into a page goes to the input box.
        if (event->type() == QEvent::KeyPress && widget != m_form.Memo1() &&
            qobject_cast<ChatPageView*>(widget) && !key->text().isEmpty() && key->text().at(0).isPrint() &&
            !(key->modifiers() & Qt::AltModifier) &&
            UserListActions::TypedGoesToInput(key->text().at(0), key->modifiers(), false)) {
            m_form.Input()->AppendToInput(key->text());
            return true;
        }
        return false;
    }
    // Accepting the override keeps shortcuts of the focused control away; the press then runs the action.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    RunKeyAction(*action);
    return true;
}

// The core goes first, and true from it means the action is done. What remains needs the window's
// own parts.
void MainFormKeys::RunKeyAction(MainKeyAction action) {
    if (m_core.RunMainKeyAction(action))
        return;
    MainFormInput* input = m_form.Input();
    MainFormDocks* docks = m_form.Docks();
    UserTree* users = m_form.Users();
    QTabWidget* lista = m_form.PageControlLista();
    switch (action) {
    // No click has flipped the format button here, so true asks ToggleFormat to do it.
    case MainKeyAction::ToggleBold:
        input->ToggleFormat(MarkupEditing::Bold, true);
        break;
    case MainKeyAction::ToggleItalic:
        input->ToggleFormat(MarkupEditing::Italic, true);
        break;
    case MainKeyAction::ToggleUnderline:
        input->ToggleFormat(MarkupEditing::Underline, true);
        break;
    case MainKeyAction::HideWindow:
        m_form.HideMainWindow();
        break;
    case MainKeyAction::SmileyWindow:
        input->OpenSmileyWindow();
        break;
    case MainKeyAction::ToggleSound:
        // Triggering the button's action runs the same handlers as a click, so key and mouse share
        // one path.
        docks->BtnMute()->trigger();
        break;
    case MainKeyAction::ToggleOnTop:
        docks->BtnOnTop()->trigger();
        break;
    case MainKeyAction::ToggleTransparency:
        docks->BtnTransparent()->trigger();
        break;
    case MainKeyAction::ToggleCompact:
        docks->BtnCompactMode()->trigger();
        break;
    case MainKeyAction::NextListPage:
        // Wraps round: with three tabs, index 2 leads to 3 % 3 = 0. At least one tab must exist,
        // since the count is the divisor.
        lista->setCurrentIndex((lista->currentIndex() + 1) % lista->count());
        break;
    case MainKeyAction::UserBeep:
        // User commands are chosen by name, so the compiler does not notice a string that no
        // longer matches its command.
        users->RunUserCommand(QStringLiteral("Beep1"));
        break;
    case MainKeyAction::UserPrivateChat:
        users->RunUserCommand(QStringLiteral("Chatprivat1"));
        break;
    case MainKeyAction::UserExplore:
        users->RunUserCommand(QStringLiteral("UserService0"));
        break;
    case MainKeyAction::UserSendFile:
        users->RunUserCommand(QStringLiteral("SendFile1"));
        break;
    case MainKeyAction::UserSendPicture:
        users->RunUserCommand(QStringLiteral("SendScreen1"));
        break;
    case MainKeyAction::UserInformation:
        users->RunUserCommand(QStringLiteral("Info1"));
        break;
    case MainKeyAction::UserPing:
        users->RunUserCommand(QStringLiteral("Ping1"));
        break;
    case MainKeyAction::UserPrivateMessage:
        users->RunUserCommand(QStringLiteral("MesajPrivat1"));
        break;
    case MainKeyAction::ToggleUserCheck:
        users->ToggleFocusedCheck();
        break;
    case MainKeyAction::CollapseGroup:
        users->CollapseFocusedGroup();
        break;
    case MainKeyAction::ExpandGroup:
        users->ExpandFocusedGroup();
        break;
    case MainKeyAction::PreviousUser:
        users->FocusPreviousUser();
        break;
    case MainKeyAction::NextUser:
        users->FocusNextUser();
        break;
    // An action neither the core nor this switch handles does nothing, yet its key is still
    // consumed, because eventFilter returns true after this call.
    default:
        break;
    }
}
