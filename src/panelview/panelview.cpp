// Builds the widgets of a panel from its model, keeps them in step with the model both ways
// and delivers the controls' events to the handlers named in the panel file.
#include "panelview/panelview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <limits>
#include <memory>
#include <utility>

#include "codec/panelmodel.h"
#include "common/errors.h"
#include "panelview/bevel.h"
#include "panelview/comled.h"
#include "panelview/mycombobox.h"
#include "panelview/panelwidgets.h"
#include "panelview/rxclock.h"
#include "panelview/tabsetbar.h"
#include "panelview/vclcolor.h"
#include "panelview/vclfont.h"
#include "panelview/vclgraphic.h"

namespace panelview {
namespace {

// Passed to model_.color as the value for "absent", so that no stored colour can be mistaken for
// one.
constexpr qint64 kNoColor = std::numeric_limits<qint64>::min();

// Besides the stored classes, Panel also stands for the form itself in eventFilter.
enum class Cls {
    Label,
    Panel,
    BitBtn,
    ComLed,
    Edit,
    Image,
    SpinEdit,
    CheckListBox,
    MyComboBox,
    SpinButton,
    TabSet,
    ScrollBox,
    SpeedButton,
    ComboBox,
    CheckBox,
    RmCheckBox,
    Clock,
    NewComboBox,
};

// Matches the stored class name exactly. An unknown name returns false and leaves *cls unset, and
// buildChildren turns that into an error.
bool ClassOf(const QString& name, Cls* cls) {
    static const std::pair<const char*, Cls> kClasses[] = {
        {"TLabel", Cls::Label},
        {"TPanel", Cls::Panel},
        {"TBitBtn", Cls::BitBtn},
        {"TComLed", Cls::ComLed},
        {"TEdit", Cls::Edit},
        {"TImage", Cls::Image},
        {"TRxSpinEdit", Cls::SpinEdit},
        {"TRxCheckListBox", Cls::CheckListBox},
        {"TMyComboBox", Cls::MyComboBox},
        {"TRxSpinButton", Cls::SpinButton},
        {"TTabSet", Cls::TabSet},
        {"TScrollBox", Cls::ScrollBox},
        {"TrmSpeedButton", Cls::SpeedButton},
        {"TComboBox", Cls::ComboBox},
        {"TCheckBox", Cls::CheckBox},
        {"TrmCheckBox", Cls::RmCheckBox},
        {"TRxClock", Cls::Clock},
        {"TrmNewComboBox", Cls::NewComboBox},
    };
    for (const auto& [n, c] : kClasses) {
        if (name == QLatin1String(n)) {
            *cls = c;
            return true;
        }
    }
    return false;
}

bool IsCombo(Cls c) {
    return c == Cls::ComboBox || c == Cls::MyComboBox || c == Cls::NewComboBox;
}
bool IsCheck(Cls c) {
    return c == Cls::CheckBox || c == Cls::RmCheckBox;
}

// A colour property stored as an integer or as an identifier; invalid when absent.
QColor StoredColor(const pnlx::Component& c, QStringView prop) {
    const pnlx::Value* v = c.value(prop);
    if (!v) return {};
    // An integer is used as the colour value directly, and an identifier is looked up by name
    // first. Any other value type or unknown name gives an invalid QColor, which callers read as
    // "not stored".
    if (v->isInteger()) return vcl::ColorFromValue(v->integer);
    qint64 x = 0;
    if (v->type == pnlx::ValueType::Ident && vcl::ColorValueFromName(v->text(), &x))
        return vcl::ColorFromValue(x);
    return {};
}

// Any Font.* property counts, so a component that stores only Font.Color still gets its font
// worked out.
bool HasFont(const pnlx::Component& c) {
    for (const pnlx::Property& p : c.properties)
        if (p.name.startsWith(QLatin1String("Font."))) return true;
    return false;
}

// Only the parts actually stored are flagged (hasHeight, hasSize, hasStyle), so vcl::ApplyFont can
// keep the inherited values for the rest.
vcl::FontSpec StoredFont(const pnlx::Component& c) {
    vcl::FontSpec s;
    s.name = c.stringValue(u"Font.Name");
    if (const pnlx::Value* v = c.value(u"Font.Height"); v && v->isInteger()) {
        s.hasHeight = true;
        s.height = int(v->integer);
    }
    if (const pnlx::Value* v = c.value(u"Font.Size"); v && v->isInteger()) {
        s.hasSize = true;
        s.size = int(v->integer);
    }
    if (c.value(u"Font.Style")) {
        s.hasStyle = true;
        s.style = c.setValue(u"Font.Style");
    }
    s.color = StoredColor(c, u"Font.Color");
    return s;
}

// An unknown or empty identifier returns the caller's fallback: labels fall back to left and
// panels to centre.
Qt::Alignment HorizontalAlignment(const QString& ident, Qt::Alignment fallback) {
    if (ident == "taLeftJustify") return Qt::AlignLeft;
    if (ident == "taRightJustify") return Qt::AlignRight;
    if (ident == "taCenter") return Qt::AlignHCenter;
    return fallback;
}

Qt::Alignment VerticalAlignment(const QString& ident, Qt::Alignment fallback) {
    // Both the label Layout names (tl...) and the panel alignment names (ta...) are accepted, so
    // one helper serves both.
    if (ident == "tlTop" || ident == "taAlignTop") return Qt::AlignTop;
    if (ident == "tlCenter" || ident == "taVerticalCenter") return Qt::AlignVCenter;
    if (ident == "tlBottom" || ident == "taAlignBottom") return Qt::AlignBottom;
    return fallback;
}

enum Align { kAlNone, kAlTop, kAlBottom, kAlLeft, kAlRight, kAlClient };

// Any other identifier, or none, gives kAlNone, and the control keeps its designed geometry and
// anchors.
int AlignOf(const QString& ident) {
    if (ident == "alTop") return kAlTop;
    if (ident == "alBottom") return kAlBottom;
    if (ident == "alLeft") return kAlLeft;
    if (ident == "alRight") return kAlRight;
    if (ident == "alClient") return kAlClient;
    return kAlNone;
}

// Returns nullopt when no cursor is stored or the code has no Qt shape, and the widget then keeps
// its inherited cursor. crDefault is 0, which falls to the default case.
std::optional<Qt::CursorShape> CursorOf(const pnlx::Component& c) {
    const pnlx::Value* v = c.value(u"Cursor");
    if (!v) return std::nullopt;
    qint64 code = 0;
    if (v->isInteger()) {
        code = v->integer;
    } else {
        static const std::pair<const char*, int> kNames[] = {
            {"crDefault", 0},   {"crArrow", -2},      {"crCross", -3},      {"crIBeam", -4},
            {"crSizeNESW", -6}, {"crSizeNS", -7},     {"crSizeNWSE", -8},   {"crSizeWE", -9},
            {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},      {"crNo", -18},
            {"crHSplit", -14},  {"crVSplit", -15},    {"crHandPoint", -21}, {"crSizeAll", -22},
        };
        const QString t = v->text();
        // A name not in the table leaves code at 0, and the switch turns that into nullopt.
        for (const auto& [n, k] : kNames)
            if (t == QLatin1String(n)) code = k;
    }
    switch (code) {
        case -2:
            return Qt::ArrowCursor;
        case -3:
            return Qt::CrossCursor;
        case -4:
            return Qt::IBeamCursor;
        case -6:
            return Qt::SizeBDiagCursor;
        case -7:
            return Qt::SizeVerCursor;
        case -8:
            return Qt::SizeFDiagCursor;
        case -9:
            return Qt::SizeHorCursor;
        case -10:
            return Qt::UpArrowCursor;
        case -11:
            return Qt::WaitCursor;
        case -12:
            return Qt::DragMoveCursor;
        case -14:
            return Qt::SplitHCursor;
        case -15:
            return Qt::SplitVCursor;
        case -18:
            return Qt::ForbiddenCursor;
        case -21:
            return Qt::PointingHandCursor;
        case -22:
            return Qt::SizeAllCursor;
        default:
            return std::nullopt;
    }
}

// An invalid colour changes nothing, so a control without a stored font colour keeps the palette
// it inherits. Three roles are set because labels, edits and buttons read their text colour from
// different roles.
void SetTextColor(QWidget* w, const QColor& color) {
    if (!color.isValid()) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::ButtonText, color);
    w->setPalette(pal);
}

// Edit-like controls paint from Base, and Window gets the same colour so the area around the field
// matches. For Window, background filling is on only for a colour that is not fully transparent,
// so a transparent one lets the parent show through.
void SetBackground(QWidget* w, const QColor& color, QPalette::ColorRole role) {
    QPalette pal = w->palette();
    pal.setColor(role, color);
    if (role == QPalette::Base) pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    if (role == QPalette::Window) {
        w->setBackgroundRole(QPalette::Window);
        w->setAutoFillBackground(color.alpha() > 0);
    }
}

// The text a Windows control shows of a stored text: everything before the first NUL
// character (a string field of a packet often ends in zero bytes).
QString Shown(const QString& text) {
    // For example, "AB\0\0" is shown as "AB", and a text without NUL comes back whole.
    const int nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

}  // namespace

// Everything the view keeps per element.
struct ElementWidget {
    // Equals the element's position in elements_ and its index in the model.
    int index = -1;
    Cls cls = Cls::Label;
    QWidget* widget = nullptr;  // the control
    QWidget* host = nullptr;    // where its children go (scroll box: the scrolled area)
    // Only kAlNone elements keep designed or anchored geometry; the others are placed by
    // layoutHost.
    int align = kAlNone;
    QRect designed;       // stored Left, Top, Width, Height
    QStringList anchors;  // stored Anchors; empty when the default [akLeft, akTop]
    QFont font;
    QColor fontColor;
    std::map<QString, QString> events;  // "OnClick" -> "MyControlClick"
    // Created the first time the model reports the element edited, and after that only shown or
    // hidden.
    QWidget* editMark = nullptr;        // shown while the operator's edit is unsent
};

// Ties model elements to widgets. build creates the widgets, and apply (also run by the model
// observer) shows model values in them. connectSignals and eventFilter carry operator edits and
// mouse events back to the model and the handlers, and layoutHost places aligned and anchored
// children.
class Binder : public QObject {
public:
    Binder(PanelView* view, codec::PanelModel& model, const PanelHandlers& handlers)
        : view_(view), model_(model), handlers_(handlers) {}
    // The observer lambda captures this, so it must be removed before the binder goes.
    ~Binder() override {
        if (observer_ >= 0) model_.removeObserver(observer_);
    }

