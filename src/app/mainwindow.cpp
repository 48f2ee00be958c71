// Main window: the shell of the station and the home of the shown panel.
#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "app/choicetree.h"
#include "app/errorbox.h"
#include "app/iconrules.h"
#include "app/iconthread.h"
#include "app/objecticons.h"
#include "app/objecttree.h"
#include "app/panelform.h"
#include "app/statuslamp.h"
#include "common/programfolder.h"
#include "service/about.h"
#include "service/mainoptions.h"
#include "service/progressbar.h"
#include "station/stationcore.h"

// Red sits in the lowest byte, green in the next and blue in the third. So 0x0000FF gives pure red
// and 0xFF0000 pure blue; alarmGradientStart packs a colour the same way.
QColor ColorFromValue(int value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace {
// The top bar's strip: a gradient from the window colour to white.
class GradientStrip : public QWidget {
public:
    using QWidget::QWidget;
    // The left end of the gradient. The alarm banner's blink switches it between red and this
    // grey.
    QColor start = QColor(0xEE, 0xEE, 0xEE);

protected:
    // The whole widget width is repainted on every paint event, so a changed start colour shows
    // after update().
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, start);
        g.setColorAt(1, Qt::white);
        p.fillRect(rect(), g);
    }
};

// Recent-events lines: bold, 15 pixels high, each in its own colour on white, also when
// selected.
class EventLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The white fill covers the selection highlight, so a selected line looks like any other.
        p->fillRect(option.rect, Qt::white);
        const QVariant colour = index.data(Qt::UserRole);
        // An item without a colour under Qt::UserRole is left blank white.
        if (!colour.isValid()) return;
        QFont font = option.font;
        font.setBold(true);
        p->setFont(font);
        p->setPen(ColorFromValue(colour.toInt()));
        p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // As wide as the bold line, so that the list scrolls to its end.
        QFont font = option.font;
        font.setBold(true);
        const QString text = index.data(Qt::DisplayRole).toString();
        // Adds 6 pixels for the 2-pixel left inset of paint plus a margin; every row is 15 pixels
        // high.
        return {QFontMetrics(font).horizontalAdvance(text) + 6, 15};
    }
};

// No focus, so a click on a tool button does not take focus away from the trees.
QPushButton* ToolButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
}  // namespace

TF_Main::TF_Main(StationCore& core, Clock& clock) : core_(core), clock_(clock), windows_(this) {
    setObjectName("F_Main");
    setMinimumSize(640, 480);
    resize(888, 608);
    // The settings path is resolved once; the file is read on the first show and written on close.
    configPath_ = programfolder::FilePath("ProgrammConfig.ini");

    BuildMenu();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildTopBar());

    Panel14 = new QWidget(central);
    Panel14->setObjectName("Panel14");
    Panel14->setMinimumWidth(194);
    auto* leftLayout = new QVBoxLayout(Panel14);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftSplitter = new QSplitter(Qt::Vertical, Panel14);
    leftSplitter->setChildrenCollapsible(false);
    Tree_ObjectList = new ChoiceTree(leftSplitter);
    Tree_ObjectList->setObjectName("Tree_ObjectList");
    Tree_ObjectList->setHeaderHidden(true);
    Tree_ObjectList->setMinimumHeight(40);
    Tree_ObjectList->setIconSize(QSize(26, 20));
    Tree_ObjectList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree_HistoryList = new ChoiceTree(leftSplitter);
    Tree_HistoryList->setObjectName("Tree_HistoryList");
    Tree_HistoryList->setHeaderHidden(true);
    Tree_HistoryList->setIconSize(QSize(26, 20));
    Tree_HistoryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftSplitter->addWidget(Tree_ObjectList);
    leftSplitter->addWidget(Tree_HistoryList);
    // Only the history list stretches, so added height goes to it and the object tree keeps its
    // size.
    leftSplitter->setStretchFactor(1, 1);
    leftLayout->addWidget(leftSplitter);

    PNLXWindow = new PanelArea(central);
    PNLXWindow->setObjectName("PNLXWindow");
    // The panel area reports each new size to PNLXWindowCanResize.
    PNLXWindow->onResize = [this](int w, int h) { PNLXWindowCanResize(w, h); };

    mainSplitter = new QSplitter(Qt::Horizontal, central);
    mainSplitter->setChildrenCollapsible(false);
    mainSplitter->addWidget(Panel14);
    mainSplitter->addWidget(PNLXWindow);
    // Only the panel area stretches with the window; the left column keeps its width.
    mainSplitter->setStretchFactor(1, 1);
    layout->addWidget(mainSplitter, 1);
    layout->addWidget(BuildStatusBar());
    setCentralWidget(central);
    lastArea_ = PNLXWindow->size();

    // Each tick is a member pointer run through Guarded, so an exception in a tick goes to the
    // error box instead of out of the event loop.
    auto makeTimer = [this](const char* name, int interval, void (TF_Main::*tick)()) {
        auto* timer = new QTimer(this);
        timer->setObjectName(name);
        timer->setInterval(interval);
        connect(timer, &QTimer::timeout, this, Guarded([this, tick] { (this->*tick)(); }));
        return timer;
    };
    Timer_ObjectSelect = makeTimer("Timer_ObjectSelect", 100, &TF_Main::Timer_ObjectSelectTimer);
    // Only the selection timer runs from the start; the alarm timer starts in ShowAlarmBanner.
    Timer_ObjectSelect->start();
    Timer_NewDataClear = makeTimer("Timer_NewDataClear", 1500, &TF_Main::Timer_NewDataClearTimer);
    Timer_PlayAlarmSnd = makeTimer("Timer_PlayAlarmSnd", 590, &TF_Main::Timer_PlayAlarmSndTimer);

    // Only the operator's choice of a row changes what the panel shows; focus never does.
    connect(Tree_ObjectList, &ChoiceTree::chosen, this,
            Guarded([this](QTreeWidgetItem* node) { Tree_ObjectListChange(node); }));
    connect(Tree_HistoryList, &ChoiceTree::chosen, this,
            Guarded([this](QTreeWidgetItem* item) { Tree_HistoryListChange(item); }));
    BindCore();
    BindObjectCommands();
}

