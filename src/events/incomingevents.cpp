// Incoming state messages, link events and calls: from the modem link to the store and the window.
#include "events/incomingevents.h"

#include <QDebug>
#include <utility>
#include <vector>

#include "codec/decoder.h"
#include "common/clock.h"
#include "common/errors.h"
#include "common/hextext.h"
#include "common/regional.h"
#include "modem/linkevents.h"
#include "store/dbmanager.h"
#include "store/programfiles.h"

namespace {

// Journal groups: object state rows, link event rows, and the operator's outcome rows for calls
// and commands.
const QString kStateGroup = QStringLiteral("Обновление состояния объектов");
const QString kModemGroup = QStringLiteral("Работа GSM модуля");
const QString kOperatorGroup = QStringLiteral("Действие оператора");

// Window steps wait until the store writes are committed; a rolled-back message shows nothing.
class DeferredSteps {
public:
    void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
    // Runs every step; a failing one does not keep the others from running.
    void Run(const std::function<void(const QString&)>& report) {
        // Runs steps in the order added; a StationError or std::exception from one is reported and
        // the next step still runs.
        for (const auto& step : steps_) {
            try {
                step();
            } catch (const StationError& e) {
                Report(report, e.message());
            } catch (const std::exception& e) {
                Report(report, QString::fromUtf8(e.what()));
            }
        }
        steps_.clear();
    }

private:
    static void Report(const std::function<void(const QString&)>& report, const QString& text) {
        if (report)
            report(text);
        else
            qWarning().noquote() << text;
    }
    std::vector<std::function<void()>> steps_;
};

// Holds back the store's recent-events lines and object list changes during the
// transaction, as steps in their order, and restores the hooks.
class HeldStoreHooks {
public:
    // Only bound hooks are replaced, so an unbound one stays unbound. The wrappers capture this
    // and the step list by reference, which is why the destructor must put the saved hooks back.
    HeldStoreHooks(DBManager& db, DeferredSteps& steps)
        : db_(db), recentEvent_(db.OnRecentEvent), objectListChanged_(db.OnObjectListChanged) {
        if (recentEvent_) {
            db_.OnRecentEvent = [this, &steps](const QString& line, int colour) {
                // The step copies the saved hook and the line's text and colour, so it still works
                // after this holder is gone.
                steps.Add([hook = recentEvent_, line, colour] { hook(line, colour); });
            };
        }
        if (objectListChanged_)
            db_.OnObjectListChanged = [this, &steps] { steps.Add(objectListChanged_); };
    }
    // Runs on every exit from the scope, a thrown store error included, so the store never keeps
    // wrappers that point into a destroyed holder.
    ~HeldStoreHooks() {
        db_.OnRecentEvent = recentEvent_;
        db_.OnObjectListChanged = objectListChanged_;
    }
    HeldStoreHooks(const HeldStoreHooks&) = delete;
    HeldStoreHooks& operator=(const HeldStoreHooks&) = delete;

private:
    DBManager& db_;
    std::function<void(const QString&, int)> recentEvent_;
    std::function<void()> objectListChanged_;
};

}  // namespace

IncomingEvents::IncomingEvents(DBManager& db, const QString& programFolder)
    : IncomingEvents(db, programFolder, db.clock()) {}

IncomingEvents::IncomingEvents(DBManager& db, const QString& programFolder, Clock& clock)
    : db_(db), folder_(programFolder), clock_(clock) {}

// Plays only when both hooks are bound and the switch allows this name.
void IncomingEvents::PlayIfEnabled(const QString& name) {
    if (hooks.PlaySound && hooks.SoundEnabled && hooks.SoundEnabled(name)) hooks.PlaySound(name);
}

