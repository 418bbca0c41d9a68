/*
 * Reads the texts visible in the open windows and menus before and after a language switch and
 * compares them. A collector stores each text with the place it was seen, and word lists decide
 * which unchanged or mixed texts count as untranslated. The fixture copies the shipped language
 * files, loads the list and only then builds the main form, so that index 0 is Romana and index 1
 * is English. Further tests switch through the tray menu, the options window and the language
 * button, and check that labels follow and that menus refilled at each opening do not pile up.
 */
#include "filestestpeers.h"
#include "lang/inidocument.h"
#include "lang/language.h"
#include "support/files.h"
#include "ui/chatpageview.h"
#include "ui/filelists.h"
#include "ui/languagebutton.h"
#include "ui/mainformtray.h"
#include "ui/netmenu.h"
#include "ui/nettree.h"
#include "ui/networkpage.h"
#include "ui/privatemessagewindows.h"
#include "ui/tformarhivamesaje.h"
#include "ui/tformmesajprimit.h"
#include "ui/tformoptiuni.h"
#include "ui/tformsmileeditor.h"
#include "ui/tprimescfileform.h"
#include "ui/tuserinfoform.h"
#include "ui/userinfowindows.h"
#include "ui/usermenu.h"
#include "ui/usertree.h"
#include "ui/velkmainform.h"
#include "ui/windowtexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidgetAction>
#include <set>

namespace {

// Every text a person can read on a widget tree: titles, captions, hints, tabs, column headers and the
// items of the menus the windows open.
class VisibleTexts {
public:
    // Collects the title, then the texts of the widgets at any depth below the window, then its
    // actions. Actions that belong to a menu are left to Menu().
    void Window(QWidget* window) {
        Add(window->windowTitle(), window);
        for (QWidget* widget : window->findChildren<QWidget*>())
            Widget(widget);
        // A menu's items are read when it opens: it may fill them again then.
        for (QAction* action : window->findChildren<QAction*>())
            if (!qobject_cast<QMenu*>(action->parent()))
                Action(action);
    }
    // Emits aboutToShow first, because menus that are filled on opening have no current items
    // before that. Submenus are read the same way by recursion, and separators drop out because
    // their text is empty.
    void Menu(QMenu* menu) {
        Q_EMIT menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            Action(action);
            if (action->menu())
                Menu(action->menu());
        }
    }
    const std::vector<std::pair<QString, QString>>& Texts() const { return m_texts; }

private:
    // Stores the plain form of a text with its place. Texts that are empty after the clean-up are
    // dropped, so callers need not check.
    void Add(const QString& text, const QObject* where) {
        const QString plain = Plain(text);
        if (!plain.isEmpty())
            m_texts.emplace_back(plain, Where(where));
    }
    // Reduces a text to what is read on screen, so that markup and shortcut marks cannot make
    // equal texts differ: "<b>Salut</b>" becomes "Salut" and "&File" becomes "File". Each
    // ampersand is removed, not only the one marking a shortcut.
    static QString Plain(QString text) {
        if (Qt::mightBeRichText(text)) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        return text.remove(QLatin1Char('&')).trimmed();
    }
    // Builds a path from the outermost parent down to the object, to find a text from a failure
    // message. An object without a name appears under its class: a nameless QLabel inside "page"
    // gives "/page/QLabel".
    static QString Where(const QObject* object) {
        QString path;
        for (const QObject* o = object; o; o = o->parent())
            path.prepend(QLatin1Char('/') + (o->objectName().isEmpty()
                                                 ? QLatin1String(o->metaObject()->className())
                                                 : o->objectName()));
        return path;
    }
    void Action(QAction* action) {
        // An action that embeds a widget shows that widget and not its own text, so the texts of
        // the buttons inside are taken instead.
        if (auto* widgetAction = qobject_cast<QWidgetAction*>(action)) {
            if (widgetAction->defaultWidget())
                for (QAbstractButton* button :
                     widgetAction->defaultWidget()->findChildren<QAbstractButton*>())
                    Add(button->text(), button);
            return;
        }
        Add(action->text(), action);
        // Without a tip of its own an action returns its text here, so one text may be recorded
        // twice. That does no harm, as the list of leftovers is freed of duplicates before it is
        // reported.
        Add(action->toolTip(), action);
    }
    void Widget(QWidget* widget) {
        if (qobject_cast<QMenu*>(widget))
            return; // menus are read when they open
        // The tool tip is read for any kind of widget; the chain below then picks the caption
        // according to the type, and a combo box adds each of its items.
        Add(widget->toolTip(), widget);
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            Add(button->text(), widget);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            Add(label->text(), widget);
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            Add(group->title(), widget);
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                Add(combo->itemText(i), widget);
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i) {
                Add(tabs->tabText(i), widget);
                Add(tabs->tabToolTip(i), widget);
            }
        // Column captions live in the model and not in a child widget, so they are fetched from
        // there. Views with a hidden header are skipped, since nobody can read it.
        if (auto* view = qobject_cast<QTreeView*>(widget); view && !view->isHeaderHidden() && view->model())
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                Add(view->model()->headerData(c, Qt::Horizontal).toString(), widget);
                Add(view->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), widget);
            }
    }

    std::vector<std::pair<QString, QString>> m_texts; // text, where it was seen
};