void TF_Main::BindCore() {
    connect(&core_, &StationCore::journalRowAdded, this, &TF_Main::AddRecentEvent);
    connect(&core_, &StationCore::objectListChanged, this,
            Guarded([this] { RefreshObjectList(); }));
    connect(&core_, &StationCore::objectSelectionRequested, this,
            Guarded([this](const QString& name) { SelectObjectListItem(name); }));
    connect(&core_, &StationCore::shownObjectChanged, this,
            Guarded([this] { ShowShownObject(true); }));
    connect(&core_, &StationCore::shownPanelReloaded, this,
            Guarded([this] { ShowShownObject(false); }));
    // Values changed while no panel is shown are ignored.
    connect(&core_, &StationCore::shownValuesChanged, this, [this] {
        if (shownPanel_) shownPanel_->syncFromModel();
    });
    connect(&core_, &StationCore::historyChanged, this, Guarded([this] { FillHistoryList(); }));
    connect(&core_, &StationCore::alarmRaised, this, &TF_Main::ShowAlarmBanner);
    connect(&core_, &StationCore::alarmAcknowledged, this, &TF_Main::AlarmAccepted);
    connect(&core_, &StationCore::soundRequested, this, &TF_Main::PlaySound);
    connect(&core_, &StationCore::errorReported, this,
            [](const QString& text) { ShowStationError(text); });
    connect(&core_, &StationCore::progressChanged, this,
            [this](int position, int maximum, const QString& caption, int delay) {
                // The progress is shown only when windows_ gives a progress window.
                if (auto* p = windows_.Get<TF_ProgressBar>(StationWindow::Progress))
                    p->ShowProgress(position, maximum, caption, delay);
            });
}

// Resetting destroys the icon thread, whose destructor sets the stop flag and waits for run to
// return.
TF_Main::~TF_Main() {
    // The icon pass must never run a step against a destroyed window.
    if (iconThread_) iconThread_.reset();
}

