#pragma once

#include "ui/optionspage.h"

class QListWidget;
class QRadioButton;
class QStackedWidget;

// Connection: the connection type with its page (broadcast addresses, or multicast group and time to live),
// the ports, the network interface and the reset that reopens the connection with them.
class OptionsConnectionPage : public OptionsPage {
    Q_OBJECT
public:
    explicit OptionsConnectionPage(OptionsModel& model, QWidget* parent = nullptr);

    void Read() override;
    void Write() override;

    QRadioButton* Type(int type) const;
    QListWidget* BroadcastList() const { return m_broadcast; }
    QLineEdit* AddressEntry() const { return m_address; }
    QSpinBox* UdpPort() const { return m_udp; }
    QSpinBox* TcpPort() const { return m_tcp; }
    QComboBox* Interface() const { return m_interface; }
    QLineEdit* MulticastGroup() const { return m_group; }
    QPushButton* ResetButton() const { return m_reset; }

private:
    QWidget* BuildBroadcast(QWidget* parent);
    QWidget* BuildMulticast(QWidget* parent);
    void FillBroadcast(int selected);

    QStackedWidget* m_typePages = nullptr;
    QListWidget* m_broadcast = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_group = nullptr;
    QSpinBox* m_udp = nullptr;
    QSpinBox* m_tcp = nullptr;
    QComboBox* m_interface = nullptr;
    QPushButton* m_reset = nullptr;
};
