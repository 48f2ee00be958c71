// The station core: shown object, operator commands, receivers of the modem link.
#include "station/stationcore.h"

#include "codec/decoder.h"
#include "codec/elementmeta.h"
#include "codec/encoder.h"
#include "codec/panelmodel.h"
#include "common/errors.h"
#include "common/programfolder.h"
#include "events/incomingevents.h"
#include "modem/modemrequests.h"
#include "station/phonelist.h"
#include "store/dbmanager.h"

namespace {
// The same group text the data module uses for its start and exit journal rows.
const QString kOperatorGroup = QStringLiteral("Действие оператора");
// The Link hint value LinkTarget compares against; any other value means the element leads
// nowhere.
const QString kLinkYes = QStringLiteral("да");
}  // namespace

StationCore::StationCore(DBManager& db, ModemRequests& modem, const QString& programFolder,
                         QObject* parent)
    : QObject(parent), db_(db), modem_(modem), folder_(programFolder) {
    // The store's hooks become signals, so every journal row and progress step the store reports
    // reaches the windows through the core.
    db_.OnRecentEvent = [this](const QString& line, int colour) {
        Q_EMIT journalRowAdded(line, colour);
    };
    db_.OnShowProgress = [this](int position, int maximum, const QString& caption, int delay) {
        Q_EMIT progressChanged(position, maximum, caption, delay);
    };
    // IncomingEvents shares the store, the program folder and the store's clock; its hooks are
    // filled at once, before any receiver can pass it a message.
    incoming_ = std::make_unique<IncomingEvents>(db_, folder_, db_.clock());
    BindIncomingEvents();
}

StationCore::~StationCore() {
    // Rows written after the core is gone (the exit row) have nobody to show them.
    db_.OnRecentEvent = nullptr;
    db_.OnShowProgress = nullptr;
}

void StationCore::BindIncomingEvents() {
    IncomingEvents::Hooks& h = incoming_->hooks;
    h.ShowAlarmBanner = [this] { Q_EMIT alarmRaised(); };
    h.AcknowledgeAlarm = [this] { Q_EMIT alarmAcknowledged(); };
    // The options window listening to soundRequested holds the switches.
    h.SoundEnabled = [](const QString&) { return true; };
    h.PlaySound = [this](const QString& name) { Q_EMIT soundRequested(name); };
    // A raw pointer that is null while nothing is shown; the identifiers are then empty too.
    h.ShownPanel = [this] { return shown_.model.get(); };
    h.ShownPanelIDs = [this] { return shown_.ids; };
    // Asked right after the shown panel's model was decoded.
    h.RefreshHistory = [this] {
        Q_EMIT shownValuesChanged();
        Q_EMIT historyChanged();
    };
    h.StateStored = [this](const QString& id) { Q_EMIT stateStored(id); };
    h.RefreshObjectList = [this] { Q_EMIT objectListChanged(); };
    h.SelectObjectListItem = [this](const QString& name) { Q_EMIT objectSelectionRequested(name); };
    h.ReportError = [this](const QString& text) { Q_EMIT errorReported(text); };
}

// --- Receivers ------------------------------------------------------------------------------

void StationCore::OnModemSMS(const QString& phone, const QString& date, const QString& time,
                             const QString& text) {
    try {
        incoming_->OnModemSMS(phone, date, time, text);
    } catch (const StationError& e) {
        // The operator learns why; the link learns that the message must stay in the modem.
        Q_EMIT errorReported(e.message());
        throw;
    } catch (const std::exception& e) {
        Q_EMIT errorReported(QString::fromUtf8(e.what()));
        throw;
    }
}

void StationCore::OnModemEvent(const QString& name, const QString& description,
                               const QString& phone) {
    // Nothing is caught here: whatever IncomingEvents throws for an event or a call goes to the
    // caller unreported.
    incoming_->OnModemEvent(name, description, phone);
}

void StationCore::OnModemCall(const QString& phone) {
    incoming_->OnModemCall(phone);
}

// --- Shown object ---------------------------------------------------------------------------

void StationCore::ClearShownObject() {
    // A default ShownObject drops the model, so isShown() turns false.
    shown_ = ShownObject();
    Q_EMIT shownObjectChanged();
}

void StationCore::LoadShownModel(const QString& file) {
    // Load or CollectPackIDs may throw; shown_ is written only after both succeed, so the fields
    // never mix two panels.
    auto model = std::make_shared<codec::PanelModel>(codec::PanelModel::Load(file));
    QStringList ids, counts;
    model->CollectPackIDs(ids, counts);
    shown_.model = std::move(model);
    shown_.file = file;
    shown_.ids = ids;
    shown_.idCounts = counts;
}

bool StationCore::ShowObject(const QString& objectName) {
    // The stored path is resolved as given, else inside the program folder; empty when neither
    // names a file.
    const QString file = programfolder::FindFile(
        db_.objects().GetObjectPNLXFile(db_.objects().GetObjectID(objectName)), folder_);
    // Cleared before the check, so an object without a panel file also removes the previous panel.
    shown_ = ShownObject();
    if (file.isEmpty()) {
        Q_EMIT shownObjectChanged();
        return false;
    }
    try {
        LoadShownModel(file);
        shown_.objectName = objectName;
        // One identifier per line, every line ended by CR LF, as device lists are kept.
        QString deviceList;
        // Identifiers A and B give "A\r\nB\r\n".
        for (const QString& id : shown_.ids) deviceList += id + "\r\n";
        db_.objects().SetObjectDeviceList(objectName, deviceList);
        // History needs the model and identifiers set above; with no stored state the panel keeps
        // its design values.
        const QList<StateHistoryRow> newest = History(1);
        if (!newest.isEmpty()) DecodeStatesAt(newest.first().time);
    } catch (...) {
        // Half a selection is none: the panel of the object shown before must not stay
        // under this one's name either.
        shown_ = ShownObject();
        Q_EMIT shownObjectChanged();
        throw;
    }
    Q_EMIT shownObjectChanged();
    return true;
}

