// About window F_About: product title, core name, the program's version, the program folder,
// developer lines.
#pragma once
#include <QDialog>

class QLabel;

// The version of the running program; empty when the build carries none.
QString ProgramFileVersion();

class TF_About : public QDialog {
public:
    // programFolder is shown so that the user knows where the station keeps its files.
    explicit TF_About(const QString& programFolder, QWidget* parent = nullptr);
    void setProductTitle(const QString& title);
    QLabel* StaticText1;  // "Продукт:"
    QLabel* StaticText2;  // "Ядро:"
    QLabel* StaticText3;  // "Версия ядра:"
};
