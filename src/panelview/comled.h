// The panel lamp (TComLed): a round lamp of its kind's colour, bright when on, dark when off.
#pragma once

#include <QImage>
#include <QWidget>

class ComLed : public QWidget {
    Q_OBJECT
public:
    // The lamp kinds of the stored Kind property.
    enum class Kind { Red, Green, Blue, Yellow, Purple, Bulb, Custom };

    explicit ComLed(QWidget* parent = nullptr);

    static Kind KindFromName(const QString& name);  // "lkGreenLight" -> Green; unknown -> Red

    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    bool isOn() const { return on_; }
    void setOn(bool on);
    // Pictures of a custom lamp (GlyphOn / GlyphOff); empty ones fall back to a drawn lamp.
    void setGlyphs(const QImage& on, const QImage& off);

    QColor lampColor() const;  // the colour the lamp is drawn in, for its current state
    QSize sizeHint() const override { return {25, 25}; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind kind_ = Kind::Red;
    bool on_ = false;
    QImage glyphOn_, glyphOff_;
};
