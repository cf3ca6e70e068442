#pragma once

#include <QMainWindow>

// The program's main window.
class MwDesktop : public QMainWindow
{
    Q_OBJECT

public:
    explicit MwDesktop(QWidget *parent = nullptr);
};
