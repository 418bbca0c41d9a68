/*
 * Puts the language's texts on the named objects of a window and renews them when the language
 * changes. Relabel walks an object tree and calls Apply on each object; Apply gathers the object's
 * replaceable texts as slots from CaptionSlots and ListSlots, looks each up in the window's
 * sections, and then sets them. The built-in text is kept as a dynamic property on the object, so
 * a language lacking an entry brings it back. The static functions find the responsible
 * WindowTexts through the parent chain.
 */
#include "ui/windowtexts.h"

#include "lang/language.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <functional>
#include <vector>

namespace {

// One text of one object: the key names it ("Caption", "Items[2]"), its aliases are read as well.
struct Slot {
    // Keys are tried in order. The first also names the property that remembers the built-in text,
    // so it must be unique within one object. The functions hold bare pointers; slots live only
    // for the length of one Apply call.
    QStringList keys;
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

// With "Items[%1]", 2 and the alias "Items.Strings[%1]" this gives "Items[2]" and
// "Items.Strings[2]", main spelling first.
QStringList Indexed(const char* first, int n, std::initializer_list<const char*> more = {}) {
    QStringList keys{QString::fromLatin1(first).arg(n)};
    for (const char* alias : more)
        keys << QString::fromLatin1(alias).arg(n);
    return keys;
}

QLabel* EditLabel(QWidget* field) {
    // A labelled edit: the row label of a form, for the field or the row widget holding it.
    for (QWidget* w = field; w && w->parentWidget(); w = w->parentWidget()) {
        // Two levels are tried: the field itself, then its parent, for a row that holds an edit
        // with a button beside it. Climbing further could pick up the label of an outer form's
        // row.
        for (QFormLayout* form : w->parentWidget()->findChildren<QFormLayout*>())
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(w)))
                return label;
        if (w != field)
            break;
    }
    // Outside a form row, a label counts only when its buddy is this field.
    if (QWidget* parent = field->parentWidget())
        for (QLabel* label : parent->findChildren<QLabel*>())
            if (label->buddy() == field)
                return label;
    return nullptr;
}

QList<QAbstractButton*> GroupButtons(QWidget* group) {
    // Direct children only, so buttons inside nested panels do not shift the Items numbers.
    return group->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// Separators are left out of the numbering: in Open, separator, Exit, the last entry is Items[1].
QList<QAction*> MenuItems(QMenu* menu) {
    QList<QAction*> items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            items << action;
    return items;
}

void CaptionSlots(QObject* object, bool isWindow, QList<Slot>& found) {
    const QStringList caption{QStringLiteral("Caption")};
    // On a separator both keys lead to the same text. The Hint slot is added second and so is set
    // last, which lets it win when the language has both.
    if (auto* action = qobject_cast<QAction*>(object)) {
        found.append({caption, [action] { return action->text(); },
                      [action](const QString& t) { action->setText(t); }});
        // A menu's title line shows its hint.
        if (action->isSeparator())
            found.append({{QStringLiteral("Hint")},
                          [action] { return action->text(); },
                          [action](const QString& t) { action->setText(t); }});
        else
            found.append({{QStringLiteral("Hint")},
                          [action] { return action->toolTip(); },
                          [action](const QString& t) { action->setToolTip(t); }});
        return;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return;
    // The order of the cases matters: the window itself takes its title before its type is looked
    // at, and a tab page is recognised only when none of the earlier types fits, so a group box
    // used as a page gets its own title.
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        QAction* action = menu->menuAction();
        found.append({caption, [action] { return action->text(); },
                      [action](const QString& t) { action->setText(t); }});
    } else if (isWindow) {
        found.append({caption, [widget] { return widget->windowTitle(); },
                      [widget](const QString& t) { widget->setWindowTitle(t); }});
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        found.append({caption, [button] { return button->text(); },
                      [button](const QString& t) { button->setText(t); }});
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        found.append(
            {caption, [label] { return label->text(); }, [label](const QString& t) { label->setText(t); }});
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        found.append(
            {caption, [group] { return group->title(); }, [group](const QString& t) { group->setTitle(t); }});
    } else if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget())) {
        // A page of a tab control carries its tab's caption.
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            found.append({caption, [tabs, widget] { return tabs->tabText(tabs->indexOf(widget)); },
                          [tabs, widget](const QString& t) { tabs->setTabText(tabs->indexOf(widget), t); }});
    }
    if (!qobject_cast<QMenu*>(widget))
        found.append({{QStringLiteral("Hint")},
                      [widget] { return widget->toolTip(); },
                      [widget](const QString& t) { widget->setToolTip(t); }});
    // An edit box has no caption of its own: its label answers to both keys.
    if (QLabel* label = isWindow ? nullptr : EditLabel(widget)) {
        // A widget with its own caption, such as a check box, has Caption as its first slot, and
        // its label then answers to EditLabel.Caption alone. An edit box starts with Hint, so
        // Caption is free for the label.
        QStringList keys{QStringLiteral("EditLabel.Caption")};
        if (found.isEmpty() || found.first().keys.first() != caption.first())
            keys << caption;
        found.append({keys, [label] { return label->text(); },
                      [label](const QString& t) { label->setText(t.trimmed()); }});
    }
}

