// The receivers of the modem link's notifications: incoming state messages, link events, calls.
//
// Widget-free: what the operator sees (alarm banner, sounds, the shown panel, the history list,
// the object tree) is reached through the callbacks of Hooks, every one optional.
//
// An incoming state message is taken all-or-nothing: its store writes (the new device and
// object, the state row, the journal rows, the device fields) run in one transaction on the
// store's connection. When any of them fails the transaction is rolled back and the error is
// thrown, so the modem thread keeps the message in the modem and delivers it again later;
// nothing of the failed attempt stays stored and the window sees none of it. Window steps
// run only after the commit.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class Clock;
class DBManager;
namespace codec {
class PanelModel;
}

class IncomingEvents {
public:
    struct Hooks {
        // Show the alarm banner and start its blink and sound timer (a shown banner stays).
        std::function<void()> ShowAlarmBanner;
        // What "Принято" does: stop the blink and sound timer and hide the banner.
        std::function<void()> AcknowledgeAlarm;
        // Plays a sound by name ("Alarm", "NewData", "DataOut"); asked only when enabled.
        std::function<void(const QString& name)> PlaySound;
        // The options' sound switch for the name; unbound means every switch is off.
        std::function<bool(const QString& name)> SoundEnabled;
        // The panel on screen (nullptr when none) and its identifier list.
        std::function<codec::PanelModel*()> ShownPanel;
        std::function<QStringList()> ShownPanelIDs;
        // A state of the device was stored (also one older than its newest).
        std::function<void(const QString& deviceID)> StateStored;
        // Refills the history list of the shown object.
        std::function<void()> RefreshHistory;
        // The object tree, after an object was created for a new device.
        std::function<void()> RefreshObjectList;
        std::function<void(const QString& objectName)> SelectObjectListItem;
        // A window step that failed after the message was stored (a panel that cannot be
        // decoded): the application's error report. Unbound: a warning in the log. Such a
        // failure is not thrown, since the stored message must not be delivered again.
        std::function<void(const QString& message)> ReportError;
    };

    // The receivers date states with the store's clock, so a state row and its journal
    // row agree; the second form takes a clock of its own.
    IncomingEvents(DBManager& db, const QString& programFolder);
    IncomingEvents(DBManager& db, const QString& programFolder, Clock& clock);

    Hooks hooks;

    // Incoming SMS (OnModemSMS). Throws StationError when the message could not be stored;
    // returns normally when it was stored or deliberately rejected. A message taken before
    // (same sender, network date and time, and text) whose modem copy survived, because the
    // deletion failed or the link stopped in between, is taken again without a second row.
    void OnModemSMS(const QString& phone, const QString& date, const QString& time,
                    const QString& text);
    // Link event (OnModemEvent): the journal row, then the follow-up of the event.
    void OnModemEvent(const QString& name, const QString& description, const QString& phone);
    // Incoming voice call (OnModemCall): a call from a supervised device is its link check.
    void OnModemCall(const QString& phone);

    // Colour of a link event's journal row: green, red or black.
    static int LinkEventColour(const QString& name);

    static constexpr int kBlack = 0;
    static constexpr int kRed = 255;
    static constexpr int kGreen = 32768;

private:
    void Remember(const QString& key);
    // More than a full SIM memory, so a whole pass of redelivered copies is recognised.
    static constexpr int kRememberedMessages = 256;
    void PlayIfEnabled(const QString& name);

    DBManager& db_;
    QString folder_;
    Clock& clock_;
    QStringList taken_;  // keys of the last messages taken, oldest first
};
