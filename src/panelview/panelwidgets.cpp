// Painting and value handling of the bevelled panel, the image box, the spin editor and button.
#include "panelview/panelwidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <cmath>

#include "common/regional.h"
#include "panelview/bevel.h"

PanelBox::PanelBox(QWidget* parent) : QFrame(parent) {}

void PanelBox::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void PanelBox::setBevels(int outer, int inner, int bevelWidth, int borderWidth) {
    outer_ = outer;
    inner_ = inner;
    bevelWidth_ = bevelWidth;
    borderWidth_ = borderWidth;
    update();
}

void PanelBox::setSingleBorder(bool single) {
    single_ = single;
    update();
}

void PanelBox::setCaptionAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void PanelBox::setWordWrap(bool wrap) {
    wrap_ = wrap;
    update();
}

// Adds one bevel width for each bevel that is drawn, the border width on top, and one pixel for
// the single frame. For example, outer drawn, inner none, bevelWidth 1, borderWidth 2 and a single
// frame give 1+2+1 = 4 pixels on every side.
QRect PanelBox::clientArea() const {
    int inset = borderWidth_ + (single_ ? 1 : 0);
    if (outer_ != kBevelNone) inset += bevelWidth_;
    if (inner_ != kBevelNone) inset += bevelWidth_;
    return rect().adjusted(inset, inset, -inset, -inset);
}

// Paints in the same order clientArea() insets: the optional one-pixel grey frame, the outer
// bevel, a gap of borderWidth_, then the inner bevel. Each DrawBevel result becomes the rectangle
// for the next step, so the caption lands in what is left.
void PanelBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (autoFillBackground()) p.fillRect(rect(), palette().color(backgroundRole()));
    QRect r = rect();
    if (single_) {
        p.setPen(QColor(100, 100, 100));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    r = DrawBevel(p, r, outer_, bevelWidth_);
    r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    r = DrawBevel(p, r, inner_, bevelWidth_);
    if (caption_.isEmpty()) return;
    p.setFont(font());
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    int flags = int(alignment_);
    if (wrap_) flags |= Qt::TextWordWrap;
    // The caption keeps one pixel clear on the left and right; its alignment flags are combined
    // with TextWordWrap when wrapping is on.
    p.drawText(r.adjusted(1, 0, -1, 0), flags, caption_);
}

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {}

void ImageBox::setPlacement(bool stretch, bool center, bool proportional) {
    stretch_ = stretch;
    center_ = center;
    proportional_ = proportional;
    update();
}

// Stretch without proportional fills the box and ignores centring. Proportional only shrinks a
// picture that is too big, while stretch with proportional scales it either way, both keeping the
// aspect ratio. Example: a 200x100 picture in a 100x100 centred proportional box scales to 100x50
// at (0, 25).
QRect ImageBox::targetRect() const {
    if (image_.isNull()) return {};
    QSize s = image_.size();
    const bool shrink = proportional_ && (s.width() > width() || s.height() > height());
    if (stretch_ && !proportional_) return rect();
    if ((stretch_ && proportional_) || shrink) s.scale(size(), Qt::KeepAspectRatio);
    if (center_) return QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    return QRect(QPoint(0, 0), s);
}

void ImageBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (autoFillBackground()) p.fillRect(rect(), palette().color(backgroundRole()));
    if (image_.isNull()) return;
    // Smooth transform is off, so a scaled picture is drawn with its pixels repeated rather than
    // blended.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(targetRect(), image_);
}

// Made a child of the editor and sized to cover it. Mouse transparency and NoFocus leave clicks
// and keys to the editor, and the filter on the editor tracks its resizes.
EditMark::EditMark(QWidget* editor) : QWidget(editor) {
    setObjectName("EditMark");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(editor->rect());
    editor->installEventFilter(this);
}

// Always returns false, so the editor still handles every event it is sent, resizes included.
bool EditMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
}

void EditMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A 2-pixel pen on a rectangle inset by 1 keeps the whole stroke inside the widget.
    p.setPen(QPen(QColor(0xE0, 0x70, 0x00), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// Keyboard tracking makes valueChanged fire on every keystroke. Until configure() runs, the editor
// is integer-only with a ±1e15 range.
SpinEdit::SpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    setKeyboardTracking(true);
    setDecimals(0);
    setRange(-1e15, 1e15);
}

void SpinEdit::configure(bool floatMode, int decimals, double minValue, double maxValue) {
    // Both limits 0 mean no limits, as the spin editor has always treated them.
    const bool unlimited = minValue == 0 && maxValue == 0;
    // qMin and qMax accept limits given in either order, so 10 and 0 give the range 0..10.
    const double low = unlimited ? -1e15 : qMin(minValue, maxValue);
    const double high = unlimited ? 1e15 : qMax(minValue, maxValue);
    const int shown = qBound(0, decimals, 15);
    // Nothing changed: the text the operator may be typing stays.
    if (float_ == floatMode && decimal_ == shown && minimum() == low && maximum() == high) return;
    float_ = floatMode;
    decimal_ = shown;
    // Blocks signals so the reconfiguration emits no valueChanged. The value is read first and set
    // again, which reapplies it under the new decimals and clamps it into the new range.
    const QSignalBlocker block(this);
    const double v = value();
    setDecimals(float_ ? decimal_ : 0);
    setRange(low, high);
    setValue(v);
}

// Arrow keys, the built-in arrows and SpinButton all step through here, so each of them emits
// stepped() after the value changes.
void SpinEdit::stepBy(int steps) {
    QDoubleSpinBox::stepBy(steps);
    Q_EMIT stepped();
}

QString SpinEdit::textFromValue(double value) const {
    return regional::FloatToFixed(value, float_ ? decimal_ : 0);
}

// Text that does not parse as a number leaves the current value instead of turning it into 0.
double SpinEdit::valueFromText(const QString& text) const {
    double v = 0;
    QString t = text.trimmed();
    if (!regional::TryTextToFloat(t, &v)) return value();
    return v;
}

// An empty field or a lone sign is Intermediate so typing can go on, and a trailing decimal
// separator is dropped before parsing, so "12," is accepted mid-entry. Out-of-range numbers are
// Intermediate too: with range 10..99, typing "5" on the way to "50" is not rejected.
QValidator::State SpinEdit::validate(QString& input, int&) const {
    const QString t = input.trimmed();
    if (t.isEmpty() || t == "-" || t == "+") return QValidator::Intermediate;
    double v = 0;
    QString probe = t;
    if (probe.endsWith(regional::DecimalSeparator())) probe.chop(1);
    if (!regional::TryTextToFloat(probe, &v)) return QValidator::Invalid;
    // Integer mode refuses any decimal separator, even when the number parses.
    if (!float_ && t.contains(regional::DecimalSeparator())) return QValidator::Invalid;
    if (v < minimum() || v > maximum()) return QValidator::Intermediate;
    return QValidator::Acceptable;
}

SpinButton::SpinButton(QWidget* parent) : QWidget(parent) {}

void SpinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The top half takes height/2 and the bottom takes the rest, so a height of 21 gives 10 and
    // 11. pressed_ is 1 or 2 and matches i+1, which draws the pressed half sunken.
    const int h = height() / 2;
    const QRect top(0, 0, width(), h), bottom(0, h, width(), height() - h);
    for (int i = 0; i < 2; ++i) {
        const QRect r = i == 0 ? top : bottom;
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.state |= (pressed_ == i + 1) ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = r.adjusted(3, 2, -3, -2);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &arrow, &p, this);
    }
}

void SpinButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    // Only the left button arms a half, chosen by the press position.
    pressed_ = e->position().y() < height() / 2 ? 1 : 2;
    update();
}

// pressed_ is cleared and the button repainted before any early return. The step follows the half
// that was pressed, wherever the mouse is released.
void SpinButton::mouseReleaseEvent(QMouseEvent* e) {
    const int which = pressed_;
    pressed_ = 0;
    update();
    if (e->button() != Qt::LeftButton || which == 0) return QWidget::mouseReleaseEvent(e);
    // QPointer makes target_ null once the editor is destroyed. A disabled or missing editor is
    // not stepped, but the click signal is still emitted.
    if (target_ && target_->isEnabled()) target_->stepBy(which == 1 ? 1 : -1);
    if (which == 1)
        Q_EMIT topClicked();
    else
        Q_EMIT bottomClicked();
}

// A single "&" is dropped, including a trailing one, and "&&" becomes one "&". For example "A&&&B"
// becomes "A&B": the pair gives "&" and the third "&" is dropped.
QString StripAccelerator(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}
