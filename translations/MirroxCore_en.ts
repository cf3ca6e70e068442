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
        <location filename="../gui/widgets/DlgAbout.ui" line="26" />
        <source>About...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../gui/widgets/DlgAbout.ui" line="67" />
        <source>System name</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../gui/widgets/DlgAbout.ui" line="79" />
        <source>Program name</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../gui/widgets/DlgAbout.ui" line="105" />
        <source>Version</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../gui/widgets/DlgAbout.ui" line="115" />
        <source>1.0</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../gui/widgets/DlgAbout.ui" line="140" />
        <source>Rights notice</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../gui/widgets/DlgAbout.ui" line="165" />
        <source>Close</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>IniSettings</name>
    <message>
        <location filename="../core/util/IniSettings.cpp" line="40" />
        <source>it cannot be opened: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/util/IniSettings.cpp" line="48" />
        <source>it is not a settings file in the INI format</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MessageHandler</name>
    <message>
        <location filename="../core/messages/MessageHandler.cpp" line="9" />
        <source>Disconnected</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MetricsServer</name>
    <message>
        <location filename="../core/metrics/MetricsServer.cpp" line="147" />
        <location filename="../core/metrics/MetricsServer.cpp" line="153" />
        <source>Metrics server cannot listen on %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/metrics/MetricsServer.cpp" line="175" />
        <source>Metrics server cannot listen on %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ModbusTcpServer</name>
    <message>
        <location filename="../core/modbus/ModbusTcpServer.cpp" line="96" />
        <source>Modbus TCP server: cannot listen on %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/modbus/ModbusTcpServer.cpp" line="95" />
        <source>Modbus TCP server: %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ModbusTlsFront</name>
    <message>
        <location filename="../core/modbus/ModbusTlsFront.cpp" line="89" />
        <source>Modbus TCP server: cannot listen on %1 with TLS: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/modbus/ModbusTlsFront.cpp" line="135" />
        <source>no TLS handshake within %1 s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/modbus/ModbusTlsFront.cpp" line="140" />
        <source>TLS refused</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/modbus/ModbusTlsFront.cpp" line="152" />
        <source>no client certificate</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NetEndpoint</name>
    <message>
        <location filename="../core/util/NetEndpoint.cpp" line="11" />
        <source>"%1" has no closing bracket.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/util/NetEndpoint.cpp" line="18" />
        <source>"%1" is not an address and port.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/util/NetEndpoint.cpp" line="31" />
        <source>"%1" is not an IP address.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/util/NetEndpoint.cpp" line="39" />
        <source>"%1" is not a port number.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NutAuthGuard</name>
    <message>
        <location filename="../core/nut/NutAuthGuard.cpp" line="136" />
        <source>(not a user name)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutAuthGuard.cpp" line="138" />
        <source>Network UPS Tools login as "%1" from %2 refused: %3 failures within a minute</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutAuthGuard.cpp" line="141" />
        <source>Network UPS Tools login as "%1" from %2 refused: wrong user name or password</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../core/nut/NutAuthGuard.cpp" line="144" />
        <source> (%n more refused since the last report)</source>
        <translation>
            <numerusform> (%n more refused since the last report)</numerusform>
            <numerusform> (%n more refused since the last report)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NutServer</name>
    <message>
        <location filename="../core/nut/NutServer.cpp" line="51" />
        <source>Network UPS Tools server cannot listen on %1: %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NutSession</name>
    <message>
        <location filename="../core/nut/NutSession.cpp" line="426" />
        <source>Network UPS Tools: forced shutdown of %1 set by %2 from %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutSession.cpp" line="458" />
        <source>%1 on %2 by %3 from %4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutSession.cpp" line="459" />
        <source>%1 %2 on %3 by %4 from %5</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutSession.cpp" line="468" />
        <source>Network UPS Tools: %1 done</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutSession.cpp" line="470" />
        <source>Network UPS Tools: %1 failed: %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NutTls</name>
    <message>
        <location filename="../core/nut/NutTls.cpp" line="19" />
        <source>TLS is not available: the system's TLS library (OpenSSL) could not be loaded.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutTls.cpp" line="24" />
        <source>The certificate file %1 cannot be read: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutTls.cpp" line="29" />
        <source>The certificate file %1 holds no PEM certificate.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutTls.cpp" line="35" />
        <source>The certificate in %1 is valid from %2 to %3 only.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutTls.cpp" line="42" />
        <source>The key file %1 is readable by every user; make it readable by this program's user only (chmod 600 or 640).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutTls.cpp" line="49" />
        <source>The key file %1 cannot be read: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutTls.cpp" line="61" />
        <source>The key in %1 is protected by a passphrase; store it without one, readable by this program's user only.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutTls.cpp" line="64" />
        <source>The key file %1 holds no PEM private key.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutTls.cpp" line="76" />
        <source>The certificate %1 and the key %2 cannot serve TLS: %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutTls.cpp" line="130" />
        <source>no handshake within 5 s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../core/nut/NutTls.cpp" line="134" />
        <source>the handshake did not end</source>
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
        <location filename="../gui/widgets/WidgetBinding.cpp" line="44" />
        <source>Range [%1, %2]</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../gui/widgets/WidgetBinding.cpp" line="51" />
        <source>Value %1 is out of range [%2, %3]</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SnmpSubagent</name>
    <message>
        <location filename="../core/snmp/SnmpSubagent.cpp" line="355" />
        <source>An SNMP subagent already ran in this program.</source>
        <translation type="unfinished" />
    </message>
</context>
</TS>