    void build();
    void apply(int index);
    void commitPending();
    // Needed after visibility changes, because hidden aligned controls take no room.
    void relayout() {
        for (auto& [host, children] : hosted_) layoutHost(host);
    }
    void fire(int element, const QString& event, PanelEvent& e);
    int elementOf(const QObject* o) const;
    // An out-of-range element, including -1 for the form, yields nullptr.
    QWidget* widgetOf(int element) const {
        return element >= 0 && element < int(elements_.size()) ? elements_[element].widget
                                                               : nullptr;
    }
    const std::vector<ElementWidget>& elements() const { return elements_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* create(ElementWidget& el, const pnlx::Component& c, QWidget* host);
    void buildChildren(const pnlx::Component& parent, QWidget* host, const QFont& font,
                       const QColor& fontColor);
    void connectSignals(ElementWidget& el);
    void watch(QWidget* w, int element, bool tracking);
    void layoutHost(QWidget* host);
    QRect clientOf(QWidget* host) const;
    void applyColor(ElementWidget& el);
    void showEditMark(ElementWidget& el);
    void fitLabel(ElementWidget& el);
    void operatorEdit(int index, const std::function<void()>& write);

    PanelView* view_;
    codec::PanelModel& model_;
    PanelHandlers handlers_;
    std::vector<ElementWidget> elements_;
    // The view itself maps to -1, meaning the form.
    std::map<const QObject*, int> byObject_;         // widgets (and their inner parts) -> element
    std::map<QWidget*, std::vector<int>> hosted_;    // host -> aligned children
    std::map<QWidget*, std::vector<int>> anchored_;  // host -> children anchored right/bottom
    std::map<QWidget*, QSize> hostDesigned_;         // the size the designer gave each container
    std::map<QString, QString> formEvents_;
    int observer_ = -1;
    // A counter rather than a flag, so nested apply calls (a widget signal reaching apply again)
    // keep it raised until the outer one ends.
    int applying_ = 0;  // > 0 while the model is being shown: no edits, no handlers
    int editing_ = -1;  // the element whose operator edit is being written to the model
    // -2 means "no press", because -1 already stands for the form.
    int pressed_ = -2;  // element under the last left press, for clicks
    // The mouse event already dispatched: Qt hands an unaccepted one on to the parents as a
    // copy, so it is known by its type, time and screen position rather than its address.
    QEvent::Type lastType_ = QEvent::None;
    quint64 lastStamp_ = 0;
    QPointF lastGlobal_;
};

// The order matters. elements_ is sized before buildChildren indexes it by model index, and spin
// buttons are bound only once every widget exists. Values are applied before signals are
// connected, so the initial values reach no handler, and the observer comes last.
void Binder::build() {
    const pnlx::Component& root = model_.root();
    elements_.resize(model_.count());
    for (int i = 0; i < model_.count(); ++i) elements_[i].index = i;

    QFont font = vcl::DefaultFont();
    QColor fontColor(Qt::black);
    if (HasFont(root)) {
        const vcl::FontSpec stored = StoredFont(root);
        font = vcl::ApplyFont(font, stored);
        if (stored.color.isValid()) fontColor = stored.color;
    }
    view_->setFont(font);
    SetTextColor(view_, fontColor);
    QColor color = StoredColor(root, u"Color");
    // A form without a stored Color gets a fixed default; scroll boxes use the same value in
    // applyColor.
    if (!color.isValid()) color = vcl::ColorFromValue(0xFF00000F);
    SetBackground(view_, color, QPalette::Window);
    view_->setWindowTitle(root.stringValue(u"Caption"));
    // ClientWidth wins over Width. With neither stored the view starts at 0x0, and a negative size
    // is clamped to 0.
    const int w = int(root.intValue(u"ClientWidth", root.intValue(u"Width", 0)));
    const int h = int(root.intValue(u"ClientHeight", root.intValue(u"Height", 0)));
    view_->resize(qMax(0, w), qMax(0, h));
    // Only event properties that hold an identifier are bound. For example, OnClose = FormClose
    // makes fire(-1, "OnClose") call handlers_["FormClose"].
    for (const pnlx::Property& p : root.properties)
        if (p.name.startsWith(QLatin1String("On")) && p.value.type == pnlx::ValueType::Ident)
            formEvents_[p.name] = p.value.text();

    // Registers the form as element -1 for elementOf and eventFilter, and as a container whose
    // designed size the anchor arithmetic compares against.
    byObject_[view_] = -1;
    hostDesigned_[view_] = view_->size();
    buildChildren(root, view_, font, fontColor);

    // Spin buttons name their spin editor; bind them once every control exists.
    for (ElementWidget& el : elements_) {
        if (el.cls != Cls::SpinButton) continue;
        // An unknown or empty FocusControl gives -1, and the button stays unbound. A target that
        // is not a spin box makes qobject_cast hand over null.
        const int target =
            model_.findByComponentName(model_.component(el.index).identValue(u"FocusControl"));
        if (target >= 0)
            static_cast<SpinButton*>(el.widget)->setFocusControl(
                qobject_cast<QAbstractSpinBox*>(elements_[target].widget));
    }
    // Runs before connectSignals, so the signals these initial values cause reach neither the
    // model nor the handlers.
    for (int i = 0; i < int(elements_.size()); ++i) apply(i);
    for (ElementWidget& el : elements_) connectSignals(el);

    // Mouse moves are tracked only when the form binds OnMouseMove; otherwise Qt sends moves only
    // while a button is held.
    const bool formTracking = formEvents_.count("OnMouseMove") > 0;
    view_->setMouseTracking(formTracking);
    view_->installEventFilter(this);
    // Every container gets the filter, so a resize lays its children out again; the view already
    // has it.
    for (auto& [host, children] : hosted_) {
        if (host != view_) host->installEventFilter(this);
        layoutHost(host);
    }
    // Skipping the element being edited keeps the widget the operator is typing in from being
    // rewritten by its own edit. Every other change is shown, including ones a handler makes
    // during that edit.
    observer_ = model_.addObserver([this](int index) {
        if (index != editing_) apply(index);
    });
}

// Recurses depth first, handing each level the font and colour its children inherit. Every host
// gets an entry in hosted_ even when it has no aligned children, which relayout and the Resize
// filter rely on.
void Binder::buildChildren(const pnlx::Component& parent, QWidget* host, const QFont& font,
                           const QColor& fontColor) {
    for (const pnlx::Component& c : parent.children) {
        const int index = model_.indexOf(&c);
        Cls cls;
        // A single unknown class aborts the whole build with a StationError naming the component
        // and its class.
        if (!ClassOf(c.className, &cls))
            throw StationError(QStringLiteral("Панель содержит элемент «%1» неизвестного класса %2")
                                   .arg(c.name, c.className));
        ElementWidget& el = elements_[index];
        el.cls = cls;
        el.font = font;
        el.fontColor = fontColor;
        // A stored font applies unless the control asks for its parent's.
        if (HasFont(c) && !c.boolValue(u"ParentFont", false)) {
            const vcl::FontSpec stored = StoredFont(c);
            el.font = vcl::ApplyFont(font, stored);
            if (stored.color.isValid()) el.fontColor = stored.color;
        }
        for (const pnlx::Property& p : c.properties)
            if (p.name.startsWith(QLatin1String("On")) && p.value.type == pnlx::ValueType::Ident)
                el.events[p.name] = p.value.text();
        el.designed = QRect(int(c.intValue(u"Left")), int(c.intValue(u"Top")),
                            int(c.intValue(u"Width")), int(c.intValue(u"Height")));
        el.align = AlignOf(c.identValue(u"Align"));
        el.widget = create(el, c, host);
        // Only create for a scroll box sets el.host; for every other class, children go into the
        // control itself.
        el.host = el.host ? el.host : el.widget;
        el.widget->setObjectName(c.name);
        el.widget->setFont(el.font);
        SetTextColor(el.widget, el.fontColor);
        el.widget->setGeometry(el.designed);
        el.widget->setEnabled(c.boolValue(u"Enabled", true));
        el.widget->setHidden(!c.boolValue(u"Visible", true));
        if (auto cursor = CursorOf(c)) el.widget->setCursor(*cursor);
        // Anchors are kept only for unaligned controls whose stored set differs from [akLeft,
        // akTop]. For example, [akLeft, akRight] is recorded and later stretched with the host.
        if (const QStringList a = c.setValue(u"Anchors");
            c.value(u"Anchors") && el.align == kAlNone && a != QStringList{"akLeft", "akTop"}) {
            el.anchors = a;
            anchored_[host].push_back(index);
        }
        // try_emplace registers the host without adding the control, so the host is still laid out
        // and its resizes are handled.
        if (el.align != kAlNone)
            hosted_[host].push_back(index);
        else
            hosted_.try_emplace(host);
        // Runs before this element's children are built, so watch reaches only the control's own
        // inner parts; child elements later map themselves.
        watch(el.widget, index, el.events.count("OnMouseMove") > 0);
        if (el.host != el.widget) {
            byObject_[el.host] = index;
            hosted_.try_emplace(el.host);
            // The inner area's designed size is the stored size less the frame on both sides, so
            // 200x100 with a 2-pixel frame gives 196x96 for the anchor arithmetic.
            const int frame = static_cast<QScrollArea*>(el.widget)->frameWidth();
            hostDesigned_[el.host] = el.designed.size() - QSize(2 * frame, 2 * frame);
        } else {
            hostDesigned_[el.widget] = el.designed.size();
        }
        buildChildren(c, el.host, el.font, el.fontColor);
    }
}

// Sets up each class from its construction-time properties. Values the model can change at run
// time (captions, texts, checks, lamp states) are left to apply. The final return is reached only
// by a Cls value without a case.
QWidget* Binder::create(ElementWidget& el, const pnlx::Component& c, QWidget* host) {
    switch (el.cls) {
        case Cls::Label: {
            auto* l = new QLabel(host);
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(HorizontalAlignment(c.identValue(u"Alignment"), Qt::AlignLeft) |
                            VerticalAlignment(c.identValue(u"Layout"), Qt::AlignTop));
            l->setWordWrap(c.boolValue(u"WordWrap", false));
            l->setContentsMargins(0, 0, 0, 0);
            return l;
        }
        case Cls::Panel: {
            auto* p = new PanelBox(host);
            p->setBevels(BevelFromName(c.identValue(u"BevelOuter", "bvRaised")),
                         BevelFromName(c.identValue(u"BevelInner", "bvNone")),
                         int(c.intValue(u"BevelWidth", 1)), int(c.intValue(u"BorderWidth", 0)));
            p->setSingleBorder(c.identValue(u"BorderStyle") == "bsSingle");
            p->setCaptionAlignment(
                HorizontalAlignment(c.identValue(u"Alignment"), Qt::AlignHCenter) |
                VerticalAlignment(c.identValue(u"VerticalAlignment"), Qt::AlignVCenter));
            p->setWordWrap(c.boolValue(u"WordWrap", false));
            return p;
        }
        case Cls::Clock: {
            auto* k = new RxClock(host);
            k->setBevels(BevelFromName(c.identValue(u"BevelOuter", "bvRaised")),
                         BevelFromName(c.identValue(u"BevelInner", "bvNone")));
            k->setShowSeconds(c.boolValue(u"ShowSeconds", true));
            return k;
        }
        case Cls::BitBtn:
        case Cls::SpeedButton: {
            QAbstractButton* b;
            if (el.cls == Cls::BitBtn) {
                b = new QPushButton(host);
            } else {
                auto* t = new QToolButton(host);
                t->setAutoRaise(c.boolValue(u"Flat", false));
                t->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                // Only a speed button with a non-zero GroupIndex can stay down, and Down gives its
                // starting state.
                t->setCheckable(c.intValue(u"GroupIndex", 0) != 0);
                t->setChecked(c.boolValue(u"Down", false));
                b = t;
            }
            if (const pnlx::Value* g = c.value(u"Glyph.Data");
                g && g->type == pnlx::ValueType::Binary) {
                const vcl::Graphic graphic = vcl::DecodeGlyphData(g->data);
                // Without a stored NumGlyphs, an image whose width is a whole multiple of its
                // height is split into that many frames, at most 4. So 48x16 gives 3 frames and
                // 80x16 gives 4.
                int num = int(c.intValue(u"NumGlyphs", 1));
                if (!c.value(u"NumGlyphs") && !graphic.image.isNull() &&
                    graphic.image.height() > 0 &&
                    graphic.image.width() % graphic.image.height() == 0)
                    num = qBound(1, graphic.image.width() / graphic.image.height(), 4);
                // Frame 0 is the normal picture; frame 1, when there is more than one, is used for
                // the disabled state.
                const QImage up = vcl::WithTransparentCorner(vcl::GlyphPart(graphic.image, num, 0));
                if (!up.isNull()) {
                    QIcon icon(QPixmap::fromImage(up));
                    if (num > 1)
                        icon.addPixmap(QPixmap::fromImage(vcl::WithTransparentCorner(
                                           vcl::GlyphPart(graphic.image, num, 1))),
                                       QIcon::Disabled);
                    b->setIcon(icon);
                    b->setIconSize(up.size());
                }
            }
            return b;
        }
        case Cls::ComLed: {
            auto* led = new ComLed(host);
            led->setKind(ComLed::KindFromName(c.identValue(u"Kind", "lkRedLight")));
            QImage on, off;
            if (const pnlx::Value* g = c.value(u"GlyphOn"); g && g->type == pnlx::ValueType::Binary)
                on = vcl::WithTransparentCorner(vcl::DecodeGlyphData(g->data).image);
            if (const pnlx::Value* g = c.value(u"GlyphOff");
                g && g->type == pnlx::ValueType::Binary)
                off = vcl::WithTransparentCorner(vcl::DecodeGlyphData(g->data).image);
            led->setGlyphs(on, off);
            return led;
        }
        case Cls::Edit: {
            auto* e = new QLineEdit(host);
            if (const qint64 m = c.intValue(u"MaxLength", 0); m > 0) e->setMaxLength(int(m));
            e->setReadOnly(c.boolValue(u"ReadOnly", false));
            // PasswordChar may be stored as text or as a character code, and either form, if
            // non-empty or non-zero, hides the input.
            if (!c.stringValue(u"PasswordChar").isEmpty() || c.intValue(u"PasswordChar", 0) != 0)
                e->setEchoMode(QLineEdit::Password);
            if (c.identValue(u"BorderStyle") == "bsNone") e->setFrame(false);
            const QString charCase = c.identValue(u"CharCase");
            if (charCase == "ecUpperCase" || charCase == "ecLowerCase") {
                const bool upper = charCase == "ecUpperCase";
                // Case is forced only after an operator edit (textEdited), so text set by the
                // program keeps its case. The cursor is put back because setText moves it to the
                // end.
                QObject::connect(e, &QLineEdit::textEdited, e, [e, upper](const QString& t) {
                    const QString cased = upper ? t.toUpper() : t.toLower();
                    if (cased == t) return;
                    const int pos = e->cursorPosition();
                    e->setText(cased);
                    e->setCursorPosition(pos);
                });
            }
            return e;
        }
        case Cls::Image: {
            auto* img = new ImageBox(host);
            img->setPlacement(c.boolValue(u"Stretch", false), c.boolValue(u"Center", false),
                              c.boolValue(u"Proportional", false));
            if (const pnlx::Value* p = c.value(u"Picture.Data");
                p && p->type == pnlx::ValueType::Binary) {
                const vcl::Graphic g = vcl::DecodePictureData(p->data);
                const bool transparent = c.boolValue(u"Transparent", false);
                // Only bitmaps get a transparent corner colour; other picture formats are shown as
                // decoded.
                img->setImage(transparent && g.isBitmap ? vcl::WithTransparentCorner(g.image)
                                                        : g.image);
            }
            return img;
        }
        case Cls::SpinEdit: {
            auto* s = new SpinEdit(host);
            s->setAlignment(HorizontalAlignment(c.identValue(u"Alignment"), Qt::AlignLeft));
            s->setReadOnly(!c.boolValue(u"EditorEnabled", true));
            return s;
        }
        case Cls::CheckListBox: {
            auto* l = new QListWidget(host);
            l->setFrameShape(c.identValue(u"BorderStyle") == "bsNone" ? QFrame::NoFrame
                                                                      : QFrame::StyledPanel);
            return l;
        }
        case Cls::ComboBox:
        case Cls::NewComboBox:
        case Cls::MyComboBox: {
            PanelComboBox* cb =
                el.cls == Cls::MyComboBox ? new MyComboBox(host) : new PanelComboBox(host);
            const QString style = c.identValue(u"Style", "csDropDown");
            // csDropDown and csSimple allow typing; any other style, such as csDropDownList, gives
            // a pick-only box.
            cb->setEditable(style == "csDropDown" || style == "csSimple");
            // Typed text never becomes a new item, so the list stays what the model says.
            cb->setInsertPolicy(QComboBox::NoInsert);
            // A zero or negative DropDownCount keeps Qt's default number of visible items.
            if (const qint64 n = c.intValue(u"DropDownCount", 8); n > 0)
                cb->setMaxVisibleItems(int(n));
            return cb;
        }
        case Cls::SpinButton:
            return new SpinButton(host);
        case Cls::TabSet: {
            auto* t = new TabSetBar(host);
            t->setColors(StoredColor(c, u"BackgroundColor"), StoredColor(c, u"SelectedColor"),
                         StoredColor(c, u"UnselectedColor"));
            {
                // Blocking signals means filling the tabs and selecting one emits no
                // currentChanged.
                const QSignalBlocker block(t);
                for (const QString& s : c.stringList(u"Tabs.Strings"))
                    t->addTab(StripAccelerator(s));
                // The default of -1 leaves no tab selected.
                t->setCurrentIndex(int(c.intValue(u"TabIndex", -1)));
            }
            return t;
        }
        case Cls::ScrollBox: {
            auto* area = new QScrollArea(host);
            // Children are parented to this inner widget, which create hands back through el.host.
            // It fills the viewport, while layoutHost raises its minimum size so scroll bars
            // appear when children reach past the view.
            auto* inner = new QWidget();
            inner->setObjectName(c.name + "_area");
            area->setWidget(inner);
            area->setWidgetResizable(true);
            area->setFrameShape(c.identValue(u"BorderStyle", "bsSingle") == "bsNone"
                                    ? QFrame::NoFrame
                                    : QFrame::Panel);
            area->setFrameShadow(QFrame::Sunken);
            area->setHorizontalScrollBarPolicy(c.boolValue(u"HorzScrollBar.Visible", true)
                                                   ? Qt::ScrollBarAsNeeded
                                                   : Qt::ScrollBarAlwaysOff);
            area->setVerticalScrollBarPolicy(c.boolValue(u"VertScrollBar.Visible", true)
                                                 ? Qt::ScrollBarAsNeeded
                                                 : Qt::ScrollBarAlwaysOff);
            el.host = inner;
            return area;
        }
        case Cls::CheckBox:
        case Cls::RmCheckBox: {
            auto* cb = new QCheckBox(host);
            cb->setTristate(c.boolValue(u"AllowGrayed", false));
            // The caption sits left of the box when the designer aligned it so.
            if (c.identValue(u"Alignment") == "taLeftJustify")
                cb->setLayoutDirection(Qt::RightToLeft);
            return cb;
        }
    }
    return new QWidget(host);
}

// Shows the model's displayed properties of one element in its widget.
void Binder::apply(int index) {
    // An out-of-range index or an element without a widget is ignored. applying_ stays raised for
    // the whole call, so the widget signals it triggers neither write to the model nor fire
    // handlers.
    if (index < 0 || index >= int(elements_.size()) || !elements_[index].widget) return;
    ElementWidget& el = elements_[index];
    const pnlx::Component& c = model_.component(index);
    ++applying_;
    switch (el.cls) {
        case Cls::Label: {
            auto* l = static_cast<QLabel*>(el.widget);
            const QString caption = Shown(model_.caption(index));
            // ShowAccelChar defaults to true, and then the accelerator marker is stripped from the
            // shown caption.
            l->setText(c.boolValue(u"ShowAccelChar", true) ? StripAccelerator(caption) : caption);
            fitLabel(el);
            break;
        }
        case Cls::Panel:
            static_cast<PanelBox*>(el.widget)->setCaption(
                c.boolValue(u"ShowCaption", true) ? StripAccelerator(Shown(model_.caption(index)))
                                                  : QString());
            break;
        case Cls::BitBtn:
        case Cls::SpeedButton:
            static_cast<QAbstractButton*>(el.widget)->setText(
                StripAccelerator(model_.caption(index)));
            break;
        case Cls::CheckBox:
        case Cls::RmCheckBox: {
            auto* cb = static_cast<QCheckBox*>(el.widget);
            cb->setText(StripAccelerator(model_.caption(index)));
            // A caption wider here than on the designer's system widens the box rather than
            // being cut; the edge by the box stays where it was.
            if (const int need = cb->sizeHint().width(); need > el.designed.width()) {
                QRect g = cb->geometry();
                if (cb->layoutDirection() == Qt::RightToLeft)
                    g.setLeft(g.right() + 1 - need);
                else
                    g.setWidth(need);
                cb->setGeometry(g);
            }
            // The grayed state is shown only on a tristate box; otherwise the model's checked
            // value decides.
            if (cb->isTristate() && c.identValue(u"State") == "cbGrayed")
                cb->setCheckState(Qt::PartiallyChecked);
            else
                cb->setChecked(model_.checked(index));
            break;
        }
        case Cls::ComLed:
            static_cast<ComLed*>(el.widget)->setOn(model_.lampOn(index));
            break;
        case Cls::Edit: {
            auto* e = static_cast<QLineEdit*>(el.widget);
            const QString t = model_.text(index);
            // The text is set only when it differs, so the cursor and selection of a field being
            // typed in survive an update that changes nothing.
            if (e->text() != t) e->setText(t);
            break;
        }
        case Cls::SpinEdit: {
            auto* s = static_cast<SpinEdit*>(el.widget);
            const codec::SpinState st = model_.spin(index);
            s->configure(st.mode == codec::SpinMode::Float, st.decimals, st.minValue, st.maxValue);
            s->setSingleStep(st.increment != 0 ? st.increment : 1);
            // An equal value leaves the field alone: the operator may be typing in it.
            if (s->value() != st.value) s->setValue(st.value);
            break;
        }
        case Cls::ComboBox:
        case Cls::NewComboBox:
        case Cls::MyComboBox: {
            auto* cb = static_cast<QComboBox*>(el.widget);
            const QStringList items = model_.items(index);
            QStringList current;
            for (int i = 0; i < cb->count(); ++i) current << cb->itemText(i);
            // The list is rebuilt only when it differs, so an open drop-down and its selection are
            // not reset by every update.
            if (current != items) {
                cb->clear();
                cb->addItems(items);
            }
            const QString t = model_.text(index);
            const int found = items.indexOf(t);
            // For example, with items {"", "A"} and text "", an editable box shows empty edit text
            // with no current item, while a pick-only box selects item 0. A text not in the list
            // becomes edit text when the box is editable, and otherwise nothing is selected.
            if (found >= 0 && (t != "" || !cb->isEditable()))
                cb->setCurrentIndex(found);
            else if (cb->isEditable()) {
                cb->setCurrentIndex(-1);
                cb->setEditText(t);
            } else {
                cb->setCurrentIndex(-1);
            }
            break;
        }
        case Cls::CheckListBox: {
            auto* l = static_cast<QListWidget*>(el.widget);
            const QStringList items = model_.items(index);
            // The list is rebuilt on every apply with all items unchecked, so checks the operator
            // set do not survive an update.
            l->clear();
            for (const QString& s : items) {
                auto* item = new QListWidgetItem(s, l);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
            break;
        }
        default:
            break;
    }
    // Colour and edit mark are refreshed for every class, after its values.
    applyColor(el);
    showEditMark(el);
    --applying_;
}

void Binder::showEditMark(ElementWidget& el) {
    const bool edited = model_.isEdited(el.index);
    if (edited && !el.editMark) el.editMark = new EditMark(el.widget);
    if (el.editMark) el.editMark->setVisible(edited);
}

void Binder::applyColor(ElementWidget& el) {
    const pnlx::Component& c = model_.component(el.index);
    const qint64 stored = model_.color(el.index, kNoColor);
    // ParentColor counts only when no Color is stored; a stored Color wins.
    const bool parentColor = c.boolValue(u"ParentColor", false) && !c.value(u"Color");
    // An invalid colour means the inherited palette is left alone.
    QColor color = stored == kNoColor || parentColor ? QColor() : vcl::ColorFromValue(stored);
    switch (el.cls) {
        case Cls::Label:
            // A label is see-through unless it has a colour of its own and is not transparent.
            if (color.isValid() && !c.boolValue(u"Transparent", false))
                SetBackground(el.widget, color, QPalette::Window);
            break;
        case Cls::Panel:
        case Cls::Clock:
        case Cls::CheckBox:
        case Cls::RmCheckBox:
        case Cls::TabSet:
            if (color.isValid()) SetBackground(el.widget, color, QPalette::Window);
            break;
        case Cls::ScrollBox:
            // A scroll box without its own colour or ParentColor gets the same fixed default as
            // the form. The viewport and the inner area both take the colour, so no differently
            // coloured gap shows.
            if (!color.isValid() && !parentColor) color = vcl::ColorFromValue(0xFF00000F);
            if (color.isValid()) {
                SetBackground(static_cast<QScrollArea*>(el.widget)->viewport(), color,
                              QPalette::Window);
                SetBackground(el.host, color, QPalette::Window);
            }
            break;
        case Cls::Edit:
        case Cls::SpinEdit:
        case Cls::CheckListBox:
        case Cls::ComboBox:
        case Cls::NewComboBox:
        case Cls::MyComboBox:
            if (color.isValid()) SetBackground(el.widget, color, QPalette::Base);
            break;
        default:
            break;
    }
}

// An auto-sized label takes the size of its text in the font used here, keeping the edge
// its alignment anchors, so a caption never comes out clipped.
void Binder::fitLabel(ElementWidget& el) {
    const pnlx::Component& c = model_.component(el.index);
    // AutoSize defaults to true. Aligned labels are sized by layoutHost instead.
    if (!c.boolValue(u"AutoSize", true) || el.align != kAlNone) return;
    auto* l = static_cast<QLabel*>(el.widget);
    const QFontMetrics fm(el.font);
    QRect g = el.widget->geometry();
    if (l->wordWrap()) {
        // A wrapping label keeps its width and only its height changes, measured against a
        // 10000-pixel-tall box and never less than one line.
        const QRect r =
            fm.boundingRect(QRect(0, 0, qMax(1, g.width()), 10000), Qt::TextWordWrap, l->text());
        g.setHeight(qMax(fm.height(), r.height()));
    } else {
        // An empty caption keeps the current width. A right-aligned label grows leftwards: with
        // its right edge at 99 and a width w of 41, it starts at 59.
        const int w = l->text().isEmpty() ? g.width() : fm.horizontalAdvance(l->text()) + 1;
        if (l->alignment() & Qt::AlignRight) g.setLeft(g.right() + 1 - w);
        g.setWidth(w);
        // The height only grows, never shrinks below the current one.
        g.setHeight(qMax(g.height(), fm.height()));
    }
    el.widget->setGeometry(g);
}

void Binder::watch(QWidget* w, int element, bool tracking) {
    byObject_[w] = element;
    w->installEventFilter(this);
    if (tracking) w->setMouseTracking(true);
    // Inner parts (the edit line of a spin editor or combo box, a scroll area's viewport)
    // report as the control itself.
    for (QWidget* child : w->findChildren<QWidget*>()) {
        // A part already mapped keeps the element it has.
        if (byObject_.count(child)) continue;
        byObject_[child] = element;
        child->installEventFilter(this);
        if (tracking) child->setMouseTracking(true);
    }
}

// Ignored while applying_ is raised, so values set by apply never count as operator edits.
// editing_ is saved and restored, so a handler that edits another control inside this edit leaves
// the outer element marked as being edited. The mark is refreshed at the end because the observer
// skipped this element.
void Binder::operatorEdit(int index, const std::function<void()>& write) {
    if (applying_ > 0) return;
    const int saved = editing_;
    editing_ = index;
    // Marked first, so that the value to go back to is the one before the edit.
    model_.markEdited(index);
    write();
    editing_ = saved;
    showEditMark(elements_[index]);
}

void Binder::connectSignals(ElementWidget& el) {
    const int index = el.index;
    // Sends a PanelEvent carrying no position or buttons, for events that need none.
    auto fireSimple = [this, index](const QString& event) {
        PanelEvent e;
        fire(index, event, e);
    };
    switch (el.cls) {
        case Cls::BitBtn:
        case Cls::SpeedButton:
            connect(static_cast<QAbstractButton*>(el.widget), &QAbstractButton::clicked, this,
                    [fireSimple] { fireSimple("OnClick"); });
            break;
        case Cls::CheckBox:
        case Cls::RmCheckBox: {
            auto* cb = static_cast<QCheckBox*>(el.widget);
            // There is no guard here because operatorEdit itself returns while applying_ is
            // raised. OnClick comes from clicked, which setChecked in apply does not emit.
            connect(cb, &QCheckBox::toggled, this, [this, index](bool on) {
                operatorEdit(index, [&] { model_.setChecked(index, on); });
            });
            connect(cb, &QAbstractButton::clicked, this, [fireSimple] { fireSimple("OnClick"); });
            break;
        }
        case Cls::Edit:
            connect(static_cast<QLineEdit*>(el.widget), &QLineEdit::textChanged, this,
                    [this, index, fireSimple](const QString& t) {
                        // OnChange fires on every operator change, so once for each key typed.
                        if (applying_ > 0) return;
                        operatorEdit(index, [&] { model_.setText(index, t); });
                        fireSimple("OnChange");
                    });
            break;
        case Cls::SpinEdit: {
            // Typed values reach the model at every key; the change is announced when the
            // operator has finished it (Enter, leaving the field, a step), so that rules on
            // the value (hours.minutes) never rewrite a number half typed.
            auto* spin = static_cast<SpinEdit*>(el.widget);
            // Shared by the three lambdas below. It is set by an operator change and cleared by a
            // step or by editingFinished, so each finished typed edit fires OnChange once.
            auto typed = std::make_shared<bool>(false);
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this, index, typed](double v) {
                if (applying_ > 0) return;
                operatorEdit(index, [&] { model_.setSpinValue(index, v); });
                *typed = true;
            });
            connect(spin, &SpinEdit::stepped, this, [typed, fireSimple] {
                *typed = false;
                fireSimple("OnChange");
            });
            connect(spin, &QAbstractSpinBox::editingFinished, this, [typed, fireSimple] {
                // Finishing without a typed change, such as focus passing through, fires nothing.
                if (!std::exchange(*typed, false)) return;
                fireSimple("OnChange");
            });
            // The first key marks the editor, before the text is a number.
            if (auto* line = spin->findChild<QLineEdit*>())
                connect(line, &QLineEdit::textEdited, this,
                        [this, index] { operatorEdit(index, [] {}); });
            break;
        }
        case Cls::ComboBox:
        case Cls::NewComboBox:
        case Cls::MyComboBox: {
            auto* cb = static_cast<PanelComboBox*>(el.widget);
            // currentTextChanged covers both picking an item and typing in an editable box; each
            // counts as an edit and fires OnChange.
            connect(cb, &QComboBox::currentTextChanged, this,
                    [this, index, fireSimple](const QString& t) {
                        if (applying_ > 0) return;
                        operatorEdit(index, [&] { model_.setText(index, t); });
                        fireSimple("OnChange");
                    });
            // activated comes only from the operator choosing an item, so apply's setCurrentIndex
            // never fires OnClick.
            connect(cb, &QComboBox::activated, this, [fireSimple] { fireSimple("OnClick"); });
            connect(cb, &PanelComboBox::droppedDown, this,
                    [fireSimple] { fireSimple("OnDropDown"); });
            if (el.cls == Cls::MyComboBox) {
                auto* my = static_cast<MyComboBox*>(el.widget);
                // Builds one handler per event. buttons reads "left held" on a press and "none" on
                // a release, as a real mouse event would.
                auto mouse = [this, index](const QString& event, QEvent::Type type) {
                    return
                        [this, index, event, type](const QPoint& pos, Qt::KeyboardModifiers mods) {
                            PanelEvent e;
                            e.pos = pos;
                            e.button = Qt::LeftButton;
                            e.buttons =
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
                            e.modifiers = mods;
                            fire(index, event, e);
                        };
                };
                connect(my, &MyComboBox::leftPressed, this,
                        mouse("OnMouseDown", QEvent::MouseButtonPress));
                connect(my, &MyComboBox::leftReleased, this,
                        mouse("OnMouseUp", QEvent::MouseButtonRelease));
            }
            break;
        }
        case Cls::TabSet: {
            auto* t = static_cast<QTabBar*>(el.widget);
            // Holds the last accepted tab, so a refused change can be undone.
            auto previous = std::make_shared<int>(t->currentIndex());
            connect(t, &QTabBar::currentChanged, this, [this, index, t, previous](int tab) {
                if (applying_ > 0) return;
                PanelEvent e;
                e.newTab = tab;
                fire(index, "OnChange", e);
                // A handler refuses the change by clearing allowChange. The old tab is then set
                // back with applying_ raised, so the reverting currentChanged fires no second
                // OnChange.
                if (!e.allowChange) {
                    ++applying_;
                    t->setCurrentIndex(*previous);
                    --applying_;
                    return;
                }
                *previous = tab;
            });
            break;
        }
        default:
            break;
    }
}

// Looks up the handler name bound to the event on the element (the form for -1), then that name in
// handlers_. An unbound event, an unknown name or an empty function does nothing, and nothing
// fires while applying_ is raised. Callers fill only the event's own fields; the handler, event,
// element and widget are filled in here.
void Binder::fire(int element, const QString& event, PanelEvent& e) {
    if (applying_ > 0) return;
    const std::map<QString, QString>& events =
        element < 0 ? formEvents_ : elements_[element].events;
    const auto bound = events.find(event);
    if (bound == events.end()) return;
    const auto handler = handlers_.find(bound->second);
    if (handler == handlers_.end() || !handler->second) return;
    e.handler = bound->second;
    e.event = event;
    e.element = element;
    e.widget = element < 0 ? view_ : elements_[element].widget;
    handler->second(e);
}

int Binder::elementOf(const QObject* o) const {
    // Walks up the parent chain, so any widget inside a control, even one created after build,
    // resolves to the nearest mapped ancestor. A widget outside the view gives -1, the same as the
    // form.
    for (; o; o = o->parent()) {
        const auto it = byObject_.find(o);
        if (it != byObject_.end()) return it->second;
    }
    return -1;
}

bool Binder::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Escape in a control with an unsent edit asks the view to revert it and is consumed;
    // otherwise Escape passes on.
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const auto it = byObject_.find(watched);
        if (it != byObject_.end() && it->second >= 0 && model_.isEdited(it->second)) {
            Q_EMIT view_->revertRequested(it->second);
            return true;
        }
        return false;
    }
    if (type == QEvent::Resize) {
        // Only containers recorded in hosted_ are laid out again on resize.
        if (auto* w = qobject_cast<QWidget*>(watched); w && hosted_.count(w)) layoutHost(w);
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    // A mouse event an inner control did not take travels on to its parents; it belongs
    // to the innermost control only, as on the toolkit the panels were drawn with.
    if (type == lastType_ && me->timestamp() == lastStamp_ && me->globalPosition() == lastGlobal_)
        return false;
    lastType_ = type;
    lastStamp_ = me->timestamp();
    lastGlobal_ = me->globalPosition();

    const auto it = byObject_.find(watched);
    if (it == byObject_.end()) return false;
    const int element = it->second;
    QWidget* target = element < 0 ? view_ : elements_[element].widget;
    auto* source = static_cast<QWidget*>(watched);
    PanelEvent e;
    // The position is given in the control's own coordinates, so a press on a spin editor's inner
    // line edit is shifted by that line edit's offset within the editor.
    e.pos = source == target ? me->position().toPoint()
                             : source->mapTo(target, me->position().toPoint());
    e.button = me->button();
    e.buttons = me->buttons();
    e.modifiers = me->modifiers();
    const Cls cls = element < 0 ? Cls::Panel : elements_[element].cls;
    // Combo boxes keep presses and releases to themselves; TMyComboBox reports them itself.
    const bool comboPress = element >= 0 && IsCombo(cls) && type != QEvent::MouseMove;
    // These controls report OnClick through their own signals (clicked, activated), so the filter
    // adds no second one.
    const bool ownClick = element >= 0 && (cls == Cls::BitBtn || cls == Cls::SpeedButton ||
                                           IsCheck(cls) || IsCombo(cls));
    switch (type) {
        case QEvent::MouseButtonPress:
            // The left press is remembered, and only a release on the same element inside its
            // rectangle makes a click; pressing on one control and releasing on another gives no
            // OnClick.
            if (me->button() == Qt::LeftButton) pressed_ = element;
            if (!comboPress) fire(element, "OnMouseDown", e);
            break;
        case QEvent::MouseButtonRelease: {
            const bool click = me->button() == Qt::LeftButton && pressed_ == element && !ownClick &&
                               target->rect().contains(e.pos);
            if (me->button() == Qt::LeftButton) pressed_ = -2;
            if (click) {
                // OnClick gets a fresh event without mouse data and fires before OnMouseUp.
                PanelEvent c;
                fire(element, "OnClick", c);
            }
            if (!comboPress) fire(element, "OnMouseUp", e);
            break;
        }
        case QEvent::MouseButtonDblClick:
            // The second press of a double click has already come as a press of its own.
            if (me->button() == Qt::LeftButton) fire(element, "OnDblClick", e);
            break;
        default:
            fire(element, "OnMouseMove", e);
            break;
    }
    // Always false: handlers see mouse events but never consume them, so the controls keep their
    // normal behaviour.
    return false;
}