void TF_Main::BuildMenu() {
    // Each entry opens its window: modal or not, or nothing ("Отчёт по работе").
    enum Opens { Modal, Modeless, Nothing };
    struct Entry {
        const char* name;
        const char* text;
        StationWindow window;
        Opens opens;
    };
    // A nullopt entry becomes a separator. An entry that opens Nothing gets an action with no
    // connection here.
    auto addMenu = [this](const char* title, std::initializer_list<std::optional<Entry>> entries) {
        QMenu* menu = menuBar()->addMenu(title);
        for (const std::optional<Entry>& e : entries) {
            if (!e) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(e->text);
            action->setObjectName(e->name);
            // The window is copied out so that the lambda holds no pointer into the temporary
            // initializer list.
            const StationWindow window = e->window;
            if (e->opens == Modal)
                connect(action, &QAction::triggered, this,
                        Guarded([this, window] { ShowModal(window); }));
            else if (e->opens == Modeless)
                connect(action, &QAction::triggered, this,
                        Guarded([this, window] { ShowModeless(window); }));
        }
        return menu;
    };
    // The object entries are bound by BindObjectCommands.
    addMenu(
        "Объект",
        {Entry{"actionAdd", "Добавить", StationWindow::ObjectAdd, Nothing},
         Entry{"actionProperties", "Свойства", StationWindow::ObjectConfig, Nothing}, std::nullopt,
         Entry{"actionWorkReport", "Отчёт по работе", StationWindow::Count, Nothing}, std::nullopt,
         Entry{"actionDelete", "Удалить", StationWindow::Count, Nothing}});
    addMenu("Настройки",
            {Entry{"actionModemSettings", "Настройки подключения модема", StationWindow::Modem,
                   Modeless},
             std::nullopt,
             Entry{"actionOptions", "Настройки приложения", StationWindow::Options, Modal}});
    addMenu(
        "Инструменты",
        {Entry{"actionSystemLog", "Лог работы системы", StationWindow::SystemLog, Modeless},
         std::nullopt,
         Entry{"actionServisBD", "Обслуживание базы данных", StationWindow::ServisBD, Modeless}});
    addMenu("Справка",
            {Entry{"actionHelp", "Вызов справки", StationWindow::Count, Nothing}, std::nullopt,
             Entry{"actionAbout", "О программе", StationWindow::About, Modal}});
    // Found by the object name set above; help has no window and is shown greyed out.
    findChild<QAction*>("actionHelp")->setEnabled(false);
}

