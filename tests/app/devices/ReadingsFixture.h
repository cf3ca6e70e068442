#pragma once

#include "pages/PageFixture.h"

#include "devices/UnitStatusBoard.h"

#include <memory>

// The statuses of the listed units, as the services that serve them to other programs see them: unit 1 ("A")
// behind the page fixture's fake bus, the default low-battery thresholds, a polling tick of a minute so that
// what a test answers stays fresh while it runs. Each answer ends a reading, as the polling's end does.
struct ReadingsFixture
{
    ReadingsFixture()
        : page(std::make_unique<PageFixture>())
        , statuses(page->statuses.get())
    {
    }

    // The readings hear the connection open, as at start; the hub ends the close first.
    void start()
    {
        page->hub->closeConnection(Token::Empty());
        QCoreApplication::sendPostedEvents();
        page->hub->openConnection(0, Token::Empty());
        page->time->start(60000);
    }
    // Before the services built on the readings go.
    void stop()
    {
        page->time->stop();
        page->finishPending();
    }

    void answer(int address, unsigned long key, const QVariant &value)
    {
        page->devices->deviceParameters(address, {key}).first()->setValue(value);
        statuses->takeReading(address);
    }
    // The read of the key failed, and the reading it was part of ended.
    void fail(int address, unsigned long key)
    {
        page->devices->deviceParameters(address, {key}).first()->setErrorOccurred(1, QStringLiteral("timeout"));
        statuses->takeReading(address);
    }
    // Every measurement and state of a unit in a given controller state with given UPS alarms.
    void answerAll(int address, uint state = 4, quint64 upsAlarms = 0)
    {
        const QVector<QPair<unsigned long, QVariant>> values = {
            {Keys::InVoltageA, 230.4}, {Keys::InVoltageB, 229.0}, {Keys::InVoltageC, 231.6},
            {Keys::OutVoltageA, 230.0}, {Keys::OutVoltageB, 230.1}, {Keys::OutVoltageC, 229.9},
            {Keys::OutFrequency, 50.0}, {Keys::OutLoadA, 42}, {Keys::OutLoadB, 37}, {Keys::OutLoadC, 5},
            {Keys::PositiveVoltage, 6.8}, {Keys::NegativeVoltage, 6.7}, {Keys::ChargeLevel, 80},
            {Keys::BackupTime, 30}, {Keys::UpsState, quint64(0)}, {Keys::UpsAlarm, upsAlarms},
            {Keys::MonitorAlarm, 0u}, {Keys::ControllerState, state}};
        for (const auto &value : values)
            page->devices->deviceParameters(address, {value.first}).first()->setValue(value.second);
        statuses->takeReading(address);
    }

    std::unique_ptr<PageFixture> page;
    UnitStatusBoard *statuses;
};
