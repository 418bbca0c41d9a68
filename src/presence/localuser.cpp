/*
 * Mode and mode message live in the settings and are read afresh by the getters, so writing the
 * setting is what changes them. ChooseRecentMessage and NewModeMessage rearrange a mode's recent
 * list and hand over to SetMode, which stores the pair, sends it to everybody and then signals.
 * The nick lives in the shared identity: SetNick sends the rename first and changes the identity
 * after it. ApplyStartState settles both at start with signals alone and sends nothing.
 */
#include "presence/localuser.h"

#include "lang/catalogue.h"
#include "net/frame.h"
#include "net/sender.h"
#include "settings/settingids.h"
#include "settings/settings.h"

namespace {
// Three consecutive catalogue texts belong to each of these bases: mode 2 gives 35 + 2 - 1 = 36
// for its name and 39 for its default message.
constexpr int kCatalogueModeName = 35;       // + mode - 1
constexpr int kCatalogueDefaultMessage = 38; // + mode - 1

// Modes outside 1 to 3 become 1, including the 0 that toInt() gives for text that is no number.
// The catalogue and setting ids computed from the result therefore stay within their group of
// three.
int ValidMode(int mode) {
    return mode >= 1 && mode <= 3 ? mode : 1;
}
} // namespace

LocalUser::LocalUser(Settings& settings, const Catalogue& catalogue, LocalIdentity& identity, Send send,
                     QObject* parent)
    : QObject(parent), m_settings(settings), m_catalogue(catalogue), m_identity(identity),
      m_send(std::move(send)) {
    // The mode is worked out when the provider is called, so its answer follows later mode
    // changes.
    m_settings.SetModeMessageProvider([this] { return DefaultModeMessage(ModeDigit().toInt()); });
}

QString LocalUser::ModeDigit() const {
    return QString::number(ValidMode(m_settings.GetSetting(SettingId::OldMode).trimmed().toInt()));
}

QString LocalUser::ModeMessage() const {
    return m_settings.GetSetting(SettingId::OldModeMessage);
}

// Without a callback the user counts as looking: "0".
QString LocalUser::ZzzzDigit() const {
    return notLooking && notLooking() ? QStringLiteral("1") : QStringLiteral("0");
}

QString LocalUser::ModeName(int mode) const {
    return m_catalogue(kCatalogueModeName + ValidMode(mode) - 1);
}

QString LocalUser::DefaultModeMessage(int mode) const {
    return m_catalogue(kCatalogueDefaultMessage + ValidMode(mode) - 1);
}

// Two single digits, then the free text: mode 2, looking, "Back soon" gives "20Back soon". The
// receiver splits by position, so both digits must stay one character long.
QByteArray LocalUser::ModeData() const {
    return (ModeDigit() + ZzzzDigit() + ModeMessage()).toUtf8();
}

QString LocalUser::TrayHint() const {
    return QStringLiteral(" VelkChat - \"") + ModeName(ModeDigit().toInt()) + QStringLiteral("\" \r\n ") +
           ModeMessage();
}

// The three recent lists are consecutive setting ids, with the slot number as the key inside a
// list.
int LocalUser::RecentListId(int mode) {
    return SettingId::ModeMessagesHere + ValidMode(mode) - 1;
}

// Empty slots are skipped, so a position in the result equals the slot number that
// ChooseRecentMessage takes only while no earlier slot is empty.
QStringList LocalUser::RecentMessages(int mode) const {
    QStringList messages;
    for (int i = 0; i < kRecentMessages; ++i) {
        const QString text = m_settings.GetSetting(RecentListId(mode), QString::number(i));
        if (!text.isEmpty())
            messages << text;
    }
    return messages;
}

QString LocalUser::LatestModeMessage(int mode) const {
    const QString latest = m_settings.GetSetting(RecentListId(mode), QStringLiteral("0"));
    return latest.isEmpty() ? DefaultModeMessage(mode) : latest;
}

