/*
 * Builds the download tab entirely in the constructor and keeps no pointers to the widgets. Each
 * editor comes from a base class helper that receives the setting id together with the object
 * name, so the class has no Read or Write of its own. Group boxes hold the editors, and nested
 * layouts place the inbox group above the two option groups.
 */
#include "ui/optionsdownloadpage.h"

#include "settings/settingids.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Setting ids given as plain numbers; the helpers take them in the same argument place as the
// SettingId names.
constexpr int kInboxLimit = 2001;
constexpr int kMisc1 = 2010;
constexpr int kAfter1 = 2020;

} // namespace

OptionsDownloadPage::OptionsDownloadPage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabDownload", parent) {
    auto* layout = new QVBoxLayout(this);
    QGroupBox* inbox = NewGroup(this, "GBInboxDir", QStringLiteral("Directorul INBOX"));
    auto* inboxLayout = new QVBoxLayout(inbox);
    inboxLayout->addWidget(
        NewFolderRow(inbox, NewEdit(inbox, "EditInboxDir", SettingId::DownloadDir), "ButtonInboxDir"));
    // Created without a parent: inboxLayout takes ownership in addLayout below, once the row is
    // filled.
    auto* limit = new QHBoxLayout;
    limit->addWidget(NewLabel(inbox, "pnlInboxLimit",
                              QStringLiteral("Fisiere in INBOX de la acelasi utilizator (0 = oricate):")));
    limit->addWidget(NewSpin(inbox, "SpinInboxLimit", kInboxLimit));
    limit->addStretch();
    inboxLayout->addLayout(limit);
    layout->addWidget(inbox);

    auto* row = new QHBoxLayout;
    QGroupBox* downloads = NewGroup(this, "GBOptDL", QStringLiteral("Optiuni"));
    auto* downloadsLayout = new QVBoxLayout(downloads);
    downloadsLayout->setContentsMargins(0, 0, 0, 0);
    // The group gets one id for all eight captions, so only a caption's place in the list tells
    // the boxes apart. Moving a text would put it on another option's box; the same holds for the
    // four captions of the second group.
    QGroupBox* misc = NewCheckGroup(downloads, "CGMiscDownload", QString(),
                                    {QStringLiteral("Nume nou cand fisierul exista (altfel il inlocuieste)"),
                                     QStringLiteral("Sterge fisierele temporare la iesire"),
                                     QStringLiteral("Descarca indata ce se deschide fereastra"),
                                     QStringLiteral("Progresul descarcarii pe iconul din tray"),
                                     QStringLiteral("Pastreaza lista OUTBOX la repornire"),
                                     QStringLiteral("Scoate fisierul trimis din OUTBOX"),
                                     QStringLiteral("Un director pentru fiecare expeditor"),
                                     QStringLiteral("Ascunde fereastra si descarca singur")},
                                    kMisc1);
    downloadsLayout->addWidget(misc);
    row->addWidget(downloads, 3);

    QGroupBox* after = NewGroup(this, "GBAfterDL", QStringLiteral("Dupa descarcare"));
    auto* afterLayout = new QVBoxLayout(after);
    afterLayout->setContentsMargins(0, 0, 0, 0);
    QGroupBox* afterItems =
        NewCheckGroup(after, "CGAfterDownload", QString(),
                      {QStringLiteral("Inchide fereastra"), QStringLiteral("Deschide directorul"),
                       QStringLiteral("Scoate fisierul din INBOX"), QStringLiteral("Deschide fisierul")},
                      kAfter1);
    afterLayout->addWidget(afterItems);
    // Takes up the spare height, so these four boxes stay at the top beside the taller group of
    // eight.
    afterLayout->addStretch();
    row->addWidget(after, 2);
    layout->addLayout(row);
    layout->addStretch();
}
