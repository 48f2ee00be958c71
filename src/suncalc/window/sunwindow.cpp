// The astronomical calendar window: tool bar, the four views and the export.
#include "suncalc/window/sunwindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>

#include "app/errorbox.h"
#include "common/clock.h"

using namespace suncalendar;

// The Sun's daily path over the horizon with the twilight bands under it.
class SunDayPicture : public QWidget {
public:
    explicit SunDayPicture(QWidget* parent) : QWidget(parent) {
        setObjectName("Image_SunPath");
        setMinimumSize(320, 200);
    }
    // A rise counts only when SunOnTime holds a clock time: a polar night leaves "Не восходит"
    // there and a polar day leaves "Не заходит" in SunOffTime, so rises_ and sets_ are both true
    // only on an ordinary day. A shifted time still passes, because it is written as "HH:MM".
    // update() schedules the repaint that reads these flags.
    void setResult(const TSunCalcResult& r) {
        rises_ = r.SunOnTime.contains(':') && r.SunOnTime != "--:--";
        sets_ = r.SunOffTime.contains(':') && r.SunOffTime != "--:--";
        polarDay_ = r.SunOffTime == "Не заходит";
        update();
    }

protected:
    // The geometry scales with the widget. At the minimum 320x200 size, the area is 300x180 from
    // (10,10), the horizon sits at 10 + 180*0.62 = 121.6, and each of the four bands below it is
    // (190 - 121.6) / 4 = 17.1 px high.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect().adjusted(10, 10, -10, -10);
        const double horizon = area.top() + area.height() * 0.62;
        // Sky above, then civil, nautical and astronomical twilight, then night.
        p.fillRect(QRectF(area.left(), area.top(), area.width(), horizon - area.top()),
                   QColor("#DCEBF7"));
        // These are the same greys as kCivilShade, kNauticalShade and kGray, so the picture's
        // bands match the shading of the month and year tables. The last, darkest band stands for
        // night.
        const QColor bands[] = {QColor("#E8E8E8"), QColor("#B7B7B7"), QColor("#808080"),
                                QColor("#404050")};
        const double band = (area.bottom() - horizon) / 4;
        for (int i = 0; i < 4; ++i)
            p.fillRect(QRectF(area.left(), horizon + i * band, area.width(), band), bands[i]);
        p.setPen(QPen(QColor("#505050"), 2));
        p.drawLine(QPointF(area.left(), horizon), QPointF(area.right(), horizon));

        // The path: an arc from the rising point to the setting point, its top at noon.
        const bool up = (rises_ && sets_) || polarDay_;
        // When the Sun does not both rise and set (and it is not a polar day), the top of the path
        // stays one and a half bands under the horizon, inside the nautical band.
        const double peak = up ? area.top() + 25 : horizon + band * 1.5;
        const double left = area.left() + area.width() * 0.12;
        const double right = area.right() - area.width() * 0.12;
        // On a polar day the ends are lifted 30 px above the horizon, so the whole path stays in
        // the sky. Otherwise the ends lie two and a half bands below the horizon.
        const double foot = polarDay_ ? horizon - 30 : horizon + band * 2.5;
        // Control points that put the curve's top exactly at the peak.
        const double control = (peak - 0.25 * foot) / 0.75;
        // The two control points share one height and sit symmetrically at 20% and 80% of the
        // width. The curve's midpoint is therefore at x = (left+right)/2 and y = (2*foot +
        // 6*control)/8, and solving that for y = peak gives the control value above. For example,
        // foot 200 and peak 35 give control (35 - 50) / 0.75 = -20.
        QPainterPath path(QPointF(left, foot));
        path.cubicTo(QPointF(left + (right - left) * 0.2, control),
                     QPointF(right - (right - left) * 0.2, control), QPointF(right, foot));
        // A dashed path marks a day on which the Sun does not cross the horizon both ways.
        p.setPen(QPen(QColor("#C08000"), 2, up ? Qt::SolidLine : Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        // The Sun is drawn at the curve's top, which the control points put exactly at the middle
        // of the width.
        const QPointF sun((left + right) / 2, peak);
        p.setPen(QPen(QColor("#E09000"), 1));
        p.setBrush(QColor(up ? "#FFD040" : "#B09040"));
        p.drawEllipse(sun, 14, 14);
    }

private:
    // All three flags start false, so before the first setResult the picture shows the dashed,
    // below-horizon path of a polar night.
    bool rises_ = false;
    bool sets_ = false;
    bool polarDay_ = false;
};

namespace {

// The colour constants are 0x00BBGGRR, so the low byte is red. For example, kMaroon 0x000080 gives
// red 0x80, green 0, blue 0.
QColor FromColourValue(int value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The range is set before the value, so the value is checked against the intended range rather
// than the spin box's default one.
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int value, int width) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setValue(value);
    s->setMinimumWidth(width);
    return s;
}

// Items are added first, so the chosen index names an existing entry.
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, int index) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}

