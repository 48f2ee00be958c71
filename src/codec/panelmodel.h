// Panel model: a loaded panel's controls as elements, with their kinds, descriptions and the
// properties the decoder, the encoder and the panel view read and write. No widgets here.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "codec/elementmeta.h"
#include "pnlx/panelfile.h"

namespace codec {

// Spin editor modes (the `ValueType` property of TRxSpinEdit).
enum class SpinMode { Integer, Float };

// Displayed state of a spin editor as stored in the panel.
struct SpinState {
    SpinMode mode = SpinMode::Integer;                      // no ValueType stored: Integer
    int decimals = 2;                                       // Decimal, default 2
    double value = 0;                                       // Value
    double minValue = 0;                                    // MinValue
    double maxValue = 0;                                    // MaxValue; equal bounds mean no range
    double increment = 1;                                   // Increment
    pnlx::ValueType valueType = pnlx::ValueType::Extended;  // stored type of Value
};

// An element is one component of the panel other than the window itself, in component
// order (depth first, as the stream creates them); elements are addressed by index.
class PanelModel {
public:
    PanelModel();  // an empty panel (no elements)
    explicit PanelModel(pnlx::PanelFile file);
    ~PanelModel();
    PanelModel(PanelModel&&) noexcept;
    PanelModel& operator=(PanelModel&&) noexcept;
    PanelModel(const PanelModel&) = delete;
    PanelModel& operator=(const PanelModel&) = delete;

    // Reads a panel file (PanelFileError naming the file on bad content).
    static PanelModel Load(const QString& path);
    // Writes the panel in the container form it was read in.
    void Save(const QString& path) const;

    const pnlx::PanelFile& file() const;
    pnlx::PanelFile& file();
    const pnlx::Component& root() const;  // the window

    // --- Elements -------------------------------------------------------------------------
    int count() const;
    const pnlx::Component& component(int index) const;
    pnlx::Component& component(int index);
    int indexOf(const pnlx::Component* component) const;  // -1 when not an element
    int parentIndex(int index) const;                     // -1 when the parent is the window
    QString className(int index) const;
    QString name(int index) const;
    int findByComponentName(const QString& name) const;  // -1 when none

    QString helpKeyword(int index) const;
    QString kindText(int index) const;  // GetElementKind: line 2 or empty
    ElementKind kind(int index) const;
    int page(int index) const;  // line 3 as an integer, -1 when missing or not a number
    bool isControl(int index) const;

    QString hint(int index) const;
    void setHint(int index, const QString& text);
    QString hintValue(int index, const QString& key) const;                  // GetHintValue
    void setHintValue(int index, const QString& key, const QString& value);  // SetHintValue
    // Description values read with their defaults (see elementmeta.h readers).
    qint64 hintInt(int index, const QString& key, qint64 fallback) const;
    double hintReal(int index, const QString& key, double fallback) const;

    // --- Displayed properties -------------------------------------------------------------
    // Setters store into the component tree and then tell the observers (unless the value
    // did not change). Getters give the toolkit's default when the property is absent.
    QString caption(int index) const;  // Caption
    void setCaption(int index, const QString& text);
    // Color as an integer colour; an identifier colour ("clBtnFace") gives its toolkit code;
    // `fallback` when absent.
    qint64 color(int index, qint64 fallback = 0) const;
    void setColor(int index, qint64 color);
    bool lampOn(int index) const;  // State = lsOn of a lamp (absent: off)
    void setLampOn(int index, bool on);
    QString text(int index) const;  // Text of an edit box or combo box
    void setText(int index, const QString& text);
    bool checked(int index) const;  // State (cbChecked) when stored, else Checked
    void setChecked(int index, bool checked);
    QStringList items(int index) const;  // Items.Strings of a combo box
    SpinState spin(int index) const;
    // Sets Value as the spin editor would: rounded to an integer in integer mode, held in
    // [MinValue, MaxValue] when those differ.
    void setSpinValue(int index, double value);
    // Sets ValueType and Decimal (the editor mode the decoder chooses).
    void setSpinMode(int index, SpinMode mode, int decimals);

    // --- Change notification --------------------------------------------------------------
    // Called with the element index after a displayed property or the Hint changed through
    // this model. Returns an id for removeObserver.
    using Observer = std::function<void(int index)>;
    int addObserver(Observer observer);
    void removeObserver(int id);
    // Tells the observers that an element changed (for changes made straight in the tree).
    void notifyChanged(int index);

    // --- The operator's edits --------------------------------------------------------------
    // An editor the operator changed keeps the operator's value: the decoder passes it over
    // until the edit is sent, reverted or the panel replaced. Marking, forgetting and
    // reverting tell the observers, so views can show the mark. Elements of other kinds are
    // never marked.
    void markEdited(int index);  // the first mark keeps the displayed properties to revert to
    bool isEdited(int index) const;
    std::vector<int> editedElements() const;
    // Drops the mark and keeps the operator's value (the command was sent).
    void forgetEdit(int index);
    // Puts back the displayed properties the element had before the edit and drops the mark.
    void revertEdit(int index);
    // The newest packet text the decoder passed over for an edited element; empty when none.
    QString heldPacket(int index) const;
    void holdPacket(int index, const QString& packet);

    // --- Operations on the panel ----------------------------------------------------------
    // First element whose "Название элемента" equals name exactly; -1 for none or an empty
    // name. Components that are not controls are passed over.
    int FindElementByName(const QString& name) const;
    // Appends to ids/counts as described for the shown panel's identifier list (ids and
    // counts are not cleared). StationError when a component is not a control.
    void CollectPackIDs(QStringList& ids, QStringList& counts) const;
    // Re-addresses the elements' "Идентификатор пакета" values; nothing unless both ids are
    // 12 characters. StationError when a component is not a control.
    void ReplacePackIDs(const QString& oldId, const QString& newId, bool wholeId);
    bool IsDataEditor(int index) const;

private:
    void rebuild();
    void changed(int index);

    struct Data;
    std::unique_ptr<Data> d_;
};

// GetElementKind of a component: line 2 of its HelpKeyword, or empty.
QString GetElementKind(const pnlx::Component& component);
// IsDataEditor by kind text: the five editor kinds (not "Поле CoordDataEditor").
bool IsDataEditorKind(const QString& kindText);
// The kinds whose value the operator types and the decoder fills: the five editor kinds and
// "Поле CoordDataEditor".
bool IsReceivingEditor(ElementKind kind);

}  // namespace codec
