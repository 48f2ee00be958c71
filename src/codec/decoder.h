// Packet decoder: applies packet texts to a panel model's lamps, fields, lists and editors.
#pragma once

#include <QString>
#include <QStringList>

#include "codec/conversions.h"

namespace codec {

class PanelModel;
struct SpinState;

// The trailer of a packet text: the last nine octets.
struct PacketTrailer {
    QString packId;        // 12 hex digits before the last octet
    int statusByte = 0;    // bit 0: state bit 0, bit 1: alarm bit
    int intervalByte = 0;  // supervision interval in hours, for packets of type 01

    bool alarm() const { return statusByte & 2; }
    int deviceState() const { return 2 * (statusByte & 1) + ((statusByte >> 1) & 1); }
    int newDataType() const { return alarm() ? 2 : 1; }
    QString packetType() const { return packId.left(2); }
    qint64 intervalSeconds() const;  // interval × 3600 for type 01, otherwise 0
};

// Reads the trailer; false for a text shorter than 20 characters. A status or interval
// pair that is not hex reads as 0.
bool ReadPacketTrailer(const QString& packetText, PacketTrailer* trailer);

// The text of a packet that was never received: 268 "0" digits, the identifier, "00".
QString ZeroPacketText(const QString& packId);

// Field F(b, n) of a packet text: 2n characters from character 2b − 1, what is left of them
// when the packet is shorter; byte numbers below 1 read from the start.
QString PacketField(const QString& packetText, qint64 byteNo, qint64 bytes);

// The element's "Идентификатор пакета" equals the packet's identifier (exact, case-sensitive).
bool PackIDMatches(const QString& packId, const QString& packetText);
bool PackIDMatches(const PanelModel& panel, int index, const QString& packetText);

// Operands (bracketed texts) and operator characters of a calculated field's formula.
struct ParsedFormula {
    QStringList operands;
    QString operators;
};
ParsedFormula ParseFormula(const QString& formula);

// Applies every packet text, in order, to the elements of the panel, then recomputes the
// calculated fields. Changes go through the model's setters, so its observers see them.
// InvalidClassError (naming the element) on a kind/class mismatch or a component that is
// not a control; DivisionError on a division by zero in a formula. Elements applied before
// the failure keep their new values.
void DecodePackets(PanelModel& panel, const QStringList& packets);

// Editors the operator has changed (PanelModel::isEdited) keep the operator's value: the
// packets that address them are held in the model instead of applied.
//
// Takes back the operator's edit of an editor: the value it had before, or the newest packet
// held for it meanwhile, then the calculated fields. Nothing for an element not edited.
void RevertEdit(PanelModel& panel, int index);

// Recomputes every calculated field in component order (the last step of DecodePackets).
void EvaluateCalcFields(PanelModel& panel);

// Sets the editor mode an integer or coordinate editor gets from its description (integer
// values for a multiplier of magnitude 1 or more, reals otherwise). Other elements: nothing.
void ApplyEditorMode(PanelModel& panel, int index);

// What a spin editor shows for its state: the value rounded in integer mode, fixed with its
// decimals in real mode.
QString SpinText(const SpinState& spin);

// The element's name for messages: «Название элемента» (component name), or the component
// name alone.
QString ElementLabel(const PanelModel& panel, int index);

// Throws InvalidClassError unless the component is a control of a class its kind accepts.
void CheckElementClass(const PanelModel& panel, int index);

}  // namespace codec