void LocalUser::ApplyStartState() {
    if (!m_settings.GetBool(SettingId::RememberMode)) {
        m_settings.SetSetting(SettingId::OldMode, "1");
        m_settings.SetSetting(SettingId::OldModeMessage, LatestModeMessage(1));
    }
    Q_EMIT modeChanged(ModeDigit().toInt(), ModeMessage());
    Q_EMIT trayHintChanged(TrayHint());

    m_nickList = m_settings.GetList(SettingId::NickList);
    int source = m_settings.GetInt(SettingId::NickOptions);
    const int index = m_settings.GetInt(SettingId::DefaultNick);
    // A stored index outside the list, such as 0 with an empty list, falls back to the computer
    // name and stores that choice, so at() below stays in range.
    if (source == FromList && (index < 0 || index >= m_nickList.size())) {
        source = FromComputer;
        m_settings.SetSetting(SettingId::NickOptions, int(FromComputer));
    }
    if (source == FromList)
        m_identity.nick = m_nickList.at(index);
    else if (source == FromLogon)
        m_identity.nick = m_identity.logon;
    else
        m_identity.nick = m_identity.computer;
    Q_EMIT nickChanged(m_identity.nick);
}

void LocalUser::SetMode(int mode, const QString& message) {
    mode = ValidMode(mode);
    if (ModeDigit().toInt() == mode && ModeMessage() == message)
        return;
    // Stored before sending, because ModeData and TrayHint read the settings back.
    m_settings.SetSetting(SettingId::OldMode, QString::number(mode));
    m_settings.SetSetting(SettingId::OldModeMessage, message);
    m_send("*", "COMD/MODE" + ModeData());
    Q_EMIT modeChanged(mode, message);
    Q_EMIT trayHintChanged(TrayHint());
}

void LocalUser::ChooseRecentMessage(int mode, int index) {
    const int id = RecentListId(mode);
    if (index < 0 || index >= kRecentMessages)
        return;
    const QString text = m_settings.GetSetting(id, QString::number(index));
    if (text.isEmpty())
        return;
    SetMode(mode, text);
    // Runs from the chosen slot towards the top, so a text is copied before it is overwritten.
    // Choosing slot 2 of A, B, C, D gives C, A, B, D.
    for (int n = index; n > 0; --n)
        m_settings.SetSetting(id, m_settings.GetSetting(id, QString::number(n - 1)), QString::number(n));
    m_settings.SetSetting(id, text, QStringLiteral("0"));
}

void LocalUser::NewModeMessage(int mode, const QString& text) {
    if (text.trimmed().isEmpty())
        return;
    const int id = RecentListId(mode);
    // Shift down from the top, stopping where the same text stood, so it is never listed twice.
    QString carried = m_settings.GetSetting(id, QStringLiteral("0"));
    for (int n = 1; n < kRecentMessages; ++n) {
        const QString replaced = m_settings.GetSetting(id, QString::number(n));
        m_settings.SetSetting(id, carried, QString::number(n));
        if (replaced == text)
            break;
        carried = replaced;
    }
    m_settings.SetSetting(id, text, QStringLiteral("0"));
    SetMode(mode, text);
}

QString LocalUser::Nick() const {
    return m_identity.nick;
}

void LocalUser::SetNick(int source, const QString& text) {
    QString cleaned = CleanName(text.trimmed());
    QString newNick;
    if (source == FromComputer) {
        newNick = m_identity.computer;
    } else if (source == FromLogon) {
        newNick = m_identity.logon;
    } else {
        if (cleaned.isEmpty())
            return;
        // A refused name returns before anything is stored or sent, so the nick, the list and the
        // settings stay as they were.
        if (cleaned == QLatin1String("PrivateMessages") || cleaned.startsWith(QLatin1Char('#')) ||
            cleaned.compare(QLatin1String("VELKCHAT"), Qt::CaseInsensitive) == 0)
            return;
        cleaned = cleaned.trimmed().left(kMaxNickLength);
        // A nick typed before keeps its old place, and DefaultNick then points at that entry.
        if (!m_nickList.contains(cleaned))
            m_nickList << cleaned;
        m_settings.SetSetting(SettingId::DefaultNick, int(m_nickList.indexOf(cleaned)));
        newNick = cleaned;
        source = FromList;
    }
    newNick = newNick.trimmed();
    if (newNick.isEmpty())
        return;
    // An unchanged nick is not announced, but the source is still stored and signalled: it may
    // have moved from the list to the computer name with the same text.
    if (newNick != m_identity.nick)
        m_send("*", "COMD/RENAME" + newNick.toUtf8()); // still framed with the old nick
    m_identity.nick = newNick;
    m_settings.SetSetting(SettingId::NickOptions, source);
    Q_EMIT nickChanged(newNick);
}
