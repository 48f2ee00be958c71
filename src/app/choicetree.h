// A tree view that tells the operator's choice of a row from the view merely getting focus.
#pragma once

#include <QTreeWidget>

// Qt makes the first row current when the view gets focus (Tab, a closing menu) and reports
// it as a current-item change. `chosen` is emitted only when a mouse press or a key inside
// the view moved the current row: focus alone never loads anything.
class ChoiceTree : public QTreeWidget {
    Q_OBJECT

public:
    using QTreeWidget::QTreeWidget;

Q_SIGNALS:
    void chosen(QTreeWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool byOperator_ = false;
};
