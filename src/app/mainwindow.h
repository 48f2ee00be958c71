// Main window F_Main: menu, top bar, object tree, history list, panel area, status bar.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "app/mainsettings.h"
#include "app/panelform.h"

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class StatusLamp;
class ModemRequests;
class PanelArea;
class StationStore;
class DBManager;
class IncomingEvents;
class TF_About;
class TF_DataEditor;
class TF_MainOptions;
class TF_ProgressBar;
class TF_SendDataConfig;
class TSetObjIconThread;
namespace panelview {
struct PanelEvent;
}
using PanelEvent = panelview::PanelEvent;

// The other windows, created once after the main window and shown on demand. A window of
// a part not built yet stays null and its menu entry opens nothing.
struct StationWindows {
    TF_ProgressBar* progress = nullptr;
    TF_MainOptions* options = nullptr;
    TF_About* about = nullptr;
    TF_SendDataConfig* sendDataConfig = nullptr;
    TF_DataEditor* dataEditor = nullptr;
    QWidget* objectAdd = nullptr;
    QWidget* objectConfig = nullptr;
    QWidget* modem = nullptr;
    QWidget* systemLog = nullptr;
    QWidget* objectReport = nullptr;
    QWidget* servisBD = nullptr;
};

class TF_Main : public QMainWindow {
public:
    TF_Main();
    ~TF_Main() override;

    // --- Wiring done at start-up, before the window is shown ---
    void setStore(StationStore* store) { store_ = store; }
    void setModem(ModemRequests* modem) { modem_ = modem; }
    void setWindows(const StationWindows& windows) { windows_ = windows; }
    const StationWindows& windows() const { return windows_; }
    StationStore* store() const { return store_; }
    // Where ProgrammConfig.ini lies (the program folder by default).
    void setConfigPath(const QString& path) { configPath_ = path; }
    // Off in tests that drive the icon pass themselves.
    void setIconThreadEnabled(bool on) { iconThreadEnabled_ = on; }

    // --- Settings ---
    void ApplySettings(const MainSettings& settings);
    MainSettings CurrentSettings() const;
    int historyLimit() const;

    // --- Recent-events list (the data module's journal rows) ---
    void AddRecentEvent(const QString& line, int colour);

    // --- Object tree and panel ---
    void RefreshObjectList();
    void SelectObjectListItem(const QString& itemName);
    // Visible: replaces the shown panel. Hidden: the caller owns the window and closes it.
    PanelForm* LoadPNLXForm(const QString& file, QWidget* parent, bool visible);
    void PNLXWindowCanResize(int newWidth, int newHeight);
    void Timer_ObjectSelectTimer();
    QStringList GetTreeNames(QTreeWidgetItem* node, bool subOrParent, bool addOwner) const;

    // --- History list ---
    void FillHistoryList();
    void Tree_HistoryListChange(QTreeWidgetItem* item);

    // --- Panel control actions ---
    void HandlePanelEvent(PanelEvent& event);
    QStringList GetPhoneList(bool forSelectOrTopNode);

    // --- Receivers of the modem link's notifications ---
    // Creates the receivers over the data module and binds their window steps (banner,
    // sounds, shown panel, history, tree, error report). Until then notifications are dropped.
    void AttachIncomingEvents(DBManager& db, const QString& programFolder);
    IncomingEvents* incomingEvents() const { return incoming_.get(); }
    // They forward to the receivers. A state message that could not be stored throws, so the
    // modem link keeps it in the modem and the application's error handler shows why.
    void OnModemSMS(const QString& phone, const QString& date, const QString& time,
                    const QString& text);
    void OnModemEvent(const QString& name, const QString& description, const QString& phone);
    void OnModemCall(const QString& phone);

    // --- Status outputs of the modem link ---
    void setModemConnected(bool on);
    void setGSMRegistered(bool on);
    bool gsmRegistered() const;
    void setSignalText(const QString& text);
    void setBalansText(const QString& text);

