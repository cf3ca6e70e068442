#!/usr/bin/env python3
"""Gives the English catalogues readable words for the vocabulary identifiers.

The program's state, alarm and column names are identifiers ("CS_Online", "UA_FanFault", "InVoltA"); a catalogue
turns them into words. Entries already translated by hand are kept.
Usage: fill_english.py CATALOGUE.ts ...
"""
import re
import sys
import xml.etree.ElementTree as ET

CONTEXTS = {"LogUtils", "MirroxEnums"}
PREFIXES = {"CS_": "", "US_": "", "UA_": "", "MS_": "", "MA_": "", "PG_": ""}
# Words that CamelCase splitting would get wrong or that read better spelt out.
WORDS = {
    "Acc": "battery", "Invertor": "inverter", "Igbt": "IGBT", "Dc": "DC", "Ups": "UPS", "Can": "CAN",
    "Volt": "voltage", "Freq": "frequency", "Chrg": "charge", "In": "input", "Out": "output",
}
HEADERS = {
    "InVoltA": "Input A, V", "InVoltB": "Input B, V", "InVoltC": "Input C, V",
    "OutVoltA": "Output A, V", "OutVoltB": "Output B, V", "OutVoltC": "Output C, V",
    "OutLoadA": "Load A, %", "OutLoadB": "Load B, %", "OutLoadC": "Load C, %",
    "OutFreq": "Frequency, Hz", "AccVolt": "Battery, V", "ChrgLevel": "Charge, %", "BackupTime": "Backup, min",
    "DateTime": "Date and time", "Address": "Address", "DeviceAddress": "Device address",
    "LogEvent": "Event", "EventStatus": "Status", "Occur": "Occurred", "Recover": "Recovered",
    "CMD_InvertorTurnOn": "Command: inverter on", "CMD_InvertorTurnOff": "Command: inverter off",
    "CMD_BatteryTestStart": "Command: start battery test", "CMD_BatteryTestStop": "Command: stop battery test",
    "CMD_WorkingMode": "Command: working mode", "CMD_SettingsUpload": "Settings upload",
}


def words(identifier):
    # Only identifiers (with a unit after a comma): a text with placeholders or spaces is not one.
    if not re.fullmatch(r"[A-Za-z0-9_]+(, .+)?", identifier):
        return None
    for prefix in PREFIXES:
        if identifier.startswith(prefix):
            identifier = identifier[len(prefix):]
            break
    unit = ""
    if ", " in identifier:
        identifier, unit = identifier.split(", ", 1)
        unit = ", " + unit
    parts = re.findall(r"[A-Z]+(?=[A-Z][a-z]|\d|$)|[A-Z]?[a-z]+|\d+", identifier)
    if not parts:
        return None
    result = []
    for index, part in enumerate(parts):
        # A capital alone is a phase ("InVoltageA"): it stays one.
        word = WORDS.get(part, part if part.isupper() and (len(part) > 1 or index > 0) else part.lower())
        result.append(word)
    text = " ".join(result)
    return text[0].upper() + text[1:] + unit


def fill_numerus(message):
    """English singular and plural of a "%n thing(s)" text; False when there is nothing to fill."""
    source = message.findtext("source")
    translation = message.find("translation")
    forms = translation.findall("numerusform") if translation is not None else []
    if "(s)" not in source or len(forms) != 2 or translation.get("type") != "unfinished":
        return False
    forms[0].text = source.replace("(s)", "")
    forms[1].text = source.replace("(s)", "s")
    translation.attrib.pop("type", None)
    return True


def fill(path):
    tree = ET.parse(path)
    changed = 0
    for context in tree.getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            if message.get("numerus") == "yes" and fill_numerus(message):
                changed += 1
        if name not in CONTEXTS:
            continue
        for message in context.iter("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            if message.get("numerus") == "yes" or translation is None or (translation.text and translation.get("type") != "unfinished"):
                continue
            text = HEADERS.get(source) or words(source)
            if not text or source in ("Unknown",):
                continue
            translation.text = text
            translation.attrib.pop("type", None)
            changed += 1
    tree.write(path, encoding="utf-8", xml_declaration=True)
    print(f"{path}: {changed} entries filled")


for catalogue in sys.argv[1:]:
    fill(catalogue)