// Slots are numbered from the present content, so entries added later wait for the next pass. The
// remembered built-in text belongs to the position, not to the entry that happens to stand there.
void ListSlots(QWidget* widget, QList<Slot>& found) {
    const auto items = [](int n) { return Indexed("Items[%1]", n, {"Items.Strings[%1]"}); };
    const auto columns = [](int n) {
        return Indexed("Columns[%1]", n, {"Columns[%1].Caption", "TitleCaptions.Strings[%1]"});
    };
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int n = 0; n < tabs->count(); ++n)
            found.append({Indexed("Pages[%1]", n), [tabs, n] { return tabs->tabText(n); },
                          [tabs, n](const QString& t) { tabs->setTabText(n, t); }});
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        for (int n = 0; n < combo->count(); ++n)
            found.append({items(n), [combo, n] { return combo->itemText(n); },
                          [combo, n](const QString& t) { combo->setItemText(n, t); }});
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        for (int n = 0; n < list->count(); ++n)
            found.append({items(n), [list, n] { return list->item(n)->text(); },
                          [list, n](const QString& t) { list->item(n)->setText(t); }});
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        QTreeWidgetItem* header = tree->headerItem();
        for (int n = 0; n < tree->columnCount(); ++n)
            found.append({columns(n), [header, n] { return header->text(n); },
                          [header, n](const QString& t) { header->setText(n, t); }});
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        // A column without a header item is skipped but keeps its number: if column 1 has none,
        // the next is still Columns[2].
        for (int n = 0; n < table->columnCount(); ++n)
            if (QTableWidgetItem* header = table->horizontalHeaderItem(n))
                found.append({columns(n), [header] { return header->text(); },
                              [header](const QString& t) { header->setText(t); }});
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        const QList<QAction*> entries = MenuItems(menu);
        for (int n = 0; n < entries.size(); ++n) {
            QAction* action = entries[n];
            found.append({items(n), [action] { return action->text(); },
                          [action](const QString& t) { action->setText(t); }});
        }
    } else if (qobject_cast<QGroupBox*>(widget)) {
        const QList<QAbstractButton*> buttons = GroupButtons(widget);
        for (int n = 0; n < buttons.size(); ++n) {
            QAbstractButton* button = buttons[n];
            found.append({items(n), [button] { return button->text(); },
                          [button](const QString& t) { button->setText(t); }});
        }
    }
}

} // namespace

WindowTexts::WindowTexts(Language& language, const QStringList& sections, QObject* window)
    : QObject(window), m_language(language), m_sections(sections), m_window(window) {
    // relabelled() is emitted after the new texts are in place, so its receivers can build on
    // them. The first pass below emits nothing.
    connect(&m_language, &Language::languageChanged, this, [this] {
        Relabel();
        Q_EMIT relabelled();
    });
    Relabel();
}

