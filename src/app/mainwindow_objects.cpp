// Main window: object tree, shown panel and its placement, history list, panel actions.
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

#include "app/choicetree.h"
#include "app/errorbox.h"
#include "app/iconrules.h"
#include "app/mainwindow.h"
#include "app/objecticons.h"
#include "app/objecttree.h"
#include "app/panelform.h"
#include "app/panelplacement.h"
#include "app/statuslamp.h"
#include "codec/elementmeta.h"
#include "codec/panelmodel.h"
#include "dialogs/dataeditor.h"
#include "dialogs/senddataconfig.h"
#include "panelview/panelview.h"
#include "station/stationcore.h"
#include "store/dbmanager.h"
#include "suncalc/calendar.h"
#include "suncalc/window/sunwindow.h"

// --- Object tree -------------------------------------------------------------------------

void TF_Main::RefreshObjectList() {
    const ObjectRegistry& objects = core_.db().objects();
    // The tree is built from the registry's object names and parent names, so every rebuild
    // reflects the database as it is now.
    BuildObjectTree(Tree_ObjectList, objects.GetObjectNames(), objects.GetParentNames());
}

void TF_Main::SelectObjectListItem(const QString& itemName) {
    // An unknown name leaves both the selection and the shown panel unchanged.
    if (QTreeWidgetItem* node = FindTreeNode(Tree_ObjectList, itemName)) {
        Tree_ObjectList->setCurrentItem(node);
        // The change handler is called directly, so the panel is loaded here just as an operator's
        // choice would load it.
        Tree_ObjectListChange(node);
    }
}

void TF_Main::Timer_ObjectSelectTimer() {
    if (pendingJumpName_.isEmpty()) return;
    // The pending name is copied and cleared before selecting, so a later timer tick cannot repeat
    // the jump. Only OnPanelClick sets it.
    const QString name = pendingJumpName_;
    pendingJumpName_.clear();
    SelectObjectListItem(name);
}

void TF_Main::Tree_ObjectListChange(QTreeWidgetItem* node) {
    // Stopping the clear timer first means a clear that was pending for the previous object cannot
    // fire after the selection has moved.
    Timer_NewDataClear->stop();
    // A disabled tree ignores selection changes.
    if (!node || !Tree_ObjectList->isEnabled()) return;
    if (!core_.ShowObject(node->text(0))) return;
    const int icon = NodeIcon(node);
    // The new-data clear timer starts only for a node whose icon marks new data, with or without
    // alarm.
    if (icon == objicon::NewData || icon == objicon::NewDataAlarm) Timer_NewDataClear->start();
}

// --- The shown panel -----------------------------------------------------------------------

void TF_Main::ShowShownObject(bool fillHistory) {
    // shownPanel_ is a QPointer, so it is already null if the old form was destroyed elsewhere.
    if (shownPanel_) {
        shownPanel_->close();
        shownPanel_->deleteLater();
        shownPanel_ = nullptr;
    }
    const ShownObject& shown = core_.shown();
    if (!shown.isShown()) {
        // With nothing shown the history list is emptied, so it never lists states of a panel that
        // has gone.
        Tree_HistoryList->clear();
        return;
    }
    PanelForm* form =
        PanelForm::Create(shown.model, PNLXWindow, [this](PanelEvent& e) { HandlePanelEvent(e); });
    connect(form->view(), &panelview::PanelView::revertRequested, this,
            Guarded([this](int element) { core_.RevertEdit(element); }));
    // The form is positioned before it is made visible.
    PlacePanel(form);
    form->setVisible(true);
    shownPanel_ = form;
    if (fillHistory) FillHistoryList();
}

void TF_Main::PlacePanel(PanelForm* form) {
    form->move(MoveFormCenter(form->geometry(), PNLXWindow->size(), lastArea_));
}

void TF_Main::PNLXWindowCanResize(int newWidth, int newHeight) {
    const QSize size(newWidth, newHeight);
    // The panel is moved only when the area size really changed. lastArea_ is always updated, so
    // the next call compares against this size.
    if (shownPanel_ && size != lastArea_)
        shownPanel_->move(MoveFormCenter(shownPanel_->geometry(), size, lastArea_));
    lastArea_ = size;
}

// --- History list ------------------------------------------------------------------------

void TF_Main::FillHistoryList() {
    if (!core_.shown().isShown()) return;
    // At most historyLimit() rows are requested from the core.
    const QList<StateHistoryRow> rows = core_.History(historyLimit());
    // The blocker keeps clear() and the inserts from firing the list's change notifications while
    // it is rebuilt.
    const QSignalBlocker block(Tree_HistoryList);
    Tree_HistoryList->clear();
    auto* root = new QTreeWidgetItem(QStringList{"Журнал работы объекта"});
    root->setIcon(0, ObjectIcon(objicon::HistoryRoot));
    // The role stores the icon index plus one, for example icon 3 is stored as 4, the same as for
    // the rows below.
    root->setData(0, Qt::UserRole, objicon::HistoryRoot + 1);
    Tree_HistoryList->addTopLevelItem(root);
    for (const StateHistoryRow& row : rows) {
        // The row text is the time that Tree_HistoryListChange passes to ShowStateAt.
        auto* item = new QTreeWidgetItem(root, QStringList{row.time});
        item->setIcon(0, ObjectIcon(row.icon));
        item->setData(0, Qt::UserRole, row.icon + 1);
    }
    Tree_HistoryList->expandAll();
}

void TF_Main::Tree_HistoryListChange(QTreeWidgetItem* item) {
    if (!item || !core_.shown().isShown()) return;
    // A row shows the states of its moment; the root row brings back the panel as designed
    // and the list stays as it is.
    if (item->parent())
        core_.ShowStateAt(item->text(0));
    else
        core_.ShowDesignValues();
}

