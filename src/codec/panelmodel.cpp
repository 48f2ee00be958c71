// Panel model: element access over the component tree, displayed properties, panel operations.
#include "codec/panelmodel.h"

#include <cmath>
#include <map>

#include "common/errors.h"
#include "common/regional.h"

namespace codec {

using pnlx::Component;
using pnlx::ValueType;

namespace {

// Property keys as the panel stream names them; every getter and setter below looks its property
// up on the component by one of these keys.
const QString kHint = QStringLiteral("Hint");
const QString kHelpKeyword = QStringLiteral("HelpKeyword");
const QString kCaption = QStringLiteral("Caption");
const QString kColor = QStringLiteral("Color");
const QString kState = QStringLiteral("State");
const QString kText = QStringLiteral("Text");
const QString kChecked = QStringLiteral("Checked");
const QString kItems = QStringLiteral("Items.Strings");
const QString kValue = QStringLiteral("Value");
const QString kValueType = QStringLiteral("ValueType");
const QString kDecimal = QStringLiteral("Decimal");
const QString kMinValue = QStringLiteral("MinValue");
const QString kMaxValue = QStringLiteral("MaxValue");
const QString kIncrement = QStringLiteral("Increment");

}  // namespace

// What the model keeps of one edited element.
struct Edit {
    // A copy of the element's whole property list taken at the first mark; revertEdit moves it
    // back in one piece, so every property changed after the mark, the Hint included, is undone.
    std::vector<pnlx::Property> before;  // displayed properties before the operator's edit
    // Written only by holdPacket, which ignores unmarked elements; it disappears together with the
    // mark.
    QString heldPacket;
};

// elements and parents are parallel vectors filled by rebuild, holding pointers into *file's tree.
// A rebuild is needed after children are added or removed there. edits is keyed by element index,
// so editedElements comes out in ascending order.
struct PanelModel::Data {
    std::unique_ptr<pnlx::PanelFile> file;
    std::map<int, Edit> edits;
    std::vector<Component*> elements;
    std::vector<int> parents;
    std::map<int, Observer> observers;
    // Ids start at 1 and only grow, so a removed observer's id is not handed out again.
    int nextObserverId = 1;
};

// Delegates with a default PanelFile, the header's empty panel.
PanelModel::PanelModel() : PanelModel(pnlx::PanelFile()) {}

PanelModel::PanelModel(pnlx::PanelFile file) : d_(std::make_unique<Data>()) {
    // The file must sit at its final place before rebuild, because rebuild keeps pointers into its
    // tree.
    d_->file = std::make_unique<pnlx::PanelFile>(std::move(file));
    rebuild();
}

PanelModel::~PanelModel() = default;
PanelModel::PanelModel(PanelModel&&) noexcept = default;
PanelModel& PanelModel::operator=(PanelModel&&) noexcept = default;

PanelModel PanelModel::Load(const QString& path) {
    return PanelModel(pnlx::ReadPanelFile(path));
}

void PanelModel::Save(const QString& path) const {
    pnlx::WritePanelFile(*d_->file, path);
}

const pnlx::PanelFile& PanelModel::file() const {
    return *d_->file;
}
pnlx::PanelFile& PanelModel::file() {
    return *d_->file;
}
const pnlx::Component& PanelModel::root() const {
    return d_->file->root;
}

// Pre-order walk that leaves the root window out. For a root with children A (holding A1) and B,
// the result is A=0 (parent -1), A1=1 (parent 0) and B=2 (parent -1). After push_back the
// reference top may dangle, so it is not used past that call.
void PanelModel::rebuild() {
    d_->elements.clear();
    d_->parents.clear();
    // Depth first with an explicit stack of (component, parent index, next child).
    struct Frame {
        Component* component;
        int index;
        size_t next;
    };
    std::vector<Frame> stack{{&d_->file->root, -1, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.component->children.size()) {
            stack.pop_back();
            continue;
        }
        // next advances before the child is pushed, so when the walk returns to this frame it
        // continues with the next sibling.
        Component* child = &top.component->children[top.next++];
        const int parent = top.index;
        d_->elements.push_back(child);
        d_->parents.push_back(parent);
        // The child was just appended, so its own index is size() - 1, and its children record
        // that as their parent.
        stack.push_back({child, static_cast<int>(d_->elements.size()) - 1, 0});
    }
}

int PanelModel::count() const {
    return static_cast<int>(d_->elements.size());
}
// at() throws std::out_of_range for an index outside [0, count()); parentIndex behaves the same
// way.
const Component& PanelModel::component(int index) const {
    return *d_->elements.at(index);
}
Component& PanelModel::component(int index) {
    return *d_->elements.at(index);
}

// Linear search by pointer identity, so an equal but separate Component never matches.
int PanelModel::indexOf(const Component* c) const {
    for (int i = 0; i < count(); ++i)
        if (d_->elements[i] == c) return i;
    return -1;
}

int PanelModel::parentIndex(int index) const {
    return d_->parents.at(index);
}
QString PanelModel::className(int index) const {
    return component(index).className;
}
QString PanelModel::name(int index) const {
    return component(index).name;
}

// Component names are not checked for uniqueness; the first match in component order wins.
int PanelModel::findByComponentName(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (d_->elements[i]->name == name) return i;
    return -1;
}

QString PanelModel::helpKeyword(int index) const {
    return component(index).stringValue(kHelpKeyword);
}

QString PanelModel::kindText(int index) const {
    return GetElementKind(component(index));
}
ElementKind PanelModel::kind(int index) const {
    return KindFromText(kindText(index));
}
int PanelModel::page(int index) const {
    return PageOf(helpKeyword(index));
}
bool PanelModel::isControl(int index) const {
    return IsControlClass(className(index));
}

QString PanelModel::hint(int index) const {
    return component(index).stringValue(kHint);
}

// The presence check means a component without a Hint property always gets one stored, and
// observers are told, even when the text equals what hint() reads for the absent property.
void PanelModel::setHint(int index, const QString& text) {
    if (hint(index) == text && component(index).findProperty(kHint)) return;
    component(index).setString(kHint, text);
    changed(index);
}

QString PanelModel::hintValue(int index, const QString& key) const {
    return GetHintValue(key, hint(index));
}

// SetHintValue rebuilds the whole Hint text; setHint then decides whether anything really changed.
void PanelModel::setHintValue(int index, const QString& key, const QString& value) {
    setHint(index, SetHintValue(key, value, hint(index)));
}

qint64 PanelModel::hintInt(int index, const QString& key, qint64 fallback) const {
    return ReadIntValue(hintValue(index, key), fallback);
}

double PanelModel::hintReal(int index, const QString& key, double fallback) const {
    return ReadRealValue(hintValue(index, key), fallback);
}

QString PanelModel::caption(int index) const {
    return component(index).stringValue(kCaption);
}

void PanelModel::setCaption(int index, const QString& text) {
    Component& c = component(index);
    if (c.findProperty(kCaption) && caption(index) == text) return;
    c.setString(kCaption, text);
    changed(index);
}

// An integer is returned as stored, and a known identifier is converted by ColorFromIdent. Any
// other value type or an unknown identifier gives fallback.
qint64 PanelModel::color(int index, qint64 fallback) const {
    const pnlx::Value* v = component(index).value(kColor);
    if (!v) return fallback;
    if (v->isInteger()) return v->integer;
    qint64 color = fallback;
    if (v->type == ValueType::Ident && ColorFromIdent(v->text(), &color)) return color;
    return fallback;
}

void PanelModel::setColor(int index, qint64 color) {
    const pnlx::Value* v = component(index).value(kColor);
    // Only an integer with the same value counts as unchanged. An identifier colour is replaced by
    // its integer and the observers are told, even when the number is the same.
    if (v && v->isInteger() && v->integer == color) return;
    component(index).setInt(kColor, color);
    changed(index);
}

// Any State other than the identifier lsOn, an absent one included, reads as off.
bool PanelModel::lampOn(int index) const {
    return component(index).identValue(kState) == QLatin1String("lsOn");
}

void PanelModel::setLampOn(int index, bool on) {
    const QString ident = on ? QStringLiteral("lsOn") : QStringLiteral("lsOff");
    if (component(index).identValue(kState) == ident) return;
    component(index).setIdent(kState, ident);
    changed(index);
}

QString PanelModel::text(int index) const {
    return component(index).stringValue(kText);
}

void PanelModel::setText(int index, const QString& text) {
    Component& c = component(index);
    if (c.findProperty(kText) && this->text(index) == text) return;
    c.setString(kText, text);
    changed(index);
}

bool PanelModel::checked(int index) const {
    // A check box stores State after Checked, and State wins when the window is loaded.
    const QString state = component(index).identValue(kState);
    // Any cb-prefixed State decides the result. For example, State cbGrayed reads as false even
    // when Checked is true.
    if (state.startsWith(QLatin1String("cb"))) return state == QLatin1String("cbChecked");
    return component(index).boolValue(kChecked);
}

void PanelModel::setChecked(int index, bool checked) {
    Component& c = component(index);
    if (c.findProperty(kChecked) && this->checked(index) == checked) return;
    c.setBool(kChecked, checked);
    // State is rewritten only when it already holds a cb identifier, so no State is added to a box
    // that has none. It has to follow Checked, or checked() would keep reading the old state.
    if (c.identValue(kState).startsWith(QLatin1String("cb")))
        c.setIdent(kState, checked ? QStringLiteral("cbChecked") : QStringLiteral("cbUnchecked"));
    changed(index);
}

QStringList PanelModel::items(int index) const {
    return component(index).stringList(kItems);
}

// Mode is Float only for the exact identifier vtFloat and Integer otherwise. valueType stays
// Extended when no Value is stored.
SpinState PanelModel::spin(int index) const {
    const Component& c = component(index);
    SpinState s;
    s.mode =
        c.identValue(kValueType) == QLatin1String("vtFloat") ? SpinMode::Float : SpinMode::Integer;
    s.decimals = static_cast<int>(c.intValue(kDecimal, 2));
    s.value = static_cast<double>(c.realValue(kValue, 0));
    s.minValue = static_cast<double>(c.realValue(kMinValue, 0));
    s.maxValue = static_cast<double>(c.realValue(kMaxValue, 0));
    s.increment = static_cast<double>(c.realValue(kIncrement, 1));
    if (const pnlx::Value* v = c.value(kValue)) s.valueType = v->type;
    return s;
}

void PanelModel::setSpinValue(int index, double value) {
    const SpinState s = spin(index);
    double v = value;
    // With bounds 0 and 100, a value of 150 becomes 100. With equal bounds, such as the defaults
    // of 0 and 0, the value is not limited.
    if (s.maxValue != s.minValue) {
        // As the editor checks it; stored bounds in the wrong order must not break this.
        if (v < s.minValue)
            v = s.minValue;
        else if (v > s.maxValue)
            v = s.maxValue;
    }
    if (s.mode == SpinMode::Integer) {
        // nearbyint follows the current rounding mode; under the default round-to-nearest-even,
        // 2.5 becomes 2.
        v = std::nearbyint(v);
    } else if (std::isfinite(v)) {
        // The editor keeps its value as the text it shows: rounded to its decimals.
        v = regional::TextToFloatDef(regional::FloatToFixed(v, std::clamp(s.decimals, 0, 18)), v);
    }
    Component& c = component(index);
    // The store is skipped only for an existing real or integer Value with an equal number. A
    // Value stored as another type is rewritten, and a NaN never compares equal, so it is always
    // stored.
    if (const pnlx::Value* old = c.value(kValue);
        old && static_cast<double>(old->real()) == v && (old->isReal() || old->isInteger()))
        return;
    c.setReal(kValue, v);
    changed(index);
}

void PanelModel::setSpinMode(int index, SpinMode mode, int decimals) {
    Component& c = component(index);
    const SpinState s = spin(index);
    if (s.mode == mode && s.decimals == decimals) return;
    // An absent ValueType already reads as Integer, so it is added only when the mode really
    // changes. With no ValueType and Decimal 2, a call with (Integer, 0) stores Decimal = 0 alone.
    if (s.mode != mode || c.findProperty(kValueType))
        c.setIdent(kValueType, mode == SpinMode::Float ? QStringLiteral("vtFloat")
                                                       : QStringLiteral("vtInteger"));
    if (s.decimals != decimals) c.setInt(kDecimal, decimals);
    changed(index);
}

int PanelModel::addObserver(Observer observer) {
    // Post-increment hands out the current id and readies the next one.
    const int id = d_->nextObserverId++;
    d_->observers.emplace(id, std::move(observer));
    return id;
}

void PanelModel::removeObserver(int id) {
    d_->observers.erase(id);
}

void PanelModel::notifyChanged(int index) {
    changed(index);
}

void PanelModel::changed(int index) {
    // A copy: an observer may add or remove observers while being told.
    const auto observers = d_->observers;
    // Observers are called in ascending id order, which is registration order, and empty functions
    // are skipped. Because the loop runs over a copy, an observer removed during the loop still
    // gets this call.
    for (const auto& [id, observer] : observers)
        if (observer) observer(index);
}

void PanelModel::markEdited(int index) {
    // The range check comes before kind(), because component() would throw for a bad index.
    if (index < 0 || index >= count() || !IsReceivingEditor(kind(index))) return;
    // A second mark keeps the first snapshot, so a revert always returns to the state before the
    // first edit.
    if (d_->edits.count(index)) return;
    // This copies the properties as they are now, so callers must mark before storing the
    // operator's value, or the snapshot would already hold it.
    d_->edits[index].before = component(index).properties;
    changed(index);
}

bool PanelModel::isEdited(int index) const {
    return d_->edits.count(index) > 0;
}

std::vector<int> PanelModel::editedElements() const {
    std::vector<int> out;
    for (const auto& [index, edit] : d_->edits) out.push_back(index);
    return out;
}

void PanelModel::forgetEdit(int index) {
    // Observers are told only when a mark existed. Any held packet is dropped along with the mark.
    if (d_->edits.erase(index)) changed(index);
}

void PanelModel::revertEdit(int index) {
    const auto it = d_->edits.find(index);
    if (it == d_->edits.end()) return;
    // Only properties are restored; children are untouched, so the element indices stay valid
    // without a rebuild.
    component(index).properties = std::move(it->second.before);
    d_->edits.erase(it);
    changed(index);
}

QString PanelModel::heldPacket(int index) const {
    const auto it = d_->edits.find(index);
    return it == d_->edits.end() ? QString() : it->second.heldPacket;
}

void PanelModel::holdPacket(int index, const QString& packet) {
    // Ignored for an element that is not marked, so a packet is held only while an edit is
    // pending.
    if (const auto it = d_->edits.find(index); it != d_->edits.end())
        it->second.heldPacket = packet;
}

int PanelModel::FindElementByName(const QString& name) const {
    // Returning early for an empty name keeps elements without a name from matching.
    if (name.isEmpty()) return -1;
    for (int i = 0; i < count(); ++i)
        if (isControl(i) && hintValue(i, keys::ElementName) == name) return i;
    return -1;
}

namespace {

// Throws on the first non-control in component order. Callers run it before changing anything, so
// a failure leaves the panel as it was.
void RequireControls(const PanelModel& model) {
    for (int i = 0; i < model.count(); ++i)
        if (!model.isControl(i))
            throw StationError(QStringLiteral("Недопустимый класс: компонент «%1» (%2) панели не "
                                              "является элементом управления")
                                   .arg(model.name(i), model.className(i)));
}

}  // namespace

void PanelModel::CollectPackIDs(QStringList& ids, QStringList& counts) const {
    RequireControls(*this);
    for (int i = 0; i < count(); ++i) {
        // A substring test on the raw Hint decides which elements count; the value read next may
        // still be empty.
        if (!hint(i).contains(keys::PackID)) continue;
        const QString id = hintValue(i, keys::PackID);
        const qsizetype at = ids.indexOf(id);
        if (at < 0) {
            ids << id;
            counts << QStringLiteral("1");
        } else {
            while (counts.size() <= at) counts << QStringLiteral("0");
            // A count that is not a number is read as 0 before the increment.
            counts[at] = QString::number(counts[at].toLongLong() + 1);
        }
    }
}

void PanelModel::ReplacePackIDs(const QString& oldId, const QString& newId, bool wholeId) {
    // Only the two given ids are length-checked; an element's own id may have any length.
    if (oldId.size() != 12 || newId.size() != 12) return;
    RequireControls(*this);
    for (int i = 0; i < count(); ++i) {
        if (!hint(i).contains(keys::PackID)) continue;
        const QString id = hintValue(i, keys::PackID);
        if (wholeId) {
            if (id == oldId) setHintValue(i, keys::PackID, newId);
        } else if (id.mid(2, 10) == oldId.mid(2, 10)) {
            setHintValue(i, keys::PackID, id.left(2) + newId.mid(2, 10));
        }
    }
}

bool PanelModel::IsDataEditor(int index) const {
    return IsDataEditorKind(kindText(index));
}

// Reads HelpKeyword straight from the component, so it also works for components outside a model.
QString GetElementKind(const pnlx::Component& component) {
    return KindTextOf(component.stringValue(QStringLiteral("HelpKeyword")));
}

bool IsDataEditorKind(const QString& kindText) {
    switch (KindFromText(kindText)) {
        case ElementKind::HexDataEditor:
        case ElementKind::IntDataEditor:
        case ElementKind::FloatDataEditor:
        case ElementKind::BinDataEditor:
        case ElementKind::ListDataEditor:
            return true;
        default:
            return false;
    }
}

// markEdited uses this set, so a coordinate field can be marked even though IsDataEditor is false
// for it.
bool IsReceivingEditor(ElementKind kind) {
    switch (kind) {
        case ElementKind::HexDataEditor:
        case ElementKind::IntDataEditor:
        case ElementKind::FloatDataEditor:
        case ElementKind::CoordDataEditor:
        case ElementKind::BinDataEditor:
        case ElementKind::ListDataEditor:
            return true;
        default:
            return false;
    }
}

}  // namespace codec