void IncomingEvents::OnModemSMS(const QString& phone, const QString& date, const QString& time,
                                const QString& text) {
    // The station's own clock dates a state; the network's stamp only identifies the message.
    if (phone.isEmpty() || text.isEmpty()) return;
    // The network's time stamp tells a redelivered copy from a new message of equal text.
    const QString key = date.isEmpty() || time.isEmpty()
                            ? QString()
                            : phone + QChar(1) + date + QChar(1) + time + QChar(1) + text;
    // The key joins the fields with QChar(1), so date "1" with time "23" cannot match date "12"
    // with time "3". A message without a network date or time has an empty key and is never
    // recognised as a copy.
    if (!key.isEmpty() && taken_.contains(key)) return;

    const QString hex = AnsiToHex(text);
    codec::PacketTrailer trailer;
    codec::ReadPacketTrailer(hex, &trailer);  // too short: empty identifier, refused below
    const QString id = trailer.packId;

    // Outlives the holder and the transaction. A store write that throws leaves before Run, so
    // every queued window step is dropped.
    DeferredSteps after;
    {
        // Constructed before the transaction and so destroyed after it: the store's hooks stay
        // held for the transaction's whole life.
        HeldStoreHooks held(db_, after);
        DBManager::Transaction transaction(db_);

        // Tree refresh and selection caused by registering a new device are queued too, with the
        // object name copied into the step.
        programfiles::RegisterHooks registerHooks;
        if (hooks.RefreshObjectList)
            registerHooks.RefreshObjectList = [&] { after.Add(hooks.RefreshObjectList); };
        if (hooks.SelectObjectListItem)
            registerHooks.SelectObjectListItem = [&](const QString& name) {
                after.Add([this, name] { hooks.SelectObjectListItem(name); });
            };
        if (!programfiles::RegisterDevice(db_, folder_, id, phone, registerHooks)) {
            // Rejected on purpose: only the failure row is kept, and the message is taken.
            transaction.Commit();
            // Remembered only after the commit returned, so a commit that throws leaves the key
            // free and a copy delivered again is not refused as taken.
            Remember(key);
            after.Run(hooks.ReportError);
            return;
        }

        // One clock reading dates the state row and gives the moment that is compared and decoded
        // below.
        const QDateTime now = clock_.Now();
        const QString dateText = regional::FormatDate(now.date());
        const QString timeText = regional::FormatTime(now.time());
        const QString moment = dateText + ' ' + timeText;
        const int state = trailer.deviceState();
        db_.states().AddState(id, dateText, timeText, text, QString::number(state));
        if (hooks.StateStored) after.Add([this, id] { hooks.StateStored(id); });

        if (!db_.states().IsNewestState(moment, id)) {
            // A message older than the newest stored state is history only.
            transaction.Commit();
            Remember(key);
            after.Run(hooks.ReportError);
            return;
        }

        // The alarm bit picks a red row and the banner, or a green row, the NewData sound and
        // perhaps an acknowledgement.
        if (trailer.alarm()) {
            db_.journal().AddEvent(QStringLiteral("Обновление состояния объекта (есть аварии)"),
                                   kStateGroup, QString(), QString(), id, kRed);
            if (hooks.ShowAlarmBanner) after.Add(hooks.ShowAlarmBanner);
        } else {
            db_.journal().AddEvent(QStringLiteral("Обновление состояния объекта"), kStateGroup,
                                   QString(), QString(), id, kGreen);
            after.Add([this] { PlayIfEnabled(QStringLiteral("NewData")); });
            // Asked before this device's own marker changes, as the operator would have seen.
            if (db_.devices().AnyDeviceWithNewDataType(2) && hooks.AcknowledgeAlarm)
                after.Add(hooks.AcknowledgeAlarm);
        }
        // Written on both branches, after the check above has seen the old markers.
        db_.devices().SetDeviceNewDataType(id, trailer.newDataType());
        db_.devices().SetDeviceState(id, state);
        db_.devices().SetDeviceSvCheckInterval(id, int(trailer.intervalSeconds()));

        // Panel and identifiers are asked for when the step runs, after the commit, so it acts on
        // the panel on screen at that point and does nothing unless this device is among its
        // identifiers; history is refilled only after decoding.
        if (hooks.ShownPanel) {
            after.Add([this, id, moment] {
                codec::PanelModel* panel = hooks.ShownPanel();
                const QStringList ids = hooks.ShownPanelIDs ? hooks.ShownPanelIDs() : QStringList();
                if (!panel || !ids.contains(id)) return;
                codec::DecodePackets(*panel, db_.states().GetObjectStatesAt(moment, ids));
                if (hooks.RefreshHistory) hooks.RefreshHistory();
            });
        }
        transaction.Commit();
        Remember(key);
    }
    // Runs after the hooks are restored, so a step whose store call fires a hook reaches the
    // window directly rather than growing the list being run.
    after.Run(hooks.ReportError);
}

