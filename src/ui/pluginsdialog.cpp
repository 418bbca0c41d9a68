/*
 * Puts the plugin page in a dialog where both Apply and OK go through ApplyClick, which lets the
 * page act on its ticks and then saves the settings. Cancel merely closes the dialog, so what an
 * earlier Apply did stays done.
 */
#include "ui/pluginsdialog.h"

#include "app/version.h"
#include "settings/settings.h"
#include "ui/pluginspage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

PluginsDialog::PluginsDialog(PluginList& plugins, Settings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setWindowTitle(QStringLiteral("Extensii - ") + QLatin1String(Version::kDialogTitle));
    m_page = new PluginsPage(plugins, this);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_page, 1);
    layout->addWidget(buttons);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &PluginsDialog::ApplyClick);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        ApplyClick();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(440, 300);
}

// The page goes first: it stores the ticks that the save then writes.
void PluginsDialog::ApplyClick() {
    m_page->Apply();
    m_settings.SaveSettings();
}
