// The object dialogs and the main window's object commands on the offscreen platform with a
// real DB.ABS: adding, the file chooser, the device grid, properties, deleting, the journal.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/mainwindow.h"
#include "common/programfolder.h"
#include "dialogs/objectadd.h"
#include "dialogs/objectconfig.h"
#include "station/objectcommands.h"
#include "station/stationcore.h"
#include "store/dbmanager.h"
#include "store/sqlite.h"
#include "support/manualclock.h"
#include "support/shell.h"

namespace {

// Same fixture panel as in the command tests, copied into Objects/ of the program folder.
const QString kKnsFile = QString::fromUtf8("КНС-042[00002A5B6C7D].pnlx");
const QString kKnsStored = "Objects/" + kKnsFile;
// The panel's first device; kKnsSecondId is its second, in grid row order.
const QString kKnsId = "01002A5B6C7D";
const QString kKnsSecondId = "03002A5B6C7D";

// Texts of a combo box in order, including an empty first entry.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// Texts of one grid column, top to bottom; every row must have an item in that column, since
// item() is dereferenced without a check.
QStringList Column(const QTableWidget* grid, int column) {
    QStringList cells;
    for (int r = 0; r < grid->rowCount(); ++r) cells << grid->item(r, column)->text();
    return cells;
}

// The main window with both object dialogs registered, over a program folder holding the
// KNS panel in Objects/.
class ObjectDialogsTest : public ::testing::Test {
protected:
    // The program folder is set to the temporary folder before anything else, so stored-path
    // decisions and the window's files use it.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        programfolder::SetPath(home.path());
        QDir(home.path()).mkpath("Objects");
        ASSERT_TRUE(
            QFile::copy(QString(PANEL_FIXTURES_DIR) + '/' + kKnsFile, home.filePath(kKnsStored)));
        db = std::make_unique<DBManager>(home.path(), clock);
        // StationCore holds the database and the RecordingModem, and the main window is built on
        // the core, so they are created in this order.
        core = std::make_unique<StationCore>(*db, modem, home.path());
        main = std::make_unique<TF_Main>(*core, clock);
        // The window's settings file is kept in the temporary folder.
        main->setConfigPath(home.filePath("ProgrammConfig.ini"));
        main->setIconThreadEnabled(false);
        // Both object dialogs are registered before the window is shown, so its commands can open
        // them.
        main->windows().Register(StationWindow::ObjectAdd, new TF_ObjectAdd(*db));
        main->windows().Register(StationWindow::ObjectConfig, new TF_ObjectConfig(*db));
        db->DataModuleCreate();
        main->show();
    }
    // Resetting in this order removes the window before the core it uses and the core before the
    // database it was built on.
    void TearDown() override {
        main.reset();
        core.reset();
        db.reset();
    }

