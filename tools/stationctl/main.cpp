// stationctl entry point: dispatches to the registered sub-commands.
#include <QApplication>
#include <QCoreApplication>
#include <memory>
#include <QTextStream>
#include <cstdio>
#include <exception>
#include <map>

#include "command.h"

namespace stationctl {

static std::map<QString, Command>& Registry() {
    static std::map<QString, Command> commands;
    return commands;
}

Registrar::Registrar(Command command) { Registry()[command.name] = std::move(command); }

void Out(const QString& line) {
    std::fputs((line + '\n').toUtf8().constData(), stdout);
}

void Err(const QString& line) {
    std::fputs((line + '\n').toUtf8().constData(), stderr);
}

}  // namespace stationctl

using namespace stationctl;

static void PrintUsage() {
    Err("usage: stationctl COMMAND ...");
    for (const auto& [name, command] : Registry()) Err("  " + command.usage);
}

int main(int argc, char** argv) {
    // Rendering commands need a GUI application; everything else stays headless.
    bool gui = false;
    if (argc > 1) {
        auto it = Registry().find(QString::fromLocal8Bit(argv[1]));
        gui = it != Registry().end() && it->second.gui;
    }
    std::unique_ptr<QCoreApplication> app;
    if (gui) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty() || args.first() == "help" || args.first() == "--help") {
        PrintUsage();
        return args.isEmpty() ? 2 : 0;
    }
    auto it = Registry().find(args.first());
    if (it == Registry().end()) {
        Err("stationctl: unknown command " + args.first());
        PrintUsage();
        return 2;
    }
    try {
        return it->second.run(args.mid(1));
    } catch (const std::exception& e) {
        Err(QString("stationctl: ") + QString::fromUtf8(e.what()));
        return 1;
    }
}
