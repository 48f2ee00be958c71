// stationctl entry point: dispatches to the registered sub-commands.
#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>

#include "command.h"

namespace stationctl {

// A function-local static lets Registrar objects in other translation units insert commands during
// static initialisation in any order, and the sorted map makes the usage list print
// alphabetically.
static std::map<QString, Command>& Registry() {
    static std::map<QString, Command> commands;
    return commands;
}

// Registering a second command with the same name replaces the first.
Registrar::Registrar(Command command) {
    Registry()[command.name] = std::move(command);
}

// Appends a newline and writes the line to stdout as UTF-8; Err does the same on stderr.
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
    // The command is looked up in raw argv before any Qt application exists, because that lookup
    // decides which application class to create.
    if (argc > 1) {
        auto it = argc > 2 ? Registry().find(QString::fromLocal8Bit(argv[1]) + ' ' +
                                             QString::fromLocal8Bit(argv[2]))
                           : Registry().end();
        if (it == Registry().end()) it = Registry().find(QString::fromLocal8Bit(argv[1]));
        gui = it != Registry().end() && it->second.gui;
    }
    std::unique_ptr<QCoreApplication> app;
    if (gui) {
        // The offscreen platform lets rendering run without a display, but a platform the user
        // already set is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty() || args.first() == "help" || args.first() == "--help") {
        PrintUsage();
        // A bare invocation exits with 2, while an explicit help request exits with 0.
        return args.isEmpty() ? 2 : 0;
    }
    // A two-word command ("panel decode") wins over its first word ("panel").
    int words = 2;
    // For "panel decode x", "panel decode" matches, so words is 2 and the command receives ["x"].
    auto it = args.size() > 1 ? Registry().find(args[0] + ' ' + args[1]) : Registry().end();
    if (it == Registry().end()) {
        it = Registry().find(args.first());
        words = 1;
    }
    if (it == Registry().end()) {
        Err("stationctl: unknown command " + args.first());
        PrintUsage();
        return 2;
    }
    try {
        // A std::exception thrown by a command is reported on stderr and turned into exit code 1.
        return it->second.run(args.mid(words));
    } catch (const std::exception& e) {
        Err(QString("stationctl: ") + QString::fromUtf8(e.what()));
        return 1;
    }
}
