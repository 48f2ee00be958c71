// About window F_About: product title, core name, the program's version, developer lines.
#pragma once
#include <QDialog>

class QLabel;

// The version of the running program; empty when the build carries none.
QString ProgramFileVersion();

class TF_About : public QDialog {
public:
    explicit TF_About(QWidget* parent = nullptr);
    void setProductTitle(const QString& title);
    QLabel* StaticText1;  // "Продукт:"
    QLabel* StaticText2;  // "Ядро:"
    QLabel* StaticText3;  // "Версия ядра:"
};
