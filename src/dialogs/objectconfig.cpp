// Object properties dialog: stores the changed object; the close box stores nothing.
#include "dialogs/objectconfig.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/errorbox.h"
#include "common/errors.h"
#include "store/dbmanager.h"

TF_ObjectConfig::TF_ObjectConfig(DBManager& db, QWidget* parent)
    : ObjectForm(db, QStringLiteral("Выбрать"), parent) {
    setObjectName("F_ObjectConfig");
    setWindowTitle("F_ObjectConfig");
    auto* BitBtn_ObjectSave = new QPushButton("Сохранить", this);
    BitBtn_ObjectSave->setObjectName("BitBtn_ObjectSave");
    BitBtn_ObjectSave->setDefault(true);
    buttonRow()->addWidget(BitBtn_ObjectSave);
    connect(BitBtn_ObjectSave, &QPushButton::clicked, this, Guarded([this] {
                Store([this](const ObjectInput& input) {
                    return commands().UpdateObject(objectToEdit_, input);
                });
            }));
}

void TF_ObjectConfig::showEvent(QShowEvent* event) {
    ObjectForm::showEvent(event);
    RunGuarded([this] { Fill(); });
}

void TF_ObjectConfig::Fill() {
    setEnteredName(objectToEdit_);
    setEnteredFile(QString());
    ResetDevices();
    FillParents({}, QString());
    const ObjectCommands objects = commands();
    // Neither the object itself nor an object below it can become its parent.
    FillParents(objects.ParentChoices(objectToEdit_), objects.ParentName(objectToEdit_));
    const ObjectRegistry& registry = db().objects();
    const QString file = registry.GetObjectPNLXFile(registry.GetObjectID(objectToEdit_));
    setEnteredFile(file);
    try {
        FillDevices(file);
    } catch (const StationError&) {
        // A stored file that is no panel shows no devices; storing tells why it is refused.
    }
}
