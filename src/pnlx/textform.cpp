// Text form of a component stream ("object Name: TClass ... end"): writer and reader.
#include <QStringBuilder>

#include "common/ansi.h"
#include "pnlx/panelfile.h"
#include "pnlx/realformat.h"

namespace pnlx {

namespace {

// Bounds both object nesting and value nesting, so deeply nested text fails with an error instead
// of exhausting the stack.
constexpr int kMaxDepth = 200;

// --- Writer ----------------------------------------------------------------------------

class TextWriter {
public:
    // Builds the text in out, indenting two spaces more at each level.
    explicit TextWriter(TextStyle style) : style_(style) {}

    QString out;

    void component(const Component& c, int indent) {
        const QString pad(indent, ' ');
        QString keyword = QStringLiteral("object");
        // When both flags are set, "inherited" wins over "inline". A component without a name is
        // written as "object TClass". The child position follows the class directly, as in
        // "TButton[2]".
        if (c.flags & FlagInherited)
            keyword = QStringLiteral("inherited");
        else if (c.flags & FlagInline)
            keyword = QStringLiteral("inline");
        out += pad % keyword % ' ';
        if (!c.name.isEmpty()) out += c.name % QStringLiteral(": ");
        out += c.className;
        if (c.flags & FlagChildPos) out += '[' % QString::number(c.childPos.integer) % ']';
        out += '\n';
        // Properties come before children, the same order as the binary stream. The reader keeps
        // the two in separate lists, so this order survives a round trip.
        for (const Property& p : c.properties) property(p, indent + 2);
        for (const Component& child : c.children) component(child, indent + 2);
        out += pad % QStringLiteral("end\n");
    }

    void property(const Property& p, int indent) {
        out += QString(indent, ' ') % p.name % QStringLiteral(" = ");
        value(p.value, indent);
        out += '\n';
    }

    void value(const Value& v, int indent) {
        const QString pad(indent, ' ');
        switch (v.type) {
            case ValueType::Null:
                out += QStringLiteral("Null");
                return;
            case ValueType::False:
                out += QStringLiteral("False");
                return;
            case ValueType::True:
                out += QStringLiteral("True");
                return;
            case ValueType::Nil:
                out += QStringLiteral("nil");
                return;
            case ValueType::Int8:
            case ValueType::Int16:
            case ValueType::Int32:
            case ValueType::Int64:
                out += QString::number(v.integer);
                return;
            case ValueType::Extended:
                // Extended values are the only unsuffixed reals. The s, f, d and c suffixes below
                // are what number() in the reader maps back to Single, Double, Date and Currency.
                out += style_ == TextStyle::Encoded
                           ? FormatExtendedScientific(v.data)
                           : FormatRealShortest(v.real(), RealWidth::Extended);
                return;
            case ValueType::Single:
                out += FormatRealShortest(v.real(), RealWidth::Single) % 's';
                return;
            case ValueType::Double:
                out += FormatRealShortest(v.real(), RealWidth::Double) % 'f';
                return;
            case ValueType::Date:
                out += FormatRealShortest(v.real(), RealWidth::Double) % 'd';
                return;
            case ValueType::Currency:
                out += CurrencyText(v.integer) % 'c';
                return;
            case ValueType::Ident:
                out += v.text();
                return;
            case ValueType::String:
            case ValueType::LString:
            case ValueType::WString:
            case ValueType::Utf8String:
                string(v);
                return;
            case ValueType::Set:
                out += '[' % v.members.join(QStringLiteral(", ")) % ']';
                return;
            // Each item goes on its own line, indented two more. In the Readable style ")" follows
            // the last item directly. In the Encoded style it goes on its own line at the
            // property's indent, so an empty list at indent 2 becomes "(  )".
            case ValueType::List:
                out += '(';
                for (const Value& item : v.items) {
                    out += '\n' % QString(indent + 2, ' ');
                    value(item, indent + 2);
                }
                if (style_ == TextStyle::Encoded) {
                    if (!v.items.empty()) out += '\n';
                    out += pad;
                }
                out += ')';
                return;
            case ValueType::Binary: {
                const QByteArray hex = v.data.toHex().toUpper();
                out += '{';
                for (qsizetype i = 0; i < hex.size(); i += 64)
                    out += '\n' % QString(indent + 2, ' ') % QString::fromLatin1(hex.mid(i, 64));
                if (style_ == TextStyle::Encoded) {
                    if (!hex.isEmpty()) out += '\n';
                    out += pad;
                }
                out += '}';
                return;
            }
            case ValueType::Collection:
                out += '<';
                for (const CollectionItem& item : v.collection) {
                    // Each item is "item", an optional " [n]", its properties at indent+4, and
                    // "end" at indent+2. ">" follows the last "end" directly.
                    out += '\n' % QString(indent + 2, ' ') % QStringLiteral("item");
                    if (item.hasIndex)
                        out += QStringLiteral(" [") % QString::number(item.index.integer) % ']';
                    out += '\n';
                    for (const Property& p : item.properties) property(p, indent + 4);
                    out += QString(indent + 2, ' ') % QStringLiteral("end");
                }
                out += '>';
                return;
        }
    }