    // Writes straight to the registry, with no checks and no journal row; a parent is given by
    // name and must exist already, and no parent stores "0". The tree shows the object only after
    // RefreshObjectList.
    void AddObject(const QString& name, const QString& parent = QString(),
                   const QString& file = QString()) {
        db->objects().AddObject(name, parent.isEmpty() ? "0" : db->objects().GetObjectID(parent),
                                file, QString());
    }
    QTreeWidget* Tree() const { return Find<QTreeWidget>(main.get(), "Tree_ObjectList"); }
    // Empty when no tree item is current.
    QString Selected() const { return Tree()->currentItem() ? Tree()->currentItem()->text(0) : ""; }
    // Selecting through the window, as the operator's click would, also changes which panel the
    // core shows.
    void Select(const QString& name) { main->SelectObjectListItem(name); }
    // A main window command: a menu entry or a button of the top bar.
    void Run(const char* command) {
        // Menu entries are found as QAction by object name; any other command name is taken as a
        // top-bar button.
        if (auto* action = main->findChild<QAction*>(command))
            action->trigger();
        else
            Find<QPushButton>(main.get(), command)->click();
    }
    // Runs a command that opens a dialog, and `whileOpen` on the dialog.
    void WithDialog(const char* command, const std::function<void(QWidget*)>& whileOpen) {
        WhileModal([&] { Run(command); }, whileOpen);
    }
    // Picks `path` in the dialog's file chooser.
    static void Choose(QWidget* dialog, const QString& path) {
        // The static_cast relies on the objectName check just above; invoking accept closes the
        // chooser as if the operator pressed OK.
        WhileModal([&] { Find<QPushButton>(dialog, "BitBtn_OpenPNLXFile")->click(); },
                   [&](QWidget* chooser) {
                       ASSERT_EQ(chooser->objectName(), "OpenPnlObjDialog");
                       auto* files = static_cast<QFileDialog*>(chooser);
                       files->selectFile(path);
                       QMetaObject::invokeMethod(files, "accept");
                   });
    }
    static void Type(QWidget* dialog, const char* field, const QString& text) {
        // setText emits textChanged, which the dialogs react to, for example by enabling or
        // disabling the scan button.
        Find<QLineEdit>(dialog, field)->setText(text);
    }
    // The journal in writing order: event, group, and the object as stored with the row.
    QStringList Journal() {
        // Each row is "event|group|object ID|colour".
        QStringList rows;
        auto q = db->Connection().Prepare(
            "SELECT EventName, EventGroup, ObjectID, EventRecColor FROM main.Events ORDER BY ID");
        while (q.Step()) rows << QStringList{q.Text(0), q.Text(1), q.Text(2), q.Text(3)}.join('|');
        return rows;
    }

    QTemporaryDir home;
    // A fixed starting time, so journal rows get a known time rather than the wall clock.
    ManualClock clock{QDateTime(QDate(2026, 12, 1), QTime(8, 0, 0))};
    std::unique_ptr<DBManager> db;
    // Declared before core, so it is constructed before the core that takes a reference to it.
    RecordingModem modem;
    std::unique_ptr<StationCore> core;
    std::unique_ptr<TF_Main> main;
};

