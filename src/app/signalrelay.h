#pragma once

#include <QObject>
#include <initializer_list>

class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP into a Qt signal on the main thread, so shutdown runs in its normal order
// instead of inside a signal handler.
class SignalRelay : public QObject {
    Q_OBJECT
public:
    explicit SignalRelay(std::initializer_list<int> signals, QObject* parent = nullptr);
    ~SignalRelay() override;

Q_SIGNALS:
    void received(int signal);

private:
    static void Handler(int signal);
    static int s_pipe[2];
    QSocketNotifier* m_notifier = nullptr;
};
