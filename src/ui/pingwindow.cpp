/*
 * Runs the system's ping as a child process and shows its output live in a read-only text window.
 * The constructor builds the widgets, connects the process and starts it at once. Stop is the
 * single way to end it early, shared by the button, closing and destruction.
 */
#include "ui/pingwindow.h"

#include "ui/windowtexts.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

PingWindow::PingWindow(const QString& host, int count, QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(count > 0 ? QStringLiteral("ping %1").arg(host) : QStringLiteral("ping %1 -t").arg(host));
    resize(520, 300);
    m_output = new QPlainTextEdit(this);
    m_output->setObjectName(QStringLiteral("PingOutput"));
    m_output->setReadOnly(true);
    // An endless ping would grow the text without bound; past this count the oldest lines are
    // dropped.
    m_output->setMaximumBlockCount(kMaxLines);
    m_output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("PingStop"));
    auto* close = new QPushButton(
        WindowTexts::Text(parent, QStringLiteral("Close1.Caption"), QStringLiteral("Inchide")), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_stop);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_output, 1);
    layout->addLayout(buttons);
    connect(m_stop, &QPushButton::clicked, this, &PingWindow::Stop);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    m_process = new QProcess(this);
    // Error output joins standard output, so the one handler below shows both.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        const QString text = QString::fromLocal8Bit(m_process->readAllStandardOutput());
        // Text goes in at the cursor, which a click may have moved, so it is put at the end first.
        // The second move scrolls to the new text.
        m_output->moveCursor(QTextCursor::End);
        m_output->insertPlainText(text);
        m_output->moveCursor(QTextCursor::End);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            m_output->appendPlainText(QStringLiteral("ping could not be started (is it installed?)"));
        m_stop->setEnabled(false);
    });
    connect(m_process, &QProcess::finished, this, [this] { m_stop->setEnabled(false); });
    // Started after the connections, so a failed start is reported too.
    m_process->start(QStringLiteral("ping"), Arguments(host, count));
}

// Covers deletion without a close. The child widgets and the process still exist here, so the
// handlers that Stop sets off can run.
PingWindow::~PingWindow() {
    Stop();
}

// A count of 4 gives "-c 4 -- host"; 0 or less leaves out the count, and ping runs until stopped.
// The "--" keeps a host that begins with a dash from being read as an option.
QStringList PingWindow::Arguments(const QString& host, int count) {
    QStringList arguments;
    if (count > 0)
        arguments << QStringLiteral("-c") << QString::number(count);
    arguments << QStringLiteral("--") << host;
    return arguments;
}

bool PingWindow::Running() const {
    return m_process->state() != QProcess::NotRunning;
}

// May be called repeatedly: once the process has ended it returns at once. The wait blocks the
// window for at most a second.
void PingWindow::Stop() {
    if (!Running())
        return;
    m_process->kill();
    m_process->waitForFinished(1000);
}

void PingWindow::closeEvent(QCloseEvent* event) {
    Stop();
    QWidget::closeEvent(event);
}
