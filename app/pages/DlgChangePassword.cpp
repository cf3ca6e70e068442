/*
 * Asks for a new password for one access level and hands it to CoreManager. The level list is
 * filled from the operator's current level, and each choice in it decides through
 * showOldPasswordRow() whether the old password is asked too. accept() passes all fields to
 * changePassword(), whose answer either closes the dialog or appears in it as an error. The checks
 * themselves are left to CoreManager.
 */
#include "pages/DlgChangePassword.h"

#include "records/CoreManager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DlgChangePassword::DlgChangePassword(CoreManager *coreManager, QWidget *parent)
    : QDialog(parent)
    , m_coreManager(coreManager)
    , m_level(new QComboBox(this))
    , m_oldLabel(new QLabel(tr("Old password:"), this))
    , m_old(new QLineEdit(this))
    , m_new(new QLineEdit(this))
    , m_repeated(new QLineEdit(this))
    , m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("DlgChangePassword"));
    setWindowTitle(tr("Change password"));
    m_level->setObjectName(QStringLiteral("cbPasswordLevel"));
    m_old->setObjectName(QStringLiteral("edOldPassword"));
    m_new->setObjectName(QStringLiteral("edNewPassword"));
    m_repeated->setObjectName(QStringLiteral("edRepeatedPassword"));
    m_error->setObjectName(QStringLiteral("stPasswordError"));
    for (QLineEdit *edit : {m_old, m_new, m_repeated})
        edit->setEchoMode(QLineEdit::Password);
    const AccessLevel current = coreManager->accessLevel();
    // Offers just the levels numbered no higher than the current one. The level's number goes in
    // as item data, so chosenLevel() depends neither on the row nor on the translated text.
    for (AccessLevel level : {AccessLevel::Master, AccessLevel::Servicer}) {
        if (int(level) <= int(current))
            m_level->addItem(AccessUtils::ToString(level), int(level));
    }
    m_level->setCurrentIndex(m_level->findData(int(current)));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00020"));
    m_error->hide();

    auto *form = new QFormLayout;
    auto *levelLabel = new QLabel(tr("Password of:"), this);
    auto *newLabel = new QLabel(tr("New password:"), this);
    auto *repeatedLabel = new QLabel(tr("New password again:"), this);
    form->addRow(levelLabel, m_level);
    form->addRow(m_oldLabel, m_old);
    form->addRow(newLabel, m_new);
    form->addRow(repeatedLabel, m_repeated);
    // Buddies name the fields for a screen reader.
    levelLabel->setBuddy(m_level);
    m_oldLabel->setBuddy(m_old);
    newLabel->setBuddy(m_new);
    repeatedLabel->setBuddy(m_repeated);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Change password"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgChangePassword::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgChangePassword::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
    // Connected after the list is filled and its first choice set, so those changes do not run the
    // slot. The call below sets the first state instead.
    connect(m_level, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DlgChangePassword::showOldPasswordRow);
    showOldPasswordRow();
}

AccessLevel DlgChangePassword::chosenLevel() const
{
    return AccessLevel(m_level->currentData().toInt());
}

void DlgChangePassword::showOldPasswordRow()
{
    // The level's own password is asked only at that level: a Servicer sets the Master one without it.
    const bool asked = chosenLevel() == m_coreManager->accessLevel();
    m_oldLabel->setVisible(asked);
    m_old->setVisible(asked);
    (asked ? m_old : m_new)->setFocus();
}

void DlgChangePassword::accept()
{
    // An empty string means the password was changed; other text is the reason for refusal. The
    // two new entries are not compared here.
    const QString error = m_coreManager->changePassword(chosenLevel(), m_old->text(), m_new->text(),
                                                        m_repeated->text());
    if (error.isEmpty()) {
        // The base class must be named: a plain accept() would call this override again without
        // end.
        QDialog::accept();
        return;
    }
    m_error->setText(error);
    m_error->show();
    // Masked text cannot be corrected by eye, so all three fields are typed afresh, starting from
    // the first one shown.
    m_old->clear();
    m_new->clear();
    m_repeated->clear();
    (m_old->isVisible() ? m_old : m_new)->setFocus();
}
