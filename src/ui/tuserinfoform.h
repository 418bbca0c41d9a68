#pragma once

#include "services/contactcard.h"

#include <QImage>
#include <QWidget>
#include <array>

class ChatCore;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// The user-information window of one computer: what its answer said, its contact card and picture. On the
// own computer it edits the own card and picture. Closing only minimises it; it is reused for the next
// answer from that computer.
class TUserInfoForm : public QWidget {
    Q_OBJECT
public:
    TUserInfoForm(ChatCore& core, const QString& computer, QWidget* parent = nullptr);

    const QString& Computer() const { return m_computer; }
    // Shows the page the core keeps for this computer (the answer's fields; the card when own).
    void Fill();
    void FillCard();
    void ShowPicture();
    void ShowMac();

    void ButtonUpdateClick(); // Refresh
    void ButtonOkClick();
    void LoadPicture(const QString& file); // "..."
    void ClearPicture();                   // "X"

    // For tests and screenshots.
    QLineEdit* Field(const char* name) const;
    std::array<QLineEdit*, 6> CardEdits() const { return m_card; }
    QPlainTextEdit* Remarks() const { return m_obs; }
    QListWidget* Channels() const { return m_channels; }
    QPushButton* RefreshButton() const { return m_refresh; }
    QFrame* AvatarPanel() const { return m_panel; }
    QLabel* AvatarLabel() const { return m_picture; }
    QToolButton* BlockButton() const { return m_block; }
    QToolButton* StopRefreshButton() const { return m_stopRefresh; }
    QToolButton* ClearButton() const { return m_clear; }
    QTabWidget* Pages() const { return m_pagesInfo; }
    const QImage& PanelPicture() const { return m_panelPicture; }
    bool PictureChanged() const { return m_pictureChanged; }

    // Avatar panel colours while blocked and while refresh is stopped.
    static constexpr QRgb kBlockedColour = 0xF76969;
    static constexpr QRgb kStoppedColour = 0x769BDD;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* AddField(class QFormLayout* form, const char* name, const QString& label);
    void UpdatePanelColour();
    void SetPanelPicture(const QImage& picture);
    void StoreWindowSettings();

    ChatCore& m_core;
    QString m_computer;
    QTabWidget* m_pagesInfo = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_computerLink = nullptr;
    QCheckBox* m_getMac = nullptr;
    QListWidget* m_channels = nullptr;
    std::array<QLineEdit*, 6> m_card{};
    QPlainTextEdit* m_obs = nullptr;
    QFrame* m_panel = nullptr;
    QLabel* m_picture = nullptr;
    QToolButton* m_load = nullptr;
    QToolButton* m_clear = nullptr;
    QToolButton* m_block = nullptr;
    QToolButton* m_stopRefresh = nullptr;
    QImage m_panelPicture;
    bool m_pictureChanged = false;
};
