// Add-object dialog: stores a new object, or closes without storing.
#include "dialogs/objectadd.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/errorbox.h"

// The base dialog receives the caption for the panel-file chooser's button; this dialog adds its
// own two buttons to the row under the grid.
TF_ObjectAdd::TF_ObjectAdd(DBManager& db, QWidget* parent)
    : ObjectForm(db, QStringLiteral("Открыть"), parent) {
    setObjectName("F_ObjectAdd");
    setWindowTitle("F_ObjectAdd");
    auto* BitBtn_ObjectAdd = new QPushButton("Добавить", this);
    BitBtn_ObjectAdd->setObjectName("BitBtn_ObjectAdd");
    BitBtn_ObjectAdd->setDefault(true);
    auto* BitBtn_Close = new QPushButton("Отменить", this);
    BitBtn_Close->setObjectName("BitBtn_Close");
    buttonRow()->addWidget(BitBtn_ObjectAdd);
    buttonRow()->addWidget(BitBtn_Close);
    connect(BitBtn_ObjectAdd, &QPushButton::clicked, this, Guarded([this] {
                // Store hands the form's current input to AddObject: a refusal is shown and the
                // dialog stays open, while success records the stored name and accepts.
                Store([this](const ObjectInput& input) { return commands().AddObject(input); });
            }));
    connect(BitBtn_Close, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_ObjectAdd::showEvent(QShowEvent* event) {
    ObjectForm::showEvent(event);
    // The fields are cleared before anything is queried, and setEnteredFile also recomputes
    // whether the scan button is enabled for the now empty path.
    setEnteredName(QString());
    setEnteredFile(QString());
    ResetDevices();
    // The parent list is first reduced to its empty top-level entry, so names from an earlier
    // showing are gone even if the guarded query below never refills it.
    FillParents({}, QString());
    RunGuarded([this] { FillParents(commands().ParentChoices(QString()), QString()); });
}
