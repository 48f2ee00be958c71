// Lossless tree of a binary component stream: classes, names, typed properties, children.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace pnlx {

// Value types as the window toolkit numbers them in its streams.
enum class ValueType : quint8 {
    Null = 0,
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,  // 10-byte x87 real
    String = 6,    // length byte + Windows-1251 bytes
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    Set = 11,
    LString = 12,  // length dword + Windows-1251 bytes
    Nil = 13,
    Collection = 14,
    Single = 15,
    Currency = 16,  // int64 scaled by 10000
    Date = 17,      // double, days since 30.12.1899
    WString = 18,   // length dword (characters) + UTF-16LE
    Int64 = 19,
    Utf8String = 20,  // length dword (bytes) + UTF-8
    Double = 21,
};

// Name of a value type for messages and listings ("vaString").
QString ValueTypeName(ValueType type);

struct Property;
struct CollectionItem;

// One stored value. Which fields carry the payload depends on `type`:
//  - Int8..Int64, Currency: `integer` (currency keeps its scaled int64);
//  - Extended, Single, Double, Date: `data` holds the raw little-endian bytes (10, 4, 8, 8),
//    kept as read so that a rewrite is exact; use real()/setReal() to convert;
//  - String, LString, WString, Utf8String: `data` holds the encoded bytes as stored
//    (Windows-1251, UTF-16LE or UTF-8); use text()/setText();
//  - Ident: `data` holds the identifier bytes; text() gives it;
//  - Binary: `data`;
//  - Set: `members` (element names);
//  - List: `items`;
//  - Collection: `collection`;
//  - False, True, Nil, Null: nothing.
struct Value {
    ValueType type = ValueType::Null;
    qint64 integer = 0;
    QByteArray data;
    QStringList members;
    std::vector<Value> items;
    std::vector<CollectionItem> collection;

    bool isInteger() const;  // Int8..Int64
    bool isString() const;   // String, LString, WString, Utf8String
    bool isReal() const;     // Extended, Single, Double, Date, Currency

    // Text of a string or identifier value (8-bit strings read as Windows-1251); empty
    // for other types.
    QString text() const;
    // Replaces a string's text keeping its value type, or moving to a wider type only when
    // the text needs it (8-bit strings: LString past 255 bytes; a character outside
    // Windows-1251 makes it UTF-8 or wide, whichever is shorter). A non-string value
    // becomes a string chosen the same way from String.
    void setText(const QString& text);

    // Real of a real or integer value (currency divided by 10000); 0 otherwise.
    long double real() const;
    // Stores a real keeping the value's real type; a non-real value becomes Extended.
    void setReal(long double value);

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // Constructors for values made in code. Integers take the smallest type that holds
    // them, as the toolkit's writer does.
    static Value Int(qint64 value);
    static Value Bool(bool value);
    static Value Identifier(const QString& name);
    static Value Str(const QString& text);  // String/LString, or UTF-8/wide when needed
    static Value Real(long double value);   // Extended
    static Value SetOf(const QStringList& members);
    static Value ListOf(const std::vector<Value>& items);
    static Value Bytes(const QByteArray& data);  // Binary
    static Value NilValue();
};

struct Property {
    QString name;  // dotted path as stored ("Font.Style", "Items.Strings")
    Value value;
    bool operator==(const Property& other) const = default;
};

// An item of a collection value: an optional index (stored as an integer value of its own
// type) and its properties.
struct CollectionItem {
    bool hasIndex = false;
    Value index;
    std::vector<Property> properties;
    bool operator==(const CollectionItem& other) const = default;
};

// Component flags byte (0xF0 | flags) in front of an object.
enum ComponentFlag : quint8 {
    FlagInherited = 1,
    FlagChildPos = 2,
    FlagInline = 4,
};

struct Component {
    quint8 flags = 0;        // ComponentFlag bits; 0 means no flags byte in the stream
    bool flagsByte = false;  // a flags byte was stored although it sets no flag (0xF0)
    Value childPos;          // integer value, meaningful only with FlagChildPos
    QString className;
    QString name;
    std::vector<Property> properties;  // in stream order
    std::vector<Component> children;   // in stream order

    bool operator==(const Component& other) const = default;

    // Property lookups by exact name; nullptr when absent.
    const Property* findProperty(QStringView propertyName) const;
    Property* findProperty(QStringView propertyName);
    const Value* value(QStringView propertyName) const;

    // Typed reads with a fallback when the property is absent or of another kind.
    qint64 intValue(QStringView propertyName, qint64 fallback = 0) const;
    QString stringValue(QStringView propertyName, const QString& fallback = {}) const;
    bool boolValue(QStringView propertyName, bool fallback = false) const;
    QString identValue(QStringView propertyName, const QString& fallback = {}) const;
    long double realValue(QStringView propertyName, long double fallback = 0) const;
    QStringList setValue(QStringView propertyName) const;
    QStringList stringList(QStringView propertyName) const;  // list of strings

    // Typed writes. An existing property keeps its position (a string keeps or widens its
    // type, see Value::setText); a missing one is appended after the others.
    void setString(const QString& propertyName, const QString& text);
    void setInt(const QString& propertyName, qint64 value);
    void setBool(const QString& propertyName, bool value);
    void setIdent(const QString& propertyName, const QString& ident);
    void setReal(const QString& propertyName, long double value);  // keeps the real type
    void setValue(const QString& propertyName, const Value& value);
    bool removeProperty(QStringView propertyName);

    // Every descendant in component order (depth first, children right after their
    // parent), not including this component itself.
    std::vector<Component*> descendants();
    std::vector<const Component*> descendants() const;
};

}  // namespace pnlx
