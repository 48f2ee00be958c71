// The widget-free station core: the shown object, the operator's commands and the receivers of
// the modem link, with the notifications several windows listen to as Qt signals.
//
// Windows read controls, call the core and show what its signals report. Store, decoding and
// file errors are thrown to the caller (a window's guarded entry point shows them); the core's
// slots and store hooks never let an exception reach the event loop.
#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class DBManager;
class IncomingEvents;
class ModemRequests;
namespace codec {
class PanelModel;
}

// One row of an object's state history: the time as "dd.MM.yy hh:mm:ss" and the combined
// state icon (0..3) of the panel's devices at that moment.
struct StateHistoryRow {
    QString time;
    int icon = 0;
};

// The object whose panel is on screen: its panel model, the file it came from, the panel's
// device identifiers with the number of elements per identifier, and the object's name.
struct ShownObject {
    std::shared_ptr<codec::PanelModel> model;
    QString file;
    QStringList ids;
    QStringList idCounts;
    QString objectName;

    bool isShown() const { return model != nullptr; }
};

class StationCore : public QObject {
    Q_OBJECT

public:
    StationCore(DBManager& db, ModemRequests& modem, const QString& programFolder,
                QObject* parent = nullptr);
    ~StationCore() override;

    DBManager& db() const { return db_; }
    IncomingEvents& incoming() const { return *incoming_; }

    // --- Receivers of the modem link (UI thread, the worker waits) ---
    // A state message that could not be stored is reported and thrown, so the link keeps it
    // in the modem and delivers it again.
    void OnModemSMS(const QString& phone, const QString& date, const QString& time,
                    const QString& text);
    void OnModemEvent(const QString& name, const QString& description, const QString& phone);
    void OnModemCall(const QString& phone);

    // --- The shown object ---
    const ShownObject& shown() const { return shown_; }
    // Loads the named object's panel and fills it from the newest stored states; the device
    // list of the object is brought in line with the panel's identifiers. False when the
    // object has no panel file (nothing is shown then); a file that cannot be read throws,
    // leaving nothing shown.
    bool ShowObject(const QString& objectName);
    void ClearShownObject();
    // The shown object's history, newest first, at most `limit` rows.
    QList<StateHistoryRow> History(int limit) const;
    // Fills the shown panel with the states its devices had at a history time.
    void ShowStateAt(const QString& historyTime);
    // Reloads the shown panel as designed (the history's root row).
    void ShowDesignValues();
    // Takes back the operator's unsent edit of an editor of the shown panel.
    void RevertEdit(int element);
    // The new-data markers: of the shown object's devices, and of every device.
    void ClearShownNewData();
    void ClearAllNewData();

    // --- The operator's commands on the shown panel ---
    // "Опрос объекта": the journal row, then a call to the element's device.
    void RingObject(int element);
    // The journal row "Выполнение команды ..." and the command text built from the panel's
    // editors (the caller has put what the operator typed into the model). The button's
    // editors lose their edit marks: their values have gone out with the command.
    QString PrepareCommand(int element);
    // The phone of the element's device, and the phones of a group of objects.
    QString DevicePhoneOf(int element) const;
    QStringList PhonesOf(const QStringList& objectNames) const;
    void SendCommand(const QString& command, const QStringList& phones);
    // The object a link element leads to; empty when the element is no link.
    QString LinkTarget(int element) const;
    void RequestBalance();

Q_SIGNALS:
    // A journal row for the recent-events list.
    void journalRowAdded(const QString& line, int colour);
    // Objects were added, renamed or deleted: the tree must be rebuilt.
    void objectListChanged();
    // A newly created object wants to be selected in the tree.
    void objectSelectionRequested(const QString& name);
    // A panel was loaded or cleared.
    void shownObjectChanged();
    // The shown panel was reloaded as designed; the history stays.
    void shownPanelReloaded();
    // The shown panel's values changed (decoded states).
    void shownValuesChanged();
    // A state of the device arrived and was stored.
    void stateStored(const QString& deviceID);
    // The shown object's history has new rows.
    void historyChanged();
    void alarmRaised();
    void alarmAcknowledged();
    // A notification sound; the options decide whether it plays.
    void soundRequested(const QString& name);
    // A failure after the operation itself went through (a stored message that could not be
    // shown): for the error box.
    void errorReported(const QString& text);
    // The progress window: position, maximum, caption, close delay in ms.
    void progressChanged(int position, int maximum, const QString& caption, int closeDelay);

private:
    void BindIncomingEvents();
    void LoadShownModel(const QString& file);
    void DecodeStatesAt(const QString& historyTime);
    QString ElementPackID(int element) const;

    DBManager& db_;
    ModemRequests& modem_;
    QString folder_;
    std::unique_ptr<IncomingEvents> incoming_;
    ShownObject shown_;
};
