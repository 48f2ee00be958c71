// Main window: object tree, panel loading and placement, history list, panel actions.
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include "app/iconrules.h"
#include "app/mainwindow.h"
#include "app/modemlink.h"
#include "app/objecticons.h"
#include "app/objecttree.h"
#include "app/panelform.h"
#include "app/panelplacement.h"
#include "app/phonelist.h"
#include "app/stationstore.h"
#include "app/statuslamp.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/panelmodel.h"
#include "common/programfolder.h"
#include "common/regional.h"
#include "dialogs/dataeditor.h"
#include "dialogs/senddataconfig.h"
#include "panelview/panelview.h"

// --- Object tree -------------------------------------------------------------------------

void TF_Main::RefreshObjectList() {
    if (!store_) return;
    BuildObjectTree(Tree_ObjectList, store_->GetObjectNames(), store_->GetParentNames());
}

void TF_Main::SelectObjectListItem(const QString& itemName) {
    if (QTreeWidgetItem* node = FindTreeNode(Tree_ObjectList, itemName)) {
        if (Tree_ObjectList->currentItem() == node)
            Tree_ObjectListChange(node);
        else
            Tree_ObjectList->setCurrentItem(node);
    }
}

QStringList TF_Main::GetTreeNames(QTreeWidgetItem* node, bool subOrParent, bool addOwner) const {
    return ::GetTreeNames(node, subOrParent, addOwner);
}

void TF_Main::Timer_ObjectSelectTimer() {
    if (pendingJumpName_.isEmpty()) return;
    const QString name = pendingJumpName_;
    pendingJumpName_.clear();
    SelectObjectListItem(name);
}

void TF_Main::Tree_ObjectListChange(QTreeWidgetItem* node) {
    Timer_NewDataClear->stop();
    if (!node || !Tree_ObjectList->isEnabled() || !store_) return;
    const QString file = store_->GetObjectPNLXFile(store_->GetObjectID(node->text(0)));
    try {
        LoadPNLXForm(file, PNLXWindow, true);
    } catch (...) {
        // An unreadable file: the error goes to the operator, and the history of the
        // object shown before must not stay under this one.
        Tree_HistoryList->clear();
        throw;
    }
    FillHistoryList();
    if (!shownPanel_) {
        Tree_HistoryList->clear();
        return;
    }
    // One identifier per line, every line ended by CR LF, as device lists are kept.
    QString deviceList;
    for (const QString& id : panelIds_) deviceList += id + "\r\n";
    store_->SetObjectDeviceList(node->text(0), deviceList);
    if (Tree_HistoryList->topLevelItemCount() > 0 &&
        Tree_HistoryList->topLevelItem(0)->childCount() > 0) {
        const QString newest = Tree_HistoryList->topLevelItem(0)->child(0)->text(0);
        DecodeIntoShownPanel(store_->GetObjectStatesAt(newest, panelIds_));
    }
    const int icon = NodeIcon(node);
    if (icon == objicon::NewData || icon == objicon::NewDataAlarm) Timer_NewDataClear->start();
}

// --- Loading and placing panels ----------------------------------------------------------

void TF_Main::ClearShownPanel() {
    if (shownPanel_) {
        shownPanel_->close();
        shownPanel_->deleteLater();
    }
    shownPanel_ = nullptr;
    shownPanelFile_.clear();
    panelIds_.clear();
    panelIdCounts_.clear();
    shownObjectName_.clear();
}

PanelForm* TF_Main::LoadPNLXForm(const QString& file, QWidget* parent, bool visible) {
    if (loading_) return nullptr;
    loading_ = true;
    // The flag is cleared however the load ends, so a failed file leaves later loads working.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{loading_};

    if (visible && shownPanel_ && shownPanel_->parentWidget() == parent) ClearShownPanel();
    QString found;
    const QString asGiven = QString(file).replace('\\', '/');
    if (!file.isEmpty() && QFileInfo(asGiven).isFile())
        found = asGiven;
    else if (!file.isEmpty() && QFileInfo(programfolder::FilePath(asGiven)).isFile())
        found = programfolder::FilePath(asGiven);
    if (found.isEmpty()) return nullptr;
    QCoreApplication::processEvents();

    PanelForm* form =
        PanelForm::Load(found, parent, [this](PanelEvent& e) { HandlePanelEvent(e); });
    const QPoint at = MoveFormCenter(form->geometry(), PNLXWindow->size(), lastArea_);
    form->move(at);
    form->setVisible(visible);
    if (visible) {
        shownPanel_ = form;
        shownPanelFile_ = found;
        panelIds_.clear();
        panelIdCounts_.clear();
        form->model().CollectPackIDs(panelIds_, panelIdCounts_);
        QTreeWidgetItem* node = Tree_ObjectList->currentItem();
        shownObjectName_ = node ? node->text(0) : QString();
    }
    return form;
}