TEST_F(ObjectDialogsTest, AddWithAnEmptyOrATakenNameStoresNothing) {
    AddObject("Котельная");
    main->RefreshObjectList();
    // Set inside the dialog callback, so the test fails if the dialog never opened and the checks
    // were skipped.
    bool opened = false;
    WithDialog("actionAdd", [&](QWidget* dialog) {
        opened = true;
        EXPECT_EQ(dialog->windowTitle(), "F_ObjectAdd");
        EXPECT_EQ(Find<QPushButton>(dialog, "BitBtn_OpenPNLXFile")->text(), "Открыть");
        // The parent choices start with an empty entry, meaning no parent, and it is preselected.
        EXPECT_EQ(Items(Find<QComboBox>(dialog, "CB_ObjectsNames")),
                  (QStringList{"", "Котельная"}));
        EXPECT_EQ(Find<QComboBox>(dialog, "CB_ObjectsNames")->currentIndex(), 0);
        // With no panel file entered, the scan button is disabled and the device grid is replaced
        // by the no-devices label.
        EXPECT_FALSE(Find<QPushButton>(dialog, "BitBtn1")->isEnabled());
        EXPECT_TRUE(Find<QTableWidget>(dialog, "SG_DevicesParam")->isHidden());
        EXPECT_EQ(Find<QLabel>(dialog, "Panel_NoDevices")->text(),
                  "Объект не содержит идентификаторов оборудования");
        EXPECT_TRUE(Find<QLabel>(dialog, "Panel_NoDevices")->isVisible());
        // Empty, blank and other-case duplicate names each get the same message, and the dialog
        // stays open after each.
        for (const QString& name : {QString(), QString("  "), QString("КОТЕЛЬНАЯ")}) {
            Type(dialog, "Edit_ObjectName", name);
            EXPECT_EQ(CatchMessage([&] { Find<QPushButton>(dialog, "BitBtn_ObjectAdd")->click(); }),
                      objectmessages::kNameTaken)
                << name.toStdString();
            EXPECT_TRUE(dialog->isVisible());
        }
        Find<QPushButton>(dialog, "BitBtn_Close")->click();
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(db->objects().GetObjectNames(), QStringList{"Котельная"});
    // Nothing was added, so no add event was journalled.
    EXPECT_FALSE(Journal().join('\n').contains("Добавление объекта"));

    // The next showing starts empty again.
    WithDialog("actionAdd", [&](QWidget* dialog) {
        EXPECT_EQ(Find<QLineEdit>(dialog, "Edit_ObjectName")->text(), "");
        Find<QPushButton>(dialog, "BitBtn_Close")->click();
    });
}

TEST_F(ObjectDialogsTest, ChosenFileIsStoredRelativeInsideTheProgramFolderAndFullOutside) {
    struct Case {
        const char* name;
        QString chosen;
        QString stored;
    };
    // A panel inside the program folder is stored relative; the fixture folder lies outside home,
    // so its full path is kept.
    const Case cases[] = {
        {"inside", home.filePath(kKnsStored), kKnsStored},
        {"outside", QString(PANEL_FIXTURES_DIR) + '/' + kKnsFile,
         QString(PANEL_FIXTURES_DIR) + '/' + kKnsFile},
    };
    for (const Case& t : cases) {
        WithDialog("actionAdd", [&](QWidget* dialog) {
            Type(dialog, "Edit_ObjectName", t.name);
            // Choosing a file fills the path field and the grid at once; no scan click is made
            // here.
            Choose(dialog, t.chosen);
            EXPECT_EQ(Find<QLineEdit>(dialog, "Edit_PNLXFile")->text(), t.stored) << t.name;
            EXPECT_TRUE(Find<QPushButton>(dialog, "BitBtn1")->isEnabled()) << t.name;
            auto* grid = Find<QTableWidget>(dialog, "SG_DevicesParam");
            EXPECT_TRUE(grid->isVisible()) << t.name;
            EXPECT_EQ(Column(grid, 0), (QStringList{kKnsId, kKnsSecondId})) << t.name;
            Find<QPushButton>(dialog, "BitBtn_ObjectAdd")->click();
        });
        const QString id = db->objects().GetObjectID(t.name);
        // GetObjectID returns "0" for a name it does not find.
        ASSERT_NE(id, "0") << t.name;
        EXPECT_EQ(db->objects().GetObjectPNLXFile(id), t.stored) << t.name;
        EXPECT_EQ(db->objects().GetObjectDeviceList(t.name),
                  kKnsId + "\r\n" + kKnsSecondId + "\r\n");
        // The new object is selected and its panel shown.
        EXPECT_EQ(Selected(), t.name);
        // The core shows the new object's panel.
        EXPECT_EQ(core->shown().objectName, t.name);
    }
}

TEST_F(ObjectDialogsTest, EditedGridCellsRegisterTheDevicesWithThem) {
    // Only the second device is registered beforehand, with a phone and RS-485 address, so the
    // grid shows one unregistered and one registered row.
    db->devices().AddDevice(kKnsSecondId, "+79005550000", "", "", "4");
    QFile junk(home.filePath("Objects/junk.pnlx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no panel here");
    junk.close();
    WithDialog("actionAdd", [&](QWidget* dialog) {
        Type(dialog, "Edit_ObjectName", "КНС-42");
        auto* scan = Find<QPushButton>(dialog, "BitBtn1");
        auto* grid = Find<QTableWidget>(dialog, "SG_DevicesParam");
        // A file that is not there cannot be scanned; one that is no panel is told.
        Type(dialog, "Edit_PNLXFile", "Objects/missing.pnlx");
        EXPECT_FALSE(scan->isEnabled());
        Type(dialog, "Edit_PNLXFile", "Objects/junk.pnlx");
        ASSERT_TRUE(scan->isEnabled());
        // Scanning a non-panel shows a load error and leaves the grid hidden; adding still reaches
        // the command check and is refused with its panel-file message.
        EXPECT_EQ(CatchMessage([&] { scan->click(); }), "Ошибка при загрузке файла");
        EXPECT_TRUE(grid->isHidden());
        EXPECT_TRUE(CatchMessage([&] {
                        Find<QPushButton>(dialog, "BitBtn_ObjectAdd")->click();
                    }).startsWith("Файл «Objects/junk.pnlx» не является файлом панели объекта"));

        Type(dialog, "Edit_PNLXFile", kKnsStored);
        scan->click();
        ASSERT_TRUE(grid->isVisible());
        QStringList headers;
        for (int c = 0; c < grid->columnCount(); ++c)
            headers << grid->horizontalHeaderItem(c)->text();
        EXPECT_EQ(headers, (QStringList{"ID пакета", "Записан в БД", "Номер телефона",
                                        "Радиоканал DH", "Радиоканал DL", "RS485 адрес"}));
        // The second column reads НЕТ for an unregistered device and ДА for a registered one.
        EXPECT_EQ(Column(grid, 1), (QStringList{"НЕТ", "ДА"}));
        EXPECT_EQ(Column(grid, 2), (QStringList{"", "+79005550000"}));
        EXPECT_EQ(Column(grid, 5), (QStringList{"", "4"}));
        // Only columns 2 to 5 (phone, DH, DL, RS-485) are editable; the ID and the registered flag
        // are not.
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(bool(grid->item(0, c)->flags() & Qt::ItemIsEditable), c >= 2) << c;

        grid->item(0, 2)->setText("+79001234567");
        grid->item(0, 3)->setText("0013A200");
        grid->item(0, 4)->setText("40A1B2C3");
        grid->item(0, 5)->setText("1O");  // a letter O typed for a zero
        // The refused add leaves the first device unregistered and the dialog open for correction.
        EXPECT_EQ(CatchMessage([&] { Find<QPushButton>(dialog, "BitBtn_ObjectAdd")->click(); }),
                  "RS485 адрес «1O» устройства 01002A5B6C7D должен быть целым числом");
        EXPECT_FALSE(db->devices().DeviceExists(kKnsId));
        grid->item(0, 5)->setText("10");
        // A blank inside the phone is refused, even with the RS-485 address now valid.
        grid->item(1, 2)->setText("+7 900");
        EXPECT_TRUE(
            CatchMessage([&] {
                Find<QPushButton>(dialog, "BitBtn_ObjectAdd")->click();
            }).startsWith("Номер телефона «+7 900» устройства 03002A5B6C7D нельзя набрать"));
        grid->item(1, 2)->setText("+79005550001");
        // With every cell valid the add succeeds and the dialog closes.
        Find<QPushButton>(dialog, "BitBtn_ObjectAdd")->click();
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(db->devices().GetDevicePhone(kKnsId), "+79001234567");
    EXPECT_EQ(db->devices().GetDeviceZigBeeDH(kKnsId), "0013A200");
    EXPECT_EQ(db->devices().GetDeviceZigBeeDL(kKnsId), "40A1B2C3");
    EXPECT_EQ(db->devices().GetDeviceRS485Adr(kKnsId), "10");
    EXPECT_EQ(db->devices().GetDevicePhone(kKnsSecondId), "+79005550001");
    // The second device's RS-485 address was not edited, so the value it was registered with
    // stays.
    EXPECT_EQ(db->devices().GetDeviceRS485Adr(kKnsSecondId), "4");
}

TEST_F(ObjectDialogsTest, PropertiesPreselectTheParentAndOfferNeitherTheObjectNorItsChildren) {
    AddObject("Район");
    AddObject("КНС-42", "Район", kKnsStored);
    AddObject("Вход", "КНС-42");
    AddObject("Котельная");
    main->RefreshObjectList();
    // Both the menu entry and the top-bar button refuse when no object is selected.
    for (const char* command : {"actionProperties", "BitBtn_ObjectProp"}) {
        EXPECT_EQ(CatchMessage([&] { Run(command); }), objectmessages::kNoObjectSelected)
            << command;
    }

    Select("КНС-42");
    WithDialog("BitBtn_ObjectProp", [&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "F_ObjectConfig");
        EXPECT_EQ(Find<QPushButton>(dialog, "BitBtn_OpenPNLXFile")->text(), "Выбрать");
        EXPECT_EQ(Find<QLineEdit>(dialog, "Edit_ObjectName")->text(), "КНС-42");
        auto* parents = Find<QComboBox>(dialog, "CB_ObjectsNames");
        // The object itself and its child Вход are left out of the parent choices; the current
        // parent is preselected.
        EXPECT_EQ(Items(parents), (QStringList{"", "Район", "Котельная"}));
        EXPECT_EQ(parents->currentText(), "Район");
        EXPECT_EQ(Find<QLineEdit>(dialog, "Edit_PNLXFile")->text(), kKnsStored);
        EXPECT_EQ(Find<QTableWidget>(dialog, "SG_DevicesParam")->rowCount(), 2);
        dialog->close();  // the close box stores nothing
    });
    // Closing the window changed no name.
    EXPECT_EQ(db->objects().GetObjectNames(),
              (QStringList{"Район", "КНС-42", "Вход", "Котельная"}));

    // КНС-42 is still selected, so the menu entry opens its properties.
    WithDialog("actionProperties", [&](QWidget* dialog) {
        Type(dialog, "Edit_ObjectName", "Котельная");
        EXPECT_EQ(CatchMessage([&] { Find<QPushButton>(dialog, "BitBtn_ObjectSave")->click(); }),
                  objectmessages::kNameTaken);
        Type(dialog, "Edit_ObjectName", "КНС-42 Северная");
        // Moves the object under Котельная along with the rename.
        Find<QComboBox>(dialog, "CB_ObjectsNames")->setCurrentText("Котельная");
        Find<QPushButton>(dialog, "BitBtn_ObjectSave")->click();
    });
    EXPECT_EQ(Selected(), "КНС-42 Северная");
    // After saving, the renamed object is selected again, now under its new parent, with its child
    // Вход moved along.
    ASSERT_TRUE(Tree()->currentItem()->parent());
    EXPECT_EQ(Tree()->currentItem()->parent()->text(0), "Котельная");
    EXPECT_EQ(Tree()->currentItem()->child(0)->text(0), "Вход");
    // The shown panel follows the new name.
    EXPECT_EQ(core->shown().objectName, "КНС-42 Северная");

    // A top-level object preselects the empty entry.
    Select("Котельная");
    WithDialog("actionProperties", [&](QWidget* dialog) {
        EXPECT_EQ(Find<QComboBox>(dialog, "CB_ObjectsNames")->currentIndex(), 0);
        // КНС-42 Северная and Вход now lie below Котельная, so only Район is offered.
        EXPECT_EQ(Items(Find<QComboBox>(dialog, "CB_ObjectsNames")), (QStringList{"", "Район"}));
        dialog->close();
    });
}

TEST_F(ObjectDialogsTest, ParentWithChildrenIsKeptUntilItsLastChildIsDeleted) {
    // A registered device of the KNS panel, to show it survives its object's deletion.
    db->devices().AddDevice(kKnsId, "+79001234567", "", "", "");
    AddObject("Район");
    AddObject("КНС-42", "Район", kKnsStored);
    AddObject("Котельная", "Район");
    main->RefreshObjectList();
    // Runs the delete command and answers the message box with `answer`; the box's text is
    // returned.
    auto remove = [&](QMessageBox::StandardButton answer) {
        return CatchMessage([&] { Run("actionDelete"); }, answer);
    };
    // Nothing is selected after the refresh, so delete refuses.
    EXPECT_EQ(remove(QMessageBox::Ok), objectmessages::kNoObjectSelected);
    Select("Район");
    EXPECT_EQ(remove(QMessageBox::Ok), objectmessages::kHasChildren);

    Select("КНС-42");
    ASSERT_EQ(core->shown().objectName, "КНС-42");
    // Answering No keeps the object; only Yes deletes it.
    EXPECT_EQ(remove(QMessageBox::No), "Подтверждаете удаление объекта \"КНС-42\"");
    EXPECT_NE(db->objects().GetObjectID("КНС-42"), "0");
    EXPECT_EQ(remove(QMessageBox::Yes), "Подтверждаете удаление объекта \"КНС-42\"");
    EXPECT_EQ(db->objects().GetObjectID("КНС-42"), "0");
    // Its devices stay registered; its panel stays until another object is selected.
    EXPECT_TRUE(db->devices().DeviceExists(kKnsId));
    // The deleted object's panel stays shown until another selection replaces it.
    EXPECT_EQ(core->shown().objectName, "КНС-42");
    EXPECT_NE(main->shownPanel(), nullptr);

    Select("Район");
    // Район still has Котельная under it, so it is refused again.
    EXPECT_EQ(remove(QMessageBox::Ok), objectmessages::kHasChildren);
    Select("Котельная");
    EXPECT_EQ(remove(QMessageBox::Yes), "Подтверждаете удаление объекта \"Котельная\"");
    Select("Район");
    EXPECT_EQ(remove(QMessageBox::Yes), "Подтверждаете удаление объекта \"Район\"");
    EXPECT_TRUE(db->objects().GetObjectNames().isEmpty());
    // The tree is emptied together with the registry.
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
}

TEST_F(ObjectDialogsTest, JournalRowsFollowTheOperatorsCommandsInOrder) {
    WithDialog("actionAdd", [&](QWidget* dialog) {
        Type(dialog, "Edit_ObjectName", "Щит");
        Find<QPushButton>(dialog, "BitBtn_ObjectAdd")->click();
    });
    const QString id = db->objects().GetObjectID("Щит");
    ASSERT_NE(id, "0");
    ASSERT_EQ(Selected(), "Щит");
    WithDialog("actionProperties", [&](QWidget* dialog) {
        Type(dialog, "Edit_ObjectName", "Щит учёта");
        Find<QPushButton>(dialog, "BitBtn_ObjectSave")->click();
    });
    ASSERT_EQ(Selected(), "Щит учёта");
    CatchMessage([&] { Run("actionDelete"); }, QMessageBox::Yes);

    const QString group = "Действие оператора";
    // The start row carries object ID "0"; the add, change and delete rows all carry the same ID,
    // the rename leaving it unchanged.
    EXPECT_EQ(Journal(), (QStringList{"Запуск программы|" + group + "|0|0",
                                      "Добавление объекта|" + group + '|' + id + "|0",
                                      "Изменение свойств объекта|" + group + '|' + id + "|0",
                                      "Удаление объекта|" + group + '|' + id + "|0"}));
    // The recent-events list shows them with the object's name at the time.
    auto* events = Find<QListWidget>(main.get(), "EventsSmartList");
    ASSERT_EQ(events->count(), 4);
    EXPECT_TRUE(events->item(1)->text().endsWith("Добавление объекта [Щит]"));
    EXPECT_TRUE(events->item(2)->text().endsWith("Изменение свойств объекта [Щит учёта]"));
    // The delete row names the object as renamed, the name it had when the row was written.
    EXPECT_TRUE(events->item(3)->text().endsWith("Удаление объекта [Щит учёта]"));
}

}  // namespace
