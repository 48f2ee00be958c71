// Paints tab sets the way panels were designed with them, with slanted tab edges.
#include "panelview/tabsetbar.h"

#include <QPainter>
#include <QPainterPath>

// Qt draws no base line here, because paintEvent draws its own hanging line; non-expanding tabs
// keep their hinted widths, and scroll buttons appear when the tabs overflow.
TabSetBar::TabSetBar(QWidget* parent)
    : QTabBar(parent),
      background_(0xF0, 0xF0, 0xF0),
      selected_(0xF0, 0xF0, 0xF0),
      unselected_(Qt::white) {
    setShape(QTabBar::RoundedSouth);
    setExpanding(false);
    setDrawBase(false);
    setUsesScrollButtons(true);
}

void TabSetBar::setColors(const QColor& background, const QColor& selected,
                          const QColor& unselected) {
    // An invalid colour keeps the current one, so the caller can pass only the colours the panel
    // stores.
    if (background.isValid()) background_ = background;
    if (selected.isValid()) selected_ = selected;
    if (unselected.isValid()) unselected_ = unselected;
    update();
}

QSize TabSetBar::tabSizeHint(int index) const {
    // Width is the text advance plus 18, so 40-pixel text gives a 58-pixel tab. Height is the bar
    // height minus 2, but never less than the font height plus 6.
    const int w = fontMetrics().horizontalAdvance(tabText(index)) + 18;
    return {w, qMax(height() - 2, fontMetrics().height() + 6)};
}

void TabSetBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background_);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor edge(64, 64, 64);
    // Unselected tabs first, so the chosen one is drawn over its neighbours.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count(); ++i) {
            const bool chosen = i == currentIndex();
            if (chosen != (pass == 1)) continue;
            // The tab rectangle is narrowed by 4 on each side and 2 at the bottom. The top corners
            // are then pushed out by the slant, so the tab narrows downwards.
            const QRect r = tabRect(i).adjusted(4, 0, -4, -2);
            const int slant = 4;
            QPolygon shape;
            shape << QPoint(r.left() - slant, r.top()) << QPoint(r.left(), r.bottom())
                  << QPoint(r.right(), r.bottom()) << QPoint(r.right() + slant, r.top());
            p.setPen(Qt::NoPen);
            p.setBrush(chosen ? selected_ : unselected_);
            p.drawPolygon(shape);
            // Only the two slanted sides and the bottom are outlined; the open top lets the tab
            // join the line above it.
            p.setPen(edge);
            p.drawLine(shape[0], shape[1]);
            p.drawLine(shape[1], shape[2]);
            p.drawLine(shape[2], shape[3]);
            p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                     QPalette::WindowText));
            p.drawText(r, Qt::AlignCenter, tabText(i));
        }
    }
    // The line the tabs hang from; it opens where the chosen tab joins the page above.
    p.setPen(edge);
    const int cur = currentIndex();
    // With no current tab (-1, an empty bar) the line runs the full width. Otherwise it breaks
    // exactly between the chosen tab's slanted top corners, at left-4 and right+4.
    if (cur < 0) {
        p.drawLine(0, 0, width(), 0);
    } else {
        const QRect r = tabRect(cur).adjusted(4, 0, -4, -2);
        p.drawLine(0, 0, r.left() - 4, 0);
        p.drawLine(r.right() + 4, 0, width(), 0);
    }
}