void TF_Main::PNLXWindowCanResize(int newWidth, int newHeight) {
    const QSize size(newWidth, newHeight);
    if (shownPanel_ && size != lastArea_)
        shownPanel_->move(MoveFormCenter(shownPanel_->geometry(), size, lastArea_));
    lastArea_ = size;
}

void TF_Main::DecodeIntoShownPanel(const QStringList& states) {
    if (!shownPanel_) return;
    codec::DecodePackets(shownPanel_->model(), states);
    shownPanel_->syncFromModel();
}

// --- History list ------------------------------------------------------------------------

void TF_Main::FillHistoryList() {
    if (!shownPanel_ || !store_) return;
    const QList<StateHistoryRow> rows = store_->GetStateHistory(panelIds_, historyLimit());
    const QSignalBlocker block(Tree_HistoryList);
    Tree_HistoryList->clear();
    auto* root = new QTreeWidgetItem(QStringList{"Журнал работы объекта"});
    root->setIcon(0, ObjectIcon(objicon::HistoryRoot));
    root->setData(0, Qt::UserRole, objicon::HistoryRoot + 1);
    Tree_HistoryList->addTopLevelItem(root);
    for (const StateHistoryRow& row : rows) {
        bool ok = false;
        int icon = row.icon.trimmed().toInt(&ok);
        if (!ok || icon < 0 || icon > 3) icon = 0;
        auto* item = new QTreeWidgetItem(root, QStringList{row.time});
        item->setIcon(0, ObjectIcon(icon));
        item->setData(0, Qt::UserRole, icon + 1);
    }
    Tree_HistoryList->expandAll();
}

void TF_Main::Tree_HistoryListChange(QTreeWidgetItem* item) {
    if (!shownPanel_ || !item || !store_) return;
    if (item->parent()) {
        DecodeIntoShownPanel(store_->GetObjectStatesAt(item->text(0), panelIds_));
    } else {
        // The root row brings back the panel as designed; the list stays as it is.
        const QString file = shownPanelFile_;
        const QString object = shownObjectName_;
        if (LoadPNLXForm(file, PNLXWindow, true)) shownObjectName_ = object;
    }
}

// --- Panel control actions ---------------------------------------------------------------

namespace {
PanelForm* FormOf(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* form = dynamic_cast<PanelForm*>(w)) return form;
    return nullptr;
}
}  // namespace

void TF_Main::HandlePanelEvent(PanelEvent& e) {
    if (e.handler == "MyControlClick")
        OnPanelClick(e);
    else if (e.handler == "MyControlDblClick")
        OnPanelDblClick(e);
    else if (e.handler == "MyRxSpinChange")
        OnSpinChange(e);
    else if (e.handler == "MyTabSetChange")
        OnTabSetChange(e);
    else if (e.handler == "MyControlMouseDown")
        OnMouseDown(e);
    else if (e.handler == "MyControlMouseMove")
        OnMouseMove(e);
    else if (e.handler == "MyControlMouseUp")
        OnMouseUp(e);
    else if (e.handler == "MyFormClose") {
        // A panel window that closes is destroyed.
        if (PanelForm* form = FormOf(e.widget)) form->deleteLater();
    }
    // "MyControlDropDown" does nothing.
}

