#pragma once

#include <QObject>

class CoreManager;

// Tells the access levels that the operator is at the desk: any key, click or wheel in any window of the
// program counts.
class ActivityWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ActivityWatcher(CoreManager *coreManager, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CoreManager *m_coreManager;
};
