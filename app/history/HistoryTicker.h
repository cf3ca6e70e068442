#pragma once

#include "history/HistoryTimeAxis.h"

#include <qcustomplot.h>

// The time axis of the history picture: ticks on round local times, as many as its width has room for.
class HistoryTicker : public QCPAxisTicker
{
public:
    void setPixels(int pixels) { m_pixels = pixels; }

protected:
    double getTickStep(const QCPRange &range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;

private:
    int m_pixels = 800;
    HistoryTimeAxis::Ticks m_ticks;
};
