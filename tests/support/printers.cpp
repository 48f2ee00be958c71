// GoogleTest printers for Qt values.
#include "support/printers.h"

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
