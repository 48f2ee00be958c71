// Decoding four packets into a 300-element panel and encoding a 20-editor command.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <utility>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/panelmodel.h"

namespace {

// Wraps QString::fromUtf8 so that the Cyrillic hint keys, kinds and value lists below become
// QStrings in one short call.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Builds one component whose Hint is the pairs written in the given order as key=value lines, each
// ending in CRLF, and whose HelpKeyword is the name, a CRLF and then the kind. For example,
// {{"A","1"},{"B","2"}} gives the Hint "A=1\r\nB=2\r\n". A key given twice is written twice.
pnlx::Component Control(const QString& cls, const QString& name, const QString& kind,
                        const std::vector<std::pair<QString, QString>>& hint) {
    pnlx::Component c;
    c.className = cls;
    c.name = name;
    QString text;
    for (const auto& [key, value] : hint) text += key + '=' + value + "\r\n";
    c.setString("Hint", text);
    c.setString("HelpKeyword", name + "\r\n" + kind);
    return c;
}

// For n = 0 the result is "01A1B2C3D4E5", and for n = 3 it is "04A1B2C3D4E5". BigPanel uses i % 4
// and Packets uses n from 0 to 3, so every element's identifier matches one of the four packets.
QString PackId(int n) {
    return QString("0%1A1B2C3D4E5").arg(n + 1);
}

// 300 elements over four identifiers: lamps, numbers, reals, lists, hex fields, editors and
// a few calculated fields, as a large station panel has them.
codec::PanelModel BigPanel() {
    pnlx::PanelFile file;
    file.root.className = "TF_Main";
    file.root.name = "F_Pnl";
    const QString id = U("Идентификатор пакета");
    for (int i = 0; i < 300; ++i) {
        const QString pid = PackId(i % 4);
        // The byte number stays within 1 to 120. For example, i = 20 gives 140 % 120 = 20, so the
        // byte is 21.
        const QString byte = QString::number(1 + (i * 7) % 120);
        const QString name = QString("E%1").arg(i);
        pnlx::Component c;
        // The switch on i % 10 gives ten elements in each block: three lamps, two integer fields,
        // one real field, one hex list, one hex field, one integer editor and one calculated
        // field. Over the 300 elements that makes 90 lamps and 60 integer fields.
        switch (i % 10) {
            case 0:
            case 1:
            case 2:
                c = Control("TComLed", name, U("Лампочка BinDataLed"),
                            {{id, pid},
                             {U("Номер байта"), byte},
                             {U("Номер бита"), QString::number(1 + i % 8)},
                             {U("Название элемента"), name}});
                break;
            case 3:
            case 4:
                c = Control("TPanel", name, U("Поле IntDataField"),
                            {{id, pid},
                             {U("Номер байта"), byte},
                             {U("Размер данных"), U("2 байта")},
                             {U("Множитель"), "0,1"},
                             {U("Длинна дробной части"), "1"},
                             {U("Название элемента"), name}});
                break;
            case 5:
                c = Control("TPanel", name, U("Поле FloatDataField"),
                            {{id, pid},
                             {U("Номер байта"), byte},
                             {U("Размер данных"), U("4 байта")},
                             {U("Название элемента"), name}});
                break;
            case 6:
                c = Control("TPanel", name, U("Список StaticHexDataList"),
                            {{id, pid},
                             {U("Номер байта"), byte},
                             {U("Количество байт"), "1"},
                             {U("Список значений"), U("00:Выкл:255;01:Вкл:65280;%%:Авария:255")},
                             {U("Название элемента"), name}});
                break;
            case 7:
                c = Control("TPanel", name, U("Поле HexDataField"),
                            {{id, pid},
                             {U("Номер байта"), byte},
                             {U("Количество байт"), "4"},
                             {U("Название элемента"), name}});
                break;
            case 8:
                c = Control("TRxSpinEdit", name, U("Поле IntDataEditor"),
                            {{id, pid},
                             {U("Номер байта при приёме"), byte},
                             {U("Размер данных"), U("2 байта")},
                             {U("Множитель"), "0,01"},
                             {U("Название элемента"), name}});
                break;
            default:
                // This case is reached only when i % 10 == 9, so i is at least 9. The formula
                // therefore names E(i-6) and E(i-5), the two integer fields of the same block. For
                // i = 9 those are E3 and E4, which both exist.
                c = Control("TPanel", name, U("Поле CalcDataField"),
                            {{U("Формула"), QString("[E%1]+[E%2]*[2]").arg(i - 6).arg(i - 5)},
                             {U("Название элемента"), name}});
                break;
        }
        // Every element sits directly under the root; no element has children of its own.
        file.root.children.push_back(std::move(c));
    }
    return codec::PanelModel(std::move(file));
}

// Each packet is 132 bytes written as 264 uppercase hex characters, followed by a fixed suffix and
// the identifier of packet n. Each byte is (b*37 + n*11 + variant) & 0xFF, so b = 1, n = 0,
// variant 0 gives 37, written "25". Variant 1 adds one to every byte, so the two sets differ at
// every position.
QStringList Packets(int variant) {
    QStringList packets;
    for (int n = 0; n < 4; ++n) {
        QString data;
        for (int b = 0; b < 132; ++b) {
            data +=
                QString("%1").arg((b * 37 + n * 11 + variant) & 0xFF, 2, 16, QChar('0')).toUpper();
        }
        packets << data + "0102" + PackId(n) + "00";
    }
    return packets;
}

void BM_DecodeFourPacketsInto300Elements(benchmark::State& state) {
    codec::PanelModel panel = BigPanel();
    // Both packet sets are built once, before the timed loop, so the loop measures decoding alone.
    const QStringList packets[2] = {Packets(0), Packets(1)};
    int round = 0;
    for (auto _ : state) {
        // Alternate the packets so that every pass really changes the displayed values.
        codec::DecodePackets(panel, packets[round++ & 1]);
    }
    // Items are counted as the 300 elements updated in each pass, not as the four packets.
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_DecodeFourPacketsInto300Elements)->Unit(benchmark::kMicrosecond);

codec::PanelModel CommandPanel() {
    pnlx::PanelFile file;
    file.root.className = "TF_Main";
    file.root.name = "F_Pnl";
    // The button comes first, and every editor below names "Send" as its owner, so encoding
    // command 0 has 20 fields to collect.
    file.root.children.push_back(
        Control("TBitBtn", "Send", U("Кнопка HexDataSend"),
                {{U("Название элемента"), "Send"}, {U("Данные"), "0C01"}}));
    const QString owner = U("Название кнопки");
    const QString at = U("Номер байта при отправке");
    // The byte counter adds up the editors' widths: 2 + 2 + 6 + 1 + 1 = 12 bytes for each group of
    // five. The first group therefore starts at bytes 1, 3, 5, 11 and 12, the next group starts at
    // 13, and after all 20 editors the counter reaches 49.
    int byte = 1;
    for (int i = 0; i < 20; ++i) {
        const QString name = QString("Ed%1").arg(i);
        pnlx::Component c;
        switch (i % 5) {
            case 0:
                c = Control(
                    "TEdit", name, U("Поле HexDataEditor"),
                    {{owner, "Send"}, {at, QString::number(byte)}, {U("Количество байт"), "2"}});
                c.setString("Text", "1A2B");
                byte += 2;
                break;
            case 1:
                c = Control("TRxSpinEdit", name, U("Поле IntDataEditor"),
                            {{owner, "Send"},
                             {at, QString::number(byte)},
                             {U("Размер данных"), U("2 байта")},
                             {U("Множитель"), "0,1"}});
                c.setReal("Value", 12.5);
                byte += 2;
                break;
            case 2:
                c = Control("TRxSpinEdit", name, U("Поле FloatDataEditor"),
                            {{owner, "Send"},
                             {at, QString::number(byte)},
                             {U("Размер данных"), U("6 байт")}});
                c.setIdent("ValueType", "vtFloat");
                c.setReal("Value", 1.25);
                byte += 6;
                break;
            case 3:
                c = Control("TCheckBox", name, U("Поле BinDataEditor"),
                            {{owner, "Send"},
                             {at, QString::number(byte)},
                             {U("Номер бита при отправке"), QString::number(1 + i % 8)}});
                c.setBool("Checked", true);
                byte += 1;
                break;
            default:
                c = Control("TComboBox", name, U("Поле ListDataEditor"),
                            {{owner, "Send"},
                             {at, QString::number(byte)},
                             {U("Количество байт"), "1"},
                             {U("Список значений"), U("00:Ручной;01:Авто;02:Дистанционный")}});
                // The shown text equals one of the entries in the value list, so the list editor
                // has a matching item to encode.
                c.setString("Text", U("Авто"));
                byte += 1;
                break;
        }
        file.root.children.push_back(std::move(c));
    }
    return codec::PanelModel(std::move(file));
}

void BM_EncodeTwentyEditorCommand(benchmark::State& state) {
    // The panel is built once and kept const. Each iteration only encodes, and DoNotOptimize keeps
    // the resulting string from being discarded.
    const codec::PanelModel panel = CommandPanel();
    for (auto _ : state) {
        QString command = codec::EncodeCommand(panel, 0);
        benchmark::DoNotOptimize(command);
    }
}
BENCHMARK(BM_EncodeTwentyEditorCommand)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The Qt application object exists before any benchmark runs. Initialize then takes the
    // benchmark library's own flags out of argc and argv.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