// A panel gives its area inside the bevels and border; any other container gives its whole
// rectangle.
QRect Binder::clientOf(QWidget* host) const {
    if (auto* p = qobject_cast<PanelBox*>(host)) return p->clientArea();
    return host->rect();
}

// Places the aligned children of a container the toolkit's way: top ones first, then bottom,
// left and right, and a client-aligned one takes what is left.
void Binder::layoutHost(QWidget* host) {
    const auto it = hosted_.find(host);
    if (it == hosted_.end()) return;
    QRect free = clientOf(host);
    std::vector<int> ids = it->second;
    auto byPos = [this](int a, int b, bool vertical) {
        const QRect& ra = elements_[a].designed;
        const QRect& rb = elements_[b].designed;
        return vertical ? ra.top() < rb.top() : ra.left() < rb.left();
    };
    // Within a pass, controls go in designed order, and the bottom and right passes start from the
    // outermost one. For example, top-aligned controls 20 and 30 high in a 0,0 200x100 client get
    // y 0–19 and 20–49, and a client-aligned one gets 0,50 200x50.
    for (int pass : {kAlTop, kAlBottom, kAlLeft, kAlRight, kAlClient}) {
        std::vector<int> these;
        for (int id : ids)
            if (elements_[id].align == pass) these.push_back(id);
        const bool vertical = pass == kAlTop || pass == kAlBottom;
        // A stable sort keeps the model order for controls designed at the same position.
        std::stable_sort(these.begin(), these.end(),
                         [&](int a, int b) { return byPos(a, b, vertical); });
        if (pass == kAlBottom || pass == kAlRight) std::reverse(these.begin(), these.end());
        for (int id : these) {
            QWidget* w = elements_[id].widget;
            if (w->isHidden()) continue;  // hidden aligned controls take no room
            const QRect d = elements_[id].designed;
            QRect g;
            switch (pass) {
                case kAlTop:
                    g = QRect(free.left(), free.top(), free.width(), d.height());
                    free.setTop(free.top() + d.height());
                    break;
                case kAlBottom:
                    g = QRect(free.left(), free.bottom() + 1 - d.height(), free.width(),
                              d.height());
                    free.setBottom(free.bottom() - d.height());
                    break;
                case kAlLeft:
                    g = QRect(free.left(), free.top(), d.width(), free.height());
                    free.setLeft(free.left() + d.width());
                    break;
                case kAlRight:
                    g = QRect(free.right() + 1 - d.width(), free.top(), d.width(), free.height());
                    free.setRight(free.right() - d.width());
                    break;
                default:
                    g = free;
                    break;
            }
            w->setGeometry(g.normalized());
        }
    }
    // Controls anchored to the right or bottom edge keep their distance to it; anchored to
    // both edges they stretch; anchored to neither they keep their relative place.
    if (const auto anchored = anchored_.find(host); anchored != anchored_.end()) {
        const auto designedIt = hostDesigned_.find(host);
        const QSize designed =
            designedIt != hostDesigned_.end() ? designedIt->second : host->size();
        // For example, a host designed 300 wide and now 340 gives dw 40. A right-anchored control
        // moves 40 pixels, a left-and-right one grows 40, and one anchored to neither side moves
        // 20.
        const int dw = host->width() - designed.width();
        const int dh = host->height() - designed.height();
        for (int id : anchored->second) {
            const QStringList& a = elements_[id].anchors;
            QRect g = elements_[id].designed;
            const bool l = a.contains("akLeft"), r = a.contains("akRight");
            const bool t = a.contains("akTop"), b = a.contains("akBottom");
            if (l && r)
                g.setWidth(qMax(0, g.width() + dw));
            else if (r)
                g.translate(dw, 0);
            else if (!l)
                g.translate(dw / 2, 0);
            if (t && b)
                g.setHeight(qMax(0, g.height() + dh));
            else if (b)
                g.translate(0, dh);
            else if (!t)
                g.translate(0, dh / 2);
            elements_[id].widget->setGeometry(g);
        }
    }
    // A scroll box scrolls over whatever its free-standing children reach.
    if (host->parentWidget() && qobject_cast<QScrollArea*>(host->parentWidget()->parentWidget())) {
        QRect extent;
        for (QObject* o : host->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isHidden()) continue;
            const int id = elementOf(w);
            // Aligned children are left out because they follow the area's size rather than set
            // it.
            if (id >= 0 && elements_[id].align != kAlNone) continue;
            extent = extent.united(w->geometry());
        }
        // For example, children reaching x 399 give a minimum width of 400, so a narrower viewport
        // shows a horizontal scroll bar.
        host->setMinimumSize(qMax(0, extent.right() + 1), qMax(0, extent.bottom() + 1));
    }
}

