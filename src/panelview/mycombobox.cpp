// Combo boxes that let the panel's handlers see drop-downs and left-button presses.
#include "panelview/mycombobox.h"

#include <QMouseEvent>

PanelComboBox::PanelComboBox(QWidget* parent) : QComboBox(parent) {}

void PanelComboBox::showPopup() {
    // The signal goes out before the list opens, so a drop-down handler can still change the items
    // it shows.
    Q_EMIT droppedDown();
    QComboBox::showPopup();
}

MyComboBox::MyComboBox(QWidget* parent) : PanelComboBox(parent) {}

void MyComboBox::mousePressEvent(QMouseEvent* e) {
    // Emitted before the base handling, which may open the list and take the mouse.
    if (e->button() == Qt::LeftButton) Q_EMIT leftPressed(e->position().toPoint(), e->modifiers());
    PanelComboBox::mousePressEvent(e);
}

void MyComboBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Q_EMIT leftReleased(e->position().toPoint(), e->modifiers());
    PanelComboBox::mouseReleaseEvent(e);
}
