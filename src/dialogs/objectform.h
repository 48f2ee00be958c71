// What the two object dialogs share: the name, the parent ("Ветка"), the panel file with its
// chooser, and the grid of the devices the panel names.
#pragma once

#include <QDialog>
#include <functional>

#include "station/objectcommands.h"

class QComboBox;
class QFileDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class ObjectForm : public QDialog {
public:
    // The name the object was stored under when the dialog closed by storing it.
    QString storedName() const { return storedName_; }

protected:
    // `chooseCaption` is the caption of the chooser's button.
    ObjectForm(DBManager& db, const QString& chooseCaption, QWidget* parent);

    ObjectCommands commands() const { return ObjectCommands(db_); }
    DBManager& db() const { return db_; }
    // The row of buttons under the grid, for the dialog's own buttons.
    QHBoxLayout* buttonRow() const { return buttons_; }

    void setEnteredName(const QString& name);
    void setEnteredFile(const QString& file);
    // "Ветка": an empty entry (top level), then `names`; `current` selected when listed.
    void FillParents(const QStringList& names, const QString& current);
    // The grid emptied and hidden; the panel behind it says the object names no device.
    void ResetDevices();
    // The grid filled from a panel file, shown when the file names a device. StationError
    // when the file is not a panel (the grid then stays hidden).
    void FillDevices(const QString& path);
    // What the operator entered, the grid's rows included while it is shown.
    ObjectInput Input() const;
    // Runs the storing command: a refusal is told and the dialog stays open; once stored,
    // the dialog closes.
    void Store(const std::function<CommandResult(const ObjectInput&)>& command);

private:
    void OpenPNLXFileClick();
    void BitBtn1Click();
    void Edit_PNLXFileChange();
    // FillDevices, telling the operator when the file could not be loaded.
    void LoadDevicesOrTell(const QString& path);

    DBManager& db_;
    QString storedName_;
    QLineEdit* Edit_ObjectName;
    QComboBox* CB_ObjectsNames;
    QLineEdit* Edit_PNLXFile;
    QPushButton* BitBtn_OpenPNLXFile;
    QPushButton* BitBtn1;
    QTableWidget* SG_DevicesParam;
    QLabel* Panel_NoDevices;
    QFileDialog* OpenPnlObjDialog;
    QHBoxLayout* buttons_;
};
