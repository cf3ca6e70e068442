#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QDialog>

#include <memory>

class IniSettings;

namespace Ui {
class DlgAbout;
}

// The "About..." dialog: logo, names, version, the maker's site and the rights notice.
class MIRROXWIDGETS_EXPORT DlgAbout : public QDialog
{
    Q_OBJECT

public:
    // siteAddress comes from the deployment's settings; empty hides the link.
    explicit DlgAbout(QWidget *parent = nullptr, const QString &siteAddress = QString());
    ~DlgAbout() override;

    // The deployment's site address: group "About", key "Site".
    static QString SiteAddress(const IniSettings &settings);

private:
    std::unique_ptr<Ui::DlgAbout> m_ui;
};
