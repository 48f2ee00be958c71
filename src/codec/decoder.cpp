// Packet decoder: packet texts to the displayed properties of a panel's elements.
#include "codec/decoder.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "codec/panelmodel.h"
#include "common/hextext.h"
#include "common/regional.h"

namespace codec {

namespace {

// The colour used by ApplyList when the list's colour field cannot be read as an integer.
constexpr qint64 kWhite = 16777215;

int ClampToInt(qint64 v) {
    // Keeps description-supplied counts such as Decimals within ±1,000,000, so the narrowing to
    // int cannot overflow.
    return static_cast<int>(std::clamp<qint64>(v, -1000000, 1000000));
}

// Bit k (1 = least significant) of byte b of the packet; numbers outside 1..8 read as clear.
bool PacketBit(const QString& packet, qint64 byteNo, qint64 bitNo) {
    // PacketField can be empty or short, but HexToBitText always returns 8 characters, so the
    // index below stays in range. A missing byte reads as all bits clear.
    if (bitNo < 1 || bitNo > 8) return false;
    const QString bits = HexToBitText(PacketField(packet, byteNo, 1), 1);
    // Bits are most significant first, so bit k sits at index 8 − k. For byte "05" ("00000101"),
    // bit 1 is set and bit 2 is clear.
    return bits[8 - bitNo] == '1';
}

// Byte number of the first character after the marker in the packet read as characters;
// 0 when the marker is empty or absent (the field then shows nothing).
qint64 MarkerEnd(const QString& packet, const QString& marker) {
    if (marker.isEmpty()) return 0;
    // Each character stands for one packet byte. If the packet has a non-hex pair, HexToChars
    // throws ConversionError and decoding stops.
    const qsizetype at = HexToChars(packet).indexOf(marker);
    if (at < 0) return 0;
    // 0-based `at` plus the marker length is the character after it; adding 1 gives the 1-based
    // byte number. A marker found at index 4 with 3 characters gives byte 8.
    return at + 1 + marker.size();
}

void ApplyList(PanelModel& panel, int index, const QString& list, const QString& key) {
    panel.setCaption(index, ListLookup(list, key, 1));
    // Mode 1 supplies the caption and mode 2 the colour text of the same entry.
    panel.setColor(index, ReadIntValue(ListLookup(list, key, 2), kWhite));
}

// Truncates toward zero into 64 bits; false when the real does not fit.
bool Trunc64(double value, qint64* out) {
    // 9.2e18 is just below 2^63, so the cast below stays in the qint64 range.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return false;
    *out = static_cast<qint64>(std::trunc(value));
    return true;
}

// Applies the rule of the element's kind to one packet; the element's identifier matched.
void ApplyElement(PanelModel& panel, int index, ElementKind kind, const QString& description,
                  const QString& p) {
    auto hint = [&](const QString& key) { return GetHintValue(key, description); };
    auto hintInt = [&](const QString& key, qint64 fallback = 0) {
        return ReadIntValue(hint(key), fallback);
    };
    auto hintReal = [&](const QString& key, double fallback) {
        return ReadRealValue(hint(key), fallback);
    };
    auto sizeOf = [&](const QString& key) { return DataSizeFromText(hint(key)); };
    auto isSigned = [&] { return IsSignedFormat(hint(keys::NumberFormat)); };

    // This switch lists every kind that has a rule. Those elements are class-checked first, so
    // InvalidClassError is thrown before anything is written. Other kinds, including
    // CalcDataField, are left untouched.
    switch (kind) {
        case ElementKind::Panel:
        case ElementKind::BinDataLed:
        case ElementKind::HexDataLed:
        case ElementKind::HexDataField:
        case ElementKind::StrDataField:
        case ElementKind::DynamicStrDataField:
        case ElementKind::IntDataField:
        case ElementKind::FloatDataField:
        case ElementKind::DblFloatDataField:
        case ElementKind::StaticHexDataList:
        case ElementKind::StaticStrDataList:
        case ElementKind::DynamicStrDataList:
        case ElementKind::HexDataEditor:
        case ElementKind::IntDataEditor:
        case ElementKind::FloatDataEditor:
        case ElementKind::CoordDataEditor:
        case ElementKind::BinDataEditor:
        case ElementKind::ListDataEditor:
            CheckElementClass(panel, index);
            break;
        default:
            return;  // no rule for this kind
    }

    switch (kind) {
        case ElementKind::Panel: {
            // Bit set picks ColorSet and bit clear picks ColorClear, with 0 as the fallback
            // colour.
            const bool set = PacketBit(p, hintInt(keys::ByteNo), hintInt(keys::BitNo));
            panel.setColor(index, ReadColorValue(hint(set ? keys::ColorSet : keys::ColorClear), 0));
            break;
        }
        case ElementKind::BinDataLed:
            panel.setLampOn(index, PacketBit(p, hintInt(keys::ByteNo), hintInt(keys::BitNo)));
            break;
        case ElementKind::HexDataLed: {
            QString bits = HexToBitText(PacketField(p, hintInt(keys::ByteNo), 1), 1);
            const QString mask = hint(keys::BinaryMask);
            // A mask is applied only when it has exactly 8 characters; otherwise all bits count. A
            // "0" in the mask clears that bit position.
            if (bits.size() == 8 && mask.size() == 8) {
                for (int i = 0; i < 8; ++i) {
                    if (mask[i] == '0') bits[i] = '0';
                }
            }
            // The comparison is with upper-case two-digit hex. Byte "A5" with mask "11110000"
            // gives "A0", so LitValue must be exactly "A0".
            panel.setLampOn(index, BitTextToHex(bits) == hint(keys::LitValue));
            break;
        }
        case ElementKind::HexDataField:
            panel.setCaption(index,
                             PacketField(p, hintInt(keys::ByteNo), hintInt(keys::ByteCount)));
            break;
        case ElementKind::StrDataField:
            panel.setCaption(
                index, HexToChars(PacketField(p, hintInt(keys::CharNo), hintInt(keys::CharCount))));
            break;
        case ElementKind::DynamicStrDataField: {
            // 0 means the marker is empty or absent. The caption is then cleared instead of being
            // read from the first byte, where PacketField would clamp byte 0.
            const qint64 q = MarkerEnd(p, hint(keys::Marker));
            panel.setCaption(index,
                             q ? HexToChars(PacketField(p, q, hintInt(keys::CharCount))) : "");
            break;
        }
        case ElementKind::StaticHexDataList:
            ApplyList(panel, index, hint(keys::ValueList),
                      PacketField(p, hintInt(keys::ByteNo), hintInt(keys::ByteCount)));
            break;
        case ElementKind::StaticStrDataList:
            ApplyList(panel, index, hint(keys::ValueList),
                      HexToChars(PacketField(p, hintInt(keys::CharNo), hintInt(keys::CharCount))));
            break;
        case ElementKind::DynamicStrDataList: {
            const qint64 q = MarkerEnd(p, hint(keys::Marker));
            ApplyList(panel, index, hint(keys::ValueList),
                      q ? HexToChars(PacketField(p, q, hintInt(keys::CharCount))) : QString());
            break;
        }
        case ElementKind::IntDataField: {
            QString t = HexToIntText(PacketField(p, hintInt(keys::ByteNo), sizeOf(keys::DataSize)),
                                     isSigned());
            // The functions apply to a value that was read; an unreadable field stays empty.
            const QString function = hint(keys::Function);
            // DIV and MOD truncate toward zero: 150 DIV 60 gives 2, and −90 gives −1 with MOD −30.
            if (!t.isEmpty() && function == QStringLiteral("VALUE DIV 60")) {
                t = QString::number(TextToInt32OrZero(t) / 60);
            } else if (!t.isEmpty() && function == QStringLiteral("VALUE MOD 60")) {
                t = QString::number(TextToInt32OrZero(t) % 60);
            }
            if (t.isEmpty()) {
                panel.setCaption(index, QString());
            } else {
                // Multiplier (default 1) and Decimals (default 0) apply only to a value that was
                // read. For example, 150 × 0.1 with 1 decimal shows "15,0" or "15.0", depending on
                // the regional separator.
                const double m = hintReal(keys::Multiplier, 1);
                const int d = ClampToInt(hintInt(keys::Decimals, 0));
                panel.setCaption(index, regional::FloatToFixed(TextToFloatOrZero(t) * m, d));
            }
            break;
        }
        case ElementKind::FloatDataField: {
            const QString t =
                HexToFloatText(PacketField(p, hintInt(keys::ByteNo), sizeOf(keys::DataSize)));
            // Float fields default to 2 decimals, unlike integer fields, which default to 0.
            const int d = ClampToInt(hintInt(keys::Decimals, 2));
            panel.setCaption(
                index, t.isEmpty() ? QString() : regional::FloatToFixed(TextToFloatOrZero(t), d));
            break;
        }
        case ElementKind::DblFloatDataField: {
            const QString t1 =
                HexToFloatText(PacketField(p, hintInt(keys::IntByteNo), sizeOf(keys::IntSize)));
            const QString t2 =
                HexToFloatText(PacketField(p, hintInt(keys::FracByteNo), sizeOf(keys::FracSize)));
            if (!t1.isEmpty() && !t2.isEmpty()) {
                // The whole part comes from the first real and the fractional part from the
                // second, both truncated toward zero. 12.9 and 0.345 give 12 + 0.345 = 12.345.
                const double whole = std::trunc(TextToFloatOrZero(t1));
                const double v2 = TextToFloatOrZero(t2);
                const double fraction = v2 - std::trunc(v2);
                const int d = ClampToInt(hintInt(keys::Decimals, 2));
                panel.setCaption(index, regional::FloatToFixed(whole + fraction, d));
            } else {
                // If either part is unreadable, t1 is shown as it is: empty, or unformatted in the
                // general form.
                panel.setCaption(index, t1);
            }
            break;
        }
        case ElementKind::HexDataEditor:
            panel.setText(index,
                          PacketField(p, hintInt(keys::RecvByteNo), hintInt(keys::ByteCount)));
            break;
        case ElementKind::IntDataEditor: {
            // The spin mode is set before the value, so the editor's decimals already fit the
            // multiplier.
            ApplyEditorMode(panel, index);
            const QString t = HexToIntText(
                PacketField(p, hintInt(keys::RecvByteNo), sizeOf(keys::DataSize)), isSigned());
            const double m = hintReal(keys::Multiplier, 1);
            // An unreadable field gives 0 × multiplier, so the editor shows 0 rather than staying
            // empty.
            panel.setSpinValue(index, TextToInt32OrZero(t) * m);
            break;
        }
        case ElementKind::FloatDataEditor: {
            const QString t =
                HexToFloatText(PacketField(p, hintInt(keys::RecvByteNo), sizeOf(keys::DataSize)));
            panel.setSpinValue(index, TextToFloatOrZero(t));
            break;
        }
        case ElementKind::CoordDataEditor: {
            ApplyEditorMode(panel, index);
            // Always 2 bytes, whatever DataSize says, matching CoordToHexField's 2-byte field.
            const QString t =
                HexToIntText(PacketField(p, hintInt(keys::RecvByteNo), 2), isSigned());
            panel.setSpinValue(index, CoordFromMinutes(TextToInt32OrZero(t)));
            break;
        }
        case ElementKind::BinDataEditor:
            panel.setChecked(index,
                             PacketBit(p, hintInt(keys::RecvByteNo), hintInt(keys::RecvBitNo)));
            break;
        case ElementKind::ListDataEditor: {
            const QString key = PacketField(p, hintInt(keys::RecvByteNo), hintInt(keys::ByteCount));
            // Mode 3 gives the entry's fields after its key, which is the text the list editor
            // shows.
            panel.setText(index, ListLookup(hint(keys::ValueList), key, 3));
            break;
        }
        default:
            break;
    }
}

// The operand's text, or false when the element cannot give one (see EvaluateCalcField).
bool OperandText(const PanelModel& panel, int index, QString* text) {
    const QString cls = panel.className(index);
    if (cls == QStringLiteral("TPanel")) {
        *text = panel.caption(index);
        return true;
    }
    if (cls == QStringLiteral("TRxSpinEdit")) {
        *text = SpinText(panel.spin(index));
        return true;
    }
    // Only panels and spin editors give a value; any other class makes the operand count as
    // missing.
    return false;
}

// First element of each name that can give an operand text: a control that is a panel or a
// spin editor. Built once per recomputation; descriptions do not change while decoding.
QHash<QString, int> OperandElements(const PanelModel& panel, const std::vector<QString>& hints) {
    // QHash gives no order, but each name keeps the lowest component index because later ones are
    // ignored once the name is present.
    QHash<QString, int> byName;
    for (int c = 0; c < panel.count(); ++c) {
        if (!panel.isControl(c)) continue;
        const QString cls = panel.className(c);
        if (cls != QStringLiteral("TPanel") && cls != QStringLiteral("TRxSpinEdit")) continue;
        const QString name = GetHintValue(keys::ElementName, hints[c]);
        // Components skipped here can still share a name; only the first panel or spin editor
        // answers for it.
        if (!name.isEmpty() && !byName.contains(name)) byName.insert(name, c);
    }
    return byName;
}

void EvaluateCalcField(PanelModel& panel, int field, const QString& description,
                       const QHash<QString, int>& operands) {
    const ParsedFormula formula = ParseFormula(GetHintValue(keys::Formula, description));
    // Operands are applied strictly left to right with no precedence: "[a]+[b]*[c]" is (a + b) ×
    // c.
    double acc = 0;
    bool applied = false;
    auto publish = [&] {
        // The caption is written only if at least one operand was applied. A formula with no
        // usable operand leaves the field as it was.
        if (applied) panel.setCaption(field, regional::FloatToText(acc, 15));
    };
    for (qsizetype i = 0; i < formula.operands.size(); ++i) {
        const QString& operand = formula.operands[i];
        QString v;
        double number = 0;
        bool found = false;
        // A non-zero number is taken as a constant. A literal "0" or a non-number is looked up as
        // an element name.
        if (regional::TryTextToFloat(operand, &number) && number != 0) {
            v = operand;
            found = panel.count() > 0;
        } else if (const auto it = operands.find(operand); it != operands.end()) {
            // The first element of that name that shows a value: a panel's caption or a
            // spin editor's text. Elements of other classes are passed over.
            found = OperandText(panel, it.value(), &v);
        }
        // Each operand is paired with the operator just before it, even after a skip. In
        // "[a]+[x]*[b]" with x missing, the result is a × b; with a missing first, it is 0 + x.
        if (!found) continue;  // the operand is skipped: acc stays as it was
        const double x = TextToFloatOrZero(v);
        if (i == 0) {
            acc = x;
        } else {
            // A missing or unrecognised operator matches no branch below, so acc keeps its value
            // while the operand still counts as applied.
            const QChar op = i - 1 < formula.operators.size() ? formula.operators[i - 1] : QChar();
            auto divisionByZero = [&] {
                // The value reached so far is shown before the error is thrown.
                publish();
                return DivisionError(
                    QString("Деление на ноль в формуле поля %1").arg(ElementLabel(panel, field)));
            };
            auto outOfRange = [&](double value) {
                publish();
                return StationError(
                    QString("Формула поля %1: значение %2 вне диапазона целых чисел")
                        .arg(ElementLabel(panel, field), regional::FloatToText(value, 15)));
            };
            if (op == '+') {
                acc += x;
            } else if (op == '-') {
                acc -= x;
            } else if (op == '*') {
                acc *= x;
            } else if (op == '/') {
                if (x == 0) throw divisionByZero();
                acc /= x;
            } else if (op == 'D' || op == 'M') {
                qint64 divisor = 0;
                qint64 dividend = 0;
                // D and M work on values truncated toward zero: 7.9 D 2.5 gives 7 / 2 = 3, and 7.9
                // M 2.5 gives 1.
                if (!Trunc64(x, &divisor)) throw outOfRange(x);
                if (divisor == 0) throw divisionByZero();
                if (!Trunc64(acc, &dividend)) throw outOfRange(acc);
                // The one quotient that does not fit 64 bits.
                if (dividend == INT64_MIN && divisor == -1) {
                    // INT64_MIN / −1 would overflow, so the quotient is set to 2^63 as a real and
                    // the remainder to 0.
                    acc = op == 'D' ? -static_cast<double>(INT64_MIN) : 0;
                } else {
                    acc = static_cast<double>(op == 'D' ? dividend / divisor : dividend % divisor);
                }
            }
        }
        applied = true;
    }
    publish();
}

void EvaluateCalcFields(PanelModel& panel, const std::vector<QString>& hints,
                        const std::vector<ElementKind>& kinds) {
    // The name map is built once. Captions are read when each operand is evaluated, so a formula
    // sees the new caption of a panel evaluated earlier in this loop.
    const QHash<QString, int> operands = OperandElements(panel, hints);
    for (int index = 0; index < panel.count(); ++index) {
        if (kinds[index] != ElementKind::CalcDataField) continue;
        // A calc field of the wrong class throws before any later calc field is evaluated.
        CheckElementClass(panel, index);
        EvaluateCalcField(panel, index, hints[index], operands);
    }
}

}  // namespace

qint64 PacketTrailer::intervalSeconds() const {
    // Only packet type "01" has an interval: the byte counts hours, so 24 gives 86400 seconds.
    // Other types give 0.
    return packetType() == QStringLiteral("01") ? qint64(intervalByte) * 3600 : 0;
}

bool ReadPacketTrailer(const QString& packetText, PacketTrailer* trailer) {
    const qsizetype l = packetText.size();
    // At least 20 characters are required, so that the interval pair read at 1-based position l −
    // 17 exists.
    if (l < 20) return false;
    auto byteAt = [&](qsizetype from) {  // 1-based character position of the pair
        const int hi = HexDigitValue(packetText[from - 1]);
        const int lo = HexDigitValue(packetText[from]);
        // A pair that is not hex reads as 0 instead of failing the trailer.
        return hi < 0 || lo < 0 ? 0 : hi * 16 + lo;
    };
    // The layout from the end is: interval pair, status pair, 12-character identifier, then 2
    // final characters. With 20 characters these are 0-based 2–3, 4–5, 6–17 and 18–19.
    trailer->packId = packetText.mid(l - 14, 12);
    trailer->statusByte = byteAt(l - 15);
    trailer->intervalByte = byteAt(l - 17);
    return true;
}

QString ZeroPacketText(const QString& packId) {
    // 134 zero bytes followed by the identifier and a final "00". The identifier therefore sits
    // just before the last two characters, where PackIDMatches and DecodePackets look for it.
    return QString(268, '0') + packId + "00";
}

QString PacketField(const QString& packetText, qint64 byteNo, qint64 bytes) {
    if (bytes <= 0) return QString();
    const qint64 size = packetText.size();
    // Clamped first so that no description value can overflow the arithmetic.
    byteNo = std::clamp<qint64>(byteNo, 0, size + 1);
    bytes = std::min<qint64>(bytes, size);
    const qint64 start = std::max<qint64>(1, 2 * byteNo - 1);
    if (start > size) return QString();
    // For example, "0A1B2C" with byte 2 and 2 bytes gives "1B2C". A field running past the end
    // comes back shorter, and one starting past the end comes back empty.
    return packetText.mid(start - 1, 2 * bytes);
}

bool PackIDMatches(const QString& packId, const QString& packetText) {
    const qsizetype l = packetText.size();
    // The 12 characters before the final two. In a packet of 14 characters or fewer they are taken
    // from the start.
    const qsizetype from = l < 14 ? 0 : l - 14;
    return packId == QStringView(packetText).mid(from, 12);
}

bool PackIDMatches(const PanelModel& panel, int index, const QString& packetText) {
    return PackIDMatches(panel.hintValue(index, keys::PackID), packetText);
}

ParsedFormula ParseFormula(const QString& formula) {
    ParsedFormula out;
    QString s = formula;
    while (s.contains('[') && s.contains(']')) {
        const qsizetype a = s.indexOf(']') + 1;  // 1-based, as the positions are counted
        const qsizetype c = s.indexOf('[') + 1;
        // The text is taken from just after the first "[" for as many characters as precede the
        // first "]" minus one, which matches the bracket text when "[" is first. "[A]+[B]" gives
        // operands A and B and operators "+".
        out.operands.append(a - 2 > 0 ? s.mid(c, a - 2) : QString());
        s.remove(0, a);
        if (!s.isEmpty()) {
            // The character right after "]" is taken as the operator. A trailing one, as in
            // "[A]*", is kept even with no operand after it.
            out.operators += s[0];
            s.remove(0, 1);
        }
    }
    return out;
}

void DecodePackets(PanelModel& panel, const QStringList& packets) {
    bool recompute = false;
    const int count = panel.count();
    // Identifiers and kinds are read once, in component order during the first packet, so
    // that a component that is not a control still fails at its own place.
    // Descriptions and kinds are read once, in component order during the first packet, so
    // that a component that is not a control still fails at its own place.
    std::vector<QString> hints(count);
    std::vector<QString> ids(count);
    std::vector<ElementKind> kinds(count, ElementKind::None);
    bool first = true;
    for (const QString& p : packets) {
        // Extracted the same way as PackIDMatches does, once per packet.
        const QStringView packetId = QStringView(p).mid(p.size() < 14 ? 0 : p.size() - 14, 12);
        for (int index = 0; index < count; ++index) {
            if (first) {
                // A non-control component throws InvalidClassError here, at its own index, during
                // the first packet.
                if (!panel.isControl(index)) CheckElementClass(panel, index);
                hints[index] = panel.hint(index);
                ids[index] = GetHintValue(keys::PackID, hints[index]);
                kinds[index] = panel.kind(index);
            }
            // An edited element whose packet arrives is not overwritten.
            if (ids[index] == packetId && panel.isEdited(index)) {
                // The operator's unsent value stays; the packet is kept for a revert.
                CheckElementClass(panel, index);
                panel.holdPacket(index, p);
            } else if (ids[index] == packetId) {
                ApplyElement(panel, index, kinds[index], hints[index], p);
            } else if (kinds[index] == ElementKind::CalcDataField) {
                recompute = true;
            }
        }
        first = false;
    }
    if (recompute) EvaluateCalcFields(panel, hints, kinds);
}

void EvaluateCalcFields(PanelModel& panel) {
    std::vector<QString> hints(panel.count());
    std::vector<ElementKind> kinds(panel.count());
    for (int index = 0; index < panel.count(); ++index) {
        // Non-control components are passed over, so their description and kind are not read.
        if (!panel.isControl(index)) continue;
        hints[index] = panel.hint(index);
        kinds[index] = panel.kind(index);
    }
    EvaluateCalcFields(panel, hints, kinds);
}

void RevertEdit(PanelModel& panel, int index) {
    if (!panel.isEdited(index)) return;
    // Read before panel.revertEdit is called. If no packet was held, the edit is reverted with
    // nothing re-applied and no recomputation.
    const QString held = panel.heldPacket(index);
    panel.revertEdit(index);
    if (held.isEmpty()) return;
    ApplyElement(panel, index, panel.kind(index), panel.hint(index), held);
    // All calc fields are recomputed because the re-applied value may be one of their operands.
    EvaluateCalcFields(panel);
}

void ApplyEditorMode(PanelModel& panel, int index) {
    const ElementKind kind = panel.kind(index);
    if (kind == ElementKind::CoordDataEditor) {
        panel.setSpinMode(index, SpinMode::Float, 2);
    } else if (kind == ElementKind::IntDataEditor) {
        const double m = panel.hintReal(index, keys::Multiplier, 1);
        // A multiplier of magnitude 1 or more gives an integer spin. A smaller one gives a real
        // spin with Decimals (default 2), plus one decimal when it is negative: 0.1 gives 2
        // decimals and −0.1 gives 3.
        if (m >= 1 || m <= -1) {
            panel.setSpinMode(index, SpinMode::Integer, 0);
        } else {
            const int d = ClampToInt(panel.hintInt(index, keys::Decimals, 2));
            panel.setSpinMode(index, SpinMode::Float, m >= 0 ? d : d + 1);
        }
    }
}

QString SpinText(const SpinState& spin) {
    if (spin.mode == SpinMode::Integer) {
        // Halves go to even, so 2.5 shows "2" and 3.5 shows "4".
        return QString::number(static_cast<qint64>(RoundHalfEven(spin.value)));
    }
    return regional::FloatToFixed(spin.value, spin.decimals);
}

QString ElementLabel(const PanelModel& panel, int index) {
    const QString component = panel.name(index);
    const QString element =
        panel.isControl(index) ? panel.hintValue(index, keys::ElementName) : QString();
    // Without an element name (or for a non-control), only the component name is shown; otherwise
    // it is «name» (component).
    if (element.isEmpty()) return component;
    return QString("«%1» (%2)").arg(element, component);
}

void CheckElementClass(const PanelModel& panel, int index) {
    const QString cls = panel.className(index);
    // Checked first because the kind and element name are not read from a non-control component.
    if (!panel.isControl(index)) {
        throw InvalidClassError(
            QString("Недопустимый класс: компонент %1 (%2) не является элементом управления")
                .arg(panel.name(index), cls));
    }
    const ElementKind kind = panel.kind(index);
    if (!KindAcceptsClass(kind, cls)) {
        throw InvalidClassError(QString("Недопустимый класс элемента %1: вид «%2» требует "
                                        "класс %3, а элемент имеет класс %4")
                                    .arg(ElementLabel(panel, index), KindText(kind),
                                         KindClasses(kind).join(" или "), cls));
    }
}

}  // namespace codec
