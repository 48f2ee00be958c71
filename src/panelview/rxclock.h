// The running clock of panels (TRxClock): the current time, refreshed every second.
#pragma once

#include <QTime>
#include <QWidget>

class QTimer;

class RxClock : public QWidget {
    Q_OBJECT
public:
    explicit RxClock(QWidget* parent = nullptr);

    void setShowSeconds(bool show);
    void setBevels(int outer, int inner);  // 0 none, 1 lowered, 2 raised
    // The text shown for a moment: "HH:mm:ss", or "HH:mm" without seconds.
    QString textFor(const QTime& time) const;
    QString text() const { return textFor(shown_); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void tick();

    QTimer* timer_;
    QTime shown_;
    bool seconds_ = true;
    int outer_ = 2, inner_ = 0;
};
