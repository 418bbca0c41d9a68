#pragma once

#include <QHostAddress>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QThreadPool;

// How much a file server takes on at once (see FileServer).
struct FileServerLimits {
    int waiting = 256;
    int perAddress = 16;
    int serving = 32;
    int queued = 32;
    int answersPerAddress = 8;
    int requestMs = 1000;
};

// Serves offered files over TCP: a peer sends a path ended by "//", gets "OKFILE" and the file's bytes when
// that path is offered to its address, else "NOFILE", and the connection closes.
//
// Requests are read by one thread that watches every waiting connection at once, so idle connections cost
// a descriptor, not a thread: at most Limits::waiting of them are kept (a new one pushes out the oldest), at
// most Limits::perAddress of one address (a new one pushes out that address's oldest, so one host opening
// connections without end never pushes out another's), and none waits longer than Limits::requestMs for its
// request. A connection pushed out whose request has arrived by then is answered all the same. Answers
// (reading the file) run on a pool of at most Limits::serving threads; connections beyond Limits::queued
// answers waiting for a thread are closed unanswered, as are those of an address that already has
// Limits::answersPerAddress answers being sent or waiting: a paused download keeps its thread (the peer
// stops reading), and one peer's paused downloads must not take the threads every other peer needs.
// Nothing here runs on the caller's thread after Start returns.
class FileServer {
public:
    // Whether path is offered to the peer at ip; called from the server's threads.
    using OfferCheck = std::function<bool(const QString& path, const QString& ip)>;

    using Limits = FileServerLimits;

    explicit FileServer(OfferCheck isOfferedTo, Limits limits = {});
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // Listens on address and port (0 picks a free one). False when the port could not be opened.
    bool Start(const QHostAddress& address, quint16 port);
    // Closes the port and every connection, waiting for the answering threads to end.
    void Stop();
    bool IsListening() const { return m_listenFd >= 0; }
    quint16 Port() const { return m_port; }
    // Answers being sent or waiting for a thread.
    int Answering() const;

private:
    struct Shared;
    void AcceptLoop();

    OfferCheck m_isOfferedTo;
    Limits m_limits;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    quint16 m_port = 0;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThreadPool> m_pool;
    std::thread m_acceptor;
};
