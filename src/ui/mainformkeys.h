#pragma once

#include "chat/mainwindowkeys.h"

#include <QObject>

class ChatCore;
class TVELKMainForm;

// The keys of the main window, seen before the focused control: Alt+F4 ends the program, the window keys
// run their action (the core's first, then the window's own), and typing on a page goes to the input.
class MainFormKeys : public QObject {
    Q_OBJECT
public:
    MainFormKeys(ChatCore& core, TVELKMainForm& form);
    ~MainFormKeys() override;

    void RunKeyAction(MainKeyAction action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChatCore& m_core;
    TVELKMainForm& m_form;
};
