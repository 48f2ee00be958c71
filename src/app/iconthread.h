// TSetObjIconThread: recomputes the object tree's status icons every 2000 ms.
#pragma once
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>

#include "store/storerecords.h"

class QTreeWidget;
class DBManager;
class Clock;

class TSetObjIconThread : public QThread {
public:
    // `gsmRegistered` reads the CL_GSMReg lamp; `clock` dates the overdue check. The tree, the
    // lamp and the store are read and the icons set in short steps run on the UI thread; the
    // decision runs on the pass's own thread.
    TSetObjIconThread(QTreeWidget* tree, const DBManager& db, std::function<bool()> gsmRegistered,
                      Clock& clock);
    ~TSetObjIconThread() override;  // stops and joins

    // Asks the loop to end after the current pass; queued steps are dropped.
    void Stop();
    // One full pass over the tree; returns false when it was cut short by Stop() or a store
    // failure.
    bool RunPass();

    // Hand-over fields, in the order the icon pass fills them.
    QString SOIThread_ObjectNameStr;
    QString SOIThread_ListIDsStr;
    bool SOIThread_PnlFileExits = false;
    bool SOIThread_SvLineON = false;
    QString SOIThread_DeviceIDStr;
    int SOIThread_DeviceStateInt = 0;
    QDateTime SOIThread_DeviceSvCheckDateTime;
    int SOIThread_DeviceSvCheckInterval = 0;
    int SOIThread_DeviceNewDataType = 0;
    int SOIThread_IconNo = 0;
    int SOIThread_ObjCount = 0;
    bool SOIThread_ObjListEnabled = false;
    int SOIThread_ObjIndex = 0;

protected:
    void run() override;

private:
    bool Step(const std::function<void()>& step);
    // The icons of the named nodes, from one read of the registry.
    QList<int> DecideIcons(const QStringList& names, const QList<ObjectRecord>& objects,
                           const QList<DeviceStatusRecord>& devices, const QString& programFolder);
    QTreeWidget* tree_;
    const DBManager& db_;
    Clock& clock_;
    std::function<bool()> gsmRegistered_;
    std::atomic<bool> stop_{false};
};