// Words that are the same in both languages: English in the built-in texts already, or written alike.
const std::set<QString> kSameInEnglish = {
    "Chat",    "Beep",     "Ping",     "Inbox",  "Outbox",       "OK",      "IP",    "MAC",
    "CPU",     "Logon",    "Computer", "Fax",    "Web",          "E-mail",  "Tools", "Link",
    "Start",   "Max",      "Min",      "Sound",  "Transparency", "Nick",    "Text",  "File",
    "Refresh", "Download", "Bold",     "Italic", "Underline",    "Explore", "Stop",  "ftp",
    "http",    "ping",     "General",  "Auto",   "selection",
};

// Names of peers, files, toolbars and languages: data, no text of the language.
const std::set<QString> kNames = {
    "ana",
    "PC",
    "user",
    "txt",
    "VelkChat",
    "Romana",
    "English",
    "Salut",
    "salut",
    "Hello",
    "MainToolBar",
    "ToolbarQuick",
    "ToolBarTools",
    "Main",
    "Ctrl",
    "Alt",
    "Tahoma", // a font
    // clock formats
    "hh",
    "nn",
    "mm",
    "ss",
    "zz",
    "am",
    "pm",
    "dddd",
    "tt",
    "Time",
};

QStringList Words(const QString& text);

// A text counts as the language's when one of its words is neither a name nor written alike in English.
bool OnlyNamesAndSharedWords(const QString& text) {
    if (text.startsWith(QLatin1Char('/')))
        return true; // a command of the input line
    // One word outside both lists is enough for false. A text without words, such as "12:30",
    // passes because there is nothing to translate in it.
    for (const QString& word : Words(text))
        if (!kNames.count(word) && !kSameInEnglish.count(word))
            return false;
    return true;
}

