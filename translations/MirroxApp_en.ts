<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en_US">
<context>
    <name>AlarmListModel</name>
    <message>
        <location filename="../monitoring/records/AlarmListModel.cpp" line="52" />
        <source>Battery monitor: %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>AlertPolicy</name>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="36" />
        <source>not answering</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="38" />
        <source>no answer since %1 (%n s)</source>
        <translation>
            <numerusform>no answer since %1 (%n s)</numerusform>
            <numerusform>no answer since %1 (%n s)</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="54" />
        <source>running on battery</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="56" />
        <source>no longer on battery</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="63" />
        <source>mains lost</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="65" />
        <source>mains back</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="71" />
        <source>alarm %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="74" />
        <source>monitor alarm %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="84" />
        <source>charge %1 %</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="86" />
        <source>back-up time %1 min</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="88" />
        <source>battery low (%1)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="90" />
        <source>battery no longer low</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="110" />
        <source>battery health %1 % (± %2), under 80 %: replace the battery</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="113" />
        <source>battery health %1 % (± %2), predicted under 80 % by %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="157" />
        <source>%1 (during a planned battery test)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="173" />
        <source>%1 (%2): %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="48" />
        <source>answering again</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="125" />
        <source>the bus's port is lost</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="127" />
        <source>the bus's port is back</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="166" />
        <source>Bus %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/AlertPolicy.cpp" line="171" />
        <source>%1 (address %2): %3</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>BatteryTestScheduler</name>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="38" />
        <source>Battery tests: %1=%2 is not a number from %3 to %4; %5 is used.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="142" />
        <source>Battery tests: the group name "%1" is not one (letters, digits, - and _); the group is left out.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="152" />
        <source>Battery tests: %1 in group %2 is not a listed unit; it is left out.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="160" />
        <source>Battery tests: unit %1 is in more than one group; only its first is kept.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="175" />
        <source>Battery tests: the schedule "%1" of group %2 is not understood (say, "monthly on tuesday at 10" or "every 2 weeks on sunday at 3"); the group is not tested.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="223" />
        <source>the unit did not end its test</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="235" />
        <source>the program was not running at its time (%1)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="259" />
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="288" />
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="414" />
        <source>another command to the unit is under way</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="275" />
        <source>Scheduled battery tests of group %1 done; the next on %2.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="306" />
        <source>Scheduled battery test of unit %1: %2.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="333" />
        <source>Scheduled battery test of unit %1 skipped: %2.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="362" />
        <source>its test %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="371" />
        <source>the unit did not take the next test</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="385" />
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="422" />
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="423" />
        <source>the unit did not take the test</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="392" />
        <source>a deep discharge of it is under way</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="397" />
        <source>its last deep discharge was on %1; the next may be made from %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="426" />
        <source>Deep discharge of unit %1 begun: tests back to back down to %2 % charge.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="449" />
        <source>Deep discharge of unit %1 done.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="451" />
        <source>Deep discharge of unit %1 ended early: %2.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/BatteryTestScheduler.cpp" line="517" />
        <source>The battery test schedule's state was not written to %1: %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>BusAddress</name>
    <message>
        <location filename="../monitoring/modbus/BusAddress.cpp" line="28" />
        <source>"%1" is not a port name: use a device path, tcp://HOST:PORT, modbus-tcp://HOST[:PORT] or modbus-tls://HOST[:PORT].</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/BusAddress.cpp" line="41" />
        <source>"%1" is not a Modbus TCP address: use modbus-tcp://HOST[:PORT].</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/BusAddress.cpp" line="44" />
        <source>"%1" is not a Modbus TLS address: use modbus-tls://HOST[:PORT].</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/BusAddress.cpp" line="46" />
        <source>"%1" is not an address of RTU over TCP: use tcp://HOST:PORT.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>BusCapacity</name>
    <message>
        <location filename="../monitoring/bus/BusCapacity.cpp" line="124" />
        <source>The units on %1 fit the polling interval again: a round takes %2 s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/bus/BusCapacity.cpp" line="128" />
        <source>The bus %1 is full: %2 units take %3 s a round, longer than readings stay fresh (%4 s); states and alarms are read first, measurements as time allows and missing while stale</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/bus/BusCapacity.cpp" line="130" />
        <source>The bus %1 is full: %2 units take %3 s a round, longer than the %4 s polling interval; states and alarms are read first</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/bus/BusCapacity.cpp" line="140" />
        <source>. %1 Bd or a polling interval of %2 s would fit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/bus/BusCapacity.cpp" line="142" />
        <source>. A polling interval of %1 s, or fewer units on this bus, would fit</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>BusTiming</name>
    <message>
        <location filename="../monitoring/modbus/BusTiming.cpp" line="36" />
        <source>Reply wait "%1" in the settings file is not %2 to %3 ms; %4 ms on a serial port and %5 ms over the network are used.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/BusTiming.cpp" line="45" />
        <source>Gap between requests "%1" in the settings file is not 0 to %2 ms; none is used.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/BusTiming.cpp" line="50" />
        <source>Retries "%1" in the settings file are not 0 to %2; a failed read is not retried.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/BusTiming.cpp" line="70" />
        <source>The reply wait is %1 to %2 ms.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/BusTiming.cpp" line="72" />
        <source>The gap between requests is 0 to %1 ms.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/BusTiming.cpp" line="74" />
        <source>Retries are 0 to %1.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>BusTimingOptions</name>
    <message>
        <location filename="../monitoring/bus/BusTimingOptions.cpp" line="7" />
        <source>Milliseconds a reply is waited for (%1-%2; default %3 on a serial port, %4 over the network).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/bus/BusTimingOptions.cpp" line="14" />
        <source>Milliseconds of quiet on the bus before each request (0-%1, default 0).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/bus/BusTimingOptions.cpp" line="18" />
        <source>How often a failed read is tried again (0-%1, default 0); writes are never repeated.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/bus/BusTimingOptions.cpp" line="40" />
        <source>--%1 "%2" is not %3 to %4.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="16" />
        <source>Shows this help and exits.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="18" />
        <source>Prints the version and exits.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="20" />
        <source>Reads a new password for the access level (master or servicer) from standard input, stores its digest in the settings file and exits.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="26" />
        <source>Puts the port into the port box and selects it: a serial port, tcp://HOST:PORT, modbus-tcp://HOST[:PORT] or modbus-tls://HOST[:PORT] (with the client certificate of the settings' ModbusTls group).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="32" />
        <source>Connects at start, as the Connect button does.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="34" />
        <source>Starts in the tray without showing the window, and keeps monitoring when the window is closed.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="38" />
        <source>Writes the Modbus trace to standard error (the default, except with --tray).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="42" />
        <source>Writes no Modbus trace (the default with --tray).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="45" />
        <source>The folder of the settings file and the logs, e.g. one written by vantrel-monitor.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="50" />
        <source>Reads a new password for this Network UPS Tools user from standard input, stores its digest in the settings file and exits.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="56" />
        <source>Serves the units to Network UPS Tools clients on this address and port (e.g. 127.0.0.1:3493); may be given more than once.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="61" />
        <source>Serves Prometheus metrics at /metrics on this address and port (e.g. 127.0.0.1:9873); may be given more than once.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="67" />
        <source>Watches and configures UPS units on a Modbus RTU serial bus.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="148" />
        <source>Unknown access level "%1": use master or servicer.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="157" />
        <source>New %1 password: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="166" />
        <source>The password could not be stored in %1.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/CommandLine.cpp" line="171" />
        <source>The %1 password was stored.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>CommandRunner</name>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="43" />
        <source>inverter on</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="45" />
        <source>inverter off</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="47" />
        <source>battery test start (%1 s)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="49" />
        <source>battery test stop</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="51" />
        <source>working mode "%1"</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="53" />
        <source>settings</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="69" />
        <source>settings %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="121" />
        <source>%1 (Network UPS Tools user %2 at %3)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="123" />
        <source>%1 (Modbus TLS certificate %2 at %3)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="125" />
        <source>%1 (battery test schedule)</source>
        <translation type="unfinished">%1 (battery test schedule)</translation>
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="180" />
        <source>%1: %2 sent</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="211" />
        <source>%1 not written (those before it were): %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="303" />
        <source>%1: %2 written</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="305" />
        <source>%1: %2 carried out</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="308" />
        <source>%1: %2 not carried out: the unit did not change within %3 s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/CommandRunner.cpp" line="313" />
        <source>%1: %2 refused: %3</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>CoreManager</name>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="73" />
        <source>Idle time "%1" of the access levels in the settings file is not a number of seconds up to a day; %2 minutes are used</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="83" />
        <source>Logging period "%1" in the settings file is not one offered; every minute is used</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="89" />
        <source>No room kept for records at the stop (%1): %2</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../monitoring/records/CoreManager.cpp" line="132" />
        <source>%n event record(s)</source>
        <translation>
            <numerusform>%n event record</numerusform>
            <numerusform>%n event records</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="132" />
        <source> and </source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../monitoring/records/CoreManager.cpp" line="133" />
        <source>%n parameter row(s)</source>
        <translation>
            <numerusform>%n parameter row</numerusform>
            <numerusform>%n parameter rows</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="135" />
        <source>%1 left by the last stop written to the logs</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="137" />
        <source>%1 left by the last stop wait to be written</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="189" />
        <source>Access level changed to %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="202" />
        <source>%1 level not entered: no password is set for it. Set one with "Vantrel --data-dir %2 --set-password %3" and try again.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="209" />
        <source>%1 level not entered: wrong password</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../monitoring/records/CoreManager.cpp" line="261" />
        <source>%1 level left after %n minute(s) without use: the access level is User</source>
        <translation>
            <numerusform>%1 level left after %n minute without use: the access level is User</numerusform>
            <numerusform>%1 level left after %n minutes without use: the access level is User</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="274" />
        <source>the User level has no password</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="276" />
        <source>only the %1 level or above may change it</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="278" />
        <source>the old password is wrong</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="280" />
        <source>the new password is empty</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="282" />
        <source>the two new passwords differ</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="284" />
        <source>it could not be stored in %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="286" />
        <source>%1 password not changed: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="291" />
        <source>The %1 password was changed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="341" />
        <source>%1 is too large; the event log's tail is read instead</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="350" />
        <source>%1 cannot be read; the event log's tail is read instead</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="423" />
        <source>Event log baseline not written: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="534" />
        <source>Event log: the names of network clients not written: %1</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../monitoring/records/CoreManager.cpp" line="590" />
        <source>Event log: %n record(s) lost while the file could not be written</source>
        <translation>
            <numerusform>Event log: %n record lost while the file could not be written</numerusform>
            <numerusform>Event log: %n records lost while the file could not be written</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../monitoring/records/CoreManager.cpp" line="592" />
        <source>Parameter log: %n record(s) lost while the file could not be written</source>
        <translation>
            <numerusform>Parameter log: %n record lost while the file could not be written</numerusform>
            <numerusform>Parameter log: %n records lost while the file could not be written</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="602" />
        <source>Event log not written: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/CoreManager.cpp" line="603" />
        <source>Parameter log not written: %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>CoreObjects</name>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="66" />
        <source>The settings file %1 cannot be read (%2) nor put aside; the program starts with default settings and may write over it.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="70" />
        <source>The settings file %1 cannot be read (%2); it is kept as %3 and the program starts with default settings.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="113" />
        <source>Back-off ceiling "%1" in the settings file is not %2 to %3 s; %4 s is used.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="207" />
        <source>Modbus TCP server: a TLS client from %1 was refused: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="243" />
        <location filename="../monitoring/startup/CoreObjects.cpp" line="271" />
        <source>Network UPS Tools server: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="244" />
        <location filename="../monitoring/startup/CoreObjects.cpp" line="274" />
        <source>The Network UPS Tools server is not running.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="254" />
        <source>NutServer/IdleTimeout = "%1" in the settings file is not %2–%3 seconds; %4 is used</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="288" />
        <source>RequireTls is set, but no Certificate and Key are.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="294" />
        <source>TLS needs both Certificate and Key to be set.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="331" />
        <source>Metrics server: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="334" />
        <source>The metrics server is not running.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="356" />
        <source>ModbusServer/%1 = "%2" in the settings file is not %3 to %4; %5 is used.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="370" />
        <location filename="../monitoring/startup/CoreObjects.cpp" line="427" />
        <source>Modbus TCP server: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="373" />
        <source>The Modbus TCP server is not running.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="417" />
        <location filename="../monitoring/startup/CoreObjects.cpp" line="430" />
        <source>Modbus TCP server: %1; no TLS is served.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="388" />
        <source>TLS needs Certificate, Key and CaCertificates set</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="397" />
        <source>no certificate in %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="431" />
        <source>TLS listens nowhere</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="478" />
        <source>%1/Roles: "%2" is not ROLE=User, Master or Servicer; ignored.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="505" />
        <source>SNMP: ping interval "%1" in the settings file is not %2 to %3 s; %4 s is used.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="522" />
        <source>SNMP: context prefix "%1" in the settings file is not up to %2 letters, digits, "-", "_" and "."; none is used.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="529" />
        <source>SNMP: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="536" />
        <source>SNMP: serving UPS-MIB through the master agent at %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="542" />
        <source>SNMP: lost the master agent at %1; trying again every %2 s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="544" />
        <source>SNMP: no master agent at %1; trying again every %2 s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="559" />
        <source>context %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="560" />
        <source>contexts %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="565" />
        <source>SNMP: the master agent at %1 refused %2: another subagent serves them (give each service its own Snmp/ContextPrefix); asked again every %3 s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="576" />
        <source>SNMP: serving %1 now that the other subagent left</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../monitoring/startup/CoreObjects.cpp" line="676" />
        <source>%n event record(s)</source>
        <translation>
            <numerusform>%n event record</numerusform>
            <numerusform>%n event records</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="677" />
        <source> and </source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../monitoring/startup/CoreObjects.cpp" line="678" />
        <source>%n parameter row(s)</source>
        <translation>
            <numerusform>%n parameter row</numerusform>
            <numerusform>%n parameter rows</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="680" />
        <source>%1 could not be written at the stop (%2); kept in %3, they are written at the next start</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/CoreObjects.cpp" line="684" />
        <source>%1 could not be written at the stop (%2); %3 of them are lost</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Device</name>
    <message>
        <location filename="../monitoring/devices/Device.cpp" line="37" />
        <source>%1, alarm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/Device.cpp" line="40" />
        <source>Unknown</source>
        <translation type="unfinished">Unknown</translation>
    </message>
    <message>
        <location filename="../monitoring/devices/Device.cpp" line="49" />
        <source>Unit %1 %2: %3</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DeviceIdentity</name>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="67" />
        <source>Manufacturer</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="69" />
        <source>Model</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="71" />
        <source>Serial number</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="73" />
        <source>Location</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="75" />
        <source>Batteries installed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="77" />
        <source>Attached devices</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="86" />
        <source>%1 is longer than %2 characters.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="89" />
        <source>%1 holds a character that cannot be shown.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="94" />
        <source>%1 "%2" is not a date written as YYYY-MM-DD.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="130" />
        <source>serial %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="139" />
        <source>%1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceIdentity.cpp" line="154" />
        <source>Device %1: %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DeviceModel</name>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="69" />
        <source>Grey lamp: not answering</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="71" />
        <source>Red lamp: alarm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="72" />
        <source>Green lamp: no alarm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="72" />
        <source>Red lamp: output off</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="127" />
        <source>Battery health %1 % (± %2)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="131" />
        <source>Predicted under 80 % by %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="133" />
        <source>Battery health not known yet</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="136" />
        <source>Next battery test %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="235" />
        <source>%1 (address %2)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="242" />
        <source>No device selected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="245" />
        <source>Device: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="246" />
        <source>%1 — %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="335" />
        <source>"%1" (not an address from %2 to %3)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="339" />
        <source>%1 (listed before)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="346" />
        <source>"%1" (no name follows it)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="371" />
        <source>Left out of the settings file's device identities: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/DeviceModel.cpp" line="374" />
        <source>Devices left out of the settings file's list: %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DischargeRecorder</name>
    <message>
        <location filename="../monitoring/battery/DischargeRecorder.cpp" line="115" />
        <source>Discharge of unit %1 not recorded in %2: %3</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DlgChangePassword</name>
    <message>
        <location filename="../app/pages/DlgChangePassword.cpp" line="17" />
        <source>Old password:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/DlgChangePassword.cpp" line="24" />
        <location filename="../app/pages/DlgChangePassword.cpp" line="56" />
        <source>Change password</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/DlgChangePassword.cpp" line="43" />
        <source>Password of:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/DlgChangePassword.cpp" line="44" />
        <source>New password:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/DlgChangePassword.cpp" line="45" />
        <source>New password again:</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DlgDeviceIdentity</name>
    <message>
        <location filename="../app/devices/DlgDeviceIdentity.ui" line="5" />
        <source>Device identity</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/DlgDeviceIdentity.ui" line="14" />
        <source>&amp;Manufacturer</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/DlgDeviceIdentity.ui" line="16" />
        <source>M&amp;odel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/DlgDeviceIdentity.ui" line="18" />
        <source>&amp;Serial number</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/DlgDeviceIdentity.ui" line="20" />
        <source>&amp;Location</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/DlgDeviceIdentity.ui" line="22" />
        <source>&amp;Batteries installed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/DlgDeviceIdentity.ui" line="23" />
        <source>YYYY-MM-DD</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/DlgDeviceIdentity.ui" line="24" />
        <source>A&amp;ttached devices</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/DlgDeviceIdentity.ui" line="25" />
        <source>what the unit supplies</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/DlgDeviceIdentity.cpp" line="12" />
        <source>What you know of %1. It is served to Network UPS Tools clients, in the metrics and over SNMP; leave a field empty when you do not know it.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>EventLogRecord</name>
    <message>
        <location filename="../monitoring/records/EventLogRecord.cpp" line="46" />
        <source>Unknown</source>
        <translation type="unfinished">Unknown</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventLogClients.cpp" line="25" />
        <source>%1 at %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>HistoryPlot</name>
    <message>
        <location filename="../app/history/HistoryPlot.cpp" line="50" />
        <source>History picture</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/history/HistoryPlot.cpp" line="314" />
        <source>%1: %2, %3</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../app/history/HistoryPlot.cpp" line="320" />
        <source>and %n more</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../app/history/HistoryPlot.cpp" line="347" />
        <source>Choose a name ending in .png, .pdf or .svg.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/history/HistoryPlot.cpp" line="384" />
        <source>The picture could not be drawn into the file.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>HistoryRange</name>
    <message>
        <location filename="../monitoring/history/HistoryRange.cpp" line="15" />
        <source>Last hour</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/history/HistoryRange.cpp" line="17" />
        <source>Last 24 hours</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/history/HistoryRange.cpp" line="19" />
        <source>Last 7 days</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/history/HistoryRange.cpp" line="21" />
        <source>Last month</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/history/HistoryRange.cpp" line="23" />
        <source>Last year</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/history/HistoryRange.cpp" line="25" />
        <source>Whole log</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/history/HistoryRange.cpp" line="27" />
        <source>Dates...</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>LogExport</name>
    <message>
        <location filename="../monitoring/records/LogExport.cpp" line="52" />
        <source>the log file was shortened by another program while it was exported</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/LogExport.cpp" line="54" />
        <source>the export stopped</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>LogFile</name>
    <message>
        <location filename="../monitoring/records/LogFile.cpp" line="63" />
        <source>the file ended early</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/LogFile.cpp" line="70" />
        <source>reading was stopped</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/LogFile.cpp" line="133" />
        <source>the disk took only part of it</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>LogFileReader</name>
    <message>
        <location filename="../monitoring/records/LogFileReader.cpp" line="24" />
        <source>not a regular file</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>LogUtils</name>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="8" />
        <source>CS_Initialization</source>
        <translation>Initialization</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="9" />
        <source>CS_Waiting</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="10" />
        <source>CS_NoOutput</source>
        <translation>No output</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="11" />
        <source>CS_Bypass</source>
        <translation>Bypass</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="12" />
        <source>CS_Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="13" />
        <source>CS_AccMode</source>
        <translation>Battery mode</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="14" />
        <source>CS_AccTest</source>
        <translation>Battery test</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="15" />
        <source>CS_StartInvertor</source>
        <translation>Inverter starting</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="16" />
        <source>CS_PowerSavingMode</source>
        <translation>Power saving mode</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="17" />
        <source>CS_EmergencyPowerOff</source>
        <translation>Emergency power off</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="18" />
        <source>CS_ServiceBypass</source>
        <translation>Service bypass</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="19" />
        <source>CS_Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="20" />
        <source>US_PowerSavingMode</source>
        <translation>Power saving mode</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="21" />
        <source>US_LoadBusSyncActive</source>
        <translation>Load bus synchronization active</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="22" />
        <source>US_ParallelInBypass</source>
        <translation>Parallel system in bypass</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="23" />
        <source>US_UpsBypassDueOverload</source>
        <translation>UPS on bypass due to overload</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="24" />
        <source>US_UpsShutdownDueOverload</source>
        <translation>UPS shut down due to overload</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="25" />
        <source>US_TransferTimeout</source>
        <translation>Transfer timeout</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="26" />
        <source>US_ChangeMasterUps</source>
        <translation>Primary UPS changed</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="27" />
        <source>US_InvertorInvalidDueOverload</source>
        <translation>Inverter unavailable due to overload</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="28" />
        <source>US_EmergencyPowerOff</source>
        <translation>Emergency power off</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="29" />
        <source>US_InvertorOffDueOverload</source>
        <translation>Inverter off due to overload</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="30" />
        <source>US_InvertorOffDuePowerOff</source>
        <translation>Inverter off due to power off</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="31" />
        <source>US_IntervalTransferIncoming</source>
        <translation>Interval transfer incoming</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="32" />
        <source>US_UpsSupplyPowerBypass</source>
        <translation>Load supplied by bypass</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="33" />
        <source>US_UpsSupplyPowerInvertor</source>
        <translation>Load supplied by inverter</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="34" />
        <source>US_InvertorOnOffStatus1</source>
        <translation>Inverter on/off status 1</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="35" />
        <source>US_InvertorOnOffStatus2</source>
        <translation>Inverter on/off status 2</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="36" />
        <source>US_OutsideOutputSwitch</source>
        <translation>Outside output switch</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="37" />
        <source>US_ExternalBypassSwitch</source>
        <translation>External bypass switch</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="38" />
        <source>US_ManualBypassSwitch</source>
        <translation>Manual bypass switch</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="39" />
        <source>US_OutputSwitch</source>
        <translation>Output switch</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="40" />
        <source>US_BypassSwitch</source>
        <translation>Bypass switch</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="41" />
        <source>US_NegativeBoostCharge</source>
        <translation>Negative boost charge</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="42" />
        <source>US_PositiveBoostCharge</source>
        <translation>Positive boost charge</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="43" />
        <source>US_BatteryCharge</source>
        <translation>Battery charge</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="44" />
        <source>US_BatteryTest</source>
        <translation>Battery test</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="45" />
        <source>US_InputSupplyPowerMode</source>
        <translation>Input power supply mode</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="46" />
        <source>US_InputSupplyPowerStatus</source>
        <translation>Input power supply status</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="47" />
        <source>US_RectifierOverCurrent</source>
        <translation>Rectifier overcurrent</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="48" />
        <source>US_EmergencyPowerOffActive</source>
        <translation>Emergency power off active</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="49" />
        <source>US_RectifierStatus</source>
        <translation>Rectifier status</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="50" />
        <source>US_InputSwitch</source>
        <translation>Input switch</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="51" />
        <source>UA_DcBusVoltAbnormal</source>
        <translation>DC bus voltage abnormal</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="52" />
        <source>UA_FeedbackProtection</source>
        <translation>Feedback protection</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="53" />
        <source>UA_BypassOverCurrent</source>
        <translation>Bypass overcurrent</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="54" />
        <source>UA_DcComponentOverlimit</source>
        <translation>DC component over limit</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="55" />
        <source>UA_ParallelOverload</source>
        <translation>Parallel overload</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="56" />
        <source>UA_Overload</source>
        <translation>Overload</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="57" />
        <source>UA_InvertorInvalid</source>
        <translation>Inverter unavailable</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="58" />
        <source>UA_InitFault</source>
        <translation>Initialization fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="59" />
        <source>UA_LoadBusNotSync</source>
        <translation>Load bus not synchronized</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="60" />
        <source>UA_ParallelRelayFault</source>
        <translation>Parallel relay fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="61" />
        <source>UA_CableConnectionError</source>
        <translation>Cable connection error</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="62" />
        <source>UA_FuseBroken</source>
        <translation>Fuse blown</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="63" />
        <source>UA_IgbtOverCurrent</source>
        <translation>IGBT overcurrent</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="64" />
        <source>UA_BypassNotAvailable</source>
        <translation>Bypass not available</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="65" />
        <source>UA_BypassUnableToTrace</source>
        <translation>Bypass cannot be tracked</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="66" />
        <source>UA_SystemNotSync</source>
        <translation>System not synchronized</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="67" />
        <source>UA_BypassSiteWiringFault</source>
        <translation>Bypass site wiring fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="68" />
        <source>UA_ParallelLoadSharingFault</source>
        <translation>Parallel load sharing fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="69" />
        <source>UA_CanCommunicationFault</source>
        <translation>CAN communication fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="70" />
        <source>UA_BypassThyristorBroken</source>
        <translation>Bypass thyristor open</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="71" />
        <source>UA_BypassThyristorShorted</source>
        <translation>Bypass thyristor shorted</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="72" />
        <source>UA_InvertorThyristorBroken</source>
        <translation>Inverter thyristor open</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="73" />
        <source>UA_InvertorThyristorShorted</source>
        <translation>Inverter thyristor shorted</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="74" />
        <source>UA_InvertorIgbtBridgeShorted</source>
        <translation>Inverter IGBT bridge shorted</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="75" />
        <source>UA_InvertorFault</source>
        <translation>Inverter fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="76" />
        <source>UA_MainsVoltAbnormal</source>
        <translation>Mains voltage abnormal</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="77" />
        <source>UA_MainsFreqAbnormal</source>
        <translation>Mains frequency abnormal</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="78" />
        <source>UA_BatteryLowPrewarning</source>
        <translation>Battery low pre-warning</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="79" />
        <source>UA_BatteryOverVoltage</source>
        <translation>Battery overvoltage</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="80" />
        <source>UA_BatteryUnderVoltage</source>
        <translation>Battery undervoltage</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="81" />
        <source>UA_PositiveBatteryChargerFault</source>
        <translation>Positive battery charger fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="82" />
        <source>UA_NegativeBatteryChargerFault</source>
        <translation>Negative battery charger fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="83" />
        <source>UA_NoBattery</source>
        <translation>No battery</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="84" />
        <source>UA_BatteryReverse</source>
        <translation>Battery polarity reversed</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="85" />
        <source>UA_InputNeutralLineMissing</source>
        <translation>Input neutral line missing</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="86" />
        <source>UA_SoftStartFailed</source>
        <translation>Soft start failed</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="87" />
        <source>UA_MainsSiteWiringFault</source>
        <translation>Mains site wiring fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="88" />
        <source>UA_DcBusUnbalance</source>
        <translation>DC bus unbalanced</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="89" />
        <source>UA_DcBusBelowVoltage</source>
        <translation>DC bus undervoltage</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="90" />
        <source>UA_DcBusOverVoltage</source>
        <translation>DC bus overvoltage</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="91" />
        <source>UA_FanPowerFault</source>
        <translation>Fan power fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="92" />
        <source>UA_FanFault</source>
        <translation>Fan fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="93" />
        <source>UA_ChargeThyristorFault</source>
        <translation>Charge thyristor fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="94" />
        <source>UA_DischargeThyristorFault</source>
        <translation>Discharge thyristor fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="95" />
        <source>UA_InputThyristorFault</source>
        <translation>Input thyristor fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="96" />
        <source>UA_AuxiliaryPower2Fault</source>
        <translation>Auxiliary power 2 fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="97" />
        <source>UA_AuxiliaryPower1Fault</source>
        <translation>Auxiliary power 1 fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="98" />
        <source>UA_RectifierOverCurrent</source>
        <translation>Rectifier overcurrent</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="99" />
        <source>UA_InvertorOverTemperature</source>
        <translation>Inverter overtemperature</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="100" />
        <source>UA_RectifierOverTemperature</source>
        <translation>Rectifier overtemperature</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="101" />
        <source>UA_RectifierFault</source>
        <translation>Rectifier fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="102" />
        <source>MS_SupportCalculated</source>
        <translation>Support calculated</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="103" />
        <source>MS_ChargeRateCalculated</source>
        <translation>Charge rate calculated</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="104" />
        <source>MS_SequenceCodeUnregistered</source>
        <translation>Sequence code unregistered</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="105" />
        <source>MS_BatteryMonitorConnected</source>
        <translation>Battery monitor connected</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="106" />
        <source>MS_ThunderProtect</source>
        <translation>Lightning protection</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="107" />
        <source>MS_TimeToBatteryTesting</source>
        <translation>Battery test due</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="108" />
        <source>MS_TimeToTurnOff</source>
        <translation>Time to turn off</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="109" />
        <source>MS_TimeToTurnOn</source>
        <translation>Time to turn on</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="110" />
        <source>MS_ShutdownDueBatteryLowCharge</source>
        <translation>Shutdown due to low battery charge</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="111" />
        <source>MS_Dynamotor</source>
        <translation>Generator</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="112" />
        <source>MA_OverMaintenanceTime</source>
        <translation>Maintenance overdue</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="113" />
        <source>MA_MachineTypeSettingFault</source>
        <translation>Model setting fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="114" />
        <source>MA_SmogAlarm</source>
        <translation>Smoke alarm</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="115" />
        <source>MA_FireAlarm</source>
        <translation>Fire alarm</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="116" />
        <source>MA_BatteryUnderVoltage</source>
        <translation>Battery undervoltage</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="117" />
        <source>MA_BatteryOverVoltage</source>
        <translation>Battery overvoltage</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="118" />
        <source>MA_BatteryOverTemperature</source>
        <translation>Battery overtemperature</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="119" />
        <source>MA_BatteryFault</source>
        <translation>Battery fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="120" />
        <source>PG_ProgramStarted</source>
        <translation>Program started</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="121" />
        <source>PG_ProgramStopped</source>
        <translation>Program stopped</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="122" />
        <source>PG_PortLost</source>
        <translation>Port lost</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="123" />
        <source>PG_PortRestored</source>
        <translation>Port restored</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="124" />
        <source>CMD_InvertorTurnOn</source>
        <translation>Command: inverter on</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="125" />
        <source>CMD_InvertorTurnOff</source>
        <translation>Command: inverter off</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="126" />
        <source>CMD_BatteryTestStart</source>
        <translation>Command: start battery test</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="127" />
        <source>CMD_BatteryTestStop</source>
        <translation>Command: stop battery test</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="128" />
        <source>CMD_WorkingMode</source>
        <translation>Command: working mode</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="129" />
        <source>CMD_SettingsUpload</source>
        <translation>Settings upload</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="130" />
        <source>BT_BatteryTestPassed</source>
        <translation>Battery test passed</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="131" />
        <source>BT_BatteryTestFailed</source>
        <translation>Battery test failed</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="132" />
        <source>BT_ScheduledTestSkipped</source>
        <translation>Scheduled test skipped</translation>
    </message>
    <message>
        <location filename="../monitoring/records/EventVocabulary.cpp" line="133" />
        <source>BT_BatteryVoltageDrop</source>
        <translation>Battery voltage drop</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="30" />
        <source>DateTime</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="31" />
        <source>DeviceAddress</source>
        <translation>Device address</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="32" />
        <source>LogEvent</source>
        <translation>Event</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="33" />
        <source>EventStatus</source>
        <translation>Status</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="37" />
        <source>DateTime</source>
        <comment>short</comment>
        <translation>Date and time</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="37" />
        <source>Address</source>
        <comment>short</comment>
        <translation>Address</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="38" />
        <source>InVoltA</source>
        <comment>short</comment>
        <translation>Input A, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="38" />
        <source>InVoltB</source>
        <comment>short</comment>
        <translation>Input B, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="39" />
        <source>InVoltC</source>
        <comment>short</comment>
        <translation>Input C, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="39" />
        <source>OutVoltA</source>
        <comment>short</comment>
        <translation>Output A, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="40" />
        <source>OutVoltB</source>
        <comment>short</comment>
        <translation>Output B, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="40" />
        <source>OutVoltC</source>
        <comment>short</comment>
        <translation>Output C, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="41" />
        <source>OutLoadA</source>
        <comment>short</comment>
        <translation>Load A, %</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="41" />
        <source>OutLoadB</source>
        <comment>short</comment>
        <translation>Load B, %</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="42" />
        <source>OutLoadC</source>
        <comment>short</comment>
        <translation>Load C, %</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="42" />
        <source>OutFreq</source>
        <comment>short</comment>
        <translation>Frequency, Hz</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="43" />
        <source>AccVolt</source>
        <comment>short</comment>
        <translation>Battery, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="43" />
        <source>ChrgLevel</source>
        <comment>short</comment>
        <translation>Charge, %</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="44" />
        <source>BackupTime</source>
        <comment>short</comment>
        <translation>Backup, min</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="48" />
        <source>DateTime</source>
        <comment>long</comment>
        <translation>Date and time</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="49" />
        <source>DeviceAddress</source>
        <comment>long</comment>
        <translation>Device address</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="50" />
        <source>InVoltageA, V</source>
        <comment>long</comment>
        <translation>Input voltage A, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="51" />
        <source>InVoltageB, V</source>
        <comment>long</comment>
        <translation>Input voltage B, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="52" />
        <source>InVoltageC, V</source>
        <comment>long</comment>
        <translation>Input voltage C, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="53" />
        <source>OutVoltageA, V</source>
        <comment>long</comment>
        <translation>Output voltage A, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="54" />
        <source>OutVoltageB, V</source>
        <comment>long</comment>
        <translation>Output voltage B, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="55" />
        <source>OutVoltageC, V</source>
        <comment>long</comment>
        <translation>Output voltage C, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="56" />
        <source>OutLoadA, %</source>
        <comment>long</comment>
        <translation>Output load A, %</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="57" />
        <source>OutLoadB, %</source>
        <comment>long</comment>
        <translation>Output load B, %</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="58" />
        <source>OutLoadC, %</source>
        <comment>long</comment>
        <translation>Output load C, %</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="59" />
        <source>OutFrequency, Hz</source>
        <comment>long</comment>
        <translation>Output frequency, Hz</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="60" />
        <source>AccVoltage, V</source>
        <comment>long</comment>
        <translation>Battery voltage, V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="61" />
        <source>ChargeLevel, %</source>
        <comment>long</comment>
        <translation>Charge level, %</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="62" />
        <source>BackupTime, minutes</source>
        <comment>long</comment>
        <translation>Backup time, minutes</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="69" />
        <location filename="../monitoring/records/LogUtils.cpp" line="103" />
        <location filename="../monitoring/records/LogUtils.cpp" line="115" />
        <location filename="../monitoring/records/LogUtils.cpp" line="143" />
        <location filename="../monitoring/records/LogUtils.cpp" line="188" />
        <location filename="../monitoring/records/LogUtils.cpp" line="197" />
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="111" />
        <source>Recover</source>
        <translation>Recovered</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="113" />
        <source>Occur</source>
        <translation>Occurred</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="131" />
        <source>Sent</source>
        <translation>Sent</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="134" />
        <source>Accepted</source>
        <translation>Accepted</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="134" />
        <source>Carried out</source>
        <translation>Carried out</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="137" />
        <source>Not carried out</source>
        <translation>Not carried out</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="140" />
        <source>Refused</source>
        <translation>Refused</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="147" />
        <source>%1 (Network UPS Tools user %2)</source>
        <translation>%1 (Network UPS Tools user %2)</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="149" />
        <source>%1 (Network UPS Tools client)</source>
        <translation>%1 (Network UPS Tools client)</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="151" />
        <source>%1 (Modbus TLS certificate %2)</source>
        <translation>%1 (Modbus TLS certificate %2)</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="153" />
        <source>%1 (Modbus TLS client)</source>
        <translation>%1 (Modbus TLS client)</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="155" />
        <source>%1 (battery test schedule)</source>
        <translation>%1 (battery test schedule)</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="158" />
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="169" />
        <source>Skipped: the unit did not answer</source>
        <translation>Skipped: the unit did not answer</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="171" />
        <source>Skipped: another unit of its group was testing</source>
        <translation>Skipped: another unit of its group was testing</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="173" />
        <source>Skipped: its charge was not known</source>
        <translation>Skipped: its charge was not known</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="175" />
        <source>Skipped: its charge was under 90 %</source>
        <translation>Skipped: its charge was under 90 %</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="177" />
        <source>Skipped: its mains were lost in the last 24 hours</source>
        <translation>Skipped: its mains were lost in the last 24 hours</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="179" />
        <source>Skipped: the program was not running at its time</source>
        <translation>Skipped: the program was not running at its time</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="181" />
        <source>Skipped: another command to the unit was under way</source>
        <translation>Skipped: another command to the unit was under way</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="183" />
        <source>Skipped</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="186" />
        <source>255 V or more</source>
        <translation>255 V or more</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="186" />
        <source>%1 V</source>
        <translation>%1 V</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="188" />
        <location filename="../monitoring/records/LogUtils.cpp" line="191" />
        <source>Occurred</source>
        <translation>Occurred</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="191" />
        <source>Entered</source>
        <translation>Entered</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="191" />
        <source>On</source>
        <translation>On</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="193" />
        <source>Left</source>
        <translation>Left</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="193" />
        <source>Cleared</source>
        <translation>Cleared</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="193" />
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="195" />
        <source>Found at start</source>
        <translation>Found at start</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="195" />
        <source>Active at start</source>
        <translation>Active at start</translation>
    </message>
    <message>
        <location filename="../monitoring/records/LogUtils.cpp" line="195" />
        <source>On at start</source>
        <translation>On at start</translation>
    </message>
