// Progress window F_ProgressBar: shown by long operations, closes itself when they stop calling.
#pragma once
#include <QWidget>

class QProgressBar;
class QTimer;

class TF_ProgressBar : public QWidget {
public:
    explicit TF_ProgressBar(QWidget* parent = nullptr);
    // Position, maximum, caption, and how long (ms) the window stays after this call.
    void ShowProgress(int position, int maximum, const QString& caption, int closeDelay);
    QProgressBar* bar() const { return bar_; }
    QTimer* timer() const { return timer_; }

private:
    QProgressBar* bar_;
    QTimer* timer_;
};
