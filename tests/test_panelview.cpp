// Tests of the panel view on the offscreen platform: widgets built from the fixture panels,
// decoded values shown, operator edits reaching the encoder, handlers called by name.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/panelmodel.h"
#include "common/errors.h"
#include "panelview/comled.h"
#include "panelview/mycombobox.h"
#include "panelview/panelview.h"
#include "panelview/panelwidgets.h"
#include "panelview/rxclock.h"
#include "pnlx/panelfile.h"
#include "support/files.h"
#include "support/tools.h"

using panelview::PanelEvent;
using panelview::PanelHandlers;
using panelview::PanelView;

namespace {

// These names include the extension and go straight to PanelFixture.
const char* const kPump = "Шкаф[A1B2C3].pnlx";
const char* const kPumpUnicode = "Шкаф[01000AD4E5F6].pnlx";
const char* const kLight = "Освещение-018[000012C0FFEE].pnlx";
const char* const kSewage = "КНС-042[00002A5B6C7D].pnlx";
const char* const kTricky = "Щит учёта[7E57AB].pnlx";

codec::PanelModel LoadFixture(const char* name) {
    return codec::PanelModel::Load(PanelFixture(name));
}

// A loaded panel with its view, as the main window would hold them.
struct Shown {
    // The view is shown at once, so layout and visibility are settled before any check reads
    // geometry.
    explicit Shown(const char* fixture, const PanelHandlers& handlers = {})
        : model(LoadFixture(fixture)), view(std::make_unique<PanelView>(model, handlers)) {
        view->show();
    }
    // The lookup goes from component name to element index to widget. An unknown name gives
    // nullptr, which the callers' ASSERT_NE catches.
    QWidget* w(const char* name) const {
        const int i = model.findByComponentName(QString::fromUtf8(name));
        return i >= 0 ? view->widgetFor(i) : nullptr;
    }
    template <class T>
    T* as(const char* name) const {
        // qobject_cast gives nullptr when the widget is not of class T.
        return qobject_cast<T*>(w(name));
    }
    int index(const char* name) const { return model.findByComponentName(QString::fromUtf8(name)); }

    // model is declared before view. Members are built in declaration order and destroyed in
    // reverse, so the model exists before the view is built from it and outlives the view.
    codec::PanelModel model;
    std::unique_ptr<PanelView> view;
};

// Worked example: Packet("AB", "010000000000") gives "AB" + "0000" + "010000000000" + "00".
QString Packet(const QString& data, const QString& packId) {
    // Data, interval byte, status byte, identifier, last octet.
    return data + "00" + "00" + packId + "00";
}

TEST(PanelViewBuild, EveryClassFromTheFixtures) {
    struct Row {
        const char* fixture;
        const char* name;
        const char* widgetClass;
        QRect geometry;  // empty: not checked (aligned or auto-sized controls)
        QString text;    // caption, text or value as the widget shows it; null: not checked
    };
    // A default {} text is a null QString and is skipped. A row expecting an empty caption would
    // have to write "".
    const Row rows[] = {
        {kPump, "Label_Net", "QLabel", {}, "Сеть 380 В"},
        {kPump, "Panel_Mode", "PanelBox", {248, 38, 129, 25}, "---"},
        {kPump, "BitBtn_Ring", "QPushButton", {560, 24, 89, 33}, "Опросить"},
        {kPump, "ComLed_Net", "ComLed", {112, 38, 25, 25}, {}},
        {kPump, "Edit_Pass", "QLineEdit", {200, 12, 97, 21}, "1A2B"},
        {kPump, "Image_Pump", "ImageBox", {8, 8, 32, 32}, {}},
        {kPump, "RxSpinEdit_SetP", "SpinEdit", {200, 40, 97, 21}, "4,50"},
        {kPump, "RxSpinEdit_Lat", "SpinEdit", {200, 96, 97, 21}, "55,45"},
        {kPump, "TabSet_Pages", "TabSetBar", {0, 360, 664, 23}, {}},
        {kPump, "ScrollBox_Head", "QScrollArea", {0, 0, 664, 73}, {}},
        {kPump, "ComboBox_Mode", "PanelComboBox", {200, 152, 145, 21}, "Автоматический"},
        {kPump,
         "CheckBox_Auto",
         "QCheckBox",
         {16, 128, 241, 17},
         "Автозапуск после пропадания сети"},
        {kLight, "RxCheckListBox_Lines", "QListWidget", {12, 26, 265, 57}, {}},
        {kLight, "MyComboBox_Season", "MyComboBox", {180, 180, 97, 21}, "Зима"},
        {kLight, "RxSpinButton_Zone", "SpinButton", {256, 66, 20, 21}, {}},
        {kLight, "rmSpeedButton_Feeder", "QToolButton", {120, 376, 177, 33}, "Шкаф ввода ШВ-1 >>"},
        {kLight, "rmCheckBox_Sound", "QCheckBox", {12, 96, 177, 17}, "Звуковой сигнал при аварии"},
        {kLight, "RxClock1", "RxClock", {488, 6, 104, 25}, {}},
        {kLight, "rmNewComboBox_Profile", "PanelComboBox", {196, 94, 81, 21}, "Летний"},
        {kLight, "RxSpinEdit_Zone", "SpinEdit", {180, 66, 73, 21}, "3"},
        {kLight, "RxSpinEdit_Rise", "SpinEdit", {180, 94, 97, 21}, "-15"},
        {kLight, "RxSpinEdit_Evening", "SpinEdit", {180, 208, 97, 21}, "18,30"},
        {kTricky, "RxSpinEdit_Neg", "SpinEdit", {8, 200, 97, 21}, "-0,500"},
        {kTricky, "Panel_WideHint", "PanelBox", {424, 160, 201, 25}, "Показания счётчика"},
        {kTricky, "ComboBox_Empty", "PanelComboBox", {320, 200, 97, 21}, "Второй"},
    };
    // One Shown per fixture is made on first use and shared by all its rows, so each panel is
    // built only once.
    std::map<std::string, std::unique_ptr<Shown>> panels;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.fixture) + " " + r.name);
        auto& shown = panels[r.fixture];
        if (!shown) shown = std::make_unique<Shown>(r.fixture);
        QWidget* w = shown->w(r.name);
        ASSERT_NE(w, nullptr);
        // The exact class name is compared, so a subclass of the expected class would not pass.
        EXPECT_STREQ(w->metaObject()->className(), r.widgetClass);
        if (!r.geometry.isEmpty()) EXPECT_EQ(w->geometry(), r.geometry);
        if (r.text.isNull()) continue;
        QString shownText;
        // The first matching cast decides how the text is read. A widget matching none leaves
        // shownText empty.
        if (auto* l = qobject_cast<QLabel*>(w))
            shownText = l->text();
        else if (auto* p = qobject_cast<PanelBox*>(w))
            shownText = p->caption();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            shownText = b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            shownText = e->text();
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            shownText = s->text();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            shownText = c->currentText();
        EXPECT_EQ(shownText, r.text);
    }
}