</context>
<context>
    <name>MirroxEnums</name>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="12" />
        <source>Initialization</source>
        <translation>Initialization</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="12" />
        <source>Waiting</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="13" />
        <source>NoOutput</source>
        <translation>No output</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="13" />
        <source>Bypass</source>
        <translation>Bypass</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="14" />
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="14" />
        <source>AccMode</source>
        <translation>Battery mode</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="15" />
        <source>AccTest</source>
        <translation>Battery test</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="15" />
        <source>StartInvertor</source>
        <translation>Inverter starting</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="16" />
        <location filename="../monitoring/records/MirroxEnums.cpp" line="21" />
        <source>PowerSavingMode</source>
        <translation>Power saving mode</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="16" />
        <source>EmergencyPowerOff</source>
        <translation>Emergency power off</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="17" />
        <source>ServiceBypass</source>
        <translation>Service bypass</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="17" />
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="21" />
        <source>Single</source>
        <translation>Single</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="22" />
        <source>Primary</source>
        <translation>Primary</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="22" />
        <source>Secondary</source>
        <translation>Secondary</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="23" />
        <source>Parallel</source>
        <translation>Parallel</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="23" />
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="24" />
        <source>Service</source>
        <translation>Service</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="24" />
        <source>Training</source>
        <translation>Training</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="29" />
        <source>DcBusVoltAbnormal</source>
        <translation>DC bus voltage abnormal</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="30" />
        <source>FeedbackProtection</source>
        <translation>Feedback protection</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="31" />
        <source>BypassOverCurrent</source>
        <translation>Bypass overcurrent</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="32" />
        <source>DcComponentOverlimit</source>
        <translation>DC component over limit</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="33" />
        <source>ParallelOverload</source>
        <translation>Parallel overload</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="34" />
        <source>Overload</source>
        <translation>Overload</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="35" />
        <source>InvertorInvalid</source>
        <translation>Inverter unavailable</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="36" />
        <source>InitFault</source>
        <translation>Initialization fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="37" />
        <source>LoadBusNotSync</source>
        <translation>Load bus not synchronized</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="38" />
        <source>ParallelRelayFault</source>
        <translation>Parallel relay fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="39" />
        <source>CableConnectionError</source>
        <translation>Cable connection error</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="40" />
        <source>FuseBroken</source>
        <translation>Fuse blown</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="41" />
        <source>IgbtOverCurrent</source>
        <translation>IGBT overcurrent</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="42" />
        <source>BypassNotAvailable</source>
        <translation>Bypass not available</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="43" />
        <source>BypassUnableToTrace</source>
        <translation>Bypass cannot be tracked</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="44" />
        <source>SystemNotSync</source>
        <translation>System not synchronized</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="45" />
        <source>BypassSiteWiringFault</source>
        <translation>Bypass site wiring fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="46" />
        <source>ParallelLoadSharingFault</source>
        <translation>Parallel load sharing fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="47" />
        <source>CanCommunicationFault</source>
        <translation>CAN communication fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="48" />
        <source>BypassThyristorBroken</source>
        <translation>Bypass thyristor open</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="49" />
        <source>BypassThyristorShorted</source>
        <translation>Bypass thyristor shorted</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="50" />
        <source>InvertorThyristorBroken</source>
        <translation>Inverter thyristor open</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="51" />
        <source>InvertorThyristorShorted</source>
        <translation>Inverter thyristor shorted</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="52" />
        <source>InvertorIgbtBridgeShorted</source>
        <translation>Inverter IGBT bridge shorted</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="53" />
        <source>InvertorFault</source>
        <translation>Inverter fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="54" />
        <source>MainsVoltAbnormal</source>
        <translation>Mains voltage abnormal</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="55" />
        <source>MainsFreqAbnormal</source>
        <translation>Mains frequency abnormal</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="56" />
        <source>BatteryLowPrewarning</source>
        <translation>Battery low pre-warning</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="57" />
        <location filename="../monitoring/records/MirroxEnums.cpp" line="85" />
        <source>BatteryOverVoltage</source>
        <translation>Battery overvoltage</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="58" />
        <location filename="../monitoring/records/MirroxEnums.cpp" line="84" />
        <source>BatteryUnderVoltage</source>
        <translation>Battery undervoltage</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="59" />
        <source>PositiveBatteryChargerFault</source>
        <translation>Positive battery charger fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="60" />
        <source>NegativeBatteryChargerFault</source>
        <translation>Negative battery charger fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="61" />
        <source>NoBattery</source>
        <translation>No battery</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="62" />
        <source>BatteryReverse</source>
        <translation>Battery polarity reversed</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="63" />
        <source>InputNeutralLineMissing</source>
        <translation>Input neutral line missing</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="64" />
        <source>SoftStartFailed</source>
        <translation>Soft start failed</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="65" />
        <source>MainsSiteWiringFault</source>
        <translation>Mains site wiring fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="66" />
        <source>DcBusUnbalance</source>
        <translation>DC bus unbalanced</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="67" />
        <source>DcBusBelowVoltage</source>
        <translation>DC bus undervoltage</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="68" />
        <source>DcBusOverVoltage</source>
        <translation>DC bus overvoltage</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="69" />
        <source>FanPowerFault</source>
        <translation>Fan power fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="70" />
        <source>FanFault</source>
        <translation>Fan fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="71" />
        <source>ChargeThyristorFault</source>
        <translation>Charge thyristor fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="72" />
        <source>DischargeThyristorFault</source>
        <translation>Discharge thyristor fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="73" />
        <source>InputThyristorFault</source>
        <translation>Input thyristor fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="74" />
        <source>AuxiliaryPower2Fault</source>
        <translation>Auxiliary power 2 fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="75" />
        <source>AuxiliaryPower1Fault</source>
        <translation>Auxiliary power 1 fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="76" />
        <source>RectifierOverCurrent</source>
        <translation>Rectifier overcurrent</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="77" />
        <source>InvertorOverTemperature</source>
        <translation>Inverter overtemperature</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="78" />
        <source>RectifierOverTemperature</source>
        <translation>Rectifier overtemperature</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="79" />
        <source>RectifierFault</source>
        <translation>Rectifier fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="80" />
        <source>OverMaintenanceTime</source>
        <translation>Maintenance overdue</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="81" />
        <source>MachineTypeSettingFault</source>
        <translation>Model setting fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="82" />
        <source>SmogAlarm</source>
        <translation>Smoke alarm</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="83" />
        <source>FireAlarm</source>
        <translation>Fire alarm</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="86" />
        <source>BatteryOverTemperature</source>
        <translation>Battery overtemperature</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="87" />
        <source>BatteryFault</source>
        <translation>Battery fault</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="102" />
        <location filename="../monitoring/records/MirroxEnums.cpp" line="135" />
        <location filename="../monitoring/records/MirroxEnums.cpp" line="168" />
        <source>Unknown</source>
        <translation type="unfinished">Unknown</translation>
    </message>
    <message>
        <location filename="../monitoring/records/MirroxEnums.cpp" line="134" />
        <source>NoConnection</source>
        <translation>No connection</translation>
    </message>
