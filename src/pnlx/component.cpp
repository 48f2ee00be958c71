// Values and components of the lossless tree: typed access and in-place edits.
#include "pnlx/component.h"

#include <cstring>
#include <limits>

#include "common/ansi.h"
#include "pnlx/realformat.h"

namespace pnlx {

// Looks the name up by the enum's numeric code, so the table must stay in enum order. A code past
// the table's end still gets a name, e.g. code 30 gives "va30".
QString ValueTypeName(ValueType type) {
    static const char* const kNames[] = {
        "vaNull",    "vaList",  "vaInt8",       "vaInt16",  "vaInt32",    "vaExtended",
        "vaString",  "vaIdent", "vaFalse",      "vaTrue",   "vaBinary",   "vaSet",
        "vaLString", "vaNil",   "vaCollection", "vaSingle", "vaCurrency", "vaDate",
        "vaWString", "vaInt64", "vaUTF8String", "vaDouble"};
    const auto code = static_cast<unsigned>(type);
    if (code < sizeof(kNames) / sizeof(kNames[0])) return QString::fromLatin1(kNames[code]);
    return QStringLiteral("va%1").arg(code);
}

namespace {

// Any character that ansi::IsMappable rejects sends the text to a Unicode type. Empty text passes,
// so an empty string is stored as an 8-bit String.
bool FitsAnsi(const QString& text) {
    for (QChar ch : text)
        if (!ansi::IsMappable(ch)) return false;
    return true;
}

// Unicode strings go to UTF-8 when that is shorter than UTF-16, else to wide.
void StoreUnicode(Value& v, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Compares the UTF-8 byte count with the two bytes per QChar of the wide form, and a tie goes
    // to wide. For example, "ab" plus one CJK character is 5 UTF-8 bytes against 6, so it is
    // stored as Utf8String.
    if (utf8.size() < text.size() * 2) {
        v.type = ValueType::Utf8String;
        v.data = utf8;
    } else {
        v.type = ValueType::WString;
        // Copies the QChar code units straight into data, so data.size() is always twice the
        // character count, which is what text() divides by.
        v.data = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
}

void StoreAnsi(Value& v, const QString& text, bool keepLong) {
    v.data = ansi::Encode(text);
    // A String's length is one byte, so more than 255 encoded bytes forces LString, e.g. 300
    // characters give 300 bytes and LString. keepLong keeps an LString long even when the new text
    // is short.
    v.type = (keepLong || v.data.size() > 255) ? ValueType::LString : ValueType::String;
}

// Picks the narrowest type whose range holds the value: 200 gives Int16, 40000 gives Int32, and
// 3000000000 gives Int64.
ValueType SmallestIntType(qint64 value) {
    if (value >= -128 && value <= 127) return ValueType::Int8;
    if (value >= -32768 && value <= 32767) return ValueType::Int16;
    if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
        return ValueType::Int32;
    return ValueType::Int64;
}

}  // namespace

bool Value::isInteger() const {
    return type == ValueType::Int8 || type == ValueType::Int16 || type == ValueType::Int32 ||
           type == ValueType::Int64;
}

bool Value::isString() const {
    return type == ValueType::String || type == ValueType::LString || type == ValueType::WString ||
           type == ValueType::Utf8String;
}

// Currency counts as real here even though its payload lives in `integer`, not `data`.
bool Value::isReal() const {
    return type == ValueType::Extended || type == ValueType::Single || type == ValueType::Double ||
           type == ValueType::Date || type == ValueType::Currency;
}

// Ident is decoded like the 8-bit strings. For WString, an odd trailing byte is dropped by the
// division by 2.
QString Value::text() const {
    switch (type) {
        case ValueType::String:
        case ValueType::LString:
        case ValueType::Ident:
            return ansi::Decode(data);
        case ValueType::Utf8String:
            return QString::fromUtf8(data);
        case ValueType::WString:
            return QString(reinterpret_cast<const QChar*>(data.constData()), data.size() / 2);
        default:
            return {};
    }
}

// Utf8String and WString keep their type for any text. An 8-bit string stays 8-bit only when every
// character maps, and otherwise moves to a Unicode type.
void Value::setText(const QString& text) {
    switch (type) {
        case ValueType::Utf8String:
            data = text.toUtf8();
            return;
        case ValueType::WString:
            data = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            return;
        case ValueType::String:
        case ValueType::LString: {
            // Remembered before StoreAnsi overwrites `type`, so a short text written into an
            // LString stays an LString.
            const bool wasLong = type == ValueType::LString;
            if (FitsAnsi(text))
                StoreAnsi(*this, text, wasLong);
            else
                StoreUnicode(*this, text);
            return;
        }
        default:
            *this = Str(text);
            return;
    }
}

// Single, Double and Date read their bytes only when `data` has exactly 4 or 8 bytes; any other
// size gives 0.
long double Value::real() const {
    switch (type) {
        case ValueType::Extended:
            return ExtendedToLongDouble(data);
        case ValueType::Single: {
            float f = 0;
            if (data.size() == 4) std::memcpy(&f, data.constData(), 4);
            return f;
        }
        case ValueType::Double:
        case ValueType::Date: {
            double d = 0;
            if (data.size() == 8) std::memcpy(&d, data.constData(), 8);
            return d;
        }
        case ValueType::Currency:
            // Currency keeps the value scaled by 10000, so an integer of 12345 reads as 1.2345.
            return static_cast<long double>(integer) / 10000.0L;
        default:
            return isInteger() ? static_cast<long double>(integer) : 0.0L;
    }
}

// Extended has no case of its own: it falls to the default branch and is rebuilt as Extended
// through Real(). Integer and other non-real values also become Extended there.
void Value::setReal(long double value) {
    switch (type) {
        case ValueType::Single: {
            const float f = static_cast<float>(value);
            data = QByteArray(reinterpret_cast<const char*>(&f), 4);
            return;
        }
        case ValueType::Double:
        case ValueType::Date: {
            const double d = static_cast<double>(value);
            data = QByteArray(reinterpret_cast<const char*>(&d), 8);
            return;
        }
        case ValueType::Currency: {
            // Out-of-range and undefined values saturate rather than overflow.
            const long double scaled = value * 10000.0L;
            constexpr long double kMax =
                static_cast<long double>(std::numeric_limits<qint64>::max());
            // Only NaN compares unequal to itself, so NaN stores 0.
            if (!(scaled == scaled))
                integer = 0;
            else if (scaled >= kMax)
                integer = std::numeric_limits<qint64>::max();
            else if (scaled <= -kMax)
                integer = std::numeric_limits<qint64>::min();
            else
                integer = static_cast<qint64>(scaled < 0 ? scaled - 0.5L : scaled + 0.5L);
            return;
        }
        default:
            *this = Real(value);
            return;
    }
}

bool Value::operator==(const Value& other) const {
    // Compares every payload field, not only the one the type uses, so two values of the same type
    // with different leftover fields are unequal.
    return type == other.type && integer == other.integer && data == other.data &&
           members == other.members && items == other.items && collection == other.collection;
}

Value Value::Int(qint64 value) {
    Value v;
    // The type follows the value, e.g. -129 falls just outside Int8 and becomes Int16.
    v.type = SmallestIntType(value);
    v.integer = value;
    return v;
}

Value Value::Bool(bool value) {
    Value v;
    v.type = value ? ValueType::True : ValueType::False;
    return v;
}

Value Value::Identifier(const QString& name) {
    Value v;
    v.type = ValueType::Ident;
    v.data = ansi::Encode(name);
    return v;
}

Value Value::Str(const QString& text) {
    Value v;
    if (FitsAnsi(text))
        StoreAnsi(v, text, false);
    else
        StoreUnicode(v, text);
    return v;
}

Value Value::Real(long double value) {
    Value v;
    v.type = ValueType::Extended;
    // Values made in code are always Extended, encoded to 10 bytes by LongDoubleToExtended.
    v.data = LongDoubleToExtended(value);
    return v;
}

Value Value::SetOf(const QStringList& members) {
    Value v;
    v.type = ValueType::Set;
    v.members = members;
    return v;
}

Value Value::ListOf(const std::vector<Value>& items) {
    Value v;
    v.type = ValueType::List;
    v.items = items;
    return v;
}

Value Value::Bytes(const QByteArray& data) {
    Value v;
    v.type = ValueType::Binary;
    v.data = data;
    return v;
}

Value Value::NilValue() {
    Value v;
    v.type = ValueType::Nil;
    return v;
}

// --- Component -------------------------------------------------------------------------

const Property* Component::findProperty(QStringView propertyName) const {
    // A linear, case-sensitive scan. With duplicate names, the first one in stream order wins.
    for (const Property& p : properties)
        if (p.name == propertyName) return &p;
    return nullptr;
}

Property* Component::findProperty(QStringView propertyName) {
    for (Property& p : properties)
        if (p.name == propertyName) return &p;
    return nullptr;
}

const Value* Component::value(QStringView propertyName) const {
    const Property* p = findProperty(propertyName);
    return p ? &p->value : nullptr;
}

// Currency is not isInteger(), so a currency property returns the fallback here. Read it with
// realValue instead.
qint64 Component::intValue(QStringView propertyName, qint64 fallback) const {
    const Value* v = value(propertyName);
    return v && v->isInteger() ? v->integer : fallback;
}

QString Component::stringValue(QStringView propertyName, const QString& fallback) const {
    const Value* v = value(propertyName);
    // An Ident value is not a string and gives the fallback; identValue reads it.
    return v && v->isString() ? v->text() : fallback;
}

bool Component::boolValue(QStringView propertyName, bool fallback) const {
    const Value* v = value(propertyName);
    if (!v) return fallback;
    if (v->type == ValueType::True) return true;
    if (v->type == ValueType::False) return false;
    return fallback;
}

QString Component::identValue(QStringView propertyName, const QString& fallback) const {
    const Value* v = value(propertyName);
    return v && v->type == ValueType::Ident ? v->text() : fallback;
}

long double Component::realValue(QStringView propertyName, long double fallback) const {
    const Value* v = value(propertyName);
    // Integer properties are accepted too and converted through Value::real().
    return v && (v->isReal() || v->isInteger()) ? v->real() : fallback;
}

QStringList Component::setValue(QStringView propertyName) const {
    const Value* v = value(propertyName);
    return v && v->type == ValueType::Set ? v->members : QStringList();
}

QStringList Component::stringList(QStringView propertyName) const {
    QStringList result;
    const Value* v = value(propertyName);
    if (!v || v->type != ValueType::List) return result;
    // A non-string item adds an empty string, so positions still match the list items.
    for (const Value& item : v->items) result << item.text();
    return result;
}

void Component::setString(const QString& propertyName, const QString& text) {
    // An existing property keeps its slot and its string type where possible (see Value::setText).
    // A non-string value there is replaced by a string.
    if (Property* p = findProperty(propertyName)) {
        p->value.setText(text);
        return;
    }
    properties.push_back({propertyName, Value::Str(text)});
}

void Component::setInt(const QString& propertyName, qint64 value) {
    setValue(propertyName, Value::Int(value));
}

void Component::setBool(const QString& propertyName, bool value) {
    setValue(propertyName, Value::Bool(value));
}

void Component::setIdent(const QString& propertyName, const QString& ident) {
    setValue(propertyName, Value::Identifier(ident));
}

void Component::setReal(const QString& propertyName, long double value) {
    // An existing Single, Double, Date or Currency keeps its type. Any other existing value, and
    // any new property, becomes Extended.
    if (Property* p = findProperty(propertyName)) {
        p->value.setReal(value);
        return;
    }
    properties.push_back({propertyName, Value::Real(value)});
}

void Component::setValue(const QString& propertyName, const Value& value) {
    if (Property* p = findProperty(propertyName)) {
        // Replaces the whole value, type included; no narrowing or keeping of the old type happens
        // here.
        p->value = value;
        return;
    }
    properties.push_back({propertyName, value});
}

bool Component::removeProperty(QStringView propertyName) {
    // Only the first property with that name is removed; later duplicates stay.
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (it->name == propertyName) {
            properties.erase(it);
            return true;
        }
    }
    return false;
}

namespace {

// Templated so one walk serves both the const and non-const descendants(). Each child comes before
// its own children, e.g. children A (with child A1) and B give A, A1, B. The pointers aim into
// `children` vectors, so any change to those vectors can invalidate them.
template <typename C, typename Out>
void CollectDepthFirst(C& parent, Out& out) {
    for (auto& child : parent.children) {
        out.push_back(&child);
        CollectDepthFirst(child, out);
    }
}

}  // namespace

std::vector<Component*> Component::descendants() {
    std::vector<Component*> out;
    CollectDepthFirst(*this, out);
    return out;
}

std::vector<const Component*> Component::descendants() const {
    std::vector<const Component*> out;
    CollectDepthFirst(*this, out);
    return out;
}

}  // namespace pnlx
