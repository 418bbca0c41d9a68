#pragma once

#include <QToolButton>
#include <functional>

// A button showing a stored colour (blue, green, red with red lowest; negative values name a system
// colour) as a swatch; a click offers the colour dialog.
class ColourButton : public QToolButton {
    Q_OBJECT
public:
    explicit ColourButton(QWidget* parent = nullptr);

    int Value() const { return m_value; }
    void SetValue(int value);
    // The stored form of a colour, and back.
    static int Stored(const QColor& colour);
    static QColor Shown(int value);

    // The dialog's answer (QColorDialog by default): tests answer without one.
    std::function<QColor(const QColor& current)> askColour;

Q_SIGNALS:
    void valueChanged(int value);

private:
    void Paint();

    int m_value = 0;
};