QWidget* TF_Main::BuildTopBar() {
    auto* bar = new QWidget(this);
    bar->setFixedHeight(48);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* left = new QWidget(bar);
    // A provisional width, replaced below once the layout's size hint is known.
    left->setFixedWidth(545);
    auto* strip = new GradientStrip(left);
    strip->setGeometry(0, 0, 545, 48);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 6, 6, 6);
    auto* BitBtn4 = ToolButton(QString(), "BitBtn4", strip);
    BitBtn4->setIcon(ObjectIcon(objicon::NewData));
    BitBtn4->setIconSize(QSize(26, 20));
    BitBtn4->setToolTip("Снять иконки наличия новых данных со всех объектов");
    auto* BitBtn_ObjectProp = ToolButton("Свойства объекта", "BitBtn_ObjectProp", strip);
    auto* BitBtn1 = ToolButton("Отчёт по объекту", "BitBtn1", strip);
    auto* BitBtn2 = ToolButton("Подключение", "BitBtn2", strip);
    auto* Label1 =
        new QLabel("<a href=\"log\" style=\"color:#0000FF\">Лог работы системы:</a>", strip);
    Label1->setObjectName("Label1");
    Label1->setCursor(Qt::PointingHandCursor);
    stripLayout->addWidget(BitBtn4);
    stripLayout->addWidget(BitBtn_ObjectProp);
    stripLayout->addWidget(BitBtn1);
    stripLayout->addWidget(BitBtn2);
    stripLayout->addWidget(Label1);
    stripLayout->addStretch(1);
    // The strip is 545 wide as designed, wider when its buttons and link need more here.
    const int stripWidth = qMax(545, stripLayout->sizeHint().width());
    left->setFixedWidth(stripWidth);
    strip->setGeometry(0, 0, stripWidth, 48);

    // The alarm banner lies over the strip, hidden until an alarm state arrives.
    Panel2 = new GradientStrip(left);
    Panel2->setObjectName("Panel2");
    // Panel2 is held as a QWidget. Its red start is set through its GradientStrip type, and
    // Timer_PlayAlarmSndTimer and alarmGradientStart cast it back the same way. It was made after
    // the strip, so it lies above it.
    static_cast<GradientStrip*>(Panel2)->start = QColor(255, 0, 0);
    Panel2->setGeometry(0, 0, stripWidth, 48);
    auto* bannerLayout = new QHBoxLayout(Panel2);
    auto* bannerText = new QLabel("ВНИМАНИЕ! Поступил сигнал тревоги", Panel2);
    QFont bold = bannerText->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    bannerText->setFont(bold);
    auto* accept = new QPushButton("Принято", Panel2);
    accept->setObjectName("BitBtn3");
    QPalette green = accept->palette();
    green.setColor(QPalette::ButtonText, QColor(0, 128, 0));
    accept->setPalette(green);
    bannerLayout->addWidget(bannerText, 1);
    bannerLayout->addWidget(accept);
    Panel2->hide();

    EventsSmartList = new QListWidget(bar);
    EventsSmartList->setObjectName("EventsSmartList");
    EventsSmartList->setItemDelegate(new EventLineDelegate(EventsSmartList));
    EventsSmartList->setFocusPolicy(Qt::NoFocus);
    // A line wider than the list scrolls; its tool tip shows it whole.
    EventsSmartList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    EventsSmartList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(left);
    layout->addWidget(EventsSmartList, 1);

    connect(BitBtn4, &QPushButton::clicked, this, Guarded([this] { BitBtn4Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this,
            Guarded([this] { ShowModeless(StationWindow::Modem); }));
    connect(Label1, &QLabel::linkActivated, this,
            Guarded([this] { ShowModeless(StationWindow::SystemLog); }));
    connect(accept, &QPushButton::clicked, this, &TF_Main::AlarmAccepted);
    return bar;
}

namespace {
// A status bar cell; the balance cell takes a click anywhere in it (its labels pass their
// presses on to it).
class StatusCell : public QFrame {
public:
    using QFrame::QFrame;
    std::function<void()> onClick;

protected:
    // The base handler runs first, then the callback. The cell's labels pass presses on, so a
    // click anywhere in the cell reaches it.
    void mousePressEvent(QMouseEvent* e) override {
        QFrame::mousePressEvent(e);
        if (onClick) onClick();
    }
};
}  // namespace

namespace {
// Cells share the bar evenly (a sixth each, as designed), except that a cell never gets less
// than its caption and value need; the others share what is left.
QList<int> StatusCellWidths(const QList<QWidget*>& cells, int width) {
    // Works in rounds. Each round fixes the cells whose need exceeds an equal share of the width
    // left to unfixed cells, then recomputes that share. It ends in the first round that fixes
    // nothing. Example: width 600, needs of 150 and five of 60. The first share is 600/6-1 = 99,
    // which fixes the 150 cell. The next share is 450/5-1 = 89, and nothing more is fixed. Result:
    // 150 and five of 89.
    QList<int> need;
    for (QWidget* cell : cells) need.append(cell->minimumSizeHint().width());
    QList<bool> fixed(cells.size(), false);
    for (bool again = true; again;) {
        again = false;
        int free = width, open = 0;
        for (int i = 0; i < cells.size(); ++i) {
            if (fixed[i])
                free -= need[i];
            else
                ++open;
        }
        // One pixel comes off each share. With no open cells, or too little width left, the share
        // is 0.
        const int share = open ? qMax(free / open - 1, 0) : 0;
        for (int i = 0; i < cells.size(); ++i) {
            if (!fixed[i] && need[i] > share) fixed[i] = again = true;
        }
        if (!again) {
            QList<int> out;
            for (int i = 0; i < cells.size(); ++i) out.append(fixed[i] ? need[i] : share);
            return out;
        }
    }
    return {};
}
}  // namespace

QWidget* TF_Main::BuildStatusBar() {
    Panel16 = new QWidget(this);
    Panel16->setObjectName("Panel16");
    Panel16->setFixedHeight(20);
    auto makeCell = [this](const QString& caption, QWidget* value) {
        auto* cell = new StatusCell(Panel16);
        // Cells are named in creation order: StatusCell0 to StatusCell5.
        cell->setObjectName(QStringLiteral("StatusCell%1").arg(statusCells_.size()));
        cell->setFrameShape(QFrame::StyledPanel);
        auto* l = new QHBoxLayout(cell);
        l->setContentsMargins(3, 0, 3, 0);
        l->addWidget(new QLabel(caption, cell));
        value->setParent(cell);
        // A cell without a caption lets its value stretch. With a caption, the value keeps its
        // natural width and a stretch follows it.
        l->addWidget(value, caption.isEmpty() ? 1 : 0);
        l->addStretch(1);
        statusCells_.append(cell);
        return cell;
    };
    auto* ComLed1 = new StatusLamp;
    auto* ComLed2 = new StatusLamp;
    CL_ModemConnect = new StatusLamp;
    CL_GSMReg = new StatusLamp;
    ST_GSMSignal = new QLabel;
    ST_Balans = new QLabel;
    ComLed1->setObjectName("ComLed1");
    ComLed2->setObjectName("ComLed2");
    CL_ModemConnect->setObjectName("CL_ModemConnect");
    CL_GSMReg->setObjectName("CL_GSMReg");
    ST_GSMSignal->setObjectName("ST_GSMSignal");
    ST_Balans->setObjectName("ST_Balans");
    makeCell("Канал RS-485", ComLed1);
    makeCell("Радиомодем", ComLed2);
    makeCell("GSM модем", CL_ModemConnect);
    makeCell("Сеть GSM", CL_GSMReg);
    makeCell("Сигнал,%", ST_GSMSignal);
    StatusCell* balans = makeCell("Баланс", ST_Balans);
    balans->setCursor(Qt::PointingHandCursor);
    balans->setToolTip("Проверить баланс");
    balans->onClick = Guarded([this] { core_.RequestBalance(); });
    // Placed now at the panel's starting width; resizeEvent places them again.
    LayoutStatusCells();
    return Panel16;
}

void TF_Main::LayoutStatusCells() {
    const int width = Panel16->width();
    const QList<int> widths = StatusCellWidths(statusCells_, width);
    int x = 0;
    for (int i = 0; i < statusCells_.size(); ++i) {
        // The last cell takes whatever is left, so the rounding in the shares leaves no gap at the
        // right edge. With width 600 and shares of 99, the last cell is 105 wide.
        const int w = i + 1 < statusCells_.size() ? widths[i] : qMax(width - x, 0);
        statusCells_[i]->setGeometry(x, 0, w, Panel16->height());
        x += w;
    }
}

void TF_Main::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The status bar gets its new width during the layout pass; place the cells after it.
    if (Panel16) {
        // The bar is sized to the central widget here, and the cells are placed for that width.
        Panel16->resize(centralWidget()->width(), Panel16->height());
        LayoutStatusCells();
    }
}

