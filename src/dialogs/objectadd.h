// Add-object dialog F_ObjectAdd: a new object with its parent, panel file and devices.
#pragma once

#include "dialogs/objectform.h"

class TF_ObjectAdd : public ObjectForm {
public:
    explicit TF_ObjectAdd(DBManager& db, QWidget* parent = nullptr);

protected:
    // Every showing starts empty, with the current objects to choose the parent from.
    void showEvent(QShowEvent* event) override;
};