// The label is created under the window; tablePage later moves it into its page.
QLabel* Notes(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

// Each line is escaped before joining with <br>, so a "<" or "&" in a note shows literally in the
// rich-text label. An empty list gives an empty text.
QString NoteHtml(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines) out << line.toHtmlEscaped();
    return out.join("<br>");
}

// The default place before the first entry: Moscow, 55 deg 45' N 37 deg 37' E.
constexpr int kDefaultLatDeg = 55, kDefaultLatMin = 45, kDefaultLonDeg = 37, kDefaultLonMin = 37;

const char* const kDayFieldNames[] = {"SunOnTime", "CTwOn",  "NTwOn",  "ATwOn",      "SunOffTime",
                                      "CTwOff",    "NTwOff", "ATwOff", "SunZenTime", "DayLen"};

}  // namespace

// The pages are added to the stack in the order description, day, month, year. Show uses the View
// value directly as the page index, so that order must be kept.
TF_SunCalc::TF_SunCalc(const Clock& clock, const QString& programFolder, QWidget* parent)
    : QWidget(parent), clock_(clock), programFolder_(programFolder) {
    setObjectName("F_SunCalc");
    setWindowTitle("Астрономический календарь");
    resize(1180, 760);

    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    root->addLayout(bar);

    auto* place = new QGroupBox("Положение", this);
    auto* pl = new QGridLayout(place);
    SpinEdit1 = Spin(place, "SpinEdit1", 0, 90, kDefaultLatDeg, 48);
    SpinEdit2 = Spin(place, "SpinEdit2", 0, 60, kDefaultLatMin, 48);
    ComboBox1 = Combo(place, "ComboBox1", {"с.ш.", "ю.ш."}, 0);
    SpinEdit3 = Spin(place, "SpinEdit3", 0, 180, kDefaultLonDeg, 56);
    SpinEdit4 = Spin(place, "SpinEdit4", 0, 60, kDefaultLonMin, 48);
    ComboBox2 = Combo(place, "ComboBox2", {"в.д.", "з.д."}, 0);
    pl->addWidget(new QLabel("Широта:", place), 0, 0);
    pl->addWidget(SpinEdit1, 0, 1);
    pl->addWidget(SpinEdit2, 0, 2);
    pl->addWidget(ComboBox1, 0, 3);
    pl->addWidget(new QLabel("Долгота:", place), 1, 0);
    pl->addWidget(SpinEdit3, 1, 1);
    pl->addWidget(SpinEdit4, 1, 2);
    pl->addWidget(ComboBox2, 1, 3);
    bar->addWidget(place);

    auto* admin = new QGroupBox("Администрирование", this);
    auto* al = new QGridLayout(admin);
    // Summer is preselected with zone 3. Because CalcSun adds the Season index as an hour, the
    // default offset is 3 + 1 = 4 hours.
    CB_Season = Combo(admin, "CB_Season", {"Зима", "Лето"}, 1);
    SpinEdit5 = Spin(admin, "SpinEdit5", -12, 14, 3, 48);
    al->addWidget(new QLabel("Сезон", admin), 0, 0);
    al->addWidget(CB_Season, 0, 1);
    al->addWidget(new QLabel("Часовой пояс", admin), 1, 0);
    al->addWidget(SpinEdit5, 1, 1);
    bar->addWidget(admin);

    auto* shifts = new QGroupBox("Смещения, мин", this);
    auto* sl = new QGridLayout(shifts);
    // The shifts may take any int. CalcSun adds them to the minute in a long long and wraps by
    // 1440, so sunrise 05:30 (330) with a shift of -400 gives -70, which wraps to 1370 and shows
    // as 22:50.
    SpinEdit7 = Spin(shifts, "SpinEdit7", INT_MIN, INT_MAX, 0, 64);
    SpinEdit8 = Spin(shifts, "SpinEdit8", INT_MIN, INT_MAX, 0, 64);
    sl->addWidget(new QLabel("Восход ", shifts), 0, 0);
    sl->addWidget(SpinEdit7, 0, 1);
    sl->addWidget(new QLabel("Заход", shifts), 1, 0);
    sl->addWidget(SpinEdit8, 1, 1);
    bar->addWidget(shifts);

    auto* civil = new QGroupBox("Гражданские сумерки", this);
    auto* cl = new QVBoxLayout(civil);
    auto* angleCaption = new QLabel("Угол нахождения солнца под горизонтом", civil);
    angleCaption->setWordWrap(true);
    // This range matches the -18..-6 clamp that CalcSun applies to TwAngle.
    SpinEdit6 = Spin(civil, "SpinEdit6", -18, -6, -6, 48);
    cl->addWidget(angleCaption);
    cl->addWidget(SpinEdit6);
    bar->addWidget(civil);

    auto* calc = new QGroupBox("Расчёты", this);
    auto* kl = new QGridLayout(calc);
    // The picker starts on the clock's today. Its limits equal CheckParams' years 1..9999, so any
    // date the picker allows is accepted by Day.
    DateTimePicker1 = new QDateEdit(clock_.Now().date(), calc);
    DateTimePicker1->setObjectName("DateTimePicker1");
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat("dd.MM.yyyy");
    DateTimePicker1->setMinimumDate(QDate(1, 1, 1));
    DateTimePicker1->setMaximumDate(QDate(9999, 12, 31));
    auto* dayButton = new QPushButton("День", calc);
    dayButton->setObjectName("BitBtn1");
    auto* monthButton = new QPushButton("Месяц", calc);
    monthButton->setObjectName("BitBtn2");
    auto* yearButton = new QPushButton("Год", calc);
    yearButton->setObjectName("BitBtn3");
    kl->addWidget(new QLabel("Дата", calc), 0, 0);
    kl->addWidget(DateTimePicker1, 0, 1, 1, 2);
    kl->addWidget(dayButton, 1, 0);
    kl->addWidget(monthButton, 1, 1);
    kl->addWidget(yearButton, 1, 2);
    bar->addWidget(calc);

    bar->addStretch();
    auto* describe =
        new QPushButton(style()->standardIcon(QStyle::SP_MessageBoxQuestion), "", this);
    describe->setObjectName("BitBtn4");
    describe->setToolTip("Описание");
    describe->setIconSize(QSize(32, 32));
    auto* exportButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), "", this);
    exportButton->setObjectName("BitBtn5");
    exportButton->setToolTip("Экспорт в HTML");
    exportButton->setIconSize(QSize(32, 32));
    bar->addWidget(describe);
    bar->addWidget(exportButton);

    // The label stays hidden until a view reports that its place had to be brought onto the globe.
    clampNote_ = new QLabel(this);
    clampNote_->setObjectName("Label_ClampNote");
    clampNote_->setStyleSheet("color: #800000; font-weight: bold");
    clampNote_->hide();
    root->addWidget(clampNote_);

    views_ = new QStackedWidget(this);
    views_->setObjectName("Notebook_Views");
    root->addWidget(views_, 1);

    description_ = new QPlainTextEdit(DescriptionLines().join('\n'), views_);
    description_->setObjectName("Memo_Description");
    description_->setReadOnly(true);
    views_->addWidget(description_);

    // Day: the picture with its ten values around it and the report along the bottom.
    auto* day = new QWidget(views_);
    day->setObjectName("Panel_Day");
    day->setAutoFillBackground(true);
    QPalette white = day->palette();
    white.setColor(QPalette::Window, Qt::white);
    day->setPalette(white);
    auto* dl = new QGridLayout(day);
    // Culmination and day length side by side over the middle of the picture.
    auto* noon = new QHBoxLayout;
    dl->addLayout(noon, 0, 1, Qt::AlignCenter);
    // Only the captions of this throwaway day at the default place (0 deg, 0 deg in 2000) are
    // used, so captions and their order come from one source, Day(). The ten value labels are
    // filled later by BitBtn1Click.
    const QList<DayField> captions = Day(TSunCalcParams{}, QDate(2000, 1, 1)).fields;
    for (int i = 0; i < captions.size(); ++i) {
        auto* value = new QLabel("00:00", day);
        value->setObjectName(QString("Label_") + kDayFieldNames[i]);
        value->setAlignment(Qt::AlignCenter);
        value->setMinimumWidth(90);
        value->setStyleSheet(
            "color: white; font-weight: bold; font-size: 14pt; background: #3A5A80;"
            " border-radius: 4px; padding: 2px 6px");
        dayValues_ << value;
        auto* caption = new QLabel(captions[i].caption, day);
        auto* cell = new QVBoxLayout;
        cell->addWidget(caption, 0, Qt::AlignCenter);
        cell->addWidget(value, 0, Qt::AlignCenter);
        // Indices 0..3 fill rows 1..4 of column 0. Indices 4..7 fill the same rows of column 2.
        // The last two go into the noon row above the picture.
        if (i < 4) {
            dl->addLayout(cell, 1 + i, 0);  // morning on the left
        } else if (i < 8) {
            dl->addLayout(cell, 1 + i - 4, 2);  // evening on the right
        } else {
            caption->setStyleSheet("color: gray; font-weight: bold");
            noon->addLayout(cell);
        }
    }
    picture_ = new SunDayPicture(day);
    dl->addWidget(picture_, 1, 1, 4, 1);
    auto* note = new QLabel(
        "<b>ПРИМЕЧАНИЕ</b><br>Время восхода и заката солнца указано с учетом "
        "смещений",
        day);
    note->setWordWrap(true);
    note->setMaximumWidth(260);
    dl->addWidget(note, 0, 3, Qt::AlignRight | Qt::AlignTop);
    report_ = new QPlainTextEdit(day);
    report_->setObjectName("Memo_Report");
    report_->setReadOnly(true);
    report_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    report_->setStyleSheet("color: gray; font-weight: bold");
    report_->setMaximumHeight(170);
    dl->addWidget(report_, 5, 0, 1, 4);
    dl->setColumnStretch(1, 1);
    views_->addWidget(day);

    // The grid pointer is written through the out-parameter, so monthGrid_ and yearGrid_ are set
    // when the lambda returns. The notes label is reparented into the page under its grid.
    const auto tablePage = [&](const char* gridName, QTableWidget** grid, QLabel* notes) {
        auto* page = new QWidget(views_);
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        *grid = new QTableWidget(page);
        (*grid)->setObjectName(gridName);
        (*grid)->setEditTriggers(QAbstractItemView::NoEditTriggers);
        (*grid)->horizontalHeader()->hide();
        (*grid)->verticalHeader()->hide();
        l->addWidget(*grid, 1);
        notes->setParent(page);
        l->addWidget(notes);
        views_->addWidget(page);
    };
    // A throwaway month is computed only for its notes, which do not depend on the place or date.
    tablePage(
        "SG_Month", &monthGrid_,
        Notes(this, "Label_MonthNotes", NoteHtml(Month(TSunCalcParams{}, 2000, 1, QDate()).notes)));
    const QStringList yearNotes = Year(TSunCalcParams{}, 2000, QDate()).notes;
    QStringList yearHtml = yearNotes.mid(0, 4);
    for (QString& line : yearHtml) line = line.toHtmlEscaped();
    yearHtml << QString(
                    "2. <span style=\"background:%1\">Голубым</span> цветом подсвечены "
                    "периоды с наименьшей продолжительностью гражданских сумерек, "
                    "<span style=\"background:%2\">синим</span> - с наибольшей")
                    .arg(FromColourValue(kSmallestTwilight).name(),
                         FromColourValue(kLargestTwilight).name())
             << yearNotes.value(5).toHtmlEscaped();
    tablePage("SG_Year", &yearGrid_, Notes(this, "Label_YearNotes", yearHtml.join("<br>")));

    connect(dayButton, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    connect(monthButton, &QPushButton::clicked, this, Guarded([this] { BitBtn2Click(); }));
    connect(yearButton, &QPushButton::clicked, this, Guarded([this] { BitBtn3Click(); }));
    connect(describe, &QPushButton::clicked, this, Guarded([this] { Show(View::Description); }));
    connect(exportButton, &QPushButton::clicked, this, Guarded([this] { BitBtn5Click(); }));
    // The window opens on the description, and Show also hides any clamp note.
    Show(View::Description);
}

