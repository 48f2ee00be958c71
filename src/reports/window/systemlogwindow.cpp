// System log window: the table with its striped, coloured rows, the period, the filters, export.
#include "reports/window/systemlogwindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/errorbox.h"
#include "common/regional.h"
#include "panelview/vclcolor.h"
#include "panelview/vclfont.h"
#include "reports/systemlog.h"
#include "station/stationcore.h"
#include "store/dbmanager.h"

namespace {

// Colours are written as VCL colour values and converted by vcl::ColorFromValue.
constexpr int kStripColour = 15658734;
constexpr int kEvenRowColour = 15856103;
constexpr int kRowHeight = 18;
// Widths of the four shown columns; the colour column is hidden and gets none.
constexpr int kColumnWidths[] = {126, 300, 175, 168};
// The fifth column carries the row's colour and is not shown.
constexpr int kColourColumn = 4;
constexpr int kColumnCount = 5;
// Delay between a showing and the journal load, so the window appears before the load starts.
constexpr int kShowDelayMs = 200;

void CentreOnDesktop(QWidget* window) {
    // Aligns the widget's centre with the centre of the primary screen's available area; with no
    // primary screen the window stays where it is.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

// Helper for the strip's buttons. `name` becomes the object name, and `bold` only changes a copy
// of the button's own font.
QPushButton* Button(const QString& text, const QString& name, bool bold, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (bold) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
    return button;
}

// Every cell under the header drawn by hand: odd rows white, even rows pale grey-green, the
// text in the row's journal colour, also when selected. Each cell is widened to the left over
// the gap to its neighbour, so a row reads as one stripe with a line under it.
class LogRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The first column has no neighbour to its left: widened, its text would be cut.
        const QRect cell = option.rect.adjusted(index.column() == 0 ? 0 : -4, 0, 0, -1);
        // With the header counted as row 0, model row 0 is odd and white, and model row 1 gets the
        // even colour.
        const int row = index.row() + 1;  // the header is row 0
        p->fillRect(cell, row % 2 == 1 ? QColor(Qt::white) : vcl::ColorFromValue(kEvenRowColour));
        // Falls back to the application style when the option carries no widget.
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        p->setPen(QColor::fromRgba(
            uint(style->styleHint(QStyle::SH_Table_GridLineColor, &option, option.widget))));
        // The line uses option.rect, not the widened cell, so it spans exactly the cell's own
        // width at its bottom edge.
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        const QString colour =
            index.sibling(index.row(), kColourColumn).data(Qt::DisplayRole).toString();
        p->setPen(vcl::ColorFromValue(systemlog::RowColour(colour)));
        p->setFont(option.font);
        // Text is inset 2 pixels from the widened left edge and from the top.
        p->drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                    index.data(Qt::DisplayRole).toString());
    }
};

}  // namespace

// The log table's cells: one journal row per table row, and the column titles.
class SystemLogTable : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: no index has children.
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const EventListRow& row = rows_[index.row()];
        // Indexed by column: 0 to 3 are the shown texts, and 4 is the colour text the delegate
        // reads.
        const QString* cells[] = {&row.dateTime, &row.name, &row.group, &row.objectName,
                                  &row.colour};
        return *cells[index.column()];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        // titles_ stays empty until clearTexts fills it, so the header is blank until the first
        // reset. Section 4, the colour column, is past the four titles and gets an empty string.
        return section < titles_.size() ? titles_[section] : QString();
    }

    const QList<EventListRow>& rows() const { return rows_; }
    // A table always has a row under its header: an empty list leaves one empty row.
    void setRows(const QList<EventListRow>& rows) {
        // A model reset makes the view drop its selection and re-read every row.
        beginResetModel();
        rows_ = rows.isEmpty() ? QList<EventListRow>{EventListRow{}} : rows;
        endResetModel();
    }
    // Keeps the row count but blanks every row, then sets the titles. Both signals cover the whole
    // table so the view repaints cells and header.
    void clearTexts() {
        for (EventListRow& row : rows_) row = EventListRow{};
        titles_ = {"Дата и время", "Название события", "Группа", "Объект"};
        if (!rows_.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    }

private:
    // A new table has a header and one row, as the empty result leaves it.
    QList<EventListRow> rows_{EventListRow{}};
    QStringList titles_;
};

// --- Filter windows ---

