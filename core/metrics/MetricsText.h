#pragma once

#include "MirroxCoreGlobal.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

#include <initializer_list>

// A page in Prometheus' text exposition format (version 0.0.4). Each family is opened once with its help and
// type, and its samples follow it; label values and help texts are escaped as the format asks.
class MIRROXCORE_EXPORT MetricsText
{
public:
    using Label = QPair<const char *, QString>;
    using Labels = QVector<Label>;

    void family(const char *name, const char *type, const char *help);
    void sample(const char *name, const Labels &labels, double value);
    // The labels, then more of them: for the many samples of a family that share the first ones.
    void sample(const char *name, const Labels &labels, std::initializer_list<Label> more, double value);
    // A histogram's samples: its buckets (cumulative counts at each bound, then +Inf), sum and count.
    void histogram(const char *name, const Labels &labels, const QVector<double> &bounds,
                   const QVector<quint64> &cumulative, quint64 count, double sum);

    QByteArray text() const { return m_text; }

    // Numbers as Prometheus reads them: integers without a decimal point, +Inf, -Inf, NaN.
    static QByteArray Number(double value);
    static QByteArray EscapedLabelValue(const QString &value);

private:
    void sample(const QByteArray &name, const Labels &labels, const QByteArray &value);
    void appendLabel(const Label &label);
    void appendNumber(double value);

    QByteArray m_text;
};
