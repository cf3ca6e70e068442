/*
 * Works out the whole tick set in getTickStep and keeps it in m_ticks, where the labels and the
 * tick vector are read from; QCustomPlot therefore has to ask for the step first, as its tick
 * generation does.
 */
#include "history/HistoryTicker.h"

#include <QDateTime>

double HistoryTicker::getTickStep(const QCPRange &range)
{
    // Widened to whole seconds: 10.4 to 19.2 becomes 10 to 20.
    m_ticks = HistoryTimeAxis::For(qint64(std::floor(range.lower)), qint64(std::ceil(range.upper)), m_pixels);
    return double(qMax<qint64>(1, m_ticks.step));
}

int HistoryTicker::getSubTickCount(double tickStep)
{
    Q_UNUSED(tickStep)
    return 0;
}

QString HistoryTicker::getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision)
{
    Q_UNUSED(locale)
    Q_UNUSED(formatChar)
    Q_UNUSED(precision)
    return QDateTime::fromSecsSinceEpoch(qint64(tick)).toString(m_ticks.format);
}

QVector<double> HistoryTicker::createTickVector(double tickStep, const QCPRange &range)
{
    Q_UNUSED(tickStep)
    Q_UNUSED(range)
    QVector<double> ticks;
    ticks.reserve(m_ticks.times.size());
    for (qint64 time : m_ticks.times)
        ticks.append(double(time));
    return ticks;
}