void TF_Main::OnPanelClick(const PanelEvent& e) {
    PanelForm* form = FormOf(e.widget);
    if (!form || e.element < 0 || !store_) return;
    codec::PanelModel& model = form->model();
    const QString kind = model.kindText(e.element);
    const QString id = model.hintValue(e.element, "Идентификатор пакета");
    if (kind == "Кнопка RingSend") {
        const QString phone = store_->GetDevicePhone(id);
        store_->AddEvent("Опрос объекта", "Действие оператора", shownObjectName_, QString(),
                         QString(), 0);
        if (modem_) modem_->VCConnect(phone);
    }
    if (kind == "Кнопка HexDataSend") {
        store_->AddEvent(
            "Выполнение команды \"" + model.hintValue(e.element, "Название элемента") + "\"",
            "Действие оператора", shownObjectName_, QString(), QString(), 0);
        // What the operator is still typing belongs to the command.
        form->view()->syncToModel();
        const QString command = codec::EncodeCommand(model, e.element);
        int choice = 0;
        if (windows_.sendDataConfig) {
            windows_.sendDataConfig->exec();
            choice = windows_.sendDataConfig->choice();
        }
        QStringList phones;
        if (choice == 0)
            phones = QStringList{store_->GetDevicePhone(id)};
        else
            phones = GetPhoneList(choice == 1);
        if (modem_) modem_->SMSSend(command, phones);
    }
    // "Кнопка SunCalcShow" opens the astronomical calendar (its window is not part of the
    // shell).
    if (model.hintValue(e.element, "Ссылка") == "да")
        pendingJumpName_ = store_->GetObjectNameByDevice(id);
}

void TF_Main::OnPanelDblClick(const PanelEvent& e) {
    PanelForm* form = FormOf(e.widget);
    if (!form || e.element < 0 || !windows_.dataEditor) return;
    codec::PanelModel& model = form->model();
    if (model.kindText(e.element) != "Поле IntDataEditor" ||
        model.hintValue(e.element, "Редактор данных") != "часы и минуты")
        return;
    TF_DataEditor* editor = windows_.dataEditor;
    editor->setWindowTitle("часы и минуты");
    const qint64 v = qint64(model.spin(e.element).value);
    editor->setValue(SplitMinutes(v));
    if (editor->exec() != QDialog::Accepted) return;
    model.setSpinValue(e.element, double(JoinMinutes(editor->value())));
    form->syncFromModel();
}

void TF_Main::OnSpinChange(const PanelEvent& e) {
    PanelForm* form = FormOf(e.widget);
    if (!form || e.element < 0) return;
    codec::PanelModel& model = form->model();
    const double value = model.spin(e.element).value;
    const double clamped = ClampHoursMinutes(value);
    if (clamped != value) {
        model.setSpinValue(e.element, clamped);
        form->syncFromModel();
    }
}

void TF_Main::OnTabSetChange(const PanelEvent& e) {
    PanelForm* form = FormOf(e.widget);
    if (!form || e.element < 0) return;
    form->view()->showTabPage(e.element, e.newTab);
    if (QWidget* tabs = form->widgetFor(e.element)) tabs->show();
}

// --- Dragging a panel that does not fit ----------------------------------------------------

void TF_Main::OnMouseDown(const PanelEvent& e) {
    if (!(e.buttons & Qt::LeftButton) || !e.widget) return;
    PanelForm* form = FormOf(e.widget);
    if (!form) return;
    const QString cls = e.element < 0 ? QString("TForm") : form->model().className(e.element);
    if (cls != "TPanel" && cls != "TForm" && cls != "TScrollBox" && cls != "TLabel" &&
        cls != "TImage")
        return;
    e.widget->setCursor(Qt::SizeAllCursor);
    grab_ = e.pos;
}

void TF_Main::OnMouseMove(const PanelEvent& e) {
    if (!e.widget) return;
    PanelForm* form = FormOf(e.widget);
    if (!form) return;
    if (e.widget->cursor().shape() == Qt::SizeAllCursor && (e.buttons & Qt::LeftButton)) {
        QWidget* area = form->parentWidget();
        const QPoint d =
            DragPanelStep(form->geometry(), area ? area->size() : QSize(), e.pos, &grab_);
        form->move(form->pos() + d);
    }
    e.widget->setToolTip(QString());
    if (e.element >= 0 && form->model().hintValue(e.element, "Ссылка") == "да")
        e.widget->setCursor(Qt::PointingHandCursor);
}

void TF_Main::OnMouseUp(const PanelEvent& e) {
    if (e.widget) e.widget->unsetCursor();
}

QStringList TF_Main::GetPhoneList(bool forSelectOrTopNode) {
    QStringList names;
    if (forSelectOrTopNode) {
        QTreeWidgetItem* node = Tree_ObjectList->currentItem();
        if (node) names = ::GetTreeNames(node, node->childCount() > 0, true);
    } else if (Tree_ObjectList->topLevelItemCount() > 0) {
        names = ::GetTreeNames(Tree_ObjectList->topLevelItem(0), false, true);
    }
    return store_ ? CollectPhones(*store_, names) : QStringList();
}
