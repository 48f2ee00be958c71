// Conversions between the regional date-time texts and the stored ISO 8601 form.
#include "store/storetime.h"

#include "common/errors.h"
#include "common/regional.h"

namespace storetime {

namespace {

// "YYYY-MM-DD HH:MM:SS": checked by shape so history listings of many rows can slice it.
bool IsIso(const QString& s) {
    if (s.size() != 19) return false;
    for (int i = 0; i < 19; ++i) {
        const QChar c = s[i];
        switch (i) {
            case 4:
            case 7:
                if (c != '-') return false;
                break;
            case 10:
                if (c != ' ') return false;
                break;
            case 13:
            case 16:
                if (c != ':') return false;
                break;
            default:
                if (c < '0' || c > '9') return false;
        }
    }
    return true;
}

}  // namespace

QString ToStored(const QString& regionalText) {
    QDateTime moment;
    if (!regional::ParseDateTime(regionalText, &moment))
        throw StationError(QString("Неверная дата или время: \"%1\"").arg(regionalText));
    return ToStored(moment);
}

QString ToStored(const QDateTime& moment) {
    return moment.toString("yyyy-MM-dd HH:mm:ss");
}

QString ToRegional(const QString& stored) {
    if (!IsIso(stored)) return stored;
    const QChar d = regional::DateSeparator();
    QString out;
    out.reserve(19);
    out += QStringView(stored).mid(8, 2);
    out += d;
    out += QStringView(stored).mid(5, 2);
    out += d;
    out += QStringView(stored).mid(0, 4);
    out += QStringView(stored).mid(10);
    return out;
}

QString ToHistory(const QString& stored) {
    if (!IsIso(stored)) return stored;
    const QChar d = regional::DateSeparator();
    QString out;
    out.reserve(17);
    out += QStringView(stored).mid(8, 2);
    out += d;
    out += QStringView(stored).mid(5, 2);
    out += d;
    out += QStringView(stored).mid(2, 2);
    out += QStringView(stored).mid(10);
    return out;
}

QDateTime ToDateTime(const QString& stored) {
    if (!IsIso(stored)) return Zero();
    const QDateTime moment = QDateTime::fromString(stored, "yyyy-MM-dd HH:mm:ss");
    return moment.isValid() ? moment : Zero();
}

QDateTime Zero() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

}  // namespace storetime