// Splits a text into runs that start with an ASCII letter and continue with at least one more
// letter or hyphen. Digits and single letters fall away: "PC0" gives "PC", "a.txt" gives "txt" and
// "E-mail" stays whole. This is why the name list holds "PC", "user" and "txt" without digits or
// dots. Case is kept, so "Salut" and "salut" are two words.
QStringList Words(const QString& text) {
    static const QRegularExpression words(QStringLiteral("[A-Za-z][A-Za-z-]+"));
    QStringList found;
    for (auto it = words.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// The words of the built-in texts that the English file never uses: one of them in an English text is a
// Romanian remnant, even inside a text put together from several parts.
std::set<QString> RomanianOnlyWords(const VisibleTexts& romanian) {
    // The reference vocabulary comes from the values of the shipped English file, over all of its
    // sections; the keys are not read.
    std::set<QString> english;
    const IniDocument file = IniDocument::FromFile(QStringLiteral(VELK_SOURCE_DIR "/data/Lang/English.ini"));
    for (const QString& section : file.SectionNames())
        for (const IniDocument::Entry& entry : file.Entries(section))
            for (const QString& word : Words(entry.second))
                english.insert(word);
    std::set<QString> only;
    // A word stays only if it has at least three letters and is in neither the English file nor
    // one of the two lists. Commands of the input line, which start with a slash, are passed over
    // because they do not change with the language.
    for (const auto& [text, where] : romanian.Texts())
        if (!text.startsWith(QLatin1Char('/')))
            for (const QString& word : Words(text))
                if (word.size() > 2 && !english.count(word) && !kNames.count(word) &&
                    !kSameInEnglish.count(word))
                    only.insert(word);
    return only;
}

// Puts one text on each line with its place, in the order read. Comparing two such strings
// therefore catches a changed, missing, additional or moved text, and a failure shows where it is.
QString Lines(const VisibleTexts& texts) {
    QString lines;
    for (const auto& [text, where] : texts.Texts())
        lines += where + QStringLiteral(": ") + text + QLatin1Char('\n');
    return lines;
}

struct LanguageWindows : FilesPeers {
    // Built in SetUp() and not as a plain member, because it must come after the language files
    // have been loaded.
    std::unique_ptr<TVELKMainForm> form;

    void SetUp() override {
        FilesPeers::SetUp();
        // The shipped language files, in this peer's Lang/ folder.
        const QDir shipped(QStringLiteral(VELK_SOURCE_DIR "/data/Lang"));
        // The names are appended directly, so the folder path has to end in a separator.
        // QFile::copy() does not overwrite, so a file of the same name already in the folder would
        // fail the test.
        for (const QString& name : shipped.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(name), core.LangDir() + name));
        core.language().LoadLanguageList();
        // The order is as important as the names: the tests switch by position, with 0 for Romana
        // and 1 for English.
        ASSERT_EQ(core.language().Names(), (QStringList{"Romana", "English"}));
        form = std::make_unique<TVELKMainForm>(core);
        form->show();
    }
    void TearDown() override {
        // The form refers to the core and goes first, before the base detaches the UI port.
        form.reset();
        FilesPeers::TearDown();
    }

    // Every window the program has, open at once.
    QList<QWidget*> OpenEveryWindow() {
        QList<QWidget*> windows{form.get()};
        // The message is handed straight to the core, so its window is there at once and can be
        // taken as the last one in the list.
        core.privateMessages().ShowReceivedMessage(
            Sender{"ana", "PC0", "user0", net[0].address, net[0].address}, QStringLiteral("salut"),
            net[1].clock.Now(), ReceivedMessage::Private);
        windows << form->MessageWindows()->ReceiveWindows().constLast();
        const TBasicUserData* peer = core.users().FindUser("PC0");
        core.privateMessages().OpenPrivateMessageWindow(peer->nick, peer->computer, QString(),
                                                        RecipientSelection::ExactUser, peer->replyAddress);
        windows << form->MessageWindows()->SendWindows().constLast();
        core.presence().InfoRequest(*core.users().FindUser("PC0"));
        // The request is answered by the other peer, so the window appears only after a round trip
        // and must be waited for.
        EXPECT_TRUE(WaitFor([&] { return form->InfoWindows()->Window("PC0") != nullptr; }));
        windows << form->InfoWindows()->Window("PC0");
        const quint64 id = Offer(MakeFile("a.txt", "abc"));
        EXPECT_NE(id, 0u);
        // The download command works on the focused row, so the row of the new offer has to be
        // made current first.
        form->Files()->InboxTree()->setCurrentItem(form->Files()->InboxTree()->topLevelItem(0));
        form->Files()->DownloadClick();
        windows << form->Files()->Window(id);
        windows << TFormArhivaMesaje::PrivateArchive1Click(core, form.get());
        windows << TFormSmileEditor::ShowEditor(core.smileys(), core.settings(), form.get(),
                                                &core.language());
        form->OpenOptions(TFormOptiuni::SelectGeneral);
        windows << form->OptionsWindow();
        // A window that failed to open would otherwise go unnoticed, and its texts would be
        // missing from the comparison.
        for (QWidget* window : windows)
            EXPECT_TRUE(window && window->isVisible());
        return windows;
    }

    // Reads the windows first and the menus after them, in a fixed order, so that two readings of
    // the same state give the same list. Opening menus changes them, so this is not a passive
    // look.
    VisibleTexts Read(const QList<QWidget*>& windows) {
        VisibleTexts texts;
        for (QWidget* window : windows)
            texts.Window(window);
        // Opening a menu may replace the submenus of others: only the ones still there are read.
        // The user menu is built for what is focused: read below for a user and for nothing.
        UserMenu& users = form->Users()->userMenu();
        // A QPointer turns null when its menu is deleted, which lets the loop below skip menus
        // that vanished while another one was opened.
        QList<QPointer<QMenu>> menus;
        for (QMenu* menu : form->findChildren<QMenu*>())
            if (!qobject_cast<QMenu*>(menu->parent()) && menu != &users)
                menus << menu;
        for (const QPointer<QMenu>& menu : menus)
            if (menu)
                texts.Menu(menu);
        // The null node stands for nothing being focused; the cast gives both list elements the
        // same type.
        for (TBasicUserData* node : {core.users().FindUser("PC0"), static_cast<TBasicUserData*>(nullptr)}) {
            users.Rebuild(node);
            texts.Menu(&users);
        }
        texts.Menu(form->Files()->InboxMenu());
        texts.Menu(form->Files()->OutboxMenu());
        return texts;
    }
};

TEST_F(LanguageWindows, EnglishLeavesNoRomanianTextInAnyOpenWindowAndRomanaBringsItBack) {
    const QList<QWidget*> windows = OpenEveryWindow();
    const VisibleTexts romanian = Read(windows);
    // The built-in texts are kept as a set, so that each English text can be looked up whole.
    std::set<QString> builtIn;
    for (const auto& [text, where] : romanian.Texts())
        builtIn.insert(text);

    core.language().SwitchLanguage(1);
    // The setting stores the position plus one, so English at position 1 is saved as 2.
    EXPECT_EQ(core.settings().GetInt(1000), 2);
    const VisibleTexts english = Read(windows);
    const std::set<QString> romanianWords = RomanianOnlyWords(romanian);
    QStringList left;
    for (const auto& [text, where] : english.Texts()) {
        bool romanianWord = false;
        for (const QString& word : Words(text))
            romanianWord = romanianWord || romanianWords.count(word);
        // Two signs mark a leftover. A text identical to a built-in one counts if it has a word
        // that is neither a name nor shared with English. A text that did change counts if a
        // Romanian word is still inside it, which finds captions where only one part was
        // translated.
        if ((builtIn.count(text) && !OnlyNamesAndSharedWords(text)) || romanianWord)
            left << where + QStringLiteral(": ") + text;
    }
    left.removeDuplicates();
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();

    // What the windows build from the catalogues follows: the mode named in the user information, the
    // received message's caption and document.
    auto* info = qobject_cast<TUserInfoForm*>(windows[3]);
    EXPECT_EQ(info->Field("EditStatus")->text(), "Here");
    // The received message shows in English too, caption and document.
    auto* received = qobject_cast<TFormMesajPrimit*>(windows[1]);
    EXPECT_TRUE(received->windowTitle().startsWith("Private Message from ana"))
        << received->windowTitle().toStdString();
    received->htmlLitePrivat()->Flush();
    EXPECT_TRUE(received->htmlLitePrivat()->toPlainText().contains("Message received on"));

    // Back to the built-in language: every text is what it was.
    core.language().SwitchLanguage(0);
    const VisibleTexts again = Read(windows);
    // The whole listings are compared, so a text that stays English, or a menu that gains or loses
    // an item, fails here as well.
    EXPECT_EQ(Lines(again).toStdString(), Lines(romanian).toStdString());
}

TEST_F(LanguageWindows, TheLanguageMenuTicksTheCurrentOneAndSwitchesInTwoClicks) {
    QMenu* tray = form->Tray()->PopupMenuMain();
    // The language submenu is filled when the tray menu opens, so the signal has to come before
    // the lookup.
    Q_EMIT tray->aboutToShow();
    QMenu* languages = tray->findChild<QMenu*>(QStringLiteral("MenuLanguage"));
    ASSERT_TRUE(languages);
    ASSERT_EQ(languages->actions().size(), 2);
    EXPECT_TRUE(languages->actions()[0]->isChecked());
    EXPECT_FALSE(languages->actions()[1]->isChecked());
    languages->actions()[1]->trigger();
    EXPECT_EQ(core.settings().GetInt(1000), 2);
    // The main window's own action is relabelled by the switch itself, without anything being
    // reopened.
    EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("ToolSterge"))->text(), "Clear");

    Q_EMIT tray->aboutToShow();
    // The submenu is looked up again because the refill may have replaced the one found before.
    languages = tray->findChild<QMenu*>(QStringLiteral("MenuLanguage"));
    EXPECT_EQ(languages->menuAction()->text(), "Language");
    EXPECT_FALSE(languages->actions()[0]->isChecked());
    EXPECT_TRUE(languages->actions()[1]->isChecked());
}

