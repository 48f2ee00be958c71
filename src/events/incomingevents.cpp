// Incoming state messages, link events and calls: from the modem link to the store and the window.
#include "events/incomingevents.h"

#include <QDebug>
#include <utility>
#include <vector>

#include "codec/decoder.h"
#include "common/errors.h"
#include "common/hextext.h"
#include "common/regional.h"
#include "modem/linkevents.h"
#include "store/dbmanager.h"
#include "store/programfiles.h"
#include "store/sqlite.h"

namespace {

const QString kStateGroup = QStringLiteral("Обновление состояния объектов");
const QString kModemGroup = QStringLiteral("Работа GSM модуля");
const QString kOperatorGroup = QStringLiteral("Действие оператора");

// Window steps wait until the store writes are committed; a rolled-back message shows nothing.
class DeferredSteps {
public:
    void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
    // Runs every step; a failing one does not keep the others from running.
    void Run(const std::function<void(const QString&)>& report) {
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

// Holds back the store's recent-events lines during the transaction and restores the hook.
class HeldRecentEvents {
public:
    HeldRecentEvents(DBManager& db, DeferredSteps& steps) : db_(db), saved_(db.OnRecentEvent) {
        if (!saved_) return;
        db_.OnRecentEvent = [this, &steps](const QString& line, int colour) {
            steps.Add([hook = saved_, line, colour] { hook(line, colour); });
        };
    }
    ~HeldRecentEvents() { db_.OnRecentEvent = saved_; }
    HeldRecentEvents(const HeldRecentEvents&) = delete;
    HeldRecentEvents& operator=(const HeldRecentEvents&) = delete;

private:
    DBManager& db_;
    std::function<void(const QString&, int)> saved_;
};

}  // namespace

IncomingEvents::IncomingEvents(DBManager& db, const QString& programFolder)
    : db_(db), folder_(programFolder) {}

QDateTime IncomingEvents::Now() const {
    return db_.Clock ? db_.Clock() : QDateTime::currentDateTime();
}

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
    if (!key.isEmpty() && taken_.contains(key)) return;

    const QString hex = AnsiToHex(text);
    codec::PacketTrailer trailer;
    codec::ReadPacketTrailer(hex, &trailer);  // too short: empty identifier, refused below
    const QString id = trailer.packId;

    DeferredSteps after;
    {
        HeldRecentEvents held(db_, after);
        sqlite::Transaction transaction(db_.Connection());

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
            Remember(key);
            after.Run(hooks.ReportError);
            return;
        }

        const QDateTime now = Now();
        const QString dateText = regional::FormatDate(now.date());
        const QString timeText = regional::FormatTime(now.time());
        const QString moment = dateText + ' ' + timeText;
        const int state = trailer.deviceState();
        db_.AddState(id, dateText, timeText, text, QString::number(state));

        if (!db_.IsNewestState(moment, id)) {
            // A message older than the newest stored state is history only.
            transaction.Commit();
            Remember(key);
            after.Run(hooks.ReportError);
            return;
        }

        if (trailer.alarm()) {
            db_.AddEvent(QStringLiteral("Обновление состояния объекта (есть аварии)"), kStateGroup,
                         QString(), QString(), id, kRed);
            if (hooks.ShowAlarmBanner) after.Add(hooks.ShowAlarmBanner);
        } else {
            db_.AddEvent(QStringLiteral("Обновление состояния объекта"), kStateGroup, QString(),
                         QString(), id, kGreen);
            after.Add([this] { PlayIfEnabled(QStringLiteral("NewData")); });
            // Asked before this device's own marker changes, as the operator would have seen.
            if (db_.AnyDeviceWithNewDataType(2) && hooks.AcknowledgeAlarm)
                after.Add(hooks.AcknowledgeAlarm);
        }
        db_.SetDeviceNewDataType(id, trailer.newDataType());
        db_.SetDeviceState(id, state);
        db_.SetDeviceSvCheckInterval(id, int(trailer.intervalSeconds()));

        if (hooks.ShownPanel) {
            after.Add([this, id, moment] {
                codec::PanelModel* panel = hooks.ShownPanel();
                const QStringList ids = hooks.ShownPanelIDs ? hooks.ShownPanelIDs() : QStringList();
                if (!panel || !ids.contains(id)) return;
                QStringList states;
                db_.GetObjectStatesAt(moment, ids, &states);
                codec::DecodePackets(*panel, states);
                if (hooks.RefreshHistory) hooks.RefreshHistory();
            });
        }
        transaction.Commit();
        Remember(key);
    }
    after.Run(hooks.ReportError);
}

void IncomingEvents::Remember(const QString& key) {
    if (key.isEmpty()) return;
    taken_.append(key);
    if (taken_.size() > kRememberedMessages) taken_.removeFirst();
}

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
    db_.AddEvent(name + description + suffix, kModemGroup, QString(), QString(), QString(),
                 LinkEventColour(name));

    if (name == linkevent::OutgoingCallDone()) {
        const QString id = db_.FindDeviceByPhone(phone, QStringLiteral("01"));
        if (!id.isEmpty() && db_.GetDeviceSvCheckInterval(id) != 0) db_.MarkDeviceChecked(id);
        db_.AddEvent(QStringLiteral("Опрос объекта выполнен успешно"), kOperatorGroup, QString(),
                     QString(), QString(), kGreen);
    } else if (name == linkevent::OutgoingCallFailed()) {
        db_.AddEvent(QStringLiteral("Опрос объекта не выполнен"), kOperatorGroup, QString(),
                     QString(), QString(), kRed);
    } else if (name == linkevent::SMSSent()) {
        db_.AddEvent(QStringLiteral("Команда отправлена и будет выполнена в ближайшее время"),
                     kOperatorGroup, QString(), QString(), QString(), kGreen);
        PlayIfEnabled(QStringLiteral("DataOut"));
    } else if (name == linkevent::SMSSendFailed()) {
        db_.AddEvent(QStringLiteral("Выполнение команды не удалось"), kOperatorGroup, QString(),
                     QString(), QString(), kRed);
    }
}

void IncomingEvents::OnModemCall(const QString& phone) {
    const QString id = db_.FindDeviceByPhone(phone, QStringLiteral("01"));
    if (id.isEmpty() || db_.GetDeviceSvCheckInterval(id) == 0) return;
    db_.MarkDeviceChecked(id);
    db_.AddEvent(QStringLiteral("Проверка связи с объектом"), QStringLiteral("Связь с объектами"),
                 QString(), QString(), id, kGreen);
}
