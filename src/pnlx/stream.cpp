// Binary component stream ("TPF0"): reader into the lossless tree and the writer back.
#include <QtEndian>

#include "common/ansi.h"
#include "pnlx/panelfile.h"
#include "pnlx/streamio.h"

namespace pnlx {

namespace {

// Deeper nesting than any real window has; it keeps hostile input off the stack's end.
constexpr int kMaxDepth = 200;

// Walks the range [begin, end) with the cursor pos_. Every read goes through need(), so bad input
// ends in a PanelFileError instead of a read past end_. data_ is a raw pointer into the caller's
// array, which must outlive the reader.
class Reader {
public:
    Reader(const QByteArray& bytes, qint64 begin, qint64 end, const QString& fileName,
           qint64 baseOffset)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData())),
          pos_(begin),
          end_(end),
          begin_(begin),
          fileName_(fileName),
          base_(baseOffset) {}

    qint64 pos() const { return pos_; }

    // After the signature, the root is read at depth 0. When this returns, pos_ sits just past the
    // root's closing zero byte, and ReadStreamRange reports that position as the stream's end.
    Component readRoot() {
        if (end_ - pos_ < 4 || std::memcmp(data_ + pos_, "TPF0", 4) != 0)
            fail(QStringLiteral("нет сигнатуры потока компонентов TPF0"), pos_);
        pos_ += 4;
        return readComponent(0);
    }

private:
    [[noreturn]] void fail(const QString& what, qint64 at) const {
        // Positions are turned into reported offsets. For example, with begin 40, baseOffset 0 and
        // a failure at 52, the message says offset 12.
        const qint64 offset = base_ + (at - begin_);
        throw PanelFileError(StreamErrorText(fileName_, what, offset), offset);
    }

    void need(qint64 count, const char* what) const {
        // Compares against the bytes that remain instead of computing pos_+count, so a huge
        // declared length cannot overflow. It also fails before anything is allocated, so a length
        // field never causes an allocation larger than the input. A negative count is rejected
        // too.
        if (count < 0 || end_ - pos_ < count)
            fail(QStringLiteral("данные оборваны: %1 требует %2 байт, осталось %3")
                     .arg(QString::fromUtf8(what))
                     .arg(count)
                     .arg(end_ - pos_),
                 pos_);
    }

    // Looks at the next byte without consuming it. It is used to find the zero byte that ends each
    // list.
    quint8 peek() {
        need(1, "следующее значение");
        return data_[pos_];
    }

    quint8 u8(const char* what) {
        need(1, what);
        return data_[pos_++];
    }

    template <typename T>
    T little(const char* what) {
        need(sizeof(T), what);
        const T v = qFromLittleEndian<T>(data_ + pos_);
        pos_ += sizeof(T);
        return v;
    }

    QByteArray bytes(qint64 count, const char* what) {
        need(count, what);
        QByteArray out(reinterpret_cast<const char*>(data_ + pos_), count);
        pos_ += count;
        return out;
    }

    // A one-byte length followed by that many bytes, so at most 255 bytes.
    QByteArray shortBytes(const char* what) {
        const quint8 len = u8(what);
        return bytes(len, what);
    }

    // Widened to qint64 so that the WString count times 2 cannot overflow.
    qint64 dwordLength(const char* what) { return little<quint32>(what); }

    void checkDepth(int depth) const {
        if (depth > kMaxDepth)
            fail(QStringLiteral("вложенность глубже %1 уровней").arg(kMaxDepth), pos_);
    }

    // Accepts only the four integer codes; it is used for the child position and collection
    // indexes. The error points at the type byte (at), not at the point where reading stopped.
    Value readIntValue(const char* what) {
        const qint64 at = pos_;
        Value v;
        v.type = static_cast<ValueType>(u8(what));
        switch (v.type) {
            case ValueType::Int8:
                v.integer = static_cast<qint8>(u8(what));
                break;
            case ValueType::Int16:
                v.integer = little<qint16>(what);
                break;
            case ValueType::Int32:
                v.integer = little<qint32>(what);
                break;
            case ValueType::Int64:
                v.integer = little<qint64>(what);
                break;
            default:
                fail(QStringLiteral("%1: ожидалось целое, тип значения %2")
                         .arg(QString::fromUtf8(what))
                         .arg(static_cast<int>(v.type)),
                     at);
        }
        return v;
    }

