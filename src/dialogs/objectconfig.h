// Object properties dialog F_ObjectConfig: the name, parent, panel file and devices of the
// object selected in the tree.
#pragma once

#include "dialogs/objectform.h"

class TF_ObjectConfig : public ObjectForm {
public:
    explicit TF_ObjectConfig(DBManager& db, QWidget* parent = nullptr);

    // The object the next showing edits (the selected node's text).
    void setObjectToEdit(const QString& name) { objectToEdit_ = name; }
    QString objectToEdit() const { return objectToEdit_; }

protected:
    // Every showing reads the object afresh.
    void showEvent(QShowEvent* event) override;

private:
    void Fill();

    QString objectToEdit_;
};
