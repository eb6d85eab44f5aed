#!/usr/bin/env python3
"""Feeds deck-inspect damaged copies of real decks: bytes flipped or cut in
one part, parts left out, names with invalid UTF-8, relationships that point
nowhere, groups nested very deep. Whatever the damage, the tool either lists
the deck (status 0, valid JSON, nothing on stderr; the saved copy reopens) or
refuses it (status 2, one line on stderr, nothing on stdout); it never
crashes or hangs.

  mutation_check.py --tool DECK_INSPECT --corpus DIR --work DIR [--cases N] [--seed S]

Exits 0 when every case behaves, 1 otherwise, 77 (skipped) without a corpus.
"""

import argparse
import io
import json
import os
import random
import re
import subprocess
import sys
import zipfile

SKIP = 77
SEEDS = ["pypptx-ext-rels.pptx", "poi-54542_cropped_bitmap.pptx", "pypptx-act-props.pptm",
         "shapecrawler-039.pptx", "poi-EmbeddedAudio.pptx", "poi-pie-chart.pptx"]
GROUP = (b'<p:grpSp><p:nvGrpSpPr><p:cNvPr id="9999" name="g"/><p:cNvGrpSpPr/><p:nvPr/>'
         b'</p:nvGrpSpPr><p:grpSpPr/>')


def mutate(rng, members):
    """Changes one thing in the {name: bytes} of a deck; returns what it did."""
    xml = [n for n in members if n.endswith(".xml") or n.endswith(".rels")]
    slides = [n for n in xml if re.fullmatch(r"ppt/slides/slide\d+\.xml", n)] or xml
    how = rng.randrange(7)
    if how == 0:
        n = rng.choice(xml)
        b = bytearray(members[n])
        for _ in range(rng.randrange(1, 9)):
            if b:
                b[rng.randrange(len(b))] = rng.randrange(256)
        members[n] = bytes(b)
        return "flipped bytes in " + n
    if how == 1:
        n = rng.choice(xml)
        members[n] = members[n][:rng.randrange(len(members[n]) + 1)]
        return "cut " + n
    if how == 2:
        n = rng.choice([m for m in members if m != "[Content_Types].xml"])
        del members[n]
        return "left out " + n
    if how == 3:
        n = rng.choice(slides)
        members[n] = members[n].replace(b'name="', b'name="\xff\xc3(\xed\xa0\x80', rng.randrange(1, 6))
        return "invalid UTF-8 in names of " + n
    if how == 4:
        rels = [m for m in members if m.startswith("ppt/slides/_rels/")]
        if not rels:
            return "nothing"
        n = rng.choice(rels)
        members[n] = re.sub(rb'Target="[^"]*"', lambda m: rng.choice(
            [b'Target=""', b'Target="../../../../etc/passwd"', b'Target="../media/none.png"',
             b'Target="\xff"']), members[n], count=rng.randrange(1, 4))
        return "relationship targets changed in " + n
    if how == 5:
        n = rng.choice(slides)
        depth = rng.choice([50, 5000, 100000])
        s = members[n]
        i = s.find(b"</p:grpSpPr>")
        i = i + len(b"</p:grpSpPr>") if i >= 0 else s.find(b"<p:grpSpPr/>") + len(b"<p:grpSpPr/>")
        if i < len(b"<p:grpSpPr/>"):
            return "nothing"
        members[n] = s[:i] + GROUP * depth + b"</p:grpSp>" * depth + s[i:]
        return "%d nested groups in %s" % (depth, n)
    n = rng.choice(slides)
    s = re.sub(rb'(<a:hlinkClick[^>]*?r:id=")[^"]*"', rb'\1rIdNone"', members[n])
    members[n] = re.sub(rb'(<a:blip[^>]*?r:embed=")[^"]*"', rb'\1rIdNone"', s)
    return "links and pictures to missing relationships in " + n


def behaves(tool, path, out):
    """None when the tool behaved on `path`, else what went wrong."""
    if os.path.exists(out):
        os.remove(out)
    try:
        r = subprocess.run([tool, path, "--save", out], capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return "hangs"
    if r.returncode == 2:
        lines = r.stderr.splitlines()
        if r.stdout or len(lines) != 1 or not lines[0].strip():
            return "refusal not one line on stderr alone: %r / %r" % (r.stdout[:100], r.stderr[:300])
        return None
    if r.returncode != 0:
        return "exit status %d: %r" % (r.returncode, r.stderr[-500:])
    if r.stderr:
        return "wrote on stderr: %r" % r.stderr[:300]
    try:
        json.loads(r.stdout.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as e:
        return "invalid JSON: %s" % e
    try:
        again = subprocess.run([tool, out], capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return "the saved copy hangs"
    if again.returncode != 0:
        return "the saved copy does not reopen: %r" % again.stderr[-300:]
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--cases", type=int, default=300)
    ap.add_argument("--seed", type=int, default=20261219)
    args = ap.parse_args()
    corpus = os.environ.get("VANDREL_CORPUS") or args.corpus
    seeds = [os.path.join(corpus, d) for d in SEEDS if os.path.exists(os.path.join(corpus, d))]
    if not seeds:
        print("no seed decks in %s (set VANDREL_CORPUS); skipped" % corpus)
        return SKIP
    os.makedirs(args.work, exist_ok=True)
    rng = random.Random(args.seed)
    originals = {}
    for s in seeds:
        with zipfile.ZipFile(s) as z:
            originals[s] = {n: z.read(n) for n in z.namelist()}
    bad = 0
    for case in range(args.cases):
        seed = rng.choice(seeds)
        members = dict(originals[seed])
        what = mutate(rng, members)
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
            for n, data in members.items():
                z.writestr(n, data)
        path = os.path.join(args.work, "case.pptx")
        with open(path, "wb") as f:
            f.write(buf.getvalue())
        problem = behaves(args.tool, path, os.path.join(args.work, "saved.pptx"))
        if problem:
            bad += 1
            kept = os.path.join(args.work, "case-%d.pptx" % case)
            os.replace(path, kept)
            print("case %d (%s, %s): %s; kept as %s" % (case, os.path.basename(seed), what, problem, kept))
    print("%d passed, %d failed" % (args.cases - bad, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
