// How the store binds the decimal texts its callers pass for integer columns.
#pragma once

#include <QString>
#include <QVariant>

// A decimal text binds as its number; anything else binds as the text itself, so it
// matches no row instead of turning into 0.
inline QVariant NumberOrText(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(value) : QVariant(text);
}
