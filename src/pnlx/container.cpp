// Panel file containers: bare stream, 16-bit resource header and 32-bit .res file.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>

#include "common/ansi.h"
#include "pnlx/panelfile.h"
#include "pnlx/streamio.h"

namespace pnlx {

namespace {

// Put in front of every newly made 32-bit header. Its first two dwords (0 and 0x20) are what
// read() checks to recognize a 32-bit resource file, and readRes32 starts scanning entries right
// after these 32 bytes.
constexpr unsigned char kEmptyResEntry[32] = {0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,
                                              0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
// Resource type number written into the headers that MakeContainer builds.
constexpr quint16 kRcData = 10;

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
qint64 Align4(qint64 n) {
    return (n + 3) & ~qint64(3);
}

// Keeps a reference to the caller's byte array, so the reader must not outlive it. ReadPanelBytes
// only uses it as a temporary.
class ContainerReader {
public:
    ContainerReader(const QByteArray& bytes, const QString& fileName)
        : bytes_(bytes),
          data_(reinterpret_cast<const unsigned char*>(bytes.constData())),
          size_(bytes.size()),
          fileName_(fileName) {}

    // Checked in order: a bare TPF0 stream, then a leading 0xFF for a 16-bit header, then the
    // 32-bit signature. fail never returns, so the general message is reached only for non-empty
    // input.
    PanelFile read() {
        if (size_ >= 4 && std::memcmp(data_, "TPF0", 4) == 0) return readBare();
        if (size_ >= 1 && data_[0] == 0xFF) return readRes16();
        if (size_ >= 32 && qFromLittleEndian<quint32>(data_) == 0 &&
            qFromLittleEndian<quint32>(data_ + 4) == 0x20)
            return readRes32();
        if (size_ == 0) fail(QStringLiteral("файл пуст"), 0);
        fail(QStringLiteral("не файл панели: нет ни потока TPF0, ни заголовка ресурса"), 0);
    }

private:
    [[noreturn]] void fail(const QString& what, qint64 at) const {
        throw PanelFileError(StreamErrorText(fileName_, what, at), at);
    }

    void need(qint64 at, qint64 count, const QString& what) const {
        // Written as size_ - at < count rather than at + count > size_, so a huge count cannot
        // overflow the sum.
        if (at < 0 || count < 0 || at > size_ || size_ - at < count)
            fail(QStringLiteral("заголовок ресурса оборван: %1").arg(what), at);
    }

    quint16 word(qint64 at, const QString& what) const {
        need(at, 2, what);
        return qFromLittleEndian<quint16>(data_ + at);
    }

    quint32 dword(qint64 at, const QString& what) const {
        need(at, 4, what);
        return qFromLittleEndian<quint32>(data_ + at);
    }

    // Reads the stream in [begin, end) and fills the stream-related container parts.
    Component readStreamIn(qint64 begin, qint64 end, Container& c) const {
        // ReadStreamRange reports where the stream actually stopped. Any bytes from there to the
        // resource's end are kept as streamExtra so that a rewrite reproduces them.
        qint64 streamEnd = begin;
        Component root = ReadStreamRange(bytes_, begin, end, fileName_, begin, &streamEnd);
        c.streamExtra = bytes_.mid(streamEnd, end - streamEnd);
        return root;
    }

    PanelFile readBare() {
        PanelFile f;
        f.container.form = ContainerForm::Bare;
        qint64 streamEnd = 0;
        f.root = ReadStreamRange(bytes_, 0, size_, fileName_, 0, &streamEnd);
        // A bare file has no resource boundary, so everything after the stream is trailer and
        // streamExtra stays empty.
        f.container.trailer = bytes_.mid(streamEnd);
        return f;
    }

    PanelFile readRes16() {
        PanelFile f;
        Container& c = f.container;
        c.form = ContainerForm::Res16;
        qint64 pos = 1;
        // The type word is only bounds-checked; its value is not kept.
        word(pos, QStringLiteral("тип ресурса"));
        pos += 2;
        need(pos, 1, QStringLiteral("имя ресурса"));
        // A numbered resource is 0xFF plus a word and leaves resourceName empty. A named one is
        // zero-terminated 8-bit text. With the name "FORM", the flags sit at 8, the size at 10 and
        // the stream at 14.
        if (data_[pos] == 0xFF) {
            word(pos + 1, QStringLiteral("номер ресурса"));
            pos += 3;
        } else {
            const void* zero = std::memchr(data_ + pos, 0, size_ - pos);
            if (!zero) fail(QStringLiteral("имя ресурса не завершено нулём"), pos);
            const qint64 end = static_cast<const unsigned char*>(zero) - data_;
            c.resourceName = ansi::Decode(bytes_.mid(pos, end - pos));
            pos = end + 1;
        }
        c.memoryFlags = word(pos, QStringLiteral("флаги ресурса"));
        pos += 2;
        const qint64 streamSize = dword(pos, QStringLiteral("размер ресурса"));
        // Remembers where the size dword sits so the writer can patch it with the new stream
        // length.
        c.sizeOffset = static_cast<int>(pos);
        pos += 4;
        if (streamSize > size_ - pos)
            fail(QStringLiteral("размер ресурса %1 больше, чем осталось в файле (%2)")
                     .arg(streamSize)
                     .arg(size_ - pos),
                 pos - 4);
        // The stored header runs up to and including the size dword, so it can be reused verbatim
        // on write.
        c.header = bytes_.left(pos);
        f.root = readStreamIn(pos, pos + streamSize, c);
        c.trailer = bytes_.mid(pos + streamSize);
        return f;
    }

    // A type or name field of a 32-bit entry: 0xFFFF + ordinal, or zero-terminated UTF-16.
    qint64 skipNameField(qint64 at, qint64 limit, QString* text) const {
        // An ordinal field is 0xFFFF plus a word, 4 bytes in all. A name is read in UTF-16 units
        // up to its zero and may not run past `limit`, which is where the entry's data begins.
        if (word(at, QStringLiteral("поле имени")) == 0xFFFF) {
            if (at + 4 > limit) fail(QStringLiteral("повреждён заголовок ресурса"), at);
            return at + 4;
        }
        QString name;
        for (qint64 p = at; p + 2 <= limit; p += 2) {
            const quint16 ch = qFromLittleEndian<quint16>(data_ + p);
            if (ch == 0) {
                if (text) *text = name;
                return p + 2;
            }
            name.append(QChar(ch));
        }
        fail(QStringLiteral("имя в заголовке ресурса не завершено нулём"), at);
    }

    PanelFile readRes32() {
        qint64 entry = 32;
        while (entry < size_) {
            const qint64 dataSize = dword(entry, QStringLiteral("размер данных"));
            const qint64 headerSize = dword(entry + 4, QStringLiteral("размер заголовка"));
            // 32 is the smallest possible header: the two size dwords, two 4-byte ordinal fields
            // and the 16 fixed bytes read below.
            if (headerSize < 8 + 4 + 4 + 16 || headerSize > size_ - entry)
                fail(QStringLiteral("неверный размер заголовка ресурса %1").arg(headerSize),
                     entry + 4);
            const qint64 dataStart = entry + headerSize;
            if (dataSize > size_ - dataStart)
                fail(QStringLiteral("размер ресурса %1 больше, чем осталось в файле (%2)")
                         .arg(dataSize)
                         .arg(size_ - dataStart),
                     entry);
            const qint64 dataEnd = dataStart + dataSize;
            const qint64 limit = dataStart;
            // Entries are walked in order, and the first one whose data starts with TPF0 is taken;
            // earlier entries are skipped.
            if (dataSize >= 4 && std::memcmp(data_ + dataStart, "TPF0", 4) == 0) {
                PanelFile f;
                Container& c = f.container;
                c.form = ContainerForm::Res32;
                qint64 p = skipNameField(entry + 8, limit, nullptr);
                p = skipNameField(p, limit, &c.resourceName);
                // Alignment is counted from the entry's start. The fixed bytes then hold a version
                // dword at +0, memory flags at +4 and language at +6, in the order MakeContainer
                // writes them.
                p = Align4(p - entry) + entry;
                if (p + 16 > limit) fail(QStringLiteral("повреждён заголовок ресурса"), p);
                c.memoryFlags = qFromLittleEndian<quint16>(data_ + p + 4);
                c.language = qFromLittleEndian<quint16>(data_ + p + 6);
                c.header = bytes_.left(dataStart);
                // The data size is the entry's first dword, so the writer patches it at the entry
                // start.
                c.sizeOffset = static_cast<int>(entry);
                f.root = readStreamIn(dataStart, dataEnd, c);
                const qint64 padEnd = Align4(dataEnd);
                // Padding counts only if it lies inside the file and is all zeros. For example,
                // data ending at 1001 pads to 1004, but if the file ends at 1002 the entry is
                // treated as unpadded and the trailer starts at 1001.
                bool zeros = padEnd <= size_;
                for (qint64 i = dataEnd; zeros && i < padEnd; ++i) zeros = data_[i] == 0;
                c.padded = zeros;
                c.trailer = bytes_.mid(zeros ? padEnd : dataEnd);
                return f;
            }
            entry = Align4(dataEnd);
        }
        fail(QStringLiteral("в файле ресурсов нет потока компонентов TPF0"), 32);
    }

    const QByteArray& bytes_;
    const unsigned char* data_;
    qint64 size_;
    QString fileName_;
};

void PutDword(QByteArray& bytes, qint64 at, quint32 value) {
    // Out-of-range offsets are ignored without any error.
    if (at < 0 || at + 4 > bytes.size()) return;
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

}  // namespace

PanelFile ReadPanelBytes(const QByteArray& bytes, const QString& fileName) {
    return ContainerReader(bytes, fileName).read();
}

PanelFile ReadPanelFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PanelFileError(
            QStringLiteral("Не удалось открыть файл панели «%1»: %2").arg(path, file.errorString()),
            -1);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PanelFileError(QStringLiteral("Не удалось прочитать файл панели «%1»: %2")
                                 .arg(path, file.errorString()),
                             -1);
    return ReadPanelBytes(bytes, path);
}

Container MakeContainer(ContainerForm form, const Component& root) {
    Container c;
    c.form = form;
    // New resources are named after the upper-cased class name, e.g. "TForm1" becomes "TFORM1".
    const QString name = root.className.toUpper();
    switch (form) {
        case ContainerForm::Bare:
            return c;
        case ContainerForm::Res16: {
            c.resourceName = name;
            QByteArray h;
            h.append(char(0xFF));
            h.append(char(kRcData)).append('\0');
            h.append(ansi::Encode(name)).append('\0');
            h.append(char(c.memoryFlags & 0xFF)).append(char(c.memoryFlags >> 8));
            c.sizeOffset = static_cast<int>(h.size());
            // Placeholder size dword, patched by WritePanelBytes at sizeOffset.
            h.append(QByteArray(4, '\0'));
            c.header = h;
            return c;
        }
        case ContainerForm::Res32: {
            c.resourceName = name;
            c.padded = true;
            QByteArray entry(8, '\0');
            entry.append("\xFF\xFF", 2).append(char(kRcData)).append('\0');
            for (QChar ch : name)
                entry.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
            entry.append(QByteArray(2, '\0'));
            // Pads the name field to a 4-byte boundary. With "TFORM1": 8 + 4 + 12 + 2 = 26 bytes,
            // padded to 28, and the 16 fixed bytes below make a header size of 44.
            entry.append(QByteArray(Align4(entry.size()) - entry.size(), '\0'));
            entry.append(QByteArray(4, '\0'));  // DataVersion
            entry.append(char(c.memoryFlags & 0xFF)).append(char(c.memoryFlags >> 8));
            entry.append(char(c.language & 0xFF)).append(char(c.language >> 8));
            entry.append(QByteArray(8, '\0'));  // Version, Characteristics
            // The header size goes at offset 4 of the entry. The data size at offset 0 is patched
            // later through sizeOffset 32, past the leading empty entry.
            PutDword(entry, 4, static_cast<quint32>(entry.size()));
            c.header = QByteArray(reinterpret_cast<const char*>(kEmptyResEntry), 32) + entry;
            c.sizeOffset = 32;
            return c;
        }
    }
    return c;
}

QByteArray WritePanelBytes(const PanelFile& file) {
    const QByteArray stream = WriteStream(file.root);
    const Container& c = file.container;
    if (c.form == ContainerForm::Bare) return stream + c.streamExtra + c.trailer;
    // A file built in code has no stored header, so one is made from the root's class name.
    // Otherwise the stored header is reused byte for byte and only its size dword changes.
    const Container made = c.header.isEmpty() ? MakeContainer(c.form, file.root) : Container();
    const Container& h = c.header.isEmpty() ? made : c;
    QByteArray out = h.header;
    // The patched size covers streamExtra as well, matching what the reader took as the resource's
    // extent.
    const qint64 resourceSize = stream.size() + c.streamExtra.size();
    PutDword(out, h.sizeOffset, static_cast<quint32>(resourceSize));
    out += stream;
    out += c.streamExtra;
    // New 32-bit files are always padded. Read ones are padded only if the original entry was.
    if (c.form == ContainerForm::Res32 && (c.header.isEmpty() || c.padded))
        out.append(QByteArray(Align4(out.size()) - out.size(), '\0'));
    out += c.trailer;
    return out;
}

void WritePanelFile(const PanelFile& file, const QString& path) {
    const QByteArray bytes = WritePanelBytes(file);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves any existing file in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw StationError(QStringLiteral("Не удалось записать файл панели «%1»: %2")
                               .arg(path, out.errorString()));
}

}  // namespace pnlx