</context>
<context>
    <name>ModbusDataBufferBase</name>
    <message>
        <location filename="../monitoring/modbus/ModbusDataBufferBase.cpp" line="73" />
        <location filename="../monitoring/modbus/ModbusModule.cpp" line="186" />
        <source>device #%1, %2: data did not update</source>
        <translation>device %1, %2: the data did not update</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusDataBufferBase.cpp" line="102" />
        <source>device #%1, %2: data expired</source>
        <translation>device %1, %2: the data is out of date</translation>
    </message>
</context>
<context>
    <name>ModbusModule</name>
    <message>
        <location filename="../monitoring/modbus/ModbusModule.cpp" line="173" />
        <location filename="../monitoring/modbus/ModbusModule.cpp" line="242" />
        <source>Wrong controllerParameter</source>
        <translation>Unknown device parameter</translation>
    </message>
</context>
<context>
    <name>ModbusWorker</name>
    <message>
        <location filename="../monitoring/modbus/ModbusReply.cpp" line="21" />
        <source>Server id mismatch error: request id %1, reply id %2</source>
        <translation>Reply from another unit: unit %1 was asked, unit %2 answered</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusReply.cpp" line="29" />
        <source>Control sum error</source>
        <translation>Checksum (CRC) error in the reply</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusReply.cpp" line="37" />
        <source>Controller returns error %1</source>
        <translation>The unit answered with an error: %1</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusReply.cpp" line="41" />
        <source>Function code mismatch error: request function %1, reply function %2</source>
        <translation>Reply to another function: function %1 was asked, function %2 answered</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusReply.cpp" line="49" />
        <source>Write echo mismatch error: request %1, reply %2</source>
        <translation>The unit confirmed another write: %1 was sent, %2 confirmed</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusReply.cpp" line="59" />
        <source>Byte count mismatch error: %1 bytes asked, reply with %2</source>
        <translation>Reply of the wrong length: %1 bytes asked, %2 received</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="193" />
        <source>verify connect content</source>
        <translation>check the connection settings</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="209" />
        <source>Wrong connectionType %1</source>
        <translation>Unknown connection type %1</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="242" />
        <source>Can't open %1 (%2), error %3 : %4</source>
        <translation>Can't open %1 (%2), error %3: %4</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="269" />
        <source>a client certificate is needed: set Certificate, Key and CaCertificates in the settings' ModbusTls group</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="410" />
        <source>nothing heard from %1 for %2 s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="448" />
        <source>Wrong connection type</source>
        <translation>Unknown connection type</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="494" />
        <source>Expired on write into device</source>
        <translation>Timed out while writing to the device</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="457" />
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="563" />
        <source>Expired on waiting answer from device</source>
        <translation>No answer from the device in time</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="549" />
        <source>the service does not let this program's certificate write it (its role allows fewer settings; exception 1)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="667" />
        <source>Modbus TCP header error: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="677" />
        <source>Transaction id mismatch error: request id %1, reply id %2</source>
        <translation>Reply to another transaction: transaction %1 was sent, %2 answered</translation>
    </message>
    <message>
        <location filename="../monitoring/modbus/ModbusWorker.cpp" line="684" />
        <source>Length field mismatch error: length %1, the reply calls for %2</source>
        <translation>Length field %1 does not match the reply, which holds %2</translation>
    </message>