// The object itself is checked first, then each parent, so the nearest WindowTexts wins: a dialog
// with one of its own does not use its parent window's.
WindowTexts* WindowTexts::Of(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent())
        if (auto* texts = o->findChild<WindowTexts*>(QString(), Qt::FindDirectChildrenOnly))
            return texts;
    return nullptr;
}

// Meant for objects created after the window was labelled; only this object and what lies below it
// are visited. With no WindowTexts above it, nothing changes.
void WindowTexts::Follow(QObject* object) {
    if (WindowTexts* texts = Of(object))
        texts->Relabel(object);
}

QString WindowTexts::Text(const QObject* object, const QString& key, const QString& builtIn) {
    const WindowTexts* texts = Of(object);
    return texts ? texts->Text(key, builtIn) : builtIn;
}

// Sections are tried in their given order and the first that has the key wins. The key is used as
// it stands, without an object name in front.
QString WindowTexts::Text(const QString& key, const QString& builtIn) const {
    for (const QString& section : m_sections)
        if (const std::optional<QString> text = m_language.WindowText(section, key))
            return *text;
    return builtIn;
}

void WindowTexts::Relabel(QObject* root) {
    if (!root)
        return;
    // Another window below this one (a dialog, a message window) has its own section and relabels itself.
    std::function<void(QObject*, bool)> walk = [&](QObject* object, bool top) {
        // The root is exempt, so a window can be relabelled when passed in directly. Menus count
        // as windows in Qt but belong to their owner's texts, hence the exception.
        if (auto* widget = qobject_cast<QWidget*>(object);
            !top && widget && widget->isWindow() && !qobject_cast<QMenu*>(widget))
            return;
        Apply(object);
        for (QObject* child : object->children())
            walk(child, false);
    };
    walk(root, true);
}

void WindowTexts::Apply(QObject* object) {
    // The name is the first half of the lookup key, so a nameless object has no texts of its own.
    // Relabel still visits its children.
    const QString name = object->objectName();
    if (name.isEmpty())
        return;
    QList<Slot> found;
    auto* widget = qobject_cast<QWidget*>(object);
    CaptionSlots(object, widget && widget == m_window, found);
    if (widget)
        ListSlots(widget, found);
    // Every text is looked up, and the first ones remembered, before any is set: an action's hint follows
    // its caption until it has one of its own.
    std::vector<std::optional<QString>> texts(size_t(found.size()));
    for (qsizetype i = 0; i < found.size(); ++i) {
        const Slot& slot = found[i];
        std::optional<QString>& text = texts[size_t(i)];
        // Sections come before spellings: an alias found in the first section beats the main key
        // in the second. For an object named List1 the lookups run List1.Items[2], then
        // List1.Items.Strings[2], then the next section.
        for (const QString& section : m_sections) {
            for (const QString& key : slot.keys)
                if ((text = m_language.WindowText(section, name + QLatin1Char('.') + key)))
                    break;
            if (text)
                break;
        }
        // The text first shown is kept on the object, under the key's first spelling.
        const QByteArray memory = "velkBuiltIn." + slot.keys.first().toUtf8();
        const QVariant builtIn = object->property(memory.constData());
        // Suppose the built-in text is "Send". The first language with an entry stores "Send" in
        // the property; a later one without an entry gets "Send" back from it. A slot that never
        // had an entry stays untouched, while one that had is overwritten on each pass, even if
        // other code changed it meanwhile.
        if (!text) {
            if (builtIn.isValid())
                text = builtIn.toString();
        } else if (!builtIn.isValid()) {
            object->setProperty(memory.constData(), slot.get());
        }
    }
    // Setters run only where the shown text differs from the one found, which spares needless
    // change signals.
    for (qsizetype i = 0; i < found.size(); ++i)
        if (const std::optional<QString>& text = texts[size_t(i)]; text && found[i].get() != *text)
            found[i].set(*text);
}
