// Internal pieces shared by the stream, container and text readers.
#pragma once

#include <QByteArray>
#include <QString>

#include "pnlx/component.h"

namespace pnlx {

// "Файл панели «X»: what (смещение N)"; offset -1 leaves the offset out.
QString StreamErrorText(const QString& fileName, const QString& what, qint64 offset);

// Reads the stream that starts at `begin` and may run up to `end`; *streamEnd gets the
// offset just after the root object. Offsets in messages are baseOffset + (at - begin).
Component ReadStreamRange(const QByteArray& bytes, qint64 begin, qint64 end,
                          const QString& fileName, qint64 baseOffset, qint64* streamEnd);

}  // namespace pnlx