    // The value is stored scaled by 10000. Trailing zeros of the fraction are removed, keeping at
    // least one digit: -12345 gives "-1.2345", and 50000 gives "5.0". The negation is done
    // unsigned so the most negative value does not overflow.
    static QString CurrencyText(qint64 scaled) {
        const bool negative = scaled < 0;
        const quint64 magnitude = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
        QString frac = QString::number(magnitude % 10000).rightJustified(4, '0');
        while (frac.size() > 1 && frac.endsWith('0')) frac.chop(1);
        return (negative ? QStringLiteral("-") : QString()) % QString::number(magnitude / 10000) %
               '.' % frac;
    }

    // Quoted runs of plain characters, #N for the others. In the encoded style N is the
    // stored byte of an 8-bit string and the character code otherwise.
    void string(const Value& v) {
        const bool eightBit = v.type == ValueType::String || v.type == ValueType::LString;
        QList<uint> codes;
        // The Encoded style writes an 8-bit string's bytes as they are stored. Everything else
        // writes the decoded text's UTF-16 units, so a character outside the basic plane comes out
        // as two #N surrogate codes, which the reader joins back into one character.
        if (style_ == TextStyle::Encoded && eightBit) {
            for (char b : v.data) codes << static_cast<unsigned char>(b);
        } else {
            const QString t = v.text();
            for (QChar ch : t) codes << ch.unicode();
        }
        if (codes.isEmpty()) {
            out += QStringLiteral("''");
            return;
        }
        bool quoted = false;
        for (uint code : codes) {
            // Encoded treats only ASCII 32–126 as plain. Readable also allows printable non-ASCII,
            // but never C1 controls or surrogates. Example: "It's" plus a tab plus "x" becomes
            // 'It''s'#9'x'.
            const bool plain = style_ == TextStyle::Encoded
                                   ? (code >= 32 && code < 127)
                                   : (code >= 32 && code != 127 && !(code >= 0x80 && code < 0xA0) &&
                                      !QChar::isSurrogate(code) && QChar(char16_t(code)).isPrint());
            if (plain) {
                if (!quoted) out += '\'';
                quoted = true;
                if (code == '\'') out += '\'';
                out += QChar(char16_t(code));
            } else {
                if (quoted) out += '\'';
                quoted = false;
                out += '#' % QString::number(code);
            }
        }
        if (quoted) out += '\'';
    }

private:
    TextStyle style_;
};

// --- Reader ----------------------------------------------------------------------------

enum class Tok { End, Ident, Number, String, Symbol };

// Keeps a one-token lookahead: next() fills tok_, text_ and tokLine_, and the constructor reads
// the first token. s_ is a reference, so the text must outlive the reader, as it does within
// ReadText.
class TextReader {
public:
    TextReader(const QString& text, StringStorage storage, const QString& fileName)
        : s_(text), storage_(storage), fileName_(fileName) {
        next();
    }

