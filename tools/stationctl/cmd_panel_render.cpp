// "stationctl panel render": draws a panel, optionally after decoding packets, into a PNG.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTabBar>

#include "codec/decoder.h"
#include "codec/panelmodel.h"
#include "command.h"
#include "common/errors.h"
#include "panelview/panelview.h"
#include "pnlx/panelfile.h"

namespace {

// A panel file, or its text form when the name ends in .txt or .dfm.
codec::PanelModel LoadPanel(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "txt" && suffix != "dfm") return codec::PanelModel::Load(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw StationError(QStringLiteral("Не удалось открыть файл %1").arg(path));
    pnlx::PanelFile file;
    file.root = pnlx::ReadText(QString::fromUtf8(f.readAll()), pnlx::StringStorage::Ansi, path);
    file.container = pnlx::MakeContainer(pnlx::ContainerForm::Res16, file.root);
    return codec::PanelModel(std::move(file));
}

int RunRender(const QStringList& argsIn) {
    QStringList args = argsIn;
    int page = -1;
    const int pageAt = args.indexOf("--page");
    if (pageAt >= 0 && pageAt + 1 < args.size()) {
        bool ok = false;
        page = args[pageAt + 1].toInt(&ok);
        if (!ok) page = -1;
        args.remove(pageAt, 2);
    }
    if (args.size() < 2) {
        stationctl::Err("usage: stationctl panel render FILE OUT.png [--page N] [PACKET...]");
        return 2;
    }
    codec::PanelModel model = LoadPanel(args[0]);
    const QStringList packets = args.mid(2);
    // A decoding failure stops at its element; the preview still shows what was applied,
    // so the author sees where it stopped.
    int status = 0;
    if (!packets.isEmpty()) {
        try {
            codec::DecodePackets(model, packets);
        } catch (const StationError& e) {
            stationctl::Err(e.message());
            status = 1;
        }
    }

    panelview::PanelView view(model, {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    if (page >= 0) {
        // The author's preview of another page: what the page switch handler would show.
        for (int i = 0; i < model.count(); ++i) {
            if (model.className(i) != "TTabSet") continue;
            if (auto* tabs = qobject_cast<QTabBar*>(view.widgetFor(i))) {
                const QSignalBlocker block(tabs);
                tabs->setCurrentIndex(page);
            }
            view.showTabPage(i, page);
        }
    }
    const QImage image = view.grab().toImage();
    if (!image.save(args[1], "PNG")) {
        stationctl::Err(QStringLiteral("Не удалось записать %1").arg(args[1]));
        return 1;
    }
    stationctl::Out(
        QStringLiteral("%1: %2 x %3").arg(args[1]).arg(image.width()).arg(image.height()));
    return status;
}

stationctl::Registrar registrar({"panel render",
                                 "panel render FILE OUT.png [--page N] [PACKET...]   draw a panel "
                                 "(after decoding the packets) into a PNG",
                                 &RunRender, /*gui=*/true});

}  // namespace
