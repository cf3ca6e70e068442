#include "shell/MwDesktop.h"

#include "util/AppInfo.h"

#include <QLabel>

MwDesktop::MwDesktop(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(AppInfo::AppName());
    auto *label = new QLabel(QStringLiteral("%1 %2").arg(AppInfo::AppName(), AppInfo::Version()), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 720);
}