// Makes each spin editor take the text still being typed as its value. The resulting valueChanged
// writes it to the model through operatorEdit, before the caller reads the model.
void Binder::commitPending() {
    for (ElementWidget& el : elements_)
        if (el.cls == Cls::SpinEdit) static_cast<SpinEdit*>(el.widget)->interpretText();
}

PanelView::PanelView(codec::PanelModel& model, const PanelHandlers& handlers, QWidget* parent)
    : QWidget(parent), model_(model), binder_(std::make_unique<Binder>(this, model, handlers)) {
    const pnlx::Component& root = model.root();
    // The form's stored Left and Top are kept apart from the widget geometry.
    designedPos_ = QPoint(int(root.intValue(u"Left")), int(root.intValue(u"Top")));
    binder_->build();
}

PanelView::~PanelView() {
    // Children go first, while the binder still knows them.
    removeEventFilter(binder_.get());
    // Only direct children are deleted; their descendants go with them.
    const auto kids = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(kids);
}

QWidget* PanelView::widgetFor(int element) const {
    return binder_->widgetOf(element);
}

int PanelView::elementFor(const QWidget* widget) const {
    return binder_->elementOf(widget);
}

const pnlx::Component* PanelView::componentFor(const QWidget* widget) const {
    const int e = elementFor(widget);
    return e >= 0 ? &model_.component(e) : nullptr;
}

