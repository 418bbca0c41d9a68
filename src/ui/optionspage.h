#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <vector>

class OptionsModel;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

// One page of the options window. Its controls are bound to keys of the model: Read shows the model's
// values, Write hands the controls' values back before Apply. Every control carries the component name the
// language files use, and a check group keeps its boxes as its direct children, in order.
class OptionsPage : public QWidget {
    Q_OBJECT
public:
    OptionsPage(OptionsModel& model, const char* name, QWidget* parent = nullptr);

    virtual void Read();
    virtual void Write();
    // Texts the page takes from other controls (names shared between lists); after a relabelling.
    virtual void RefreshDerivedTexts() {}

    OptionsModel& model() const { return m_model; }

protected:
    // Read and write of one control.
    void Bind(std::function<void()> read, std::function<void()> write);

    QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& caption, int id = 0);
    QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption);
    QGroupBox* NewGroup(QWidget* parent, const char* name, const QString& title);
    // A titled group of boxes bound to firstId, firstId + 1, ... (ids of 0 are left unbound).
    QGroupBox* NewCheckGroup(QWidget* parent, const char* name, const QString& title,
                             const QStringList& items, int firstId);
    // The spin box takes its range and step from the key's rule.
    QSpinBox* NewSpin(QWidget* parent, const char* name, int id, const QString& suffix = {});
    QLineEdit* NewEdit(QWidget* parent, const char* name, int id = 0);
    // A list of choices whose index is the key's value.
    QComboBox* NewChoice(QWidget* parent, const char* name, const QStringList& items, int id = 0);
    QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption);
    // A small button with a picture (or a sign when there is none) and a hint.
    QToolButton* NewToolButton(QWidget* parent, const char* name, const char* icon, const QString& hint,
                               const QString& sign = QStringLiteral("..."));
    // A sub-page of a tab control; its tab carries the caption.
    QWidget* NewTab(QTabWidget* tabs, const char* name, const QString& caption);
    // Radio buttons that store their position's value.
    void BindRadios(const std::vector<QAbstractButton*>& buttons, int id, const std::vector<int>& values);
    // A folder picked by the dialog beside the edit.
    QWidget* NewFolderRow(QWidget* parent, QLineEdit* edit, const char* buttonName);

private:
    OptionsModel& m_model;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> m_bindings;
};
