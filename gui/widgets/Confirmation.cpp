#include "widgets/Confirmation.h"

#include <QMessageBox>

bool Confirm::askOperator(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
           == QMessageBox::Yes;
}
