// Benchmarks of the panel view: building the widgets of a 300-control panel, showing a decode.
#include <benchmark/benchmark.h>
#include <QApplication>

#include "codec/decoder.h"
#include "codec/panelmodel.h"
#include "panelview/panelview.h"
#include "pnlx/panelfile.h"

namespace {

// A panel of 300 controls in the mix real panels have: captions and fields on panels of
// ten, lamps, editors and buttons, with descriptions bound to one packet.
QString LargePanelText() {
    // Builds the panel in the form text format. The root form holds groups, and each group is a
    // TPanel that counts as one control and holds up to nine children. The counter made counts the
    // group panels and the children alike, so 30 groups of 10 reach exactly 300.
    QString t =
        "object F_Pnl: TF_Main\n  ClientWidth = 1200\n  ClientHeight = 900\n"
        "  Color = clBtnFace\n  Font.Height = -11\n  Font.Name = 'Tahoma'\n"
        "  OnClose = MyFormClose\n";
    int made = 0;
    for (int group = 0; made < 300; ++group) {
        // The groups are laid out in four columns 295 px apart and in rows 175 px apart. Group 5,
        // for example, sits at Left 295, Top 175.
        t += QString(
                 "  object Panel_G%1: TPanel\n    Left = %2\n    Top = %3\n    Width = 290\n"
                 "    Height = 170\n    BevelOuter = bvLowered\n    TabOrder = %1\n"
                 "    OnMouseDown = MyControlMouseDown\n    OnMouseMove = MyControlMouseMove\n")
                 .arg(group)
                 .arg((group % 4) * 295)
                 .arg((group / 4) * 175);
        ++made;
        // The children use k from 0 to 8, and the switch below works on k % 6. So each group gets
        // two labels (k = 0 and 6), two lamps (1 and 7), two hex fields (2 and 8), one spin
        // editor, one combo box and one button.
        for (int k = 0; k < 9 && made < 300; ++k, ++made) {
            const int n = made;
            // Every hint names the same packet identifier. The byte is n % 100 + 1, from 1 to 100,
            // and the bit is n % 8 + 1, from 1 to 8. For example, n = 105 gives byte 6 and bit 2.
            // Lines are joined with #13#10 as in the form text's quoting.
            const QString hint =
                QString(
                    "'Идентификатор пакета=010000000000'#13#10 + 'Номер байта=%1'#13#10 + "
                    "'Номер бита=%2'#13#10 + 'Размер данных=2 байта'#13#10 + "
                    "'Количество байт=2'#13#10")
                    .arg(n % 100 + 1)
                    .arg(n % 8 + 1);
            // Inside a group there are two columns 140 px apart and rows 30 px apart. For example,
            // k = 5 gives Left 145, Top 65.
            const QString geo =
                QString("      Left = %1\n      Top = %2\n      Width = 130\n      Height = 21\n")
                    .arg((k % 2) * 140 + 5)
                    .arg((k / 2) * 30 + 5);
            switch (k % 6) {
                case 0:
                    t += QString(
                             "    object Label_%1: TLabel\n%2      Caption = 'Подпись %1'\n    "
                             "end\n")
                             .arg(n)
                             .arg(geo);
                    break;
                case 1:
                    t += QString(
                             "    object ComLed_%1: TComLed\n%2      Hint = %3\n"
                             "      HelpKeyword = 'x'#13#10'Лампочка BinDataLed'\n      Kind = "
                             "lkGreenLight\n    end\n")
                             .arg(n)
                             .arg(geo, hint);
                    break;
                case 2:
                    t += QString(
                             "    object Panel_%1: TPanel\n%2      Hint = %3\n"
                             "      HelpKeyword = 'x'#13#10'Поле HexDataField'\n      Caption = "
                             "'0000'\n"
                             "      Color = clWhite\n    end\n")
                             .arg(n)
                             .arg(geo, hint);
                    break;
                case 3:
                    t += QString(
                             "    object RxSpinEdit_%1: TRxSpinEdit\n%2      Hint = %3\n"
                             "      HelpKeyword = 'x'#13#10'Поле IntDataEditor'\n      ValueType = "
                             "vtFloat\n"
                             "      Value = 1.5\n      OnChange = MyRxSpinChange\n    end\n")
                             .arg(n)
                             .arg(geo, hint);
                    break;
                case 4:
                    t += QString(
                             "    object ComboBox_%1: TComboBox\n%2      Style = csDropDownList\n"
                             "      Items.Strings = (\n        'Один'\n        'Два')\n      Text "
                             "= 'Два'\n"
                             "      OnDropDown = MyControlDropDown\n    end\n")
                             .arg(n)
                             .arg(geo);
                    break;
                default:
                    t += QString(
                             "    object BitBtn_%1: TBitBtn\n%2      Caption = 'Кнопка %1'\n"
                             "      OnClick = MyControlClick\n    end\n")
                             .arg(n)
                             .arg(geo);
                    break;
            }
        }
        // Closes the group panel, so the next group starts at the root level again.
        t += "  end\n";
    }
    return t + "end\n";
}

codec::PanelModel LargeModel() {
    pnlx::PanelFile file;
    // The text is parsed into a component tree and then wrapped in a Res16 container before the
    // model takes ownership.
    file.root = pnlx::ReadText(LargePanelText());
    file.container = pnlx::MakeContainer(pnlx::ContainerForm::Res16, file.root);
    return codec::PanelModel(std::move(file));
}

void BM_BuildWidgets300(benchmark::State& state) {
    codec::PanelModel model = LargeModel();
    state.counters["controls"] = model.count();
    for (auto _ : state) {
        // A view is built and destroyed in each iteration, so the time covers creating the widgets
        // and tearing them down. widgetFor(0) keeps the view in use.
        panelview::PanelView view(model, {});
        benchmark::DoNotOptimize(view.widgetFor(0));
    }
}
BENCHMARK(BM_BuildWidgets300)->Unit(benchmark::kMillisecond);

void BM_BuildAndPaint300(benchmark::State& state) {
    codec::PanelModel model = LargeModel();
    for (auto _ : state) {
        panelview::PanelView view(model, {});
        // grab renders the view into a pixmap, which adds painting on the offscreen platform to
        // the build.
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_BuildAndPaint300)->Unit(benchmark::kMillisecond);

void BM_DecodeIntoShownPanel300(benchmark::State& state) {
    codec::PanelModel model = LargeModel();
    // The view is built once, before the loop, so only decoding and the view's response to the
    // changed values are timed.
    panelview::PanelView view(model, {});
    // The packet ends with the same identifier as the hints, so the decode reaches the panel's
    // bound controls. The loop alternates this packet with the zero packet so that the values
    // change in every pass.
    const QString packet = QString(200, 'A') + "0000" + "010000000000" + "00";
    const QString zero = codec::ZeroPacketText("010000000000");
    bool flip = false;
    for (auto _ : state) {
        codec::DecodePackets(model, {flip ? packet : zero});
        flip = !flip;
    }
}
BENCHMARK(BM_DecodeIntoShownPanel300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set before QApplication is constructed, so the widgets can be
    // built and painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
