#!/usr/bin/python3
"""A real deck nobody here wrote, opened from the command line, as Orca
reads its two lists (skipped without the corpus).

Usage: corpus_walk.py LAUNCHER CORPUS_FOLDER   (through testing/orca/with-orca.sh)
"""
import os
import sys

from orca_session import FRAME, SKIP, run, walk

DECK = "poi-keyframes.pptx"  # 28 slides


def corpus(session, folder):
    walk(session, [
        ("start", [FRAME, "Slides.", "List with 28 items.", "Slide 1, 1 of 28."]),
        ("Down", ["Slide 2, 2 of 28."]),
        ("End", ["Slide 28, 28 of 28."]),
        ("Home", ["Slide 1, 1 of 28."]),
        ("Tab", ["Elements of slides.", "List with 3 items.", "Rectangle 15: Selamat Belajar Biologi, 1 of 3."]),
        ("Down", ["Smiley Face 8: , 2 of 3."]),
    ], args=[os.path.join(folder, DECK)], lists=["Slides.", "Elements of slides."])


if __name__ == "__main__":
    launcher, folder = sys.argv[1], sys.argv[2]
    if not os.path.exists(os.path.join(folder, DECK)):
        print("skipped: no %s in %s" % (DECK, folder))
        sys.exit(SKIP)
    sys.exit(run(corpus, launcher, folder))
