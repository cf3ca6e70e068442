#pragma once

#include "records/CoreManagerFixture.h"

#include "async/Token.h"
#include "devices/DeviceModel.h"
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
        hub->openConnection(0, Token::Empty());
        devices = std::make_unique<DeviceModel>(hub.get(), core->slotManager.get(), core->messages.get(),
                                                core->settings.get());
        devices->addDevice(1, QStringLiteral("A"));
        devices->setCurrentAddress(1);
        time = std::make_unique<TimeManager>(hub.get(), devices.get());
    }
    ~PageFixture()
    {
        time.reset();
        devices.reset();
        hub.reset();
        module.reset();
    }

    // A connected page whose device has answered its ping.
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
        answer(Keys::Ping, QByteArray("ok"));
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

    void answer(unsigned long key, const QVariant &value)
    {
        devices->deviceParameters(1, {key}).first()->setValue(value);
    }

    std::unique_ptr<CoreManagerFixture> core;
    std::unique_ptr<FakeModule> module;
    std::unique_ptr<ConnectionHub> hub;
    std::unique_ptr<DeviceModel> devices;
    std::unique_ptr<TimeManager> time;
};
