#pragma once

#include "files/clientthread.h"

#include <QWidget>
#include <functional>

class ChatCore;
class DownloadTrayIcon;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;

// The download window of one inbox entry: the local file name, start, pause, the speed slider, the
// progress, and the steps after a complete download. The transfer itself is the core's (Downloads), which
// also reports it and removes the entry; closing the window cancels it.
class TPrimescFileForm : public QWidget {
    Q_OBJECT
public:
    enum class State { Ready, Downloading, Paused, Unavailable, Stopped, Complete };

    TPrimescFileForm(ChatCore& core, quint64 entryId, QWidget* parent = nullptr);
    ~TPrimescFileForm() override;

    // Prepares the window for its entry and shows it (or, downloading unseen, only starts).
    void Open();

    void ButtonStartClick();
    void ButtonPauzaClick();
    void ButtonExecClick();
    void ButtonInboxClick();
    void CloseClick();

    State CurrentState() const { return m_state; }
    quint64 EntryId() const { return m_entryId; }
    QString LocalPath() const;
    void SetLocalPath(const QString& path);
    int SpeedLimit() const;
    void SetSpeedLimit(int limit);

    // Parts the tests look at.
    QLabel* TitleLabel() const { return m_title; }
    QProgressBar* Progress() const { return m_progress; }
    QLabel* SpeedLabel() const { return m_speed; }
    QLabel* RemainingLabel() const { return m_remaining; }
    QPushButton* StartButton() const { return m_start; }
    QPushButton* PauseButton() const { return m_pause; }
    QPushButton* ExecButton() const { return m_exec; }
    QPushButton* CloseButton() const { return m_close; }
    ClientThread* Transfer() const;
    DownloadTrayIcon* TrayIcon() const { return m_trayIcon; }

    // Whether opening the file through the desktop would run it as a program: an executable bit, an ELF
    // or script header, a launcher or an AppImage. Such a file is never handed to the desktop.
    static bool DesktopWouldRun(const QString& path);

    // Messages to the person (a dialog by default; tests record them).
    std::function<void(const QString&)> showMessage;

Q_SIGNALS:
    void stateChanged(TPrimescFileForm::State state);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetState(State state);
    void ShowProgress(const QString& caption, int percent, const QString& speed, const QString& remaining);
    void Finished(quint64 id, ClientThread::Result result, const QString& localPath);
    void CompletionStep();
    void ShowUnavailable();
    bool Setting(int id);
    // The window's own texts, from the download catalogue in the language in force.
    QString Text(int entry) const;
    void ApplyTexts();

    ChatCore& m_core;
    const quint64 m_entryId;
    QString m_name;   // the plain received name; the entry may be gone after a complete download
    QString m_sender; // the offering nick and the arrival time, for the caption
    QString m_arrived;
    char m_kind = '1';
    State m_state = State::Ready;
    bool m_started = false;
    bool m_closed = false; // the execute step may close the window before the last completion step
    QLabel* m_title = nullptr;
    QLineEdit* m_fileName = nullptr;
    QProgressBar* m_progress = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_speed = nullptr;
    QLabel* m_remaining = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_exec = nullptr;
    QPushButton* m_inbox = nullptr;
    QPushButton* m_close = nullptr;
    DownloadTrayIcon* m_trayIcon = nullptr;
};
