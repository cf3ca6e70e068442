#include "PrometheusServer.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QtGlobal>

#include <memory>

QByteArray fetch(const QUrl &url, int *status)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(10000);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

PrometheusServer::~PrometheusServer()
{
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(3000);
}

bool PrometheusServer::start(const QString &dir, const QStringList &targets, const QString &interval)
{
    m_port = m_reserved.port();
    QFile config(dir + QStringLiteral("/prometheus.yml"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("global:\n  scrape_interval: %2\n  scrape_timeout: %2\n"
                                "scrape_configs:\n  - job_name: vantrel\n    static_configs:\n"
                                "      - targets: ['%1']\n")
                     .arg(targets.join(QStringLiteral("', '")), interval)
                     .toUtf8());
    config.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("prometheus"),
                    {QStringLiteral("--config.file=%1").arg(config.fileName()),
                     QStringLiteral("--storage.tsdb.path=%1/prometheus-data").arg(dir),
                     QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_port),
                     QStringLiteral("--log.level=warn")});
    return m_process.waitForStarted(10000);
}

bool PrometheusServer::isReady() const
{
    int status = 0;
    fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/-/ready").arg(m_port)), &status);
    return status == 200;
}

double PrometheusServer::query(const QString &expression) const
{
    QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(m_port));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("query"), QString::fromLatin1(QUrl::toPercentEncoding(expression)));
    url.setQuery(query);
    const QJsonArray result =
        QJsonDocument::fromJson(fetch(url)).object().value("data").toObject().value("result").toArray();
    if (result.size() != 1)
        return qQNaN();
    return result.first().toObject().value("value").toArray().at(1).toString().toDouble();
}
