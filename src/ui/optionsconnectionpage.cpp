/*
 * Edits the connection type with its own settings, the two ports and the network interface.
 * Controls created with a setting id are left to OptionsPage, whose Read and Write run first; this
 * class then handles the rest: the visible type page, the broadcast list, the interface box and
 * the reset button. Changes to the broadcast addresses go to model().lists() at once, not on
 * Write. The number 0 to 2 of a connection type is at once its radio's position, its stack page
 * and its setting value.
 */
#include "ui/optionsconnectionpage.h"

#include "net/datagramtransport.h"
#include "settings/optionsmodel.h"
#include "settings/settingids.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// These two serve the default ports button; Read does not fall back to them.
constexpr int kDefaultUdpPort = 7550;
constexpr int kDefaultTcpPort = 7551;

} // namespace

OptionsConnectionPage::OptionsConnectionPage(OptionsModel& options, QWidget* parent)
    : OptionsPage(options, "TabConnection", parent) {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    QGroupBox* types = NewGroup(this, "RGConnection", QStringLiteral("Tipul conexiunii"));
    auto* typesLayout = new QVBoxLayout(types);
    std::vector<QAbstractButton*> radios;
    const char* const captions[] = {"UDP Broadcast", "IP Multicast", "Client / Server"};
    for (int type = 0; type < 3; ++type) {
        auto* radio = new QRadioButton(QString::fromLatin1(captions[type]), types);
        // Object names count from 1 while types count from 0, so type 0 is RBConnection1. Type()
        // finds the radios by this name.
        radio->setObjectName(QStringLiteral("RBConnection%1").arg(type + 1));
        typesLayout->addWidget(radio);
        radios.push_back(radio);
    }
    BindRadios(radios, SettingId::ConnectionType, {0, 1, 2});
    left->addWidget(types);

    // One page per connection type; client/server has nothing to set.
    m_typePages = new QStackedWidget(this);
    m_typePages->setObjectName(QStringLiteral("PageControlConnection"));
    // The pages must be added in the order of the radios, because the toggled handlers below use
    // the type as the page index.
    m_typePages->addWidget(BuildBroadcast(m_typePages));
    m_typePages->addWidget(BuildMulticast(m_typePages));
    auto* none = new QWidget(m_typePages);
    none->setObjectName(QStringLiteral("TabClientServer"));
    m_typePages->addWidget(none);
    for (int type = 0; type < 3; ++type)
        connect(radios[size_t(type)], &QRadioButton::toggled, m_typePages, [this, type](bool on) {
            // Changing the choice toggles two radios, one off and one on; only the one switched on
            // may pick the page.
            if (on)
                m_typePages->setCurrentIndex(type);
        });
    left->addWidget(m_typePages, 1);
    layout->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    QGroupBox* ports = NewGroup(this, "gbPorts", QStringLiteral("Porturi"));
    auto* portsLayout = new QFormLayout(ports);
    m_udp = NewSpin(ports, "SpinUdp", SettingId::UdpPort);
    m_tcp = NewSpin(ports, "SpinTcp", SettingId::TcpPort);
    portsLayout->addRow(NewLabel(ports, "LabelUdp", QStringLiteral("UDP:")), m_udp);
    portsLayout->addRow(NewLabel(ports, "LabelTcp", QStringLiteral("TCP:")), m_tcp);
    QPushButton* defaults = NewButton(ports, "btnDefaultPort", QStringLiteral("Porturile implicite"));
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_udp->setValue(kDefaultUdpPort);
        m_tcp->setValue(kDefaultTcpPort);
    });
    portsLayout->addRow(defaults);
    right->addWidget(ports);

    right->addWidget(NewLabel(this, "LabelNetInterface", QStringLiteral("Interfata de retea:")));
    m_interface = new QComboBox(this);
    m_interface->setObjectName(QStringLiteral("ComboNetInterface"));
    right->addWidget(m_interface);
    right->addStretch();
    m_reset = NewButton(this, "btnResetConnection", QStringLiteral("Resetare conexiune"));
    m_reset->setEnabled(false);
    connect(m_reset, &QPushButton::clicked, this, [this] { this->model().ResetConnection(); });
    // The signal reports changes only, so the button starts disabled and Read sets it to the
    // model's present state.
    connect(&options, &OptionsModel::resetNeededChanged, m_reset, &QPushButton::setEnabled);
    right->addWidget(m_reset);
    layout->addLayout(right, 2);
}