    // Layout: an optional flags byte, the class name, the component name, properties up to a zero
    // byte, then child components up to a zero byte.
    Component readComponent(int depth) {
        checkDepth(depth);
        Component c;
        const quint8 first = peek();
        // A byte from F0 to FF is a flags prefix whose low nibble holds the flags. flagsByte
        // records that the prefix was present even when the nibble is 0, so the writer emits F0
        // again and the bytes stay identical.
        if ((first & 0xF0) == 0xF0) {
            ++pos_;
            c.flags = first & 0x0F;
            c.flagsByte = true;
            if (c.flags & FlagChildPos) c.childPos = readIntValue("позиция компонента");
        }
        const qint64 classAt = pos_;
        const QByteArray className = shortBytes("имя класса");
        // An empty class name is rejected. An empty component name is allowed.
        if (className.isEmpty()) fail(QStringLiteral("пустое имя класса компонента"), classAt);
        c.className = ansi::Decode(className);
        c.name = ansi::Decode(shortBytes("имя компонента"));
        while (peek() != 0) {
            Property p;
            p.name = ansi::Decode(shortBytes("имя свойства"));
            p.value = readValue(depth + 1);
            c.properties.push_back(std::move(p));
        }
        // Skips the zero byte that ends the property list; peek() has already shown it exists.
        ++pos_;
        while (peek() != 0) c.children.push_back(readComponent(depth + 1));
        ++pos_;
        return c;
    }

    Value readValue(int depth) {
        checkDepth(depth);
        const qint64 at = pos_;
        const quint8 code = u8("тип значения");
        // Any code numerically above ValueType::Double is rejected before the cast.
        if (code > static_cast<quint8>(ValueType::Double))
            fail(QStringLiteral("неизвестный тип значения %1").arg(code), at);
        Value v;
        v.type = static_cast<ValueType>(code);
        switch (v.type) {
            case ValueType::Null:
            case ValueType::False:
            case ValueType::True:
            case ValueType::Nil:
                break;
            case ValueType::List:
                while (peek() != 0) v.items.push_back(readValue(depth + 1));
                ++pos_;
                break;
            case ValueType::Int8:
                v.integer = static_cast<qint8>(u8("целое"));
                break;
            case ValueType::Int16:
                v.integer = little<qint16>("целое");
                break;
            case ValueType::Int32:
                v.integer = little<qint32>("целое");
                break;
            case ValueType::Int64:
                v.integer = little<qint64>("целое");
                break;
            case ValueType::Currency:
                v.integer = little<qint64>("денежное значение");
                break;
            // Reals are kept as their raw bytes, not converted, so an unchanged tree writes them
            // back bit for bit.
            case ValueType::Extended:
                v.data = bytes(10, "вещественное");
                break;
            case ValueType::Single:
                v.data = bytes(4, "вещественное");
                break;
            case ValueType::Double:
            case ValueType::Date:
                v.data = bytes(8, "вещественное");
                break;
            case ValueType::String:
            case ValueType::Ident:
                v.data = shortBytes("строка");
                break;
            case ValueType::LString:
            case ValueType::Utf8String:
            case ValueType::Binary: {
                // A dword byte count follows. need() inside bytes() rejects counts larger than
                // what remains, before any copy is made.
                const qint64 len = dwordLength("длина");
                v.data = bytes(len, "строка или двоичные данные");
                break;
            }
            case ValueType::WString: {
                const qint64 chars = dwordLength("длина");
                // The count is in UTF-16 units, so twice that many bytes are read.
                v.data = bytes(chars * 2, "строка UTF-16");
                break;
            }
            case ValueType::Set:
                // Member names continue until a zero-length name. The terminating zero byte is
                // read as that empty name.
                for (;;) {
                    const QByteArray member = shortBytes("элемент множества");
                    if (member.isEmpty()) break;
                    v.members << ansi::Decode(member);
                }
                break;
            case ValueType::Collection:
                while (peek() != 0) {
                    CollectionItem item;
                    const quint8 next = peek();
                    // An item may begin with an Int8, Int16 or Int32 index. Any other byte must be
                    // the List code that opens the item's properties.
                    if (next == quint8(ValueType::Int8) || next == quint8(ValueType::Int16) ||
                        next == quint8(ValueType::Int32)) {
                        item.hasIndex = true;
                        item.index = readIntValue("индекс элемента коллекции");
                    }
                    const qint64 itemAt = pos_;
                    if (u8("элемент коллекции") != quint8(ValueType::List))
                        fail(QStringLiteral("элемент коллекции не начинается со списка"), itemAt);
                    // The item itself counts as one level, and its property values are read at
                    // depth+2.
                    checkDepth(depth + 1);
                    while (peek() != 0) {
                        Property p;
                        p.name = ansi::Decode(shortBytes("имя свойства"));
                        p.value = readValue(depth + 2);
                        item.properties.push_back(std::move(p));
                    }
                    ++pos_;
                    v.collection.push_back(std::move(item));
                }
                ++pos_;
                break;
        }
        return v;
    }

