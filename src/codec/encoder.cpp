// Command encoder: the prefix of a send button followed by the fields of its editors.
#include "codec/encoder.h"

#include <algorithm>
#include <cmath>

#include "codec/conversions.h"
#include "codec/decoder.h"
#include "codec/panelmodel.h"
#include "common/hextext.h"
#include "common/regional.h"

namespace codec {

namespace {

// Bounds a hint's byte count to ±1,000,000 so the int conversion cannot wrap and twice the count
// still fits in an int: 5,000,000,000 becomes 1,000,000.
int ClampBytes(qint64 v) {
    return static_cast<int>(std::clamp<qint64>(v, -1000000, 1000000));
}

// Writes one editor's field into the buffer; returns what it wrote.
EncodedField EncodeEditor(const PanelModel& panel, int index, ElementKind kind, int byteNo,
                          QString& buffer) {
    EncodedField field;
    field.index = index;
    field.byteNo = byteNo;
    auto hint = [&](const QString& key) { return panel.hintValue(index, key); };
    // The recorded hex keeps at most two digits per byte, and a zero or negative count records
    // none. The full hex text and the count are passed on to PutHexField.
    auto put = [&](const QString& hex, int bytes) {
        field.bytes = bytes;
        field.hex = hex.left(std::max(0, 2 * bytes));
        PutHexField(buffer, hex, byteNo, bytes);
    };
    switch (kind) {
        case ElementKind::HexDataEditor:
            put(CleanHex(panel.text(index)), ClampBytes(panel.hintInt(index, keys::ByteCount, 0)));
            break;
        case ElementKind::IntDataEditor: {
            const int size = DataSizeFromText(hint(keys::DataSize));
            const double m = panel.hintReal(index, keys::Multiplier, 1);
            const double v = panel.spin(index).value;
            // A zero multiplier is refused before dividing.
            if (m == 0) {
                throw DivisionError(QString("Деление на ноль: множитель элемента %1 равен нулю")
                                        .arg(ElementLabel(panel, index)));
            }
            // Example: a value of 12.5 with multiplier 0.5 gives 25, which is written as the low
            // 32 bits at the width from "Размер данных".
            const double quotient = RoundHalfEven(v / m);
            // A quotient that overflows a double, such as a huge value over a tiny multiplier, is
            // refused instead of being written.
            if (!std::isfinite(quotient)) {
                throw OverflowError(QString("Значение элемента %1 вне диапазона целых чисел")
                                        .arg(ElementLabel(panel, index)));
            }
            put(IntToHexField(Low32Bits(quotient), size), size);
            break;
        }
        case ElementKind::CoordDataEditor:
            put(CoordToHexField(panel.spin(index).value), 2);
            break;
        case ElementKind::FloatDataEditor: {
            const int size = DataSizeFromText(hint(keys::DataSize));
            try {
                put(FloatToHexField(size, panel.spin(index).value), size);
            } catch (const OverflowError& e) {
                throw OverflowError(
                    QString("Элемент %1: %2").arg(ElementLabel(panel, index), e.message()));
            }
            break;
        }
        case ElementKind::BinDataEditor: {
            const qint64 k = panel.hintInt(index, keys::SendBitNo, 1);
            const qsizetype at = 2 * qsizetype(byteNo) - 2;
            // The byte is read back from the shared buffer, so several BinDataEditors on one byte
            // combine in component order. A byte the buffer does not reach yet starts as "00".
            const QString cur = buffer.size() >= at + 2 ? buffer.mid(at, 2) : QStringLiteral("00");
            QString bits = HexToBitText(cur, 1);
            // A bit number outside 1..8 names no bit: the byte keeps what it held.
            if (k >= 1 && k <= 8) bits[8 - k] = panel.checked(index) ? '1' : '0';
            put(BitTextToHex(bits), 1);
            break;
        }
        case ElementKind::ListDataEditor:
            put(ListLookup(hint(keys::ValueList), panel.text(index), 0),
                ClampBytes(panel.hintInt(index, keys::ByteCount, 0)));
            break;
        default:
            break;
    }
    return field;
}

// Widths used for the room check, matching what EncodeEditor writes; kinds without a case count as
// one byte.
int FieldWidth(const PanelModel& panel, int index, ElementKind kind) {
    switch (kind) {
        case ElementKind::HexDataEditor:
        case ElementKind::ListDataEditor:
            return ClampBytes(panel.hintInt(index, keys::ByteCount, 0));
        case ElementKind::IntDataEditor:
        case ElementKind::FloatDataEditor:
            return DataSizeFromText(panel.hintValue(index, keys::DataSize));
        case ElementKind::CoordDataEditor:
            return 2;
        default:
            return 1;
    }
}

}  // namespace

EncodedCommand EncodeCommandDetailed(const PanelModel& panel, int button) {
    EncodedCommand command;
    command.prefix = panel.hintValue(button, keys::Data);
    const QString name = panel.hintValue(button, keys::ElementName);
    const QString buttonLabel = ElementLabel(panel, button);
    // The prefix's octets come off the limit; an odd digit count rounds down here and is refused
    // later. For example, a 6-digit prefix leaves kMaxCommandOctets − 3 bytes.
    const qint64 room = kMaxCommandOctets - command.prefix.size() / 2;

    for (int index = 0; index < panel.count(); ++index) {
        // Every non-control element is checked for every button, so such an element aborts
        // encoding even when it belongs to another button or the button has no name.
        if (!panel.isControl(index)) CheckElementClass(panel, index);
        // An empty button name matches no editor, leaving only the prefix.
        if (name.isEmpty() || panel.hintValue(index, keys::ButtonName) != name) continue;
        const ElementKind kind = panel.kind(index);
        if (!IsReceivingEditor(kind)) continue;
        CheckElementClass(panel, index);

        // Byte 0 would push the text in front of everything written so far and shift the
        // whole command; such a panel is refused rather than sending shifted bytes.
        const qint64 byteNo = panel.hintInt(index, keys::SendByteNo, 0);
        if (byteNo < 1) {
            throw StationError(QString("Элемент %1 кнопки %2: не задан номер байта при отправке")
                                   .arg(ElementLabel(panel, index), buttonLabel));
        }
        // Example: byte 5 with a 4-byte IntDataEditor ends at byte 8, which must not exceed the
        // room. A width below 1 is counted as 1.
        const qint64 end = byteNo + std::max(FieldWidth(panel, index, kind), 1) - 1;
        if (end > room) {
            throw StationError(
                QString("Элемент %1 кнопки %2: поле до байта %3 не помещается в одно СМС "
                        "(не более %4 байт вместе с данными кнопки)")
                    .arg(ElementLabel(panel, index), buttonLabel)
                    .arg(end)
                    .arg(kMaxCommandOctets));
        }
        command.fields.push_back(
            EncodeEditor(panel, index, kind, static_cast<int>(byteNo), command.buffer));
    }

    // These checks run after encoding, so an editor's error is reported before a non-hex prefix,
    // which in turn comes before the empty, odd and too-long checks.
    const QString text = command.text();
    for (QChar c : command.prefix) {
        if (HexDigitValue(c) < 0) {
            throw StationError(
                QString("Данные кнопки %1 «%2» содержат не шестнадцатеричные символы")
                    .arg(buttonLabel, command.prefix));
        }
    }
    if (text.isEmpty()) {
        throw StationError(
            QString("Кнопка %1 не формирует команду: нет данных и редакторов").arg(buttonLabel));
    }
    // Example: a prefix "ABC" with no editors gives 3 digits and is refused.
    if (text.size() % 2 != 0) {
        throw StationError(QString("Команда кнопки %1 имеет нечётное число цифр (%2): данные "
                                   "кнопки должны состоять из целых байт")
                               .arg(buttonLabel)
                               .arg(text.size()));
    }
    if (text.size() > 2 * kMaxCommandOctets) {
        throw StationError(QString("Команда кнопки %1 длиной %2 байт не помещается в одно СМС "
                                   "(не более %3 байт)")
                               .arg(buttonLabel)
                               .arg(text.size() / 2)
                               .arg(kMaxCommandOctets));
    }
    return command;
}

QString EncodeCommand(const PanelModel& panel, int button) {
    return EncodeCommandDetailed(panel, button).text();
}

// Returns -1 for an empty name. The first pass matches "Название элемента" among controls of kind
// HexDataSend; the second matches the component name without the control check. The first match in
// component order wins.
int FindSendButton(const PanelModel& panel, const QString& name) {
    if (name.isEmpty()) return -1;
    for (int index = 0; index < panel.count(); ++index) {
        if (panel.isControl(index) && panel.kind(index) == ElementKind::HexDataSend &&
            panel.hintValue(index, keys::ElementName) == name) {
            return index;
        }
    }
    for (int index = 0; index < panel.count(); ++index) {
        if (panel.name(index) == name && panel.kind(index) == ElementKind::HexDataSend) {
            return index;
        }
    }
    return -1;
}

}  // namespace codec