    Component document() {
        // The text must hold exactly one object; anything after its "end" is an error.
        Component root = object(0);
        if (tok_ != Tok::End) fail(QStringLiteral("лишний текст после описания окна"));
        return root;
    }

private:
    [[noreturn]] void fail(const QString& what) const {
        const QString where = fileName_.isEmpty()
                                  ? QStringLiteral("Текст панели")
                                  : QStringLiteral("Текст панели «%1»").arg(fileName_);
        // The line where the current token began is both in the message and stored as the error's
        // offset.
        throw PanelFileError(QStringLiteral("%1: %2 (строка %3)").arg(where, what).arg(tokLine_),
                             tokLine_);
    }

    QString describe() const {
        switch (tok_) {
            case Tok::End:
                return QStringLiteral("конец текста");
            case Tok::String:
                return QStringLiteral("строка");
            default:
                return QStringLiteral("«%1»").arg(text_);
        }
    }

    // Counts newlines for messages. "\r" and other whitespace are simply skipped. "//" starts a
    // comment that runs to the end of the line.
    void skipSpace() {
        while (p_ < s_.size()) {
            const QChar c = s_[p_];
            if (c == '\n') {
                ++line_;
                ++p_;
            } else if (c.isSpace()) {
                ++p_;
            } else if (c == '/' && p_ + 1 < s_.size() && s_[p_ + 1] == '/') {
                while (p_ < s_.size() && s_[p_] != '\n') ++p_;
            } else {
                break;
            }
        }
    }

    static bool IdentStart(QChar c) { return c == '_' || c.isLetter(); }
    // Because a point is part of an identifier, a dotted name such as "Font.Name" is one Ident
    // token.
    static bool IdentPart(QChar c) { return c == '_' || c == '.' || c.isLetterOrNumber(); }

    void next() {
        skipSpace();
        tokLine_ = line_;
        text_.clear();
        if (p_ >= s_.size()) {
            tok_ = Tok::End;
            return;
        }
        const QChar c = s_[p_];
        if (IdentStart(c)) {
            const qsizetype b = p_;
            while (p_ < s_.size() && IdentPart(s_[p_])) ++p_;
            text_ = s_.mid(b, p_ - b);
            tok_ = Tok::Ident;
            return;
        }
        // "+" or "-" starts a number only when a digit or "$" follows; otherwise it is a
        // one-character symbol.
        const bool sign = (c == '-' || c == '+') && p_ + 1 < s_.size() &&
                          (s_[p_ + 1].isDigit() || s_[p_ + 1] == '$');
        if (c.isDigit() || c == '$' || sign) {
            const qsizetype b = p_;
            if (sign) ++p_;
            if (p_ < s_.size() && s_[p_] == '$') {
                ++p_;
                // A hex run stops at the first character that is non-ASCII or not a hex digit.
                while (p_ < s_.size() && isxdigit(s_[p_].toLatin1()) && s_[p_].unicode() < 128)
                    ++p_;
            } else {
                while (p_ < s_.size()) {
                    const QChar d = s_[p_];
                    // Decimal numbers take digits, points, e/E, and a sign only right after e/E.
                    // So "1.5E+20" is one token, while "1-2" stops before the "-".
                    if (d.isDigit() || d == '.' ||
                        ((d == '+' || d == '-') && (s_[p_ - 1] == 'e' || s_[p_ - 1] == 'E')))
                        ++p_;
                    else if (d == 'e' || d == 'E')
                        ++p_;
                    else
                        break;
                }
                // A trailing s, c, d or f counts as a suffix only when no identifier character
                // follows it. So "1.5s" is one number, while "1sx" ends the number at "1" and "sx"
                // becomes an identifier.
                if (p_ < s_.size() && QStringLiteral("scdfSCDF").contains(s_[p_]) &&
                    !(p_ + 1 < s_.size() && IdentPart(s_[p_ + 1])))
                    ++p_;
            }
            text_ = s_.mid(b, p_ - b);
            tok_ = Tok::Number;
            return;
        }
        // Quoted parts and #N codes that touch each other make up one string token, as in
        // 'A'#9'B'.
        if (c == '\'' || c == '#') {
            readString();
            tok_ = Tok::String;
            return;
        }
        // Any other character is a one-character symbol, including "=", "(", "[" and "<".
        text_ = QString(c);
        ++p_;
        tok_ = Tok::Symbol;
    }

