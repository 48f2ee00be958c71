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

// "yyyy-MM-dd hh:mm:ss" -> day, month and the year's last `yearDigits` digits, then the time.
QString ReorderDate(const QString& stored, int yearDigits) {
    if (!IsIso(stored)) return stored;
    const QChar d = regional::DateSeparator();
    const QStringView iso(stored);
    QString out;
    out.reserve(15 + yearDigits);
    out += iso.mid(8, 2);
    out += d;
    out += iso.mid(5, 2);
    out += d;
    out += iso.mid(4 - yearDigits, yearDigits);
    out += iso.mid(10);
    return out;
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
    return ReorderDate(stored, 4);
}

QString ToHistory(const QString& stored) {
    return ReorderDate(stored, 2);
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
