// The icon pass: reads the tree and the registry on the UI thread in a few short steps, decides
// on its own thread, and sets the icons in slices that keep each step short.
#include "app/iconthread.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QTreeWidget>

#include "app/iconrules.h"
#include "app/objecticons.h"
#include "app/objecttree.h"
#include "common/clock.h"
#include "common/uithread.h"
#include "store/dbmanager.h"
#include "store/deviceregistry.h"
#include "store/objectregistry.h"

namespace {
// How long one step of setting icons may keep the UI thread.
constexpr qint64 kStepBudgetNs = 2'000'000;
// Devices read in one step (about a millisecond's work).
constexpr int kDevicesPerStep = 1000;
}  // namespace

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
    // 1. What the tree shows: its nodes in order with their names, and the lamp.
    QList<QTreeWidgetItem*> nodes;
    QStringList names;
    int generation = -1;
    if (!Step([&] {
            SOIThread_ObjListEnabled = tree_->isEnabled();
            if (!SOIThread_ObjListEnabled) return;
            nodes = TreeNodesInOrder(tree_);
            generation = TreeGeneration(tree_);
            names.reserve(nodes.size());
            for (const QTreeWidgetItem* node : std::as_const(nodes)) names << node->text(0);
            SOIThread_ObjCount = int(nodes.size());
            SOIThread_SvLineON = gsmRegistered_();
        }))
        return false;
    if (!SOIThread_ObjListEnabled) return true;

    // 2. The registry in a few reads (the devices a page per step), not a few lookups per
    // object and device.
    QList<ObjectRecord> objects;
    QList<DeviceStatusRecord> devices;
    QString programFolder;
    if (!Step([&] {
            objects = db_.objects().GetAllObjects();
            programFolder = db_.ProgramFolder();
        }))
        return false;
    for (bool more = true; more;) {
        if (!Step([&] {
                const QList<DeviceStatusRecord> page = db_.devices().GetDeviceStatusPage(
                    devices.isEmpty() ? 0 : devices.last().rowId, kDevicesPerStep);
                devices += page;
                more = page.size() == kDevicesPerStep;
            }))
            return false;
    }

    // 3. The decision, off the UI thread (the panel files are looked for here too).
    QList<int> icons = DecideIcons(names, objects, devices, programFolder);
    if (stop_) return false;

    // 4. The icons, a slice of nodes per step. A tree rebuilt since step 1 has new nodes:
    // they are taken afresh and matched by name, since an object's icon follows from its
    // name; a node whose name the pass did not see keeps its icon until the next pass.
    QHash<QString, int> iconOf;
    for (qsizetype n = 0; n < names.size(); ++n)
        if (!iconOf.contains(names[n])) iconOf.insert(names[n], icons[n]);
    qsizetype next = 0;
    while (next < nodes.size()) {
        if (!Step([&] {
                SOIThread_ObjListEnabled = tree_->isEnabled();
                if (!SOIThread_ObjListEnabled) return;
                if (TreeGeneration(tree_) != generation) {
                    nodes = TreeNodesInOrder(tree_);
                    generation = TreeGeneration(tree_);
                    icons.clear();
                    for (const QTreeWidgetItem* node : std::as_const(nodes))
                        icons << iconOf.value(node->text(0), -1);
                    next = 0;
                }
                QElapsedTimer busy;
                busy.start();
                for (; next < nodes.size() && busy.nsecsElapsed() < kStepBudgetNs; ++next) {
                    SOIThread_ObjIndex = int(next);
                    if (icons[next] >= 0) SetNodeIcon(nodes[next], icons[next]);
                }
            }))
            return false;
        // A rebuild under way: the remaining nodes wait for the next pass.
        if (!SOIThread_ObjListEnabled) break;
    }
    // 5. repaint
    return Step([&] {
        SOIThread_ObjListEnabled = tree_->isEnabled();
        if (SOIThread_ObjListEnabled) tree_->viewport()->update();
    });
}

QList<int> TSetObjIconThread::DecideIcons(const QStringList& names,
                                          const QList<ObjectRecord>& objects,
                                          const QList<DeviceStatusRecord>& devices,
                                          const QString& programFolder) {
    // The first object of a name and the first row of an identifier, as the single
    // lookups find them.
    QHash<QString, const ObjectRecord*> objectOf;
    for (const ObjectRecord& o : objects)
        if (!objectOf.contains(o.name)) objectOf.insert(o.name, &o);
    QHash<QString, const DeviceStatusRecord*> deviceOf;
    for (const DeviceStatusRecord& d : devices)
        if (!deviceOf.contains(d.id)) deviceOf.insert(d.id, &d);

    QHash<QString, bool> panelFound;
    static const QRegularExpression lineBreak("\r\n|\r|\n");
    const QDateTime now = clock_.Now();
    QList<int> icons;
    icons.reserve(names.size());
    for (qsizetype n = 0; n < names.size() && !stop_; ++n) {
        SOIThread_ObjIndex = int(n);
        SOIThread_ObjectNameStr = names[n];
        // A name no object bears has no devices (icon 7).
        const ObjectRecord* object = objectOf.value(names[n]);
        SOIThread_ListIDsStr = object ? object->deviceList : QString();
        const QStringList ids = SOIThread_ListIDsStr.split(lineBreak, Qt::SkipEmptyParts);
        // Only an object whose icon depends on it has its panel file looked for, and each
        // file once per pass.
        SOIThread_PnlFileExits = false;
        if (!ids.isEmpty() && SOIThread_SvLineON) {
            auto known = panelFound.constFind(object->pnlxFile);
            if (known == panelFound.constEnd())
                known = panelFound.insert(object->pnlxFile,
                                          PanelFileExists(object->pnlxFile, programFolder));
            SOIThread_PnlFileExits = known.value();
        }
        SOIThread_IconNo = DecideObjectIcon(
            ids, SOIThread_SvLineON, SOIThread_PnlFileExits,
            [&](const QString& id) -> std::optional<DeviceIconFacts> {
                SOIThread_DeviceIDStr = id;
                // A device without a row reads as state 0, interval 0, marker 0.
                DeviceIconFacts facts;
                if (const DeviceStatusRecord* d = deviceOf.value(id)) {
                    facts = {d->deviceState, SvCheckMoment(*d), d->svCheckInterval, d->newDataType};
                }
                SOIThread_DeviceStateInt = facts.deviceState;
                SOIThread_DeviceSvCheckDateTime = facts.svCheckDateTime;
                SOIThread_DeviceSvCheckInterval = facts.svCheckInterval;
                SOIThread_DeviceNewDataType = facts.newDataType;
                return facts;
            },
            now);
        icons << SOIThread_IconNo;
    }
    return icons;
}

void TSetObjIconThread::run() {
    while (!stop_) {
        RunPass();
        for (int slept = 0; slept < 2000 && !stop_; slept += 50) msleep(50);
    }
}
