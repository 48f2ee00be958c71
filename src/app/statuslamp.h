// Status bar lamp and panel area widgets of the main window.
#pragma once
#include <QWidget>
#include <functional>

// A round lamp, green when on, dark when off.
class StatusLamp : public QWidget {
public:
    explicit StatusLamp(QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    void setOn(bool on);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool on_ = false;
};

// The grey panel area: no scroll bars, panels placed by hand; reports every resize.
class PanelArea : public QWidget {
public:
    explicit PanelArea(QWidget* parent = nullptr);
    std::function<void(int width, int height)> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
