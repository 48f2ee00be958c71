// libFuzzer target: panel container and component stream reader, writer and text form.
#include <QByteArray>
#include <QString>
#include <cstdlib>

#include "pnlx/panelfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const pnlx::PanelFile file = pnlx::ReadPanelBytes(bytes, QStringLiteral("fuzz.pnlx"));
        // Whatever reads must write back to the very same bytes.
        if (pnlx::WritePanelBytes(file) != bytes) std::abort();
        const QString text = pnlx::WriteText(file.root, pnlx::TextStyle::Readable);
        pnlx::WriteText(file.root, pnlx::TextStyle::Encoded);
        try {
            pnlx::WriteStream(pnlx::ReadText(text, pnlx::StringStorage::Unicode));
        } catch (const StationError&) {
            // Names the text form cannot carry (blanks, colons) are refused, not crashed on.
        }
    } catch (const pnlx::PanelFileError&) {
    }
    // The same bytes as panel text.
    try {
        const pnlx::Component root =
            pnlx::ReadText(QString::fromUtf8(bytes), pnlx::StringStorage::Ansi);
        const QByteArray stream = pnlx::WriteStream(root);
        pnlx::ReadStream(stream);
    } catch (const StationError&) {
    }
    return 0;
}
