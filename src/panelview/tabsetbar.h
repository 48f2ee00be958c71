// The page tabs of panels (TTabSet): tabs hanging from a line at the top, the chosen one
// merged with the page above it.
#pragma once

#include <QColor>
#include <QTabBar>

class TabSetBar : public QTabBar {
    Q_OBJECT
public:
    explicit TabSetBar(QWidget* parent = nullptr);
    // BackgroundColor, SelectedColor, UnselectedColor; invalid ones keep the defaults.
    void setColors(const QColor& background, const QColor& selected, const QColor& unselected);

protected:
    void paintEvent(QPaintEvent*) override;
    QSize tabSizeHint(int index) const override;

private:
    QColor background_, selected_, unselected_;
};
