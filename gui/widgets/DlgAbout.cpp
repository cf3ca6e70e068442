#include "widgets/DlgAbout.h"

#include "ui_DlgAbout.h"
#include "util/AppInfo.h"
#include "util/IniSettings.h"

#include <QUrl>

DlgAbout::DlgAbout(QWidget *parent, const QString &siteAddress)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::DlgAbout>())
{
    m_ui->setupUi(this);
    m_ui->stTitle->setText(AppInfo::AppName());
    m_ui->stName->setText(AppInfo::ExeName());
    // The program's name once: the command's name only where it differs (another language's title).
    m_ui->stName->setVisible(AppInfo::ExeName() != AppInfo::AppName());
    m_ui->stVersion->setText(AppInfo::Version());
    m_ui->stRights->setText(AppInfo::Rights());

    const QString site = siteAddress.trimmed();
    if (site.isEmpty()) {
        m_ui->linkSite->hide();
    } else {
        const QUrl url = QUrl::fromUserInput(site);
        m_ui->linkSite->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                    .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), site.toHtmlEscaped()));
    }
    connect(m_ui->btClose, &QPushButton::clicked, this, &QDialog::accept);
}

DlgAbout::~DlgAbout() = default;

QString DlgAbout::SiteAddress(const IniSettings &settings)
{
    return settings.getValue(QStringLiteral("About"), QStringLiteral("Site"), QString()).toString();
}
