#include "chat/channels.h"

#include "app/uiport.h"
#include "app/version.h"
#include "chat/chatpages.h"
#include "net/frame.h"

Channels::Channels(ChatPages& pages, UiPort& ui, Send send, QObject* parent)
    : QObject(parent), m_pages(pages), m_ui(ui), m_send(std::move(send)) {}

QString Channels::ChannelName(const QString& typed, QChar prefix) {
    QString name = typed.left(kMaxNameLength);
    if (!name.startsWith(prefix))
        name.prepend(prefix);
    name = CleanName(name);
    return name == QString(prefix) ? QString() : name;
}

int Channels::JoinChannel(const QString& typed, bool activate) {
    const QString name = ChannelName(typed, QLatin1Char('#'));
    if (name.isEmpty())
        return -1;
    int index = m_pages.IndexOfKey(name);
    if (index < 0) {
        index = m_pages.AddPage(name, name, QString(), TChannelData::OpenChannel);
        m_send("*", "COMD/CONECT2" + CountedName(name.toUtf8()));
    }
    if (activate)
        m_pages.Activate(index);
    return index;
}

int Channels::JoinPasswordChannel(const QString& typed, std::optional<QString> password, bool activate) {
    const QString name = ChannelName(typed, QLatin1Char('@'));
    if (name.isEmpty())
        return -1;
    int index = m_pages.IndexOfKey(name);
    if (index >= 0) {
        if (activate)
            m_pages.Activate(index);
        return index;
    }
    if (!password)
        password = m_ui.AskText(QStringLiteral("VelkChat ") + QLatin1String(Version::kVersion),
                                QStringLiteral("Password ?"), QString(), true);
    if (!password || password->isEmpty())
        return -1;
    index = m_pages.AddPage(name, name, *password, TChannelData::PasswordChannel);
    if (activate)
        m_pages.Activate(index);
    const QByteArray key = name.toUtf8();
    m_send("*", "COMD/CONECT3" + CountedName(key) + PasswordProof(key, password->toUtf8()));
    return index;
}
