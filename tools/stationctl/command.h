// Sub-command registry of stationctl: every cmd_*.cpp registers one top-level word.
#pragma once

#include <QStringList>
#include <functional>

namespace stationctl {

// Runs a sub-command with the arguments after its word; returns the exit code.
using CommandFn = std::function<int(const QStringList& args)>;

struct Command {
    QString name;
    QString usage;  // one or more lines shown by "stationctl help"
    CommandFn run;
    bool gui = false;  // needs a QApplication (rendering); runs on the offscreen platform
};

// Registers at static-initialisation time: `static Registrar r({"panel", "...", &RunPanel});`
// A name may be two words ("panel decode"): it takes precedence over the one-word name, so
// several modules can each add sub-commands under one word.
struct Registrar {
    explicit Registrar(Command command);
};

// Prints to stdout/stderr in UTF-8 with a trailing newline.
void Out(const QString& line);
void Err(const QString& line);

}  // namespace stationctl