TF_SystemLogCheckList::TF_SystemLogCheckList(const QString& name, const QString& caption,
                                             QSize clientSize, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    // CustomizeWindowHint keeps only the listed hints: a title bar with a close button and a fixed
    // size.
    setObjectName(name);
    setWindowTitle(caption);
    setFont(vcl::DefaultFont());
    setFixedSize(clientSize);
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName("CheckListBox1");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CheckListBox1);
}

// Rebuilds the list from scratch, so earlier check states are replaced by those in `entries`.
// Items can be checked but not edited.
void TF_SystemLogCheckList::setEntries(const QList<CheckEntry>& entries) {
    CheckListBox1->clear();
    for (const CheckEntry& entry : entries) {
        auto* item = new QListWidgetItem(entry.text, CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Reads back each item's text and check state in list order; BitBtn1Click passes them to LoadRows
// as the filter.
QList<CheckEntry> TF_SystemLogCheckList::entries() const {
    QList<CheckEntry> entries;
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        const QListWidgetItem* item = CheckListBox1->item(i);
        entries.append({item->text(), item->checkState() == Qt::Checked});
    }
    return entries;
}

void TF_SystemLogCheckList::showEvent(QShowEvent* event) {
    // Only the first showing from the program centres the window; later showings keep wherever the
    // user moved it.
    if (!placed_ && !event->spontaneous()) {
        CentreOnDesktop(this);
        placed_ = true;
    }
    QWidget::showEvent(event);
}

TF_SystemLog_CheckGroup::TF_SystemLog_CheckGroup(QWidget* parent)
    : TF_SystemLogCheckList("F_SystemLog_CheckGroup", "Выбрать группы событий", QSize(309, 195),
                            parent) {}

TF_SystemLog_CheckObjects::TF_SystemLog_CheckObjects(QWidget* parent)
    : TF_SystemLogCheckList("F_SystemLog_CheckObjects", "Выбрать объекты", QSize(310, 196),
                            parent) {}

// --- The log window ---

TF_SystemLog::TF_SystemLog(StationCore& core, TF_SystemLog_CheckGroup& groups,
                           TF_SystemLog_CheckObjects& objects, QWidget* parent)
    : QWidget(parent, Qt::Window), core_(core), groups_(groups), objects_(objects) {
    setObjectName("F_SystemLog");
    setWindowTitle("Лог работы системы");
    // The font the columns were sized for: a date and time fits its 126 pixels.
    setFont(vcl::DefaultFont());
    resize(800, 525);

    // autoFillBackground makes the strip paint its palette's Window colour; without it the colour
    // set below would not show.
    auto* strip = new QWidget(this);
    strip->setObjectName("Panel1");
    strip->setFixedHeight(53);
    strip->setAutoFillBackground(true);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, vcl::ColorFromValue(kStripColour));
    strip->setPalette(stripPalette);

    auto* BitBtn4 = Button("Экспорт в HTML", "BitBtn4", true, strip);
    auto* BitBtn1 = Button("Обновить", "BitBtn1", true, strip);
    auto* GroupBox1 = new QGroupBox("Параметры  ", strip);
    GroupBox1->setObjectName("GroupBox1");
    auto* Label1 = new QLabel("с ", GroupBox1);
    Label1->setObjectName("Label1");
    auto* Label2 = new QLabel("по", GroupBox1);
    Label2->setObjectName("Label2");
    auto datePicker = [GroupBox1](const char* name) {
        auto* picker = new QDateEdit(GroupBox1);
        picker->setObjectName(name);
        picker->setCalendarPopup(true);
        // Date format built around the regional separator: a "." separator gives "dd.MM.yyyy".
        picker->setDisplayFormat(QString("dd%1MM%1yyyy").arg(regional::DateSeparator()));
        return picker;
    };
    FirstDate = datePicker("FirstDate");
    LastDate = datePicker("LastDate");
    auto* BitBtn2 = Button("Группы событий", "BitBtn2", false, GroupBox1);
    auto* BitBtn3 = Button("Список объектов", "BitBtn3", false, GroupBox1);

    auto* groupLayout = new QHBoxLayout(GroupBox1);
    groupLayout->setContentsMargins(6, 0, 6, 2);
    groupLayout->addWidget(Label1);
    groupLayout->addWidget(FirstDate);
    groupLayout->addWidget(Label2);
    groupLayout->addWidget(LastDate);
    groupLayout->addWidget(BitBtn2);
    groupLayout->addWidget(BitBtn3);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 2, 6, 4);
    stripLayout->addWidget(BitBtn4);
    stripLayout->addWidget(BitBtn1);
    stripLayout->addWidget(GroupBox1);
    stripLayout->addStretch(1);

    // The model is owned by the window and outlives the view's use of it; the delegate is parented
    // to the view.
    table_ = new SystemLogTable(this);
    auto* SG_LogTbl = new QTableView(this);
    SG_LogTbl->setObjectName("SG_LogTbl");
    SG_LogTbl->setModel(table_);
    SG_LogTbl->setItemDelegate(new LogRowDelegate(SG_LogTbl));
    SG_LogTbl->setShowGrid(false);  // the rows draw their own lines
    SG_LogTbl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_LogTbl->setSelectionMode(QAbstractItemView::SingleSelection);
    // The vertical header is hidden, but its section sizes still set the height of every row.
    SG_LogTbl->verticalHeader()->hide();
    SG_LogTbl->verticalHeader()->setMinimumSectionSize(kRowHeight);
    SG_LogTbl->verticalHeader()->setDefaultSectionSize(kRowHeight);
    SG_LogTbl->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SG_LogTbl->horizontalHeader()->setStretchLastSection(false);
    for (int column = 0; column < int(std::size(kColumnWidths)); ++column)
        SG_LogTbl->setColumnWidth(column, kColumnWidths[column]);
    // The colour column stays in the model for the delegate but is never shown.
    SG_LogTbl->setColumnHidden(kColourColumn, true);
    SG_LogTbl->setMinimumSize(800, 400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(SG_LogTbl, 1);

    // Not single-shot: the slot stops the timer first, so each start leads to one load.
    Timer_OnShowAction = new QTimer(this);
    Timer_OnShowAction->setObjectName("Timer_OnShowAction");
    Timer_OnShowAction->setInterval(kShowDelayMs);

    connect(Timer_OnShowAction, &QTimer::timeout, this,
            Guarded([this] { Timer_OnShowActionTimer(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    connect(BitBtn4, &QPushButton::clicked, this, Guarded([this] { BitBtn4Click(); }));
    // The filter windows are shared and non-modal. Changed checks take effect only at the next
    // refresh, which reads them.
    connect(BitBtn2, &QPushButton::clicked, this, Guarded([this] {
                groups_.show();
                groups_.raise();
            }));
    connect(BitBtn3, &QPushButton::clicked, this, Guarded([this] {
                objects_.show();
                objects_.raise();
            }));
}

void TF_SystemLog::ResetSG() {
    // Blanks texts and sets the titles but keeps the row count; rows change only through setRows.
    table_->clearTexts();
}

void TF_SystemLog::showEvent(QShowEvent* event) {
    // Restoring a minimised window is no new showing: the table stays as it is.
    if (!event->spontaneous()) {
        if (!placed_) {
            CentreOnDesktop(this);
            placed_ = true;
        }
        // Each showing from the program restarts the delay, so every reopening reloads the
        // journal.
        Timer_OnShowAction->start();
    }
    QWidget::showEvent(event);
}

void TF_SystemLog::closeEvent(QCloseEvent* event) {
    // Stopping the timer keeps a load from starting after the window has closed. Blanking the
    // table means a reopened window does not show old rows before its reload.
    Timer_OnShowAction->stop();
    ResetSG();
    QWidget::closeEvent(event);
}

void TF_SystemLog::Timer_OnShowActionTimer() {
    Timer_OnShowAction->stop();
    // Every showing starts from the whole journal: earlier filter choices are dropped.
    const EventJournal& journal = core_.db().journal();
    // Filling both filter lists afresh resets every check state to what the journal lists give.
    groups_.setEntries(journal.FillEventGroupList());
    objects_.setEntries(journal.FillEventObjectList());
    ResetSG();
    // Dates come from the station clock: on the 10th the period is the 3rd to the 10th, eight days
    // including both ends.
    const QDate today = core_.db().clock().Now().date();
    LastDate->setDate(today);
    FirstDate->setDate(today.addDays(-systemlog::kDefaultDaysBack));
    // The load runs only after the filters and dates are set, so it uses the new values.
    BitBtn1Click();
}

void TF_SystemLog::BitBtn1Click() {
    // Old rows are blanked first, so they do not stay visible while the journal is read.
    ResetSG();
    table_->setRows(systemlog::LoadRows(core_.db().journal(), groups_.entries(), objects_.entries(),
                                        FirstDate->date(), LastDate->date()));
}

void TF_SystemLog::BitBtn4Click() {
    // Exports the rows the table holds, so an empty result exports its single blank row. The
    // written page is then opened with the system's handler for local HTML files.
    const QString path = systemlog::Export(table_->rows(), core_.db().ProgramFolder());
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
