/*
 * Keeps a colour as one integer and shows it as the button's icon. A click passes the current
 * colour to askColour; an invalid answer (a cancelled dialog) or one with the same stored form
 * changes nothing.
 */
#include "ui/colourbutton.h"

#include "chat/markuprenderer.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

ColourButton::ColourButton(QWidget* parent) : QToolButton(parent) {
    setIconSize(QSize(32, 14));
    askColour = [this](const QColor& current) { return QColorDialog::getColor(current, this); };
    connect(this, &QToolButton::clicked, this, [this] {
        const QColor chosen = askColour(Shown(m_value));
        if (chosen.isValid() && Stored(chosen) != m_value) {
            // SetValue emits nothing itself, so valueChanged reports only choices made by a click.
            SetValue(Stored(chosen));
            Q_EMIT valueChanged(m_value);
        }
    });
    Paint();
}

void ColourButton::SetValue(int value) {
    m_value = value;
    Paint();
}

int ColourButton::Stored(const QColor& colour) {
    // Alpha is dropped; red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

QColor ColourButton::Shown(int value) {
    return QColor(MarkupRenderer::HtmlColor(value));
}

void ColourButton::Paint() {
    QPixmap swatch(iconSize());
    swatch.fill(Shown(m_value));
    QPainter painter(&swatch);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    setIcon(QIcon(swatch));
}
