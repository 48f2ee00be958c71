// The shown panel as live widgets: built from a panel model, bound to it both ways, with its
// controls' events delivered by handler name to the handlers the caller supplies.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

namespace codec {
class PanelModel;
}
namespace pnlx {
struct Component;
}

namespace panelview {

// One event of a panel control, as its handler receives it.
struct PanelEvent {
    QString handler;            // the handler name the panel bound ("MyControlClick")
    QString event;              // the control's event property ("OnClick", "OnMouseDown", ...)
    int element = -1;           // element index in the model; -1 for the panel window itself
    QWidget* widget = nullptr;  // the control's widget (the panel view for the window)
    // Mouse events: position in the control's coordinates, the button that changed (press,
    // release) and the buttons held, the keyboard modifiers.
    QPoint pos;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    int newTab = -1;          // OnChange of a tab set: the tab being switched to
    bool allowChange = true;  // a tab set handler may refuse the switch
};

using PanelHandler = std::function<void(PanelEvent&)>;
// Handlers keyed by the names panel files bind: "MyControlClick", "MyControlDblClick",
// "MyRxSpinChange", "MyTabSetChange", "MyControlDropDown", "MyControlMouseDown",
// "MyControlMouseUp", "MyControlMouseMove", "MyFormClose". A name the panel binds but the
// table lacks is simply not called.
using PanelHandlers = std::map<QString, PanelHandler>;

class Binder;

// The panel window. Its size, colour, font and caption are the stored window's; the model
// must outlive the view.
class PanelView : public QWidget {
    Q_OBJECT
public:
    // Builds every control; StationError naming the class and the control when the panel
    // holds a class that has no widget here.
    PanelView(codec::PanelModel& model, const PanelHandlers& handlers, QWidget* parent = nullptr);
    ~PanelView() override;

    codec::PanelModel& model() const { return model_; }
    QString caption() const { return windowTitle(); }
    QPoint designedPosition() const { return designedPos_; }  // stored Left, Top

    // Widget of an element (the outer widget for a scroll box); nullptr for a bad index.
    QWidget* widgetFor(int element) const;
    // Element of a widget or of any widget inside it; -1 for the window or a stranger.
    int elementFor(const QWidget* widget) const;
    const pnlx::Component* componentFor(const QWidget* widget) const;
    // Line `recNo` (from 0) of the element's HelpKeyword, split at CR LF, CR or LF; empty
    // when the text has fewer lines (GetMyCompContextRec).
    QString contextLine(int element, int recNo) const;

    // Shows the model's displayed properties of one element, or of all of them. Model
    // changes arrive by themselves; these are for changes made behind the model's back.
    void syncElement(int element);
    void syncFromModel();
    // Commits what the operator is still typing (a spin editor's half-edited text) to the
    // model. Edits reach the model as they are made, and mark the editor as edited in the
    // model (shown by a frame); call this before encoding a command.
    void syncToModel();

    // What a tab set's page switch does: every sibling of the tab set whose page (line 3 of
    // HelpKeyword) equals `page` is shown, every other sibling that is not a tab set hidden.
    void showTabPage(int tabSetElement, int page);

Q_SIGNALS:
    void closed();
    // The operator pressed Escape in an editor whose value they changed: the edit is to be
    // taken back (codec::RevertEdit on the model).
    void revertRequested(int element);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    friend class Binder;
    codec::PanelModel& model_;
    std::unique_ptr<Binder> binder_;
    QPoint designedPos_;
};

// Builds the panel view inside `parent` (hidden until shown by the caller).
std::unique_ptr<PanelView> BuildPanelView(codec::PanelModel& model, QWidget* parent,
                                          const PanelHandlers& handlers);

}  // namespace panelview
