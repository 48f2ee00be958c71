// The ten object status icons (26 x 20) shared by the object tree and the history list.
#pragma once
#include <QIcon>
#include <QPixmap>

// Icon 0..9 drawn to its meaning (see objicon::Icon); an index outside gives an empty pixmap.
QPixmap DrawObjectIcon(int index);
// All ten, built once.
const QIcon& ObjectIcon(int index);
