#!/usr/bin/python3
"""The chart information screen as Orca reads it: "Chart." from the element
menu, Down in the chart information list, in the labels list and in each
series list, and "Close without saving.".

Usage: charts_walk.py LAUNCHER ORCA_DECK   (through testing/orca/with-orca.sh)
"""
import os
import subprocess
import sys

from orca_session import FRAME, run, walk

LISTS = ["Slides.", "Elements of slides.", "Chart Information.", "X Axis Labels.", "North.", "South."]


def charts(session, make_deck):
    deck = os.path.join(os.environ["HOME"], "walk.pptx")
    subprocess.check_call([make_deck, deck])
    walk(session, [
        ("start", [FRAME, "Slides.", "List with 6 items.", "Prices, 1 of 6."]),
        ("Down", ["Sales, 2 of 6."]),
        ("Tab", ["Elements of slides.", "List with 1 item.", "Chart 1: contains chart, 1 of 1."]),
        ("Return", ["menu.", "Delete Shape."]),
        ("Up", ["Chart."]),
        ("Return", ["Chart Information.", "List with 5 items.", "Chart Title: Sales by month, 1 of 5."]),
        ("Down", ["Chart Type: bar clustered, 2 of 5."]),
        ("End", ["Number of series: 2, 5 of 5."]),
        ("Tab", ["X Axis Labels.", "List with 3 items.", "Jan, 1 of 3."]),
        ("Down", ["Feb, 2 of 3."]),
        ("Tab", ["North.", "List with 3 items.", "Jan: 1.0, 1 of 3."]),
        ("Down", ["Feb: 2.0, 2 of 3."]),
        ("Tab", ["South.", "List with 3 items.", "Jan: 4.0, 1 of 3."]),
        ("End", ["Mar: 6.0, 3 of 3."]),
        ("Tab Tab Tab", ["Close without saving. push button."]),
        ("Return", ["Sales, 2 of 6."], "back in the slides list"),
    ], args=[deck], lists=LISTS)


if __name__ == "__main__":
    sys.exit(run(charts, *sys.argv[1:]))
