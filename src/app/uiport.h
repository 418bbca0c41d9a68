#pragma once

#include <QString>
#include <optional>

// The questions the core has to ask the person at the keyboard. The desktop program answers with dialogs,
// the terminal peer and the tests with what they were given.
class UiPort {
public:
    virtual ~UiPort() = default;
    // A line of text; nullopt when the person cancels.
    virtual std::optional<QString> AskText(const QString& title, const QString& label, const QString& preset,
                                           bool secret) = 0;
    // A file, folder or link for the program the system associates with it (logs, help, links). Nothing is
    // ever run directly.
    virtual void OpenDocument(const QString& target) { (void)target; }
};

// Nobody to ask: every question is cancelled.
class NoUiPort final : public UiPort {
public:
    std::optional<QString> AskText(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
};