    const unsigned char* data_;
    qint64 pos_;
    qint64 end_;
    qint64 begin_;
    QString fileName_;
    qint64 base_;
};

// --- Writer ----------------------------------------------------------------------------

class Writer {
public:
    // Bytes accumulate here; WriteStream reads the result directly.
    QByteArray out;

    void u8(quint8 v) { out.append(static_cast<char>(v)); }

    template <typename T>
    void little(T v) {
        char buf[sizeof(T)];
        qToLittleEndian<T>(v, buf);
        out.append(buf, sizeof(T));
    }

    void shortBytes(const QByteArray& bytes, const char* what) {
        // Throws StationError rather than PanelFileError, because writing has no file offset to
        // report.
        if (bytes.size() > 255)
            throw StationError(QStringLiteral("Поток компонентов: %1 длиннее 255 байт")
                                   .arg(QString::fromUtf8(what)));
        u8(static_cast<quint8>(bytes.size()));
        out.append(bytes);
    }

    // Integers keep their stored type unless the value no longer fits it.
    void intValue(const Value& v) {
        ValueType t = v.type;
        const qint64 i = v.integer;
        const ValueType needed = Value::Int(i).type;
        // Codes are compared numerically. The stored type is kept unless the value needs a larger
        // one. A stored Int32 holding 5 stays Int32, so an unchanged file round-trips. A stored
        // Int8 now holding 300 is written as Int16. A value that is not an integer at all gets the
        // type Value::Int picks.
        if (!v.isInteger() || static_cast<int>(needed) > static_cast<int>(t)) t = needed;
        u8(static_cast<quint8>(t));
        switch (t) {
            case ValueType::Int8:
                u8(static_cast<quint8>(i));
                break;
            case ValueType::Int16:
                little<qint16>(static_cast<qint16>(i));
                break;
            case ValueType::Int32:
                little<qint32>(static_cast<qint32>(i));
                break;
            default:
                little<qint64>(i);
                break;
        }
    }

    void fixed(const QByteArray& data, int size) {
        // Cuts the data to the exact size or pads it with zeros, so a wrong-sized array never
        // shifts the bytes after it. For example, 3 bytes for a Single become those 3 plus one
        // zero.
        QByteArray d = data.left(size);
        d.append(QByteArray(size - d.size(), '\0'));
        out.append(d);
    }

    void component(const Component& c) {
        // Mirrors readComponent: the prefix is written when there are flags, or when the file as
        // read had a bare F0.
        if (c.flags != 0 || c.flagsByte) {
            u8(0xF0 | (c.flags & 0x0F));
            if (c.flags & FlagChildPos) intValue(c.childPos);
        }
        shortBytes(ansi::Encode(c.className), "имя класса");
        shortBytes(ansi::Encode(c.name), "имя компонента");
        for (const Property& p : c.properties) property(p);
        u8(0);
        for (const Component& child : c.children) component(child);
        u8(0);
    }