// Only the place, zone, season, twilight angle and shifts are read here. Day, Month and Year keep
// their defaults, because each view passes its own date. Combo index 1 means south or west, which
// becomes sign -1.
TSunCalcParams TF_SunCalc::Params() const {
    TSunCalcParams p;
    p.Season = CB_Season->currentIndex();
    p.TwAngle = SpinEdit6->value();
    p.TimeZone = SpinEdit5->value();
    p.LatDeg = SpinEdit1->value();
    p.LatMin = SpinEdit2->value();
    p.LatSign = ComboBox1->currentIndex() == 1 ? -1 : 1;
    p.LonDeg = SpinEdit3->value();
    p.LonMin = SpinEdit4->value();
    p.LonSign = ComboBox2->currentIndex() == 1 ? -1 : 1;
    p.SunOnShift = SpinEdit7->value();
    p.SunOffShift = SpinEdit8->value();
    return p;
}

// view_ is stored so the export knows which page to write. Only the description clears the clamp
// note; the other views set their own note right after Show.
void TF_SunCalc::Show(View view) {
    view_ = view;
    views_->setCurrentIndex(static_cast<int>(view));
    if (view == View::Description) ShowNote(QString());
}

// An empty note hides the label instead of leaving an empty line.
void TF_SunCalc::ShowNote(const QString& clampNote) {
    clampNote_->setText(clampNote);
    clampNote_->setVisible(!clampNote.isEmpty());
}