// The tray menu and the mode menu are filled each time they open: the submenus of the last opening go.
// The options window's own language button relabels it at once; the choice is stored then, so cancelling
// the window keeps it.
TEST_F(LanguageWindows, TheOptionsWindowsButtonSwitchesAtOnceAndCancelKeepsTheChoice) {
    form->OpenOptions(TFormOptiuni::SelectGeneral);
    TFormOptiuni* options = form->OptionsWindow();
    ASSERT_TRUE(options && options->isVisible());
    auto* button = options->findChild<LanguageButton*>();
    ASSERT_TRUE(button);
    auto* cancel = options->findChild<QAbstractButton*>(QStringLiteral("ButtonCancel"));
    // The built-in caption is checked first, so that the later change to "Cancel" proves the
    // switch.
    EXPECT_EQ(cancel->text(), "Anuleaza");

    Q_EMIT button->menu()->aboutToShow();
    button->menu()->actions()[1]->trigger();
    EXPECT_EQ(options->windowTitle(), "Options");
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(button->text(), "English");

    cancel->click();
    // Cancelling hides the window but does not delete it, which is why the same pointers are still
    // used below.
    EXPECT_FALSE(options->isVisible());
    EXPECT_EQ(core.settings().GetInt(1000), 2);
    form->OpenOptions(TFormOptiuni::SelectGeneral);
    // Reopening must not bring back the language that was in force when the window was first
    // opened.
    EXPECT_EQ(options->windowTitle(), "Options");
    EXPECT_EQ(button->text(), "English");
    EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("ToolSterge"))->text(), "Clear");
}