    void property(const Property& p) {
        shortBytes(ansi::Encode(p.name), "имя свойства");
        value(p.value);
    }

    void value(const Value& v) {
        switch (v.type) {
            case ValueType::Int8:
            case ValueType::Int16:
            case ValueType::Int32:
            case ValueType::Int64:
                intValue(v);
                return;
            case ValueType::String:
                // Strings over 255 bytes cannot fit the short form. 300 bytes, for example, are
                // written as the LString code, a dword of 300, then the bytes.
                if (v.data.size() > 255) {  // grown in code: the long form holds it
                    u8(quint8(ValueType::LString));
                    little<quint32>(v.data.size());
                } else {
                    u8(quint8(ValueType::String));
                    u8(static_cast<quint8>(v.data.size()));
                }
                out.append(v.data);
                return;
            default:
                break;
        }
        u8(static_cast<quint8>(v.type));
        switch (v.type) {
            case ValueType::Null:
            case ValueType::False:
            case ValueType::True:
            case ValueType::Nil:
                return;
            case ValueType::List:
                for (const Value& item : v.items) value(item);
                u8(0);
                return;
            case ValueType::Currency:
                little<qint64>(v.integer);
                return;
            case ValueType::Extended:
                fixed(v.data, 10);
                return;
            case ValueType::Single:
                fixed(v.data, 4);
                return;
            case ValueType::Double:
            case ValueType::Date:
                fixed(v.data, 8);
                return;
            case ValueType::Ident:
                shortBytes(v.data, "идентификатор");
                return;
            case ValueType::LString:
            case ValueType::Utf8String:
            case ValueType::Binary:
                little<quint32>(static_cast<quint32>(v.data.size()));
                out.append(v.data);
                return;
            case ValueType::WString:
                // The count is in UTF-16 units. An odd trailing byte is dropped so that the count
                // and the bytes agree.
                little<quint32>(static_cast<quint32>(v.data.size() / 2));
                out.append(v.data.left(v.data.size() / 2 * 2));
                return;
            case ValueType::Set:
                for (const QString& m : v.members) shortBytes(ansi::Encode(m), "элемент множества");
                // The zero byte after the members reads back as the empty name that ends the set.
                u8(0);
                return;
            case ValueType::Collection:
                for (const CollectionItem& item : v.collection) {
                    // Mirrors the reader: an optional index, the List code, properties, then a
                    // zero byte for each item, and a final zero byte to end the collection.
                    if (item.hasIndex) intValue(item.index);
                    u8(quint8(ValueType::List));
                    for (const Property& p : item.properties) property(p);
                    u8(0);
                }
                u8(0);
                return;
            default:
                return;
        }
    }
};

}  // namespace

QString StreamErrorText(const QString& fileName, const QString& what, qint64 offset) {
    const QString where = fileName.isEmpty() ? QStringLiteral("Поток компонентов панели")
                                             : QStringLiteral("Файл панели «%1»").arg(fileName);
    // A negative offset leaves the "(смещение N)" part out.
    if (offset < 0) return QStringLiteral("%1: %2").arg(where, what);
    return QStringLiteral("%1: %2 (смещение %3)").arg(where, what).arg(offset);
}

Component ReadStreamRange(const QByteArray& bytes, qint64 begin, qint64 end,
                          const QString& fileName, qint64 baseOffset, qint64* streamEnd) {
    Reader reader(bytes, begin, end, fileName, baseOffset);
    Component root = reader.readRoot();
    // Reports where the root object ended, so a caller can deal with bytes after the stream inside
    // the same range.
    if (streamEnd) *streamEnd = reader.pos();
    return root;
}

Component ReadStream(const QByteArray& stream, const QString& fileName, qint64 baseOffset) {
    return ReadStreamRange(stream, 0, stream.size(), fileName, baseOffset, nullptr);
}

QByteArray WriteStream(const Component& root) {
    Writer w;
    // Only reserves capacity; the output grows past it as needed.
    w.out.reserve(16 * 1024);
    w.out.append("TPF0", 4);
    w.component(root);
    return w.out;
}

}  // namespace pnlx