QList<StateHistoryRow> StationCore::History(int limit) const {
    // No panel or no identifiers: no query and an empty list.
    if (!shown_.isShown() || shown_.ids.isEmpty()) return {};
    const StateHistoryRows history = db_.states().GetStateHistory(shown_.ids, std::nullopt, limit);
    QList<StateHistoryRow> rows;
    for (int i = 0; i < history.times.size(); ++i) {
        bool ok = false;
        // A text such as " 2 " gives icon 2; "5", text that is no number, or a missing entry give
        // 0.
        int icon = history.combinedStates.value(i).trimmed().toInt(&ok);
        if (!ok || icon < 0 || icon > 3) icon = 0;
        rows.append({history.times[i], icon});
    }
    return rows;
}

void StationCore::DecodeStatesAt(const QString& historyTime) {
    // Needs a loaded model; each caller checks isShown() first or has just loaded it.
    codec::DecodePackets(*shown_.model, db_.states().GetObjectStatesAt(historyTime, shown_.ids));
}

void StationCore::ShowStateAt(const QString& historyTime) {
    if (!shown_.isShown()) return;
    DecodeStatesAt(historyTime);
    Q_EMIT shownValuesChanged();
}

void StationCore::ShowDesignValues() {
    if (!shown_.isShown()) return;
    const QString object = shown_.objectName;
    try {
        // The new model from the same file replaces the old one, taking its decoded states and
        // unsent edits with it.
        LoadShownModel(shown_.file);
    } catch (...) {
        shown_ = ShownObject();
        Q_EMIT shownObjectChanged();
        throw;
    }
    // LoadShownModel leaves the name alone; writing it back keeps the shown object named after the
    // reload.
    shown_.objectName = object;
    Q_EMIT shownPanelReloaded();
}

void StationCore::RevertEdit(int element) {
    if (!shown_.isShown()) return;
    codec::RevertEdit(*shown_.model, element);
}

void StationCore::ClearShownNewData() {
    if (!shown_.isShown()) return;
    // One store call per identifier of the shown panel; other devices keep their markers.
    for (const QString& id : shown_.ids) db_.devices().SetDeviceNewDataType(id, 0);
}

void StationCore::ClearAllNewData() {
    db_.devices().SetAllDevicesNewDataType(0);
}

// --- Operator commands ----------------------------------------------------------------------

QString StationCore::ElementPackID(int element) const {
    if (!shown_.isShown()) return {};
    // The device identifier comes from the element's PackID hint; empty while nothing is shown.
    return shown_.model->hintValue(element, codec::keys::PackID);
}

void StationCore::RingObject(int element) {
    if (!shown_.isShown()) return;
    const QString phone = db_.devices().GetDevicePhone(ElementPackID(element));
    // The journal row is written before the modem is asked to call.
    db_.journal().AddEvent(QStringLiteral("Опрос объекта"), kOperatorGroup, shown_.objectName,
                           QString(), QString(), 0);
    modem_.VCConnect(phone);
}

QString StationCore::PrepareCommand(int element) {
    if (!shown_.isShown()) return {};
    // The element's name serves both the journal row and the match against editors' ButtonName
    // hints.
    const QString name = shown_.model->hintValue(element, codec::keys::ElementName);
    db_.journal().AddEvent(QStringLiteral("Выполнение команды \"") + name + '"', kOperatorGroup,
                           shown_.objectName, QString(), QString(), 0);
    // Encoded before the edit marks are cleared below, so the command carries what the operator
    // typed.
    const QString command = codec::EncodeCommand(*shown_.model, element);
    // With an empty name no editor is matched, so every edit mark stays.
    if (!name.isEmpty()) {
        for (const int editor : shown_.model->editedElements())
            if (shown_.model->hintValue(editor, codec::keys::ButtonName) == name)
                shown_.model->forgetEdit(editor);
    }
    return command;
}

QString StationCore::DevicePhoneOf(int element) const {
    return db_.devices().GetDevicePhone(ElementPackID(element));
}

QStringList StationCore::PhonesOf(const QStringList& objectNames) const {
    // Each identifier and each phone appears once, empty phones left out.
    return CollectPhones(db_, objectNames);
}

void StationCore::SendCommand(const QString& command, const QStringList& phones) {
    modem_.SMSSend(command, phones);
}

QString StationCore::LinkTarget(int element) const {
    // Only an element whose Link hint equals kLinkYes has a target; the object is looked up by the
    // element's device identifier.
    if (!shown_.isShown() || shown_.model->hintValue(element, codec::keys::Link) != kLinkYes)
        return {};
    return db_.objects().GetObjectNameByDevice(ElementPackID(element));
}

void StationCore::RequestBalance() {
    modem_.RefreshBalans();
}