QString PanelView::contextLine(int element, int recNo) const {
    // recNo picks one line of the element's help keyword. An invalid element, a negative recNo or
    // one past the last line gives an empty string.
    if (element < 0 || element >= model_.count() || recNo < 0) return {};
    const QStringList lines = codec::SplitHelpLines(model_.helpKeyword(element));
    return recNo < lines.size() ? lines[recNo] : QString();
}

void PanelView::syncElement(int element) {
    binder_->apply(element);
}

void PanelView::syncFromModel() {
    for (int i = 0; i < model_.count(); ++i) binder_->apply(i);
}

void PanelView::syncToModel() {
    binder_->commitPending();
}

// Shows the tab set's siblings whose page equals page and hides the other siblings, except tab
// sets, which stay as they are. It then lays the containers out again, because visibility decides
// where aligned controls go.
void PanelView::showTabPage(int tabSetElement, int page) {
    QWidget* tabs = widgetFor(tabSetElement);
    if (!tabs) return;
    const int parent = model_.parentIndex(tabSetElement);
    for (int i = 0; i < model_.count(); ++i) {
        if (i == tabSetElement || model_.parentIndex(i) != parent) continue;
        QWidget* w = widgetFor(i);
        if (!w) continue;
        if (model_.page(i) == page)
            w->setVisible(true);
        else if (model_.className(i) != "TTabSet")
            w->setVisible(false);
    }
    tabs->setVisible(true);
    binder_->relayout();
}

// The OnClose handler runs before closed is emitted, and the close is accepted whatever the
// handler does.
void PanelView::closeEvent(QCloseEvent* e) {
    PanelEvent ev;
    binder_->fire(-1, "OnClose", ev);
    Q_EMIT closed();
    e->accept();
}

std::unique_ptr<PanelView> BuildPanelView(codec::PanelModel& model, QWidget* parent,
                                          const PanelHandlers& handlers) {
    auto view = std::make_unique<PanelView>(model, handlers, parent);
    // The view starts hidden and the caller decides when to show it.
    view->hide();
    return view;
}

}  // namespace panelview