void TF_Main::ShowModal(StationWindow slot) {
    QWidget* window = windows_.Get(slot);
    if (!window) return;
    // A QDialog runs its own event loop in exec and returns when closed. Any other window is made
    // application-modal and shown without blocking.
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
    } else {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    }
}

void TF_Main::ShowModeless(StationWindow slot) {
    QWidget* window = windows_.Get(slot);
    if (!window) return;
    // An already open window is also brought to the front and activated.
    window->show();
    window->raise();
    window->activateWindow();
}

// --- Settings ----------------------------------------------------------------------------

void TF_Main::ApplySettings(const MainSettings& s) {
    resize(s.width, s.height);
    move(s.left, s.top);
    QList<int> columns = mainSplitter->sizes();
    // The list width is kept at least 194, Panel14's minimum, and the tree height at least 40, the
    // tree's minimum. The other side gets the rest, at least 1 pixel. For example, width 800 with
    // a list of 240 gives sizes 240 and 560.
    const int listWidth = qMax(s.listWidth, 194);
    mainSplitter->setSizes({listWidth, qMax(s.width - listWidth, 1)});
    Panel14->resize(listWidth, Panel14->height());
    const int treeHeight = qMax(s.treeHeight, 40);
    leftSplitter->setSizes({treeHeight, qMax(s.height - treeHeight, 1)});
    Tree_ObjectList->resize(Tree_ObjectList->width(), treeHeight);
    if (auto* options = windows_.Get<TF_MainOptions>(StationWindow::Options)) {
        options->setHistoryLimit(s.historyLimit);
        options->setAlarmSoundEnabled(s.playAlarm);
        options->setNewDataSoundEnabled(s.playNewData);
        options->setDataOutSoundEnabled(s.playDataOut);
    }
    setWindowTitle(s.title);
    if (auto* about = windows_.Get<TF_About>(StationWindow::About)) about->setProductTitle(s.title);
    // Not the application's display name: Qt would append it to every window's caption.
}

MainSettings TF_Main::CurrentSettings() const {
    MainSettings s;
    s.width = width();
    s.height = height();
    s.left = x();
    s.top = y();
    s.listWidth = Panel14->width();
    s.treeHeight = Tree_ObjectList->height();
    // Without an options window, the MainSettings defaults are written: limit 100 and all sounds
    // on.
    if (auto* options = windows_.Get<TF_MainOptions>(StationWindow::Options)) {
        s.historyLimit = options->historyLimit();
        s.playAlarm = options->alarmSoundEnabled();
        s.playNewData = options->newDataSoundEnabled();
        s.playDataOut = options->dataOutSoundEnabled();
    }
    s.title = windowTitle();
    return s;
}

