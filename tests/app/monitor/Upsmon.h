#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// upsmon watching units ("ups3@127.0.0.1:3493") as a secondary logged in as "mon" (password "monpw"), with its
// files in a folder of the test; its shutdown command makes a flag file. Its debug output (level 2) tells each
// poll it judged. Stopped with everything it started when it goes out of scope.
class Upsmon
{
public:
    // NUT's upsmon itself, not Debian's wrapper; empty when it is not installed.
    static QString Program();

    Upsmon(const QString &dir, const QString &program, const QStringList &units, const QString &extraConfig = QString());
    ~Upsmon();
    Upsmon(const Upsmon &) = delete;
    Upsmon &operator=(const Upsmon &) = delete;

    QString shutdownFlag() const { return m_dir + QStringLiteral("/shutdown-ran"); }
    bool start();
    bool said(const char *text);
    const QByteArray &log() const { return m_log; }

private:
    QString m_dir;
    QString m_program;
    QStringList m_units;
    QString m_extra;
    QProcess m_process;
    qint64 m_group = 0;
    QByteArray m_log;
};
