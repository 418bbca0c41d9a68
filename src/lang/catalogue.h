#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

// A list of translatable messages, built-in in Romanian; a language file may replace any entry. The main
// window has the big one; three windows have small ones of their own.
class Catalogue {
public:
    enum class Which { Main, ReceivedMessageWindow, SendMessageWindow, ReceiveFileWindow };

    explicit Catalogue(Which which = Which::Main);

    int Size() const { return int(m_builtIn.size()); }

    // Entry n; an index outside the catalogue reads as empty text.
    QString Text(int n) const;
    QString operator()(int n) const { return Text(n); }

    // A language file's text for entry n. An empty text, or one whose placeholders differ from the built-in
    // text's in number, kind or order, changes nothing (false): formatting must never read missing or
    // mismatched arguments, whatever a file says.
    bool Replace(int n, const QString& text);
    // Back to the built-in texts.
    void Reset();

    // Entry n of the main catalogue as built in.
    static QString BuiltIn(int n);

    // Fills "%s" and "%d" in order with the given texts ("%%" is a percent sign); what is missing stays
    // empty, so a translated text with too many placeholders cannot read past the arguments.
    static QString Format(const QString& pattern, std::initializer_list<QString> args);
    // The placeholders Format fills, in order, by kind: "s" or "d" each ("%%" is none).
    static QString Placeholders(const QString& pattern);

private:
    QStringList m_builtIn;
    QStringList m_texts;
};
