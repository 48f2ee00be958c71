// System log window F_SystemLog with its two filter windows (event groups, objects).
#pragma once

#include <QList>
#include <QWidget>

#include "store/storerecords.h"

class QDateEdit;
class QListWidget;
class QTimer;
class StationCore;
class SystemLogTable;

// A filter window: one check list; its check marks are the filter of the next reload.
class TF_SystemLogCheckList : public QWidget {
public:
    void setEntries(const QList<CheckEntry>& entries);
    QList<CheckEntry> entries() const;

protected:
    TF_SystemLogCheckList(const QString& name, const QString& caption, QSize clientSize,
                          QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    QListWidget* CheckListBox1;
    bool placed_ = false;
};

// The journal's event groups.
class TF_SystemLog_CheckGroup : public TF_SystemLogCheckList {
public:
    explicit TF_SystemLog_CheckGroup(QWidget* parent = nullptr);
};

// The journal's objects, "[ОБЪЕКТ ОТСУТСТВУЕТ]" for rows without one.
class TF_SystemLog_CheckObjects : public TF_SystemLogCheckList {
public:
    explicit TF_SystemLog_CheckObjects(QWidget* parent = nullptr);
};

// The journal of a period, each row in its colour; reloads on demand and exports its rows
// as Reports/SystemLog.html, which then opens in the desktop's browser. Showing it lists
// the last eight days with every group and object, 200 ms later so that it paints first.
class TF_SystemLog : public QWidget {
public:
    TF_SystemLog(StationCore& core, TF_SystemLog_CheckGroup& groups,
                 TF_SystemLog_CheckObjects& objects, QWidget* parent = nullptr);

    // Empties every cell and writes the column titles; the row count stays.
    void ResetSG();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Timer_OnShowActionTimer();
    void BitBtn1Click();  // "Обновить"
    void BitBtn4Click();  // "Экспорт в HTML"

    StationCore& core_;
    TF_SystemLog_CheckGroup& groups_;
    TF_SystemLog_CheckObjects& objects_;
    SystemLogTable* table_;
    QDateEdit* FirstDate;
    QDateEdit* LastDate;
    QTimer* Timer_OnShowAction;
    bool placed_ = false;
};
