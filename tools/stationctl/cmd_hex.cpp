// "stationctl hex": hex text of a text and back, as the station stores names and SMS.
#include "command.h"
#include "common/hextext.h"

namespace {

int RunHex(const QStringList& args) {
    if (args.size() == 2 && args[0] == "encode") {
        stationctl::Out(AnsiToHex(args[1]));
        return 0;
    }
    if (args.size() == 2 && args[0] == "decode") {
        stationctl::Out(HexToAnsi(args[1]));
        return 0;
    }
    stationctl::Err("usage: stationctl hex encode TEXT | hex decode HEX");
    return 2;
}

stationctl::Registrar registrar({"hex", "hex encode TEXT | hex decode HEX", &RunHex});

}  // namespace
