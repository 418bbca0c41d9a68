#pragma once

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QProcess;
class QPushButton;

// A small window that runs ping against one host and shows its output: a count of packets, or until the
// window's Stop or its closing. The host goes to ping as one argument after "--", never through a shell.
class PingWindow : public QWidget {
    Q_OBJECT
public:
    // Lines kept in the window: a ping left running does not grow it without end.
    static constexpr int kMaxLines = 1000;

    // count 0 pings until stopped.
    PingWindow(const QString& host, int count, QWidget* parent = nullptr);
    ~PingWindow() override;

    static QStringList Arguments(const QString& host, int count);
    QPlainTextEdit* Output() const { return m_output; }
    bool Running() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Stop();

    QProcess* m_process = nullptr;
    QPlainTextEdit* m_output = nullptr;
    QPushButton* m_stop = nullptr;
};
