// Modem settings as the settings window holds them and the modem thread reads them.
#pragma once

#include <QString>

struct ModemSettings {
    bool autoConnect = false;      // Connect/AutoConnect
    QString portName = "COM1";     // Connect/Port
    QString baudRate = "57600";    // Connect/BaudRate
    bool dtr = true;               // Connect/DTR
    bool rts = true;               // Connect/RTS
    QString smsMemory = "\"SM\"";  // SMS/SMSMem (hex-encoded in the file), verbatim into AT+CPMS=
    bool balanceAutoRefresh = false;  // Balans/AutoRefresh
    int balanceTimeoutMinutes = 10;   // Balans/AutoRefreshTimeOut, 1..120
    int balanceCheckMode = 0;         // Balans/CheckMode: 0 USSD command, 1 dial
    QString balanceNumber = "#105#";  // Balans/Number
    QString balanceMask = "OK";       // Balans/Mask (hex-encoded in the file)
    int balanceLength = 10;           // Balans/BLLen, 2..100
    bool logToFile = false;           // Log/ToFile
    // Longest wait for a reply's final result code before the reply counts as empty; the
    // command's usual wait only marks a reply as late.
    int replyCeilingMs = 10000;  // Connect/ReplyCeiling, 500..120000
    // USSD as modules expect it, AT+CUSD=1,"<code>",15; off: the bare AT+CUSD=1,<code>; form
    // that some old modules need.
    bool ussdQuoted = true;  // Balans/USSDQuoted
};
