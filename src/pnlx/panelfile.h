// Panel files: the resource container, the binary component stream and its text form.
#pragma once

#include <QByteArray>
#include <QString>

#include "common/errors.h"
#include "pnlx/component.h"

namespace pnlx {

// A panel file that cannot be read: the message names the file (when known), what is
// wrong and the byte offset where it was found.
class PanelFileError : public StationError {
public:
    PanelFileError(const QString& message, qint64 offset)
        : StationError(message), offset_(offset) {}
    qint64 offset() const { return offset_; }  // -1 when not tied to an offset

private:
    qint64 offset_;
};

// How the stream is wrapped in the file.
enum class ContainerForm {
    Bare,   // the stream alone ("TPF0" at offset 0)
    Res16,  // FF, type word, 8-bit zero-terminated name, flags word, size dword, stream
    Res32,  // 32-bit .res: an empty leading entry, then one entry holding the stream
};

// Container details as read, so that the file is written back in the same form.
struct Container {
    ContainerForm form = ContainerForm::Res16;
    QString resourceName;  // as stored ("TF_MAIN"); empty for a bare stream or an ordinal
    quint16 memoryFlags = 0x1030;
    quint16 language = 0;  // Res32 only
    bool padded = false;   // Res32: zero bytes after the stream up to a multiple of 4
    // Bytes around the stream exactly as read; the writer patches only the size fields
    // (and the padding), so an unchanged file is rewritten byte for byte. Empty for a
    // container made in code: the writer then builds the header from the fields above.
    QByteArray header;
    QByteArray trailer;  // bytes after the stream and its padding (kept as they are)
    // Bytes inside the resource after the end of the root object (kept; none in real files).
    QByteArray streamExtra;
    int sizeOffset = -1;  // where the stream size dword sits in `header` (-1: none)
};

struct PanelFile {
    Container container;
    Component root;  // the window; its descendants are the panel's controls
};

// Reading. Every failure is a PanelFileError naming `fileName` and the offset; hostile
// input never crashes, hangs or allocates more than the input justifies.
PanelFile ReadPanelBytes(const QByteArray& bytes, const QString& fileName = {});
PanelFile ReadPanelFile(const QString& path);
// The binary component stream alone ("TPF0" + root object); `baseOffset` is added to
// offsets in messages.
Component ReadStream(const QByteArray& stream, const QString& fileName = {}, qint64 baseOffset = 0);

// Writing. An unchanged tree gives the identical bytes.
QByteArray WriteStream(const Component& root);
QByteArray WritePanelBytes(const PanelFile& file);
// Writes through a temporary file in the same folder and renames it over the target, so a
// failed write never leaves a damaged panel behind. Throws StationError on failure.
void WritePanelFile(const PanelFile& file, const QString& path);

// A container for a new file: the given form named after the root's class in upper case.
Container MakeContainer(ContainerForm form, const Component& root);

// Text form: the toolkit's readable notation ("object Name: TClass ... end").
enum class TextStyle {
    // Strings with printable characters as they are; reals in the shortest text that reads
    // back to the same bytes. Reads back to the same values.
    Readable,
    // Strings with every non-ASCII character as #N, N being the stored byte for 8-bit
    // strings and the character code for wide and UTF-8 strings (the encoding shows);
    // extended values with 21 significant digits (" 5.54500000000000000007E+0001").
    Encoded,
};
QString WriteText(const Component& root, TextStyle style = TextStyle::Readable);

// How strings read from text are stored (the text form does not say).
enum class StringStorage {
    Ansi,     // Windows-1251 (String/LString); a string with other characters as Unicode
    Unicode,  // ASCII-only strings 8-bit, others UTF-8 or wide, whichever is shorter
};
// Reads the text form; PanelFileError with the line number (as offset) on bad text.
// #N is always a character code. Integers take the smallest type; reals are Extended
// unless suffixed (s single, c currency, d date, f double).
Component ReadText(const QString& text, StringStorage storage = StringStorage::Ansi,
                   const QString& fileName = {});

}  // namespace pnlx
