#pragma once

#include "settings/optionsmodel.h"

#include <QByteArray>
#include <functional>

class ChatCore;

// The terminal's settings commands: ::set KEY VALUE and ::get KEY under the options window's rules (kind,
// range and form checked, the in-memory lists handed to their owners, the settings saved), and ::reset,
// which reopens the connection after a change of port, binding or connection type.
class CliSettings {
public:
    using Print = std::function<void(const QByteArray&)>;

    CliSettings(ChatCore& core, bool json, Print print);

    // True when the command is one of these; "::get N" with a bare number stays an inbox download, so a
    // setting is read by path or as "#N".
    bool Handles(const QByteArray& word, const QByteArray& rest) const;
    void Run(const QByteArray& word, const QByteArray& rest);

    static QByteArray HelpText();

private:
    void Get(const QString& key);
    void Set(const QString& key, const QString& value);
    void Reset();
    // A list key's new items under the page's rules; false (with the reason) when one is refused.
    bool SetList(int id, const QStringList& items, QString& error);
    QStringList ListValue(int id) const;
    QString CurrentValue(int id, const QString& parameter);
    void Answer(int id, const QString& parameter, const QString& error = {});

    ChatCore& m_core;
    bool m_json;
    Print m_print;
    OptionsModel m_model;
};
