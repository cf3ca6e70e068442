#pragma once

#include "util/AccessUtils.h"

#include <QString>

#include <memory>

class ApplicationObjects;
class QTabWidget;
class QTemporaryDir;
class UpsSimulator;

// The desktop program as an operator meets it: the English texts, the style, three listed units on the simulated
// bus (unit 2 with a fan fault, unit 3 losing its mains), connected and polled until every page has its data.
class DesktopSite
{
public:
    DesktopSite();
    ~DesktopSite();

    // False, with the reason in error, when the program or its data did not come up.
    bool start(QString *error);
    // True once the level is entered and the pages have followed it.
    bool setLevel(AccessLevel level);
    QTabWidget *tabs() const;

    ApplicationObjects *objects() const { return m_objects.get(); }

private:
    bool waitForData(QString *error);

    std::unique_ptr<UpsSimulator> m_simulator;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ApplicationObjects> m_objects;
};
