#pragma once

#include "services/updatecheck.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

class ChatCore;
class QLabel;
class QPushButton;

// The about box: the program's name, version and build, and the update check's button and status line.
// The check itself runs in the core and goes on when the box closes; the box shows its status and asks its
// questions without blocking anything.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(ChatCore& core, QWidget* parent = nullptr);

    QLabel* LabelVersion() const { return m_labelVersion; }
    QLabel* LabelStatus() const { return m_labelStatus; }
    QPushButton* ButtonUpdate() const { return m_buttonUpdate; }
    // The question or refusal shown now, if any.
    QMessageBox* OpenQuestion() const { return m_question; }

private:
    void ShowStatus(const QString& text, QRgb colour);
    void Ask(UpdateCheck::Question question, const QString& text);
    void ShowRefusal(const QString& text);
    void Track(QMessageBox* box);

    ChatCore& m_core;
    QLabel* m_labelVersion = nullptr;
    QLabel* m_labelStatus = nullptr;
    QPushButton* m_buttonUpdate = nullptr;
    QPointer<QMessageBox> m_question;
};
