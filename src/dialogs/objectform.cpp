// The object dialogs' shared controls: name, parent, panel file, device grid.
#include "dialogs/objectform.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/errorbox.h"
#include "common/errors.h"
#include "store/dbmanager.h"

namespace {
// The grid's columns; the first two are read from the panel and the registry.
enum Column { ColID, ColRegistered, ColPhone, ColDH, ColDL, ColRS485, ColumnCount };
// Indexed by Column, as kColumnWidths is; both arrays are sized by ColumnCount, so a new column
// needs an entry in each.
const char* const kHeaders[ColumnCount] = {"ID пакета",     "Записан в БД",  "Номер телефона",
                                           "Радиоканал DH", "Радиоканал DL", "RS485 адрес"};
const int kColumnWidths[ColumnCount] = {110, 90, 120, 100, 100, 90};
// Input() compares the Registered cell with kYes, so the text FillDevices writes there turns back
// into the same bool when the form is read.
const QString kYes = QStringLiteral("ДА");
const QString kNo = QStringLiteral("НЕТ");

// Cells made read-only lose only the ItemIsEditable flag and stay selectable; FillDevices uses
// this for the ID and Registered columns.
QTableWidgetItem* Cell(const QString& text, bool editable) {
    auto* item = new QTableWidgetItem(text);
    if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A cell that was never set has no item and reads as an empty string, not a null dereference.
QString CellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}
}  // namespace

