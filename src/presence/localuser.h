#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class Catalogue;
class Settings;
struct LocalIdentity;

// The local user's mode, mode message and nick, with the lists behind them (recent messages per mode, typed
// nicks). Changes are announced to everybody.
class LocalUser : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QByteArray& targets, const QByteArray& payload)>;
    static constexpr int kRecentMessages = 15;
    static constexpr int kMaxNickLength = 20;

    LocalUser(Settings& settings, const Catalogue& catalogue, LocalIdentity& identity, Send send,
              QObject* parent = nullptr);

    // "1" when the user is not looking at the program; asked at every send.
    std::function<bool()> notLooking;

    QString ModeDigit() const; // "1", "2" or "3"
    QString ModeMessage() const;
    QString ZzzzDigit() const;
    QString ModeName(int mode) const;           // "Aici", "Ocupat", "Plecat"
    QString DefaultModeMessage(int mode) const; // "Salut!", ...
    // Mode digit, ZZZZ digit and message: the tail of CONECT0, ADAUGA0, PONG and MODE.
    QByteArray ModeData() const;
    QString TrayHint() const;
    // The tip again, after the mode names changed language.
    void RefreshTrayHint() { Q_EMIT trayHintChanged(TrayHint()); }

    // At start: the stored mode, or Here with its latest message when modes are not remembered; the nick from
    // its source.
    void ApplyStartState();

    void SetMode(int mode, const QString& message);
    QStringList RecentMessages(int mode) const;
    // The mode's most recent message, or its default message while it has none.
    QString LatestModeMessage(int mode) const;
    // A recent message chosen from the mode's menu moves to the top.
    void ChooseRecentMessage(int mode, int index);
    // "Mesaj nou": the text goes in front of the mode's list.
    void NewModeMessage(int mode, const QString& text);

    enum NickSource { FromComputer = 1, FromLogon = 2, FromList = 3 };
    void SetNick(int source, const QString& text);
    QString Nick() const;
    QStringList NickList() const { return m_nickList; }
    void SetNickList(const QStringList& nicks) { m_nickList = nicks; }

Q_SIGNALS:
    void modeChanged(int mode, const QString& message);
    void trayHintChanged(const QString& hint);
    void nickChanged(const QString& nick);

private:
    static int RecentListId(int mode);

    Settings& m_settings;
    const Catalogue& m_catalogue;
    LocalIdentity& m_identity;
    Send m_send;
    QStringList m_nickList;
};
