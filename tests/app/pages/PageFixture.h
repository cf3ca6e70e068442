#pragma once

#include "records/CoreManagerFixture.h"

#include "async/Token.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "hub/ConnectionHub.h"
#include "hub/FakeModule.h"
#include "modbus/KeyUtils.h"
#include "params/MappedParameter.h"
#include "params/TimeManager.h"

#include <QCoreApplication>

#include <memory>

// One listed device at address 1, current, behind a module that keeps what it is handed, for a page built by
// make().
struct PageFixture
{
    PageFixture()
        : core(std::make_unique<CoreManagerFixture>())
        , module(std::make_unique<FakeModule>())
        , hub(std::make_unique<ConnectionHub>())
    {
        hub->registerConnectionModule(0, module.get());
        devices = std::make_unique<DeviceModel>(hub.get(), core->slotManager.get(), core->messages.get(),
                                                core->settings.get());
        devices->addDevice(1, QStringLiteral("A"));
        devices->setCurrentAddress(1);
        time = std::make_unique<TimeManager>(hub.get(), devices.get());
        statuses = std::make_unique<UnitStatusBoard>(hub.get(), core->slotManager.get(), time.get());
        devices->followStatuses(statuses.get());
        hub->openConnection(0, Token::Empty());
    }
    ~PageFixture()
    {
        statuses.reset();
        time.reset();
        devices.reset();
        hub.reset();
        module.reset();
    }

    // A connected page whose device answers: its ping and its state.
    template <typename Page>
    std::unique_ptr<Page> make()
    {
        return makeWith<Page>(hub.get());
    }
    // The same, for a page that sends through first instead of the hub.
    template <typename Page, typename First>
    std::unique_ptr<Page> makeWith(First *first)
    {
        auto page = std::make_unique<Page>(first, core->slotManager.get(), devices.get(), time.get(),
                                           core->manager.get());
        QVariantMap attributes;
        page->onConnect(&attributes);
        answering();
        return page;
    }

    // Ends what the fake bus kept and lets every callback run, so that no token or pool outlives the test;
    // called while the page is still there, as the callbacks reach its widgets.
    void finishPending()
    {
        module->failUnfinished();
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The unit answers its ping and reads as online, its monitor without alarms.
    void answering(int address = 1)
    {
        answer(Keys::Ping, QByteArray("ok"), address);
        statuses->onPingEnded(address, true);
        answer(Keys::MonitorAlarm, 0u, address);
        answer(Keys::ControllerState, 4u, address);
    }
    // The unit has not answered for as many ticks as make it silent.
    void silence(int address = 1)
    {
        for (int tick = 0; tick < UnitStatusBoard::SilentTicks; ++tick) {
            devices->deviceParameters(address, {Keys::Ping}).first()->setErrorOccurred(-1, QStringLiteral("timeout"));
            statuses->onPingEnded(address, false);
        }
    }
    // Each answer ends a reading of the unit, as the polling's end does.
    void answer(unsigned long key, const QVariant &value, int address = 1)
    {
        devices->deviceParameters(address, {key}).first()->setValue(value);
        statuses->takeReading(address);
    }

    std::unique_ptr<CoreManagerFixture> core;
    std::unique_ptr<FakeModule> module;
    std::unique_ptr<ConnectionHub> hub;
    std::unique_ptr<DeviceModel> devices;
    std::unique_ptr<TimeManager> time;
    // The units' statuses, made from what a test answers.
    std::unique_ptr<UnitStatusBoard> statuses;
};
