#pragma once

#include "app/uiport.h"

class QWidget;

// The desktop's answers to the core's questions: dialogs, and the system's program for files and links.
class DesktopUiPort final : public UiPort {
public:
    explicit DesktopUiPort(QWidget* window) : m_window(window) {}

    std::optional<QString> AskText(const QString& title, const QString& label, const QString& preset,
                                   bool secret) override;
    void OpenDocument(const QString& target) override;

private:
    QWidget* m_window;
};
