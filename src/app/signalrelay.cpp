/*
 * The handler writes the signal number as one byte into a pipe, and a socket notifier on the other
 * end lets the event loop turn each byte into received().
 */
#include "app/signalrelay.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

int SignalRelay::s_pipe[2] = {-1, -1};

void SignalRelay::Handler(int signal) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    // write may be called inside a signal handler; when the pipe is full, the non-blocking end
    // drops the byte instead of hanging.
    [[maybe_unused]] const ssize_t n = ::write(s_pipe[1], &byte, 1);
}

SignalRelay::SignalRelay(std::initializer_list<int> signals, QObject* parent) : QObject(parent) {
    if (s_pipe[0] < 0 && ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(s_pipe[0], &byte, 1) == 1)
            Q_EMIT received(byte);
    });
    for (int sig : signals) {
        struct sigaction action{};
        action.sa_handler = &SignalRelay::Handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(sig, &action, nullptr);
    }
}

SignalRelay::~SignalRelay() = default;
