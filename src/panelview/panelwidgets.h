// Widgets for panel controls that Qt has no direct counterpart of: bevelled panels, images,
// spin editors with the toolkit's value modes, and the stand-alone spin button.
#pragma once

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QImage>
#include <QPointer>

// TPanel (and the TRxClock's base look): bevels, a border, a caption with its alignment.
class PanelBox : public QFrame {
    Q_OBJECT
public:
    explicit PanelBox(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    void setBevels(int outer, int inner, int bevelWidth, int borderWidth);
    void setSingleBorder(bool single);
    void setCaptionAlignment(Qt::Alignment alignment);
    void setWordWrap(bool wrap);
    // The area inside bevels and border: where aligned children go.
    QRect clientArea() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
    int outer_ = 2, inner_ = 0, bevelWidth_ = 1, borderWidth_ = 0;
    bool single_ = false;
    bool wrap_ = false;
    Qt::Alignment alignment_ = Qt::AlignCenter;
};

// TImage: a picture stretched, centred or proportionally scaled inside its box.
class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent = nullptr);
    void setImage(const QImage& image) {
        image_ = image;
        update();
    }
    const QImage& image() const { return image_; }
    void setPlacement(bool stretch, bool center, bool proportional);
    // Where the picture is drawn for the current size.
    QRect targetRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
    bool stretch_ = false, center_ = false, proportional_ = false;
};

// TRxSpinEdit: integer or real mode, decimals, range (0..0 means unlimited) and increment,
// shown with the regional decimal separator.
class SpinEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    bool isFloatMode() const { return float_; }
    int decimalDigits() const { return decimal_; }
    // Applies mode, decimals and range, then the value, without announcing a change.
    void configure(bool floatMode, int decimals, double minValue, double maxValue);
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;

Q_SIGNALS:
    // The arrows or the keys stepped the value (a change the operator has finished).
    void stepped();

private:
    bool float_ = false;
    int decimal_ = 2;
};

// TRxSpinButton: an up and a down half that step the spin editor it is tied to.
class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr);
    void setFocusControl(QAbstractSpinBox* target) { target_ = target; }
    QAbstractSpinBox* focusControl() const { return target_; }

Q_SIGNALS:
    void topClicked();
    void bottomClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPointer<QAbstractSpinBox> target_;
    int pressed_ = 0;  // 1 top, 2 bottom
};

// The mark of an editor whose value the operator changed and has not sent: a coloured frame
// over the editor, following its size; the editor keeps its mouse and keyboard.
class EditMark : public QWidget {
    Q_OBJECT
public:
    explicit EditMark(QWidget* editor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
};

// "&Файл" -> "Файл": the toolkit's accelerator marks are not shown; "&&" is one "&".
QString StripAccelerator(const QString& caption);
