#pragma once

#include "params/SlotManager.h"
#include "records/CoreManager.h"
#include "util/IniSettings.h"
#include "messages/MessageHandler.h"

#include <QTemporaryDir>

#include <memory>

// A core manager with the objects it is handed, its settings in a folder of its own.
struct CoreManagerFixture
{
    CoreManagerFixture()
        : settings(std::make_unique<IniSettings>(dir.path(), QStringLiteral("config.ini")))
        , slotManager(std::make_unique<SlotManager>())
        , messages(std::make_unique<MessageHandler>())
        , manager(std::make_unique<CoreManager>(slotManager.get(), nullptr, messages.get(), settings.get()))
    {
    }
    ~CoreManagerFixture() { manager.reset(); }

    QTemporaryDir dir;
    std::unique_ptr<IniSettings> settings;
    std::unique_ptr<SlotManager> slotManager;
    std::unique_ptr<MessageHandler> messages;
    std::unique_ptr<CoreManager> manager;
};