// The network list's header is the window's column caption and its own count at once: the count wins, in
// the language in force, and its menu is built anew in that language.
TEST_F(LanguageWindows, TheNetworkListCountsComputersInEitherLanguage) {
    // After unescaping, the entries read 1WG, 2\\PC1 and 3\\PC1\docs. They nest below each other,
    // and only the middle one is counted as a computer, which gives the 1 in the header.
    core.neighbourhood().Publish({"1WG", "2\\\\PC1", "3\\\\PC1\\docs"});
    NetTree* tree = form->Network()->Tree();
    // Selects the computer below the group and opens its menu afresh on each call, so that the
    // texts come from a menu built in the current language. A missing services item yields an
    // empty string, which fails the comparison instead of crashing.
    const auto menuTexts = [&] {
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        Q_EMIT tree->netMenu().aboutToShow();
        QAction* services = tree->netMenu().findChild<QAction*>(QStringLiteral("NetServices"));
        return QStringList{tree->netMenu().Item(QStringLiteral("ExploreNet"))->text(),
                           services ? services->text() : QString()};
    };
    ASSERT_EQ(tree->headerItem()->text(0), "Computere:1");
    EXPECT_EQ(menuTexts(), (QStringList{"Explora", "Servicii"}));

    core.language().SwitchLanguage(1);
    EXPECT_EQ(tree->headerItem()->text(0), "Computers:1");
    // The header's tool tip changes language along with the count.
    EXPECT_EQ(tree->headerItem()->toolTip(0), "Refresh the computer list");
    EXPECT_EQ(menuTexts(), (QStringList{"Explore", "Services"}));

    core.language().SwitchLanguage(0);
    EXPECT_EQ(tree->headerItem()->text(0), "Computere:1");
    EXPECT_EQ(menuTexts(), (QStringList{"Explora", "Servicii"}));
}