TEST(PanelViewBuild, ColoursFontsAndStoredState) {
    Shown pump(kPump);
    const QPalette title = pump.w("Label_Title")->palette();
    EXPECT_EQ(title.color(QPalette::WindowText), QColor(0, 0, 128)) << "clNavy";
    EXPECT_TRUE(pump.w("Label_Title")->font().bold());
    EXPECT_EQ(pump.w("Label_Title")->font().pixelSize(), 16);
    EXPECT_FALSE(pump.w("Label_Net")->font().bold()) << "ParentFont: the window's font";
    EXPECT_EQ(pump.w("Label_Net")->font().pixelSize(), 11);
    EXPECT_EQ(pump.w("Panel_Mode")->palette().color(QPalette::Window), QColor(255, 255, 255));
    auto* head = pump.as<QScrollArea>("ScrollBox_Head");
    EXPECT_EQ(head->widget()->palette().color(QPalette::Window), QColor(192, 192, 192))
        << "12632256 is silver";
    EXPECT_EQ(head->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The view's own background is clBtnFace, given as the RGB value it shows.
    EXPECT_EQ(pump.view->palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0))
        << "clBtnFace";
    EXPECT_EQ(pump.view->size(), QSize(664, 456));
    EXPECT_EQ(pump.view->caption(), "Шкаф управления насосной станцией ШУН-2");

    EXPECT_FALSE(pump.as<ComLed>("ComLed_Net")->isOn());
    EXPECT_TRUE(pump.as<ComLed>("ComLed_Standby")->isOn()) << "State = lsOn";
    EXPECT_EQ(pump.as<ComLed>("ComLed_P1Fault")->kind(), ComLed::Kind::Red);
    EXPECT_EQ(pump.as<ComLed>("ComLed_Door")->kind(), ComLed::Kind::Yellow);
    EXPECT_TRUE(pump.as<QCheckBox>("CheckBox_Auto")->isChecked());
    // The controls of page 1 start out hidden, as stored, while page 0 is visible.
    EXPECT_TRUE(pump.w("Edit_Pass")->isHidden()) << "page 1 controls are stored hidden";
    EXPECT_FALSE(pump.w("Label_P1Run")->isHidden());
    auto* tabs = pump.as<QTabBar>("TabSet_Pages");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "Настройки");
    EXPECT_EQ(tabs->currentIndex(), 0);
    auto* image = qobject_cast<ImageBox*>(pump.w("Image_Pump"));
    EXPECT_EQ(image->image().size(), QSize(16, 16));
    // The 16×16 bitmap is drawn over the full 32×32 control.
    EXPECT_EQ(image->targetRect(), QRect(0, 0, 32, 32)) << "stretched";
    EXPECT_EQ(image->image().pixelColor(0, 15).alpha(), 0) << "transparent bitmap";
    auto* mode = pump.as<QComboBox>("ComboBox_Mode");
    EXPECT_EQ(mode->count(), 3);
    // The stored index 1 picks the second of three items.
    EXPECT_EQ(mode->currentIndex(), 1);
    EXPECT_FALSE(mode->isEditable()) << "csDropDownList";

    Shown light(kLight);
    auto* evening = qobject_cast<SpinEdit*>(light.w("RxSpinEdit_Evening"));
    EXPECT_TRUE(evening->isFloatMode());
    EXPECT_DOUBLE_EQ(evening->maximum(), 23.59);
    EXPECT_DOUBLE_EQ(evening->singleStep(), 0.01);
    auto* zone = qobject_cast<SpinEdit*>(light.w("RxSpinEdit_Zone"));
    EXPECT_FALSE(zone->isFloatMode());
    EXPECT_DOUBLE_EQ(zone->minimum(), -12);
    EXPECT_DOUBLE_EQ(zone->maximum(), 14);
    EXPECT_EQ(light.as<QListWidget>("RxCheckListBox_Lines")->count(), 3);
    EXPECT_EQ(light.as<QListWidget>("RxCheckListBox_Lines")->item(0)->text(),
              "Линия 1 — ул. Садовая");
    EXPECT_TRUE(light.as<QComboBox>("rmNewComboBox_Profile")->isEditable()) << "csDropDown";
    auto* feeder = light.as<QToolButton>("rmSpeedButton_Feeder");
    EXPECT_TRUE(feeder->autoRaise()) << "Flat";
    EXPECT_FALSE(light.as<QAbstractButton>("BitBtn_Sun")->icon().isNull()) << "Glyph.Data";
    EXPECT_EQ(light.w("Label_LinkPump")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(light.w("Label_LinkPump")->font().underline());
    EXPECT_EQ(light.w("Label_LinkPump")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // The clock shows eight characters of text.
    EXPECT_EQ(qobject_cast<RxClock*>(light.w("RxClock1"))->text().size(), 8);

    Shown tricky(kTricky);
    const QFont styles = tricky.w("Label_Styles")->font();
    EXPECT_TRUE(styles.bold() && styles.italic() && styles.underline() && styles.strikeOut());
    EXPECT_EQ(tricky.w("Label_Styles")->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_EQ(tricky.as<QComboBox>("MyComboBox_NoItems")->count(), 0);
    EXPECT_EQ(tricky.as<QComboBox>("ComboBox_Empty")->count(), 2);
    EXPECT_TRUE(tricky.as<ComLed>("ComLed_Input")->isOn());
    // Four levels deep: the lamp sits inside the inner panel inside the outer panel.
    EXPECT_EQ(tricky.w("ComLed_Input")->parentWidget(), tricky.w("Panel_Inner"));
    EXPECT_EQ(tricky.w("Panel_Inner")->parentWidget(), tricky.w("Panel_Outer"));
    EXPECT_EQ(tricky.view->caption(), "Щит учёта ЩУ-1");
}

// Controls aligned top, client and bottom are laid out again when the view resizes. Worked
// numbers: at 664×456, Panel_Pages gets 456 − 73 = 383 high, and the tab set inside it sits at 383
// − 23 = 360. At 800×500, these become 427 and 404.
TEST(PanelViewBuild, AlignedControlsFollowTheirContainer) {
    Shown pump(kPump);
    EXPECT_EQ(pump.w("ScrollBox_Head")->geometry(), QRect(0, 0, 664, 73));
    EXPECT_EQ(pump.w("Panel_Pages")->geometry(), QRect(0, 73, 664, 383)) << "alClient";
    EXPECT_EQ(pump.w("TabSet_Pages")->geometry(), QRect(0, 360, 664, 23)) << "alBottom";
    pump.view->resize(800, 500);
    EXPECT_EQ(pump.w("ScrollBox_Head")->geometry(), QRect(0, 0, 800, 73));
    EXPECT_EQ(pump.w("Panel_Pages")->geometry(), QRect(0, 73, 800, 427));
    EXPECT_EQ(pump.w("TabSet_Pages")->geometry(), QRect(0, 404, 800, 23));
}

TEST(PanelViewBuild, AnchoredControlsKeepTheirDistanceToTheEdges) {
    pnlx::PanelFile file;
    // Elements are numbered depth-first in file order: 0 is Panel_All, 1 Edit_Wide, 2
    // BitBtn_Corner and 3 BitBtn_Plain. widgetFor below relies on this.
    file.root = pnlx::ReadText(
        "object F_Pnl: TF_Main\n  ClientWidth = 200\n  ClientHeight = 100\n"
        "  object Panel_All: TPanel\n    Left = 0\n    Top = 0\n    Width = 200\n"
        "    Height = 100\n    Align = alClient\n"
        "    object Edit_Wide: TEdit\n      Left = 10\n      Top = 10\n      Width = 100\n"
        "      Height = 21\n      Anchors = [akLeft, akTop, akRight]\n    end\n"
        "    object BitBtn_Corner: TBitBtn\n      Left = 120\n      Top = 60\n      Width = 70\n"
        "      Height = 30\n      Anchors = [akRight, akBottom]\n    end\n"
        "    object BitBtn_Plain: TBitBtn\n      Left = 5\n      Top = 60\n      Width = 70\n"
        "      Height = 30\n      Anchors = [akLeft, akTop]\n    end\n"
        "  end\nend\n");
    codec::PanelModel model(std::move(file));
    PanelView view(model, {});
    view.show();
    // The view grows by 60 × 40. The edit anchored left and right widens from 100 to 160. The
    // corner button moves from 120,60 to 180,100. The button anchored left and top stays put.
    view.resize(260, 140);
    EXPECT_EQ(view.widgetFor(0)->geometry(), QRect(0, 0, 260, 140));
    EXPECT_EQ(view.widgetFor(1)->geometry(), QRect(10, 10, 160, 21)) << "stretches";
    EXPECT_EQ(view.widgetFor(2)->geometry(), QRect(180, 100, 70, 30)) << "moves with the corner";
    EXPECT_EQ(view.widgetFor(3)->geometry(), QRect(5, 60, 70, 30)) << "stays";
}

// Captions of labels and check boxes show whole in the faces drawn here, on every fixture.
TEST(PanelViewBuild, CaptionsOfLabelsAndCheckBoxesAreNotCut) {
    // This runs on every fixture and every element. Labels are checked only when they don't wrap
    // and AutoSize is on (true when not stored). Check boxes are checked against their own size
    // hint.
    for (const char* fixture : {kPump, kPumpUnicode, kLight, kSewage, kTricky}) {
        SCOPED_TRACE(fixture);
        const Shown shown(fixture);
        for (int i = 0; i < shown.model.count(); ++i) {
            QWidget* w = shown.view->widgetFor(i);
            if (auto* label = qobject_cast<QLabel*>(w);
                label && !label->wordWrap() &&
                shown.model.component(i).boolValue(u"AutoSize", true)) {
                EXPECT_GE(label->width(),
                          QFontMetrics(label->font()).horizontalAdvance(label->text()))
                    << label->text().toStdString();
            }
            if (auto* check = qobject_cast<QCheckBox*>(w))
                EXPECT_GE(check->width(), check->sizeHint().width()) << check->text().toStdString();
        }
    }
}

// An unknown control class makes the PanelView constructor throw StationError, and the message
// names both the class and the component.
TEST(PanelViewBuild, UnknownClassIsNamedInTheError) {
    pnlx::PanelFile file;
    file.root = pnlx::ReadText(
        "object F_Pnl: TF_Main\n  ClientWidth = 100\n  ClientHeight = 50\n"
        "  object Button1: TButton\n    Left = 1\n  end\nend\n");
    codec::PanelModel model(std::move(file));
    try {
        PanelView view(model, {});
        // This is reached only if the constructor returns normally.
        FAIL() << "an unknown class must not build";
    } catch (const StationError& e) {
        EXPECT_TRUE(e.message().contains("TButton")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Button1"));
    }
}

// Unknown properties, dotted ones included, are skipped, while the known Caption and position are
// still applied.
TEST(PanelViewBuild, UnknownPropertiesAreIgnored) {
    pnlx::PanelFile file;
    file.root = pnlx::ReadText(
        "object F_Pnl: TF_Main\n  ClientWidth = 100\n  ClientHeight = 50\n  Frobnicate = 7\n"
        "  object Label1: TLabel\n    Left = 4\n    Top = 5\n    Width = 40\n    Height = 13\n"
        "    Caption = 'Да'\n    SomethingNew = 'x'\n    Glitter.Level = 3\n  end\nend\n");
    codec::PanelModel model(std::move(file));
    PanelView view(model, {});
    auto* label = qobject_cast<QLabel*>(view.widgetFor(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Да");
    EXPECT_EQ(label->pos(), QPoint(4, 5));
}

// Element indexes: 0 Panel1, 1 ComLed1, 2 Image1, 3 BitBtn1, 4 TabSet1, 5 ComboBox1 and 6
// RxSpinEdit1.
TEST(PanelViewBuild, OddStoredValuesBuildWithoutHarm) {
    // Values a hand-edited or damaged panel may hold: wrong types, out-of-range numbers,
    // pictures that are no pictures.
    pnlx::PanelFile file;
    file.root = pnlx::ReadText(
        "object F_Pnl: TF_Main\n  ClientWidth = -5\n  Color = 'красный'\n  Font.Height = 0\n"
        "  object Panel1: TPanel\n    Left = -30\n    Top = 99999999\n    Width = -10\n"
        "    Height = 2147483647\n    Align = alCustom\n    BevelWidth = -4\n    Caption = 7\n"
        "    Color = clНикакой\n  end\n"
        "  object ComLed1: TComLed\n    Kind = 5\n    State = 'lsOn'\n  end\n"
        "  object Image1: TImage\n    Picture.Data = {0354414200}\n  end\n"
        "  object BitBtn1: TBitBtn\n    Glyph.Data = {FFFFFFFF424D}\n    NumGlyphs = 0\n  end\n"
        "  object TabSet1: TTabSet\n    Tabs.Strings = 'один'\n    TabIndex = 99\n  end\n"
        "  object ComboBox1: TComboBox\n    Items.Strings = (\n      'а')\n    ItemIndex = 5\n"
        "    Text = 'б'\n    Style = csDropDownList\n  end\n"
        "  object RxSpinEdit1: TRxSpinEdit\n    Decimal = -3\n    MinValue = 10\n    MaxValue = 1\n"
        "    ValueType = vtFloat\n    Value = 500\n  end\n"
        "end\n");
    codec::PanelModel model(std::move(file));
    PanelView view(model, {});
    view.show();
    EXPECT_EQ(view.width(), 0) << "a negative width gives an empty window";
    view.resize(300, 200);
    // The whole view, damaged picture data included, can still be painted.
    EXPECT_FALSE(view.grab().isNull());
    // ItemIndex 5 is past the single item, so no item is chosen.
    EXPECT_EQ(qobject_cast<QComboBox*>(view.widgetFor(5))->currentIndex(), -1);
    // With MinValue 10 above MaxValue 1, the value 500 shows as 10, as in the spin table of the
    // model tests.
    EXPECT_EQ(qobject_cast<QAbstractSpinBox*>(view.widgetFor(6))->text(), "10") << "held in range";
}

// The 8-bit and the Unicode fixtures must decode to the same display. Values reach the widgets
// through the model's notifications, with no explicit sync.
TEST(PanelViewBinding, DecodedValuesAppearInTheWidgets) {
    for (const char* fixture : {kPump, kPumpUnicode}) {
        SCOPED_TRACE(fixture);
        Shown pump(fixture);
        // Byte 1: bits 1, 3 and 8; byte 2: mode 01; byte 3: 35 (masked 05); bytes 4-5: 500;
        // bytes 24-27: serial number.
        QString data =
            "85"
            "01"
            "35"
            "01F4"
            "0064"
            "00000096" +
            QString(24, '0') + "DEADBEEF";
        data += QString(16, '0');
        // Editors' packet: hex field BEEF, pressure set point 400 (4,00), byte 11 clear,
        // byte 12 mode 02.
        const QString editors =
            "BEEF"
            "0190" +
            QString(12, '0') +
            "00"
            "02" +
            QString(8, '0');
        // Both packets are decoded in one call, and each one's identifier picks the elements it
        // feeds.
        codec::DecodePackets(pump.model,
                             {Packet(data, "010000000000"), Packet(editors, "050000000000")});

        EXPECT_TRUE(pump.as<ComLed>("ComLed_P1Run")->isOn());
        EXPECT_FALSE(pump.as<ComLed>("ComLed_P2Run")->isOn());
        EXPECT_TRUE(pump.as<ComLed>("ComLed_Net")->isOn()) << "bit 8";
        EXPECT_TRUE(pump.as<ComLed>("ComLed_Standby")->isOn()) << "35 masked is 05";
        EXPECT_EQ(qobject_cast<PanelBox*>(pump.w("Panel_Serial"))->caption(), "DEADBEEF");
        auto* mode = qobject_cast<PanelBox*>(pump.w("Panel_Mode"));
        EXPECT_EQ(mode->caption(), "Автоматический");
        EXPECT_EQ(mode->palette().color(QPalette::Window), QColor(0, 255, 0)) << "list colour";
        EXPECT_EQ(qobject_cast<PanelBox*>(pump.w("Panel_Pressure"))->caption(), "5,00");
        EXPECT_EQ(
            pump.as<QScrollArea>("ScrollBox_Head")->widget()->palette().color(QPalette::Window),
            QColor(255, 0, 0))
            << "the header turns red with bit 3";
        EXPECT_EQ(pump.as<QLineEdit>("Edit_Pass")->text(), "BEEF");
        EXPECT_EQ(pump.as<QAbstractSpinBox>("RxSpinEdit_SetP")->text(), "4,00");
        EXPECT_FALSE(pump.as<QCheckBox>("CheckBox_Auto")->isChecked());
        EXPECT_EQ(pump.as<QComboBox>("ComboBox_Mode")->currentText(), "Дистанционный");

        // The zero packet turns the lamps off again and the list back to its first entry.
        codec::DecodePackets(pump.model, {codec::ZeroPacketText("010000000000")});
        EXPECT_FALSE(pump.as<ComLed>("ComLed_P1Run")->isOn());
        EXPECT_EQ(mode->caption(), "Ручной");
        EXPECT_EQ(mode->palette().color(QPalette::Window), QColor(255, 255, 0)) << "65535";
    }
}

// Model setters show in the widgets at once. An edit made on the component tree directly shows
// only after syncFromModel.
TEST(PanelViewBinding, ModelChangesShowAtOnceAndSyncCatchesDirectEdits) {
    Shown pump(kPump);
    const int serial = pump.index("Panel_Serial");
    pump.model.setCaption(serial, "CAFE");
    EXPECT_EQ(qobject_cast<PanelBox*>(pump.w("Panel_Serial"))->caption(), "CAFE");
    pump.model.setSpinValue(pump.index("RxSpinEdit_K"), 2.5);
    // RxSpinEdit_K shows three decimals, hence "2,500".
    EXPECT_EQ(pump.as<QAbstractSpinBox>("RxSpinEdit_K")->text(), "2,500");
    pump.model.setSpinMode(pump.index("RxSpinEdit_SetP"), codec::SpinMode::Integer, 0);
    EXPECT_EQ(pump.as<QAbstractSpinBox>("RxSpinEdit_SetP")->text(), "5") << "4,5 in integer mode";

    // A combo box text that is none of its items: an editable box shows it as typed text, a
    // drop-down list shows no choice.
    Shown light(kLight);
    // An editable box shows text that is none of its items. A drop-down list shows no choice
    // (index -1) until the text matches an item.
    light.model.setText(light.index("rmNewComboBox_Profile"), "Осенний");
    EXPECT_EQ(light.as<QComboBox>("rmNewComboBox_Profile")->currentText(), "Осенний");
    light.model.setText(light.index("MyComboBox_Season"), "Весна");
    EXPECT_EQ(light.as<QComboBox>("MyComboBox_Season")->currentIndex(), -1);
    light.model.setText(light.index("MyComboBox_Season"), "Лето");
    EXPECT_EQ(light.as<QComboBox>("MyComboBox_Season")->currentIndex(), 1);

    // A change made straight in the component tree shows after a sync.
    pump.model.component(serial).setString("Caption", "F00D");
    EXPECT_EQ(qobject_cast<PanelBox*>(pump.w("Panel_Serial"))->caption(), "CAFE");
    pump.view->syncFromModel();
    EXPECT_EQ(qobject_cast<PanelBox*>(pump.w("Panel_Serial"))->caption(), "F00D");
}

// The encoder reads only the model. The widgets are edited as an operator would, then pushed into
// the model with syncToModel before encoding.
TEST(PanelViewBinding, OperatorEditsReachTheEncoder) {
    Shown pump(kPump);
    const int send = pump.index("BitBtn_Send");
    const QString before = codec::EncodeCommand(pump.model, send);
    ASSERT_TRUE(before.startsWith("05A1"));
    // The first four characters, "05A1", are cut off so the offsets below count from the start of
    // the data. Each byte takes two hex characters, so byte 11 starts at 20 and byte 12 at 22.
    const QString buffer0 = before.mid(4);
    EXPECT_EQ(buffer0.mid(0, 4), "1A2B");
    EXPECT_EQ(buffer0.mid(20, 2), "01") << "checked box, bit 1 of byte 11";
    EXPECT_EQ(buffer0.mid(22, 2), "01") << "Автоматический";

    // Page 1 is shown first because its controls start hidden and need to be visible to take
    // input.
    pump.view->showTabPage(pump.index("TabSet_Pages"), 1);
    auto* pass = pump.as<QLineEdit>("Edit_Pass");
    // Selecting all the text makes the typing replace it rather than add to it.
    pass->selectAll();
    QTest::keyClicks(pass, "12AB");
    auto* setp = pump.as<QAbstractSpinBox>("RxSpinEdit_SetP");
    setp->setFocus();
    // The spin editor's own line edit is selected so the typed value replaces its text.
    setp->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(setp, "2,5");
    QTest::mouseClick(pump.w("CheckBox_Auto"), Qt::LeftButton);
    pump.as<QComboBox>("ComboBox_Mode")->setCurrentIndex(2);  // as choosing from the list does
    // Without this, the encoder would still see the model's old values.
    pump.view->syncToModel();

    const QString after = codec::EncodeCommand(pump.model, send).mid(4);
    EXPECT_EQ(after.mid(0, 4), "12AB");
    EXPECT_EQ(after.mid(4, 4), "00FA") << "2,5 / 0,01 = 250";
    EXPECT_EQ(after.mid(20, 2), "00") << "unticked";
    EXPECT_EQ(after.mid(22, 2), "02") << "Дистанционный";
    EXPECT_EQ(pump.model.text(pump.index("Edit_Pass")), "12AB");
}

// Records every handler call.
struct Recorder {
    // These fields are copied from each PanelEvent so the calls can be checked after the event is
    // gone.
    struct Call {
        QString handler, event;
        int element;
        QPoint pos;
        int newTab;
    };
    std::vector<Call> calls;
    // The same recording lambda is bound to all nine handler names. extra runs after the call is
    // recorded and may change the event, for example its allowChange.
    PanelHandlers handlers(const std::function<void(PanelEvent&)>& extra = {}) {
        PanelHandlers h;
        for (const char* name : {"MyControlClick", "MyControlDblClick", "MyRxSpinChange",
                                 "MyTabSetChange", "MyControlDropDown", "MyControlMouseDown",
                                 "MyControlMouseUp", "MyControlMouseMove", "MyFormClose"}) {
            // The lambda captures this, so the Recorder must outlive the view holding these
            // handlers. Each test declares it before its Shown.
            h[name] = [this, extra](PanelEvent& e) {
                calls.push_back({e.handler, e.event, e.element, e.pos, e.newTab});
                if (extra) extra(e);
            };
        }
        return h;
    }
    // Element -1 stands for the panel window itself.
    int count(const QString& handler, int element) const {
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call& c) {
            return c.handler == handler && c.element == element;
        }));
    }
};

// Each row is counted before and after its action, so calls left over from earlier rows don't
// matter. Each action must add exactly one call of its handler for its element.
TEST(PanelViewHandlers, HandlerNamesReachTheSuppliedHandlers) {
    Recorder rec;
    Shown light(kLight, rec.handlers());
    struct Row {
        const char* what;
        std::function<void()> act;
        const char* handler;
        const char* element;  // nullptr: the panel window
    };
    // A double click on the spin editor's inner text still counts as the editor's.
    auto* rise = light.as<QAbstractSpinBox>("RxSpinEdit_Rise");
    const Row rows[] = {
        {"button click", [&] { QTest::mouseClick(light.w("BitBtn_Ring"), Qt::LeftButton); },
         "MyControlClick", "BitBtn_Ring"},
        {"speed button click",
         [&] { QTest::mouseClick(light.w("rmSpeedButton_Feeder"), Qt::LeftButton); },
         "MyControlClick", "rmSpeedButton_Feeder"},
        {"link label click",
         [&] { QTest::mouseClick(light.w("Label_LinkPump"), Qt::LeftButton, {}, QPoint(5, 5)); },
         "MyControlClick", "Label_LinkPump"},
        {"double click on a spin editor's text",
         [&] { QTest::mouseDClick(rise->findChild<QLineEdit*>(), Qt::LeftButton); },
         "MyControlDblClick", "RxSpinEdit_Rise"},
        {"spin change by the operator",
         [&] { QTest::keyClick(light.w("RxSpinEdit_Evening"), Qt::Key_Up); }, "MyRxSpinChange",
         "RxSpinEdit_Evening"},
        {"mouse down on a panel",
         [&] { QTest::mousePress(light.w("Panel_State"), Qt::LeftButton, {}, QPoint(280, 170)); },
         "MyControlMouseDown", "Panel_State"},
        {"mouse up on a panel",
         [&] { QTest::mouseRelease(light.w("Panel_State"), Qt::LeftButton, {}, QPoint(280, 170)); },
         "MyControlMouseUp", "Panel_State"},
        {"mouse move on a panel",
         [&] { QTest::mouseMove(light.w("Panel_State"), QPoint(284, 178)); }, "MyControlMouseMove",
         "Panel_State"},
        {"left press on TMyComboBox",
         [&] {
             QTest::mousePress(light.w("MyComboBox_Season"), Qt::LeftButton, {}, QPoint(10, 10));
         },
         "MyControlMouseDown", "MyComboBox_Season"},
        {"left release on TMyComboBox",
         [&] {
             // Any popup left open is closed first, so the release goes to the combo box.
             static_cast<QComboBox*>(light.w("MyComboBox_Season"))->hidePopup();
             QTest::mouseRelease(light.w("MyComboBox_Season"), Qt::LeftButton, {}, QPoint(10, 10));
         },
         "MyControlMouseUp", "MyComboBox_Season"},
        {"combo box drop-down",
         [&] { static_cast<QComboBox*>(light.w("MyComboBox_Season"))->showPopup(); },
         "MyControlDropDown", "MyComboBox_Season"},
        {"mouse down on the window",
         [&] { QTest::mousePress(light.view.get(), Qt::LeftButton, {}, QPoint(596, 416)); },
         "MyControlMouseDown", nullptr},
        {"window close", [&] { light.view->close(); }, "MyFormClose", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Rows with no element check calls made for the window, index -1.
        const int element = r.element ? light.index(r.element) : -1;
        const int before = rec.count(r.handler, element);
        r.act();
        EXPECT_EQ(rec.count(r.handler, element), before + 1);
    }
    // The popup opened by the drop-down row is closed before the test ends.
    static_cast<QComboBox*>(light.w("MyComboBox_Season"))->hidePopup();
}

// Mouse events go only to the innermost control under the pointer. A control with no handlers
// swallows them instead of passing them to its parent.
TEST(PanelViewHandlers, MouseEventsBelongToTheInnermostControl) {
    Recorder rec;
    Shown light(kLight, rec.handlers());
    // Label_PhA binds nothing; a press on it must not reach the panel around it.
    QTest::mousePress(light.w("Label_PhA"), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(light.w("Label_PhA"), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(rec.calls.empty());
    // Positions are in the control's own coordinates.
    QTest::mousePress(light.w("Panel_Lines"), Qt::LeftButton, {}, QPoint(200, 50));
    ASSERT_EQ(rec.calls.size(), 1u);
    // The position is reported in Panel_Lines' own coordinates, exactly as pressed.
    EXPECT_EQ(rec.calls[0].pos, QPoint(200, 50));
    EXPECT_EQ(rec.calls[0].event, "OnMouseDown");
    QTest::mouseRelease(light.w("Panel_Lines"), Qt::LeftButton, {}, QPoint(200, 50));
    // A control without a click handler gets no click; the panel has only mouse handlers.
    EXPECT_EQ(rec.count("MyControlClick", light.index("Panel_Lines")), 0);
}

// A double click also sends mouse down and up events. These must pair up, with the first down
// before the double click.
TEST(PanelViewHandlers, DoubleClickOrder) {
    Recorder rec;
    Shown tricky(kTricky, rec.handlers());
    // Panel_WrongClass binds click, double click and the mouse handlers.
    QTest::mouseDClick(tricky.w("Panel_WrongClass"), Qt::LeftButton, {}, QPoint(5, 5));
    QStringList order;
    for (const auto& c : rec.calls) order << c.event;
    const int element = tricky.index("Panel_WrongClass");
    EXPECT_EQ(rec.count("MyControlDblClick", element), 1);
    EXPECT_EQ(rec.count("MyControlMouseDown", element), order.count("OnMouseDown"));
    EXPECT_EQ(order.count("OnMouseDown"), order.count("OnMouseUp"))
        << order.join(' ').toStdString();
    EXPECT_LT(order.indexOf("OnMouseDown"), order.indexOf("OnDblClick"));
}

TEST(PanelViewHandlers, TabChangeCarriesTheNewTabAndMayBeRefused) {
    bool allow = true;
    Recorder rec;
    // allow is captured by reference, so setting it to false below changes the answer for the next
    // click.
    Shown pump(kPump, rec.handlers([&](PanelEvent& e) {
        if (e.handler == "MyTabSetChange") e.allowChange = allow;
    }));
    auto* tabs = pump.as<QTabBar>("TabSet_Pages");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(rec.count("MyTabSetChange", pump.index("TabSet_Pages")), 1);
    // newTab carries the tab being changed to, read before the change is made.
    EXPECT_EQ(rec.calls.back().newTab, 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    allow = false;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(rec.calls.back().newTab, 0);
    // The handler was called with newTab 0, but its refusal kept tab 1 current.
    EXPECT_EQ(tabs->currentIndex(), 1) << "refused";
}

// Changes made through the model update the widgets but call none of the operator's handlers.
TEST(PanelViewHandlers, ModelUpdatesCallNoHandlers) {
    Recorder rec;
    Shown light(kLight, rec.handlers());
    light.model.setSpinValue(light.index("RxSpinEdit_Evening"), 12.75);
    light.model.setText(light.index("MyComboBox_Season"), "Лето");
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(light.as<QComboBox>("MyComboBox_Season")->currentText(), "Лето");
}

// showTabPage changes only the siblings of the tab set. Controls on the chosen page are shown and
// the others hidden, and the tab set itself stays visible. An element with no page, or a page that
// is not a number, counts as a different page and is hidden.
TEST(PanelViewPages, ShowTabPageSwitchesSiblings) {
    Shown pump(kPump);
    pump.view->showTabPage(pump.index("TabSet_Pages"), 1);
    EXPECT_FALSE(pump.w("Edit_Pass")->isHidden());
    EXPECT_FALSE(pump.w("BitBtn_Send")->isHidden());
    EXPECT_TRUE(pump.w("Label_P1Run")->isHidden());
    EXPECT_FALSE(pump.w("TabSet_Pages")->isHidden());
    EXPECT_FALSE(pump.w("ScrollBox_Head")->isHidden()) << "not a sibling of the tab set";

    Shown tricky(kTricky);
    tricky.view->showTabPage(tricky.index("TabSet_Modes"), 1);
    EXPECT_TRUE(tricky.w("Panel_WrongClass")->isHidden()) << "no page number: hidden";
    EXPECT_TRUE(tricky.w("Panel_LF")->isHidden()) << "page \"x\" is no number";
    EXPECT_FALSE(tricky.w("CheckBox_Bit1")->isHidden());
}

TEST(PanelViewLookup, WidgetsComponentsAndContextLines) {
    Shown pump(kPump);
    const int spin = pump.index("RxSpinEdit_SetP");
    QWidget* w = pump.view->widgetFor(spin);
    // elementFor goes from a widget back to its element index, also from a child widget inside the
    // control. For the view itself it gives -1.
    EXPECT_EQ(pump.view->elementFor(w), spin);
    EXPECT_EQ(pump.view->elementFor(w->findChild<QLineEdit*>()), spin) << "inner edit line";
    EXPECT_EQ(pump.view->componentFor(w)->name, "RxSpinEdit_SetP");
    EXPECT_EQ(pump.view->elementFor(pump.view.get()), -1);
    // contextLine(i, n) returns line n of the element's HelpKeyword, counting from 1. A line past
    // the end reads as empty.
    EXPECT_EQ(pump.view->contextLine(spin, 1), "Поле IntDataEditor");
    EXPECT_EQ(pump.view->contextLine(spin, 2), "1");
    EXPECT_EQ(pump.view->contextLine(spin, 3), "");
    EXPECT_EQ(pump.view->widgetFor(-1), nullptr);
    // Out-of-range indexes on either side give nullptr.
    EXPECT_EQ(pump.view->widgetFor(pump.model.count()), nullptr);
    // Children of a scroll box live in its scrolled area but still answer for themselves.
    const int led = pump.index("ComLed_Net");
    EXPECT_EQ(pump.view->elementFor(pump.view->widgetFor(led)), led);

    Shown tricky(kTricky);
    EXPECT_EQ(tricky.view->contextLine(tricky.index("Panel_CR"), 1), "Поле IntDataField");
    // The page line "x" is returned as written, even though as a page it reads as -1.
    EXPECT_EQ(tricky.view->contextLine(tricky.index("Panel_LF"), 2), "x");
}

// Exit code 0 means success, 1 a missing file or a decoding failure, and 2 wrong arguments. Any
// extra arguments after the output path are packets decoded before drawing. When a picture is
// expected, its size is the panel's.
TEST(PanelRenderCommand, WritesThePreviewAndReportsDecodingFailures) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Row {
        const char* what;
        QStringList args;
        int exitCode;
        QSize size;  // empty: no picture expected
    };
    const QString out = dir.filePath("panel.png");
    // This is built in the same layout as Packet(): 17 bytes of data, then the interval and status
    // bytes, the identifier and the last byte.
    const QString wrongClassPacket = "0300" + QString(30, '0') +
                                     "0000"
                                     "020000000000"
                                     "00";
    const Row rows[] = {
        {"panel file", {PanelFixture(kPump), out}, 0, {664, 456}},
        {"text form, second page",
         {PanelFixture("Шкаф[A1B2C3].dfm.txt"), out, "--page", "1"},
         0,
         {664, 456}},
        {"packets decoded",
         {PanelFixture(kLight), out,
          "0F01"
          "08FC"
          "04D2"
          "0000"
          "0000"
          "010012C0FFEE"
          "00"},
         0,
         {600, 420}},
        {"decoding stops at a wrong class, the preview is still drawn",
         {PanelFixture(kTricky), out, wrongClassPacket},
         1,
         {640, 400}},
        {"missing file", {dir.filePath("nothing.pnlx"), out}, 1, {}},
        {"too few arguments", {PanelFixture(kPump)}, 2, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The old picture is removed before each run, so the existence check reflects only this
        // run.
        QFile::remove(out);
        const ToolRun run = RunStationctl(QStringList{"panel", "render"} + r.args);
        EXPECT_EQ(run.code, r.exitCode) << run.err.toStdString();
        if (r.size.isEmpty()) {
            EXPECT_FALSE(QFile::exists(out));
            continue;
        }
        EXPECT_EQ(QImage(out).size(), r.size);
    }
}

}  // namespace
