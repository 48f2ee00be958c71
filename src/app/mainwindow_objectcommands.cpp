// Main window: the object commands of the menu and the top bar (add, properties, delete).
#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include "app/choicetree.h"
#include "app/errorbox.h"
#include "app/mainwindow.h"
#include "dialogs/objectadd.h"
#include "dialogs/objectconfig.h"
#include "station/objectcommands.h"
#include "station/stationcore.h"

// Connects the menu actions and the object-properties button to the add, properties and delete
// handlers, each wrapped by Guarded. The handlers open the dialogs kept in the window registry or
// check and delete through ObjectCommands on the core's database. After any change they rebuild
// the object tree, and after an add or an edit they also select the stored object.
void TF_Main::BindObjectCommands() {
    connect(findChild<QAction*>("actionAdd"), &QAction::triggered, this,
            Guarded([this] { ObjectAddClick(); }));
    connect(findChild<QAction*>("actionProperties"), &QAction::triggered, this,
            Guarded([this] { ObjectPropertiesClick(); }));
    connect(findChild<QPushButton*>("BitBtn_ObjectProp"), &QPushButton::clicked, this,
            Guarded([this] { ObjectPropertiesClick(); }));
    connect(findChild<QAction*>("actionDelete"), &QAction::triggered, this,
            Guarded([this] { ObjectDeleteClick(); }));
}

void TF_Main::ObjectAddClick() {
    // The registry can give nullptr, and then the click does nothing.
    auto* dialog = windows_.Get<TF_ObjectAdd>(StationWindow::ObjectAdd);
    if (!dialog || dialog->exec() != QDialog::Accepted) return;
    // The tree is rebuilt before the selection because FindTreeNode searches the current tree, so
    // a newly added name would not be found in the old tree and nothing would be selected.
    RefreshObjectList();
    SelectObjectListItem(dialog->storedName());
}

void TF_Main::ObjectPropertiesClick() {
    // The dialog edits the object named by the current node's first column, so there must be a
    // current node.
    const QTreeWidgetItem* node = Tree_ObjectList->currentItem();
    if (!node) {
        QMessageBox::information(this, windowTitle(), objectmessages::kNoObjectSelected);
        return;
    }
    auto* dialog = windows_.Get<TF_ObjectConfig>(StationWindow::ObjectConfig);
    if (!dialog) return;
    dialog->setObjectToEdit(node->text(0));
    if (dialog->exec() != QDialog::Accepted) return;
    RefreshObjectList();
    // This selects the name the dialog reports as stored and loads that object's panel.
    SelectObjectListItem(dialog->storedName());
}

void TF_Main::ObjectDeleteClick() {
    const QTreeWidgetItem* node = Tree_ObjectList->currentItem();
    // With no current node an empty name goes to CheckDelete, and its refusal text is what the
    // operator sees.
    const QString name = node ? node->text(0) : QString();
    ObjectCommands commands(core_.db());
    // The order is check, then confirm, then delete, so a refused object never gets a confirmation
    // question.
    const CommandResult check = commands.CheckDelete(name);
    if (!check.done()) {
        QMessageBox::information(this, windowTitle(), check.refusal);
        return;
    }
    if (QMessageBox::question(this, windowTitle(), objectmessages::kConfirmDelete.arg(name),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const CommandResult deleted = commands.DeleteObject(name);
    if (!deleted.done()) QMessageBox::information(this, windowTitle(), deleted.refusal);
    // The deleted object's panel stays on screen until another object is selected.
    RefreshObjectList();
}
