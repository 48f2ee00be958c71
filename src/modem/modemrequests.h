// The requests the station sends to the modem link; the modem worker serves them later.
#pragma once
#include <QString>
#include <QStringList>

class ModemRequests {
public:
    virtual ~ModemRequests() = default;
    virtual void RefreshBalans() = 0;
    virtual void VCConnect(const QString& phone) = 0;
    virtual void SMSSend(const QString& data, const QStringList& phones) = 0;
};
