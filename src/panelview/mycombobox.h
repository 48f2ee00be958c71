// Combo boxes of panels; the TMyComboBox kind also reports left-button presses and releases.
#pragma once

#include <QComboBox>

// A combo box that announces its drop-down, so the panel's drop-down handler runs first.
class PanelComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit PanelComboBox(QWidget* parent = nullptr);
    void showPopup() override;

Q_SIGNALS:
    void droppedDown();
};

// TMyComboBox: before its normal handling, every left-button press and release over it is
// delivered to its own mouse handlers (an ordinary combo box swallows them into the list).
class MyComboBox : public PanelComboBox {
    Q_OBJECT
public:
    explicit MyComboBox(QWidget* parent = nullptr);

Q_SIGNALS:
    void leftPressed(const QPoint& pos, Qt::KeyboardModifiers modifiers);
    void leftReleased(const QPoint& pos, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};