    // --- Shown-panel state ---
    PanelForm* shownPanel() const { return shownPanel_; }
    const QString& shownPanelFile() const { return shownPanelFile_; }
    const QStringList& panelIds() const { return panelIds_; }
    const QStringList& panelIdCounts() const { return panelIdCounts_; }
    const QString& shownObjectName() const { return shownObjectName_; }
    const QString& pendingJumpName() const { return pendingJumpName_; }
    void setPendingJumpName(const QString& name) { pendingJumpName_ = name; }
    QSize lastAreaSize() const { return lastArea_; }

    TSetObjIconThread* iconThread() const { return iconThread_.get(); }

    // Controls, named as the operator's documentation names them.
    QTreeWidget* Tree_ObjectList;
    QTreeWidget* Tree_HistoryList;
    PanelArea* PNLXWindow;
    QWidget* Panel14;  // left column
    QSplitter* leftSplitter;
    QSplitter* mainSplitter;
    QListWidget* EventsSmartList;
    QWidget* Panel2;  // alarm banner
    QPushButton* BitBtn4;
    QPushButton* BitBtn_ObjectProp;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QLabel* Label1;
    QWidget* Panel16;  // status bar
    QList<QWidget*> statusCells;
    StatusLamp* ComLed1;
    StatusLamp* ComLed2;
    StatusLamp* CL_ModemConnect;
    StatusLamp* CL_GSMReg;
    QLabel* ST_GSMSignal;
    QLabel* ST_Balans;
    QTimer* Timer_ObjectSelect;
    QTimer* Timer_NewDataClear;
    QTimer* Timer_PlayAlarmSnd;
    QAction* actionAdd;
    QAction* actionProperties;
    QAction* actionWorkReport;
    QAction* actionDelete;
    QAction* actionModemSettings;
    QAction* actionOptions;
    QAction* actionSystemLog;
    QAction* actionServisBD;
    QAction* actionHelp;
    QAction* actionAbout;

    // Handlers of the shell.
    void BitBtn1Click();   // "Отчёт по объекту"
    void BitBtn4Click();   // clear every new-data marker
    void AlarmAccepted();  // "Принято"
    // Shows the alarm banner and starts its blink and sound; a banner already shown stays
    // as it is, its timer running on.
    void ShowAlarmBanner();
    // Start colour of the banner's gradient as a colour value 0x00BBGGRR.
    int alarmGradientStart() const;
    void Timer_NewDataClearTimer();
    void Timer_PlayAlarmSndTimer();
    void Tree_ObjectListChange(QTreeWidgetItem* node);
    // Resizes the five fixed status cells to (width div 6) - 1.
    void LayoutStatusCells();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    QWidget* BuildTopBar();
    QWidget* BuildStatusBar();
    void ShowModal(QWidget* window);
    void ShowModeless(QWidget* window);
    void ClearShownPanel();
    void DecodeIntoShownPanel(const QStringList& states);
    void OnPanelClick(const PanelEvent& event);
    void OnPanelDblClick(const PanelEvent& event);
    void OnSpinChange(const PanelEvent& event);
    void OnTabSetChange(const PanelEvent& event);
    void OnMouseDown(const PanelEvent& event);
    void OnMouseMove(const PanelEvent& event);
    void OnMouseUp(const PanelEvent& event);

    StationStore* store_ = nullptr;
    ModemRequests* modem_ = nullptr;
    StationWindows windows_;
    QString configPath_;
    bool iconThreadEnabled_ = true;
    bool shownOnce_ = false;
    bool closing_ = false;
    std::unique_ptr<TSetObjIconThread> iconThread_;
    std::unique_ptr<IncomingEvents> incoming_;

    QPointer<PanelForm> shownPanel_;
    QString shownPanelFile_;
    QStringList panelIds_;
    QStringList panelIdCounts_;
    QString shownObjectName_;
    QString pendingJumpName_;
    bool loading_ = false;
    QSize lastArea_;
    QPoint grab_;
};

// Gives the main window's text for an event colour 0x00BBGGRR.
QColor ColorFromValue(int value);
