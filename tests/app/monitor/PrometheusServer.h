#pragma once

#include "ReservedPort.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

// A GET through the event loop; empty on any failure.
QByteArray fetch(const QUrl &url, int *status = nullptr);

// A Prometheus server of its own, on the loopback, scraping its targets every second unless told otherwise.
class PrometheusServer
{
public:
    ~PrometheusServer();

    bool start(const QString &dir, const QString &target, const QString &interval = QStringLiteral("1s"))
    {
        return start(dir, QStringList{target}, interval);
    }
    bool start(const QString &dir, const QStringList &targets, const QString &interval = QStringLiteral("1s"));
    bool isReady() const;
    // The value of an instant query with one result; NaN when it has none.
    double query(const QString &expression) const;
    QString log() { return QString::fromUtf8(m_process.readAll()); }

private:
    QProcess m_process;
    ReservedPort m_reserved;
    quint16 m_port = 0;
};
