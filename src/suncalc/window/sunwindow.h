// The astronomical calendar window F_SunCalc: place, zone, season and shifts in, the day,
// month or year view out, and the visible view exported as SunCalc.html.
#pragma once

#include <QString>
#include <QWidget>

#include "suncalc/calendar.h"

class Clock;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class SunDayPicture;

class TF_SunCalc : public QWidget {
public:
    TF_SunCalc(const Clock& clock, const QString& programFolder, QWidget* parent = nullptr);

    // What a panel's calendar button does: copies the place in, sets today's date, shows
    // the window and fills the month table.
    void ShowPlace(const suncalendar::PanelPlace& place);

private:
    enum class View { Description, Day, Month, Year };

    TSunCalcParams Params() const;
    void Show(View view);
    void ShowNote(const QString& clampNote);
    void FillTable(QTableWidget* grid, const suncalendar::Table& table);
    void BitBtn1Click();  // "День"
    void BitBtn2Click();  // "Месяц"
    void BitBtn3Click();  // "Год"
    void BitBtn5Click();  // export

    const Clock& clock_;
    QString programFolder_;
    View view_ = View::Description;
    suncalendar::DayView day_;
    suncalendar::Table month_;
    suncalendar::Table year_;

    QSpinBox* SpinEdit1;
    QSpinBox* SpinEdit2;
    QComboBox* ComboBox1;
    QSpinBox* SpinEdit3;
    QSpinBox* SpinEdit4;
    QComboBox* ComboBox2;
    QComboBox* CB_Season;
    QSpinBox* SpinEdit5;
    QSpinBox* SpinEdit6;
    QSpinBox* SpinEdit7;
    QSpinBox* SpinEdit8;
    QDateEdit* DateTimePicker1;
    QLabel* clampNote_;
    QStackedWidget* views_;
    QPlainTextEdit* description_;
    SunDayPicture* picture_;
    QList<QLabel*> dayValues_;
    QPlainTextEdit* report_;
    QTableWidget* monthGrid_;
    QTableWidget* yearGrid_;
};