QWidget* OptionsConnectionPage::BuildBroadcast(QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("TabBroadcast"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(NewLabel(page, "LabelConList1", QStringLiteral("Adresele de broadcast:")));
    m_broadcast = new QListWidget(page);
    m_broadcast->setObjectName(QStringLiteral("ListBroadcast"));
    layout->addWidget(m_broadcast, 1);
    auto* entry = new QHBoxLayout;
    m_address = NewEdit(page, "EditIp");
    m_address->setMaxLength(15);
    QPushButton* add = NewButton(page, "btnAddIp", QStringLiteral("Adauga"));
    QPushButton* remove = NewButton(page, "btnDelIp", QStringLiteral("Sterge"));
    entry->addWidget(m_address, 1);
    entry->addWidget(add);
    entry->addWidget(remove);
    layout->addLayout(entry);
    connect(add, &QPushButton::clicked, this, [this] {
        // The field is cleared only when the model accepts the address; a refused one stays there
        // to be corrected.
        if (model().lists().AddBroadcastAddress(m_address->text())) {
            m_address->clear();
            FillBroadcast(int(model().lists().Broadcast().size()) - 1);
        }
    });
    // Return in the field acts as a click on the add button, so both ways run the same handler.
    connect(m_address, &QLineEdit::returnPressed, add, &QPushButton::click);
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_broadcast->currentRow();
        if (model().lists().RemoveBroadcastAddress(row))
            FillBroadcast(std::min(row, int(model().lists().Broadcast().size()) - 1));
    });
    return page;
}

QWidget* OptionsConnectionPage::BuildMulticast(QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("TabMulticast"));
    auto* layout = new QFormLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_group = NewEdit(page, "EditMulticastGroup", SettingId::MulticastGroup);
    m_group->setMaxLength(15);
    layout->addRow(NewLabel(page, "lblMulticastGroup", QStringLiteral("Grupul multicast:")), m_group);
    layout->addRow(NewLabel(page, "lblMulticastTTL", QStringLiteral("TTL:")),
                   NewSpin(page, "SpinMulticastTTL", SettingId::MulticastTtl));
    return page;
}

// Expects the type counted from 0, so 2 finds RBConnection3. A number outside 0 to 2 matches no
// radio and gives nullptr.
QRadioButton* OptionsConnectionPage::Type(int type) const {
    return findChild<QRadioButton*>(QStringLiteral("RBConnection%1").arg(type + 1));
}

// Reloads the whole list from the model, so callers change the model first. On an empty list no
// row becomes current, even when 0 is asked for.
void OptionsConnectionPage::FillBroadcast(int selected) {
    m_broadcast->clear();
    m_broadcast->addItems(model().lists().Broadcast());
    m_broadcast->setCurrentRow(selected);
}

void OptionsConnectionPage::Read() {
    OptionsPage::Read();
    // The page is set directly because a radio that is already checked emits no toggled signal.
    // Clamping keeps a stored type outside the range on an existing page: 7 shows page 2, and -1
    // shows page 0.
    m_typePages->setCurrentIndex(std::clamp(model().Int(SettingId::ConnectionType), 0, 2));
    FillBroadcast(0);
    const QString binding = model().Value(SettingId::Binding);
    // The choices are built from the stored binding on each read, so the old entries must go first
    // or they would pile up.
    m_interface->clear();
    const QStringList choices = OptionsModel::InterfaceChoices(binding);
    m_interface->addItems(choices);
    // indexOf returns -1 for a binding that is not among the choices; the first entry is selected
    // then, which Write stores as kAnyAddress.
    m_interface->setCurrentIndex(std::max(0, int(choices.indexOf(binding))));
    m_reset->setEnabled(model().ResetNeeded());
}

void OptionsConnectionPage::Write() {
    OptionsPage::Write();
    // The first entry, or no selection at all, stands for any address and is stored as that
    // constant, whatever its caption says. Later entries are stored by their text, so the text of
    // each must be the binding itself.
    model().SetValue(SettingId::Binding, m_interface->currentIndex() <= 0
                                             ? QLatin1String(OptionsModel::kAnyAddress)
                                             : m_interface->currentText());
}
