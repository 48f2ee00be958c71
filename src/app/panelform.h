// A panel window inside the panel area: the panel file's model and the view built from it.
#pragma once
#include <QWidget>
#include <functional>
#include <memory>

namespace codec {
class PanelModel;
}

namespace panelview {
class PanelView;
struct PanelEvent;
}  // namespace panelview
using PanelEvent = panelview::PanelEvent;
using PanelHandler = std::function<void(PanelEvent&)>;

class PanelForm : public QWidget {
public:
    // Builds the controls of a panel model as a hidden child of `parent`; the form shares the
    // model with whoever else holds it.
    static PanelForm* Create(std::shared_ptr<codec::PanelModel> model, QWidget* parent,
                             PanelHandler handler);
    ~PanelForm() override;

    codec::PanelModel& model() { return *model_; }
    // The widget of an element, or nullptr when it has none.
    QWidget* widgetFor(int element) const;
    // The element a widget shows (or the nearest ancestor that is an element); -1 for none.
    int elementFor(const QWidget* widget) const;
    // Writes the model's displayed values into the widgets (after a decode).
    void syncFromModel();

    panelview::PanelView* view() const { return view_.get(); }

private:
    explicit PanelForm(QWidget* parent);
    std::shared_ptr<codec::PanelModel> model_;
    std::unique_ptr<panelview::PanelView> view_;
};
