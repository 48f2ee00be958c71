// The tree view that reports the operator's choices only.
#include "app/choicetree.h"

namespace {
// Marks the span of an input event handler as the operator's doing.
struct OperatorSpan {
    explicit OperatorSpan(bool& flag) : flag_(flag) { flag_ = true; }
    ~OperatorSpan() { flag_ = false; }
    bool& flag_;
};
}  // namespace

void ChoiceTree::mousePressEvent(QMouseEvent* event) {
    OperatorSpan span(byOperator_);
    QTreeWidget::mousePressEvent(event);
}

void ChoiceTree::keyPressEvent(QKeyEvent* event) {
    OperatorSpan span(byOperator_);
    QTreeWidget::keyPressEvent(event);
}

void ChoiceTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeWidget::currentChanged(current, previous);
    if (byOperator_) Q_EMIT chosen(itemFromIndex(current));
}