int TF_Main::historyLimit() const {
    auto* options = windows_.Get<TF_MainOptions>(StationWindow::Options);
    // 100 matches the default of MainSettings.
    return options ? options->historyLimit() : 100;
}

void TF_Main::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show loads the settings, fills the list and starts the icon thread; later
    // shows do none of this.
    if (shownOnce_) return;
    shownOnce_ = true;
    ApplySettings(ReadMainSettings(configPath_));
    RunGuarded([this] { RefreshObjectList(); });
    if (iconThreadEnabled_) {
        // The thread reads the lamp through gsmRegistered, inside the steps it runs on the UI
        // thread.
        iconThread_ = std::make_unique<TSetObjIconThread>(
            Tree_ObjectList, core_.db(), [this] { return gsmRegistered(); }, clock_);
        iconThread_->start();
    }
}

void TF_Main::closeEvent(QCloseEvent* event) {
    // closing_ makes the settings get written and the other windows closed only once, even if a
    // second close event arrives.
    if (!closing_) {
        closing_ = true;
        WriteMainSettings(configPath_, CurrentSettings());
        // Stop only sets the flag; the thread is joined when iconThread_ is destroyed.
        if (iconThread_) iconThread_->Stop();
        // Closing the main window ends the program, whatever other windows are open.
        CloseErrorBox();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible()) w->close();
        QCoreApplication::quit();
    }
    QMainWindow::closeEvent(event);
}

// --- Status outputs --------------------------------------------------------------------

void TF_Main::setModemConnected(bool on) {
    CL_ModemConnect->setOn(on);
}
void TF_Main::setGSMRegistered(bool on) {
    CL_GSMReg->setOn(on);
}
bool TF_Main::gsmRegistered() const {
    return CL_GSMReg->isOn();
}
void TF_Main::setSignalText(const QString& text) {
    ST_GSMSignal->setText(text);
}
void TF_Main::setBalansText(const QString& text) {
    ST_Balans->setText(text);
}

// --- Recent events and alarm -------------------------------------------------------------

void TF_Main::AddRecentEvent(const QString& line, int colour) {
    auto* item = new QListWidgetItem(line);
    item->setData(Qt::UserRole, colour);
    item->setToolTip(line);
    // The list keeps at most 100 lines: the oldest are taken out and deleted.
    EventsSmartList->addItem(item);
    while (EventsSmartList->count() > 100) delete EventsSmartList->takeItem(0);
    // Selecting and scrolling to the new last line keeps the latest event in view.
    EventsSmartList->setCurrentRow(EventsSmartList->count() - 1);
    EventsSmartList->scrollToItem(EventsSmartList->currentItem());
}

void TF_Main::AlarmAccepted() {
    Timer_PlayAlarmSnd->stop();
    Panel2->hide();
}

void TF_Main::ShowAlarmBanner() {
    Panel2->show();
    Panel2->raise();
    // A further alarm keeps the running blink: restarting would delay its next beat.
    if (!Timer_PlayAlarmSnd->isActive()) Timer_PlayAlarmSnd->start();
}

int TF_Main::alarmGradientStart() const {
    const QColor c = static_cast<const GradientStrip*>(Panel2)->start;
    // Packed as ColorFromValue reads it, red in the lowest byte; pure red gives 255.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void TF_Main::PlaySound(const QString& name) {
    if (auto* options = windows_.Get<TF_MainOptions>(StationWindow::Options))
        options->PlayIfEnabled(name);
}

void TF_Main::Timer_PlayAlarmSndTimer() {
    PlaySound("Alarm");
    auto* banner = static_cast<GradientStrip*>(Panel2);
    // On each 590 ms tick the alarm sound is played and the banner switches between red and grey,
    // which makes it blink.
    banner->start =
        banner->start == QColor(255, 0, 0) ? QColor(0xEE, 0xEE, 0xEE) : QColor(255, 0, 0);
    banner->update();
}

void TF_Main::BitBtn4Click() {
    core_.ClearAllNewData();
}

void TF_Main::BitBtn1Click() {
    // The report needs a shown object; without one the operator is told to choose one.
    if (!core_.shown().isShown()) {
        QMessageBox::information(this, windowTitle(), "Необходимо выбрать объект");
        return;
    }
    ShowModeless(StationWindow::ObjectReport);
}

void TF_Main::Timer_NewDataClearTimer() {
    // The timer stops itself, so it clears the shown object's new-data marks once, 1500 ms after
    // it was started.
    Timer_NewDataClear->stop();
    core_.ClearShownNewData();
}
