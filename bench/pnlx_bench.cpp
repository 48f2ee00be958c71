// Benchmarks of panel reading and modelling: the largest fixture and a generated 300-control panel.
#include <benchmark/benchmark.h>

#include <QFile>

#include "codec/panelmodel.h"
#include "pnlx/panelfile.h"

namespace {

// Returns an empty array when the fixture cannot be opened, so the benchmark then runs on empty
// bytes and reports zero bytes processed instead of failing.
QByteArray LargestFixture() {
    QFile f(QStringLiteral(PANEL_FIXTURES_DIR "/Шкаф[01000AD4E5F6].pnlx"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// A panel of 300 controls: tab pages of lamps, fields and spin editors, each bound to a
// packet with a full description, as large object panels are.
QByteArray GeneratedPanel() {
    pnlx::PanelFile file;
    file.root.className = "TF_Main";
    file.root.name = "F_Pnl";
    file.root.setInt("ClientWidth", 1024);
    file.root.setInt("ClientHeight", 768);
    file.root.setIdent("Color", "clBtnFace");
    pnlx::Component page;
    for (int i = 0; i < 300; ++i) {
        // Every 50 controls start a new page: at 50, 100 and so on the finished page is pushed
        // before being reset, at 0 there is nothing to push yet, and the last page (250 to 299) is
        // pushed after the loop, giving six pages.
        if (i % 50 == 0) {
            if (i) file.root.children.push_back(page);
            page = {};
            page.className = "TPanel";
            page.name = QStringLiteral("Panel_Page%1").arg(i / 50);
            page.setInt("Width", 1000);
            page.setInt("Height", 700);
        }
        pnlx::Component c;
        // The kind cycles lamp, panel, spin editor: for example, i = 7 gives kind 1, a TPanel.
        const int kind = i % 3;
        c.className = kind == 0 ? "TComLed" : kind == 1 ? "TPanel" : "TRxSpinEdit";
        c.name = QStringLiteral("Control_%1").arg(i);
        // Lays the controls out in ten columns 90 apart and rows 22 apart: i = 123 gives Left 8 +
        // 3*90 = 278 and Top 8 + 12*22 = 272. Top keeps growing across pages because i / 10 is not
        // reset per page.
        c.setInt("Left", 8 + (i % 10) * 90);
        c.setInt("Top", 8 + (i / 10) * 22);
        c.setInt("Width", 80);
        c.setInt("Height", 20);
        // Two zero-padded digits from 01 to 04 followed by ten zeros: i = 6 gives "03" then
        // "0000000000".
        const QString id = QStringLiteral("%1").arg(1 + i % 4, 2, 10, QChar('0')) + "0000000000";
        // The byte number runs 1 to 120 and the bit number 1 to 8, both cycling with i.
        c.setString("Hint", QStringLiteral("Идентификатор пакета=%1\r\nНомер байта=%2\r\n"
                                           "Номер бита=%3\r\nРазмер данных=2 байта\r\n"
                                           "Множитель=0,1\r\nНазвание элемента=Параметр %4\r\n")
                                .arg(id)
                                .arg(1 + i % 120)
                                .arg(1 + i % 8)
                                .arg(i));
        c.setIdent("HelpType", "htKeyword");
        c.setString("HelpKeyword", QStringLiteral("Параметр %1\r\n%2\r\n%3")
                                       .arg(i)
                                       .arg(kind == 0   ? "Лампочка BinDataLed"
                                            : kind == 1 ? "Поле IntDataField"
                                                        : "Поле IntDataEditor")
                                       .arg(i % 2));
        if (kind == 2) {
            c.setReal("MaxValue", 1000);
            c.setIdent("ValueType", "vtFloat");
            c.setReal("Value", 12.5);
        } else if (kind == 1) {
            c.setString("Caption", "");
            c.setIdent("Color", "clWhite");
        }
        c.setIdent("OnMouseDown", "MyControlMouseDown");
        page.children.push_back(c);
    }
    file.root.children.push_back(page);
    file.container = pnlx::MakeContainer(pnlx::ContainerForm::Res16, file.root);
    return pnlx::WritePanelBytes(file);
}

// What loading a panel for display costs: read, model, identifier list, every element's
// kind and page, and one description key each.
void ReadAndModel(benchmark::State& state, const QByteArray& bytes) {
    for (auto _ : state) {
        // The panel is parsed again on each iteration, so reading is part of the timed work along
        // with modelling.
        codec::PanelModel model(pnlx::ReadPanelBytes(bytes));
        QStringList ids, counts;
        model.CollectPackIDs(ids, counts);
        int bound = 0;
        for (int i = 0; i < model.count(); ++i) {
            bound += model.kind(i) != codec::ElementKind::None;
            // Summing into bound and passing it to DoNotOptimize keeps the compiler from dropping
            // the per-element queries.
            bound += model.page(i);
            bound += static_cast<int>(model.hintInt(i, codec::keys::ByteNo, 0));
        }
        benchmark::DoNotOptimize(bound);
    }
    // Throughput is counted as the input size times the number of iterations.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ReadAndModelLargestFixture(benchmark::State& state) {
    ReadAndModel(state, LargestFixture());
}
BENCHMARK(BM_ReadAndModelLargestFixture);

void BM_ReadAndModelGenerated300(benchmark::State& state) {
    ReadAndModel(state, GeneratedPanel());
}
BENCHMARK(BM_ReadAndModelGenerated300);

// The automatic object creation's share: re-address a template and write it back.
void BM_ReaddressAndWriteGenerated300(benchmark::State& state) {
    // The panel is generated once, outside the timed loop, so only reading, re-addressing and
    // writing are measured.
    const QByteArray bytes = GeneratedPanel();
    for (auto _ : state) {
        codec::PanelModel model(pnlx::ReadPanelBytes(bytes));
        model.ReplacePackIDs("000000000000", "00AB12CD34EF", false);
        benchmark::DoNotOptimize(pnlx::WritePanelBytes(model.file()));
    }
}
BENCHMARK(BM_ReaddressAndWriteGenerated300);

void BM_TextFormLargestFixture(benchmark::State& state) {
    // The fixture is read and parsed once; the loop times only the text round trip, writing the
    // text and reading it back.
    const pnlx::Component root = pnlx::ReadPanelBytes(LargestFixture()).root;
    for (auto _ : state) {
        const QString text = pnlx::WriteText(root);
        benchmark::DoNotOptimize(pnlx::ReadText(text, pnlx::StringStorage::Unicode));
    }
}
BENCHMARK(BM_TextFormLargestFixture);

}  // namespace

BENCHMARK_MAIN();