</context>
<context>
    <name>MonitorCommandLine</name>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="34" />
        <source>Polls the UPS units listed in the settings file on a Modbus bus without a window (a serial port, or a gateway on the network): logs their events and measurements, and tells alerts on standard error and to the notify command.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="41" />
        <source>The bus's port: a serial port (e.g. /dev/ttyUSB0), tcp://HOST:PORT for RTU frames through a TCP connection (a transparent device server), modbus-tcp://HOST[:PORT] for a Modbus TCP gateway (default port 502), or modbus-tls://HOST[:PORT] for one with TLS (default port 802; the client certificate of the settings' ModbusTls group).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="47" />
        <source>A bus of a service that polls several, instead of --port: its name (letters, digits, "_" and "-"), its port as --port takes it and its baud rate, e.g. b1=modbus-tcp://10.0.1.11 or b2=/dev/ttyUSB0,19200. May be given more than once, and the settings file's group Buses lists them too. Each bus has its settings and logs in the folder of its name under the data folder; its units are named NAME-ups&lt;address&gt;.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="53" />
        <source>The bus's baud rate (default 9600); behind a gateway, the rate of the serial line beyond it.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="56" />
        <source>The folder of the settings file and the logs (default: the desktop program's data folder).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="58" />
        <source>The settings file (default: config.ini in the data folder).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="61" />
        <source>Lists the device at this address (1-247) in the settings file, with an optional name; may be given more than once. Without --port, the program exits after editing the list.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="65" />
        <source>Sets a part of a listed device's identity, served to Network UPS Tools clients, in the metrics and over SNMP: manufacturer, model, serial, location, attached-devices or battery-date (YYYY-MM-DD); an empty value removes it. May be given more than once. Without --port, the program exits after editing the list.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="70" />
        <source>Searches the bus at these addresses and lists every device that answers.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="72" />
        <source>Seconds between polling ticks (1-3600, default 5).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="75" />
        <source>Serves the units to Network UPS Tools clients on this address and port (e.g. 127.0.0.1:3493), instead of the settings file's NutServer/Listen; may be given more than once.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="79" />
        <source>Serves Prometheus metrics at /metrics on this address and port (e.g. 127.0.0.1:9873), instead of the settings file's Metrics/Listen; may be given more than once.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="83" />
        <source>Serves the units' registers to Modbus TCP clients (building management, SCADA, the desktop program) on this address and port (e.g. 127.0.0.1:1502), reads only, answered from the bus's readings, instead of the settings file's ModbusServer/Listen; on a site, BUS=ADDRESS:PORT for each bus. May be given more than once.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="89" />
        <source>Serves the units' UPS-MIB as an AgentX subagent of the SNMP agent listening on this socket (e.g. /var/agentx/master or tcp:localhost:705), instead of the settings file's Snmp/AgentXSocket.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="93" />
        <source>Reads a new password for this Network UPS Tools user from standard input, stores its digest in the settings file and exits.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="121" />
        <source>Unexpected argument "%1".</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="139" />
        <source>Baud rate "%1" is not a rate a serial port has.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="145" />
        <source>Interval "%1" is not a number of seconds from 1 to 3600.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="156" />
        <source>The settings file %1 cannot be read.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="163" />
        <source>Device "%1": the address must be a number from 1 to 247.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="173" />
        <source>Identity "%1": write it as ADDRESS:PART=VALUE, the address from 1 to 247.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="175" />
        <source>Identity "%1": the part is one of manufacturer, model, serial, location and battery-date.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="180" />
        <source>Identity "%1": %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="189" />
        <source>Search range "%1" is not FROM-TO with addresses from 1 to 247.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="198" />
        <source>--nut-listen: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="205" />
        <source>--metrics-listen: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="215" />
        <source>--modbus-listen: "%1" is not a bus name.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="217" />
        <source>--modbus-listen: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="222" />
        <source>--snmp-agentx: name the master agent's socket</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="226" />
        <source>"%1" is not a user name: use letters, digits, dots, dashes and underscores.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="237" />
        <source>Bus %1 is given twice.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="243" />
        <source>The settings file %1 lists buses: --port is for a service of one bus.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="245" />
        <source>Give either --port or --bus.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="248" />
        <source>The devices of a bus are listed in its own folder: use --data-dir %1/NAME with --add-device, --identity or --search.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="258" />
        <source>--modbus-listen: name the bus, as BUS=ADDRESS:PORT.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="261" />
        <source>--modbus-listen: there is no bus %1.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="266" />
        <source>--modbus-listen: a service of one bus takes ADDRESS:PORT, without a bus name.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorCommandLine.cpp" line="270" />
        <source>No port given: use --port NAME or --bus NAME=PORT.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MonitorService</name>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="89" />
        <source>%1; trying again every %2 s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="96" />
        <source>Connection to %1 lost; trying to reconnect</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="99" />
        <source>Connection to %1 restored</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="101" />
        <source>Connected to %1, but no device answers</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="104" />
        <source>Devices on %1 answer again</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="113" />
        <location filename="../monitoring/monitor/MonitorService.cpp" line="244" />
        <source>Device %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="115" />
        <source>Device %1 listed as "%2"</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="120" />
        <source>Device %1 is not listed: list it with --add-device before giving its identity</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="128" />
        <source>Device %1: %2 removed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="129" />
        <source>Device %1: %2 set to "%3"</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="143" />
        <source>Network UPS Tools server listening on %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="156" />
        <source>Metrics served at http://%1/metrics</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="182" />
        <source>Modbus TCP server listening on %1 (reads only)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="186" />
        <source>Modbus TCP server listening with TLS on %1 (reads only)</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../monitoring/monitor/MonitorService.cpp" line="228" />
        <source>Connected to %1 at %2 Bd; %n device(s) listed</source>
        <translation>
            <numerusform>Connected to %1 at %2 Bd; %n device listed</numerusform>
            <numerusform>Connected to %1 at %2 Bd; %n devices listed</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="246" />
        <source>Device %1 found and listed as "%2"</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../monitoring/monitor/MonitorService.cpp" line="250" />
        <source>Search of addresses %1-%2 ended: %n device(s) found</source>
        <translation>
            <numerusform>Search of addresses %1-%2 ended: %n device found</numerusform>
            <numerusform>Search of addresses %1-%2 ended: %n devices found</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="254" />
        <source>Searching addresses %1-%2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="264" />
        <source>Stopped polling %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/MonitorService.cpp" line="283" />
        <source>Bus %1: %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MwDesktop</name>
    <message>
        <location filename="../app/shell/MwDesktop.ui" line="18" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.ui" line="35" />
        <source>&lt;wdgConnection&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.ui" line="64" />
        <source>About...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.ui" line="71" />
        <source>Ends the program, its monitoring and its alerts (Ctrl+Q)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.ui" line="72" />
        <source>Quit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.ui" line="84" />
        <source>&lt;widgetBase&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.ui" line="89" />
        <source>&lt;wdgCoreState&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="59" />
        <source>Mi&amp;nimize</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="60" />
        <source>Ma&amp;ximize</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="61" />
        <source>&amp;Restore</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="62" />
        <source>&amp;Quit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="164" />
        <source>Closing the window stops monitoring the units, logging and alerts.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="166" />
        <location filename="../app/shell/MwDesktop.cpp" line="182" />
        <source>Stop monitoring and quit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="167" />
        <source>Keep monitoring in the tray</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="168" />
        <source>Keep monitoring, minimized</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="181" />
        <source>Quitting stops monitoring the units, logging and alerts.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="213" />
        <source>Still monitoring; Quit in this icon's menu ends the program.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="217" />
        <source>This desktop has no system tray: the window was minimized and monitoring goes on. Quit (Ctrl+Q) ends the program.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="66" />
        <source>Connection</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="398" />
        <source>Pages</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="513" />
        <source>Not connected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="515" />
        <source>Connected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="517" />
        <source>Connected, exchanging with the units</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/MwDesktop.cpp" line="519" />
        <source>Connection lost, trying to reconnect</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NotifyCommand</name>
    <message>
        <location filename="../monitoring/devices/NotifyCommand.cpp" line="75" />
        <source>Notify command "%1" has a quote that is not closed; it is not run</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/NotifyCommand.cpp" line="79" />
        <source>Notify command "%1" is empty</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/NotifyCommand.cpp" line="84" />
        <source>Notify command "%1" is not an absolute path; it is not run</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/NotifyCommand.cpp" line="88" />
        <source>Notify command "%1" is not an executable file; it is not run</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/NotifyCommand.cpp" line="118" />
        <source>Notify command %1 is too slow: alerts were not passed to it</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/NotifyCommand.cpp" line="153" />
        <source>it could not be started: %1</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../monitoring/devices/NotifyCommand.cpp" line="158" />
        <source>it did not end in %n second(s) and was stopped</source>
        <translation>
            <numerusform>it did not end in %n second and was stopped</numerusform>
            <numerusform>it did not end in %n seconds and was stopped</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../monitoring/devices/NotifyCommand.cpp" line="160" />
        <source>it crashed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/NotifyCommand.cpp" line="162" />
        <source>it exited with status %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/devices/NotifyCommand.cpp" line="194" />
        <source>Notify command %1 failed: %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NutDeviceSource</name>
    <message>
        <location filename="../monitoring/nut/NutDeviceSource.cpp" line="264" />
        <source>the test length is 1 to 100 seconds</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/nut/NutDeviceSource.cpp" line="269" />
        <source>%1 takes no parameter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/nut/NutDeviceSource.cpp" line="278" />
        <source>unknown command %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/nut/NutDeviceSource.cpp" line="282" />
        <source>no unit %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/nut/NutDeviceSource.cpp" line="293" />
        <source>another command to the unit is under way</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>NutUserSettings</name>
    <message>
        <location filename="../monitoring/nut/NutUserSettings.cpp" line="42" />
        <source>Network UPS Tools user "%1" left out: a name is letters, digits, dots, dashes and underscores.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/nut/NutUserSettings.cpp" line="50" />
        <source>Network UPS Tools user "%1" left out: no password.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/nut/NutUserSettings.cpp" line="64" />
        <source>Network UPS Tools user "%1": Upsmon is primary or secondary, not "%2"; the user may not log in.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ParameterLogModel</name>
    <message numerus="yes">
        <location filename="../monitoring/records/ParameterLogModel.cpp" line="115" />
        <source>The parameter log %1 was shortened by another program: %n row(s) beyond its new end are no longer shown</source>
        <translation>
            <numerusform>The parameter log %1 was shortened by another program: %n row beyond its new end are no longer shown</numerusform>
            <numerusform>The parameter log %1 was shortened by another program: %n rows beyond its new end are no longer shown</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../monitoring/records/ParameterLogModel.cpp" line="120" />
        <source>The parameter log %1 was replaced by another program; the rows shown are those of the new file</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/ParameterLogModel.cpp" line="123" />
        <source>The parameter log %1 was removed by another program; its rows are no longer shown, and logging goes on into a new file</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ParameterLogRecord</name>
    <message>
        <location filename="../monitoring/records/ParameterLogRecord.cpp" line="183" />
        <location filename="../monitoring/records/ParameterLogRecord.cpp" line="223" />
        <source>Unknown</source>
        <translation type="unfinished">Unknown</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <location filename="../monitoring/startup/PasswordPrompt.cpp" line="49" />
        <source>No password given; nothing was stored.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/PasswordPrompt.cpp" line="53" />
        <source>Repeat it: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/PasswordPrompt.cpp" line="55" />
        <source>The passwords differ; nothing was stored.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/PasswordPrompt.cpp" line="66" />
        <source>"%1" is not a user name: use letters, digits, dots, dashes and underscores.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/PasswordPrompt.cpp" line="75" />
        <source>New Network UPS Tools password of %1: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/PasswordPrompt.cpp" line="82" />
        <source>The password could not be stored in %1.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/startup/PasswordPrompt.cpp" line="87" />
        <source>The password of %1 was stored. Give the user a role (Users\%1\Upsmon) or instant commands (Users\%1\InstantCommands) in the NutServer group.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SerialPorts</name>
    <message>
        <location filename="../monitoring/modbus/SerialPorts.cpp" line="33" />
        <source>Your user may not use %1: add it to the group "%2" (sudo usermod -aG %2 $USER), then log out and in again.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SiteBuses</name>
    <message>
        <location filename="../monitoring/monitor/SiteBuses.cpp" line="44" />
        <source>Bus "%1": write it as NAME=PORT[,BAUD], the name up to %2 letters, digits, "_" and "-".</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/SiteBuses.cpp" line="56" />
        <source>Bus %1: baud rate "%2" is not a rate a serial port has.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/SiteBuses.cpp" line="64" />
        <source>Bus %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/SiteBuses.cpp" line="64" />
        <source>no port given.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/SiteBuses.cpp" line="90" />
        <source>In %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/SiteBuses.cpp" line="101" />
        <source>%1 buses listed; a service polls at most %2.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>TestSchedule</name>
    <message>
        <location filename="../monitoring/battery/TestSchedule.cpp" line="75" />
        <source>the unit does not answer</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/TestSchedule.cpp" line="77" />
        <source>another unit of its group is testing</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/TestSchedule.cpp" line="79" />
        <source>its charge is not known</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/TestSchedule.cpp" line="81" />
        <source>its charge is %1 %, under %2 %</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/battery/TestSchedule.cpp" line="83" />
        <source>its mains were lost in the last 24 hours</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>TrayNotifier</name>
    <message>
        <location filename="../app/shell/TrayNotifier.cpp" line="35" />
        <source>%1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/TrayNotifier.cpp" line="47" />
        <source>%1 at %2</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../app/shell/TrayNotifier.cpp" line="55" />
        <source>%1: the port is lost; %n device(s) not read</source>
        <translation>
            <numerusform>%1: the port is lost; %n device not read</numerusform>
            <numerusform>%1: the port is lost; %n devices not read</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../app/shell/TrayNotifier.cpp" line="57" />
        <source>%1: not connected; %n device(s)</source>
        <translation>
            <numerusform>%1: not connected; %n device</numerusform>
            <numerusform>%1: not connected; %n devices</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../app/shell/TrayNotifier.cpp" line="70" />
        <source>%1: %n device(s), %2 on battery, %3 with alarms</source>
        <translation>
            <numerusform>%1: %n device, %2 on battery, %3 with alarms</numerusform>
            <numerusform>%1: %n devices, %2 on battery, %3 with alarms</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../app/shell/TrayNotifier.cpp" line="75" />
        <source>, %n not answering</source>
        <translation>
            <numerusform>, %n not answering</numerusform>
            <numerusform>, %n not answering</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UnitStatusBoard</name>
    <message>
        <location filename="../monitoring/devices/UnitStatusBoard.cpp" line="26" />
        <source>Alert threshold %1/%2 = "%3" in the settings file is out of range; %4 is used</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>UpsMibSource</name>
    <message>
        <location filename="../monitoring/snmp/UpsMibSource.cpp" line="268" />
        <source>Battery test of %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/snmp/UpsMibSource.cpp" line="272" />
        <source>, battery fell %1 V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/snmp/UpsMibSource.cpp" line="308" />
        <source>Battery test in progress</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/snmp/UpsMibSource.cpp" line="317" />
        <source>Battery test stopped by a command</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/snmp/UpsMibSource.cpp" line="320" />
        <source>Battery test ended with an alarm</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/snmp/UpsMibSource.cpp" line="323" />
        <source>Battery test ended without an alarm</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WdgBattery</name>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="29" />
        <source>Outage</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="31" />
        <source>Operator's test</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="33" />
        <source>Scheduled test</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="35" />
        <location filename="../app/pages/WdgBattery.cpp" line="267" />
        <source>Deep discharge</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="62" />
        <source>Deep discharge...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="80" />
        <source>Battery health over time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="84" />
        <source>Health (%)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="98" />
        <source>Start</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="98" />
        <source>Cause</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="98" />
        <source>Depth</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="98" />
        <source>Minutes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="98" />
        <source>Capacity shown</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="98" />
        <source>Outcome</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="103" />
        <source>Discharges of the battery</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="149" />
        <source>A deep discharge needs the master's or servicer's access level</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="150" />
        <source>Tests back to back until the charge is low, to measure the battery's capacity</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="155" />
        <source>No unit chosen.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="164" />
        <source>Reading the discharge records...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="166" />
        <source>Health not known yet: %1 of the %2 discharges deeper than %3 % of charge it needs.</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../app/pages/WdgBattery.cpp" line="171" />
        <source>Health %1 % (± %2) from %n discharge(s).</source>
        <translation>
            <numerusform>Health %1 % (± %2) from %n discharge.</numerusform>
            <numerusform>Health %1 % (± %2) from %n discharges.</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="175" />
        <source>Under 80 %: the battery should be replaced.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="177" />
        <source>Predicted under 80 % by %1.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="179" />
        <source>Not falling.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="222" />
        <source>Battery tests %1 (group %2, %3 s each, one unit after another); the next on %4.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="228" />
        <source>No scheduled battery tests: they are off in the settings (group BatteryTests).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="230" />
        <source>This unit is in no group of the battery test schedule.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="234" />
        <source>No battery test recorded.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="236" />
        <source>Last test: %1, %2.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="238" />
        <source>The battery fell %1 V.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="251" />
        <source> (cut short)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="252" />
        <location filename="../app/pages/WdgBattery.cpp" line="254" />
        <source>%1 %</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="254" />
        <source>too shallow</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="268" />
        <source>Discharge the battery of %1 with tests back to back until its charge is low?

The unit keeps its load on the battery meanwhile, and has less reserve for an outage until it has recharged.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="275" />
        <source>Deep discharge of %1 begun.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBattery.cpp" line="277" />
        <source>Deep discharge of %1 not begun: %2.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WdgBusTiming</name>
    <message>
        <location filename="../app/pages/WdgBusTiming.ui" line="7" />
        <source>Bus timing</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBusTiming.ui" line="11" />
        <source>Reply wait, ms:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBusTiming.ui" line="23" />
        <source>Request gap, ms:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBusTiming.ui" line="35" />
        <source>Read retries:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBusTiming.ui" line="48" />
        <source>Apply</source>
        <translation>A&amp;pply</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgBusTiming.cpp" line="18" />
        <source>Default</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBusTiming.cpp" line="20" />
        <source>Default: %1 ms on a serial port, %2 ms over the network. Gateways add latency: allow for it here.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBusTiming.cpp" line="26" />
        <source>Quiet on the bus before each request; some gateways need 100 ms or more.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBusTiming.cpp" line="28" />
        <source>A read that failed is sent again this often; a write never is.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBusTiming.cpp" line="52" />
        <source>Bus timing saved; it is used from the next connection.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgBusTiming.cpp" line="53" />
        <source>Bus timing saved.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WdgCharts</name>
    <message>
        <location filename="../app/pages/WdgCharts.ui" line="6" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.ui" line="11" />
        <source>No device selected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.ui" line="18" />
        <source>Input voltage, V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.ui" line="27" />
        <location filename="../app/pages/WdgCharts.ui" line="72" />
        <source>Phase A</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.ui" line="37" />
        <location filename="../app/pages/WdgCharts.ui" line="82" />
        <source>Phase B</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.ui" line="47" />
        <location filename="../app/pages/WdgCharts.ui" line="92" />
        <source>Phase C</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.ui" line="63" />
        <source>Output voltage, V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.cpp" line="41" />
        <source>Input voltage chart</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.cpp" line="42" />
        <source>Output voltage chart</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.cpp" line="240" />
        <source>phase A</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.cpp" line="240" />
        <source>phase B</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.cpp" line="240" />
        <source>phase C</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.cpp" line="246" />
        <source>%1 %2 V</source>
        <translation type="unfinished">%1 V {1 %2 ?}</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.cpp" line="250" />
        <source>No values</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgCharts.cpp" line="251" />
        <source>Latest values at %1: %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WdgConnection</name>
    <message>
        <location filename="../app/shell/WdgConnection.ui" line="15" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.ui" line="26" />
        <source>COM/USB</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.ui" line="45" />
        <source>Update list</source>
        <translation>Update l&amp;ist</translation>
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.ui" line="50" />
        <source>Baud rate:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.ui" line="71" />
        <source>Show folder...</source>
        <translation>Show fol&amp;der...</translation>
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.ui" line="78" />
        <location filename="../app/shell/WdgConnection.cpp" line="101" />
        <location filename="../app/shell/WdgConnection.cpp" line="205" />
        <source>Connect</source>
        <translation>C&amp;onnect</translation>
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.cpp" line="103" />
        <location filename="../app/shell/WdgConnection.cpp" line="207" />
        <source>Disconnected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.cpp" line="76" />
        <source>Connection lost. Trying to reconnect...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.cpp" line="200" />
        <source>Connected to %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.cpp" line="183" />
        <location filename="../app/shell/WdgConnection.cpp" line="184" />
        <source>Connecting...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.cpp" line="86" />
        <source>Connected to %1 — no device answers</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.cpp" line="59" />
        <source>Ports</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.cpp" line="60" />
        <source>Port name</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.cpp" line="115" />
        <source>A serial port, or a gateway on the network: tcp://HOST:PORT for RTU over TCP, modbus-tcp://HOST[:PORT] for Modbus TCP, modbus-tls://HOST[:PORT] for Modbus TCP in TLS with a client certificate</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.cpp" line="191" />
        <location filename="../app/shell/WdgConnection.cpp" line="192" />
        <source>Disconnecting...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WdgConnection.cpp" line="198" />
        <source>Disconnect</source>
        <translation>Disc&amp;onnect</translation>
    </message>
</context>
<context>
    <name>WdgControl</name>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="6" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="11" />
        <source>No device selected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="20" />
        <source>Modules</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="24" />
        <source>Current working mode:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="30" />
        <source>TBD</source>
        <translation>Not read yet</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="35" />
        <source>Change to:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="48" />
        <location filename="../app/pages/WdgControl.cpp" line="173" />
        <source>Set working mode</source>
        <translation>Set working &amp;mode</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="58" />
        <source>Invertor</source>
        <translation>Inverter</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="62" />
        <source>Invertor state</source>
        <translation>Inverter state</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="75" />
        <location filename="../app/pages/WdgControl.cpp" line="68" />
        <location filename="../app/pages/WdgControl.cpp" line="231" />
        <source>Turn on/off invertor</source>
        <translation>&amp;Turn inverter on or off</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="85" />
        <source>Battery test</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="89" />
        <source>Duration, sec</source>
        <translation>Duration, s</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="104" />
        <location filename="../app/pages/WdgControl.cpp" line="160" />
        <source>Start battery test</source>
        <translation>Start &amp;battery test</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgControl.ui" line="109" />
        <location filename="../app/pages/WdgControl.cpp" line="116" />
        <source>No battery test in this run</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="34" />
        <source>Set the working mode of %1 to "%2"?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="41" />
        <source>Turn off the inverter of %1? Its load loses the inverter's supply.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="43" />
        <source>Turn on the inverter of %1?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="48" />
        <source>Stop the battery test of %1?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="52" />
        <source>Start a %1-second battery test on %2?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="160" />
        <source>Stop battery test</source>
        <translation>Stop &amp;battery test</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="132" />
        <source>No connection</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="26" />
        <source>Inverter lamp</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="118" />
        <source>Battery test under way since %1</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../app/pages/WdgControl.cpp" line="120" />
        <source>Last battery test (%1, %n s) passed: no alarm while it ran</source>
        <translation>
            <numerusform>Last battery test (%1, %n s) passed: no alarm while it ran</numerusform>
            <numerusform>Last battery test (%1, %n s) passed: no alarm while it ran</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../app/pages/WdgControl.cpp" line="122" />
        <source>Last battery test (%1, %n s) failed: %2</source>
        <translation>
            <numerusform>Last battery test (%1, %n s) failed: %2</numerusform>
            <numerusform>Last battery test (%1, %n s) failed: %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../app/pages/WdgControl.cpp" line="125" />
        <source>Last battery test (%1) stopped after %n s</source>
        <translation>
            <numerusform>Last battery test (%1) stopped after %n s</numerusform>
            <numerusform>Last battery test (%1) stopped after %n s</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="145" />
        <source>Grey: inverter off or not read</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="146" />
        <source>Red: inverter fault</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="147" />
        <source>Green: inverter on</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="159" />
        <source>Turn off invertor</source>
        <translation>&amp;Turn inverter off</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="159" />
        <source>Turn on invertor</source>
        <translation>&amp;Turn inverter on</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="162" />
        <source>Turning inverter on...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="164" />
        <source>Turning inverter off...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="166" />
        <source>Starting battery test...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="168" />
        <source>Stopping battery test...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="172" />
        <source>Setting...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgControl.cpp" line="207" />
        <source>Control</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WdgDevices</name>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="7" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="23" />
        <source>Search devices from</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="38" />
        <source>to</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="57" />
        <location filename="../app/devices/WdgDevices.cpp" line="223" />
        <source>Search</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="75" />
        <source>Address</source>
        <translation type="unfinished">Address</translation>
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="90" />
        <source>Name</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="106" />
        <source>Add without search</source>
        <translation>Add &amp;without search</translation>
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="119" />
        <location filename="../app/devices/WdgDevices.cpp" line="373" />
        <source>Move left</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="126" />
        <location filename="../app/devices/WdgDevices.cpp" line="387" />
        <source>Move right</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="133" />
        <source>Rename</source>
        <translation>Re&amp;name</translation>
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="140" />
        <source>Identity...</source>
        <translation>Identit&amp;y...</translation>
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="147" />
        <location filename="../app/devices/WdgDevices.cpp" line="401" />
        <source>Delete</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="158" />
        <location filename="../app/devices/WdgDevices.cpp" line="269" />
        <source>Search devices...</source>
        <translation>Search de&amp;vices...</translation>
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="166" />
        <location filename="../app/devices/WdgDevices.cpp" line="270" />
        <location filename="../app/devices/WdgDevices.cpp" line="337" />
        <source>Add new device...</source>
        <translation>&amp;Add new device...</translation>
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.ui" line="174" />
        <location filename="../app/devices/WdgDevices.cpp" line="271" />
        <source>Edit list...</source>
        <translation>&amp;Edit list...</translation>
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="57" />
        <source>Units on the bus</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="64" />
        <source>Device 1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="68" />
        <location filename="../app/devices/WdgDevices.cpp" line="186" />
        <source>Device %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="175" />
        <source>Cancel search</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="179" />
        <source>Searching: %v of %m</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="201" />
        <source>Search completed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="201" />
        <source>Search cancelled</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="206" />
        <source>No device found</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../app/devices/WdgDevices.cpp" line="207" />
        <source>Found %n device(s) at %1</source>
        <translation>
            <numerusform>Found %n device at %1</numerusform>
            <numerusform>Found %n devices at %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../app/devices/WdgDevices.cpp" line="209" />
        <source>%n listed address(es) skipped</source>
        <translation>
            <numerusform>%n listed address skipped</numerusform>
            <numerusform>%n listed addresses skipped</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="212" />
        <source>Search cancelled after %1 of %2 addresses. %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="219" />
        <source>Searched: %v of %m</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="239" />
        <source>Hide options</source>
        <translation>&amp;Hide options</translation>
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="338" />
        <source>Address %1 is already listed as "%2". Rename it to "%3"?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="344" />
        <source>%1 added to the device list</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="373" />
        <source>Move %1 one place to the left?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="379" />
        <source>%1 moved one place to the left</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="387" />
        <source>Move %1 one place to the right?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="393" />
        <source>%1 moved one place to the right</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="402" />
        <source>Remove %1 from the device list? It is no longer polled; its log records stay.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="409" />
        <source>%1 removed from the device list</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="451" />
        <source>Identity of %1 saved</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/devices/WdgDevices.cpp" line="458" />
        <source>Device at address %1 renamed from "%2" to "%3"</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WdgEventLog</name>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="6" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="28" />
        <source>Filter by date</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="32" />
        <source>Show records from</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="45" />
        <source>to</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="62" />
        <location filename="../app/pages/WdgEventLog.ui" line="113" />
        <source>Reset filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="69" />
        <location filename="../app/pages/WdgEventLog.ui" line="120" />
        <source>Apply filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="76" />
        <location filename="../app/pages/WdgEventLog.ui" line="127" />
        <source>Current filter:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="81" />
        <location filename="../app/pages/WdgEventLog.ui" line="132" />
        <source>&lt;Current filter&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="91" />
        <source>Filter by address</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="95" />
        <source>Show device with address:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="155" />
        <source>Current filters:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="160" />
        <source>&lt;Current filters&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="166" />
        <location filename="../app/pages/WdgEventLog.cpp" line="22" />
        <source>Filters...</source>
        <translation>Fi&amp;lters...</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="178" />
        <source>Clear log</source>
        <translation>Clear lo&amp;g</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="199" />
        <source>Cancel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="204" />
        <source>Export filtered only</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.ui" line="211" />
        <source>Export...</source>
        <translation>E&amp;xport...</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="15" />
        <source>All addresses</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="16" />
        <source>All dates</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="17" />
        <source>show %1; %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="18" />
        <source>address = %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="19" />
        <source>from %1 to %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="20" />
        <source>from %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="21" />
        <source>Hide options</source>
        <translation>Hide fi&amp;lters</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="23" />
        <source>Log records</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="24" />
        <source>Apply address filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="25" />
        <source>Reset address filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="26" />
        <source>Apply date filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="27" />
        <source>Reset date filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="28" />
        <source>Records from</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="29" />
        <source>Records up to</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="30" />
        <source>Xml Files (*.xml)</source>
        <translation>XML files (*.xml)</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="31" />
        <source>Export to %1 failed: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="32" />
        <source>No device selected: select the device whose log is to be cleared</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="33" />
        <source>%1 did not accept "Clear log": %2</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../app/pages/WdgEventLog.cpp" line="34" />
        <source>Exported %n row(s) to %1</source>
        <translation>
            <numerusform>Exported %n row to %1</numerusform>
            <numerusform>Exported %n rows to %1</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="35" />
        <source>CSV Files (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="36" />
        <source>The log %1 could not be read whole: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="37" />
        <source>Exporting... %p%</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="38" />
        <source>Filtering... %p%</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="39" />
        <source>Loading the log... %p%</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="40" />
        <source>Export to %1 not started: the page is busy</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="41" />
        <source>Export to %1 cancelled: no file was written</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="42" />
        <source>No records match the filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="43" />
        <source>The table shows the newest %1 of %2 rows; choose dates to see older ones (an export takes them all)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgEventLog.cpp" line="74" />
        <source>Export Event Log</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WdgHistory</name>
    <message>
        <location filename="../app/pages/WdgHistory.ui" line="5" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.ui" line="16" />
        <source>&amp;Units</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.ui" line="18" />
        <source>&amp;Quantity</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.ui" line="20" />
        <source>&amp;Range</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.ui" line="24" />
        <source>&amp;From</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.ui" line="25" />
        <location filename="../app/pages/WdgHistory.ui" line="27" />
        <source>dd.MM.yyyy</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.ui" line="26" />
        <source>&amp;To</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.ui" line="30" />
        <source>Figures of the range shown</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.ui" line="32" />
        <source>&amp;Copy figures</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.ui" line="33" />
        <source>&amp;Save picture...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="38" />
        <source>%1 s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="40" />
        <source>%1 min %2 s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="41" />
        <source>%1 h %2 min</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="64" />
        <source>Units shown</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="65" />
        <source>Figures of the range</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="129" />
        <source>Figures copied</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="158" />
        <source>Unit %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="240" />
        <source>The parameter log cannot be read.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="247" />
        <source>Making the picture...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="258" />
        <source>%1
%2 — %3 to %4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="259" />
        <source>no unit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="277" />
        <source>Transfers to battery: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="278" />
        <source>Time on battery: %1 (longest %2)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="280" />
        <source>Mains failures: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="283" />
        <source>%1 %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="284" />
        <source>Alarms: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="284" />
        <source>none</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="299" />
        <source>%1: minimum %2, maximum %3, mean %4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="305" />
        <source>%1: no values in this range</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="311" />
        <source>Choose one or more units.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="312" />
        <source>The parameter log has no rows of these units in this range.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="321" />
        <source>Save Picture</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="322" />
        <source>PNG picture (*.png);;PDF document (*.pdf);;SVG drawing (*.svg)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="337" />
        <source>The picture was not saved: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgHistory.cpp" line="340" />
        <source>Picture saved as %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WdgParameterLog</name>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="6" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="28" />
        <source>Filter by address</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="32" />
        <source>Show device with address:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="50" />
        <location filename="../app/pages/WdgParameterLog.ui" line="113" />
        <source>Reset filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="57" />
        <location filename="../app/pages/WdgParameterLog.ui" line="120" />
        <source>Apply filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="64" />
        <location filename="../app/pages/WdgParameterLog.ui" line="127" />
        <source>Current filter:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="69" />
        <location filename="../app/pages/WdgParameterLog.ui" line="132" />
        <source>&lt;Current filter&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="79" />
        <source>Filter by date</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="83" />
        <source>Show records from</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="96" />
        <source>to</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="155" />
        <source>Current filters:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="160" />
        <source>&lt;Current filters&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="166" />
        <location filename="../app/pages/WdgParameterLog.cpp" line="25" />
        <source>Filters...</source>
        <translation>Fi&amp;lters...</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="178" />
        <source>Clear log</source>
        <translation>Clear lo&amp;g</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="189" />
        <source>Logging period:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="208" />
        <source>Cancel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="213" />
        <source>Export filtered only</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.ui" line="220" />
        <source>Export...</source>
        <translation>E&amp;xport...</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="18" />
        <source>All addresses</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="19" />
        <source>All dates</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="20" />
        <source>show %1; %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="21" />
        <source>address = %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="22" />
        <source>from %1 to %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="23" />
        <source>from %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="24" />
        <source>Hide options</source>
        <translation>Hide fi&amp;lters</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="26" />
        <source>Log records</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="27" />
        <source>Apply address filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="28" />
        <source>Reset address filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="29" />
        <source>Apply date filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="30" />
        <source>Reset date filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="31" />
        <source>Records from</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="32" />
        <source>Records up to</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="33" />
        <source>Xml Files (*.xml)</source>
        <translation>XML files (*.xml)</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="34" />
        <source>Export to %1 failed: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="35" />
        <source>No device selected: select the device whose log is to be cleared</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="36" />
        <source>%1 did not accept "Clear log": %2</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../app/pages/WdgParameterLog.cpp" line="37" />
        <source>Exported %n row(s) to %1</source>
        <translation>
            <numerusform>Exported %n row to %1</numerusform>
            <numerusform>Exported %n rows to %1</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="38" />
        <source>CSV Files (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="39" />
        <source>The log %1 could not be read whole: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="40" />
        <source>Exporting... %p%</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="41" />
        <source>Filtering... %p%</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="42" />
        <source>Loading the log... %p%</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="43" />
        <source>Export to %1 not started: the page is busy</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="44" />
        <source>Export to %1 cancelled: no file was written</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="45" />
        <source>No records match the filter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="46" />
        <source>The table shows the newest %1 of %2 rows; choose dates to see older ones (an export takes them all)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="69" />
        <source>5 seconds</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="69" />
        <source>10 seconds</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="69" />
        <source>20 seconds</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="70" />
        <source>30 seconds</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="70" />
        <source>1 minute</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="70" />
        <source>2 minutes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="71" />
        <source>5 minutes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="71" />
        <source>10 minutes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgParameterLog.cpp" line="94" />
        <source>Export Parameter Log</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WdgScheme</name>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="6" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="26" />
        <source>No device selected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="39" />
        <source>Acc voltage, V</source>
        <translation>Block voltage, V</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="52" />
        <source>A</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="58" />
        <source>B</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="64" />
        <source>C</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="70" />
        <source>DC input voltage, V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="83" />
        <source>Input voltage, V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="110" />
        <source>Output voltage, V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="137" />
        <source>Load, %</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="164" />
        <source>Charge level, %</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="177" />
        <source>Back-up time, minutes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="190" />
        <source>Output frequency, Hz</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.ui" line="220" />
        <location filename="../app/pages/WdgScheme.cpp" line="154" />
        <location filename="../app/pages/WdgScheme.cpp" line="166" />
        <source>Alarms</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="32" />
        <source>Alarm lamp</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="33" />
        <source>Active alarms</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="117" />
        <source>Battery voltage per block</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="118" />
        <source>DC input voltage</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="119" />
        <source>Input voltage, phase A</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="120" />
        <source>Input voltage, phase B</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="121" />
        <source>Input voltage, phase C</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="122" />
        <source>Output voltage, phase A</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="123" />
        <source>Output voltage, phase B</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="124" />
        <source>Output voltage, phase C</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="125" />
        <source>Load, phase A</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="126" />
        <source>Load, phase B</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="127" />
        <source>Load, phase C</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="128" />
        <source>Charge level</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="129" />
        <source>Back-up time</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="130" />
        <source>Output frequency</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="135" />
        <source>not read</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="135" />
        <source>%1 %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="154" />
        <location filename="../app/pages/WdgScheme.cpp" line="160" />
        <source>No alarms</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="155" />
        <source>Red: alarms present</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="155" />
        <source>Green: no alarms</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../app/pages/WdgScheme.cpp" line="160" />
        <source>%n alarm(s): %1</source>
        <translation>
            <numerusform>%n alarm: %1</numerusform>
            <numerusform>%n alarms: %1</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="174" />
        <source>Grey: alarms not read</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgScheme.cpp" line="175" />
        <source>Alarms not read</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WdgSchemePaint</name>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="56" />
        <source>Power path</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="197" />
        <source>Charge</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="199" />
        <source>Discharge</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="206" />
        <source>Out</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="209" />
        <source>Bypass out</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="210" />
        <source>Invertor out</source>
        <translation>Inverter out</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="210" />
        <source>No output</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="225" />
        <source>Not connected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="227" />
        <source>The unit does not answer</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="229" />
        <source>State not read yet</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="232" />
        <source>Rectifier fault</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="234" />
        <source>Rectifier running</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="234" />
        <source>Rectifier off</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="236" />
        <source>inverter off</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="238" />
        <source>inverter fault</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="238" />
        <source>inverter on</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="241" />
        <source>battery charging</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="243" />
        <source>battery discharging</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="245" />
        <source>output from the bypass</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="247" />
        <source>output from the inverter</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="247" />
        <source>no output</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="261" />
        <source>Bypass</source>
        <translation type="unfinished">Bypass</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="261" />
        <source>Source</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="261" />
        <source>Rectifier</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSchemePaint.cpp" line="261" />
        <source>Invertor</source>
        <translation>Inverter</translation>
    </message>
</context>
<context>
    <name>WdgSettings</name>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="6" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="13" />
        <source>No device selected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="25" />
        <location filename="../app/pages/WdgSettings.cpp" line="257" />
        <source>Network UPS Tools server: off</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="45" />
        <source>General Settings</source>
        <translation>General settings</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="49" />
        <source>System voltage, V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="61" />
        <source>Output frequency, Hz</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="73" />
        <source>Output voltage drift, %</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="95" />
        <source>Acc settings</source>
        <translation>Battery settings</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="99" />
        <source>Battery count</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="111" />
        <source>Voltage of one battery</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="123" />
        <source>Battery group count</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="139" />
        <source>Boost charge voltage, V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="156" />
        <source>Cyclic charge voltage, V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="173" />
        <source>Deep discharge voltage, V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="190" />
        <source>Capacity of one battery, Ah</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="206" />
        <source>Maximum charge current, A</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="234" />
        <source>Advanced settings</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="238" />
        <source>Parallel id</source>
        <translation>Parallel ID</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="254" />
        <source>Parallel unit count</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="270" />
        <source>Parallel reservation</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="286" />
        <source>Bypass frequency range</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="298" />
        <source>Bypass voltage high limit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="310" />
        <source>Bypass voltage low limit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="322" />
        <source>Boost charge time left, minutes</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="338" />
        <source>Audio signal blocked</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="343" />
        <source>Boost charge blocked</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="360" />
        <source>Module only settings</source>
        <translation>Module-only settings</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="366" />
        <location filename="../app/pages/WdgSettings.cpp" line="509" />
        <source>Use module settings</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="372" />
        <source>Remote control</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="377" />
        <source>Data of battery calculated by</source>
        <translation>Battery data calculated by</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="389" />
        <source>Power rating type</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="401" />
        <source>Rectifier elapsed time, hours</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="417" />
        <source>Rectifier time limit, hours</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="438" />
        <source>Access</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="442" />
        <source>Current access level:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="449" />
        <source>User</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="455" />
        <source>Change to:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="469" />
        <source>Password:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="482" />
        <source>Show</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="491" />
        <source>Change access level</source>
        <translation>Change access &amp;level</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="30" />
        <source>Keep monitoring in the tray when the window is closed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="496" />
        <source>Change password...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="516" />
        <location filename="../app/pages/WdgSettings.cpp" line="362" />
        <source>Upload into controller</source>
        <translation>&amp;Upload to controller</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="523" />
        <source>Download from controller</source>
        <translation>Do&amp;wnload from controller</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="530" />
        <source>Discard changes</source>
        <translation>Discard &amp;changes</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.ui" line="535" />
        <source>&lt;Load indicator&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="102" />
        <source>220 V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="102" />
        <source>230 V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="102" />
        <source>240 V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="103" />
        <source>50 Hz</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="103" />
        <source>60 Hz</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="106" />
        <source>2 V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="106" />
        <source>4 V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="106" />
        <source>6 V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="106" />
        <source>12 V</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="113" />
        <source>Module</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="113" />
        <source>Monitor</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="117" />
        <source>Setting</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="117" />
        <source>Effective</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="209" />
        <source>Not written: %1 (not read from the device yet; use "Download from controller")</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../app/pages/WdgSettings.cpp" line="260" />
        <source>Network UPS Tools server: listening on %1, %n client(s)</source>
        <translation>
            <numerusform>Network UPS Tools server: listening on %1, %n client</numerusform>
            <numerusform>Network UPS Tools server: listening on %1, %n clients</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="316" />
        <source>Settings not uploaded</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="317" />
        <source>Upload</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="318" />
        <source>Discard</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="319" />
        <source>Stay</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="442" />
        <source>%1: %2 → %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="334" />
        <source>These settings of %1 are edited but not uploaded:

%2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="363" />
        <source>Write these settings to %1?

%2</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <location filename="../app/pages/WdgSettings.cpp" line="384" />
        <source>%n setting(s) written to %1</source>
        <translation>
            <numerusform>%n setting written to %1</numerusform>
            <numerusform>%n settings written to %1</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="390" />
        <source>%1, %2 not written: %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="433" />
        <source>%1, %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="450" />
        <source>on</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="450" />
        <source>off</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="455" />
        <source>%1 %2, %3 %4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="465" />
        <source>%1 (unknown code)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="467" />
        <source>%1 (%2)</source>
        <translation type="unfinished">%1 (%2)</translation>
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="493" />
        <source>Settings of %1 not uploaded and discarded at the end of the access level: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/pages/WdgSettings.cpp" line="508" />
        <source>Don't use module settings</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WidgetManager</name>
    <message>
        <location filename="../app/shell/WidgetManager.cpp" line="62" />
        <source>Scheme</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WidgetManager.cpp" line="63" />
        <source>Charts</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WidgetManager.cpp" line="64" />
        <source>Control</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WidgetManager.cpp" line="65" />
        <source>Event Log</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WidgetManager.cpp" line="66" />
        <source>Parameter Log</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WidgetManager.cpp" line="67" />
        <source>History</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WidgetManager.cpp" line="68" />
        <source>Battery</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../app/shell/WidgetManager.cpp" line="69" />
        <source>Settings</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>XmlExportManager</name>
    <message>
        <location filename="../monitoring/records/XmlExportManager.cpp" line="112" />
        <source>Event Log</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/XmlExportManager.cpp" line="50" />
        <source>DateTime</source>
        <translation type="unfinished">Date and time</translation>
    </message>
    <message>
        <location filename="../monitoring/records/XmlExportManager.cpp" line="50" />
        <source>Device</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/XmlExportManager.cpp" line="50" />
        <source>Event</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/XmlExportManager.cpp" line="50" />
        <source>Status</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/XmlExportManager.cpp" line="63" />
        <source>Unit</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/XmlExportManager.cpp" line="106" />
        <source>cancelled</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/XmlExportManager.cpp" line="130" />
        <source>Parameter Log</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/records/ExportFile.cpp" line="19" />
        <source>%1 is not a regular file</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../monitoring/monitor/main.cpp" line="67" />
        <location filename="../monitoring/monitor/main.cpp" line="79" />
        <location filename="../monitoring/monitor/main.cpp" line="105" />
        <source>The data folder %1 cannot be made.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/main.cpp" line="94" />
        <source>The settings file %1 cannot be read: %2; it is left as it is.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../monitoring/monitor/main.cpp" line="161" />
        <source>Bus %1: %2</source>
        <translation type="unfinished" />
    </message>
</context>
</TS>