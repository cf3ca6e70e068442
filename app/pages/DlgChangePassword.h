#pragma once

#include "util/AccessUtils.h"

#include <QDialog>

class CoreManager;
class QComboBox;
class QLabel;
class QLineEdit;

// Sets a raised level's password from the program: the levels the current one may change, the old password
// where that level's own is asked, the new one twice. It stays open with the reason when the change is refused.
class DlgChangePassword : public QDialog
{
    Q_OBJECT

public:
    DlgChangePassword(CoreManager *coreManager, QWidget *parent = nullptr);

    void accept() override;

private:
    AccessLevel chosenLevel() const;
    void showOldPasswordRow();

    CoreManager *m_coreManager;
    QComboBox *m_level;
    QLabel *m_oldLabel;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_repeated;
    QLabel *m_error;
};