// The column count is taken from the header row. A shorter row leaves its remaining cells empty.
// Fixed cells get the palette's button colour in place of their background, and today's cells are
// bold maroon.
void TF_SunCalc::FillTable(QTableWidget* grid, const Table& table) {
    grid->clear();
    grid->setRowCount(table.rows.size());
    grid->setColumnCount(table.rows.isEmpty() ? 0 : table.rows[0].size());
    const QColor face = palette().color(QPalette::Button);
    for (int r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < table.rows[r].size(); ++c) {
            const Cell& cell = table.rows[r][c];
            auto* item = new QTableWidgetItem(cell.text);
            item->setBackground(cell.fixed ? face : FromColourValue(cell.background));
            if (cell.today) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setForeground(FromColourValue(kMaroon));
            }
            grid->setItem(r, c, item);
        }
    grid->resizeColumnsToContents();
}

// Day throws for a refused date before anything is filled, so the assignment to day_ and every
// widget update below are skipped, and the previous view stays as it was.
void TF_SunCalc::BitBtn1Click() {
    day_ = Day(Params(), DateTimePicker1->date());
    for (int i = 0; i < dayValues_.size(); ++i) dayValues_[i]->setText(day_.fields[i].value);
    report_->setPlainText(day_.report.join('\n'));
    picture_->setResult(day_.result);
    Show(View::Day);
    ShowNote(day_.clampNote);
}

