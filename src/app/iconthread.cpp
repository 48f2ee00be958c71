// The icon pass: reads and writes on the UI thread in small steps, decides on its own fields.
#include "app/iconthread.h"

#include <QRegularExpression>
#include <QTreeWidget>

#include "app/iconrules.h"
#include "app/objecticons.h"
#include "app/objecttree.h"
#include "common/clock.h"
#include "common/uithread.h"
#include "store/dbmanager.h"

TSetObjIconThread::TSetObjIconThread(QTreeWidget* tree, const DBManager& db,
                                     std::function<bool()> gsmRegistered, Clock& clock)
    : tree_(tree), db_(db), clock_(clock), gsmRegistered_(std::move(gsmRegistered)) {}

TSetObjIconThread::~TSetObjIconThread() {
    Stop();
    wait();
}

void TSetObjIconThread::Stop() {
    stop_ = true;
}

// A step that throws (a store failure) ends the pass quietly; the next pass tries again.
bool TSetObjIconThread::Step(const std::function<void()>& step) {
    if (stop_) return false;
    bool ok = true;
    const bool ran = RunOnUiThreadAndWait(
        [&] {
            try {
                step();
            } catch (...) {
                ok = false;
            }
        },
        &stop_);
    return ran && ok;
}

bool TSetObjIconThread::RunPass() {
    // The node list is taken once per pass and again only after a rebuild of the tree,
    // so no step ever touches a node that a rebuild deleted.
    QList<QTreeWidgetItem*> nodes;
    int generation = -1;
    auto freshNodes = [&] {
        if (TreeGeneration(tree_) != generation) {
            nodes = TreeNodesInOrder(tree_);
            generation = TreeGeneration(tree_);
        }
    };
    // 1. count
    if (!Step([&] {
            SOIThread_ObjListEnabled = tree_->isEnabled();
            if (!SOIThread_ObjListEnabled) return;
            freshNodes();
            SOIThread_ObjCount = nodes.size();
        }))
        return false;
    if (!SOIThread_ObjListEnabled) return true;
    static const QRegularExpression lineBreak("\r\n|\r|\n");
    for (int n = 0; n < SOIThread_ObjCount && SOIThread_ObjListEnabled; ++n) {
        SOIThread_ObjIndex = n;
        // 2. name
        if (!Step([&] {
                SOIThread_ObjListEnabled = tree_->isEnabled();
                if (!SOIThread_ObjListEnabled) return;
                freshNodes();
                SOIThread_ObjectNameStr = n < nodes.size() ? nodes[n]->text(0) : QString();
            }))
            return false;
        if (!SOIThread_ObjListEnabled) break;
        // 3. object
        if (!Step([&] {
                SOIThread_ListIDsStr = db_.objects().GetObjectDeviceList(SOIThread_ObjectNameStr);
                SOIThread_PnlFileExits = db_.objects().ObjectPNLXFileExists(SOIThread_ObjectNameStr);
                SOIThread_SvLineON = gsmRegistered_();
            }))
            return false;
        QStringList ids = SOIThread_ListIDsStr.split(lineBreak, Qt::SkipEmptyParts);
        bool cut = false;
        const QDateTime now = clock_.Now();
        SOIThread_IconNo = DecideObjectIcon(
            ids, SOIThread_SvLineON, SOIThread_PnlFileExits,
            [&](const QString& id) -> std::optional<DeviceIconFacts> {
                if (!SOIThread_ObjListEnabled) return std::nullopt;
                SOIThread_DeviceIDStr = id;
                // 4. device
                if (!Step([&] {
                        SOIThread_DeviceStateInt = db_.devices().GetDeviceState(id);
                        SOIThread_DeviceSvCheckDateTime = db_.devices().GetDeviceSvCheckDateTime(id);
                        SOIThread_DeviceSvCheckInterval = db_.devices().GetDeviceSvCheckInterval(id);
                        SOIThread_DeviceNewDataType = db_.devices().GetDeviceNewDataType(id);
                    })) {
                    cut = true;
                    return std::nullopt;
                }
                return DeviceIconFacts{SOIThread_DeviceStateInt, SOIThread_DeviceSvCheckDateTime,
                                       SOIThread_DeviceSvCheckInterval,
                                       SOIThread_DeviceNewDataType};
            },
            now);
        if (cut) return false;
        // 5. set icon
        if (!Step([&] {
                SOIThread_ObjListEnabled = tree_->isEnabled();
                if (!SOIThread_ObjListEnabled) return;
                freshNodes();
                if (n < nodes.size()) SetNodeIcon(nodes[n], SOIThread_IconNo);
            }))
            return false;
    }
    // 6. repaint
    return Step([&] {
        SOIThread_ObjListEnabled = tree_->isEnabled();
        if (SOIThread_ObjListEnabled) tree_->viewport()->update();
    });
}

void TSetObjIconThread::run() {
    while (!stop_) {
        RunPass();
        for (int slept = 0; slept < 2000 && !stop_; slept += 50) msleep(50);
    }
}