ObjectForm::ObjectForm(DBManager& db, const QString& chooseCaption, QWidget* parent)
    : QDialog(parent), db_(db) {
    setModal(true);
    resize(640, 420);

    Edit_ObjectName = new QLineEdit(this);
    Edit_ObjectName->setObjectName("Edit_ObjectName");
    CB_ObjectsNames = new QComboBox(this);
    CB_ObjectsNames->setObjectName("CB_ObjectsNames");
    CB_ObjectsNames->setEditable(false);
    Edit_PNLXFile = new QLineEdit(this);
    Edit_PNLXFile->setObjectName("Edit_PNLXFile");
    BitBtn_OpenPNLXFile = new QPushButton(chooseCaption, this);
    BitBtn_OpenPNLXFile->setObjectName("BitBtn_OpenPNLXFile");
    BitBtn1 = new QPushButton("Сканировать PNLX файл на наличие новых ID", this);
    BitBtn1->setObjectName("BitBtn1");
    // Stays disabled until Edit_PNLXFileChange finds the entered file.
    BitBtn1->setEnabled(false);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("Название", this), 0, 0);
    fields->addWidget(Edit_ObjectName, 0, 1, 1, 2);
    fields->addWidget(new QLabel("Ветка", this), 1, 0);
    fields->addWidget(CB_ObjectsNames, 1, 1, 1, 2);
    fields->addWidget(new QLabel("Файл объекта", this), 2, 0);
    fields->addWidget(Edit_PNLXFile, 2, 1);
    fields->addWidget(BitBtn_OpenPNLXFile, 2, 2);
    fields->addWidget(BitBtn1, 3, 1, 1, 2);
    fields->setColumnStretch(1, 1);

    // Created with no rows; rows are added only by FillDevices.
    SG_DevicesParam = new QTableWidget(0, ColumnCount, this);
    SG_DevicesParam->setObjectName("SG_DevicesParam");
    for (int c = 0; c < ColumnCount; ++c) {
        SG_DevicesParam->setHorizontalHeaderItem(c, new QTableWidgetItem(kHeaders[c]));
        SG_DevicesParam->setColumnWidth(c, kColumnWidths[c]);
    }
    SG_DevicesParam->verticalHeader()->hide();
    SG_DevicesParam->horizontalHeader()->setStretchLastSection(true);
    SG_DevicesParam->setSelectionMode(QAbstractItemView::SingleSelection);
    Panel_NoDevices = new QLabel(objectmessages::kNoDevices, this);
    Panel_NoDevices->setObjectName("Panel_NoDevices");
    Panel_NoDevices->setAlignment(Qt::AlignCenter);
    Panel_NoDevices->setFrameShape(QFrame::StyledPanel);
    // The panel lies behind the grid: it shows whenever the grid is hidden.
    auto* deviceArea = new QStackedLayout;
    deviceArea->setStackingMode(QStackedLayout::StackAll);
    deviceArea->addWidget(SG_DevicesParam);
    deviceArea->addWidget(Panel_NoDevices);

    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(deviceArea, 1);
    layout->addLayout(buttons_);

    // The chooser opens in the program folder and lists only .pnlx files; it is built once and
    // reused on every click.
    OpenPnlObjDialog =
        new QFileDialog(this, QString(), db_.ProgramFolder(), QStringLiteral("PNLX File (*.pnlx)"));
    OpenPnlObjDialog->setObjectName("OpenPnlObjDialog");
    OpenPnlObjDialog->setFileMode(QFileDialog::ExistingFile);
    OpenPnlObjDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // One chooser on every desktop, reachable by its name like the other controls.
    OpenPnlObjDialog->setOption(QFileDialog::DontUseNativeDialog);

    connect(BitBtn_OpenPNLXFile, &QPushButton::clicked, this,
            Guarded([this] { OpenPNLXFileClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    // Every edit of the path, typed or set in code, re-checks whether the scan button may be used.
    connect(Edit_PNLXFile, &QLineEdit::textChanged, this,
            Guarded([this] { Edit_PNLXFileChange(); }));
    ResetDevices();
}

void ObjectForm::setEnteredName(const QString& name) {
    Edit_ObjectName->setText(name);
}

void ObjectForm::setEnteredFile(const QString& file) {
    Edit_PNLXFile->setText(file);
    // Calls the check directly, so the button state follows the new text without relying on the
    // signal.
    Edit_PNLXFileChange();
}

void ObjectForm::FillParents(const QStringList& names, const QString& current) {
    CB_ObjectsNames->clear();
    CB_ObjectsNames->addItem(QString());
    CB_ObjectsNames->addItems(names);
    // Example: names {"A","B"} with current "C": findText gives -1, qMax turns it into 0, and the
    // empty top-level entry is selected; an empty current selects index 0 directly.
    const int index = current.isEmpty() ? 0 : CB_ObjectsNames->findText(current, Qt::MatchExactly);
    CB_ObjectsNames->setCurrentIndex(qMax(index, 0));
}

void ObjectForm::ResetDevices() {
    SG_DevicesParam->setRowCount(0);
    SG_DevicesParam->hide();
    Panel_NoDevices->show();
}

void ObjectForm::FillDevices(const QString& path) {
    // The grid is reset before reading, so if ReadPanelDevices throws, the old rows are already
    // gone and the grid stays hidden.
    ResetDevices();
    const QList<DeviceRow> rows = commands().ReadPanelDevices(path);
    // A panel that names no device leaves the "no devices" panel showing.
    if (rows.isEmpty()) return;
    SG_DevicesParam->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const DeviceRow& d = rows[r];
        SG_DevicesParam->setItem(r, ColID, Cell(d.id, false));
        SG_DevicesParam->setItem(r, ColRegistered, Cell(d.registered ? kYes : kNo, false));
        SG_DevicesParam->setItem(r, ColPhone, Cell(d.phone, true));
        SG_DevicesParam->setItem(r, ColDH, Cell(d.zigBeeDH, true));
        SG_DevicesParam->setItem(r, ColDL, Cell(d.zigBeeDL, true));
        SG_DevicesParam->setItem(r, ColRS485, Cell(d.rs485Adr, true));
    }
    Panel_NoDevices->hide();
    SG_DevicesParam->show();
}

ObjectInput ObjectForm::Input() const {
    ObjectInput input;
    input.name = Edit_ObjectName->text();
    input.parentName = CB_ObjectsNames->currentText();
    input.pnlxFile = Edit_PNLXFile->text();
    // While the grid is hidden (after a reset or a failed load) the input carries no devices.
    if (SG_DevicesParam->isHidden()) return input;
    for (int r = 0; r < SG_DevicesParam->rowCount(); ++r) {
        DeviceRow row;
        row.id = CellText(SG_DevicesParam, r, ColID);
        row.registered = CellText(SG_DevicesParam, r, ColRegistered) == kYes;
        row.phone = CellText(SG_DevicesParam, r, ColPhone);
        row.zigBeeDH = CellText(SG_DevicesParam, r, ColDH);
        row.zigBeeDL = CellText(SG_DevicesParam, r, ColDL);
        row.rs485Adr = CellText(SG_DevicesParam, r, ColRS485);
        input.devices << row;
    }
    return input;
}

void ObjectForm::Store(const std::function<CommandResult(const ObjectInput&)>& command) {
    // The command gets a fresh snapshot of the fields at click time.
    const CommandResult result = command(Input());
    if (!result.done()) {
        QMessageBox::information(this, QApplication::applicationDisplayName(), result.refusal);
        return;
    }
    // storedName_ is set only on success and before accept(), so a caller reading storedName()
    // after exec() sees the name the command reported.
    storedName_ = result.name;
    accept();
}

void ObjectForm::LoadDevicesOrTell(const QString& path) {
    try {
        FillDevices(path);
    } catch (const StationError& e) {
        // Any rows from an earlier load are cleared, so Input() does not send devices of a file
        // that just failed.
        ResetDevices();
        QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                        objectmessages::kFileLoadFailed, QMessageBox::Ok, this);
        box.setInformativeText(e.message());
        box.exec();
    }
}

void ObjectForm::OpenPNLXFileClick() {
    // A cancelled chooser, or one returning no file, leaves the field and the grid as they were.
    if (OpenPnlObjDialog->exec() != QDialog::Accepted) return;
    const QString chosen = OpenPnlObjDialog->selectedFiles().value(0);
    if (chosen.isEmpty()) return;
    // The field receives the path as StoredPanelPath returns it, not the path picked in the
    // chooser; the load then uses that same path.
    const QString stored = commands().StoredPanelPath(chosen);
    setEnteredFile(stored);
    LoadDevicesOrTell(stored);
}

void ObjectForm::BitBtn1Click() {
    LoadDevicesOrTell(Edit_PNLXFile->text());
}

void ObjectForm::Edit_PNLXFileChange() {
    // Enabled only when FindPanelFile returns a non-empty result for the current text.
    BitBtn1->setEnabled(!commands().FindPanelFile(Edit_PNLXFile->text()).isEmpty());
}
