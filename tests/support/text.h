// Texts written in the test sources: Cyrillic literals are UTF-8.
#pragma once

#include <QString>

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}