// Only the year and month of the picker are used. The clock's today is passed so the table can
// mark the current day.
void TF_SunCalc::BitBtn2Click() {
    const QDate date = DateTimePicker1->date();
    month_ = Month(Params(), date.year(), date.month(), clock_.Now().date());
    FillTable(monthGrid_, month_);
    Show(View::Month);
    ShowNote(month_.clampNote);
}

void TF_SunCalc::BitBtn3Click() {
    year_ = Year(Params(), DateTimePicker1->date().year(), clock_.Now().date());
    FillTable(yearGrid_, year_);
    Show(View::Year);
    ShowNote(year_.clampNote);
}

// The page is built from the last computed day_, month_ or year_, not from the current inputs. If
// the latitude is changed after pressing Month, the export still writes the old table. The file in
// the program folder is overwritten each time and then opened with the desktop's handler for it.
void TF_SunCalc::BitBtn5Click() {
    htmlpage::Page page = DescriptionPage();
    if (view_ == View::Day) page = DayPage(day_, DateTimePicker1->date());
    if (view_ == View::Month) page = MonthPage(month_);
    if (view_ == View::Year) page = YearPage(year_);
    const QString path = QDir(programFolder_).filePath(kExportFile);
    htmlpage::Write(page, path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// ParamsFromPanel turns the panel's degrees.minutes into the spin values, and setValue keeps each
// value within its spin's range. The season is clamped because a panel may hold another index. The
// twilight angle is left as the window has it. The date is reset to today and the month view is
// computed at once.
void TF_SunCalc::ShowPlace(const PanelPlace& place) {
    const TSunCalcParams p = ParamsFromPanel(place);
    SpinEdit1->setValue(p.LatDeg);
    SpinEdit2->setValue(p.LatMin);
    ComboBox1->setCurrentIndex(p.LatSign < 0 ? 1 : 0);
    SpinEdit3->setValue(p.LonDeg);
    SpinEdit4->setValue(p.LonMin);
    ComboBox2->setCurrentIndex(p.LonSign < 0 ? 1 : 0);
    SpinEdit5->setValue(p.TimeZone);
    CB_Season->setCurrentIndex(std::clamp(p.Season, 0, 1));
    SpinEdit7->setValue(p.SunOnShift);
    SpinEdit8->setValue(p.SunOffShift);
    DateTimePicker1->setDate(clock_.Now().date());
    show();
    raise();
    activateWindow();
    BitBtn2Click();
}
