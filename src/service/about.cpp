// About window: the version is read once, when the window is created.
#include "service/about.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the modal about dialog: a grid with the product title, a fixed core description, the
// build version and the program folder, then a read-only developer text box and a button that
// closes the dialog. ProgramFileVersion returns the STATION_VERSION macro as text when the build
// defines it and an empty string otherwise, which leaves the version label blank. The product
// label starts empty and is filled only by setProductTitle after construction.
QString ProgramFileVersion() {
#ifdef STATION_VERSION
    return QStringLiteral(STATION_VERSION);
#else
    return QString();
#endif
}

TF_About::TF_About(const QString& programFolder, QWidget* parent) : QDialog(parent) {
    setObjectName("F_About");
    setWindowTitle("О программе");
    setModal(true);

    auto* about = new QGroupBox("О программе", this);
    auto* grid = new QGridLayout(about);
    StaticText1 = new QLabel(about);
    StaticText2 = new QLabel(
        "Система дистанционного контроля и управления технологическими процессами ЗИРУ", about);
    StaticText2->setWordWrap(true);
    StaticText3 = new QLabel(ProgramFileVersion(), about);
    StaticText1->setObjectName("StaticText1");
    StaticText2->setObjectName("StaticText2");
    StaticText3->setObjectName("StaticText3");
    grid->addWidget(new QLabel("Продукт:", about), 0, 0);
    grid->addWidget(StaticText1, 0, 1);
    grid->addWidget(new QLabel("Ядро:", about), 1, 0);
    grid->addWidget(StaticText2, 1, 1);
    grid->addWidget(new QLabel("Версия ядра:", about), 2, 0);
    grid->addWidget(StaticText3, 2, 1);
    // Native separators, so on Windows the folder is shown with backslashes even if it was passed
    // with slashes.
    auto* folder = new QLabel(QDir::toNativeSeparators(programFolder), about);
    folder->setObjectName("Label_ProgramFolder");
    folder->setWordWrap(true);
    // Selectable so the operator can copy the path, but not editable.
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(new QLabel("Папка программы:", about), 3, 0);
    grid->addWidget(folder, 3, 1);

    auto* developer = new QGroupBox("Разработчик", this);
    auto* devLayout = new QVBoxLayout(developer);
    auto* contacts = new QPlainTextEdit(developer);
    contacts->setReadOnly(true);
    contacts->setPlainText(
        "Группа разработки диспетчерской станции\nЭлектронная почта: station@localhost\n"
        "Сопровождение: отдел автоматизации");
    contacts->setMaximumHeight(70);
    devLayout->addWidget(contacts);

    auto* done = new QPushButton("Готово", this);
    done->setObjectName("BitBtn1");
    // accept() closes the modal dialog with the Accepted result; there is no cancel path.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addWidget(developer);
    layout->addWidget(done, 0, Qt::AlignRight);
    resize(420, 330);  // the core line wraps to three lines above the folder line
}

void TF_About::setProductTitle(const QString& title) {
    StaticText1->setText(title);
}
