// Phones of a group of objects, for sending one command to many objects.
#pragma once
#include <QStringList>

class DBManager;

// The device identifiers of the named objects, each once in first-met order, then their
// phones, each once, empty ones left out.
QStringList CollectPhones(const DBManager& db, const QStringList& objectNames);
