#!/usr/bin/python3
"""Starts Orca as /usr/bin/orca does, with its settings in a folder of the
caller's, but without taking the process name "orca": /usr/bin/orca refuses
to start while another process of that name runs for the user, and
--replace kills it, so runs side by side (other tests, the user's own Orca)
would stop one another.

Usage: run-orca.py PREFS_DIR DEBUG_FILE
"""
import sys

sys.prefix = "/usr"

from orca import debug  # noqa: E402


def main():
    prefs, debug_file = sys.argv[1], sys.argv[2]
    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(debug_file, "w", buffering=1)
    from orca import orca
    manager = orca.getSettingsManager()
    manager.activate(prefs, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
