// Main window F_Main: menu, top bar, object tree, history list, panel area, status bar.
//
// Layout and display only: what the operator's actions do lives in the station core, and the
// window shows what the core's signals report. Controls are reached by their object names.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "app/mainsettings.h"
#include "app/panelform.h"
#include "app/windowregistry.h"

class QLabel;
class QListWidget;
class QSplitter;
class QTimer;
class ChoiceTree;
class QTreeWidget;
class QTreeWidgetItem;
class Clock;
class PanelArea;
class StationCore;
class StatusLamp;
class TSetObjIconThread;
namespace panelview {
struct PanelEvent;
}
using PanelEvent = panelview::PanelEvent;

class TF_Main : public QMainWindow {
public:
    // Binds the window to the core's notifications; nothing is read from disk yet.
    TF_Main(StationCore& core, Clock& clock);
    ~TF_Main() override;

    // The other windows, registered at start-up and owned by this one.
    WindowRegistry& windows() { return windows_; }
    // Where ProgrammConfig.ini lies (the program folder by default).
    void setConfigPath(const QString& path) { configPath_ = path; }
    // Off in tests that drive the icon pass themselves.
    void setIconThreadEnabled(bool on) { iconThreadEnabled_ = on; }
    TSetObjIconThread* iconThread() const { return iconThread_.get(); }

    // --- Settings ---
    void ApplySettings(const MainSettings& settings);
    MainSettings CurrentSettings() const;
    int historyLimit() const;

    // --- Object tree ---
    void RefreshObjectList();
    // Selects the object's node and loads its panel, as the operator's choice does.
    void SelectObjectListItem(const QString& itemName);

    // --- Modem link status outputs ---
    void setModemConnected(bool on);
    void setGSMRegistered(bool on);
    bool gsmRegistered() const;
    void setSignalText(const QString& text);
    void setBalansText(const QString& text);

    // The panel window's handler of its controls' events.
    void HandlePanelEvent(PanelEvent& event);
    // The shown panel window, or nullptr.
    PanelForm* shownPanel() const { return shownPanel_; }
    // Start colour of the alarm banner's gradient as a colour value 0x00BBGGRR.
    int alarmGradientStart() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    QWidget* BuildTopBar();
    QWidget* BuildStatusBar();
    void BindCore();
    void ShowModal(StationWindow slot);
    void ShowModeless(StationWindow slot);
    void LayoutStatusCells();

    // Display of what the core reports.
    void AddRecentEvent(const QString& line, int colour);
    void ShowAlarmBanner();
    void AlarmAccepted();
    void PlaySound(const QString& name);
    // Builds the shown panel's window from the core's model (or clears the area).
    void ShowShownObject(bool fillHistory);
    void FillHistoryList();
    void PlacePanel(PanelForm* form);
    void PNLXWindowCanResize(int newWidth, int newHeight);

    // Operator's actions.
    void Tree_ObjectListChange(QTreeWidgetItem* node);
    void Tree_HistoryListChange(QTreeWidgetItem* item);
    void BitBtn1Click();
    void BitBtn4Click();
    void Timer_ObjectSelectTimer();
    void Timer_NewDataClearTimer();
    void Timer_PlayAlarmSndTimer();
    QStringList GetPhoneList(bool forSelectOrTopNode) const;
    void OnPanelClick(const PanelEvent& event);
    void OnPanelDblClick(const PanelEvent& event);
    void OnSpinChange(const PanelEvent& event);
    void OnTabSetChange(const PanelEvent& event);
    void OnMouseDown(const PanelEvent& event);
    void OnMouseMove(const PanelEvent& event);
    void OnMouseUp(const PanelEvent& event);

    // Object commands ("Добавить", "Свойства", "Свойства объекта", "Удалить").
    void BindObjectCommands();
    void ObjectAddClick();
    void ObjectPropertiesClick();
    void ObjectDeleteClick();

    StationCore& core_;
    Clock& clock_;
    WindowRegistry windows_;
    QString configPath_;
    bool iconThreadEnabled_ = true;
    bool shownOnce_ = false;
    bool closing_ = false;
    std::unique_ptr<TSetObjIconThread> iconThread_;

    QPointer<PanelForm> shownPanel_;
    QString pendingJumpName_;
    QSize lastArea_;
    QPoint grab_;

    ChoiceTree* Tree_ObjectList;
    ChoiceTree* Tree_HistoryList;
    PanelArea* PNLXWindow;
    QWidget* Panel14;  // left column
    QSplitter* leftSplitter;
    QSplitter* mainSplitter;
    QListWidget* EventsSmartList;
    QWidget* Panel2;   // alarm banner
    QWidget* Panel16;  // status bar
    QList<QWidget*> statusCells_;
    StatusLamp* CL_ModemConnect;
    StatusLamp* CL_GSMReg;
    QLabel* ST_GSMSignal;
    QLabel* ST_Balans;
    QTimer* Timer_ObjectSelect;
    QTimer* Timer_NewDataClear;
    QTimer* Timer_PlayAlarmSnd;
};

// Gives the main window's text for an event colour 0x00BBGGRR.
QColor ColorFromValue(int value);