// --- Panel control actions ---------------------------------------------------------------

namespace {
PanelForm* FormOf(QWidget* w) {
    // The search starts at w itself and climbs the parent chain to the nearest PanelForm, giving
    // nullptr if there is none.
    for (; w; w = w->parentWidget())
        if (auto* form = dynamic_cast<PanelForm*>(w)) return form;
    return nullptr;
}
}  // namespace

void TF_Main::HandlePanelEvent(PanelEvent& e) {
    // The event is dispatched by its handler name string. Names that are not listed fall through
    // with no effect.
    RunGuarded([&] {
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
    });
}

void TF_Main::OnPanelClick(const PanelEvent& e) {
    PanelForm* form = FormOf(e.widget);
    // Clicks count only on the shown panel and only on a real element (index 0 or above).
    if (!form || form != shownPanel_ || e.element < 0) return;
    // The kind checks are separate ifs, and the link lookup at the end runs for every kind.
    const codec::ElementKind kind = form->model().kind(e.element);
    if (kind == codec::ElementKind::RingSend) core_.RingObject(e.element);
    if (kind == codec::ElementKind::HexDataSend) {
        // What the operator is still typing belongs to the command.
        form->view()->syncToModel();
        const QString command = core_.PrepareCommand(e.element);
        // If the send-target dialog is missing, choice stays 0 and the command goes only to the
        // element's own device phone.
        int choice = 0;
        if (auto* target = windows_.Get<TF_SendDataConfig>(StationWindow::SendDataConfig)) {
            target->exec();
            choice = target->choice();
        }
        const QStringList phones =
            choice == 0 ? QStringList{core_.DevicePhoneOf(e.element)} : GetPhoneList(choice == 1);
        core_.SendCommand(command, phones);
    }
    if (kind == codec::ElementKind::SunCalcShow)
        if (auto* calendar = windows_.Get<TF_SunCalc>(StationWindow::SunCalc))
            calendar->ShowPlace(suncalendar::ReadPanelPlace(form->model(), e.element));
    const QString target = core_.LinkTarget(e.element);
    // The jump is stored rather than done here, and Timer_ObjectSelectTimer performs it later.
    if (!target.isEmpty()) pendingJumpName_ = target;
}

void TF_Main::OnPanelDblClick(const PanelEvent& e) {
    PanelForm* form = FormOf(e.widget);
    auto* editor = windows_.Get<TF_DataEditor>(StationWindow::DataEditor);
    if (!form || e.element < 0 || !editor) return;
    codec::PanelModel& model = form->model();
    // Only integer editors whose hint reads "часы и минуты" open the editor. Other double-clicks
    // are ignored.
    if (model.kind(e.element) != codec::ElementKind::IntDataEditor ||
        model.hintValue(e.element, codec::keys::DataEditor) != "часы и минуты")
        return;
    editor->setWindowTitle("часы и минуты");
    // The cast to qint64 drops any fraction of the spin value.
    const qint64 v = qint64(model.spin(e.element).value);
    editor->setValue(SplitMinutes(v));
    if (editor->exec() != QDialog::Accepted) return;
    // The element is marked as edited before the new value is written, and syncFromModel then
    // pushes the model back to the widgets.
    model.markEdited(e.element);
    model.setSpinValue(e.element, double(JoinMinutes(editor->value())));
    form->syncFromModel();
}
void TF_Main::OnSpinChange(const PanelEvent& e) {
    PanelForm* form = FormOf(e.widget);
    if (!form || e.element < 0) return;
    codec::PanelModel& model = form->model();
    const double value = model.spin(e.element).value;
    const double clamped = ClampHoursMinutes(value);
    // The model is written and the form synced only when clamping changed the value.
    if (clamped != value) {
        model.setSpinValue(e.element, clamped);
        form->syncFromModel();
    }
}

void TF_Main::OnTabSetChange(const PanelEvent& e) {
    PanelForm* form = FormOf(e.widget);
    if (!form || e.element < 0) return;
    // The page is switched in the view first, and then the element's tab widget is shown.
    form->view()->showTabPage(e.element, e.newTab);
    if (QWidget* tabs = form->widgetFor(e.element)) tabs->show();
}

// --- Dragging a panel that does not fit ----------------------------------------------------

void TF_Main::OnMouseDown(const PanelEvent& e) {
    if (!(e.buttons & Qt::LeftButton) || !e.widget) return;
    PanelForm* form = FormOf(e.widget);
    if (!form) return;
    // An event with no element (index below 0) is treated as the form itself. Only the listed
    // container, label and image classes can start a drag.
    const QString cls = e.element < 0 ? QString("TForm") : form->model().className(e.element);
    if (cls != "TPanel" && cls != "TForm" && cls != "TScrollBox" && cls != "TLabel" &&
        cls != "TImage")
        return;
    // The SizeAll cursor is the drag state that OnMouseMove checks, and grab_ keeps the press
    // point.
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
    // The tooltip is cleared on every move.
    e.widget->setToolTip(QString());
    if (e.element >= 0 && form->model().hintValue(e.element, codec::keys::Link) == "да")
        e.widget->setCursor(Qt::PointingHandCursor);
}

void TF_Main::OnMouseUp(const PanelEvent& e) {
    // Resetting the cursor ends the drag, because OnMouseMove only drags while the cursor is
    // SizeAll.
    if (e.widget) e.widget->unsetCursor();
}

QStringList TF_Main::GetPhoneList(bool forSelectOrTopNode) const {
    // The flag chooses which tree nodes SendTargetNames collects, and the core maps those names to
    // phone numbers.
    return core_.PhonesOf(SendTargetNames(Tree_ObjectList, forSelectOrTopNode));
}
