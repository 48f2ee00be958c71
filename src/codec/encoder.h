// Command encoder: a send button's prefix plus the fields its editors write.
#pragma once

#include <QString>
#include <vector>

namespace codec {

class PanelModel;

// Octets one 8-bit data SMS carries; a longer command is refused.
inline constexpr int kMaxCommandOctets = 140;

// One field an editor wrote into the encoded part.
struct EncodedField {
    int index = -1;  // the editor element
    int byteNo = 0;  // from 1, after the prefix
    int bytes = 0;   // field width in bytes
    QString hex;     // the text the editor put there (before later editors overlapped it)
};

struct EncodedCommand {
    QString prefix;  // the button's "Данные"
    QString buffer;  // the encoded part
    std::vector<EncodedField> fields;
    QString text() const { return prefix + buffer; }
};

// Builds the command of a send button (an element index) from the current values of its
// editors, in component order; the panel is not changed. Throws:
//  - InvalidClassError for an editor of the wrong class or a component that is no control;
//  - DivisionError for an integer editor whose multiplier is 0;
//  - OverflowError (naming the editor) for a real too large for its size;
//  - StationError for an editor without a byte number (below 1), a prefix that is not hex
//    digits, a command of odd length or one longer than one SMS carries.
EncodedCommand EncodeCommandDetailed(const PanelModel& panel, int button);
QString EncodeCommand(const PanelModel& panel, int button);

// The send button named `name`: first by "Название элемента" among "Кнопка HexDataSend"
// elements, then by component name; -1 when none.
int FindSendButton(const PanelModel& panel, const QString& name);

}  // namespace codec
