// Panel window: the view built on a panel model it shares.
#include "app/panelform.h"

#include "codec/panelmodel.h"
#include "panelview/panelview.h"

PanelForm::PanelForm(QWidget* parent) : QWidget(parent) {
    setObjectName("PanelForm");
}

PanelForm::~PanelForm() {
    // The view refers to the model: it goes first.
    view_.reset();
}

PanelForm* PanelForm::Create(std::shared_ptr<codec::PanelModel> model, QWidget* parent,
                             PanelHandler handler) {
    // The unique_ptr owns the form until release, so the form is deleted if building the view
    // throws.
    std::unique_ptr<PanelForm> form(new PanelForm(parent));
    form->hide();
    form->model_ = std::move(model);
    panelview::PanelHandlers handlers;
    // All nine event names share one handler, so that handler must tell the events apart itself.
    for (const char* name : {"MyControlClick", "MyControlDblClick", "MyRxSpinChange",
                             "MyTabSetChange", "MyControlDropDown", "MyControlMouseDown",
                             "MyControlMouseUp", "MyControlMouseMove", "MyFormClose"})
        handlers[QString::fromLatin1(name)] = handler;
    form->view_ = panelview::BuildPanelView(*form->model_, form.get(), handlers);
    form->view_->move(0, 0);
    form->view_->show();
    // The form takes the view's size and the position the panel was designed at.
    form->resize(form->view_->size());
    form->move(form->view_->designedPosition());
    return form.release();
}

// These three delegations rely on view_, which Create always sets before returning.
QWidget* PanelForm::widgetFor(int element) const {
    return view_->widgetFor(element);
}
int PanelForm::elementFor(const QWidget* widget) const {
    return view_->elementFor(widget);
}
void PanelForm::syncFromModel() {
    view_->syncFromModel();
}