    void readString() {
        while (p_ < s_.size()) {
            const QChar c = s_[p_];
            if (c == '\'') {
                ++p_;
                for (;;) {
                    // A quoted part has to close on its own line.
                    if (p_ >= s_.size() || s_[p_] == '\n' || s_[p_] == '\r')
                        fail(QStringLiteral("строка не закрыта кавычкой"));
                    if (s_[p_] == '\'') {
                        if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
                            text_ += '\'';
                            p_ += 2;
                            continue;
                        }
                        ++p_;
                        break;
                    }
                    text_ += s_[p_++];
                }
            } else if (c == '#') {
                ++p_;
                const qsizetype b = p_;
                int base = 10;
                if (p_ < s_.size() && s_[p_] == '$') {
                    base = 16;
                    ++p_;
                }
                while (p_ < s_.size() && s_[p_].unicode() < 128 &&
                       (base == 10 ? s_[p_].isDigit() : isxdigit(s_[p_].toLatin1())))
                    ++p_;
                bool ok = false;
                // With "$" the digits after it are read in base 16. A bare "#" has no digits, so
                // toUInt fails and an error is reported. Codes above 0xFFFF are added as a
                // surrogate pair through fromUcs4.
                const uint code = s_.mid(b + (base == 16), p_ - b - (base == 16)).toUInt(&ok, base);
                if (!ok || code > 0x10FFFF) fail(QStringLiteral("неверный код символа после #"));
                if (code > 0xFFFF) {
                    const char32_t c32 = code;
                    text_ += QString::fromUcs4(&c32, 1);
                } else {
                    text_ += QChar(char16_t(code));
                }
            } else {
                break;
            }
        }
    }

    bool isSymbol(char c) const { return tok_ == Tok::Symbol && text_ == QLatin1Char(c); }

    void expectSymbol(char c) {
        if (!isSymbol(c))
            fail(QStringLiteral("ожидался символ «%1», найдено %2")
                     .arg(QLatin1Char(c))
                     .arg(describe()));
        next();
    }

    QString expectIdent(const QString& what) {
        if (tok_ != Tok::Ident)
            fail(QStringLiteral("ожидалось %1, найдено %2").arg(what, describe()));
        const QString t = text_;
        next();
        return t;
    }

