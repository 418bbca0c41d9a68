/*
 * Supplies the controls of the options pages and moves values between them and the model. The
 * factory methods create a named control and, where a key is given, register a pair of functions
 * for it. Read later runs the first function of each pair to fill the controls, and Write runs the
 * second to hand their values back. Nothing reaches the model at the moment a control changes; it
 * waits for Write.
 */
#include "ui/optionspage.h"

#include "settings/optionsmodel.h"
#include "ui/velkicons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The model is held by reference and used by the bindings, so it has to outlive the page.
OptionsPage::OptionsPage(OptionsModel& model, const char* name, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QLatin1String(name));
}

// Runs in the order of registration, so when two bindings touch the same control the later one
// wins.
void OptionsPage::Read() {
    for (const auto& binding : m_bindings)
        binding.first();
}

// Hands back each bound control, changed or not. A page therefore needs a Read first, or the
// controls' initial states would be written over the stored values.
void OptionsPage::Write() {
    for (const auto& binding : m_bindings)
        binding.second();
}

void OptionsPage::Bind(std::function<void()> read, std::function<void()> write) {
    m_bindings.emplace_back(std::move(read), std::move(write));
}

// An id of 0 makes a box without a binding, for callers that bind it themselves or need none. The
// binding keeps a plain pointer, so the box must live as long as the page is read or written.
QCheckBox* OptionsPage::NewCheck(QWidget* parent, const char* name, const QString& caption, int id) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    if (id)
        Bind([this, box, id] { box->setChecked(m_model.Bool(id)); },
             [this, box, id] { m_model.SetBool(id, box->isChecked()); });
    return box;
}

QLabel* OptionsPage::NewLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QGroupBox* OptionsPage::NewGroup(QWidget* parent, const char* name, const QString& title) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    // Without a title it only holds its boxes, under a titled group or on the page: no frame of its own.
    if (title.isEmpty()) {
        group->setFlat(true);
        group->setStyleSheet(QStringLiteral("QGroupBox { border: 0; margin: 0; padding: 0; }"));
    }
    return group;
}

QGroupBox* OptionsPage::NewCheckGroup(QWidget* parent, const char* name, const QString& title,
                                      const QStringList& items, int firstId) {
    QGroupBox* group = NewGroup(parent, name, title);
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        const QByteArray itemName = QByteArray(name) + "Item" + QByteArray::number(i);
        // The test keeps an unbound group unbound: adding i to a first id of 0 would tie the
        // second box to key 1. With a real first id, box 2 gets firstId + 2 and a name ending in
        // Item2.
        layout->addWidget(NewCheck(group, itemName.constData(), items[i], firstId ? firstId + i : 0));
    }
    return group;
}

QSpinBox* OptionsPage::NewSpin(QWidget* parent, const char* name, int id, const QString& suffix) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setSuffix(suffix);
    spin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The range has to be in place before Read, because setValue clamps to it. A key without a
    // rule keeps Qt's default of 0 to 99. Unlike the other factories, this one binds whatever id
    // it gets.
    if (const OptionRules::Rule* rule = OptionRules::Find(id)) {
        spin->setRange(rule->min, rule->max);
        spin->setSingleStep(rule->step);
    }
    Bind([this, spin, id] { spin->setValue(m_model.Int(id)); },
         [this, spin, id] { m_model.SetInt(id, spin->value()); });
    return spin;
}

QLineEdit* OptionsPage::NewEdit(QWidget* parent, const char* name, int id) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(OptionRules::kMaxText);
    if (id) {
        // Path keys get their own length limit in place of the general one. Find can return null,
        // so the rule is tested before its form is looked at.
        if (const OptionRules::Rule* rule = OptionRules::Find(id);
            rule && rule->form == OptionRules::Form::Path)
            edit->setMaxLength(OptionRules::kMaxPath);
        Bind([this, edit, id] { edit->setText(m_model.Value(id)); },
             [this, edit, id] {
                 // A refused text keeps the stored one; the page shows it again after Apply.
                 m_model.SetValue(id, edit->text());
             });
    }
    return edit;
}

QComboBox* OptionsPage::NewChoice(QWidget* parent, const char* name, const QStringList& items, int id) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    if (id)
        Bind(
            [this, combo, id] { combo->setCurrentIndex(std::clamp(m_model.Int(id), 0, combo->count() - 1)); },
            [this, combo, id] { m_model.SetInt(id, combo->currentIndex()); });
    return combo;
}

QPushButton* OptionsPage::NewButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // In a dialog, Qt makes push buttons auto-default, so Enter pressed in an edit could trigger
    // one of them.
    button->setAutoDefault(false);
    return button;
}

QToolButton* OptionsPage::NewToolButton(QWidget* parent, const char* name, const char* icon,
                                        const QString& hint, const QString& sign) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    if (icon)
        button->setIcon(VelkIcons::Named(icon));
    // Covers both a null icon name and a name that yields no picture, so the button does not end
    // up blank.
    if (button->icon().isNull())
        button->setText(sign);
    button->setToolTip(hint);
    button->setAutoRaise(false);
    return button;
}

QWidget* OptionsPage::NewTab(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* page = new QWidget(tabs);
    page->setObjectName(QLatin1String(name));
    tabs->addTab(page, caption);
    return page;
}

// Button i stands for values[i], so values must be at least as long as buttons. Both vectors are
// copied into the bindings and may be temporaries of the caller.
void OptionsPage::BindRadios(const std::vector<QAbstractButton*>& buttons, int id,
                             const std::vector<int>& values) {
    Bind(
        [this, buttons, id, values] {
            const int value = m_model.Int(id);
            // Qt does not let the checked button of an exclusive set be unchecked directly. A
            // stored value that matches no entry therefore leaves the current choice standing.
            for (size_t i = 0; i < buttons.size(); ++i)
                buttons[i]->setChecked(values[i] == value);
        },
        [this, buttons, id, values] {
            // With no button checked, nothing is set and the key keeps its value.
            for (size_t i = 0; i < buttons.size(); ++i)
                if (buttons[i]->isChecked())
                    m_model.SetInt(id, values[i]);
        });
}

QWidget* OptionsPage::NewFolderRow(QWidget* parent, QLineEdit* edit, const char* buttonName) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Moves the edit into the row, whichever parent it was created with, so the row owns both
    // controls.
    edit->setParent(row);
    layout->addWidget(edit, 1);
    QToolButton* browse = NewToolButton(row, buttonName, "folder", QString());
    layout->addWidget(browse);
    connect(browse, &QToolButton::clicked, this, [this, edit] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), edit->text());
        // A cancelled dialog returns an empty string and leaves the edit as it was. Otherwise the
        // path gets one closing slash: /home/logs becomes /home/logs/, while a root that already
        // ends in one is kept.
        if (!folder.isEmpty())
            edit->setText(folder.endsWith(u'/') ? folder : folder + u'/');
    });
    return row;
}
