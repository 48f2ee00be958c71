// One error box at a time, counting what comes while it is open.
#include "app/errorbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "common/errors.h"

namespace {
QPointer<QMessageBox> openBox;
QString firstText;
int further = 0;

QString BoxText() {
    if (further == 0) return firstText;
    return firstText + QStringLiteral("\n\n(ещё %1)").arg(further);
}
}  // namespace

void ShowStationError(const QString& text) {
    // A closed box is deleted only later by the event loop: it no longer counts.
    if (openBox && openBox->isVisible()) {
        ++further;
        openBox->setText(BoxText());
        return;
    }
    firstText = text;
    further = 0;
    // Application-modal but shown without a nested event loop, so the operation that failed
    // ends now and a close request is still served while the box is up.
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Ошибка"), BoxText(),
                                QMessageBox::Ok, QApplication::activeWindow());
    box->setObjectName(QStringLiteral("ErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    openBox = box;
    box->show();
}

void CloseErrorBox() {
    if (openBox) openBox->close();
}

bool RunGuarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const StationError& e) {
        ShowStationError(e.message());
    } catch (const std::exception& e) {
        ShowStationError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowStationError(QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}
