#pragma once

#include "chat/smilerow.h"

#include <QList>
#include <QWidget>

class Language;
class QAction;
class QDropEvent;
class QStatusBar;
class QTableWidget;
class QTableWidgetItem;
class QTabWidget;
class Settings;
class SmileyCatalogue;
class SmileyView;

// The smiley editor: the catalogue's entries as rows to edit, reorder and preview, applied to the catalogue
// on "Aplica" or "OK". One is open at a time; it destroys itself when it closes.
class TFormSmileEditor : public QWidget {
    Q_OBJECT
public:
    enum Column { ColumnText, ColumnFile, ColumnSound, ColumnCount };
    static constexpr int kMaxCodeLength = 30;

    // With a language the window's texts follow it (sections "OptionsForm" and "FormSmile").
    TFormSmileEditor(SmileyCatalogue& catalogue, Settings& settings, QWidget* parent = nullptr,
                     Language* language = nullptr);
    // Opens the editor, or brings back the one already open.
    static TFormSmileEditor* ShowEditor(SmileyCatalogue& catalogue, Settings& settings, QWidget* parent,
                                        Language* language = nullptr);

    // The rows as edited, in their current order.
    QList<SmileRow> Rows() const;
    // Whether a row changed since the last apply.
    bool RowChanged(int row) const;
    // Moves the rows to just before the target row, or just after it; a target past the end appends.
    void MoveRows(QList<int> rows, int target, bool after);

    QTableWidget* Table() const { return m_table; }
    SmileyView* Preview() const { return m_preview; }
    QStatusBar* StatusBar() const { return m_statusBar; }

    void ButtonAdSmileClick();
    void ButtonStSmileClick();
    void ButtonEdSmileClick();
    void ButtonRefresSmileClick();
    void ButtonApplyClick();
    void ButtonOKClick();
    void ButtonCancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateEditPage();
    QWidget* CreatePreviewPage();
    void FillTable(const QList<SmileRow>& rows, const QList<bool>& changed);
    void SetRow(int row, const SmileRow& data, bool changed);
    SmileRow RowAt(int row) const;
    void StyleRow(int row);
    void ItemChanged(QTableWidgetItem* item);
    void DropRows(QDropEvent* event);
    void ShowPreviewMenu(const QPoint& pos);

    SmileyCatalogue& m_catalogue;
    Settings& m_settings;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_table = nullptr;
    SmileyView* m_preview = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QAction* m_showHidden = nullptr;
    QAction* m_animate = nullptr;
    bool m_filling = false;
};
