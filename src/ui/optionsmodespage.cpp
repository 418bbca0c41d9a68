/*
 * Offers the settings of three modes on two tabs, one for check boxes and one for editable message
 * lists. The check boxes go through the base page's bindings, while the messages are lists of
 * texts that Read and Write copy by hand to and from the model's lists. Mode names and repeated
 * option captions are derived from elsewhere, so they are filled in after building and again after
 * each Read. Modes count from 1, and arrays are indexed by mode - 1.
 */
#include "ui/optionsmodespage.h"

#include "app/chatcore.h"
#include "settings/optionsmodel.h"
#include "settings/settingids.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Option k of mode m is 1800 + 10 m + k - 1.
constexpr int kModeOption = 1800;
const char* const kModeGroups[] = {"GBModAici", "GBModOcupat", "GBModPecat"};
// Used twice: to name the groups in BuildOptions and to find them again in RefreshDerivedTexts.
// The first entry is the one whose captions the other two copy.
const char* const kModeLists[] = {"CGModAici", "CGModOcupat", "CGModPlecat"};

} // namespace

OptionsModesPage::OptionsModesPage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabMods", parent) {
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControlMods"));
    layout->addWidget(m_tabs);
    // Built first because BuildMessages ends by refreshing the derived texts, which looks up the
    // groups made here.
    m_tabs->addTab(BuildOptions(), QStringLiteral("Optiuni moduri"));
    m_tabs->addTab(BuildMessages(), QStringLiteral("Mesajele modurilor"));
}

QWidget* OptionsModesPage::BuildOptions() {
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("TabModsSub1"));
    auto* layout = new QVBoxLayout(page);
    QGroupBox* misc = NewGroup(page, "GBModsMisc", QStringLiteral("Diverse"));
    auto* miscLayout = new QVBoxLayout(misc);
    miscLayout->setContentsMargins(0, 0, 0, 0);
    QGroupBox* remember =
        NewCheckGroup(misc, "CGModuriMisc", QString(),
                      {QStringLiteral("Pastreaza modul si mesajul la repornire")}, SettingId::RememberMode);
    miscLayout->addWidget(remember);
    layout->addWidget(misc);

    const QStringList options = {
        QStringLiteral("Fara sunete"), QStringLiteral("Minimizeaza fereastra mesajului privat"),
        QStringLiteral("Fara animatie in tray"), QStringLiteral("Nu aduce chat-ul in fata")};
    const char* const titles[] = {"Aici", "Ocupat", "Plecat"};
    auto* modes = new QHBoxLayout;
    // Each mode's keys start ten apart, and NewCheckGroup adds the box index. Mode 2 starts at
    // 1800 + 20 = 1820, so its four boxes use 1820 to 1823.
    for (int mode = 1; mode <= 3; ++mode) {
        QGroupBox* group = NewGroup(page, kModeGroups[mode - 1], QString::fromLatin1(titles[mode - 1]));
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        QGroupBox* list =
            NewCheckGroup(group, kModeLists[mode - 1], QString(), options, kModeOption + 10 * mode);
        groupLayout->addWidget(list);
        groupLayout->addStretch();
        modes->addWidget(group);
    }
    layout->addLayout(modes);
    layout->addStretch();
    return page;
}

QWidget* OptionsModesPage::BuildMessages() {
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("TabModsSub2"));
    auto* layout = new QHBoxLayout(page);
    for (int mode = 1; mode <= 3; ++mode) {
        auto* column = new QVBoxLayout;
        // The mode's name as the catalogue has it.
        m_modeNames[size_t(mode - 1)] = new QLabel(page);
        m_modeNames[size_t(mode - 1)]->setObjectName(QStringLiteral("LabelMod%1").arg(mode));
        column->addWidget(m_modeNames[size_t(mode - 1)]);
        auto* list = new QListWidget(page);
        list->setObjectName(QStringLiteral("ListMesajeMod%1").arg(mode));
        column->addWidget(list, 1);
        m_messages[size_t(mode - 1)] = list;
        layout->addLayout(column);
    }
    // The labels were created without text and get their first captions here. As this runs within
    // the constructor, the call resolves to this class's own version.
    RefreshDerivedTexts();
    return page;
}

// Can be called repeatedly, since it only overwrites captions and leaves check states and messages
// alone. A label that has not been created yet is skipped.
void OptionsModesPage::RefreshDerivedTexts() {
    LocalUser& local = model().core().localUser();
    for (int mode = 1; mode <= 3; ++mode)
        if (QLabel* name = m_modeNames[size_t(mode - 1)])
            name->setText(local.ModeName(mode) + QLatin1Char(':'));
    // The three modes share the option names of the first.
    const auto boxes = [this](const char* name) {
        auto* group = findChild<QGroupBox*>(QLatin1String(name));
        return group ? group->findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly)
                     : QList<QCheckBox*>();
    };
    const QList<QCheckBox*> first = boxes(kModeLists[0]);
    for (const char* other : {kModeLists[1], kModeLists[2]}) {
        const QList<QCheckBox*> copies = boxes(other);
        // Boxes are paired by position, relying on the groups keeping them as direct children in
        // order. Stopping at the shorter list means a group that is not found simply copies
        // nothing.
        for (int i = 0; i < copies.size() && i < first.size(); ++i)
            copies[i]->setText(first[i]->text());
    }
}

// Rebuilds the lists from the model, so edits not yet written are discarded.
void OptionsModesPage::Read() {
    OptionsPage::Read();
    for (int mode = 1; mode <= 3; ++mode) {
        QListWidget* list = m_messages[size_t(mode - 1)];
        list->clear();
        const QStringList& messages = model().lists().ModeMessages(mode);
        // Gives each list the full kModeMessages rows even if fewer texts are stored, because
        // value(i) returns an empty string past the end.
        for (int i = 0; i < OptionLists::kModeMessages; ++i) {
            auto* item = new QListWidgetItem(messages.value(i), list);
            // List widget items are not editable by default; without this flag the user could not
            // change a message in place.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    }
    RefreshDerivedTexts();
}

// The row number is the message index, so blank rows are handed over too and later messages keep
// their places. Before the first Read the lists have no rows and no message is written.
void OptionsModesPage::Write() {
    OptionsPage::Write();
    for (int mode = 1; mode <= 3; ++mode) {
        QListWidget* list = m_messages[size_t(mode - 1)];
        for (int i = 0; i < list->count(); ++i)
            model().lists().SetModeMessage(mode, i, list->item(i)->text());
    }
}
