#!/usr/bin/env python3
"""Runs the serial adapter rule against a table of devices, as udev would.

udev itself cannot be asked without the devices in /sys, so this reads the
rule's match keys (SUBSYSTEM, KERNEL, ENV, ATTRS) and assignments the way udev
does: keys of one rule must all match, values are shell globs with "|" between
alternatives, later rules see what earlier ones set. A key the parser does not
know fails the test rather than being skipped.

    udev_rule_matching.py RULES_FILE
"""
import fnmatch
import re
import sys

KEY = re.compile(r'\s*([A-Z_]+)(?:\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(?:,|$)')
MATCH_KEYS = {"SUBSYSTEM", "KERNEL", "ENV", "ATTRS"}
ASSIGN_KEYS = {"GROUP", "MODE", "ENV"}


def parse(path):
    rules = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            keys, pos = [], 0
            while pos < len(line):
                m = KEY.match(line, pos)
                if not m:
                    raise SystemExit(f"{path}:{number}: cannot read the rule from column {pos + 1}")
                name, attr, op, value = m.groups()
                known = MATCH_KEYS if op in ("==", "!=") else ASSIGN_KEYS
                if name not in known or (op not in ("==", "!=", "=")):
                    raise SystemExit(f"{path}:{number}: {name}{op} is not understood by this test")
                keys.append((name, attr, op, value))
                pos = m.end()
            rules.append((number, keys))
    return rules


def glob(value, pattern):
    return value is not None and any(fnmatch.fnmatchcase(value, p) for p in pattern.split("|"))


def apply(rules, device):
    """Returns the device's udev properties and GROUP/MODE after the rules."""
    env = dict(device.get("env", {}))
    result = {}
    for _, keys in rules:
        matched = True
        for name, attr, op, value in keys:
            if op not in ("==", "!="):
                continue
            if name == "SUBSYSTEM":
                actual = device["subsystem"]
            elif name == "KERNEL":
                actual = device["kernel"]
            elif name == "ENV":
                actual = env.get(attr)
            else:  # ATTRS: an attribute of a parent; one USB parent here
                actual = device.get("attrs", {}).get(attr)
            hit = glob(actual, value) if op == "==" else not glob(actual or "", value)
            if not hit:
                matched = False
                break
        if not matched:
            continue
        for name, attr, op, value in keys:
            if op == "=":
                if name == "ENV":
                    env[attr] = value
                else:
                    result[name] = value
    result["ID_MM_DEVICE_IGNORE"] = env.get("ID_MM_DEVICE_IGNORE")
    return result


def usb_tty(kernel, vendor, product):
    return {"subsystem": "tty", "kernel": kernel, "env": {"ID_BUS": "usb"},
            "attrs": {"idVendor": vendor, "idProduct": product}}


# (what, device, kept from ModemManager, group dialout and mode 0660)
CASES = [
    ("FTDI FT232R", usb_tty("ttyUSB0", "0403", "6001"), True, True),
    ("FTDI FT231X", usb_tty("ttyUSB1", "0403", "6015"), True, True),
    ("Prolific PL2303", usb_tty("ttyUSB0", "067b", "2303"), True, True),
    ("Silicon Labs CP210x", usb_tty("ttyUSB3", "10c4", "ea60"), True, True),
    ("WCH CH340", usb_tty("ttyUSB0", "1a86", "7523"), True, True),
    ("WCH CH341", usb_tty("ttyUSB12", "1a86", "5523"), True, True),
    ("Sierra Wireless EM7455 modem", usb_tty("ttyUSB2", "1199", "9071"), False, True),
    ("Huawei E3372 modem", usb_tty("ttyUSB0", "12d1", "1506"), False, True),
    ("Quectel EC25 modem", usb_tty("ttyUSB2", "2c7c", "0125"), False, True),
    ("Telit LE910 modem on ttyACM", usb_tty("ttyACM0", "1bc7", "1201"), False, True),
    ("CDC ACM board", usb_tty("ttyACM1", "2341", "0043"), False, True),
    ("FTDI vendor, other product", usb_tty("ttyUSB0", "0403", "6010"), False, True),
    ("built-in UART", {"subsystem": "tty", "kernel": "ttyS0", "env": {}}, False, False),
    ("the FTDI USB device itself", {"subsystem": "usb", "kernel": "1-1", "env": {"ID_BUS": "usb"},
                                    "attrs": {"idVendor": "0403", "idProduct": "6001"}}, False, False),
]


def main():
    rules = parse(sys.argv[1])
    faults = []
    for what, device, ignored, dialout in CASES:
        got = apply(rules, device)
        if (got["ID_MM_DEVICE_IGNORE"] == "1") != ignored:
            faults.append(f"{what}: ModemManager {'should' if ignored else 'should not'} be told to ignore it")
        if ((got.get("GROUP"), got.get("MODE")) == ("dialout", "0660")) != dialout:
            faults.append(f"{what}: GROUP/MODE {got.get('GROUP')}/{got.get('MODE')}")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(CASES)} devices as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
