#pragma once

#include <QPushButton>
#include <functional>

class Language;
class QMenu;

// The options window's language button: its menu lists the titles, one radio item per language with the
// current one ticked, in columns when the list is long. Choosing one switches at once (stored before any
// Apply) and every open window relabels.
class LanguageButton : public QPushButton {
    Q_OBJECT
public:
    explicit LanguageButton(Language& language, QWidget* parent = nullptr);

    // The caption as the window shows it when it opens: the current title, tabs as six spaces.
    void ShowCurrent();

    // The language menu, rebuilt from the list; chosen(item) follows a choice. Also the main window's.
    static void FillMenu(QMenu* menu, Language& language, const std::function<void(int item)>& chosen = {});

private:
    Language& m_language;
    QMenu* m_menu;
};
