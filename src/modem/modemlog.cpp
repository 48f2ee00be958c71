// Line and size texts of the modem exchange log.
#include "modem/modemlog.h"

#include "common/regional.h"

QString ModemLogLine(const QTime& timeOfDay, qint64 elapsedMs, const QString& data) {
    QString shown = data;
    shown.replace(QLatin1Char('\r'), QLatin1Char('.')).replace(QLatin1Char('\n'), QLatin1Char('.'));
    // A negative elapsed time shows as 0; padding only widens, so 42 gives "0042" and 12345 stays
    // "12345".
    const QString elapsed =
        QStringLiteral("%1").arg(qMax<qint64>(0, elapsedMs), 4, 10, QLatin1Char('0'));
    return regional::FormatTime(timeOfDay) + QStringLiteral("(+") + elapsed +
           QStringLiteral("мс):   ") + shown;
}

QString ModemLogSizeText(qint64 bytes) {
    // Zero and negative sizes also land here.
    if (bytes < 1000) return QStringLiteral("1 Кб");
    qint64 kb = bytes / 1000;
    const qint64 rest = bytes % 1000;
    // Exact halves go to the even neighbour: 12500 bytes gives 12, 13500 gives 14, 12501 gives 13.
    if (rest > 500 || (rest == 500 && kb % 2 == 1)) ++kb;
    return QStringLiteral("%1 Кб").arg(kb);
}
