<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en_US">
<context>
    <name>AccessUtils</name>
    <message>
        <location filename="../core/util/AccessUtils.cpp" line="51" />
        <source>User</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/util/AccessUtils.cpp" line="53" />
        <source>Master</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/util/AccessUtils.cpp" line="55" />
        <source>Servicer</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/util/AccessUtils.cpp" line="57" />
        <source>Unknown</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>AppInfo</name>
    <message>
        <location filename="../core/util/AppInfo.cpp" line="7" />
        <source>Vantrel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/util/AppInfo.cpp" line="12" />
        <source>Quorvel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/util/AppInfo.cpp" line="22" />
        <source>Copyright (C) 2024-2026 Quorvel. All rights reserved.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DlgAbout</name>
    <message>
        <location filename="../core/widgets/DlgAbout.ui" line="26" />
        <source>About...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/widgets/DlgAbout.ui" line="67" />
        <source>System name</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/widgets/DlgAbout.ui" line="79" />
        <source>Program name</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/widgets/DlgAbout.ui" line="105" />
        <source>Version</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/widgets/DlgAbout.ui" line="115" />
        <source>1.0</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/widgets/DlgAbout.ui" line="140" />
        <source>Rights notice</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/widgets/DlgAbout.ui" line="165" />
        <source>Close</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MessageHandler</name>
    <message>
        <location filename="../core/widgets/MessageHandler.cpp" line="14" />
        <source>Disconnected</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../core/util/Utils.cpp" line="13" />
        <source>You should connect before you can use this option.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SlotManager</name>
    <message>
        <location filename="../core/params/SlotManager.cpp" line="42" />
        <location filename="../core/params/SlotManager.cpp" line="291" />
        <location filename="../core/params/SlotManager.cpp" line="336" />
        <source>Range [%1, %2]</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/params/SlotManager.cpp" line="43" />
        <source>Value %1 is out of range [%2, %3]</source>
        <translation type="unfinished" />
    </message>
</context>
</TS>