    bool isKeyword(const char* word) const {
        // Keywords ignore case, so "OBJECT" and "End" both match.
        return tok_ == Tok::Ident && text_.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    bool atObjectStart() const {
        return isKeyword("object") || isKeyword("inherited") || isKeyword("inline");
    }

    qint64 integerOf(const QString& text) {
        bool ok = false;
        qint64 v = 0;
        QString t = text;
        bool negative = false;
        // The sign is taken off first, so a hex value can be negated too. "$FFFFFFFFFFFFFFFF" is
        // read unsigned and cast, which gives -1.
        if (t.startsWith('-') || t.startsWith('+')) {
            negative = t.startsWith('-');
            t.remove(0, 1);
        }
        if (t.startsWith('$')) {
            v = static_cast<qint64>(t.mid(1).toULongLong(&ok, 16));
        } else {
            v = t.toLongLong(&ok, 10);
            // The magnitude of the most negative qint64 does not fit toLongLong, so that one value
            // is handled directly.
            if (!ok && negative && t == QStringLiteral("9223372036854775808")) {
                return std::numeric_limits<qint64>::min();
            }
        }
        if (!ok) fail(QStringLiteral("неверное целое число «%1»").arg(text));
        return negative ? -v : v;
    }

    // Accepts "object Name: TClass" or "object TClass", with an optional "[n]" that sets
    // FlagChildPos. Properties and child objects may come in any order until "end"; they are
    // collected into separate lists.
    Component object(int depth) {
        if (depth > kMaxDepth) fail(QStringLiteral("слишком глубокая вложенность"));
        Component c;
        if (isKeyword("inherited"))
            c.flags |= FlagInherited;
        else if (isKeyword("inline"))
            c.flags |= FlagInline;
        else if (!isKeyword("object"))
            fail(QStringLiteral("ожидалось «object», найдено %1").arg(describe()));
        next();
        const QString first = expectIdent(QStringLiteral("имя компонента или класса"));
        if (isSymbol(':')) {
            next();
            c.name = first;
            c.className = expectIdent(QStringLiteral("имя класса"));
        } else {
            c.className = first;
        }
        if (isSymbol('[')) {
            next();
            if (tok_ != Tok::Number) fail(QStringLiteral("ожидалась позиция компонента"));
            c.flags |= FlagChildPos;
            c.childPos = Value::Int(integerOf(text_));
            next();
            expectSymbol(']');
        }
        for (;;) {
            if (isKeyword("end")) {
                next();
                return c;
            }
            if (atObjectStart()) {
                c.children.push_back(object(depth + 1));
                continue;
            }
            // Reaching the end of the text inside an object names that object in the message.
            if (tok_ == Tok::End) fail(QStringLiteral("нет «end» у объекта %1").arg(c.name));
            c.properties.push_back(property(depth + 1));
        }
    }

    Property property(int depth) {
        Property p;
        p.name = expectIdent(QStringLiteral("имя свойства"));
        expectSymbol('=');
        p.value = value(depth);
        return p;
    }

    Value stringValue(const QString& text) const {
        bool ascii = true;
        for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
        // Under Unicode storage a non-ASCII string becomes UTF-8 unless its UTF-8 bytes are at
        // least twice its UTF-16 units. "aé" (3 bytes, 2 units) stays UTF-8, while "é" (2 bytes, 1
        // unit) becomes WString. Ansi storage and ASCII text go to Value::Str.
        if (storage_ == StringStorage::Unicode && !ascii) {
            Value v;
            v.type = ValueType::Utf8String;
            v.setText(text);  // UTF-8 or wide, whichever is shorter
            const QByteArray utf8 = text.toUtf8();
            if (utf8.size() >= text.size() * 2) {
                v.type = ValueType::WString;
                v.data = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            }
            return v;
        }
        return Value::Str(text);
    }

    Value number(const QString& text) {
        const QChar last = text.back().toLower();
        // A "$" prefix means hex, so "$1F" stays an integer and its F is not a suffix. For
        // example, "1.5s" gives Single, "2d" gives a Date of 2, "1e3" gives Extended, and "2"
        // gives an integer.
        const bool suffixed = QStringLiteral("scdf").contains(last) && !text.startsWith('$') &&
                              !text.endsWith(QLatin1String("e"), Qt::CaseInsensitive);
        const QString body = suffixed ? text.chopped(1) : text;
        const bool real =
            suffixed || (!text.contains('$') &&
                         (text.contains('.') || text.contains('e', Qt::CaseInsensitive)));
        if (!real) return Value::Int(integerOf(text));
        long double r = 0;
        if (!ParseRealText(body, &r)) fail(QStringLiteral("неверное число «%1»").arg(text));
        Value v;
        if (!suffixed) return Value::Real(r);
        if (last == 's') v.type = ValueType::Single;
        if (last == 'f') v.type = ValueType::Double;
        if (last == 'd') v.type = ValueType::Date;
        if (last == 'c') v.type = ValueType::Currency;
        v.setReal(r);
        return v;
    }

    Value value(int depth) {
        if (depth > kMaxDepth) fail(QStringLiteral("слишком глубокая вложенность"));
        Value v;
        switch (tok_) {
            case Tok::Number:
                v = number(text_);
                next();
                return v;
            case Tok::String: {
                QString text = text_;
                next();
                // Strings can be joined with "+", even across lines: 'abc' + 'def' is one value.
                while (isSymbol('+')) {
                    next();
                    if (tok_ != Tok::String) fail(QStringLiteral("после «+» ожидалась строка"));
                    text += text_;
                    next();
                }
                return stringValue(text);
            }
            case Tok::Ident: {
                if (isKeyword("true"))
                    v.type = ValueType::True;
                else if (isKeyword("false"))
                    v.type = ValueType::False;
                else if (isKeyword("nil"))
                    v.type = ValueType::Nil;
                else if (isKeyword("null"))
                    v.type = ValueType::Null;
                else
                    v = Value::Identifier(text_);
                next();
                return v;
            }
            case Tok::Symbol:
                break;
            case Tok::End:
                fail(QStringLiteral("ожидалось значение, найден конец текста"));
        }
        if (isSymbol('[')) {
            v.type = ValueType::Set;
            next();
            // Members are identifiers or numbers separated by commas, and "[]" is an empty set.
            // After a comma the loop checks for "]" again, so a trailing comma is accepted.
            while (!isSymbol(']')) {
                if (tok_ != Tok::Ident && tok_ != Tok::Number)
                    fail(QStringLiteral("неверный элемент множества: %1").arg(describe()));
                v.members << text_;
                next();
                if (isSymbol(','))
                    next();
                else if (!isSymbol(']'))
                    fail(QStringLiteral("ожидалась «,» или «]»"));
            }
            next();
            return v;
        }
        if (isSymbol('(')) {
            v.type = ValueType::List;
            next();
            while (!isSymbol(')')) v.items.push_back(value(depth + 1));
            next();
            return v;
        }
        if (isSymbol('{')) {
            v.type = ValueType::Binary;
            QByteArray hex;
            // The hex is read straight from s_, skipping the tokenizer, which would split "0A1B"
            // into a number and an identifier. p_ is just past the "{" here, because next() read
            // only that one character. Whitespace and newlines between the digits are allowed.
            while (p_ < s_.size() && s_[p_] != '}') {
                const QChar c = s_[p_++];
                if (c == '\n') ++line_;
                if (c.isSpace()) continue;
                if (c.unicode() >= 128 || !isxdigit(c.toLatin1()))
                    fail(QStringLiteral("неверная цифра в двоичных данных"));
                hex.append(c.toLatin1());
            }
            if (p_ >= s_.size()) fail(QStringLiteral("двоичные данные не закрыты «}»"));
            if (hex.size() % 2) fail(QStringLiteral("нечётное число цифр в двоичных данных"));
            ++p_;
            v.data = QByteArray::fromHex(hex);
            next();
            return v;
        }
        if (isSymbol('<')) {
            v.type = ValueType::Collection;
            next();
            while (!isSymbol('>')) {
                // Each item is "item", an optional "[n]" index, properties, and "end". The whole
                // collection ends with ">".
                if (!isKeyword("item"))
                    fail(QStringLiteral("ожидалось «item», найдено %1").arg(describe()));
                next();
                CollectionItem item;
                if (isSymbol('[')) {
                    next();
                    if (tok_ != Tok::Number) fail(QStringLiteral("ожидался индекс элемента"));
                    item.hasIndex = true;
                    item.index = Value::Int(integerOf(text_));
                    next();
                    expectSymbol(']');
                }
                while (!isKeyword("end")) {
                    if (tok_ == Tok::End) fail(QStringLiteral("нет «end» у элемента коллекции"));
                    item.properties.push_back(property(depth + 1));
                }
                next();
                v.collection.push_back(std::move(item));
            }
            next();
            return v;
        }
        fail(QStringLiteral("ожидалось значение, найдено %1").arg(describe()));
    }

    const QString& s_;
    StringStorage storage_;
    QString fileName_;
    // p_ is the scan position and line_ is the line at p_. tokLine_ is the line where the current
    // token began, which is the line that fail() reports.
    qsizetype p_ = 0;
    int line_ = 1;
    int tokLine_ = 1;
    Tok tok_ = Tok::End;
    QString text_;
};

}  // namespace

QString WriteText(const Component& root, TextStyle style) {
    TextWriter w(style);
    w.component(root, 0);
    return w.out;
}

Component ReadText(const QString& text, StringStorage storage, const QString& fileName) {
    // The reader takes the text by reference; text stays alive for the whole call.
    TextReader reader(text, storage, fileName);
    return reader.document();
}

}  // namespace pnlx
