// GoogleTest printers for Qt values: failures show the texts, not their bytes.
#pragma once

#include <QString>
#include <ostream>

// Found by argument-dependent lookup, so it lives beside QString in the global namespace.
void PrintTo(const QString& text, std::ostream* os);
