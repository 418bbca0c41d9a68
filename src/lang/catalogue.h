#pragma once

#include <QString>
#include <QStringList>

// The translatable messages of the main window, built-in in Romanian; a language file may replace any entry.
class Catalogue {
public:
    static constexpr int kSize = 80;

    Catalogue();

    // Entry n; an index outside the catalogue reads as empty text.
    QString Text(int n) const;
    QString operator()(int n) const { return Text(n); }

    // A language file's text for entry n; an empty text keeps the built-in one.
    void Replace(int n, const QString& text);
    // Back to the built-in texts.
    void Reset();

    static QString BuiltIn(int n);

private:
    QStringList m_texts;
};
