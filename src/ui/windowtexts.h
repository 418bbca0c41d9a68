#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class Language;

// Puts a window in the language in force. Every object of the window named after a component takes its
// "Name.Property" texts from the window's sections (the first section that has the key): Caption, Hint,
// EditLabel.Caption, Items[n] and Items.Strings[n], Columns[n] and Columns[n].Caption, Pages[n]. The
// first text each one showed is kept, so when the language no longer supplies a key (the built-in
// language), that text comes back. Relabels at once, on every language change, and on demand for menus
// that are built when they open; other windows below this one relabel themselves.
class WindowTexts : public QObject {
    Q_OBJECT
public:
    WindowTexts(Language& language, const QStringList& sections, QObject* window);

    void Relabel() { Relabel(m_window); }
    void Relabel(QObject* root);
    // The text under key, or builtIn, for texts the window puts together itself.
    QString Text(const QString& key, const QString& builtIn) const;
    Language& language() const { return m_language; }

    // The texts of the window holding object (its own, or the nearest window above with texts); null when
    // there are none (a window made without a language, in tests).
    static WindowTexts* Of(const QObject* object);
    // Relabels a menu or dialog that was just built, with the texts of its window.
    static void Follow(QObject* object);
    // The text under key in object's window, or builtIn.
    static QString Text(const QObject* object, const QString& key, const QString& builtIn);

Q_SIGNALS:
    // The window relabelled itself; texts it builds from catalogues and counts follow here.
    void relabelled();

private:
    void Apply(QObject* object);

    Language& m_language;
    QStringList m_sections;
    QPointer<QObject> m_window;
};
