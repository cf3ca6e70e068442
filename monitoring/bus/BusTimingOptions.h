#pragma once

#include "modbus/BusTiming.h"

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QList>

class QCommandLineParser;

// The bus timing options both programs take (--reply-wait, --request-gap, --retries); each given one
// overrides the settings file's value for this run.
class BusTimingOptions
{
    Q_DECLARE_TR_FUNCTIONS(BusTimingOptions)

public:
    BusTimingOptions();

    void addTo(QCommandLineParser &parser) const;
    // Applies the options given to timing; false with a sentence for the operator when one is out of range.
    bool apply(const QCommandLineParser &parser, BusTiming *timing, QString *error) const;

private:
    QCommandLineOption m_replyWait;
    QCommandLineOption m_requestGap;
    QCommandLineOption m_retries;
};