// Keeps the newest kRememberedMessages keys: with 256, taking the 257th drops the oldest. An empty
// key is not kept.
void IncomingEvents::Remember(const QString& key) {
    if (key.isEmpty()) return;
    taken_.append(key);
    if (taken_.size() > kRememberedMessages) taken_.removeFirst();
}

// Connection, registration and a good balance check are green, their failures red; every other
// name, a busy port or an incoming SMS among them, is black.
int IncomingEvents::LinkEventColour(const QString& name) {
    if (name == linkevent::ModemConnected() || name == linkevent::Registered() ||
        name == linkevent::BalansChecked())
        return kGreen;
    if (name == linkevent::ModemLost() || name == linkevent::NotRegistered() ||
        name == linkevent::BalansFailed())
        return kRed;
    return kBlack;
}

void IncomingEvents::OnModemEvent(const QString& name, const QString& description,
                                  const QString& phone) {
    const QString suffix = phone.isEmpty() ? QString() : " (" + phone + ")";
    db_.journal().AddEvent(name + description + suffix, kModemGroup, QString(), QString(),
                           QString(), LinkEventColour(name));

    // A finished outgoing call is the link check of the device with this phone when its check
    // interval is not 0; the success row is written even when no device matches.
    if (name == linkevent::OutgoingCallDone()) {
        const QString id = db_.devices().FindDeviceByPhone(phone, QStringLiteral("01"));
        if (!id.isEmpty() && db_.devices().GetDeviceSvCheckInterval(id) != 0)
            db_.devices().MarkDeviceChecked(id);
        db_.journal().AddEvent(QStringLiteral("Опрос объекта выполнен успешно"), kOperatorGroup,
                               QString(), QString(), QString(), kGreen);
    } else if (name == linkevent::OutgoingCallFailed()) {
        db_.journal().AddEvent(QStringLiteral("Опрос объекта не выполнен"), kOperatorGroup,
                               QString(), QString(), QString(), kRed);
    } else if (name == linkevent::SMSSent()) {
        db_.journal().AddEvent(
            QStringLiteral("Команда отправлена и будет выполнена в ближайшее время"),
            kOperatorGroup, QString(), QString(), QString(), kGreen);
        PlayIfEnabled(QStringLiteral("DataOut"));
    } else if (name == linkevent::SMSSendFailed()) {
        db_.journal().AddEvent(QStringLiteral("Выполнение команды не удалось"), kOperatorGroup,
                               QString(), QString(), QString(), kRed);
    }
}

// Calls from a phone with no device, or from a device whose check interval is 0, change nothing
// and leave no row here.
void IncomingEvents::OnModemCall(const QString& phone) {
    const QString id = db_.devices().FindDeviceByPhone(phone, QStringLiteral("01"));
    if (id.isEmpty() || db_.devices().GetDeviceSvCheckInterval(id) == 0) return;
    db_.devices().MarkDeviceChecked(id);
    db_.journal().AddEvent(QStringLiteral("Проверка связи с объектом"),
                           QStringLiteral("Связь с объектами"), QString(), QString(), id, kGreen);
}
