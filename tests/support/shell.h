// Doubles and finders for tests of the station's windows.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <utility>

#include "modem/modemrequests.h"

// Records what the station asks of the modem link.
class RecordingModem : public ModemRequests {
public:
    void RefreshBalans() override { ++balans; }
    void VCConnect(const QString& phone) override { calls << phone; }
    void SMSSend(const QString& data, const QStringList& phones) override {
        sent.append({data, phones});
    }
    int balans = 0;
    QStringList calls;
    QList<std::pair<QString, QStringList>> sent;
};

// The child of `root` with the object name; a test that names a missing control fails.
template <class T>
T* Find(const QObject* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no control named %s", name);
    return found;
}

// The text of the open error box, which is then closed; empty when none is open.
inline QString TakeErrorBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->objectName() == QLatin1String("ErrorBox") && box->isVisible()) {
            const QString text = box->text();
            box->close();
            return text;
        }
    }
    return {};
}

// Clicks a row of a tree view as the operator does (the view must be shown).
inline void ClickRow(QTreeWidget* tree, QTreeWidgetItem* item) {
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    const QPointF global = tree->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
}

// Runs `action`, answering the modal message box it opens with `button` (OK when the box has
// no such button); hands back the box's text, empty when none opened.
inline QString CatchMessage(const std::function<void()>& action,
                            QMessageBox::StandardButton button = QMessageBox::Ok) {
    QString text;
    QTimer::singleShot(0, [&text, button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            if (QAbstractButton* b = box->button(button))
                b->click();
            else
                box->accept();
        }
    });
    action();
    return text;
}

// Runs `action`, which opens a modal window, and `whileOpen` on that window once it shows;
// a window that `whileOpen` left open is closed then, so a failing test cannot hang.
inline void WhileModal(const std::function<void()>& action,
                       const std::function<void(QWidget*)>& whileOpen) {
    QTimer::singleShot(0, [whileOpen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        whileOpen(modal);
        if (modal->isVisible()) modal->close();
    });
    action();
}