TEST_F(LanguageWindows, MenusFilledAtEachOpeningDoNotGrow) {
    QMenu* tray = form->Tray()->PopupMenuMain();
    QMenu* modes = form->findChild<QAction*>(QStringLiteral("ToolMods"))->menu();
    Q_EMIT tray->aboutToShow();
    Q_EMIT modes->aboutToShow();
    // The count is taken after one opening, because only then are the submenus there. It covers
    // the children at any depth, so an old submenu that was taken out of its menu but never
    // deleted would still be found.
    const qsizetype menus = form->findChildren<QMenu*>().size();
    // Five more openings make a leak plain: one menu left behind each time would raise the count
    // by five.
    for (int i = 0; i < 5; ++i) {
        Q_EMIT tray->aboutToShow();
        Q_EMIT modes->aboutToShow();
    }
    EXPECT_EQ(form->findChildren<QMenu*>().size(), menus);
}

TEST_F(LanguageWindows, TheButtonShowsTheTitleAndALongListGoesIntoColumns) {
    // This button stands alone, outside any window, and depends on the core's language object
    // only.
    LanguageButton button(core.language());
    EXPECT_EQ(button.text(), "Romana");
    Q_EMIT button.menu()->aboutToShow();
    // Choosing from the button's own menu both stores the language and changes the caption.
    button.menu()->actions()[1]->trigger();
    EXPECT_EQ(core.settings().GetInt(1000), 2);
    EXPECT_EQ(button.text(), "English");
    // A switch from the tray shows on the button too.
    core.language().SwitchLanguage(0);
    EXPECT_EQ(button.text(), "Romana");
    core.language().SwitchLanguage(1);
    EXPECT_EQ(button.text(), "English");

    // 22 languages: the second column starts with the twelfth.
    QByteArray list;
    // Writes sections [L0] to [L21], each with a name and a title in which a tab separates the
    // word from the number.
    for (int i = 0; i < 22; ++i)
        list += "[L" + QByteArray::number(i) + "]\nName=L" + QByteArray::number(i) + "\nTitle=Limba\t" +
                QByteArray::number(i) + "\n";
    // Replaces the shipped list, which takes effect only when it is loaded again.
    WriteAll(core.LangDir() + "Language.ini", list);
    core.language().LoadLanguageList();
    Q_EMIT button.menu()->aboutToShow();
    const QList<QAction*> items = button.menu()->actions();
    // A list this long is no longer one action per language: a single action carries a widget with
    // a radio button for each.
    ASSERT_EQ(items.size(), 1);
    auto* columns = qobject_cast<QWidgetAction*>(items[0]);
    ASSERT_TRUE(columns && columns->defaultWidget());
    const QList<QRadioButton*> radios = columns->defaultWidget()->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 22);
    for (QRadioButton* radio : radios) {
        const int item = radios.indexOf(radio);
        // Items 0 to 10 belong in the first column and 11 to 21 in the second, eleven in each.
        EXPECT_EQ(radio->property("column").toInt(), item < 11 ? 0 : 1) << item;
        // The position chosen before the reload, 1, is still the current one, so exactly that
        // button is marked.
        EXPECT_EQ(radio->isChecked(), item == 1) << item;
    }
    radios[14]->click();
    // Position 14 is stored as 15, by the same rule that made English 2.
    EXPECT_EQ(core.settings().GetInt(1000), 15);
    // The tab in the title is shown as spaces, eight of them after a choice from the list.
    EXPECT_EQ(button.text(), "Limba        14");
    button.ShowCurrent();
    // ShowCurrent() writes the same title with six spaces for the tab, so the two ways of setting
    // the caption differ in width.
    EXPECT_EQ(button.text(), "Limba      14");
}

} // namespace
